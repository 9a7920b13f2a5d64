// The search commands through the dispatcher, on real pages and editors with
// scripted dialogs: find and replace in a text or a selection, prompts,
// regular expressions, the closing messages, the split view, type-ahead
// search, the search dialog and the go-to dialog.

#include "DocumentsFixture.h"

#include "app/commands/DocumentRoutines.h"
#include "app/commands/SearchCommands.h"
#include "app/dialogs/DialogHandlerU.h"
#include "app/mainwindow/StatusBarU.h"
#include "tools/search/BrnSearchU.h"
#include "tools/search/ComplexExpression.h"
#include "tools/search/FastSearchU.h"
#include "tools/search/GotoClassU.h"
#include "tools/search/RegExprFind.h"
#include "tools/search/SearchHits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <map>

using namespace Qt::StringLiterals;

namespace {

using enum TEventId;

QByteArray ReadFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SearchCommandsTest : public DocumentsTest
{
protected:
    SearchCommandsTest() { NewDocument(pkUnicode); }
    ~SearchCommandsTest() override
    {
        FreeSearchTools();
        LastSearchText.clear();
        LastSearchTextAnsi.clear();
    }

    TCustomPlusMemo& Memo() const { return Main()->Memo(); }
    void SetText(const QString& text) const
    {
        Memo().SetText(text);
        Memo().SetSelStart(0);
    }
    int Search(TEventId id, TSearchRequest request, QObject* sender = nullptr)
    {
        return D->HandleSearchEvent(sender, id, request);
    }
    static TSearchRequest Request(const QString& find, const QString& replace = {})
    {
        TSearchRequest request;
        request.FindText = find;
        request.ReplaceText = replace;
        request.Origin = 1; // from the caret
        request.ShowMessages = true;
        return request;
    }
    QStringList Messages() const
    {
        QStringList texts;
        for (const auto& shown : Dialogs.Shown())
            if (shown.Kind == TFakeDialogService::dkMessage)
                texts << shown.Message.Message;
        return texts;
    }
    TBrnSearchForm& Form() { return *BrnSearchForm; }
    // Splits the current page and gives its split view; none when it fails.
    TBrnCustomMemo* SplitCurrentPage()
    {
        auto* page = qobject_cast<TEditorParentFrm*>(Pages.CurrentPage());
        if (!page)
            return nullptr;
        page->ToggleSplit(1);
        QCoreApplication::processEvents();
        return Pages.GetSplitMemo();
    }
};

} // namespace

TEST_F(SearchCommandsTest, FindTakesTheWordAtTheCaretAndRemembersTheText)
{
    SetText(u"alpha beta alphabet beta"_s);
    Memo().SetSelStart(7); // inside "beta"
    EXPECT_EQ(Search(evFind, Request({})), 3);
    EXPECT_EQ(Memo().SelText(), u"beta");
    EXPECT_EQ(Memo().SelStart(), 24);
    EXPECT_EQ(LastSearchText, u"beta");
    EXPECT_TRUE(BrnSearchForm); // the dialog holds the options
    // The next find from the hit: nothing more, the finished message.
    Dialogs.QueueMessageAnswer(mrOk);
    EXPECT_EQ(Search(evFind, Request(u"beta"_s)), 1);
    EXPECT_EQ(Messages().last(), u"Finished Searching for \"beta\"\r\nScope: Global");
}

TEST_F(SearchCommandsTest, FindReportsNoMatchAndBadExpressions)
{
    SetText(QString(QString(30, u'a') + u'b'));
    TSearchRequest request = Request(u"zz"_s);
    Dialogs.QueueMessageAnswer(mrOk);
    EXPECT_EQ(Search(evFind, request), 1);
    EXPECT_EQ(Messages().last(), u"No Match found for \"zz\"\r\nScope: Global");

    for (const QString& pattern : {u"(unclosed"_s, u"(a+)+$"_s}) {
        SCOPED_TRACE(pattern.toStdString());
        request = Request(pattern);
        request.RegularExpression = true;
        Dialogs.QueueMessageAnswer(mrOk);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(Search(evFind, request), 1);
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_EQ(Messages().last(), u"\"" + pattern +
                                         u"\" is not a valid search expression\r\nplease correct the search criteria "
                                         u"or expression...");
    }
    // Without messages a miss still answers 1 and shows nothing.
    const size_t shown = Dialogs.Shown().size();
    request = Request(u"zz"_s);
    request.ShowMessages = false;
    EXPECT_EQ(Search(evFind, request), 1);
    EXPECT_EQ(Dialogs.Shown().size(), shown);
}

TEST_F(SearchCommandsTest, ScopeOneWithoutASelectionDoesNothing)
{
    SetText(u"abc abc"_s);
    TSearchRequest request = Request(u"abc"_s, u"x"_s);
    request.Scope = 1;
    EXPECT_EQ(Search(evFind, request), 0);
    EXPECT_EQ(Search(evReplace, request), 0);
    EXPECT_EQ(Memo().Text(), u"abc abc");
    EXPECT_TRUE(Dialogs.Shown().empty());
}

TEST_F(SearchCommandsTest, ReplaceInASelectionKeepsTheTextAfterIt)
{
    const struct {
        const char* name;
        QString replace;
        int direction;
        QString expected;
    } cases[] = {
        {"shorter", u""_s, 0, u"aa"_s},
        {"longer", u"aaa"_s, 0, u"aaaaaaaa"_s},
        {"upward", u"b"_s, 1, u"bbaa"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetText(u"aaaaaa"_s);
        Memo().SetSelStart(4);
        Memo().SetSelLength(-4); // "aaaa" before "aa"
        TSearchRequest request = Request(u"aa"_s, c.replace);
        request.Scope = 1;
        request.Direction = c.direction;
        EXPECT_EQ(Search(evReplace, request), 0);
        EXPECT_EQ(Memo().Text(), c.expected);
        EXPECT_EQ(Memo().UpdateCount(), 0);
    }
    // The selection still covers what it held.
    SetText(u"aaaa|aa"_s);
    Memo().SetSelStart(0);
    Memo().SetSelLength(4);
    TSearchRequest request = Request(u"aa"_s, u"aaa"_s);
    request.Scope = 1;
    Search(evReplace, request);
    EXPECT_EQ(Memo().Text(), u"aaaaaa|aa");
    EXPECT_EQ(Memo().SelText(), u"aaaaaa");
}

TEST_F(SearchCommandsTest, ReplaceInTheWholeTextEndsAndFollowsThePrompt)
{
    SetText(u"ab ab ab"_s);
    EXPECT_EQ(Search(evReplace, Request(u"ab"_s, u"xaby"_s)), 0);
    EXPECT_EQ(Memo().Text(), u"xaby xaby xaby");

    SetText(u"ab ab ab"_s);
    TSearchRequest request = Request(u"ab"_s, u"c"_s);
    request.Prompt = true;
    for (int i = 0; i < 3; ++i)
        Dialogs.QueueMessageAnswer(mrNo);
    Search(evReplace, request);
    EXPECT_EQ(Memo().Text(), u"ab ab ab");
    EXPECT_EQ(Messages().size(), 3);
    EXPECT_EQ(Messages().last(), u"Replace selected text?");

    Dialogs.Clear();
    Dialogs.QueueMessageAnswer(mrYes);
    Dialogs.QueueMessageAnswer(mrCancel);
    Memo().SetSelStart(0);
    Search(evReplace, request);
    EXPECT_EQ(Memo().Text(), u"c ab ab");
    EXPECT_EQ(Messages().size(), 2);
    EXPECT_EQ(Dialogs.Unscripted(), 0);
}

TEST_F(SearchCommandsTest, IdsOutsideTheSearchRangeDoNothing)
{
    SetText(u"abc"_s);
    for (TEventId id : {evFocusEditor, evShowSearchPage, evNewDocument})
        EXPECT_EQ(D->HandleSearchEvent(nullptr, id, Request(u"abc"_s)), 0);
    // Workers need an editor as sender.
    EXPECT_EQ(Search(evFindInEditor, Request(u"abc"_s), &Container), 0);
    EXPECT_EQ(Memo().SelLength(), 0);
}

// "Both Windows" looks in the view with the focus, then once in the other
// one, whichever of the two has the focus.
TEST_F(SearchCommandsTest, BothWindowsGoesOnOnceInTheOtherView)
{
    TBrnCustomMemo* split = SplitCurrentPage();
    ASSERT_TRUE(split);
    for (const bool splitFocused : {false, true}) {
        SCOPED_TRACE(splitFocused ? "from the split view" : "from the main view");
        TBrnCustomMemo* other = splitFocused ? Main() : split;
        (splitFocused ? Main() : split)->Memo().SetText(u"other needle"_s);
        (splitFocused ? split : Main())->Memo().SetText(u"focused text"_s);
        for (TBrnCustomMemo* editor : {Main(), split})
            editor->Memo().SetSelStart(0);
        Pages.SetSplitFocused(splitFocused);
        Dialogs.Clear();

        D->HandleEvent(nullptr, evShowSearchPage, {.J1 = 0});
        EXPECT_TRUE(Form().BothMemosRadioBtn->isChecked()); // a split page starts with both
        Form().FindCombo->setEditText(u"needle"_s);
        Form().searchFromCursor->setChecked(true);
        // Nothing in the focused view: the find goes on in the other one.
        Form().SearchMemo();
        EXPECT_EQ(other->Memo().SelText(), u"needle");
        EXPECT_TRUE(BrnSearchManager->SplitSearched);
        EXPECT_TRUE(Messages().isEmpty());
        // Nothing more there: one message, and the next find starts over.
        Dialogs.QueueMessageAnswer(mrOk);
        EXPECT_FALSE(Form().SearchMemo());
        EXPECT_EQ(Messages(), QStringList{u"Finished Searching for \"needle\"\r\nScope: Global"_s});
        EXPECT_FALSE(BrnSearchManager->SplitSearched);
        Form().CloseBtnClick();
    }
}

// A find from the form (its Ok, its Return) that hits in the other view of a
// split page is a hit like any other: the form closes, and the keys typed
// next go to the view with the hit, where they replace what it selected.
// "Main Window only" looks in the main view, whichever has the focus.
TEST_F(SearchCommandsTest, AHitInTheOtherViewClosesTheFormAndTakesTheKeys)
{
    TBrnCustomMemo* split = SplitCurrentPage();
    ASSERT_TRUE(split);
    for (const auto& [splitFocused, mainOnly] : {std::pair{false, false}, {true, false}, {true, true}}) {
        SCOPED_TRACE(splitFocused ? "from the split view" : "from the main view");
        SCOPED_TRACE(mainOnly ? "main window only" : "both windows");
        TBrnCustomMemo* other = splitFocused ? Main() : split;
        other->Memo().SetText(u"alpha gamma"_s);
        (splitFocused ? split : Main())->Memo().SetText(QString());
        for (TBrnCustomMemo* editor : {Main(), split})
            editor->Memo().SetSelStart(0);
        Pages.SetSplitFocused(splitFocused);

        D->HandleEvent(nullptr, evShowSearchPage, {.J1 = 0});
        (mainOnly ? Form().LeftMemoRadioBtn : Form().BothMemosRadioBtn)->setChecked(true);
        Form().FindCombo->setEditText(u"gamma"_s);
        Form().OKBtnClick();
        EXPECT_FALSE(Form().isVisible());
        EXPECT_EQ(other->Memo().SelText(), u"gamma");
        EXPECT_EQ(Pages.GetActiveMemo(), other);
        EXPECT_TRUE(Messages().isEmpty());
    }
}

TEST_F(SearchCommandsTest, QuickSearchToggles)
{
    SetText(u"xx abc abd ab"_s);
    TSearchRequest request;
    EXPECT_EQ(Search(evQuickSearch, request), 0);
    EXPECT_TRUE(FastSearch.Active());
    EXPECT_EQ(Search(evQuickSearch, request), 0);
    EXPECT_FALSE(FastSearch.Active());
    // A new document ends it too.
    Search(evQuickSearch, request);
    NewDocument(pkUnicode);
    EXPECT_FALSE(FastSearch.Active());
}

TEST_F(SearchCommandsTest, TypeAheadTable)
{
    SetText(u"xx abc abd ab"_s);
    Search(evQuickSearch, TSearchRequest{});
    const auto type = [](const QString& keys) {
        for (QChar c : keys)
            EXPECT_TRUE(FastSearch.ProcessKey(TFastSearch::Char, c.unicode()));
    };
    type(u"abc"_s);
    EXPECT_EQ(Memo().SelText(), u"abc");
    EXPECT_EQ(Memo().SelStart(), 6);
    type(u"z"_s); // refused
    EXPECT_EQ(FastSearch.SearchText(), u"abc");
    EXPECT_EQ(Memo().SelText(), u"abc");
    EXPECT_TRUE(FastSearch.ProcessKey(TFastSearch::KeyDown, 8)); // Backspace
    EXPECT_EQ(Memo().SelText(), u"ab");
    EXPECT_EQ(Memo().SelStart(), 5);
    EXPECT_EQ(LastSearchText, u"ab");
    // Delete and character 16 are consumed and change nothing.
    const QString before = Memo().Text();
    EXPECT_TRUE(FastSearch.ProcessKey(TFastSearch::KeyDown, 46));
    EXPECT_TRUE(FastSearch.ProcessKey(TFastSearch::Char, 16));
    EXPECT_EQ(Memo().Text(), before);
    // Punctuation extends the text (and here finds nothing, so it is refused).
    for (char16_t c : {u'.', u'%', u'&', u'\'', u'('}) {
        EXPECT_TRUE(FastSearch.ProcessKey(TFastSearch::Char, c));
        EXPECT_EQ(FastSearch.SearchText(), u"ab");
    }
    // Whatever is typed belongs to the search and never reaches the text: a
    // letter beyond ASCII extends it (here to nothing, so it is refused),
    // and Enter ends the search on its hit.
    EXPECT_TRUE(FastSearch.ProcessKey(TFastSearch::Char, 0xE9));
    EXPECT_EQ(FastSearch.SearchText(), u"ab");
    EXPECT_TRUE(FastSearch.Active());
    EXPECT_TRUE(FastSearch.ProcessKey(TFastSearch::Char, 13));
    EXPECT_FALSE(FastSearch.Active());
    EXPECT_EQ(Memo().Text(), before);
    EXPECT_EQ(Memo().SelText(), u"ab");

    // Upward from the end.
    Memo().SetSelStart(Memo().TextLength());
    D->HandleEvent(nullptr, evShowSearchPage, {.J1 = 0});
    Form().SearchBackward->setChecked(true);
    Search(evQuickSearch, TSearchRequest{});
    type(u"ab"_s);
    EXPECT_EQ(Memo().SelStart(), 11);
    FastSearch.EndSearch();
    Form().SearchForward->setChecked(true);

    // Letters beyond ASCII, and beyond the first plane, are searched for;
    // Backspace takes such a letter back whole.
    SetText(u"Ca caf caf\u00E9 x\U0001F600y"_s);
    Search(evQuickSearch, TSearchRequest{});
    const auto typeCode = [](char32_t code) { EXPECT_TRUE(FastSearch.ProcessKey(TFastSearch::Char, code)); };
    for (const char32_t code : {U'c', U'a', U'f', U'\u00E9'})
        typeCode(code);
    EXPECT_EQ(Memo().SelText(), u"caf\u00E9");
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(FastSearch.ProcessKey(TFastSearch::KeyDown, 8));
    for (const char32_t code : {U'x', U'\U0001F600'})
        typeCode(code);
    EXPECT_EQ(Memo().SelText(), u"x\U0001F600");
    EXPECT_TRUE(FastSearch.ProcessKey(TFastSearch::KeyDown, 8));
    EXPECT_EQ(FastSearch.SearchText(), u"x");
    EXPECT_EQ(Memo().Text(), u"Ca caf caf\u00E9 x\U0001F600y");
    FastSearch.EndSearch();
}

TEST_F(SearchCommandsTest, PageTransitions)
{
    SetText(QString(300, u'x'));
    Memo().SelectAll();
    D->HandleEvent(nullptr, evShowSearchPage, {.J1 = 2});
    TBrnSearchForm& form = Form();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.FindCombo->currentText().size(), 255);
    EXPECT_EQ(form.FindCombo->parentWidget(), form.ReplacePanel);
    EXPECT_EQ(form.OKBtn->text(), u"Replace");
    EXPECT_TRUE(form.AllOpenFiles->isVisibleTo(&form));
    EXPECT_EQ(form.windowTitle(), u"Replace...");

    form.AllOpenFiles->setChecked(true);
    form.SearchPageControl->setCurrentIndex(0);
    EXPECT_EQ(form.FindCombo->parentWidget(), form.SearchPanel);
    EXPECT_TRUE(form.globalSearch->isChecked());
    EXPECT_FALSE(form.AllOpenFiles->isVisibleTo(&form));
    EXPECT_EQ(form.OKBtn->text(), u"Ok");
    EXPECT_EQ(form.FindCombo->currentText().size(), 255); // moving keeps the text

    // Selected text without a selection: Replace shows Global.
    form.selectedTextSearch->setChecked(true);
    Memo().SetSelStart(0);
    form.SearchPageControl->setCurrentIndex(2);
    EXPECT_TRUE(form.globalSearch->isChecked());

    // Direction and origin keep each other sound.
    form.SearchBackward->click();
    EXPECT_TRUE(form.searchFromCursor->isChecked());
    form.SearchEntireScope->click();
    EXPECT_TRUE(form.SearchForward->isChecked());

    // Enter in either box runs Ok (an empty find box: nothing happens).
    form.FindCombo->setEditText(u"x"_s);
    form.ReplaceField->setEditText(u"y"_s);
    Dialogs.QueueMessageAnswer(mrOk);
    QTest::keyClick(form.ReplaceField->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(Memo().Text(), QString(300, u'y'));
}

TEST_F(DocumentsTest, SearchInFilesPageWithoutDocuments)
{
    struct TFree {
        ~TFree() { FreeSearchTools(); }
    } free;
    D->HandleEvent(nullptr, evShowSearchPage, {.J1 = 1});
    TBrnSearchForm& form = *BrnSearchForm;
    EXPECT_FALSE(form.searchFilesBtn->isEnabled());
    EXPECT_FALSE(form.searchCurrentFileBtn->isEnabled());
    EXPECT_FALSE(form.searchProjectBtn->isEnabled());
    EXPECT_TRUE(form.SearchDirRadioBtn->isChecked());
    EXPECT_TRUE(form.DirChooseBtn->isEnabled());
    // A browsed folder goes to the top of the folder history, quoted there
    // for its blank.
    Dialogs.QueueFolderAnswer(u"/tmp/with blank"_s);
    form.DirChooseBtnClick();
    EXPECT_EQ(form.SearchEngineCombo->currentText(), u"/tmp/with blank");
    // With no folder typed, the dialog starts in the home folder.
    ASSERT_FALSE(Dialogs.Shown().empty());
    EXPECT_EQ(Dialogs.Shown().back().Folder.Root, QDir::homePath());
    form.AddSearchFolder(u"/tmp/other"_s);
    form.AddSearchFolder(u"/tmp/with blank"_s);
    EXPECT_EQ(form.SearchEngineCombo->count(), 2);
    form.searchFilesBtn->setChecked(true);
    form.SearchDirRadioBtn->setChecked(true); // reads the stored list again
    EXPECT_EQ(form.SearchEngineCombo->itemText(0), u"/tmp/with blank");
    EXPECT_EQ(form.SearchEngineCombo->itemText(1), u"/tmp/other");
}

TEST_F(SearchCommandsTest, ReplaceOnEveryOpenPage)
{
    // Page 1 (Unicode, split), 2 (ANSI), 3 (Unicode, read-only), in list order.
    TBrnCustomMemo* firstSplit = SplitCurrentPage();
    ASSERT_TRUE(firstSplit);
    Main()->Memo().SetText(u"a1"_s);
    TBrnCustomMemo* firstMain = Main();
    firstSplit->Memo().SetText(u"a2"_s);
    NewDocument(pkAnsi);
    TBrnCustomMemo* ansi = Main();
    ansi->Memo().SetText(u"a3"_s);
    NewDocument(pkUnicode);
    TBrnCustomMemo* readOnly = Main();
    readOnly->Memo().SetText(u"a4"_s);
    readOnly->Memo().SetReadOnly(true);

    const struct {
        const char* name;
        QRadioButton* TBrnSearchForm::*choice;
        QStringList expected; // the four texts after the run
        const char16_t* count;
    } cases[] = {
        {"both", &TBrnSearchForm::BothMemosRadioBtn, {u"b1"_s, u"b2"_s, u"b3"_s, u"a4"_s}, u"3 occurrences"},
        {"main only", &TBrnSearchForm::LeftMemoRadioBtn, {u"b1"_s, u"a2"_s, u"b3"_s, u"a4"_s}, u"2 occurrences"},
        {"split only", &TBrnSearchForm::RightMemoRadioBtn, {u"a1"_s, u"b2"_s, u"a3"_s, u"a4"_s}, u"1 occurrence"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (TBrnCustomMemo* editor : {firstMain, firstSplit, ansi})
            editor->Memo().SetText(editor->Memo().Text().replace(u'b', u'a'));
        Dialogs.Clear();
        D->HandleEvent(nullptr, evShowSearchPage, {.J1 = 2});
        TBrnSearchForm& form = Form();
        form.AllOpenFiles->setChecked(true);
        (form.*c.choice)->setChecked(true);
        form.FindCombo->setEditText(u"a"_s);
        form.ReplaceField->setEditText(u"b"_s);
        Dialogs.QueueMessageAnswer(mrOk);
        form.OKBtnClick();
        // One closing message, from the last editor reached, counting
        // every editor's replacements.
        EXPECT_EQ(Messages(), QStringList{u"Finished Replacing \"a\"\r\n"_s + QString::fromUtf16(c.count) + u" replaced"_s});
        const QStringList texts = {firstMain->Memo().Text(), firstSplit->Memo().Text(), ansi->Memo().Text(),
                                   readOnly->Memo().Text()};
        EXPECT_EQ(texts, c.expected);
        EXPECT_FALSE(form.isVisible());
    }
    // On the read-only current page: refused once.
    Dialogs.Clear();
    D->HandleEvent(nullptr, evShowSearchPage, {.J1 = 2});
    Form().globalSearch->setChecked(true);
    Form().FindCombo->setEditText(u"a"_s);
    Dialogs.QueueMessageAnswer(mrOk);
    Form().OKBtnClick();
    EXPECT_EQ(Messages(), QStringList{u"The Document is marked as Read Only, Cannot Replace..."_s});
    EXPECT_EQ(readOnly->Memo().Text(), u"a4");
}

TEST_F(SearchCommandsTest, AllOpenFilesReplacesEachDocumentWholeAndMarksItsTab)
{
    TOvStatusBar status;
    status.resize(1000, 22);
    Fakes.MainWindow.StatusOf = &status;
    Open(WriteFile(u"first.txt"_s, "a a\na"));
    TBrnCustomMemo* first = Main();
    const int firstTag = first->Tag;
    Open(WriteFile(u"second.txt"_s, "x a a"));
    TBrnCustomMemo* second = Main();
    // Both carets at the end of their text; the first page is current, the
    // second behind it.
    second->Memo().SetSelStart(second->Memo().TextLength());
    Bar.setCurrentIndex(Tabs.GetTabIndex_via_Tag(firstTag));
    ASSERT_EQ(Main(), first);
    first->Memo().SetSelStart(first->Memo().TextLength());

    D->HandleEvent(nullptr, evShowSearchPage, {.J1 = 2});
    TBrnSearchForm& form = Form();
    form.SearchBackward->click(); // "Up", and with it "From cursor"
    ASSERT_TRUE(form.searchFromCursor->isChecked());
    form.AllOpenFiles->click();
    EXPECT_FALSE(form.originGroup->isEnabled());
    form.FindCombo->setEditText(u"a"_s);
    form.ReplaceField->setEditText(u"b"_s);
    Dialogs.QueueMessageAnswer(mrOk);
    form.OKBtnClick();
    EXPECT_EQ(first->Memo().Text(), u"b b\nb");
    EXPECT_EQ(second->Memo().Text(), u"x b b");
    // Each changed document says so on its own tab; the caption and the
    // status bar stay with the current page.
    for (TBrnCustomMemo* editor : {first, second})
        EXPECT_TRUE(Bar.tabText(Tabs.GetTabIndex_via_Tag(editor->Tag)).endsWith(u" *")) << editor->FileName.toStdString();
    EXPECT_TRUE(Fakes.MainWindow.CaptionText.contains(u"first.txt")) << Fakes.MainWindow.CaptionText.toStdString();
    EXPECT_EQ(status.PanelText(3), u"2:  2");
    Fakes.MainWindow.StatusOf = nullptr;
}

// Whatever the dialog's options, a replace run is one undo step in each
// editor it changes: one undo gives each its text back.
TEST_F(SearchCommandsTest, EveryReplaceRunIsOneUndoStepInEachEditorItChanges)
{
    TBrnCustomMemo* main = Main();
    TBrnCustomMemo* split = SplitCurrentPage();
    ASSERT_TRUE(split);
    NewDocument(pkAnsi);
    TBrnCustomMemo* ansi = Main();
    Bar.setCurrentIndex(Tabs.GetTabIndex_via_Tag(main->Tag));
    ASSERT_EQ(Main(), main);
    const QString text = u"ab ab\nxab Ab\nab ab"_s;
    using TChoose = std::function<void(TBrnSearchForm&)>;
    const struct {
        const char* Name;
        TChoose Choose;
        bool Prompt;
        std::vector<TBrnCustomMemo*> Changed;
        bool SplitFocused = false;
    } cases[] = {
        {"global", [](TBrnSearchForm&) {}, false, {main}},
        {"whole words, match case",
         [](TBrnSearchForm& form) {
             form.caseSensitiveBox3->setChecked(true);
             form.wholeWordBox3->setChecked(true);
         },
         false, {main}},
        {"prompted", [](TBrnSearchForm&) {}, true, {main}},
        {"up from the cursor", [](TBrnSearchForm& form) { form.SearchBackward->click(); }, false, {main}},
        {"up from the cursor, prompted", [](TBrnSearchForm& form) { form.SearchBackward->click(); }, true, {main}},
        {"selected text",
         [main](TBrnSearchForm& form) {
             main->Memo().SetSelStart(2);
             main->Memo().SetSelLength(9);
             form.selectedTextSearch->click();
         },
         false, {main}},
        {"both windows", [](TBrnSearchForm& form) { form.BothMemosRadioBtn->setChecked(true); }, false, {main, split}},
        {"both windows from the split view", [](TBrnSearchForm& form) { form.BothMemosRadioBtn->setChecked(true); },
         false, {main, split}, true},
        {"both windows from the split view, prompted",
         [](TBrnSearchForm& form) { form.BothMemosRadioBtn->setChecked(true); }, true, {main, split}, true},
        {"split window only", [](TBrnSearchForm& form) { form.RightMemoRadioBtn->setChecked(true); }, false, {split}},
        {"all open files",
         [](TBrnSearchForm& form) {
             form.AllOpenFiles->click();
             form.BothMemosRadioBtn->setChecked(true);
         },
         true, {main, split, ansi}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::map<TBrnCustomMemo*, QString> before;
        for (TBrnCustomMemo* editor : {main, split, ansi}) {
            editor->Memo().SetText(text);
            editor->Memo().ClearUndo();
            editor->Memo().SetSelStart(editor->Memo().TextLength());
            before[editor] = editor->Memo().Text();
        }
        Dialogs.Clear();
        D->HandleEvent(nullptr, evShowSearchPage, {.J1 = 2});
        TBrnSearchForm& form = Form();
        form.caseSensitiveBox3->setChecked(false);
        form.wholeWordBox3->setChecked(false);
        form.Prompt->setChecked(c.Prompt);
        form.SearchForward->click();
        form.SearchEntireScope->click();
        form.globalSearch->click();
        form.LeftMemoRadioBtn->setChecked(true);
        c.Choose(form);
        form.FindCombo->setEditText(u"ab"_s);
        form.ReplaceField->setEditText(u"c"_s);
        for (int i = 0; c.Prompt && i < 20; ++i)
            Dialogs.QueueMessageAnswer(mrYes);
        Dialogs.QueueMessageAnswer(mrOk);
        Pages.SetSplitFocused(c.SplitFocused);
        form.OKBtnClick();
        Pages.SetSplitFocused(false);
        for (TBrnCustomMemo* editor : {main, split, ansi}) {
            const bool changed = std::find(c.Changed.begin(), c.Changed.end(), editor) != c.Changed.end();
            SCOPED_TRACE(editor == main ? "main" : editor == split ? "split" : "ANSI");
            TCustomPlusMemo& memo = editor->Memo();
            EXPECT_EQ(memo.Text() != before[editor], changed) << memo.Text().toStdString();
            EXPECT_EQ(memo.Document().UndoHistory().Levels(), changed ? 1 : 0);
            memo.Undo();
            EXPECT_EQ(memo.Text(), before[editor]);
        }
    }
}

// With the split view focused, "Split Window only" replaces there, and
// "Both Windows" in both views, as from the main view: one count for both.
TEST_F(SearchCommandsTest, ReplaceFromTheFocusedSplitView)
{
    TBrnCustomMemo* split = SplitCurrentPage();
    ASSERT_TRUE(split);
    const struct
    {
        const char* Name;
        QRadioButton* TBrnSearchForm::*Button;
        QString Main;
        QString Split;
        QString Message;
    } rows[] = {
        {"split window only", &TBrnSearchForm::RightMemoRadioBtn, u"q main"_s, u"r split"_s,
         u"Finished Replacing \"q\"\r\n1 occurrence replaced"_s},
        {"both windows", &TBrnSearchForm::BothMemosRadioBtn, u"r main"_s, u"r split"_s,
         u"Finished Replacing \"q\"\r\n2 occurrences replaced"_s},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        SetText(u"q main"_s);
        split->Memo().SetText(u"q split"_s);
        Pages.SetSplitFocused(true);
        ASSERT_EQ(Pages.GetActiveMemo(), split);
        Dialogs.Clear();

        D->HandleEvent(nullptr, evShowSearchPage, {.J1 = 2});
        (Form().*row.Button)->setChecked(true);
        Form().FindCombo->setEditText(u"q"_s);
        Form().ReplaceField->setEditText(u"r"_s);
        Dialogs.QueueMessageAnswer(mrOk);
        Form().OKBtnClick();
        EXPECT_EQ(split->Memo().Text(), row.Split);
        EXPECT_EQ(Memo().Text(), row.Main);
        EXPECT_EQ(Messages(), QStringList{row.Message});
    }
}

TEST_F(SearchCommandsTest, TheDialogOpensOverTheMainWindow)
{
    QMainWindow window;
    window.setGeometry(200, 150, 700, 500);
    window.show();
    Fakes.MainWindow.WindowWidget = &window;
    D->HandleEvent(nullptr, evShowSearchPage, {.J1 = 0});
    const QPoint offset = Form().frameGeometry().center() - window.frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();
    // Closed, it hands the keys back to the main window; moved by the user,
    // it stays where it was put.
    Form().activateWindow();
    QCoreApplication::processEvents();
    Form().close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isActiveWindow());
    Form().move(20, 30);
    D->HandleEvent(nullptr, evShowSearchPage, {.J1 = 0});
    EXPECT_EQ(Form().pos(), QPoint(20, 30));
    Fakes.MainWindow.WindowWidget = nullptr;
}

TEST_F(SearchCommandsTest, TheStatusBarFollowsFindAndUndo)
{
    TOvStatusBar status;
    status.resize(1000, 22);
    Fakes.MainWindow.StatusOf = &status;
    SetText(u"one\ntwo foo\nthree"_s);
    EXPECT_EQ(Search(evFind, Request(u"foo"_s)), 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(status.PanelText(3), u"2:  8");
    // A replace undone selects the text it brings back.
    Memo().SetSelStart(0);
    Search(evReplace, Request(u"three"_s, u"3"_s));
    Memo().SetSelStart(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(status.PanelText(3), u"1:  1");
    Memo().Undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(Memo().SelText(), u"three");
    EXPECT_EQ(status.PanelText(3), u"3:  6");
    Fakes.MainWindow.StatusOf = nullptr;
}

// "Highlight Results" marks the hits on screen and leaves the text alone:
// the saved file, the undo history and the modified state are as they were,
// in both editor kinds and in the split view. F3 keeps the marks, Esc and a
// search without the option take them away.
TEST_F(SearchCommandsTest, HighlightResultsMarksTheHitsWithoutChangingTheText)
{
    const std::vector<TPlusSearchMark> hits = {{{2, 0}, {2, 3}}, {{2, 4}, {2, 7}}};
    for (const int kind : {pkUnicode, pkAnsi}) {
        SCOPED_TRACE(kind);
        NewDocument(kind);
        TBrnCustomMemo* editor = Main();
        ASSERT_TRUE(editor);
        ASSERT_EQ(editor->MemoKind, kind == pkAnsi ? mkAnsi : mkUnicode);
        TCustomPlusMemo& memo = editor->Memo();
        memo.SetText(u"john smith\njane doe\nfoo foo bar\n"_s);
        memo.ClearUndo();
        memo.SetSelStart(0);
        editor->MarkSaved();
        const QString file = Folders().Path(u"highlight%1.txt"_s.arg(kind));
        QString reason;
        ASSERT_TRUE(editor->SaveFile(file, reason, editor->EncodingIndex, editor->LineBreakKind));
        const QByteArray saved = ReadFileBytes(file);
        const QString text = memo.Text();

        D->HandleEvent(nullptr, evShowSearchPage, {.J1 = 0});
        Form().FindCombo->setEditText(u"foo"_s);
        Form().HighlightCheckBox->setChecked(true);
        Form().SearchEntireScope->setChecked(true);
        EXPECT_TRUE(Form().SearchMemo());
        TSearchRequest next = Request({});
        (kind == pkAnsi ? next.FindTextAnsi : next.FindText) = u"foo"_s;
        next.Highlight = true;
        EXPECT_EQ(Search(evFind, next), 3); // F3
        EXPECT_EQ(memo.SelStart(), memo.Document().OffsetOf({2, 7}));
        EXPECT_EQ(memo.SearchMarks().Marks(), hits);
        EXPECT_EQ(memo.Text(), text);
        EXPECT_FALSE(memo.CanUndo());
        EXPECT_FALSE(editor->IsModified());
        ASSERT_TRUE(editor->SaveFile(file, reason, editor->EncodingIndex, editor->LineBreakKind));
        EXPECT_EQ(ReadFileBytes(file), saved);

        QTest::keyClick(&memo, Qt::Key_Escape);
        EXPECT_TRUE(memo.SearchMarks().Empty());
        Form().SearchEntireScope->setChecked(true);
        EXPECT_TRUE(Form().SearchMemo());
        EXPECT_EQ(memo.SearchMarks().Marks(), hits);
        Form().HighlightCheckBox->setChecked(false);
        Form().SearchEntireScope->setChecked(true);
        EXPECT_TRUE(Form().SearchMemo());
        EXPECT_TRUE(memo.SearchMarks().Empty());
    }

    // The split view shows its own hits; the main view's go.
    Form().HighlightCheckBox->setChecked(true);
    Form().SearchEntireScope->setChecked(true);
    EXPECT_TRUE(Form().SearchMemo());
    EXPECT_EQ(Memo().SearchMarks().Marks(), hits);
    TBrnCustomMemo* split = SplitCurrentPage();
    ASSERT_TRUE(split);
    split->Memo().SetText(u"a foo"_s);
    D->HandleEvent(nullptr, evShowSearchPage, {.J1 = 0});
    Form().RightMemoRadioBtn->setChecked(true);
    Form().FindCombo->setEditText(u"foo"_s);
    Form().SearchEntireScope->setChecked(true);
    EXPECT_TRUE(Form().SearchMemo());
    EXPECT_EQ(split->Memo().SearchMarks().Marks(), (std::vector<TPlusSearchMark>{{{0, 2}, {0, 5}}}));
    EXPECT_TRUE(Memo().SearchMarks().Empty());
    EXPECT_EQ(split->Memo().Text(), u"a foo");
}

// The hits marked are those finds from the start step through, with the
// find's options; a pattern that cannot be matched marks nothing.
TEST_F(SearchCommandsTest, TheHitsMarkedAreThoseTheFindsStepThrough)
{
    SetText(u"Foo foofoo\nbar foo x"_s);
    struct TRow {
        const char* Name;
        TSearchHitsRequest Request;
        std::vector<TPlusSearchMark> Hits;
    };
    const std::vector<TRow> rows = {
        {"any case", {u"foo"_s}, {{{0, 0}, {0, 3}}, {{0, 4}, {0, 7}}, {{0, 7}, {0, 10}}, {{1, 4}, {1, 7}}}},
        {"case", {u"foo"_s, true}, {{{0, 4}, {0, 7}}, {{0, 7}, {0, 10}}, {{1, 4}, {1, 7}}}},
        {"whole words", {u"foo"_s, false, true}, {{{0, 0}, {0, 3}}, {{1, 4}, {1, 7}}}},
        {"across a break", {u"foo\nbar"_s}, {{{0, 7}, {1, 3}}}},
        {"expression", {u"o+\\s+b"_s, false, false, true}, {{{0, 8}, {1, 1}}}},
        {"empty matches", {u"z*"_s, false, false, true}, {}},
        {"bad expression", {u"(o"_s, false, false, true}, {}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        MarkSearchHits(*Main(), row.Request);
        EXPECT_EQ(Memo().SearchMarks().Marks(), row.Hits);
    }
    EXPECT_EQ(FindSearchHits(Memo(), {u"o"_s}, 3).size(), 3u) << "at most as many as asked for";
}

TEST_F(SearchCommandsTest, GotoTable)
{
    SetText(u"one\ntwo\nthree\nfour\nfive\nsix"_s);
    TGotoForm form(*Main());
    EXPECT_EQ(form.SearchTypeCombo->currentText(), u"Paragraph");
    // The number takes the keys from the start: a number and Enter go there.
    ASSERT_EQ(form.focusWidget(), form.lineNrEdit);
    QTest::keyClicks(form.focusWidget(), u"3"_s);
    QTest::keyClick(form.focusWidget(), Qt::Key_Return);
    EXPECT_EQ(Memo().CaretPar(), 2);
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
    form.lineNrEdit->clear();
    Memo().SetSelStart(0);
    // The key filter drops letters.
    QTest::keyClicks(form.lineNrEdit, u"4x2"_s);
    EXPECT_EQ(form.lineNrEdit->text(), u"42");
    form.lineNrEdit->clear();
    form.GoBtnClick(); // empty: nothing
    EXPECT_TRUE(Dialogs.Shown().empty());

    const struct {
        const char* text;
        int type;
        QString message;
        qsizetype caretPar;
    } cases[] = {
        {"5", 1, {}, 4},
        {"0", 1, u"Paragraph No: 0 doesn't exist!"_s, -1},
        {"7", 0, u"Line No: 7 doesn't exist!"_s, -1},
        {"2", 0, {}, 1},
        {"99999999999", 1, u"'99999999999' is not a valid paragraph number"_s, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Dialogs.Clear();
        Memo().SetSelStart(0);
        TGotoForm go(*Main());
        go.SearchTypeCombo->setCurrentIndex(c.type);
        go.lineNrEdit->setText(QString::fromLatin1(c.text));
        go.setResult(-1);
        go.GoBtnClick();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(Dialogs.Shown().empty());
            EXPECT_EQ(Memo().CaretPar(), c.caretPar);
        } else {
            EXPECT_EQ(Messages(), QStringList{c.message});
            EXPECT_EQ(Memo().CaretPar(), 0);
        }
        // A bad number leaves the dialog open; everything else closes it.
        EXPECT_EQ(go.result(), QString::fromLatin1(c.text).size() > 10 ? -1 : int(QDialog::Accepted));
    }
}

TEST_F(SearchCommandsTest, TheHelpSaysHowTheSearchMatches)
{
    // The regular-expression help says that the iterators are non-greedy,
    // with an example that the search bears out.
    TDialogHandler handler;
    for (int i = 0; i < 12; ++i)
        Dialogs.QueueTaskAnswer(i == 0 ? 0 : 1);
    handler.ShowRegExHelp(0);
    QString iterators;
    for (const auto& shown : Dialogs.Shown())
        if (shown.Task.Instruction == u"Metacharacters - iterators:")
            iterators = shown.Task.Content + u'\n' + shown.Task.ExpandedText;
    EXPECT_TRUE(iterators.contains(u"The iterators are non-greedy")) << iterators.toStdString();
    EXPECT_TRUE(iterators.contains(u"<.+>            one tag: <b> in <b>bold</b>"));
    EXPECT_TRUE(iterators.contains(u"<.+?>           from the first < to the last >: <b>bold</b>"));
    for (const auto& [pattern, match] : {std::pair{u"<.+>"_s, u"<b>"_s}, std::pair{u"<.+?>"_s, u"<b>bold</b>"_s},
                                         std::pair{u"(?-U)<.+>"_s, u"<b>bold</b>"_s}}) {
        SetText(u"<b>bold</b>"_s);
        EXPECT_TRUE(FindRegExpr(*Main(), pattern, {}, true, false, false, true));
        EXPECT_EQ(Memo().SelText(), match) << pattern.toStdString();
    }

    // The complex-expression help says that the box is ticked from the start
    // and that words match whole, with an example the engine bears out.
    Dialogs.Clear();
    handler.ShowComplexExpressionHelp();
    const QString complex = Dialogs.Shown().at(0).Task.Content + u'\n' + Dialogs.Shown().at(0).Task.ExpandedText;
    EXPECT_TRUE(complex.contains(u"\"Complex Expressions\" is ticked from the start")) << complex.toStdString();
    EXPECT_TRUE(complex.contains(u"matches whole words"));
    EXPECT_TRUE(complex.contains(u"1. print   the word print, not printer"));
    EXPECT_TRUE(complex.contains(u"2. print*   print, printer, printing"));
    D->HandleEvent(nullptr, evShowSearchPage, {.J1 = 1});
    EXPECT_TRUE(Form().ComplexExCB->isChecked());
    const TComplexExpression::TEncoder utf8 = [](const QString& text) { return std::optional(text.toUtf8()); };
    const QByteArray text = "printer print printing blueprint";
    EXPECT_EQ(TComplexExpression(u"print"_s).Match(text, utf8, FoldAscii()), std::vector<int64_t>{8});
    EXPECT_EQ(TComplexExpression(u"print*"_s).Match(text, utf8, FoldAscii()), (std::vector<int64_t>{0, 8, 14}));
}

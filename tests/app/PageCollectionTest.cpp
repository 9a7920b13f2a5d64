// The page collection: lookups, the current page and its active editor, and
// the editors' events as they reach the dispatcher and the main window.

#include "PagesFixture.h"

#include "core/log/BrnLoggerU.h"

#include <QCursor>
#include <QFile>

#include <optional>

namespace {

using enum TEventId;

// An unreadable file gives an empty string, so a check on the log's text then fails with an empty
// message and the test still runs to its end.
QString ReadLog(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

// A Unicode page (tag 0) with its split view open, an ANSI page (tag 1) and
// an extension page (tag 2); the file names differ by case.
class LookupTest : public PagesTest
{
protected:
    // The order of creation matters: the pages get the tags 0, 1 and 2 and stand at the same
    // positions in the list, which the expectations below use as plain numbers.
    LookupTest()
    {
        unicode = NewEditorPage(pkUnicode);
        // Comes before the file names are set, because SplitEditor() is used right after it. The
        // ANSI page is deliberately left unsplit, for the row that expects no split editor there.
        unicode->ToggleSplit(1);
        unicode->MainEditor()->FileName = QStringLiteral("/d/a.txt");
        unicode->SplitEditor()->FileName = QStringLiteral("/d/split.txt");
        ansi = NewEditorPage(pkAnsi);
        ansi->MainEditor()->FileName = QStringLiteral("/d/B.txt");
        NewPage(pkExtension);
    }

    // The extension page is not kept, as the test reaches it only by its index and tag.
    TEditorParentFrm* unicode = nullptr;
    TEditorParentFrm* ansi = nullptr;
};

// Each lookup answers for one kind of page: the plain functions find Unicode editors, the Ansi
// ones ANSI editors. A miss, a page of the other kind and an index outside the list all give null,
// so callers must check the result.
TEST_F(LookupTest, EditorsByIndexFileNameComponentNameAndTag)
{
    TBrnCustomMemo* uniMain = unicode->MainEditor();
    TBrnCustomMemo* uniSplit = unicode->SplitEditor();
    TBrnCustomMemo* ansiMain = ansi->MainEditor();
    // The const reference makes the compiler check that the lookups can be called on a constant
    // manager.
    const TPageCollectionManager& p = Pages;
    struct Row
    {
        const char* Name;
        // Filled while the table is built, so all lookups have run before the first comparison.
        TBrnCustomMemo* Found;
        TBrnCustomMemo* Expected;
    };
    // File names and component names are compared with case: "/d/A.txt" does not find "/d/a.txt",
    // and "brnmemo0" does not find "BrnMemo0". The component names end in the page's tag, as in
    // BrnAnsi1 for the ANSI page with tag 1.
    const Row rows[] = {
        {"main by index", p.GetMemoAt(0), uniMain},
        {"split by index", p.GetSplitMemoAt(0), uniSplit},
        {"ANSI main by index", p.GetAnsiMemoAt(1), ansiMain},
        {"an index of the other kind", p.GetMemoAt(1), nullptr},
        {"an extension page's index", p.GetAnsiMemoAt(2), nullptr},
        {"a negative index", p.GetMemoAt(-1), nullptr},
        {"an index past the list", p.GetMemoAt(3), nullptr},
        {"no split view yet", p.GetAnsiSplitMemoAt(1), nullptr},
        {"file name", p.GetMemoViaFileName(QStringLiteral("/d/a.txt"), false), uniMain},
        {"file name in another case", p.GetMemoViaFileName(QStringLiteral("/d/A.txt"), false), nullptr},
        {"split file without IncludeSplit", p.GetMemoViaFileName(QStringLiteral("/d/split.txt"), false), nullptr},
        {"split file with IncludeSplit", p.GetMemoViaFileName(QStringLiteral("/d/split.txt"), true), uniSplit},
        {"ANSI file name", p.GetAnsiMemoViaFileName(QStringLiteral("/d/B.txt"), false), ansiMain},
        {"ANSI file name in another case", p.GetAnsiMemoViaFileName(QStringLiteral("/d/b.txt"), true), nullptr},
        {"a file of the other kind", p.GetAnsiMemoViaFileName(QStringLiteral("/d/a.txt"), true), nullptr},
        {"component name", p.GetMemoViaName(QStringLiteral("BrnMemo0")), uniMain},
        {"split component name", p.GetMemoViaName(QStringLiteral("SplitMemo0")), uniSplit},
        {"component name in another case", p.GetMemoViaName(QStringLiteral("brnmemo0")), nullptr},
        {"ANSI component name", p.GetAnsiMemoViaName(QStringLiteral("BrnAnsi1")), ansiMain},
        {"tag", p.GetMemoViaTag(0), uniMain},
        {"tag of the other kind", p.GetMemoViaTag(1), nullptr},
        {"ANSI tag", p.GetAnsiMemoViaTag(1), ansiMain},
        {"extension page's tag", p.GetAnsiMemoViaTag(2), nullptr},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.Found, row.Expected) << row.Name;

    EXPECT_EQ(p.GetPageKindViaTag(0), pkUnicode);
    EXPECT_EQ(p.GetPageKindViaTag(1), pkAnsi);
    EXPECT_EQ(p.GetPageKindViaTag(2), pkExtension);
    // An unknown tag is no error; it yields pkNone, just as an index outside the list does below.
    EXPECT_EQ(p.GetPageKindViaTag(9), pkNone);
    EXPECT_EQ(p.GetSplitModeViaTag(0), 1);
    EXPECT_EQ(p.GetSplitModeViaTag(2), 0);
    EXPECT_EQ(p.GetPageKindAt(-1), pkNone);
    // The list holds three pages, so index 3 is the first one past its end and -1 stands for no
    // tag.
    EXPECT_EQ(p.GetPageTagAt(3), -1);
    EXPECT_TRUE(p.GetGenericPageAt(2));
    EXPECT_FALSE(p.GetGenericPageAt(0));

    // What the dispatcher's commands see of the same editors.
    EXPECT_EQ(Pages.EditorOf(Widget(uniSplit))->Object(), Widget(uniSplit));
    EXPECT_TRUE(Pages.EditorOf(Widget(uniSplit))->IsSplitEditor());
    EXPECT_EQ(Pages.EditorOf(Widget(ansiMain))->EditorKind(), pkAnsi);
    // A widget that is not an editor has no editor object, so the result must be checked before
    // use.
    EXPECT_EQ(Pages.EditorOf(&Container), nullptr);
}

TEST_F(PagesTest, WithoutPagesThereIsNothingCurrent)
{
    // On an empty list the queries answer with neutral values: pkNone, null and split mode 0.
    EXPECT_EQ(Pages.CurrentPageKind(), pkNone);
    EXPECT_FALSE(Pages.GetActiveMemo());
    EXPECT_FALSE(Pages.ActiveEditor());
    EXPECT_EQ(Pages.GetSplitMode(), 0);

    // The last page closed leaves nothing current either.
    NewEditorPage();
    Tabs.DeleteTab(0);
    // The tab bar and the page list are changed by separate calls, the tab first, and both take
    // the page's tag.
    Pages.RemovePage(0);
    EXPECT_EQ(Pages.CurrentPageKind(), pkNone);
    EXPECT_FALSE(Pages.GetActiveMemo());
}

TEST_F(PagesTest, TheSplitEditorIsActiveUntilAnotherPageIsSelected)
{
    // A tab change focuses the page's editor, as the focus command does.
    D->Commands().ReplaceMain(evFocusEditor, [](TOvEventHandler&, QObject* sender, TEventId, TMainArgs&) {
        // The sender is the editor to be focused. The cast gives null for a missing sender or one
        // that is not a widget, and then nothing happens.
        if (auto* editor = qobject_cast<QWidget*>(sender))
            editor->setFocus();
        return 0;
    });
    TEditorParentFrm* first = NewEditorPage();
    TEditorParentFrm* second = NewEditorPage();
    // Goes back to the first page after both exist, so that the split is opened on the current
    // page.
    Bar.setCurrentIndex(0);
    ASSERT_EQ(Pages.CurrentPage(), first);

    first->ToggleSplit(1); // the split editor takes the focus
    EXPECT_TRUE(Pages.SplitFocused());
    EXPECT_EQ(Pages.GetActiveMemo(), first->SplitEditor());
    EXPECT_EQ(Pages.ActiveEditor()->Object(), Widget(first->SplitEditor()));

    // The second page has no split editor: its main editor is the active one
    // as soon as the page is selected (the next-tab view command selects it
    // and then focuses the active editor).
    Pages.SelectPageByTag(second->PageTag);
    EXPECT_EQ(Pages.GetActiveMemo(), second->MainEditor());
    Bar.setCurrentIndex(1);
    EXPECT_EQ(Pages.CurrentPage(), second);
    EXPECT_EQ(Pages.GetActiveMemo(), second->MainEditor());

    // Back on the first page its main editor has the focus; entering the
    // split editor and then the main editor again hands the turn back and forth.
    Bar.setCurrentIndex(0);
    EXPECT_EQ(Pages.GetActiveMemo(), first->MainEditor());
    // Focus is set on the widget itself here, without any command, so the manager has to learn of
    // the change from the editor's own focus event.
    Widget(first->SplitEditor())->setFocus();
    EXPECT_EQ(Pages.GetActiveMemo(), first->SplitEditor());
    Widget(first->MainEditor())->setFocus();
    EXPECT_EQ(Pages.GetActiveMemo(), first->MainEditor());
}

// ---------------------------------------------------------------------------
// Events

TEST_F(PagesTest, EditorEventsReachTheDispatcher)
{
    // The editor's callbacks are called directly, the way the editor would raise them, and each
    // row lists exactly the dispatcher events that must follow. The widget behind the memo is the
    // sender to expect where the event belongs to one editor.
    TEditorParentFrm* page = NewEditorPage();
    TBrnCustomMemo* e = page->MainEditor();
    QObject* editor = Widget(e);
    struct Expected
    {
        TEventId Id;
        QObject* Sender;
        // An empty value matches a null string too, since QString compares the two as equal.
        QString S1;
        // The value expected when an event carries no number; rows that do not name it therefore
        // also check that none was passed.
        int J1 = -1;
    };
    struct Row
    {
        const char* Name;
        std::function<void()> Raise;
        std::vector<Expected> Calls;
    };
    // Events that do not concern one editor are expected with a null sender. The link hint sends
    // two events in order: the text at once, then an empty text with the number 2000.
    const std::vector<Row> rows = {
        {"text change", [&] { e->OnTextChange(e); }, {{evDocumentChanged, nullptr, {}}}},
        {"status text", [&] { e->OnStatusText(e, QStringLiteral("12: 5"), QStringLiteral("300")); },
         {{evSetStatusPanels, editor, QStringLiteral("12: 5")}}},
        {"encoding", [&] { e->OnEncodingChange(e); }, {{evUpdateEncodingMenu, editor, {}}}},
        {"line break", [&] { e->OnLineBreakChange(e); }, {{evUpdateLineBreakMenu, editor, {}}}},
        {"style", [&] { e->OnStyleChange(e); }, {{evUpdateFontButton, editor, {}}}},
        {"stream progress: the percentage, not the text",
         [&] { e->OnStreamProgress(e, QStringLiteral("   Loading: 42%"), -1, 42); },
         {{evSetProgressPosition, editor, {}, 42}}},
        {"gutter menu", [&] { e->OnGutterPopup(nullptr, mbRight); }, {{evGutterPopup, editor, {}}}},
        {"a link clicked without Ctrl", [&] { Pages.OnURLClickNoCtrl(); },
         {{evSetStatusText, nullptr, QStringLiteral("CTRL + LEFT CLICK to open the URL")},
          {evSetStatusTextDeferred, nullptr, {}, 2000}}},
    };
    // All the events of the table are watched during every row, so an event raised by the wrong
    // callback shows up as a wrong number of calls.
    for (TEventId id : {evDocumentChanged, evSetStatusPanels, evUpdateEncodingMenu, evUpdateLineBreakMenu,
                        evUpdateFontButton, evSetProgressPosition, evGutterPopup, evSetStatusText,
                        evSetStatusTextDeferred})
        Spy(id);
    for (const Row& row : rows) {
        ClearCalls();
        row.Raise();
        // Stops the test on a mismatch, because the loop below indexes both lists with the same
        // counter.
        ASSERT_EQ(Calls().size(), row.Calls.size()) << row.Name;
        for (size_t i = 0; i < row.Calls.size(); ++i) {
            EXPECT_EQ(Calls()[i].Id, row.Calls[i].Id) << row.Name;
            EXPECT_EQ(Calls()[i].Sender, row.Calls[i].Sender) << row.Name;
            EXPECT_EQ(Calls()[i].S, row.Calls[i].S1) << row.Name;
            EXPECT_EQ(Calls()[i].J1, row.Calls[i].J1) << row.Name;
        }
    }

    // The busy state follows the editor's load or save.
    e->OnStreamStart(e);
    EXPECT_TRUE(Fakes.MainWindow.Flags().Streaming);
    e->OnStreamEnd(e);
    EXPECT_FALSE(Fakes.MainWindow.Flags().Streaming);

    // Once the page has left the list, its editor's events go nowhere.
    Tabs.DeleteTab(page->PageTag);
    Pages.RemovePage(page->PageTag);
    // Cleared after the removal, so that only the two callbacks below can fill the list. The
    // editor can still be used here because a removed page is destroyed later, when deferred
    // deletes are processed.
    ClearCalls();
    e->OnTextChange(e);
    e->OnStatusText(e, QStringLiteral("1: 1"), QStringLiteral("1"));
    EXPECT_TRUE(Calls().empty());
}

// Calls OnEnterMemo for each kind of editor and checks what it sets off: the split focus state,
// the dispatcher events and their order, the document class selection and the active bookmark
// document.
TEST_F(PagesTest, EnteringAnEditor)
{
    struct Row
    {
        const char* Name;
        int Kind;
        bool Split;
        const char* FileName;
        bool ExpectSplitTag; // else the ANSI split view's -2
        // Expected only for a main editor that has a file name; a split editor never asks for the
        // check, even with a name.
        bool FileCheck;
        // Holds for main editors, with or without a file; entering a split editor leaves the
        // bookmarks alone.
        bool BookmarkDocument;
    };
    const Row rows[] = {
        {"Unicode main editor with a file", pkUnicode, false, "/d/a.txt", true, true, true},
        {"Unicode main editor without a file", pkUnicode, false, "", true, false, true},
        {"Unicode split editor", pkUnicode, true, "/d/a.txt", true, false, false},
        {"ANSI main editor with a file", pkAnsi, false, "/d/a.txt", true, true, true},
        {"ANSI split editor", pkAnsi, true, "/d/a.txt", false, false, false},
    };
    Spy(evDocumentChanged);
    Spy(evUpdateCommandStates);
    Spy(evCheckFileChangedDeferred);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // Every row adds a page of its own and the earlier ones stay in the list, so the tag
        // expected below is read from the page and not written as a number.
        TEditorParentFrm* page = NewEditorPage(row.Kind);
        page->ToggleSplit(1);
        TBrnCustomMemo* e = row.Split ? page->SplitEditor() : page->MainEditor();
        e->FileName = QString::fromLatin1(row.FileName);
        e->DocClass = QStringLiteral("PAS");
        // Creating and splitting a page can raise events and select classes as well. The records
        // are emptied after that, so that only the call below is measured.
        ClearCalls();
        PageFakes.ClassSelections.clear();
        PageFakes.Bookmarks.Active.clear();

        Pages.OnEnterMemo(e);
        EXPECT_EQ(Pages.SplitFocused(), row.Split);
        // The order is part of the check: the document change comes first, the command states
        // second and the file check, if any, last.
        std::vector<TEventId> expected = {evDocumentChanged, evUpdateCommandStates};
        if (row.FileCheck)
            expected.push_back(evCheckFileChangedDeferred);
        EXPECT_EQ(CalledIds(), expected);
        EXPECT_EQ(Calls()[0].Sender, Widget(e));
        ASSERT_EQ(PageFakes.ClassSelections.size(), 1u);
        EXPECT_EQ(PageFakes.ClassSelections[0].ClassName, QStringLiteral("PAS"));
        // A Unicode split editor passes its page's tag like a main editor does; the ANSI split
        // editor passes -2 in its place.
        EXPECT_EQ(PageFakes.ClassSelections[0].Tag, row.ExpectSplitTag ? page->PageTag : -2);
        EXPECT_EQ(PageFakes.Bookmarks.Active,
                  row.BookmarkDocument ? std::vector<TBrnCustomMemo*>{e} : std::vector<TBrnCustomMemo*>{});
    }
}

// OnEnterMemo must catch the exception itself, since one that got out would fail the test, and
// must write both the step number and the exception's text to the error log.
TEST_F(PagesTest, AnErrorWhileEnteringAnEditorIsLoggedWithTheStepReached)
{
    // Set up before the error is raised, so that there is a log file to write to and to read back.
    TBrnLogger logger;
    ASSERT_TRUE(logger.SetupLogFiles());
    TPageServices services = PageFakes.Services();
    services.SelectDocClass = [](const QString&, int) { throw std::runtime_error("no such class"); };
    // A manager of its own, built with the changed services; the fixture's manager keeps its
    // working ones.
    TPageCollectionManager pages(services);
    QStackedWidget container;
    NewPageTag = 70;
    // Declared after the container and the manager, so it is destroyed before them. The container
    // must not outlive its way here: a Qt parent deletes the children it still has, and this page
    // lives on the stack.
    TMemoParentFrmAnsi page(&container, pages);
    pages.InsertPage(&page, 0);

    pages.OnEnterMemo(page.MainEditor());
    const QString log = ReadLog(logger.ErrorLogFile());
    // Step 3 is the one under way when the class selection throws.
    EXPECT_TRUE(log.contains(QStringLiteral("OnEnterMemo: ErrorIndex:3"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("no such class"))) << log.toStdString();
}

TEST_F(PagesTest, AClickKeepsTheSplitViewOnTheSameLine)
{
    struct Row
    {
        const char* Name;
        int SplitLines;
        bool CompareMode;
        bool ClickSplit;
        // The caret line of the editor that was not clicked, which is the main editor in the last
        // row.
        int SplitCaretAfter;
        int CompareLines; // left and right boxes filled
    };
    const Row rows[] = {
        {"the split editor follows to line 10", 20, false, false, 10, 2},
        {"a split text too short: nothing happens", 5, false, false, 0, 0},
        {"compare mode fills only the compare bar", 20, true, false, 0, 2},
        {"clicking the split editor moves the main one", 20, false, true, 10, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TEditorParentFrm* page = NewEditorPage();
        page->ToggleSplit(1);
        TBrnCustomMemo* main = page->MainEditor();
        TBrnCustomMemo* split = page->SplitEditor();
        QStringList lines;
        // Lines count from 0, so paragraph 10 reads "main 10" and the texts below tell both the
        // editor and the line.
        for (int i = 0; i < 20; ++i)
            lines << QStringLiteral("main %1").arg(i);
        main->Memo().Lines().Assign(lines);
        lines.clear();
        for (int i = 0; i < row.SplitLines; ++i)
            lines << QStringLiteral("split %1").arg(i);
        split->Memo().Lines().Assign(lines);
        TBrnCustomMemo* clicked = row.ClickSplit ? split : main;
        TBrnCustomMemo* partner = row.ClickSplit ? main : split;
        clicked->Memo().SetCaretPar(10);
        // Puts the other editor on another line, so that a caret at 10 afterwards can only come
        // from the click.
        partner->Memo().SetCaretPar(0);
        main->CompareMode = split->CompareMode = row.CompareMode;
        // Setting up the texts and carets is over here; only what the click sends is counted.
        PageFakes.Window.CompareLines.clear();

        // This is the event after the mouse press, when the editor has already moved its caret to
        // the clicked line.
        clicked->OnEditorAfterMouseDown(clicked, mbLeft, {}, 0, 0);
        EXPECT_EQ(partner->Memo().CaretPar(), row.SplitCaretAfter);
        const auto& compare = PageFakes.Window.CompareLines;
        // Guards the two indexed reads below.
        ASSERT_EQ(int(compare.size()), row.CompareLines);
        if (row.CompareLines == 0)
            continue;
        // The main editor's line on the left, the split editor's on the right.
        EXPECT_TRUE(compare[0].Left);
        // The sides are fixed: the main editor's text is on the left even when the split editor
        // was clicked.
        EXPECT_EQ(compare[0].Text, QStringLiteral("main 10"));
        EXPECT_FALSE(compare[1].Left);
        EXPECT_EQ(compare[1].Text, QStringLiteral("split 10"));
        EXPECT_EQ(compare[1].Paragraph, 10);
        if (!row.CompareMode) {
            // The line in the other editor is marked with the clicked editor's current line
            // colour.
            EXPECT_EQ(partner->Memo().ParBackground(10), clicked->GetCurrentLineColor());
        }
    }
}

TEST_F(PagesTest, GutterBookmarks)
{
    TEditorParentFrm* page = NewEditorPage();
    TBrnCustomMemo* e = page->MainEditor();
    std::vector<int> toggles; // I2 of evToggleLineNumbers
    D->Commands().ReplaceMain(evToggleLineNumbers, [&](TOvEventHandler&, QObject*, TEventId, TMainArgs& a) {
        // Records the argument in place of running the real command, so both the number of calls
        // and the value can be checked.
        toggles.push_back(a.I2);
        return 0;
    });

    // Starts as false, so the true below must have been written by the handler.
    bool accept = false;
    // The three numbers are the paragraph, the position in the text and the column, as the stored
    // values below show.
    Pages.OnGutterBookmarkAdding(*e, 3, accept, {7, 120, 4});
    EXPECT_TRUE(accept);
    // Setting a bookmark makes sure the gutter shows.
    EXPECT_EQ(toggles, std::vector<int>({1}));
    bool flag = false;
    Pages.OnGutterBookmarkRemoved(*e, 3, flag, {7, 120, 4});
    EXPECT_TRUE(flag);
    // Still one call: removing a bookmark does not ask for the gutter again.
    EXPECT_EQ(toggles.size(), 1u);

    const auto& stored = PageFakes.Bookmarks.Stored;
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].Editor, e);
    EXPECT_EQ(stored[0].Index, 3);
    EXPECT_EQ(stored[0].Paragraph, 7);
    EXPECT_EQ(stored[0].Position, 120);
    EXPECT_EQ(stored[0].Column, 4);
    // Adding a bookmark stores just that one; removing one asks for all of them to be written
    // again.
    EXPECT_FALSE(stored[0].RewriteAll);
    EXPECT_TRUE(stored[1].RewriteAll);
}

TEST_F(PagesTest, HistoryButtonsFollowTheEditorOnEditorPagesOnly)
{
    TEditorParentFrm* page = NewEditorPage();
    TUndo* history = page->MainEditor()->History.get();
    // A reference to the fake's own array, so each check reads the current state. 1 is enabled, 0
    // disabled, and -1 a button that has not been set.
    int (&buttons)[3] = PageFakes.Window.HistoryButtons;

    // TUndo::Add reports the back button only.
    history->OnHistoryChange(history, true, true, true, true, false, false);
    // The first three flags are the states of the buttons and the last three say which of them to
    // apply. Only the back button is marked, so the other two keep -1 although their states are
    // true.
    EXPECT_EQ(buttons[0], 1);
    EXPECT_EQ(buttons[1], -1);
    EXPECT_EQ(buttons[2], -1);

    // The new page becomes the current one. On it the call below disables all three buttons,
    // although every flag it passes is true.
    NewPage(pkExtension);
    Pages.OnMemoHistoryChange(history, true, true, true, true, true, true);
    EXPECT_EQ(buttons[0], 0);
    EXPECT_EQ(buttons[1], 0);
    EXPECT_EQ(buttons[2], 0);
}

TEST_F(PagesTest, ARightClickShowsTheMenuOfTheEditorsMode)
{
    TEditorParentFrm* page = NewEditorPage();
    TBrnCustomMemo* e = page->MainEditor();
    // Starts blocked, so that the left click has something to undo.
    PageFakes.Popup.IsBlocked = true;
    PageFakes.Popup.Shown = true;

    e->OnEditorMouseDown(e, mbLeft, {}, 5, 5);
    EXPECT_FALSE(PageFakes.Popup.IsBlocked); // any click unblocks the selection popup
    EXPECT_TRUE(PageFakes.Window.Menus.empty());

    e->OnEditorMouseDown(e, mbRight, {}, 5, 5);
    // Changed between the two right clicks, so the menus recorded below show that the mode is read
    // at the time of the click.
    e->CompareMode = true;
    e->OnEditorMouseDown(e, mbRight, {}, 5, 5);
    ASSERT_EQ(PageFakes.Window.Menus.size(), 2u);
    EXPECT_FALSE(PageFakes.Window.Menus[0].Compare);
    EXPECT_TRUE(PageFakes.Window.Menus[1].Compare);
    // The mouse event is in viewport coordinates, while the menu needs a screen position.
    EXPECT_EQ(PageFakes.Window.Menus[0].Pos, e->Memo().viewport()->mapToGlobal(QPoint(5, 5)));
    EXPECT_TRUE(e->RightButtonDown);
}

TEST_F(PagesTest, ThePageGoesWithItsProcedureBarGivenBackFirst)
{
    TEditorParentFrm* first = NewEditorPage();
    TEditorParentFrm* second = NewEditorPage();
    // This flag is what makes the removal send the toggle event; only the second page has it set.
    second->MainEditor()->ProcedureBarShown = true;
    Spy(evToggleProcedureBar);
    // Becomes null by itself when the page is destroyed, which shows the deletion without touching
    // freed memory.
    QPointer<TPageManager> gone = second;

    Tabs.DeleteTab(second->PageTag);
    Pages.RemovePage(second->PageTag);
    ASSERT_EQ(CalledIds(), std::vector<TEventId>({evToggleProcedureBar}));
    // The event names the removed page's own editor, so the bar must be given back before that
    // editor is destroyed.
    EXPECT_EQ(Calls()[0].Sender, Widget(second->MainEditor()));
    EXPECT_EQ(PageTags(), QList<int>({first->PageTag}));
    EXPECT_EQ(Pages.CurrentPage(), first);
    // No event loop runs in the test, so the deferred delete has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(gone);

    Pages.RemovePage(42); // no such page: nothing
    EXPECT_EQ(Pages.Count(), 1);
}

// A change marks the list stale only while the procedure bar is shown and the document counts as
// source, by its class or by the extension of its file.
TEST_F(PagesTest, SourceChangesMarkTheProcedureListStale)
{
    struct Row
    {
        const char* DocClass;
        const char* FileName;
        bool BarShown;
        bool Stale;
    };
    // The second row passes by extension alone, whatever its case: the class is TXT but the file
    // is "unit.Pas". The C# row fails because the bar is hidden, the HTML row although it is
    // shown.
    const Row rows[] = {
        {"PAS", "", true, true},
        {"TXT", "/d/unit.Pas", true, true},
        {"C#", "", false, false},
        {"HTML", "/d/page.html", true, false},
    };
    // One editor serves all rows, so each row has to set the class, the file name and the bar
    // again.
    TBrnCustomMemo* e = NewEditorPage()->MainEditor();
    for (const Row& row : rows) {
        PageFakes.Window.StaleMarks = 0;
        e->DocClass = QString::fromLatin1(row.DocClass);
        e->FileName = QString::fromLatin1(row.FileName);
        e->ProcedureBarShown = row.BarShown;
        e->OnSourceChange(e);
        EXPECT_EQ(PageFakes.Window.StaleMarks, row.Stale ? 1 : 0) << row.DocClass << " " << row.FileName;
    }
}

// ---------------------------------------------------------------------------
// Links

TEST(LinkLaunch, OnlyWebAndMailAddressesLeaveTheProgram)
{
    struct Row
    {
        const char* Text;
        const char* Url; // empty: not opened
    };
    const Row rows[] = {
        {"http://example.org/a?b=1", "http://example.org/a?b=1"},
        {"https://example.org", "https://example.org"},
        {"ftp://files.example.org/x", "ftp://files.example.org/x"},
        {"mailto:someone@example.org", "mailto:someone@example.org"},
        {"www.example.org", "http://www.example.org"},
        {"  WWW.example.org ", "http://www.example.org"},
        {"file:///etc/passwd", ""},
        {"/usr/bin/xterm", ""},
        {"javascript:alert(1)", ""},
        {"smb://server/share", ""},
        {"", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(LaunchableUrl(QString::fromLatin1(row.Text)).toString(), QString::fromLatin1(row.Url)) << row.Text;
}

TEST_F(PagesTest, ACtrlClickedLinkIsAnnouncedAndOpened)
{
    Spy(evSetStatusText);
    Spy(evSetStatusTextDeferred);
    QString url = QStringLiteral("www.example.org");
    Pages.OnURLLaunch(url);
    ASSERT_EQ(CalledIds(), std::vector<TEventId>({evSetStatusText, evSetStatusTextDeferred}));
    // The status shows the link as it was clicked, while the shell below gets the completed
    // address.
    EXPECT_EQ(Calls()[0].S, QStringLiteral("Opening: www.example.org"));
    EXPECT_EQ(Calls()[1].J1, 2000);
    ASSERT_EQ(Fakes.Shell.Calls().size(), 1u);
    EXPECT_EQ(Fakes.Shell.Calls()[0].Target, QStringLiteral("http://www.example.org"));

    QString file = QStringLiteral("file:///etc/passwd");
    Pages.OnURLLaunch(file);
    // Still the one call from before: a file link does not reach the shell.
    EXPECT_EQ(Fakes.Shell.Calls().size(), 1u);
}

// ---------------------------------------------------------------------------
// Selection popup

TEST(SelectionPopupTick, Decisions)
{
    // The one state in which the popup shows. Allowed is not named here, but the first row expects
    // Show, so its default must let the popup through.
    const TPopupTickInput ready{.EditorPage = true,
                                .EditorFocused = true,
                                .PopupEnabled = true,
                                .InsideTextArea = true,
                                .HasSelection = true,
                                .ShowSelectionPopup = true};
    struct Row
    {
        const char* Name;
        std::function<void(TPopupTickInput&)> Change;
        TPopupTickAction Expected;
    };
    // Each row changes a single field of the ready state, so the table fixes what every condition
    // does alone and says nothing about two at once. Some conditions leave the popup as it is,
    // some hide it and keep ticking, and a lost selection or a mouse outside the text also stops
    // the timer.
    const Row rows[] = {
        {"everything ready", [](TPopupTickInput&) {}, TPopupTickAction::Show},
        {"popup blocked", [](TPopupTickInput& in) { in.PopupBlocked = true; }, TPopupTickAction::Nothing},
        {"not an editor page", [](TPopupTickInput& in) { in.EditorPage = false; }, TPopupTickAction::Nothing},
        {"editor without focus", [](TPopupTickInput& in) { in.EditorFocused = false; }, TPopupTickAction::Nothing},
        {"popup not enabled", [](TPopupTickInput& in) { in.PopupEnabled = false; }, TPopupTickAction::Nothing},
        {"mouse over the popup", [](TPopupTickInput& in) { in.Hover = true; }, TPopupTickAction::Nothing},
        {"mouse outside the text", [](TPopupTickInput& in) { in.InsideTextArea = false; },
         TPopupTickAction::HideAndStop},
        {"selection gone", [](TPopupTickInput& in) { in.HasSelection = false; }, TPopupTickAction::HideAndStop},
        {"popup showing", [](TPopupTickInput& in) { in.PopupVisible = true; }, TPopupTickAction::HideSlow},
        {"mouse moved off the selection", [](TPopupTickInput& in) { in.MoveBlocked = true; },
         TPopupTickAction::HideSlow},
        {"preference off", [](TPopupTickInput& in) { in.ShowSelectionPopup = false; }, TPopupTickAction::HideSlow},
        {"a menu is open", [](TPopupTickInput& in) { in.Allowed = false; }, TPopupTickAction::Nothing},
        {"left button held", [](TPopupTickInput& in) { in.LeftButtonDown = true; }, TPopupTickAction::Nothing},
    };
    for (const Row& row : rows) {
        // A fresh copy, so that one row's change does not carry over to the next.
        TPopupTickInput in = ready;
        row.Change(in);
        EXPECT_EQ(DecidePopupTick(in), row.Expected) << row.Name;
    }
}

TEST(SelectionPopupPlace, BesideTheSelectionAndInsideTheViewport)
{
    const QSize area(400, 300);
    const QSize popup(100, 30);
    const struct {
        const char* Name;
        // All in viewport pixels: the mouse's x, the bottom of the line under the mouse, and the
        // top and bottom of the whole selection, which may lie outside the view.
        int MouseX, LineBottom, Top, Bottom;
        // The popup's top left corner: normally 20 right of the mouse and 2 below the selection,
        // so 50 and 60 give (70, 62). With the bottom at 290, 292 + 30 passes 300, so it goes
        // above: 200 - 30 - 2 = 168. From -400 to 900 neither side fits, so the mouse's line
        // counts: 120 + 2 = 122. At x 390, 410 is cut back to 400 - 100 = 300.
        QPoint Expected;
    } rows[] = {
        {"below the selection", 50, 40, 20, 60, {70, 62}},
        {"on the first lines: below, not over the tool bar", 10, 16, 0, 16, {30, 18}},
        {"no room below: above", 50, 290, 200, 290, {70, 168}},
        {"longer than the view: below the mouse's line", 50, 120, -400, 900, {70, 122}},
        {"at the right edge", 390, 40, 20, 60, {300, 62}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(SelectionPopupPlace(area, popup, row.MouseX, row.LineBottom, row.Top, row.Bottom), row.Expected)
            << row.Name;
}

// Over any editor of a page, a split view's too, the popup shows beside the
// selection, and never while a menu is open.
TEST_F(PagesTest, ThePopupShowsBesideTheSelectionAndNeverWhileAMenuIsOpen)
{
    Prefs.ShowSelectionPopup = true;
    TEditorParentFrm* page = NewEditorPage();
    page->ToggleSplit(2);
    // Selects text of the editor, rests the mouse on it and lets the timer
    // run: where the popup showed, or nothing.
    const auto shownOver = [&](TBrnCustomMemo& e) -> std::optional<QPoint> {
        // Emptied on each call, so a popup shown over the other editor is not counted again.
        PageFakes.Popup.ShownAt.clear();
        e.Memo().SetText(u"some selected words\nand a second line");
        // Selects the characters 2 to 13 of the first line; the mouse is put over character 5,
        // which lies inside them.
        e.Memo().SetSelStart(2);
        e.Memo().SetSelLength(12);
        Widget(&e)->setFocus();
        QWidget* viewport = e.Memo().viewport();
        const QPoint over = e.Memo().PointOfPos({0, 5}) + QPoint(0, 2);
        // The real cursor is moved as well as the mouse event being sent, so the two agree when
        // the timer ticks.
        QCursor::setPos(viewport->mapToGlobal(over));
        e.OnEditorMouseMove(&e, {}, over.x(), over.y()); // arms the timer
        PageFakes.Timers.Advance(PopupIntervalIdle);
        // Showing twice counts as a failure, just like not showing at all.
        if (PageFakes.Popup.ShownAt.size() != 1)
            return std::nullopt;
        // Measured from the mouse, so the result does not depend on where the window stands on the
        // screen.
        return viewport->mapFromGlobal(PageFakes.Popup.ShownAt[0]) - over;
    };
    {
        const QWidget* viewport = page->MainEditor()->Memo().viewport();
        QCursor::setPos(viewport->mapToGlobal(QPoint(5, 5)));
        // Some platforms ignore a request to move the cursor, and without that the rest of the
        // test would measure nothing; it is skipped there.
        if (viewport->mapFromGlobal(QCursor::pos()) != QPoint(5, 5))
            GTEST_SKIP() << "the platform does not move the mouse";
    }

    ASSERT_TRUE(page->SplitEditor());
    const std::optional<QPoint> split = shownOver(*page->SplitEditor());
    EXPECT_TRUE(split) << "over the split view";
    PageFakes.Timers.Advance(PopupIntervalShown); // hides it
    // Stopped, so that the mouse move over the main editor arms the timer afresh for the second
    // run.
    Pages.PopupTimer().Stop();

    TBrnCustomMemo* e = page->MainEditor();
    const std::optional<QPoint> main = shownOver(*e);
    // The popup is 2 pixels under the line and the mouse 2 pixels under its top, so the two
    // offsets cancel and the distance down is exactly one line height.
    ASSERT_TRUE(main);
    // Right of the mouse, 2 pixels under the selected line (the mouse rests
    // 2 pixels below its top), not 85 pixels above.
    EXPECT_EQ(*main, QPoint(20, e->Memo().LineHeight()));
    EXPECT_EQ(Pages.PopupTimer().Interval(), PopupIntervalShown);

    // The next tick hides it again; with a menu open it stays hidden.
    Fakes.MainWindow.Flags().MenuIsOpen = true;
    // The menu flag is already set here, so an open menu must not keep a visible popup from being
    // hidden.
    PageFakes.Timers.Advance(PopupIntervalShown);
    EXPECT_FALSE(PageFakes.Popup.Shown);
    // The selection and the mouse are still in place, so it is the open menu that holds the popup
    // back.
    PageFakes.Timers.Advance(PopupIntervalIdle);
    EXPECT_FALSE(PageFakes.Popup.Shown);

    // Without a selection the timer stops.
    e->Memo().SetSelStart(0);
    // The timer ends itself on this tick; until then it would go on running with nothing to show.
    PageFakes.Timers.Advance(PopupIntervalIdle);
    EXPECT_FALSE(Pages.PopupTimer().IsActive());
}

} // namespace

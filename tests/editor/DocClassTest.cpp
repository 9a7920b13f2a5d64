// Binding an editor to a document class: the syntax definition from the cache,
// the file or the template, the write-back on close, delimiters, styling and
// the code-completion decisions.

#include "EditorTestSupport.h"

#include "core/docclasses/FileHandlerU.h"

#include <QDateTime>
#include <QFontMetrics>

namespace {

// The tests bind TBrnMemo and TBrnMemoAnsi editors to classes and look at the result from several
// sides: the editor's own fields, the shared syntax cache, the file on disk, and the events and
// dialogs recorded on the way. The fixture fills a data folder with copies of the shipped
// definitions or with altered ones, so the tests write there and not in the source tree. Fakes for
// the popup, the Pascal project and the link highlighter log the calls they get. Cache,
// preferences and EditorServices() are shared state, so a test sets them before the editor call
// that reads them.
const QString kSeedDocs = QStringLiteral(OV_SOURCE_DIR "/data/SyntaxDocs/");

// Stands in for the popup by logging each request and keeping a shown flag. The flag changes
// before the handler runs, so a handler that asks IsShown() gets the new state. Keys are counted
// on the way down and dropped on the way up.
class TFakePopup : public ICodeCompletionPopup
{
public:
    void ShowCodeCompletion(const TCCShowRequest& request) override
    {
        Requests.push_back(request);
        m_shown = true;
        if (m_onShow)
            m_onShow();
    }
    void Hide() override
    {
        m_shown = false;
        if (m_onHide)
            m_onHide();
    }
    bool IsShown() const override { return m_shown; }
    TBrnCustomMemo* Editor() const override { return m_editor; }
    void Bind(TBrnCustomMemo* editor) override { m_editor = editor; }
    bool JustShown() const override { return false; }
    bool HasFocus() const override { return false; }
    void RequestClose() override {}
    void ScrollList(int) override {}
    void KeyDown(TBrnCustomMemo*, std::uint16_t&, TShiftState) override { ++KeyDowns; }
    void KeyUp(TBrnCustomMemo*, std::uint16_t&, TShiftState) override {}
    // Hide() tells the outside nothing except through the handler stored here, so a test that
    // calls popup.Hide() itself depends on this for CCPopupShown to go back to false.
    void SetVisibilityHandlers(std::function<void()> shown, std::function<void()> hidden) override
    {
        m_onShow = std::move(shown);
        m_onHide = std::move(hidden);
    }

    std::vector<TCCShowRequest> Requests;
    int KeyDowns = 0;

private:
    bool m_shown = false;
    TBrnCustomMemo* m_editor = nullptr;
    std::function<void()> m_onShow;
    std::function<void()> m_onHide;
};

class TFakeProject : public IPascalProject
{
public:
    void ParsePascalSource(const QString&, const QString& source) override
    {
        ++Parses;
        Source = source;
    }
    // The empty entry between the commas is deliberate input: the completion test expects TBar
    // straight after TFoo's members, with no blank item and no members listed for it.
    QString GetNames() override { return QStringLiteral("TFoo,,TBar"); }
    QString GetMembers(const QString&, const QString& filter) override
    {
        EXPECT_EQ(filter, QStringLiteral("all"));
        // Two quoted names with no separator between them; the editor has to split them into
        // Create and Destroy.
        return QStringLiteral("\"Create\"\"Destroy\"");
    }

    int Parses = 0;
    QString Source;
};

// Writes each call as one line of text in the order received, so a test can check order as well as
// content. The background colour is not logged.
class TFakeLinks : public IBrnLinkHilit
{
public:
    void SetLinkColors(TBrnLinkStyle style, TPlusColor foreground, TPlusColor) override
    {
        Calls << QStringLiteral("colors %1 %2").arg(style).arg(foreground);
    }
    void SetLinkFontStyle(TBrnLinkStyle style, std::uint8_t fontStyle) override
    {
        Calls << QStringLiteral("style %1 %2").arg(style).arg(fontStyle);
    }
    QStringList Calls;
};

class DocClassTest : public EditorTest
{
protected:
    // Seed() copies into this folder, and QFile::copy makes no missing directories, so the folder
    // has to be there before a test body runs.
    DocClassTest() { QDir().mkpath(Folders().DataDir() + QStringLiteral("SyntaxDocs")); }

    void Seed(const QString& name) const
    {
        const QString target = Folders().DataDir() + QStringLiteral("SyntaxDocs/") + name;
        // QFile::copy refuses to replace an existing file, so one left under this name has to go
        // first.
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(kSeedDocs + name, target));
        // A copy takes over the permissions of its source. From a read-only source tree it would
        // be read-only too, and the editor could not write to it.
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    // A definition of the class with the root's attributes replaced.
    void WriteClass(const QString& className, const QString& rootAttributes) const
    {
        QByteArray xml = ReadBytes(kSeedDocs + QStringLiteral("TXT_Syntax.xml"));
        const qsizetype start = xml.indexOf("<SyntaxDoc ");
        // The replaced range stops just before the closing bracket, so the bracket and everything
        // after it stay. A root of <SyntaxDoc A="1"> given B="2" becomes <SyntaxDoc B="2">.
        const qsizetype end = xml.indexOf('>', start);
        xml.replace(start, end - start, ("<SyntaxDoc " + rootAttributes).toUtf8());
        WriteBytes(SyntaxFile(className), xml);
    }
};

TPlusCharSet SetOf(std::initializer_list<unsigned> codes)
{
    TPlusCharSet set;
    for (unsigned code : codes)
        set.Include(code);
    return set;
}

} // namespace

TEST_F(DocClassTest, AnEmptyNameBindsTheTextClassFromItsFileAndKeepsIt)
{
    Seed(QStringLiteral("TXT_Syntax.xml"));
    TBrnMemo editor;
    TEventLog events(editor);
    editor.SetDocClass(QString());
    EXPECT_EQ(editor.DocClass, QStringLiteral("TXT"));
    EXPECT_EQ(editor.HighlightLevel, 1);
    EXPECT_EQ(events.DocClassChanges, 1);
    EXPECT_TRUE(events.Problems.empty());
    // Bound as TXT and looked up as txt: the cache finds a class whatever the case of its name.
    ASSERT_TRUE(SyntaxCache().FindSyntaxObject(QStringLiteral("txt")));

    // A second editor of the class shares the kept definition.
    TBrnMemoAnsi second;
    second.SetDocClass(QStringLiteral("TXT"));
    ASSERT_TRUE(second.SyntaxDoc && editor.SyntaxDoc);
    EXPECT_EQ(second.SyntaxDoc->Document(), editor.SyntaxDoc->Document());
}

TEST_F(DocClassTest, MissingFileIsMadeFromTheTemplateAndNotKept)
{
    Seed(QStringLiteral("Template.xml"));
    TBrnMemo editor;
    editor.SetDocClass(QStringLiteral("NEWCLASS"));
    EXPECT_EQ(editor.DocClass, QStringLiteral("NEWCLASS"));
    ASSERT_TRUE(QFile::exists(SyntaxFile(QStringLiteral("NEWCLASS"))));
    // The name is read back from the file and not from the editor, which shows that the new class
    // name was stored and not the template's.
    EXPECT_EQ(LoadSyntaxDoc(SyntaxFile(QStringLiteral("NEWCLASS"))).SyntaxName(), QStringLiteral("NEWCLASS"));
    EXPECT_FALSE(SyntaxCache().FindSyntaxObject(QStringLiteral("NEWCLASS")));
}

TEST_F(DocClassTest, KeptDefinitionWithoutANameTakesTheClassName)
{
    TXMLSyntaxDoc doc = NewSyntaxDoc();
    doc.SetSyntaxName(QString());
    SyntaxCache().Add(std::make_shared<TXMLSyntaxObject>(QStringLiteral("ABC"), doc, QString()));
    TBrnMemo editor;
    editor.SetDocClass(QStringLiteral("abc"));
    EXPECT_EQ(editor.DocClass, QStringLiteral("abc"));
    // The name was set through the cached object, yet the local doc sees it, so both refer to the
    // same document. It takes the caller's spelling, abc, and not the ABC it was added under.
    EXPECT_EQ(doc.SyntaxName(), QStringLiteral("abc"));
}

TEST_F(DocClassTest, OldVersionIsReportedAndUsed)
{
    WriteClass(QStringLiteral("OLD"), QStringLiteral("SyntaxName=\"OLD\" HighLightLevel=\"2\" Version=\"2.0\""));
    TBrnMemo editor;
    TEventLog events(editor);
    editor.SetDocClass(QStringLiteral("OLD"));
    EXPECT_EQ(events.Problems, std::vector<int>{fpSyntaxVersion});
    // Level 2 comes from the old file, where the shipped TXT definition gives 1, so the file was
    // used despite the report.
    EXPECT_EQ(editor.HighlightLevel, 2);
    EXPECT_EQ(editor.DocClass, QStringLiteral("OLD"));
}

TEST_F(DocClassTest, NeitherFileNorTemplateLeavesThePlainDocumentAndTheProgramRunning)
{
    TBrnMemo editor;
    TEventLog events(editor);
    editor.SetDocClass(QStringLiteral("NOPE"));
    EXPECT_EQ(events.Problems, std::vector<int>{fpNoSyntaxFile});
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].Message.DlgType, mtWarning);
    EXPECT_TRUE(dialogs.Shown()[0].Message.Message.contains(QStringLiteral("NOPE")));
    EXPECT_EQ(editor.DocClass, QStringLiteral("NOPE"));
    ASSERT_TRUE(editor.SyntaxDoc);
    EXPECT_EQ(editor.SyntaxDoc->SyntaxName(), QStringLiteral("NOPE"));
    EXPECT_FALSE(editor.HasCodeFolding());
    // These three calls have no expectations of their own; they have to get through with a
    // document that came from no file.
    editor.SetDelimiters(QString());
    editor.ApplySyntaxStyling();
    editor.ApplyMiscStyling();

    // An editor of the other kind meets the same missing class, so the single warning holds across
    // editors and not per editor.
    TBrnMemoAnsi another;
    another.SetDocClass(QStringLiteral("NOPE"));
    EXPECT_EQ(dialogs.Shown().size(), 1u) << "told once in a run";
    EXPECT_FALSE(QFile::exists(SyntaxFile(QStringLiteral("NOPE"))));
}

TEST_F(DocClassTest, UnreadableDefinitionIsReportedAndNeverWrittenOver)
{
    WriteBytes(SyntaxFile(QStringLiteral("BAD")), "<SyntaxDoc SyntaxName=\"BAD\"");
    {
        TBrnMemo editor;
        editor.SetDocClass(QStringLiteral("BAD"));
        EXPECT_EQ(editor.DocClass, QStringLiteral("BAD"));
        EXPECT_EQ(dialogs.Shown().size(), 1u);
        // Changes the definition so that there would be something to write back. The editor closes
        // at the end of this block, and the bytes are compared after that.
        editor.SetDelimiters(QStringLiteral("#32"));
    }
    EXPECT_EQ(ReadBytes(SyntaxFile(QStringLiteral("BAD"))), QByteArray("<SyntaxDoc SyntaxName=\"BAD\""));
}

TEST_F(DocClassTest, ClosingWritesTheDefinitionBackOnlyWhenChangedHereAndUntouchedOnDisk)
{
    enum TCase { Unchanged, NameFilledIn, EditedOnDisk, DeletedOnDisk };
    for (TCase which : {Unchanged, NameFilledIn, EditedOnDisk, DeletedOnDisk}) {
        SCOPED_TRACE(int(which));
        // All four cases use the class WB. Without this, a later case would get the definition
        // kept by the one before and not the file just written.
        SyntaxCache().Clear();
        const QString file = SyntaxFile(QStringLiteral("WB"));
        // An empty name makes the bind fill in WB, which is the change made here; with the name
        // already present nothing changes.
        WriteClass(QStringLiteral("WB"), which == Unchanged ? QStringLiteral("SyntaxName=\"WB\" Version=\"3.0\"")
                                                            : QStringLiteral("SyntaxName=\"\" Version=\"3.0\""));
        // Moves the file's time a minute back, so that any write during the test gives a clearly
        // different time, even where the file system's clock is coarse.
        QFile(file).setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
        const QByteArray before = ReadBytes(file);
        // Taken from the disk and not from the time just set, since the file system may round it.
        const QDateTime modified = QFileInfo(file).lastModified();
        {
            TBrnMemo editor;
            editor.SetDocClass(QStringLiteral("WB"));
            if (which == EditedOnDisk)
                WriteBytes(file, before + "<!-- edited by hand -->\n");
            if (which == DeletedOnDisk)
                QFile::remove(file);
        }
        switch (which) {
        case Unchanged:
            EXPECT_EQ(ReadBytes(file), before);
            EXPECT_EQ(QFileInfo(file).lastModified(), modified);
            break;
        case NameFilledIn:
            EXPECT_EQ(LoadSyntaxDoc(file).SyntaxName(), QStringLiteral("WB"));
            break;
        case EditedOnDisk:
            EXPECT_TRUE(ReadBytes(file).endsWith("<!-- edited by hand -->\n"));
            break;
        case DeletedOnDisk:
            EXPECT_FALSE(QFile::exists(file));
            break;
        }
    }
}

TEST_F(DocClassTest, DelimiterTexts)
{
    WriteClass(QStringLiteral("DL"), QStringLiteral("SyntaxName=\"DL\" RegularExpressions=\"false\" Version=\"3.0\""));
    TBrnMemo unicode;
    TBrnMemoAnsi ansi;
    unicode.SetDocClass(QStringLiteral("DL"));
    ansi.SetDocClass(QStringLiteral("DL"));
    unicode.SyntaxDoc->Delimiters().SetDelimiterString(QStringLiteral("#32"));
    // A # takes up to three digits as a character code. #0591 is therefore 059, the semicolon,
    // followed by a plain 1, and #300 wraps to 300 - 256 = 44, the comma. A # without digits
    // stands for itself. Characters beyond one byte add nothing in the Unicode editor, while the
    // ANSI editor takes the euro sign by its code page value, 0x80.
    const struct {
        TBrnCustomMemo* Editor;
        QString Text;
        TPlusCharSet Expected;
        QString Stored;
    } rows[] = {
        {&unicode, QStringLiteral("#32#9.,;"), SetOf({32, 9, '.', ',', ';'}), QStringLiteral("#32#9.,;")},
        {&unicode, QStringLiteral("#0591"), SetOf({59, '1'}), QStringLiteral("#0591")},
        {&unicode, QStringLiteral("#300"), SetOf({300 % 256}), QStringLiteral("#300")},
        {&unicode, QStringLiteral("#x"), SetOf({'#', 'x'}), QStringLiteral("#x")},
        {&unicode, QStringLiteral("a#"), SetOf({'a', '#'}), QStringLiteral("a#")},
        {&unicode, QStringLiteral("\u20AC\u4E2D"), SetOf({}), QStringLiteral("\u20AC\u4E2D")},
        {&ansi, QStringLiteral("\u20AC"), SetOf({0x80}), QStringLiteral("\u20AC")},
    };
    for (const auto& row : rows) {
        row.Editor->SetDelimiters(row.Text);
        EXPECT_TRUE(row.Editor->Memo().Delimiters() == row.Expected) << row.Text.toStdString();
        // The definition keeps the text as it was given, even where parts of it added nothing to
        // the set.
        EXPECT_EQ(row.Editor->SyntaxDoc->Delimiters().DelimiterString(), row.Stored);
    }
    // An empty text takes the definition's own and writes it back.
    unicode.SyntaxDoc->Delimiters().SetDelimiterString(QStringLiteral("#32"));
    unicode.SetDelimiters(QString());
    EXPECT_TRUE(unicode.Memo().Delimiters() == SetOf({32}));
    EXPECT_EQ(unicode.SyntaxDoc->Delimiters().DelimiterString(), QStringLiteral("#32"));
}

TEST_F(DocClassTest, StylingComesFromTheDefinitionUnlessThePreferencesOverrideIt)
{
    Seed(QStringLiteral("TXT_Syntax.xml"));
    TBrnMemo editor;
    // The editor's URLHilit owns the fake from the next line on; this plain pointer is for reading
    // the log and is valid while the editor lives.
    auto* links = new TFakeLinks;
    editor.URLHilit.reset(links);
    int fontChanges = 0;
    editor.OnFontChange = [&](TBrnCustomMemo*, const QFont&) { ++fontChanges; };
    editor.SetDocClass(QStringLiteral("TXT"));

    prefs.OverwriteSyntaxSettings = true;
    const TPlusColor before = editor.Memo().Color();
    editor.ApplySyntaxStyling();
    EXPECT_EQ(editor.Memo().Color(), before);
    EXPECT_EQ(fontChanges, 0);

    // The class's font comes with lines that hold it, whatever the font
    // before it had.
    QFont small = editor.Memo().Font();
    // At 6 points the measured lines are too low for the class's 10-point font, so the height
    // check below fails unless styling measures the lines again.
    small.setPointSize(6);
    editor.Memo().SetFont(small);
    editor.CalculateLineHeight();
    prefs.OverwriteSyntaxSettings = false;
    editor.ApplySyntaxStyling();
    EXPECT_GE(editor.Memo().LineHeight(), QFontMetrics(editor.Memo().Font()).height());
    EXPECT_EQ(editor.Memo().Color(), TPlusColor(0xFF000005u)) << "the system colour of a window";
    EXPECT_EQ(editor.CurrentLineColor, 13434879);
    EXPECT_EQ(editor.Memo().ParBackground(editor.Memo().CaretPar()), 13434879);
    EXPECT_EQ(editor.Memo().Font().family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(editor.Memo().Font().pointSize(), 10);
    // Counts the SetFont() on the memo above as well as the styling: together they reach the
    // handler once.
    EXPECT_EQ(fontChanges, 1);

    editor.ApplyMiscStyling();
    // Colours come first, from lsFileURL at index 0 to lsOtherURL at index 3; the font styles
    // start again with lsFileURL at index 4.
    ASSERT_EQ(links->Calls.size(), 8);
    EXPECT_TRUE(links->Calls[0].startsWith(QStringLiteral("colors %1 ").arg(lsFileURL)));
    EXPECT_TRUE(links->Calls[3].startsWith(QStringLiteral("colors %1 ").arg(lsOtherURL)));
    EXPECT_TRUE(links->Calls[4].startsWith(QStringLiteral("style %1 ").arg(lsFileURL)));
}

TEST_F(DocClassTest, TriggersComeFromTheClassSorted)
{
    TFileHandler(Folders().DataDir()).WriteDefaultCCTriggers(QStringLiteral("C++"));
    TBrnMemo editor;
    // Assigned directly and not through SetDocClass(), so no syntax definition is loaded; the
    // triggers need just the class name.
    editor.DocClass = QStringLiteral("C++");
    editor.LoadCodeCompletionTriggers();
    // Sorted by character code: the minus sign is 0x2D and the full stop 0x2E, so the arrow comes
    // first.
    EXPECT_EQ(editor.Triggers, QStringList({QStringLiteral("->"), QStringLiteral(".")}));
    editor.SetCodeCompletion(false);
    editor.DocClass = QStringLiteral("TXT");
    editor.LoadCodeCompletionTriggers();
    // The load leaves the list alone while completion is off, so the two C++ triggers are still
    // there although the class is now TXT.
    EXPECT_EQ(editor.Triggers.size(), 2) << "nothing while completion is off";
}

TEST_F(DocClassTest, CompletionContextByClassKeyAndHighlighterContext)
{
    TBrnMemo editor;
    int context = 0;
    editor.HighlightContextAt = [&](qsizetype) { return context; };
    // The C++ arrow needs a minus before the caret and the full stop key as the last key; contexts
    // 2, 3, 8 and 9 refuse it, 0 and 5 do not. A trigger such as the full stop goes through with
    // no last key, but not after a blank. The meaning of a context depends on the class: 4 lets
    // the HTML slash through and stops the XML bracket, which may follow a blank.
    const struct {
        const char* Class;
        char16_t Key;
        std::uint16_t LastKey;
        int Context;
        bool Trigger;
        const char* Text; // the caret stands at its end
        bool Expected;
    } rows[] = {
        {"C++", u'>', VK_OEM_PERIOD, 0, false, "p-", true},
        {"C++", u'>', VK_OEM_PERIOD, 5, false, "p-", true},
        {"C++", u'>', VK_OEM_PERIOD, 2, false, "p-", false},
        {"C++", u'>', VK_OEM_PERIOD, 3, false, "p-", false},
        {"C++", u'>', VK_OEM_PERIOD, 8, false, "p-", false},
        {"C++", u'>', VK_OEM_PERIOD, 9, false, "p-", false},
        {"C++", u'>', 0, 0, false, "p-", false},
        {"C++", u'>', VK_OEM_PERIOD, 0, false, "", false},
        {"C++", u'.', 0, 0, true, "obj", true},
        {"C++", u'.', 0, 0, true, "obj ", false},
        {"C++", u'.', 0, 1027, true, "obj", false},
        {"HTML", u'/', VK_OEM_2, 4, false, "<", true},
        {"HTML", u'/', VK_OEM_2, 5, false, "<", false},
        {"XML", u'<', 0, 0, true, "a ", true},
        {"XML", u'<', 0, 4, true, "a ", false},
    };
    for (const auto& row : rows) {
        editor.DocClass = QString::fromLatin1(row.Class);
        editor.CCLastKey = row.LastKey;
        context = row.Context;
        editor.Memo().SetText(QString::fromLatin1(row.Text));
        // Has to come after SetText(), as the end of the text is the new text's length.
        editor.Memo().SetSelStart(editor.Memo().TextLength());
        EXPECT_EQ(editor.IsCodeCompletionContext(row.Key, row.Trigger), row.Expected)
            << row.Class << " " << char(row.Key) << " context " << row.Context << " text '" << row.Text << "'";
    }
}

TEST_F(DocClassTest, CompletionOpensOnTriggersAndCtrlSpaceAndParsesAPascalDocumentOnce)
{
    // Declared before the editor and so destroyed after it, since EditorServices() and the editor
    // hold it by plain pointer.
    TFakePopup popup;
    auto project = std::make_shared<TFakeProject>();
    EditorServices().CCPopup = &popup;
    EditorServices().NewPascalProject = [&] { return project; };

    TBrnMemo editor;
    editor.OnMemoEnter(nullptr); // the focus binds the popup
    EXPECT_EQ(popup.Editor(), &editor);

    // A trigger typed after a word.
    editor.DocClass = QStringLiteral("C++");
    editor.Triggers = {QStringLiteral("->"), QStringLiteral(".")};
    editor.Memo().SetText(u"obj");
    editor.Memo().SetSelStart(3);
    char16_t dot = u'.';
    // The handler is called directly, so the full stop never goes into the memo: the request's
    // offset is 3, the end of obj.
    editor.OnMemoKeyPress(nullptr, dot);
    ASSERT_EQ(popup.Requests.size(), 1u);
    EXPECT_TRUE(popup.Requests[0].ShowAll);
    EXPECT_EQ(popup.Requests[0].CaretOffset, 3);
    EXPECT_TRUE(editor.CCPopupShown);
    std::uint16_t key = VK_DOWN;
    editor.OnMemoKeyDown(nullptr, key, {});
    EXPECT_EQ(popup.KeyDowns, 1) << "keys go to the shown popup";
    // Called as if the popup closed by itself; the editor learns of it through the hide handler.
    popup.Hide();
    EXPECT_FALSE(editor.CCPopupShown);

    // Ctrl+Space in a Pascal document, twice.
    editor.DocClass = QStringLiteral("PAS");
    editor.Memo().SetText(u"unit A;");
    for (int round = 0; round < 2; ++round) {
        // Set anew in each round, because the handler clears the key it has used.
        key = VK_SPACE;
        editor.OnMemoKeyDown(nullptr, key, ssCtrl);
        EXPECT_EQ(key, 0);
        char16_t space = u' ';
        editor.OnMemoKeyPress(nullptr, space);
        EXPECT_EQ(space, 0) << "the key press of Ctrl+Space is dropped";
        // A popup still shown would be sent the next round's key, so it is closed for the second
        // round to open it again.
        popup.Hide();
    }
    EXPECT_EQ(project->Parses, 1);
    EXPECT_EQ(project->Source, QStringLiteral("unit A;"));
    // One request from the full stop and one from each Ctrl+Space. Index 2 is thus the second
    // round, whose full list shows that the names are still there without another parse.
    ASSERT_EQ(popup.Requests.size(), 3u);
    EXPECT_FALSE(popup.Requests[2].ShowAll);
    EXPECT_EQ(popup.Requests[2].Items.mid(0, 4),
              QStringList({QStringLiteral("TFoo"), QStringLiteral("Create"), QStringLiteral("Destroy"),
                           QStringLiteral("TBar")}));
}

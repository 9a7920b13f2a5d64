// The page rules of the syntax editor form: sections, delimiters, misc.
// styles, triggers, templates, tools and the class's own styling, on small
// documents and temporary stores.

#include "tests/libs/syntaxedit/SyntaxEditFixture.h"

#include "libs/syntaxedit/SyntaxPagesModel.h"

#include "core/docclasses/FileHandlerU.h"
#include "core/settings/BrnMemoPrefsU.h"
#include "core/settings/RegistryHandlerU.h"

#include <QFile>

#include "platform/ui/DialogService.h"

namespace {

// Checks the rules behind the editor's pages directly, without a form or widgets. DocOf turns XML
// text into a document, which the section, misc. style and styling tests edit and read back. In
// the section tests, SelectSection or SelectRow sets the model's current selection, and the edit
// and delete calls that follow act on it. Delimiters and triggers work on plain string lists. The
// template and tool tests compare two states after each step, the list in memory and the temporary
// store, because a refused or failed change must alter neither.
TXMLSyntaxDoc DocOf(const QString& xml)
{
    TXMLSyntaxDoc doc = NewSyntaxDoc();
    doc.Document()->SetXml(xml.toUtf8());
    return GetSyntaxDoc(doc.Document());
}

// The two keyword sections differ in name only by case, and in colour and entries, so mixing them
// up shows at once. The second start-stop item has an empty stop key.
const QString kTwoSections = QStringLiteral(
    "<?xml version=\"1.0\"?>\n<SyntaxDoc SyntaxName=\"T\">"
    "<Keywords ItemIndex=\"0\" ItemName=\"Foo\"><Color BGColor=\"536870911\" FGColor=\"255\"/><Entries>a,b</Entries></Keywords>"
    "<Keywords ItemIndex=\"1\" ItemName=\"FOO\"><Color BGColor=\"536870911\" FGColor=\"65280\"/><Entries>x,y,z</Entries></Keywords>"
    "<StartStopKeys ItemIndex=\"0\" ItemName=\"Comments\"><Color BGColor=\"536870911\" FGColor=\"0\"/><StartStopItems>"
    "<StartStopItem ssoParStop=\"false\" ssoDelStop=\"false\"><StartKey>{</StartKey><StopKey>}</StopKey></StartStopItem>"
    "<StartStopItem ssoParStop=\"true\" ssoDelStop=\"false\"><StartKey>//</StartKey><StopKey></StopKey></StartStopItem>"
    "</StartStopItems></StartStopKeys></SyntaxDoc>\n");

class SyntaxSections : public SyntaxEditFolders
{
protected:
    // Model is constructed from Store and Prefs, so both must stay declared before it: members are
    // initialised in order of declaration, not in the order written here.
    SyntaxSections() : Prefs(TPrefsBuild::SyntaxEditorLibrary), Model(Store, Prefs, nullptr)
    {
        // Setting the document directly skips loading one from a file.
        Model.EditDoc = DocOf(kTwoSections);
    }
    TFileHandler Store;
    TBrnMemoPrefs Prefs;
    TSyntaxEditModel Model;
};

} // namespace

TEST_F(SyntaxSections, SelectedByKindAndPositionNotName)
{
    // The flag picks the kind of button: true lists the keyword sections, false the start-stop
    // sections and, when there is one, the HTML button.
    const QList<TSectionButtonInfo> keywords = SectionButtonList(*Model.EditDoc, true);
    ASSERT_EQ(keywords.size(), 2);
    EXPECT_EQ(keywords[1].Caption, QStringLiteral("FOO"));

    // Each of the two same-named buttons shows its own section.
    Model.SelectSection(1, 0);
    // Entries are stored here with commas and shown one per line: "a,b" becomes two lines joined
    // by CR LF.
    EXPECT_EQ(Model.KeywordText(), QStringLiteral("a\r\nb"));
    EXPECT_EQ(Model.SectionColor()->FGColor(), 255);
    Model.SelectSection(1, 1);
    EXPECT_EQ(Model.KeywordText(), QStringLiteral("x\r\ny\r\nz"));

    // The editor's lines go in as they are; line breaks alone are no change,
    // and typing the same keywords again keeps a pending change raised before.
    Model.KeywordListChange(QStringLiteral("x\r\ny\r\nz\r\nw"));
    EXPECT_TRUE(Model.PendingChanges);
    // After an edit the stored entries hold the line breaks as typed; they are not turned back
    // into commas.
    EXPECT_EQ(Model.EditDoc->Keywords().Item(1).Entries(), QStringLiteral("x\r\ny\r\nz\r\nw"));
    // Cleared so that the next call alone decides the flag. It passes the same four words with
    // bare line feeds, which must not count as a change.
    Model.PendingChanges = false;
    Model.KeywordListChange(QStringLiteral("x\ny\nz\nw"));
    EXPECT_FALSE(Model.PendingChanges);
    // The opposite case: an unchanged list must not lower a flag that some earlier edit raised.
    Model.PendingChanges = true;
    Model.KeywordListChange(QStringLiteral("x\r\ny\r\nz\r\nw"));
    EXPECT_TRUE(Model.PendingChanges);

    // Delete takes the pressed one, "FOO"; "Foo" stays with its keywords.
    ASSERT_TRUE(Model.DeleteSection());
    ASSERT_EQ(Model.EditDoc->Keywords().Count(), 1);
    EXPECT_EQ(Model.EditDoc->Keywords().Item(0).ItemName(), QStringLiteral("Foo"));
    // The remaining section is still numbered 0, so the item indexes stay without a gap.
    EXPECT_EQ(Model.EditDoc->Keywords().Item(0).ItemIndex(), 0);
    Model.SelectSection(1, 0);
    ASSERT_TRUE(Model.DeleteSection());
    EXPECT_TRUE(SectionButtonList(*Model.EditDoc, true).isEmpty()) << "no section, no button";
    // Kind 0 means that nothing is selected, which is the state after the last section has gone.
    EXPECT_EQ(Model.CurrentKind, 0);
}

TEST_F(SyntaxSections, StartStopRowsColoursAndTheHtmlButton)
{
    // No HTML elements with entries: no HTML button.
    QList<TSectionButtonInfo> buttons = SectionButtonList(*Model.EditDoc, false);
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0].Kind, 2);

    Model.SelectSection(2, 0);
    // An empty stop key is listed as an empty second column; the row is not left out.
    EXPECT_EQ(Model.SectionRows(), (QList<std::pair<QString, QString>>{{"{", "}"}, {"//", ""}}));
    // False chooses the background colour, as the check on BGColor shows.
    Model.SetSectionColor(false, 0xFFFF);
    EXPECT_EQ(Model.EditDoc->StartStopKeys().Item(0).Color().BGColor(), 0xFFFF);
    EXPECT_TRUE(Model.PendingChanges);

    // A key goes at once, without a question.
    Model.SelectRow(0);
    // Kind 3 is a single row inside a start-stop section. Deleting that row brings the selection
    // back to kind 2, the section itself.
    EXPECT_EQ(Model.CurrentKind, 3);
    ASSERT_TRUE(Model.DeleteSelectedRow());
    EXPECT_EQ(Model.EditDoc->StartStopKeys().Item(0).StartStopItems().Count(), 1);
    EXPECT_EQ(Model.CurrentKind, 2);

    // One entry with an element name is enough to make the HTML button appear.
    const TXMLEntry entry = Model.EditDoc->HTML_Elements().Entries().Add();
    entry.SetElement(QStringLiteral("BODY"));
    buttons = SectionButtonList(*Model.EditDoc, false);
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[1].Kind, 5);
    // With one start-stop section at position 0, the HTML button gets position 1.
    EXPECT_EQ(buttons[1].Index, 1) << "its position is the number of start-stop sections";
}

TEST(SyntaxDelimiters, ListAddAndDelete)
{
    // The two sizes fit together: #3 and #9 take two characters each, #10, #13, #32 and #35 three
    // each, 16 in all, and the other 26 characters are one item each. That makes 42 characters and
    // 6 + 26 = 32 items.
    ASSERT_EQ(DefaultDelimiterString.size(), 42);
    const QStringList defaults = FillDelimiterList(DefaultDelimiterString);
    ASSERT_EQ(defaults.size(), 32);
    // The character '#' is itself listed by its code, #35, since a '#' followed by digits is read
    // as the start of a code.
    EXPECT_EQ(defaults.mid(0, 7), (QStringList{"#3", "#9", "#10", "#13", "#32", "#35", "?"}));
    EXPECT_EQ(defaults.last(), QStringLiteral("!"));

    // A code ends where the next '#' begins, a blank separates items without being one, a lone '#'
    // stands for itself, and empty text gives an empty list.
    const struct
    {
        const char* Text;
        QStringList Items;
    } lists[] = {{"#10#13", {"#10", "#13"}}, {"#3#9", {"#3", "#9"}}, {"a b", {"a", "b"}}, {"#", {"#"}}, {"", {}}};
    for (const auto& c : lists)
        EXPECT_EQ(FillDelimiterList(QString::fromLatin1(c.Text)), c.Items) << c.Text;

    // The cases share one list, so their order matters: "X" is refused only because "x" went in
    // just before it. A code may have up to three digits, and its value is not limited to 255, so
    // "#999" is accepted while "#1234" is not.
    const struct
    {
        const char* Text;
        bool Added;
    } adds[] = {{"ab", false}, {"#", false}, {"#a", false}, {"a#", false}, {"#-1", false}, {"#1234", false},
                {" ", false},  {"#65", true}, {"x", true},   {"X", false}, {"#999", true}};
    QStringList items;
    for (const auto& c : adds) {
        EXPECT_EQ(AddDelimiter(items, QString::fromLatin1(c.Text)), c.Added) << c.Text;
        // What is added reads back as the same item.
        EXPECT_EQ(FillDelimiterList(items.join(QString())), items) << c.Text;
    }
    EXPECT_FALSE(DeleteDelimiter(items, QStringLiteral("q")));
    // Deleting ignores case just as adding does: "X" removes "x".
    EXPECT_TRUE(DeleteDelimiter(items, QStringLiteral("X")));
    EXPECT_EQ(items, (QStringList{"#65", "#999"}));
}

TEST(SyntaxMiscStyles, StoredByTag)
{
    const QString xml = QString::fromUtf8(LoadSyntaxDoc(QStringLiteral(OV_SOURCE_DIR "/data/SyntaxDocs/HTML_Syntax.xml")).Document()->Xml());
    TMiscStyle style;
    // The two colours differ, so a store that swapped foreground and background would be noticed.
    style.FGColor = 0x123456;
    style.BGColor = 0x654321;
    style.Bold = style.Italic = style.Underline = style.AltFont = true;
    for (int tag = 0; tag < 9; ++tag) {
        for (bool html : {false, true}) {
            // A new document for each combination keeps one store from hiding the failure of
            // another. Of the 18 combinations, 16 are stored; tags 7 and 8 outside HTML mode are
            // the two refused.
            const TXMLSyntaxDoc doc = DocOf(xml);
            const std::optional<TMiscStyle> before = LoadMiscStyle(doc, tag, html);
            const bool stored = StoreMiscStyle(doc, tag, html, style);
            EXPECT_EQ(stored, tag < 7 || html) << tag;
            if (!stored) {
                EXPECT_EQ(QString::fromUtf8(doc.Document()->Xml()), xml) << "tag " << tag << " writes nothing outside HTML mode";
                continue;
            }
            const TMiscStyle after = *LoadMiscStyle(doc, tag, html);
            EXPECT_EQ(after.FGColor, style.FGColor) << tag;
            // Checked for tag 6 as well, although MiscTagHasBackground is false for it: storing
            // keeps the background value whatever that function says.
            EXPECT_EQ(after.BGColor, style.BGColor) << tag;
            // For a tag without a font style the old value must survive, although the style passed
            // in has it set. Reading through before is allowed here because refused tags have
            // already left the loop.
            EXPECT_EQ(after.Bold, MiscTagHasFontStyle(tag) ? true : before->Bold) << tag;
            EXPECT_EQ(after.AltFont, MiscTagHasFontStyle(tag) ? true : before->AltFont) << tag;
        }
    }
    EXPECT_FALSE(MiscTagHasFontStyle(0));
    EXPECT_FALSE(MiscTagHasFontStyle(6));
    EXPECT_FALSE(MiscTagHasBackground(6));
}

TEST(SyntaxTriggers, AddAndDelete)
{
    // The list starts with a two-character trigger that AddTrigger itself would refuse, standing
    // for one that came from the store.
    QStringList triggers{"->", "."};
    const struct
    {
        const char* Text;
        const char* Warning;
        QStringList After;
    } cases[] = {
        {",", "Commas are not valid triggers.", {"->", "."}},
        {"ab", "Use one character per trigger only.", {"->", "."}},
        {" a", nullptr, {"->", ".", "a"}},
        {".", nullptr, {"->", ".", "a"}},
        {" ", nullptr, {"->", ".", "a"}},
    };
    // The list carries over from case to case. " a" is trimmed and added as "a"; a trigger already
    // present and a blank are ignored without a warning, so an unchanged list does not imply a
    // message.
    for (const auto& c : cases) {
        const TPageResult warning = AddTrigger(triggers, QString::fromLatin1(c.Text));
        EXPECT_EQ(warning ? warning->Text : QString(), QString::fromLatin1(c.Warning ? c.Warning : "")) << c.Text;
        EXPECT_EQ(triggers, c.After) << c.Text;
    }
    // The text to delete is trimmed as well, so " ." finds ".".
    EXPECT_TRUE(DeleteTrigger(triggers, QStringLiteral(" .")));
    EXPECT_FALSE(DeleteTrigger(triggers, QStringLiteral("q")));
    EXPECT_EQ(triggers, (QStringList{"->", "a"})) << "\"->\" from the store stays";
}

TEST(SyntaxStyling, DefaultsByTagAndAnUnchangedPageWritesNothing)
{
    // Pairs of tag and default colour. Tags 12 and 17 have no colour of their own and give
    // SyntaxNoColor, which is not the same as the 0 of tags 9 to 11.
    const std::pair<int, int> defaults[] = {{2, 0x000000},  {3, 0x00FFFF}, {4, int(0xFF00000F)}, {5, 0xFFFFFF},
                                            {6, 0xFFFFFF},  {7, 0xE8F9FF}, {8, 0x0000FF},        {9, 0},
                                            {10, 0},        {11, 0},       {12, SyntaxNoColor},  {17, SyntaxNoColor}};
    for (const auto& [tag, value] : defaults)
        EXPECT_EQ(StylingDefaultColor(tag), value) << tag;

    const QString xml = QString::fromUtf8(LoadSyntaxDoc(QStringLiteral(OV_SOURCE_DIR "/data/SyntaxDocs/PAS_Syntax.xml")).Document()->Xml());
    const TXMLSyntaxDoc doc = DocOf(xml);
    TStylingValues values = LoadStyling(doc);
    StoreStyling(doc, values);
    // Loading the values and storing them again must give the very same text, so no attribute may
    // be added or written in another form for a page nobody edited.
    EXPECT_EQ(QString::fromUtf8(doc.Document()->Xml()), xml);

    // A system colour is kept as the value it is.
    StylingColor(values, 4) = int(0xFF00000F);
    // StylingColor returned a reference, so both edits sit in the local values and reach the
    // document only with StoreStyling.
    values.AltFont.Size = 13;
    StoreStyling(doc, values);
    EXPECT_EQ(doc.SyntaxMemoStyling().GutterColor().Color().BGColor(), int(0xFF00000F));
    EXPECT_EQ(doc.SyntaxMemoStyling().AltFont().Font().Size(), 13);
    EXPECT_EQ(LoadStyling(doc), values);
}

class SyntaxTemplates : public SyntaxEditFolders
{
protected:
    QString File() const { return Folders().DataDir() + QStringLiteral("Templates/T.tpl"); }
};

TEST_F(SyntaxTemplates, SavedOnlyWhenTheFileTakesIt)
{
    TTemplateList list;
    // Index -1 adds a template, and an empty result means success. The description is trimmed, so
    // " loop " is listed as "loop" and the section key becomes "for|loop".
    ASSERT_FALSE(SaveTemplate(File(), list, -1, QStringLiteral("for"), QStringLiteral(" loop "), QStringLiteral("a\r\nb\r\nc")));
    ASSERT_FALSE(SaveTemplate(File(), list, -1, QStringLiteral("if"), QStringLiteral("test"), QStringLiteral("x")));
    EXPECT_EQ(list, (TTemplateList{{"for", "loop", "for|loop"}, {"if", "test", "if|test"}}));
    // Three lines are one value with two separators, and read back as three lines.
    EXPECT_TRUE(Bytes(File()).contains(QStringLiteral("a\x03" "b\x03" "c").toUtf8()));
    // Reading turns the separators in the stored value back into CR LF line breaks.
    EXPECT_EQ(TemplateValueToText(ReadTemplateText(list[0], File())),
              QStringLiteral("a\r\nb\r\nc"));

    // A rename leaves one section; a description-only edit keeps the text.
    ASSERT_FALSE(SaveTemplate(File(), list, 0, QStringLiteral("loop"), QStringLiteral("loop"), QStringLiteral("a\r\nb\r\nc")));
    ASSERT_FALSE(SaveTemplate(File(), list, 0, QStringLiteral("loop"), QStringLiteral("counted"), QStringLiteral("a\r\nb\r\nc")));
    // The edited section now stands last in the file, while the list in memory keeps it as row 0.
    // Row numbers passed to SaveTemplate and RemoveTemplate follow the list, not the file.
    EXPECT_EQ(ReadTemplateList(File()), (TTemplateList{{"if", "test", "if|test"}, {"loop", "counted", "loop|counted"}}));
    EXPECT_EQ(TemplateValueToText(ReadTemplateText(list[0], File())),
              QStringLiteral("a\r\nb\r\nc"));

    // Renaming or adding onto another template's key (any case) writes nothing.
    const QByteArray before = Bytes(File());
    // Index 0 tries to rename "loop" and -1 tries to add. After trimming and without regard to
    // case, "IF" with "Test " collides with "if|test" both times.
    for (int index : {0, -1}) {
        const TPageResult refused = SaveTemplate(File(), list, index, QStringLiteral("IF"), QStringLiteral("Test "), QStringLiteral("y"));
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->Text, QStringLiteral("A template with this name and description already exists."));
    }
    EXPECT_EQ(Bytes(File()), before);
    EXPECT_EQ(list.size(), 2);

    // A file that cannot be written (its folder is a plain file, which stops
    // root as well): an error, and the list as it was.
    Write(Folders().Path(QStringLiteral("plain")), "x");
    const QString blocked = Folders().Path(QStringLiteral("plain/T.tpl"));
    const TPageResult failed = SaveTemplate(blocked, list, -1, QStringLiteral("while"), QString(), QStringLiteral("w"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->Type, mtError);
    // The new row may enter the list only once the file has taken it; otherwise the page would
    // show a template that is stored nowhere.
    EXPECT_EQ(list.size(), 2);
    EXPECT_EQ(Bytes(File()), before);
    // Takes row 0, the "loop" template, out of the file, which leaves only "if".
    EXPECT_FALSE(RemoveTemplate(File(), list, 0));
    EXPECT_EQ(ReadTemplateList(File()), (TTemplateList{{"if", "test", "if|test"}}));
}

// A section written by hand without a '|' is edited and removed as listed:
// no old copy stays behind.
TEST_F(SyntaxTemplates, HandWrittenSectionsAreEditedAndRemovedInPlace)
{
    // The first section has no '|', and the second has blanks around its description. Reading
    // keeps the leading blank and drops the trailing one, giving " b".
    Write(File(), "[foo]\nTemplate=old\n[bar| b ]\nTemplate=x\n");
    TTemplateList list = ReadTemplateList(File());
    ASSERT_EQ(list, (TTemplateList{{"foo", "", "foo"}, {"bar", " b", "bar| b"}}));
    EXPECT_EQ(ReadTemplateText(list[0], File()), QStringLiteral("old"));
    // The name and the empty description are unchanged, so the section keeps its key "foo" and
    // does not become "foo|".
    ASSERT_FALSE(SaveTemplate(File(), list, 0, QStringLiteral("foo"), QString(), QStringLiteral("new")));
    EXPECT_EQ(ReadTemplateList(File()), (TTemplateList{{"bar", " b", "bar| b"}, {"foo", "", "foo"}}));
    EXPECT_EQ(ReadTemplateText(list[0], File()), QStringLiteral("new"));
    // Row 1 is "bar" in the list, although it is the first section in the file by now.
    ASSERT_FALSE(RemoveTemplate(File(), list, 1));
    EXPECT_EQ(ReadTemplateList(File()), (TTemplateList{{"foo", "", "foo"}}));
}

// Two sections that list alike ("[a]" and "[a|]", "[a|d]" and "[a| d]") are
// two templates: an edit that keeps the name and description rewrites only
// the row's own section, and a removal takes only that one.
TEST_F(SyntaxTemplates, SectionsThatListAlikeAreEditedAndRemovedApart)
{
    // Each pair appears in both orders, so taking the first match in the file cannot pass by luck.
    // With both rows edited in turn this makes eight runs.
    const std::pair<const char*, const char*> pairs[] = {
        {"a", "a|"}, {"a|", "a"}, {"a|d", "a| d"}, {"a| d", "a|d"},
    };
    for (const auto& [first, second] : pairs) {
        for (int edited : {0, 1}) {
            SCOPED_TRACE(std::string(first) + " / " + second + ", row " + std::to_string(edited));
            // Rewrites the whole file, so each run starts from the same two sections.
            Write(File(), QByteArray("[") + first + "]\nTemplate=one\n[" + second + "]\nTemplate=two\n");
            TTemplateList list = ReadTemplateList(File());
            ASSERT_EQ(list.size(), 2);
            EXPECT_EQ(ReadTemplateText(list[0], File()), QStringLiteral("one"));
            EXPECT_EQ(ReadTemplateText(list[1], File()), QStringLiteral("two"));

            // A copy, because the list is changed by the calls that follow and the other row is
            // still needed after the removal.
            const TTemplateRow other = list[1 - edited];
            // The description goes in trimmed, so " d" arrives as "d". Taken as it is, it would
            // form the key of the other section, "a|d"; the save must recognise it as unchanged
            // and keep the row's own key.
            ASSERT_FALSE(SaveTemplate(File(), list, edited, list[edited].Name, list[edited].Description.trimmed(),
                                      QStringLiteral("new")));
            TTemplateList read = ReadTemplateList(File());
            ASSERT_EQ(read.size(), 2);
            // Looked up by content and not by position, since saving may move the section within
            // the file.
            ASSERT_TRUE(read.contains(list[edited]));
            ASSERT_TRUE(read.contains(other));
            EXPECT_EQ(ReadTemplateText(list[edited], File()), QStringLiteral("new"));
            EXPECT_EQ(ReadTemplateText(other, File()), edited == 0 ? QStringLiteral("two") : QStringLiteral("one"));

            ASSERT_FALSE(RemoveTemplate(File(), list, edited));
            EXPECT_EQ(ReadTemplateList(File()), (TTemplateList{other}));
        }
    }
}

class SyntaxTools : public SyntaxEditFolders
{
protected:
    // Declared before Tools, which is constructed from it.
    TRegistryHandler Registry;
    TToolsPageModel Tools{Registry};
    // Asks the store itself, so a tool that exists only in the page's list is not counted.
    int Count() { return Registry.GetToolCount(QStringLiteral("PAS")); }
};

TEST_F(SyntaxTools, ThePageAgainstTheStore)
{
    // The class has to be set before the list is loaded, since tools are stored per class.
    Tools.DocClass = QStringLiteral("PAS");
    Tools.LoadToolList();
    EXPECT_TRUE(Tools.ToolNames.isEmpty());

    ASSERT_FALSE(Tools.NewTool(QStringLiteral("Foo")));
    EXPECT_EQ(Tools.Current, QStringLiteral("Foo"));
    EXPECT_EQ(Count(), 1);
    TToolSettings foo = Tools.Choose(QStringLiteral("Foo"));
    // Changed only in the local copy. It reaches the store together with the shortcut, because
    // ChooseShortcut writes the whole settings passed to it, as the later check on Executable
    // shows.
    foo.Executable = QStringLiteral("\"/usr/bin/fpc\"");
    // Separate from the returned choice: the result tells whether the shortcut was accepted, and
    // this one carries a message if something went wrong.
    TPageResult failure;
    ASSERT_EQ(Tools.ChooseShortcut(QStringLiteral("F2"), foo, failure), TToolsPageModel::TShortcutChoice::Accepted);
    ASSERT_FALSE(failure);

    // Case-only duplicates and backslashes are refused; Foo stays as it was.
    for (const char* name : {"foo", "a\\b"}) {
        // "foo" differs from the existing "Foo" only by case. Adding it must not reset Foo's
        // settings, which are read again below.
        const TPageResult refused = Tools.NewTool(QString::fromLatin1(name));
        ASSERT_TRUE(refused) << name;
    }
    EXPECT_EQ(Tools.NewTool(QStringLiteral("a\\b"))->Text, QStringLiteral("A tool name cannot contain a backslash."));
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Registry.LoadToolSettings(QStringLiteral("PAS"), QStringLiteral("Foo")).Executable, QStringLiteral("\"/usr/bin/fpc\""));

    ASSERT_FALSE(Tools.NewTool(QStringLiteral("Bar")));
    TToolSettings bar = Tools.Choose(QStringLiteral("Bar"));
    // F2 belongs to Foo, so the choice is refused and Bar's stored shortcut stays empty.
    EXPECT_EQ(Tools.ChooseShortcut(QStringLiteral("F2"), bar, failure), TToolsPageModel::TShortcutChoice::Taken);
    EXPECT_EQ(Registry.LoadToolSettings(QStringLiteral("PAS"), QStringLiteral("Bar")).Shortcut, QString());

    // Foo moves from F2 to F4: F4 is taken for Bar, F2 is free.
    foo = Tools.Choose(QStringLiteral("Foo"));
    // A tool's own shortcut is reported as unchanged and not as taken, so the check has to leave
    // out the tool being edited.
    EXPECT_EQ(Tools.ChooseShortcut(QStringLiteral("F2"), foo, failure), TToolsPageModel::TShortcutChoice::Unchanged);
    EXPECT_EQ(Tools.ChooseShortcut(QStringLiteral("F4"), foo, failure), TToolsPageModel::TShortcutChoice::Accepted);
    bar = Tools.Choose(QStringLiteral("Bar"));
    EXPECT_EQ(Tools.ChooseShortcut(QStringLiteral("F4"), bar, failure), TToolsPageModel::TShortcutChoice::Taken);
    // Accepted now, since Foo's move to F4 released F2. The taken shortcuts must therefore come
    // from the current store and not from a list made earlier.
    EXPECT_EQ(Tools.ChooseShortcut(QStringLiteral("F2"), bar, failure), TToolsPageModel::TShortcutChoice::Accepted);
    EXPECT_EQ(Registry.LoadToolSettings(QStringLiteral("PAS"), QStringLiteral("Bar")).Shortcut, QStringLiteral("F2"));
    EXPECT_EQ(Registry.LoadToolSettings(QStringLiteral("PAS"), QStringLiteral("Foo")).Shortcut, QStringLiteral("F4"));

    // Bar was chosen last, so it is the one deleted. Nothing is current afterwards, and the second
    // call has to do nothing and report no error, leaving Foo in place.
    ASSERT_FALSE(Tools.DeleteCurrent());
    ASSERT_FALSE(Tools.DeleteCurrent() ) << "nothing chosen any more";
    EXPECT_EQ(Tools.Current, QString());
    EXPECT_EQ(Tools.ToolNames, QStringList{"Foo"});
    EXPECT_EQ(Count(), 1);
}

/*
 * Runs the highlighting manager against real editors, with the syntax definitions copied into a
 * temporary data folder, and checks the chain of highlighters an editor gets, the runs they
 * produce, and the spelling, thesaurus, export and print functions. The fixture installs the
 * manager once the definitions are on disk. A test makes an editor with New and, where it needs
 * highlighting, calls Apply, which clears the applied flag so that the manager builds the chain.
 * Results are read back from the editor's engine or its text. Dialog answers come from scripted
 * objects in the fixture, so they have to be set before the call that asks.
 */
#include "HiliteTestSupport.h"

#include "syntax/hilite/BrnHTMLHilit.h"
#include "syntax/hilite/BrnHilit.h"
#include "syntax/hilite/BrnRegExHilit.h"
#include "syntax/hilite/BrnURLHilit.h"
#include "syntax/manager/BrnEditorHighlighting.h"
#include "syntax/manager/BrnMemoHilitManager.h"

#include "core/log/BrnLoggerU.h"
#include "core/settings/SharedUnitsBuild.h"
#include "core/routines/BrnRoutines.h"
#include "editor/BrnMemo.h"
#include "editor/EditorPrefs.h"
#include "platform/ui/Dialogs.h"
#include "platform/memo/PlusPrintPreview.h"
#include "platform/ui/FakeDialogService.h"

#include "support/TempFolders.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QTest>
#include <QTimer>

#include <array>
#include <functional>

namespace {

// ASSERT_TRUE leaves just this function when the file cannot be opened: the test is marked as
// failed, but the caller carries on. It also needs the function to return void.
void WriteFile(const QString& fileName, const QByteArray& bytes)
{
    // QFile does not create missing folders on opening, and the data folder may not have its
    // SyntaxDocs folder yet.
    QDir().mkpath(QFileInfo(fileName).path());
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A file that cannot be opened reads as empty, so a check that some text is present fails, but a
// check that text is absent passes.
QByteArray ReadFile(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The spelling dialogs, scripted.
struct TScriptedSpellDialogs : IBrnSpellDialogs {
    // Answers are used up from the front, one for each question. Once they run out, a default
    // answer is returned, so a check that asks more often than planned still gets a reply.
    TBrnSpellAnswer AskSpelling(QWidget*, const TBrnSpellQuestion& question) override
    {
        Asked << question.Word;
        Suggested << question.Suggestions;
        return Answers.empty() ? TBrnSpellAnswer{} : Answers.takeFirst();
    }
    // The synonyms of all meanings go into one flat list, so a test can look for a word without
    // knowing which meaning holds it.
    std::optional<QString> AskThesaurus(QWidget*, const QString& word,
                                        const std::vector<TThesaurusMeaning>& meanings) override
    {
        Asked << word;
        for (const TThesaurusMeaning& meaning : meanings)
            Synonyms << meaning.Synonyms;
        return Replacement;
    }
    std::optional<TBrnSpellPopupItem> AskSpellPopup(QWidget*, QPoint, const std::vector<TBrnSpellPopupItem>& items) override
    {
        // A copy is kept because the tests look at the items after the call that showed the menu
        // has returned.
        PopupItems = items;
        return PopupChoice;
    }

    QList<TBrnSpellAnswer> Answers;
    // Filled by both the spelling and the thesaurus questions and not emptied here, so a test that
    // runs a second check clears it first.
    QStringList Asked;
    QStringList Suggested;
    QStringList Synonyms;
    std::optional<QString> Replacement;
    std::vector<TBrnSpellPopupItem> PopupItems;
    // Unlike Answers this is not used up: the same choice is given for each menu until the test
    // sets another.
    std::optional<TBrnSpellPopupItem> PopupChoice;
};

} // namespace

// Builds a fresh data folder, manager and set of scripted dialogs for each test, since the
// highlighting is installed globally and would otherwise carry over from one test to the next.
class HilitManagerTest : public TempFoldersTest
{
protected:
    HilitManagerTest()
    {
        // Cleared here and again in the destructor, so that a folder remembered from one test is
        // not used in another.
        ClearDataFolderCache();
        const QDir shipped(QStringLiteral(OV_SOURCE_DIR "/data/SyntaxDocs"));
        for (const QString& name : shipped.entryList({QStringLiteral("*.xml")}, QDir::Files))
            WriteFile(SyntaxFile(name), ReadFile(shipped.filePath(name)));
        // An extra class with regular expressions turned on, which gives the chain test a class
        // that takes the regex path.
        WriteFile(SyntaxFile(QStringLiteral("RX_Syntax.xml")),
                  fixture::Xml(fixture::Keywords("x+"), QStringLiteral("SyntaxName=\"RX\" RegularExpressions=\"true\""))
                      .toUtf8());
        EditorPrefs().OverwriteSyntaxSettings = false;
        // Comes after the files are written and before the first use of manager(), which
        // dereferences the global BrnHilitManager.
        InstallBrnHighlighting(Folders().DataDir());
        // The manager gets a plain pointer to a fixture member. That holds because the destructor
        // body uninstalls the highlighting before the members are destroyed.
        manager().SpellDialogs = &spellDialogs;
    }
    ~HilitManagerTest() override
    {
        // The editors have to go before the manager. Left to the normal destruction of members,
        // they would be destroyed after this body, when the highlighting is already uninstalled.
        editors.clear();
        UninstallBrnHighlighting();
        SyntaxCache().Clear();
        EditorServices() = {};
        ClearDataFolderCache();
    }

    // The folder and the name are joined without a separator, so DataDir() has to end in a slash.
    QString SyntaxFile(const QString& name) const { return Folders().DataDir() + QStringLiteral("SyntaxDocs/") + name; }
    TBrnMemoHilitManager& manager() { return *BrnHilitManager; }

    template <class Editor = TBrnMemo>
    Editor& New(const QString& className, int level = -1, const QString& text = QString())
    {
        // The fixture owns the editor through the vector. The returned reference stays valid when
        // the vector grows, because only the pointers move and not the editors.
        auto editor = std::make_unique<Editor>();
        Editor& made = *editor;
        editor->resize(400, 300);
        editor->SetDocClass(className);
        // The default of -1 leaves the editor at the level it starts with.
        if (level >= 0)
            editor->HighlightLevel = level;
        editor->Memo().SetText(text);
        editors.push_back(std::move(editor));
        return made;
    }
    void Apply(TBrnMemo& editor)
    {
        // SetMemoHighlight skips an editor whose flag is set, so without this a second Apply, or
        // one after a changed setting, would do nothing.
        editor.HighlightingApplied = false;
        manager().SetMemoHighlight(&editor, nullptr);
    }
    // The manager takes the two editor kinds as separate arguments, with null for the one not
    // meant. The overload is chosen by the static type, so a TBrnCustomMemo reference cannot be
    // passed to Apply.
    void Apply(TBrnMemoAnsi& editor)
    {
        editor.HighlightingApplied = false;
        manager().SetMemoHighlight(nullptr, &editor);
    }

    // The editor's chain, head first.
    static QStringList Chain(TBrnCustomMemo& editor)
    {
        QStringList names;
        // Members are recognised by address and not by type, so a highlighter that belongs to a
        // different editor shows up as "another's" instead of passing for this editor's own.
        for (TPlusHighlighter* member : HighlightingOf(editor)->Engine.Chain()) {
            if (member == RegExHilitOf(editor))
                names << QStringLiteral("regex");
            else if (member == HTMLHilitOf(editor))
                names << QStringLiteral("html");
            else if (member == HilitOf(editor))
                names << QStringLiteral("keywords");
            else if (member == &HilitOf(editor)->NumHilit())
                names << QStringLiteral("numbers");
            else if (member == &HighlightingOf(editor)->LiveSpell)
                names << QStringLiteral("spell");
            else if (member == URLHilitOf(editor))
                names << QStringLiteral("url");
            else
                names << QStringLiteral("another's");
        }
        return names;
    }

    // Declared before useDialogs, which keeps its address: members are destroyed in reverse order,
    // so the scope ends while the fake service still exists.
    TFakeDialogService dialogs;
    TScopedDialogService useDialogs{&dialogs};
    TScriptedSpellDialogs spellDialogs;
    std::vector<std::unique_ptr<TBrnCustomMemo>> editors;
};

TEST_F(HilitManagerTest, TheChainByLevel)
{
    // Main is the name Chain gives to the first highlighter at level 3, the one level where the
    // class makes a difference to the chain.
    struct TCase {
        QString Class;
        QString Main;
    } cases[] = {{"HTML", "html"}, {"XML", "html"}, {"RX", "regex"}, {"C++", "keywords"}};
    for (const TCase& c : cases) {
        // Levels 0 and 4 lie outside the three levels that highlight and must give an empty chain.
        for (int level = 0; level <= 4; ++level) {
            for (bool url : {false, true}) {
                TBrnMemo& editor = New(c.Class, level);
                if (c.Class == u"XML")
                    editor.DocClass = QStringLiteral("xml"); // the markup path in any letter case
                // Set before Apply, because the chain is built there. At levels 1 and 2 the
                // setting must make no difference.
                editor.SyntaxDoc->SetURLHighlighting(url);
                Apply(editor);
                QStringList expected;
                if (level == 1)
                    expected = {"spell"};
                else if (level == 2)
                    expected = {"numbers", "spell"};
                else if (level == 3)
                    expected = url ? QStringList{c.Main, "spell", "url"} : QStringList{c.Main, "spell"};
                EXPECT_EQ(Chain(editor), expected) << c.Class.toStdString() << " level " << level << " url " << url;
                // Holds for an empty chain too: the editor counts as applied and is connected to
                // the manager's shared speller at each level.
                EXPECT_TRUE(editor.HighlightingApplied);
                EXPECT_EQ(HighlightingOf(editor)->LiveSpell.Shared(), manager().LiveSpell.get());
            }
        }
    }
    // The ANSI kind reads the ANSI settings.
    TBrnMemoAnsi& ansi = New<TBrnMemoAnsi>(QStringLiteral("C++"), 3);
    // Turned off explicitly so that the expected chain does not depend on what the definition file
    // says about links.
    ansi.SyntaxDoc->SetURLHighlighting(false);
    Apply(ansi);
    EXPECT_EQ(Chain(ansi), (QStringList{"keywords", "spell"}));
    EXPECT_EQ(HighlightingOf(ansi)->LiveSpell.Shared(), manager().LiveSpellAnsi.get());
}

TEST_F(HilitManagerTest, AnAppliedEditorIsLeftAloneAndNoEditorIsNothing)
{
    TBrnMemo& editor = New(QStringLiteral("C++"), 3);
    Apply(editor);
    const QStringList before = Chain(editor);
    // Level 1 would leave "spell" alone in the chain. The flag is still set from Apply, so the
    // direct call below must not rebuild anything.
    editor.HighlightLevel = 1;
    manager().SetMemoHighlight(&editor, nullptr);
    EXPECT_EQ(Chain(editor), before);
    manager().SetMemoHighlight(nullptr, nullptr);
    EXPECT_TRUE(dialogs.Shown().empty());
}

TEST_F(HilitManagerTest, TwoEditorsOfOneClassKeepTheirOwnChains)
{
    TBrnMemo& a = New(QStringLiteral("C++"), 3, QStringLiteral("int a; // http://a.example/x"));
    a.SyntaxDoc->SetURLHighlighting(true);
    Apply(a);
    // Not made with New, because this editor has to be destroyed in the middle of the test and New
    // keeps its editors until the fixture ends.
    auto b = std::make_unique<TBrnMemo>();
    b->SetDocClass(QStringLiteral("C++"));
    b->HighlightLevel = 3;
    b->Memo().SetText(u"int b; // http://b.example/y");
    b->SyntaxDoc->SetURLHighlighting(false);
    Apply(*b);
    EXPECT_EQ(Chain(*b), (QStringList{"keywords", "spell"}));
    EXPECT_EQ(Chain(a), (QStringList{"keywords", "spell", "url"}));
    // Compares each pair of addresses, so one highlighter object shared between the two editors is
    // enough to fail.
    for (TPlusHighlighter* member : HighlightingOf(*b)->Engine.Chain())
        for (TPlusHighlighter* other : HighlightingOf(a)->Engine.Chain())
            EXPECT_NE(member, other);

    // Closing B leaves A working, and a click in A reaches A's handler.
    b.reset();
    // Unlike update(), repaint() paints at once, so anything in A that still depended on B would
    // be used right here.
    a.Memo().repaint();
    QStringList launched;
    URLHilitOf(a)->OnURLLaunch = [&](TUrlHighlighterU*, QString& url) {
        launched << url;
        return true;
    };
    TPlusHighlightEngine& engine = HighlightingOf(a)->Engine;
    // No key is really held down during the test, so the engine is told that Ctrl is.
    engine.KeyboardModifiers = [] { return Qt::KeyboardModifiers(Qt::ControlModifier); };
    // The address takes up offsets 10 to 28 of the text, so 14 lies inside it.
    a.Memo().SetSelStart(14);
    // ContextAt gives the kind of the character before the offset: 14 asks about the "p" of "http"
    // and 1 about the "i" of "int".
    EXPECT_EQ(engine.ContextAt(14), 1024);
    EXPECT_EQ(engine.ContextAt(1), 1); // the keyword
    engine.MouseNotify(pmhLeftPressed);
    EXPECT_EQ(launched, QStringList{"http://a.example/x"});
}

TEST_F(HilitManagerTest, AMissingClassFileIsOfferedFromTheTemplate)
{
    for (int answer : {mrNo, mrYes}) {
        TBrnMemo& editor = New(QStringLiteral("NEWCLASS"), 3, QStringLiteral("a 12"));
        // The editor made the file from the template; it went again since.
        ASSERT_TRUE(QFile::remove(SyntaxFile(QStringLiteral("NEWCLASS_Syntax.xml"))));
        // Messages stay recorded from the previous round, and the check below expects exactly one.
        dialogs.Clear();
        // The answer must be waiting before Apply, which shows the question while it runs.
        dialogs.QueueMessageAnswer(answer);
        Apply(editor);
        ASSERT_EQ(dialogs.Shown().size(), 1u);
        EXPECT_EQ(dialogs.Shown()[0].Message.Message,
                  QStringLiteral("NEWCLASS Syntax template was not found.\r\nDo you want a new template to be created? "));
        // Answering No must leave the folder as it was; Yes must write the file.
        EXPECT_EQ(QFile::exists(SyntaxFile(QStringLiteral("NEWCLASS_Syntax.xml"))), answer == mrYes);
        // Live spelling and the chain are set; nothing of the class is loaded now.
        EXPECT_EQ(Chain(editor).mid(0, 2), (QStringList{"keywords", "spell"}));
        // Holds for both answers: even after Yes, the new file is not read during this call.
        EXPECT_EQ(HilitOf(editor)->Keywords().Count(), 0);
        EXPECT_EQ(HilitOf(editor)->StartStopKeys().Count(), 0);
    }
}

namespace {

// How a class writes its comments and strings.
struct TCommentSyntax {
    const char* Class;
    // Each opener gets lines of its own. The first one is also placed inside the block comments,
    // where it must have no effect.
    QStringList LineOpeners;
    std::vector<std::pair<QString, QString>> Blocks;
    QStringList Quotes;
    bool Plain = false; // a class that highlights none of them
};

// A comment's text that would show keywords, a string, numbers and a nested
// comment if the comment let them in.
const QString kCommentBody = QStringLiteral(" for each case: return \"x\" if 42 else break 'y' int");

// The runs of a line as Spans writes them: start-end:kind.
std::string SpanList(std::initializer_list<std::array<qsizetype, 3>> runs)
{
    // The end is exclusive and runs are parted by one blank: {{0, 8, 3}, {9, 11, 5}} becomes
    // "0-8:3 9-11:5".
    std::string text;
    for (const auto& [start, end, kind] : runs)
        text += (text.empty() ? "" : " ") + std::to_string(start) + '-' + std::to_string(end) + ':' +
                std::to_string(kind);
    return text;
}

// These three kinds are expected of every class in the table below, so a definition that numbers
// its comments, strings or numbers differently fails the test.
constexpr int kCommentKind = 3;
constexpr int kStringKind = 2;
constexpr int kNumberKind = 5;

// The lines for one class with the runs each paragraph must have: a comment
// in the comment's look alone, a string's text in the string's alone, and
// after either the text highlighted again.
std::vector<std::pair<QString, std::vector<std::string>>> CommentAndStringLines(const TCommentSyntax& syntax)
{
    std::vector<std::pair<QString, std::vector<std::string>>> lines;
    // value(0) gives an empty string for a class without line comments, such as HTML, so its block
    // comments just hold an extra blank.
    const QString firstLine = syntax.LineOpeners.value(0);
    const QString firstBlock = syntax.Blocks.empty() ? QString() : syntax.Blocks.front().first;
    // A line comment holding a block opener: the next line is text again.
    for (const QString& opener : syntax.LineOpeners) {
        // If the block opener at the end did open a block, the "42" on the next line would show as
        // comment and not as the number run 0-2.
        const QString line = opener + kCommentBody + u' ' + firstBlock;
        lines.push_back({line + QStringLiteral("\n42"), {SpanList({{0, line.size(), kCommentKind}}),
                                                         SpanList({{0, 2, kNumberKind}})}});
        // A link in a comment is still a link.
        const QString before = opener + QStringLiteral(" see ");
        const QString url = QStringLiteral("http://a.example/x");
        const QString after = QStringLiteral(" and 42");
        const qsizetype end = before.size() + url.size();
        // With "//" the text before the link has 7 characters, the link 18 and the rest 7, which
        // gives 0-7:3 7-25:1024 25-32:3. The last run also shows that 42 does not become a number
        // after the link.
        lines.push_back({before + url + after, {SpanList({{0, before.size(), kCommentKind},
                                                          {before.size(), end, 1024},
                                                          {end, end + after.size(), kCommentKind}})}});
    }
    for (const auto& [open, close] : syntax.Blocks) {
        // A block comment holding a line opener ends at its stop key.
        const QString comment = open + kCommentBody + u' ' + firstLine + u' ' + close;
        const qsizetype n = comment.size();
        // The blank after the comment belongs to no run, so the number starts at n + 1 and not at
        // n.
        lines.push_back({comment + QStringLiteral(" 42"),
                         {SpanList({{0, n, kCommentKind}, {n + 1, n + 3, kNumberKind}})}});
        // Over three lines.
        const QString first = open + QStringLiteral(" if 42");
        const QString middle = QStringLiteral("return \"x\" 'y' 7");
        lines.push_back({first + u'\n' + middle + u'\n' + close + QStringLiteral(" 42"),
                         {SpanList({{0, first.size(), kCommentKind}}), SpanList({{0, middle.size(), kCommentKind}}),
                          SpanList({{0, close.size(), kCommentKind},
                                    {close.size() + 1, close.size() + 3, kNumberKind}})}});
    }
    // A string holding every comment opener and the other quotes.
    for (const QString& quote : syntax.Quotes) {
        QString inside;
        for (const QString& opener : syntax.LineOpeners)
            inside += opener + u' ';
        for (const auto& block : syntax.Blocks)
            inside += block.first + u' ';
        // The string's own quote is left out because it would end the string early.
        for (const QString& other : syntax.Quotes)
            if (other != quote)
                inside += other + u' ';
        const QString string = quote + inside + QStringLiteral("if 42") + quote;
        const qsizetype n = string.size();
        lines.push_back({string + QStringLiteral(" 42"),
                         {SpanList({{0, n, kStringKind}, {n + 1, n + 3, kNumberKind}})}});
    }
    // The strings are emptied but the vectors keep their size, so the paragraph count still
    // matches. Links and numbers are expected to show nothing either.
    if (syntax.Plain)
        for (auto& line : lines)
            for (std::string& runs : line.second)
                runs.clear();
    return lines;
}

} // namespace

// Every shipped class, and one made from the template: a comment shows in the
// comment's look alone, with no keyword, string or number inside it, and a
// string's text in the string's look alone.
TEST_F(HilitManagerTest, CommentsAndStringsShowInTheirOwnLookAlone)
{
    const QStringList c = {QStringLiteral("//")};
    const std::vector<std::pair<QString, QString>> cBlock = {{QStringLiteral("/*"), QStringLiteral("*/")}};
    const QStringList cQuotes = {QStringLiteral("\""), QStringLiteral("'")};
    const TCommentSyntax classes[] = {
        {"C++", c, cBlock, cQuotes},
        {"C#", c, cBlock, cQuotes},
        {"JAVA", c, cBlock, cQuotes},
        {"JS", c, cBlock, {QStringLiteral("\""), QStringLiteral("'"), QStringLiteral("`")}},
        {"PHP", {QStringLiteral("//"), QStringLiteral("#")}, cBlock, cQuotes},
        {"PAS", c, {{QStringLiteral("{"), QStringLiteral("}")}, {QStringLiteral("(*"), QStringLiteral("*)")}},
         {QStringLiteral("'")}},
        {"PERL", {QStringLiteral("#")}, {}, cQuotes},
        {"PYTHON", {QStringLiteral("#")}, {}, cQuotes},
        {"SQL", {QStringLiteral("--")}, cBlock, {QStringLiteral("'")}},
        {"VB", {QStringLiteral("'"), QStringLiteral("Rem ")}, {}, {QStringLiteral("\"")}},
        {"VBS", {QStringLiteral("'"), QStringLiteral("Rem ")}, {}, {QStringLiteral("\"")}},
        {"ASM", {QStringLiteral(";")}, {}, cQuotes},
        {"HTML", {}, {{QStringLiteral("<!--"), QStringLiteral("-->")}}, {}},
        {"XML", {}, {{QStringLiteral("<!--"), QStringLiteral("-->")}}, {}},
        {"TXT", c, cBlock, cQuotes, true},
        // A class the program makes from the template when it has no file.
        {"NEWCLASS", c, cBlock, {QStringLiteral("\"")}},
    };
    for (const TCommentSyntax& syntax : classes) {
        // Both editor kinds must give the same runs from the same definition.
        for (const bool ansi : {false, true}) {
            // Apply needs the exact editor type, so the editor is made and applied inside the
            // branches and used through the base class afterwards.
            TBrnCustomMemo* editor = nullptr;
            if (ansi) {
                // No level is passed, so this also relies on the level an editor starts with being
                // one that highlights syntax.
                TBrnMemoAnsi& made = New<TBrnMemoAnsi>(QString::fromLatin1(syntax.Class));
                Apply(made);
                editor = &made;
            } else {
                TBrnMemo& made = New(QString::fromLatin1(syntax.Class));
                Apply(made);
                editor = &made;
            }
            TPlusHighlightEngine& engine = HighlightingOf(*editor)->Engine;
            for (const auto& [text, expected] : CommentAndStringLines(syntax)) {
                // One editor takes all the lines in turn, so a comment or string from the previous
                // text must not leak into the next.
                editor->Memo().SetText(text);
                // Stops the test on a mismatch, because the loop below uses the paragraph number
                // as an index into expected.
                ASSERT_EQ(editor->Memo().ParagraphCount(), qsizetype(expected.size()));
                for (qsizetype p = 0; p < qsizetype(expected.size()); ++p)
                    EXPECT_EQ(Spans(engine, p), expected[p])
                        << syntax.Class << (ansi ? " (ANSI)" : "") << " paragraph " << p << " of: "
                        << text.toStdString();
            }
        }
    }
    // In a comment the caret is in the comment, where completion stays away.
    TBrnMemo& editor = New(QStringLiteral("C++"), -1, QStringLiteral("// return x"));
    Apply(editor);
    // Offset 5 is inside "return", so a keyword kind here would mean that the comment let the word
    // in.
    EXPECT_EQ(HighlightingOf(editor)->Engine.ContextAt(5), kCommentKind);
}

TEST_F(HilitManagerTest, AMarkupFailureIsLoggedWithItsStep)
{
    TBrnLogger logger;
    ASSERT_TRUE(logger.SetupLogFiles());
    // Replaces the shipped definition before New loads the class. With 11 colours the markup
    // highlighter throws while loading, since it needs 12.
    WriteFile(SyntaxFile(QStringLiteral("HTML_Syntax.xml")),
              fixture::Xml(fixture::HtmlColoring(11), QStringLiteral("SyntaxName=\"HTML\"")).toUtf8());
    TBrnMemo& editor = New(QStringLiteral("HTML"), 3);
    Apply(editor);
    const QString log = QString::fromLocal8Bit(ReadFile(logger.ErrorLogFile()));
    EXPECT_TRUE(log.contains(QStringLiteral("SetMemoHighlight"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(", Error Index: 4"))) << log.toStdString();
    // One failure gives one entry, so the error is not logged again further up.
    EXPECT_EQ(log.count(QStringLiteral("SetMemoHighlight")), 1);
    // The highlighter that failed to load must not be left at the head of the chain.
    EXPECT_EQ(HighlightingOf(editor)->Engine.Highlighter(), nullptr);
}

// The program goes on past a markup class the ANSI editor cannot set up; the
// syntax editor library's copy logs it with the step it reached.
TEST_F(HilitManagerTest, AnAnsiMarkupFailureIsLoggedOnlyByTheSyntaxEditorLibrary)
{
    TBrnLogger logger;
    ASSERT_TRUE(logger.SetupLogFiles());
    WriteFile(SyntaxFile(QStringLiteral("HTML_Syntax.xml")),
              fixture::Xml(fixture::HtmlColoring(11), QStringLiteral("SyntaxName=\"HTML\"")).toUtf8());
    for (const bool library : {false, true}) {
        // A global switch, which is why it is set back to false after the loop.
        SetSyntaxEditorLibraryBuild(library);
        // The old log is removed and set up again so that the count covers this round alone.
        QFile::remove(logger.ErrorLogFile());
        ASSERT_TRUE(logger.SetupLogFiles());
        TBrnMemoAnsi& editor = New<TBrnMemoAnsi>(QStringLiteral("HTML"), 3);
        Apply(editor);
        const QString log = QString::fromLocal8Bit(ReadFile(logger.ErrorLogFile()));
        EXPECT_EQ(log.count(QStringLiteral("SetMemoHighlight")), library ? 1 : 0) << log.toStdString();
        EXPECT_EQ(log.contains(QStringLiteral(", Error Index: 4")), library) << log.toStdString();
    }
    SetSyntaxEditorLibraryBuild(false);
}

TEST_F(HilitManagerTest, TheCacheOfDefinitions)
{
    // Setting the class is enough to put its definition in the cache; Apply is not needed.
    New(QStringLiteral("C++"));
    ASSERT_TRUE(manager().FindSyntaxObject(QStringLiteral("c++")));
    const TXMLSyntaxDoc replacement = fixture::Doc(QString());
    // Both calls return 0, so the result does not tell whether anything was replaced. A class that
    // is not in the cache is not added either, as the next check shows.
    EXPECT_EQ(manager().ReplaceSyntaxDoc(QStringLiteral("NOTKEPT"), replacement), 0);
    EXPECT_FALSE(manager().FindSyntaxObject(QStringLiteral("NOTKEPT")));
    EXPECT_EQ(manager().ReplaceSyntaxDoc(QStringLiteral("c++"), replacement), 0);
    // Replaced as "c++" and found as "C++": there is one entry whatever the letter case.
    EXPECT_TRUE(manager().FindSyntaxObject(QStringLiteral("C++"))->Doc.Document() == replacement.Document());
}

TEST_F(HilitManagerTest, LiveSpellingMarksAMisspeltWordAndOffersSuggestions)
{
    // At level 1 only the spelling is in the chain, so a kind seen here cannot come from a syntax
    // rule. The misspelt word takes up offsets 10 to 17.
    TBrnMemo& editor = New(QStringLiteral("TXT"), 1, QStringLiteral("This is a speling mistake."));
    editor.LiveSpelling = true;
    Apply(editor);
    TPlusHighlightEngine& engine = HighlightingOf(editor)->Engine;
    EXPECT_EQ(engine.ContextAt(13), 2000);
    EXPECT_EQ(engine.ContextAt(3), 0);

    // A right click on it: the suggestion menu with hunspell's suggestions.
    spellDialogs.PopupChoice = TBrnSpellPopupItem{QStringLiteral("spelling")};
    editor.Memo().SetSelStart(12);
    // The menu is asked for inside this call and the scripted choice is carried out before it
    // returns, so the text can be checked straight away.
    engine.MouseNotify(pmhRightPressed);
    const std::vector<TBrnSpellPopupItem>& items = spellDialogs.PopupItems;
    EXPECT_NE(std::find(items.begin(), items.end(), TBrnSpellPopupItem{QStringLiteral("spelling")}), items.end());
    EXPECT_EQ(editor.Memo().Text(), QStringLiteral("This is a spelling mistake."));
    EXPECT_NE(engine.ContextAt(13), 2000);
    // Learnt: offered first from now on.
    EXPECT_EQ(manager().Speller->Suggestions(u"speling").value(0), QStringLiteral("spelling"));

    // Added to the user's dictionary: no longer marked, in any editor.
    TBrnMemo& other = New(QStringLiteral("TXT"), 1, QStringLiteral("Orvantaish"));
    other.LiveSpelling = true;
    Apply(other);
    editor.Memo().SetText(u"An Orvantaish word");
    EXPECT_EQ(engine.ContextAt(5), 2000);
    // Shows that the second editor marks the word too, without which the last check of this test
    // would prove nothing.
    EXPECT_EQ(HighlightingOf(other)->Engine.ContextAt(2), 2000);
    spellDialogs.PopupChoice = TBrnSpellPopupItem{QStringLiteral("&Add")};
    editor.Memo().SetSelStart(5);
    engine.MouseNotify(pmhRightPressed);
    EXPECT_EQ(editor.Memo().Text(), QStringLiteral("An Orvantaish word"));
    EXPECT_NE(engine.ContextAt(5), 2000);
    // Nothing was done to this editor after the word was added, so its marks have to be refreshed
    // by the manager.
    EXPECT_NE(HighlightingOf(other)->Engine.ContextAt(2), 2000);
}

TEST_F(HilitManagerTest, TheSpellingMenuForTheProgramsPopup)
{
    std::vector<TBrnSpellPopupItem> items;
    int created = 0;
    manager().OnPopupCreateMenu = [&] { ++created; };
    manager().OnPopupAddMenuItem = [&](const TBrnSpellPopupItem& item) { items.push_back(item); };
    manager().ShowSpellPopup(nullptr, QPoint(), QString(), QStringLiteral("speling"));
    // The menu is created once and the items are then added to it one by one.
    EXPECT_EQ(created, 1);
    const QStringList suggestions = manager().Speller->Suggestions(u"speling");
    // With no suggestions the expected list would shrink to the fixed entries and the test would
    // say little.
    ASSERT_FALSE(suggestions.isEmpty());
    std::vector<TBrnSpellPopupItem> expected;
    for (const QString& s : suggestions)
        expected.push_back({s});
    for (const char* caption : {"-", "I&gnore", "&Ignore All", "&Add", "&Change All"})
        expected.push_back({QString::fromLatin1(caption)});
    // The suggestions come a second time after "&Change All", now with the item's second member
    // set. With n suggestions the menu has 2n + 6 items, and their order counts.
    for (const QString& s : suggestions)
        expected.push_back({s, true});
    expected.push_back({QStringLiteral("&Spelling ...")});
    EXPECT_EQ(items, expected);
}

TEST_F(HilitManagerTest, TheUsersDictionary)
{
    TBrnSpellChecker& speller = *manager().Speller;
    EXPECT_FALSE(speller.IsCorrect(u"Orvantaish"));
    EXPECT_TRUE(speller.Add(QStringLiteral("Orvantaish")));
    EXPECT_TRUE(speller.IsCorrect(u"Orvantaish"));
    // The word is on disk as soon as Add returns, one word to a line, and this is what a second
    // manager on the same folder reads.
    EXPECT_TRUE(ReadFile(speller.CustomDictionaryFile()).contains("Orvantaish\n"));
    EXPECT_TRUE(speller.CustomDictionaryFile().startsWith(Folders().DataDir() + QStringLiteral("SpellChecker/")));
    // Another run reads it.
    TBrnMemoHilitManager again(Folders().DataDir());
    EXPECT_TRUE(again.Speller->IsCorrect(u"Orvantaish"));
    // Words with digits are left alone, as the default options say.
    EXPECT_TRUE(speller.IsCorrect(u"abc123xyz"));
}

TEST_F(HilitManagerTest, CheckSpellingWalksTheTextAndPutsTheCaretBack)
{
    TBrnMemo& editor = New(QStringLiteral("TXT"), 1, QStringLiteral("teh cat\nand teh dog wnet"));
    // The caret starts at the end, yet "teh" at the beginning is the first word asked about, so
    // the check covers the text before the caret.
    editor.Memo().SetSelStart(editor.Memo().TextLength());
    // Change All also settles the second "teh" without a question, so two answers are enough: one
    // for "teh" and one for "wnet".
    spellDialogs.Answers = {{saChangeAll, QStringLiteral("the")}, {saCancel, {}}};
    manager().CheckSpelling(editor);
    // The text was set with "\n" but comes back with the editor's own line break.
    EXPECT_EQ(editor.Memo().Text(), QStringLiteral("the cat") + editor.Memo().LineBreakText() + QStringLiteral("and the dog wnet"));
    EXPECT_EQ(spellDialogs.Asked, (QStringList{"teh", "wnet"}));
    EXPECT_TRUE(spellDialogs.Suggested.contains(QStringLiteral("the")));
    EXPECT_EQ(editor.Memo().SelStart(), editor.Memo().TextLength());
    EXPECT_TRUE(dialogs.Shown().empty()) << "no end message after Cancel";

    spellDialogs.Asked.clear();
    spellDialogs.Answers = {{saIgnore, {}}};
    manager().CheckSpelling(editor);
    // The corrections of the first check are in the text, and its cancelled word is asked about
    // again.
    EXPECT_EQ(spellDialogs.Asked, QStringList{"wnet"});
    // This run reached the end, so the closing message appears, which it did not after Cancel.
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].Message.Message, QStringLiteral("The spelling check is complete."));
}

TEST_F(HilitManagerTest, TheThesaurusOffersSynonyms)
{
    TBrnMemoAnsi& editor = New<TBrnMemoAnsi>(QStringLiteral("TXT"), 1, QStringLiteral("a happy day"));
    // Nothing is selected: the caret inside "happy" is enough for the whole word to be looked up
    // and replaced.
    editor.Memo().SetSelStart(4);
    spellDialogs.Replacement = QStringLiteral("glad");
    manager().ShowThesaurusAnsi(editor);
    EXPECT_EQ(spellDialogs.Asked, QStringList{"happy"});
    EXPECT_TRUE(spellDialogs.Synonyms.contains(QStringLiteral("glad")));
    EXPECT_TRUE(spellDialogs.Synonyms.contains(QStringLiteral("felicitous")));
    EXPECT_EQ(editor.Memo().Text(), QStringLiteral("a glad day"));
}

// The thesaurus lists each synonym with its label; the text gets the word
// alone, whichever way the synonym is chosen in the program's dialog.
TEST_F(HilitManagerTest, TheThesaurusDialogReplacesWithTheWordAlone)
{
    // Without scripted dialogs the manager shows the program's own dialog. This need not be set
    // back, because each test has its own manager.
    manager().SpellDialogs = nullptr;
    // Gives null when no entry has exactly this text, label included.
    const auto item = [](QListWidget* list, const QString& text) {
        const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    };
    const auto click = [](QListWidget* list, QListWidgetItem* target, bool twice) {
        // The position comes from the item's visible rectangle, so the item has to be scrolled
        // into view first. The click goes to the viewport, since that is the widget which receives
        // the mouse events of a list.
        list->scrollToItem(target);
        const QPoint at = list->visualItemRect(target).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        if (twice)
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    };
    struct TCase
    {
        // Used in failure messages to tell which way of choosing went wrong.
        const char* Way;
        // Acts on the open dialog: its synonym list and its Replace box.
        std::function<void(QDialog&, QListWidget&, QLineEdit&)> Choose;
        const char* Want;
    };
    const TCase cases[] = {
        {"a click, then Replace", [&](QDialog& dialog, QListWidget& list, QLineEdit& box) {
             click(&list, item(&list, u"cheerful (related term)"_qs), false);
             EXPECT_EQ(box.text(), u"cheerful"_qs);
             dialog.accept();
         }, "cheerful"},
        {"a click on a similar term", [&](QDialog& dialog, QListWidget& list, QLineEdit& box) {
             click(&list, item(&list, u"blessed (similar term)"_qs), false);
             EXPECT_EQ(box.text(), u"blessed"_qs);
             dialog.accept();
         }, "blessed"},
        {"the keys", [&](QDialog& dialog, QListWidget& list, QLineEdit& box) {
             list.setFocus();
             list.setCurrentItem(item(&list, u"cheerful (related term)"_qs));
             // Moving with the keys must fill the box just as a click does. The expected word is
             // the entry right below "cheerful".
             QTest::keyClick(&list, Qt::Key_Down);
             EXPECT_EQ(list.currentItem()->text(), u"contented (related term)"_qs);
             EXPECT_EQ(box.text(), u"contented"_qs);
             dialog.accept();
         }, "contented"},
        {"a double click", [&](QDialog&, QListWidget& list, QLineEdit&) {
             // Does not call accept(): the double click has to close the dialog and take the word
             // by itself.
             click(&list, item(&list, u"unhappy (antonym)"_qs), true);
         }, "unhappy"},
        // What the user types is taken as typed.
        {"typed in the box", [&](QDialog& dialog, QListWidget& list, QLineEdit& box) {
             click(&list, item(&list, u"glad (related term)"_qs), false);
             // Looks like a word with a label, but the label is removed only when a synonym is
             // picked from the list, not from typed text.
             box.setText(u"glad (very)"_qs);
             dialog.accept();
         }, "glad (very)"},
    };
    for (const TCase& c : cases) {
        TBrnMemo& editor = New(QStringLiteral("TXT"), 1, QStringLiteral("The quick brown fox is happy."));
        // "happy" takes up offsets 23 to 28, so the full stop lies outside the selection and must
        // survive the replacement.
        editor.Memo().SetSelStart(23);
        editor.Memo().SetSelLength(5);
        bool acted = false;
        // ShowThesaurus does not return until its dialog closes, so the action is queued
        // beforehand and runs in the dialog's own event loop. The locals captured by reference
        // still exist then.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QList<QListWidget*> lists = dialog ? dialog->findChildren<QListWidget*>() : QList<QListWidget*>();
            auto* box = dialog ? dialog->findChild<QLineEdit*>() : nullptr;
            if (lists.size() != 2 || !box) {
                ADD_FAILURE() << "no thesaurus dialog";
                // The dialog must be closed on this path too, or ShowThesaurus would not return
                // and the test would hang.
                if (dialog)
                    dialog->reject();
                return;
            }
            // The first meaning is shown; its synonyms keep their labels.
            QListWidget& synonyms = *lists[1];
            EXPECT_TRUE(item(&synonyms, u"cheerful (related term)"_qs)) << c.Way;
            acted = true;
            c.Choose(*dialog, synonyms, *box);
            // Closes the dialog if the chosen way failed to. After a successful choice it is no
            // longer the active one and its result stands.
            if (QApplication::activeModalWidget() == dialog)
                dialog->reject();
        });
        manager().ShowThesaurus(editor);
        // Catches the case where the dialog did not open, in which none of the checks in the
        // lambda would have run.
        EXPECT_TRUE(acted) << c.Way;
        EXPECT_EQ(editor.Memo().Text(), QStringLiteral("The quick brown fox is %1.").arg(QString::fromUtf8(c.Want))) << c.Way;
    }
}

TEST(Thesaurus, TheWordOfAnEntry)
{
    // A label is a bracketed group at the very end with a blank before it and a word in front. So
    // "word(s)" and "(adj)" stay whole, "a (b (c))" is cut at the outer bracket, "a (b) (c)" loses
    // just the last group, and an unmatched bracket is left alone.
    const std::pair<const char*, const char*> cases[] = {
        {"cheerful (related term)", "cheerful"},
        {"fast (similar term)", "fast"},
        {"table d'hote (antonym)", "table d'hote"},
        {"city (generic term)", "city"},
        {"glad", "glad"},
        {"well-chosen", "well-chosen"},
        {" glad ", "glad"},
        {"word(s)", "word(s)"},
        {"(adj)", "(adj)"},
        {"a (b (c))", "a"},
        {"a (b) (c)", "a (b)"},
        {"a b)", "a b)"},
        {"", ""},
    };
    for (const auto& [entry, word] : cases)
        EXPECT_EQ(ThesaurusWord(QString::fromUtf8(entry)), QString::fromUtf8(word)) << entry;
}

TEST_F(HilitManagerTest, ExportToHtmlAndPrintToPdf)
{
    TBrnMemo& editor = New(QStringLiteral("C++"), 3, QStringLiteral("int main() { return a < b; } // done"));
    Apply(editor);
    const QString html = Folders().Path(QStringLiteral("out.html"));
    TPlusHTMLExporter& exporter = manager().GetHTMLExporter();
    // The manager hands out the same exporter each time, so a title set on it stays for the next
    // export.
    EXPECT_EQ(&exporter, &manager().GetHTMLExporter());
    exporter.Title = QStringLiteral("main.cpp");
    ASSERT_TRUE(exporter.SaveToFile(editor.Memo(), html));
    const QString page = QString::fromUtf8(ReadFile(html));
    EXPECT_TRUE(page.contains(QStringLiteral("<title>main.cpp</title>")));
    // The closing tag right after the word shows that the keyword has a span of its own.
    EXPECT_TRUE(page.contains(QStringLiteral(">int</span>"))) << page.toStdString();
    // The "<" of the source must be escaped, or a browser would take it for the start of a tag.
    EXPECT_TRUE(page.contains(QStringLiteral("a &lt; b")));
    EXPECT_TRUE(page.contains(QStringLiteral("font-weight: bold")));

    const QString pdf = Folders().Path(QStringLiteral("out.pdf"));
    // Turns the print job into a PDF file, so the test needs no printer.
    manager().OnPreparePrinter = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    };
    EXPECT_TRUE(manager().Print(&editor, nullptr));
    EXPECT_TRUE(ReadFile(pdf).startsWith("%PDF"));
    // The flag has to be down again after the job, or later print requests could be refused.
    EXPECT_FALSE(manager().Printing());
}

TEST_F(HilitManagerTest, APreviewAskedForDuringAPreviewDoesNothing)
{
    TBrnMemo& editor = New(QStringLiteral("C++"), 3, QStringLiteral("int x;"));
    // Starts as true so that the test fails if the inner call does not run at all.
    bool nested = true;
    int previews = 0;
    manager().OnPreview = [&](TPlusPrintPreview& dialog) {
        ++previews;
        // Queued to run once the preview is open and handling events. With the dialog as context
        // object, the timer is dropped if the dialog goes first.
        QTimer::singleShot(0, &dialog, [&] {
            nested = manager().PrintPreview(&editor, nullptr);
            // Closes the outer preview, which would otherwise wait for a user.
            dialog.reject();
        });
    };
    // Rejecting the dialog does not count as a failure: the outer call still returns true.
    EXPECT_TRUE(manager().PrintPreview(&editor, nullptr));
    EXPECT_FALSE(nested);
    // The refused call must return before it reaches OnPreview, so the hook has run just once.
    EXPECT_EQ(previews, 1);
    EXPECT_FALSE(manager().Printing());
}

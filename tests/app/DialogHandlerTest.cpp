// The file and task dialogs the commands share: the file-type tables, the
// filter with the document classes, the lists of the open and save dialogs,
// the question dialog and the help on regular expressions.

#include "app/dialogs/DialogHandlerU.h"
#include "core/docclasses/FileHandlerU.h"
#include "core/routines/BrnRoutines.h"
#include "core/settings/PreferencesHandlerU.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FakeDialogService.h"
#include "support/TempFolders.h"

#include <stdexcept>

namespace {

// Gives each test a fake dialog service that records every request and plays back queued answers,
// so no real dialog opens. The cached data folder is cleared before and after, as a path kept from
// one test would send the next to the wrong folder.
class DialogHandlerTest : public TempFoldersTest
{
protected:
    DialogHandlerTest() { ClearDataFolderCache(); }
    ~DialogHandlerTest() override { ClearDataFolderCache(); }

    TFakeDialogService Dialogs;
    // Declared after Dialogs, so it is destroyed first and the service is no longer installed when
    // the fake goes.
    TScopedDialogService UseDialogs{&Dialogs};
};

TEST(DialogTablesTest, FileTypeIndexesAndEncodingChoices)
{
    // The leading dot and the letter case do not matter, and a name that is not in the table gets
    // 11, as the empty one does. "PYTHON" falls there too: the table knows "py", not the
    // language's name.
    const std::pair<const char*, int> byName[] = {{".CPP", 2}, {"Xml", 14}, {"c#", 3},    {"ovp", 18},
                                                  {"", 11},    {"PYTHON", 11}, {".py", 16}, {"h", 2}};
    for (const auto& [name, index] : byName)
        EXPECT_EQ(FilterIndexOfName(QString::fromUtf8(name)), index) << name;
    const std::pair<const char*, int> byKind[] = {{"py", 16}, {".vcproj", 14}, {".bat", 6}, {"txt", 11}, {".rtf", 11}};
    for (const auto& [ext, index] : byKind)
        EXPECT_EQ(FilterIndexOfDocKind(QString::fromUtf8(ext)), index) << ext;

    const std::pair<const char*, int> open[] = {{"Default", 5}, {"ansi", 3}, {"UTF-8", 0}, {"UTF-16LE", 1},
                                                {"UTF-16BE", 2}, {"", 5},    {"latin", 5}};
    for (const auto& [text, kind] : open)
        EXPECT_EQ(OpenEncodingOfChoice(QString::fromUtf8(text)), kind) << text;
    // The numbers differ from those for opening: UTF-8 is 0 there and 2 here, so the two results
    // cannot be exchanged. Case matters here as well: "ansi" falls back to 0, while opening takes
    // it as 3.
    const std::pair<const char*, int> save[] = {{"Default", 0}, {"ANSI", 1}, {"UTF-8", 2}, {"UTF-16LE", 3},
                                                {"UTF-16BE", 4}, {"ansi", 0}, {"", 0}};
    for (const auto& [text, index] : save)
        EXPECT_EQ(SaveEncodingOfChoice(QString::fromUtf8(text)), index) << text;

    // An empty item in the middle is kept, but the separator at the end adds none: three items,
    // not four.
    EXPECT_EQ(SplitComboItems(QStringLiteral("a||b|"), QLatin1Char('|')), QStringList({"a", "", "b"}));
    EXPECT_TRUE(SplitComboItems(QString(), QLatin1Char('|')).isEmpty());
    const QStringList items = {"No change", "Windows", "Unix"};
    EXPECT_EQ(ComboPreselection(items, QStringLiteral("unix"), 0), 2);
    // A text that matches no item selects nothing; the index is used only when the text is empty,
    // and then only if it lies within the list.
    EXPECT_EQ(ComboPreselection(items, QStringLiteral("Mac"), 0), -1);
    EXPECT_EQ(ComboPreselection(items, QString(), 1), 1);
    EXPECT_EQ(ComboPreselection(items, QString(), 7), -1);
}

TEST_F(DialogHandlerTest, DocumentClassesFollowTheBuiltInFilters)
{
    TFileHandler store(Folders().DataDir());
    store.AddClass(QStringLiteral("Empty")); // no patterns: no entry
    store.AddClass(QStringLiteral("MyDoc"));
    store.AddClassMember(QStringLiteral("MyDoc"), QStringLiteral("*.abc,*.abd"));

    TDialogHandler handler;
    const QStringList open = handler.OpenDialog()->Filter.split(QLatin1Char('|'));
    // Names and patterns alternate, so entry n has its name at 2n and its pattern at 2n + 1. The
    // 20 entries are 19 built-in ones and MyDoc; an entry for the class without patterns would
    // make 42 parts.
    ASSERT_EQ(open.size(), 2 * 20);
    EXPECT_EQ(open[2 * 18], u"All Files (*.*)");
    // The class name is shown in capitals. The stored comma becomes a comma and a space in the
    // name, but a semicolon in the pattern.
    EXPECT_EQ(open[2 * 19], u"MYDOC (*.abc, *.abd)");
    EXPECT_EQ(open[2 * 19 + 1], u"*.abc;*.abd");
    EXPECT_EQ(handler.SaveDialog()->Filter, handler.OpenDialog()->Filter);
    EXPECT_EQ(open[1], u"*.asm; *.s");

    // A class added while the program runs shows in the next dialog.
    store.AddClass(QStringLiteral("Later"));
    store.AddClassMember(QStringLiteral("Later"), QStringLiteral("*.lat"));
    // Preparing a dialog builds its filter anew, which is how the class added after the handler
    // was made gets in.
    handler.PrepareFileDialog(fdkOpenDocuments, 0, 3);
    EXPECT_TRUE(handler.OpenDialog()->Filter.endsWith(u"|LATER (*.lat)|*.lat"));
}

TEST_F(DialogHandlerTest, SaveAsPreselectsTheDocumentsLineBreakAndEncoding)
{
    TDialogHandler handler;
    TOvSaveDialog& dialog = *handler.SaveDialog();
    struct Row
    {
        int LineBreak;
        int Encoding;
        // The expected position in the list, whose order is not that of the kinds: kind 0 is item
        // 1 and kind 1 is item 3, with "No change" at 0.
        int LineBreakIndex;
        int EncodingIndex;
    };
    // Each row starts from what the row before left: unusual kinds keep it.
    const Row rows[] = {
        {2, 2, 2, 4}, // Unix, UTF-16BE
        {1, 3, 3, 1}, // Macintosh, ANSI
        {0, 0, 1, 2}, // Windows, UTF-8
        {7, 1, 1, 3}, // an unknown break keeps "Windows"
        {2, 9, 2, 3}, // an unknown encoding keeps "UTF-16LE"
        {-1, 0, 1, 1}, // no break: "Windows" and "ANSI" whatever the encoding
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.LineBreak << " " << row.Encoding);
        handler.PrepareFileDialog(fdkSaveAs, row.LineBreak, row.Encoding);
        // Queued before the dialog runs, as the fake answers at once. The spaces around "Unix"
        // must be gone from the choice read back below.
        Dialogs.QueueFileCancel({QStringLiteral("  Unix "), QStringLiteral("UTF-8")});
        EXPECT_FALSE(handler.ExecuteSaveDialog());
        const TFileDialogRequest& request = Dialogs.Shown().back().File;
        EXPECT_TRUE(request.Save);
        EXPECT_EQ(request.Title, u"Save As...");
        ASSERT_EQ(request.Combos.size(), 2);
        EXPECT_EQ(request.Combos[0].Label, u"File Format:");
        EXPECT_EQ(request.Combos[0].Items, QStringList({"No change", "Windows", "Unix", "Macintosh"}));
        EXPECT_EQ(request.Combos[0].Index, row.LineBreakIndex);
        EXPECT_EQ(request.Combos[1].Label, u"Encoding:");
        EXPECT_EQ(request.Combos[1].Index, row.EncodingIndex);
        // Cancel still reports what the lists showed.
        EXPECT_EQ(dialog.Combo1Choice, u"Unix");
        EXPECT_EQ(dialog.Combo2Choice, u"UTF-8");
    }
}

TEST_F(DialogHandlerTest, TheOpenDialogsShowOnlyTheEncoding)
{
    TDialogHandler handler;
    handler.SetInitialDir(QStringLiteral("/somewhere"));
    handler.PrepareFileDialog(fdkOpenDocuments, 0, 3);
    Dialogs.QueueFileAnswer({"/somewhere/a.txt", "/somewhere/b.txt"}, 4, {QStringLiteral("UTF-16BE")});
    ASSERT_TRUE(handler.ExecuteOpenDialog());
    // Refers to an entry in the list of recorded dialogs, so it is read only until the next dialog
    // is shown.
    const TFileDialogRequest& request = Dialogs.Shown().back().File;
    // Filter indexes count from one: "All Files" is the nineteenth entry, at 18 when counted from
    // zero.
    EXPECT_EQ(request.FilterIndex, 19);
    EXPECT_TRUE(request.MultiSelect);
    EXPECT_EQ(request.InitialDir, u"/somewhere");
    ASSERT_EQ(request.Combos.size(), 1);
    EXPECT_EQ(request.Combos[0].Label, u"Encoding:");
    // The list starts at its first item although encoding 3 was passed, the value that preselects
    // ANSI when saving.
    EXPECT_EQ(request.Combos[0].Index, 0);
    EXPECT_EQ(handler.OpenDialog()->Files.size(), 2);
    EXPECT_EQ(handler.OpenDialog()->FilterIndex, 4);
    // The one list shown is the encoding, and its text still goes to the second choice. The first
    // belongs to the line break and stays empty.
    EXPECT_EQ(handler.OpenDialog()->Combo2Choice, u"UTF-16BE");
    EXPECT_TRUE(handler.OpenDialog()->Combo1Choice.isEmpty());

    handler.OpenFilterIndex = 8;
    handler.PrepareFileDialog(fdkOpenDocuments, 0, 3);
    // The 8 set on the handler replaces the 4 that the last answer left in the dialog.
    EXPECT_EQ(handler.OpenDialog()->FilterIndex, 8);

    // The same dialog served documents until now, so this must undo the multiple selection and the
    // encoding list as well as change the filter.
    handler.PrepareFileDialog(fdkOpenMacro, 0, 3);
    Dialogs.QueueFileCancel();
    EXPECT_FALSE(handler.ExecuteOpenDialog());
    EXPECT_EQ(Dialogs.Shown().back().File.Filter, u"Macro (*.mcr)|*.mcr");
    EXPECT_FALSE(Dialogs.Shown().back().File.MultiSelect);
    EXPECT_TRUE(Dialogs.Shown().back().File.Combos.isEmpty()) << "a macro has no encoding to choose";

    // Freed at shutdown, made again when asked for.
    handler.FreeDialogs();
    EXPECT_TRUE(handler.OpenDialog()->Title.isEmpty());
}

// A dialogs service whose task dialog fails.
class TThrowingDialogs : public TFakeDialogService
{
public:
    TTaskDialogAnswer TaskDialog(const TTaskDialogRequest& request) override
    {
        // Runs the fake first so that the request is recorded, with the state of MessageDlgShowing
        // at that time, before the error leaves.
        TFakeDialogService::TaskDialog(request);
        throw std::runtime_error("no dialog");
    }
};

TEST_F(DialogHandlerTest, TheQuestionDialogNumbersItsButtonsAndKnowsTheDefault)
{
    TPreferencesHandler preferences;
    TDialogHandler handler;
    bool verified = false;
    // Keeps the texts fixed and varies only the buttons and the default. The result counts the
    // buttons shown, so an empty one takes no number: with "Yes", nothing and "No", the last is 1.
    auto ask = [&](const QString& b1, const QString& b2, const QString& b3, int defaultButton) {
        return handler.ShowTaskDialog(QStringLiteral("Caption"), QStringLiteral("Instruction"), verified,
                                      QStringLiteral("Do not ask"), defaultButton, QStringLiteral("one"),
                                      QStringLiteral("two"), QString(), QStringLiteral("four"), b1, b2, b3, QString(),
                                      tiQuestion);
    };
    Dialogs.QueueTaskAnswer(1, true);
    EXPECT_EQ(ask(QStringLiteral("Yes"), QString(), QStringLiteral("No"), -1), 1); // "No", the second shown
    EXPECT_TRUE(verified);
    const TTaskDialogRequest& request = Dialogs.Shown().back().Task;
    EXPECT_EQ(request.Buttons, QStringList({"Yes", "No"}));
    EXPECT_EQ(request.DefaultButton, 1); // the general preference's button
    // The empty third text is left out and leaves no blank line.
    EXPECT_EQ(request.Content, u"one\r\ntwo\r\nfour");
    EXPECT_EQ(request.VerificationText, u"Do not ask");
    EXPECT_TRUE(Dialogs.Shown().back().MessageDlgShowing);

    Dialogs.QueueTaskAnswer(TaskDialogDismissed);
    EXPECT_EQ(ask(QStringLiteral("Yes"), QStringLiteral("No"), QString(), 3), TaskDialogDismissed);
    EXPECT_EQ(Dialogs.Shown().back().Task.DefaultButton, 0); // a default that names no button
    // The answer before had set this to true, so each question must write it anew, even when it is
    // dismissed.
    EXPECT_FALSE(verified);
    EXPECT_FALSE(MessageDlgShowing);

    TThrowingDialogs throwing;
    // Takes the place of the fixture's service until the end of the test; ask needs no change, as
    // the handler uses whichever service is installed.
    TScopedDialogService use(&throwing);
    EXPECT_THROW(ask(QStringLiteral("Yes"), QString(), QString(), -1), std::runtime_error);
    EXPECT_TRUE(throwing.Shown().back().MessageDlgShowing);
    // The flag must be reset when the dialog throws too, or the program would believe that a
    // message is still open.
    EXPECT_FALSE(MessageDlgShowing);
}

TEST_F(DialogHandlerTest, TheRegularExpressionHelpPagesThroughItsTopics)
{
    TDialogHandler handler;
    // Twelve pages need eleven steps forward. The first page has no "Previous", so "Next" is
    // button 0 there and button 1 on the pages after it.
    for (int i = 0; i < 11; ++i)
        Dialogs.QueueTaskAnswer(i == 0 ? 0 : 1); // "Next" on every page
    Dialogs.QueueTaskAnswer(1); // "Close" on the last
    EXPECT_EQ(handler.ShowRegExHelp(0), 0);
    const auto& shown = Dialogs.Shown();
    ASSERT_EQ(shown.size(), 12u);
    EXPECT_EQ(shown[0].Task.Buttons, QStringList({"Next", "Close"}));
    EXPECT_EQ(shown[0].Task.Instruction, u"Introduction:");
    EXPECT_EQ(shown[5].Task.Buttons, QStringList({"Previous", "Next", "Close"}));
    EXPECT_EQ(shown[5].Task.DefaultButton, 1);
    EXPECT_TRUE(shown[6].Task.ExpandedText.isEmpty());
    EXPECT_EQ(shown[7].Task.ExpandControlText, u"Show Examples");
    EXPECT_EQ(shown[7].Task.CollapseControlText, u"Hide Examples");
    EXPECT_EQ(shown[11].Task.Instruction, u"Perl extensions:");
    EXPECT_EQ(shown[11].Task.Buttons, QStringList({"Previous", "Close"}));
    for (const auto& page : shown)
        EXPECT_TRUE(page.MessageDlgShowing);
    EXPECT_FALSE(MessageDlgShowing);

    // "Previous" goes back; a page out of range starts at the nearest.
    Dialogs.Clear();
    Dialogs.QueueTaskAnswer(0);
    // Page 40 becomes the last one, 11, and "Previous" leads to 10. No answer is queued for that
    // page, and the help ends there, so two dialogs are recorded.
    EXPECT_EQ(handler.ShowRegExHelp(40), 0);
    ASSERT_EQ(Dialogs.Shown().size(), 2u);
    EXPECT_EQ(Dialogs.Shown()[1].Task.Instruction, u"Metacharacters - backreferences:");

    Dialogs.Clear();
    handler.ShowComplexExpressionHelp();
    EXPECT_EQ(Dialogs.Shown().at(0).Task.Buttons, QStringList({"Close"}));
    EXPECT_EQ(Dialogs.Shown().at(0).Task.Instruction, u"Construction of Complex Expressions:");
}

} // namespace

// The inserts of the current moment on a fixed clock, and the settings of an
// external tool read for its run.

#include "DocumentsFixture.h"

#include "app/commands/ToolCommands.h"
#include "core/docclasses/FileHandlerU.h"
#include "core/text/FormatSettings.h"
#include "platform/registry/Registry.h"
#include "tools/dialogs/CommentU.h"
#include "tools/externaltools/OutputAppender.h"
#include "tools/externaltools/ToolHandlerU.h"

#include "platform/ui/BarManager.h"

#include <QAction>
#include <QApplication>
#include <QRadioButton>
#include <QPushButton>
#include <QTimer>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QToolBar>

namespace {

using enum TEventId;

// Covers commands that put text into the current editor, the external tools of a document class,
// the removal of class files and the panel for tool output. Most tests send an event to the
// dispatcher and compare the memo text, the menu or the files afterwards. The base fixture opens
// an empty Unicode document and stops the clock, so date inserts have one right answer. The menu
// fixture builds on it with a window and bars of its own, and the tools it lists come from
// registry keys that each test writes before loading.
class InsertCommandsTest : public DocumentsTest
{
protected:
    InsertCommandsTest()
    {
        NewDocument(pkUnicode);
        Main()->Memo().SetText(QString());
        // A Thursday in March, with single-digit parts.
        Fakes.Clock.Set(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 3)));
    }
    // Empties the memo first, so the returned text is exactly what the event inserted, and an
    // empty string means that it inserted nothing.
    QString Insert(TEventId id)
    {
        Main()->Memo().SetText(QString());
        EXPECT_EQ(D->HandleEvent(nullptr, id), 0);
        return Main()->Memo().Text();
    }
};

} // namespace

// The moment is Thursday 7 March 2024, 09:05:03. Counting from Sunday and January as 0, Thursday
// is day name 4 and March month name 2. The long date writes the day as a plain 7, where the short
// date pads it to 07.
TEST_F(InsertCommandsTest, TimeAndDatesAreTheProgramsOwnWhateverTheLocale)
{
    const QLocale before;
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        EXPECT_EQ(Insert(evInsertTime), QStringLiteral("09:05:03")) << qPrintable(locale.name());
        EXPECT_EQ(Insert(evInsertShortDate), QStringLiteral("07/03/2024")) << qPrintable(locale.name());
        // Short day and month names of the program's own set, and the
        // trailing blank.
        EXPECT_EQ(Insert(evInsertLongDate),
                  FormatSettings().ShortDayNames[4] + QStringLiteral(", ") + FormatSettings().ShortMonthNames[2] +
                      QStringLiteral(" 7, 2024 "))
            << qPrintable(locale.name());
    }
    // The default locale is shared by the whole process, so it is put back for the tests that
    // follow.
    QLocale::setDefault(before);
}

TEST_F(InsertCommandsTest, ToolSettingsAreReadIntoTheToolThatAsks)
{
    TRegistry reg;
    // The key path is made of the document class and the tool name; the tool below must carry the
    // same two values to find its settings.
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Brenmoor Software\\Orvanta\\Tools\\C++\\Build"), true));
    reg.WriteString(QStringLiteral("Executable"), QStringLiteral("\"/usr/bin/make\""));
    reg.WriteString(QStringLiteral("Params"), QStringLiteral("-C %FileDir%"));
    reg.WriteString(QStringLiteral("Directory"), QStringLiteral("%FileDir%"));
    reg.WriteString(QStringLiteral("Shortcut"), QStringLiteral("F5"));
    reg.WriteString(QStringLiteral("OutputFilePath"), QStringLiteral("%FileDir%log.txt"));
    reg.WriteString(QStringLiteral("SearchPath"), QStringLiteral("/usr/include"));
    reg.WriteBool(QStringLiteral("CatchOutput"), true);
    reg.WriteBool(QStringLiteral("UseOutputFile"), true);
    reg.WriteBool(QStringLiteral("RecursiveDirSearch"), true);

    TToolHandler tool;
    tool.DocClass = QStringLiteral("C++");
    tool.ToolName = QStringLiteral("Build");
    EXPECT_EQ(D->HandleEvent(&tool, evLoadToolSettings), 0);
    // Quotes and %FileDir% come back exactly as stored: loading neither strips nor expands
    // anything.
    EXPECT_EQ(tool.Executable, QStringLiteral("\"/usr/bin/make\""));
    EXPECT_EQ(tool.Params, QStringLiteral("-C %FileDir%"));
    EXPECT_EQ(tool.Directory, QStringLiteral("%FileDir%"));
    EXPECT_EQ(tool.Shortcut, QStringLiteral("F5"));
    EXPECT_EQ(tool.OutputFilePath, QStringLiteral("%FileDir%log.txt"));
    EXPECT_EQ(tool.SearchPath, QStringLiteral("/usr/include"));
    EXPECT_TRUE(tool.CatchOutput);
    EXPECT_TRUE(tool.UseOutputFile);
    EXPECT_TRUE(tool.RecursiveDirSearch);
    // Neither this value nor the next was written to the key, so both show what a missing setting
    // reads as.
    EXPECT_FALSE(tool.PromptForParams);
    EXPECT_FALSE(tool.BackupAll);

    // Another sender is no tool: nothing happens.
    EXPECT_EQ(D->HandleEvent(&Container, evLoadToolSettings), 0);
}

namespace {

// The Tools menu with its seven own entries, in a window of its own.
class ToolsMenuTest : public InsertCommandsTest
{
protected:
    // The seven entries T0 to T6 stand for the menu's own items, which loading tools must leave
    // alone. The fake main window is pointed at these bars and this window, and the editor's class
    // is set to C++ to match the registry keys written by the helpers below.
    ToolsMenuTest() : Bars(&Window)
    {
        static const char* const names[] = {"T0", "T1", "T2", "T3", "T4", "T5", "T6"};
        std::vector<TBarLinkDef> links;
        for (const char* name : names) {
            Bars.AddItem({.Name = name, .Caption = name});
            links.push_back({.Item = name});
        }
        Bars.AddPopup(QStringLiteral("ToolsMenu"));
        Bars.SetPopupLinks(QStringLiteral("ToolsMenu"), links);
        Fakes.MainWindow.BarsOf = &Bars;
        Fakes.MainWindow.WindowWidget = &Window;
        Main()->DocClass = QStringLiteral("C++");
    }
    void AddTool(const QString& name, const QString& executable, const QString& shortcut)
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Brenmoor Software\\Orvanta\\Tools\\C++\\") + name, true));
        reg.WriteString(QStringLiteral("Executable"), executable);
        reg.WriteString(QStringLiteral("Shortcut"), shortcut);
    }
    // The count is stored apart from the tool keys, so a test can make it disagree with the number
    // of tools that exist.
    void SetToolCount(int count)
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Brenmoor Software\\Orvanta\\Tools\\C++"), true));
        reg.WriteInteger(QStringLiteral("ToolCount"), count);
    }
    // Leaves separators out, so indexes 0 to 6 are the menu's own entries and tool i is found at 7
    // + i.
    QList<QAction*> MenuEntries() const
    {
        QList<QAction*> entries;
        for (QAction* a : Bars.Popup(QStringLiteral("ToolsMenu"))->actions())
            if (!a->isSeparator())
                entries << a;
        return entries;
    }
    // Looks the bar up by name at each call and returns null if the window has none, so tests
    // check the pointer before using it.
    QToolBar* ToolBar() const { return Window.findChild<QToolBar*>(QStringLiteral("ToolBar")); }

    // Must stay declared before Bars, which is constructed with its address and is destroyed
    // before it.
    QMainWindow Window;
    TBarManager Bars;
};

} // namespace

TEST_F(ToolsMenuTest, NoToolsLeaveTheMenusOwnEntriesAndHideTheBar)
{
    EXPECT_EQ(D->HandleViewEvent(nullptr, evLoadClassTools), 0);
    EXPECT_EQ(MenuEntries().size(), 7);
    ASSERT_NE(ToolBar(), nullptr);
    EXPECT_EQ(ToolBar()->windowTitle(), QStringLiteral("Tool Bar"));
    // The window is never shown, so isVisible() would be false in any case; isVisibleTo() tells
    // whether the bar itself is hidden.
    EXPECT_FALSE(ToolBar()->isVisibleTo(&Window));
}

TEST_F(ToolsMenuTest, ToolsFollowTheMenuWithTheirKeysAndAreReplacedOnReload)
{
    const QString sh = QStringLiteral("/bin/sh");
    // The quoted path is what the icon check below depends on: the quotes have to come off before
    // the program can be found.
    AddTool(QStringLiteral("Build"), u'"' + sh + u'"', QStringLiteral("F5"));
    AddTool(QStringLiteral("Lint"), QStringLiteral("/nonexistent/lint"), QStringLiteral("Ctrl+L"));
    // More than the tools there are, and more than ten: no slot is read
    // beyond the last tool.
    SetToolCount(40);
    EXPECT_EQ(D->HandleViewEvent(nullptr, evLoadClassTools), 0);
    EXPECT_EQ(D->GetToolList(), (QStringList{"Build", "Lint"}));
    QList<QAction*> entries = MenuEntries();
    // Seven own entries and two tools make nine.
    ASSERT_EQ(entries.size(), 9);
    EXPECT_EQ(entries[7]->text(), QStringLiteral("Build"));
    EXPECT_EQ(entries[7]->shortcut(), QKeySequence(Qt::Key_F5));
    // The tag is the tool's position in the list, counted from 0: Build has 0 and Lint has 1.
    EXPECT_EQ(entries[7]->property("tag").toInt(), 0);
    EXPECT_FALSE(entries[7]->icon().isNull()) << "a quoted program still gives its icon";
    EXPECT_EQ(entries[8]->text(), QStringLiteral("Lint"));
    EXPECT_TRUE(entries[8]->shortcut().isEmpty()) << "only F1 to F12 are shortcuts";
    EXPECT_EQ(entries[8]->property("tag").toInt(), 1);
    ASSERT_NE(ToolBar(), nullptr);
    EXPECT_TRUE(ToolBar()->isVisibleTo(&Window));
    EXPECT_EQ(ToolBar()->actions().size(), 2);

    // Loaded again: the same two, not four.
    EXPECT_EQ(D->HandleViewEvent(nullptr, evLoadClassTools), 0);
    EXPECT_EQ(MenuEntries().size(), 9);
    EXPECT_EQ(ToolBar()->actions().size(), 2);
}

// Names are padded to two digits, Tool01 to Tool12, so sorting by name gives the same order as
// counting and entry 7 + i is tool i + 1.
TEST_F(ToolsMenuTest, ToolsPastTheTenthGetNoKey)
{
    // Twelve tools with F1 to F12: there are ten shortcut slots, so the
    // eleventh and twelfth tool are listed without a key and nothing else
    // is overwritten.
    for (int i = 1; i <= 12; ++i)
        AddTool(QStringLiteral("Tool%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("/nonexistent/tool"),
                QStringLiteral("F%1").arg(i));
    SetToolCount(12);
    EXPECT_EQ(D->HandleViewEvent(nullptr, evLoadClassTools), 0);
    const QList<QAction*> entries = MenuEntries();
    ASSERT_EQ(entries.size(), 7 + 12);
    for (int i = 0; i < 12; ++i) {
        // Indexes 0 to 9 expect F1 to F10; 10 and 11, the tools set up with F11 and F12, expect an
        // empty sequence.
        const QKeySequence expected = i < 10 ? QKeySequence(Qt::Key_F1 + i) : QKeySequence();
        EXPECT_EQ(entries[7 + i]->shortcut(), expected) << "tool " << i + 1;
    }
}

namespace {

// Tools whose run rebuilds the Tools menu, as a real run does while it waits
// for the tool: the Output panel shows and the view state is brought up to
// date.
class TMenuRebuildingTools : public IMessageHandlerTools
{
public:
    // Notes the tool's name when the runner is made, before it executes. The runner keeps a
    // reference to this object, which therefore has to outlive it.
    std::unique_ptr<IToolRunner> CreateToolRunner(const TToolRunRequest& request) override
    {
        Runs << request.ToolName;
        return std::make_unique<TRunner>(*this);
    }
    struct TRunner : IToolRunner
    {
        explicit TRunner(TMenuRebuildingTools& tools) : Tools(tools) {}
        // Hands out an object owned by the tools, not by the runner, so it stays valid after the
        // runner is gone.
        QObject* Object() override { return &Tools.RunnerObject; }
        void ExecuteTool() override
        {
            // Calling an empty std::function throws, so a run without a hook has to skip it.
            if (Tools.DuringRun)
                Tools.DuringRun();
        }
        TMenuRebuildingTools& Tools;
    };
    std::function<void()> DuringRun;
    QStringList Runs;
    QObject RunnerObject;
};

} // namespace

// Choosing a tool runs it, and the run reloads the menu that holds the chosen item. Deleting that
// item while its own trigger is still on the stack would leave Qt working on a dead object, so the
// test watches when it is destroyed.
TEST_F(ToolsMenuTest, AToolChosenFromTheMenuSurvivesTheRebuildItsRunCauses)
{
    AddTool(QStringLiteral("Build"), QStringLiteral("/bin/sh"), QStringLiteral("F5"));
    AddTool(QStringLiteral("Lint"), QStringLiteral("/bin/sh"), QString());
    SetToolCount(2);
    ASSERT_EQ(D->HandleViewEvent(nullptr, evLoadClassTools), 0);
    TMenuRebuildingTools tools;
    tools.DuringRun = [this] { D->HandleViewEvent(nullptr, evLoadClassTools); };
    // Constructing the handler makes it the global MessageHandler, which the next line confirms
    // before anything is chosen.
    TMessageHandler handler({.Dispatcher = D.get(), .Tools = &tools});
    ASSERT_EQ(MessageHandler, &handler);

    // Chosen with the keyboard in the open menu, which goes the way of a
    // click on it.
    QMenu* menu = Bars.Popup(QStringLiteral("ToolsMenu"));
    // Entry 8 is the second tool, after seven own entries and Build. The QPointer turns null once
    // the item is deleted, so it can still be asked about afterwards.
    QPointer<QAction> item = MenuEntries().at(8);
    ASSERT_EQ(item->text(), QStringLiteral("Lint"));
    bool triggering = false;
    bool deletedWhileTriggering = false;
    // Records a deletion only while the flag is set, that is, during the key press; being deleted
    // later is expected.
    QObject::connect(item.data(), &QObject::destroyed, [&] { deletedWhileTriggering |= triggering; });
    menu->popup(QPoint(0, 0));
    // The popup has to be on screen before the key is sent, since the key press goes to the open
    // menu.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    menu->setActiveAction(item);
    triggering = true;
    QTest::keyClick(menu, Qt::Key_Return);
    triggering = false;
    EXPECT_FALSE(deletedWhileTriggering) << "the item was deleted inside its own trigger";

    // The run may start only after the trigger has returned, so the test lets the event loop turn
    // for up to two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tools.Runs.isEmpty(); }, 2000));
    // Objects given to deleteLater() wait for a deferred delete event; sending those events now
    // makes the null check below certain.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tools.Runs, QStringList{QStringLiteral("Lint")});
    // The rebuilt menu holds the two tools once, the old items gone.
    EXPECT_TRUE(item.isNull());
    const QList<QAction*> entries = MenuEntries();
    ASSERT_EQ(entries.size(), 9);
    EXPECT_EQ(entries[8]->text(), QStringLiteral("Lint"));
}

TEST_F(InsertCommandsTest, ClassFilesAreDeletedOnlyForAValidNameAndInsideTheDataFolder)
{
    // Paths are joined as data + f with nothing between them, so the folder name must end in a
    // separator.
    const QString data = D->DataFolder();
    const QStringList pasFiles = {QStringLiteral("SpellChecker/PAS_sp.adl"), QStringLiteral("SpellChecker/PAS.adu"),
                                  QStringLiteral("SyntaxDocs/PAS_Syntax.xml"), QStringLiteral("SyntaxDocs/PAS.cc"),
                                  QStringLiteral("Templates/PAS.tpl")};
    const auto make = [&] {
        for (const QString& f : pasFiles) {
            QDir().mkpath(QFileInfo(data + f).path());
            QFile file(data + f);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    };
    // Counts how many of the five files still exist: 5 means nothing was touched, 0 that all were
    // removed.
    const auto remaining = [&] {
        int n = 0;
        for (const QString& f : pasFiles)
            n += QFile::exists(data + f);
        return n;
    };
    // Names with path parts or a blank, and the empty name, must be refused without an error: the
    // result stays 0 and all five files remain.
    for (const char* name : {"../x", "a/b", "..", "", "a b"}) {
        make();
        EXPECT_EQ(D->HandleEvent(nullptr, evRemoveClassSpellFiles, {.S = QString::fromUtf8(name)}), 0);
        EXPECT_EQ(remaining(), 5) << name;
    }
    // A leading dot is accepted and ignored, so ".PAS" removes the same files as "PAS". The files
    // are made afresh for each name because the first pass deletes them.
    for (const char* name : {".PAS", "PAS"}) {
        make();
        EXPECT_EQ(D->HandleEvent(nullptr, evRemoveClassSpellFiles, {.S = QString::fromUtf8(name)}), 0);
        EXPECT_EQ(remaining(), 0) << name;
    }

    // A class whose syntax file the store keeps outside the data folder.
    const QString outside = Folders().Path(QStringLiteral("mine_Syntax.xml"));
    {
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QDir().mkpath(data + QStringLiteral("System"));
    TFileHandler(data).WriteClassFiles(QStringLiteral("OUT"), outside);
    // Confirms that the store really points outside the data folder; otherwise the file would
    // survive simply because nobody referred to it.
    ASSERT_EQ(TFileHandler(data).GetSyntaxDocFileName(QStringLiteral("OUT")), outside);
    EXPECT_EQ(D->HandleEvent(nullptr, evRemoveClassSpellFiles, {.S = QStringLiteral("OUT")}), 0);
    EXPECT_TRUE(QFile::exists(outside));
}

TEST_F(InsertCommandsTest, AnEmptyLineAboveOrBelowTakesTheCaret)
{
    // Paragraphs count from 0 and Below is 0 for above, 1 for below. For example, caret in
    // paragraph 1 with Below = 1 turns a, b, c into a, b, empty, c and leaves the caret in
    // paragraph 2, the new line.
    struct TCase
    {
        qsizetype CaretPar;
        int Below;
        QStringList Lines;
        qsizetype NewCaretPar;
    } cases[] = {
        {1, 0, {"a", "", "b", "c"}, 1},
        {1, 1, {"a", "b", "", "c"}, 2},
        {0, 0, {"", "a", "b", "c"}, 0},
        {2, 1, {"a", "b", "c", ""}, 3},
    };
    for (const TCase& c : cases) {
        Main()->Memo().SetText(QString(QStringLiteral("a") + Main()->GetLineBreakText() + QStringLiteral("b") +
                                       Main()->GetLineBreakText() + QStringLiteral("c")));
        Main()->Memo().SetCaretPar(c.CaretPar);
        // Column 1 is behind the single letter. A plain break there would put the empty line after
        // the caret's paragraph, so the cases for above prove that the caret's column is not used.
        Main()->Memo().SetCaretCol(1);
        EXPECT_EQ(D->HandleEvent(nullptr, evInsertLine, {.I2 = c.Below}), 0);
        EXPECT_EQ(Main()->Memo().Text(), c.Lines.join(Main()->GetLineBreakText())) << c.CaretPar << c.Below;
        EXPECT_EQ(Main()->Memo().CaretPar(), c.NewCaretPar) << c.CaretPar << c.Below;
    }
}

TEST_F(InsertCommandsTest, ColourIsInsertedRedFirstAndNothingOnCancel)
{
    // Each part takes two hex digits: (1, 2, 171) gives 01, 02 and AB, hence $0102AB. Pure red and
    // pure blue would swap if the order were reversed.
    for (auto [color, text] : {std::pair{QColor(255, 0, 0), "$FF0000"}, std::pair{QColor(0, 0, 255), "$0000FF"},
                               std::pair{QColor(1, 2, 171), "$0102AB"}})
        EXPECT_EQ(FormatColorText(color), QString::fromLatin1(text));
    Dialogs.QueueColorAnswer(QColor(0, 0, 255));
    EXPECT_EQ(Insert(evInsertColor), QStringLiteral("$0000FF"));
    // No colour stands for a cancelled dialog, and the memo has to stay empty.
    Dialogs.QueueColorAnswer(std::nullopt);
    EXPECT_EQ(Insert(evInsertColor), QString());
}

TEST_F(InsertCommandsTest, TheCommentDialogWorksOnTheSelectionOfTheActiveEditor)
{
    TPlusMemoCore& memo = Main()->Memo();
    const QString br = Main()->GetLineBreakText();
    memo.SetText(QString(u"keep" + br + u"x" + br + u"y" + br + u"keep"));
    // Skips "keep" and its break. With a two-character break the selection starts at 6 and is 4
    // long, covering both middle lines and leaving the outer ones out.
    memo.SetSelStart(4 + br.size());
    memo.SetSelLength(2 + br.size()); // "x", the break, "y"
    // Cancel changes nothing; OK writes what the preview showed.
    QTimer::singleShot(0, [] {
        // The event does not return until the modal dialog closes, so the click is queued
        // beforehand and runs inside the dialog's own event loop.
        if (auto* form = qobject_cast<TCommentForm*>(QApplication::activeModalWidget()))
            form->CancelBtn->click();
    });
    EXPECT_EQ(D->HandleEvent(nullptr, evCommentDialog), 0);
    EXPECT_EQ(memo.Text(), QString(u"keep" + br + u"x" + br + u"y" + br + u"keep"));
    // Copied while the dialog is open, so it can be compared after the form has closed.
    QString preview;
    QTimer::singleShot(0, [&preview] {
        if (auto* form = qobject_cast<TCommentForm*>(QApplication::activeModalWidget())) {
            form->SlashCommentCB->click();
            preview = form->PreviewText();
            form->OKBtn->click();
        }
    });
    EXPECT_EQ(D->HandleEvent(nullptr, evCommentDialog), 0);
    EXPECT_EQ(memo.Text(), QString(u"keep" + br + u"//x" + br + u"//y" + br + u"keep"));
    // The preview separates its lines with \n, whatever break the document uses, so only the memo
    // check above is built with br.
    EXPECT_EQ(preview, QStringLiteral("//x\n//y"));
}

// Appended text waits until the event loop turns and then reaches the panel in one go. The test
// checks the order of the records, that clearing also discards waiting ones, and that deleting the
// panel with text still waiting is survived.
TEST(ToolOutputPanel, OneTurnsRecordsGoInTogetherInOrderAndAClearDropsWhatWaits)
{
    auto* panel = new QPlainTextEdit;
    // Never deleted here: it goes together with the panel, so it must not be used once the panel
    // is deleted.
    auto* output = new TOutputAppender(panel);
    output->Append(QStringLiteral("first\n"));
    output->Append(QStringLiteral("second\n"));
    output->ScrollToEnd();
    // Still empty even after ScrollToEnd(), which does not force the waiting text out.
    EXPECT_TRUE(panel->toPlainText().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->toPlainText(), QStringLiteral("first\nsecond\n"));

    // A new run empties the panel, also of what had not reached it yet.
    output->Append(QStringLiteral("old"));
    // "old" has not reached the panel yet, so emptying the panel alone would let it appear in
    // front of "new".
    output->Clear();
    output->Append(QStringLiteral("new"));
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->toPlainText(), QStringLiteral("new"));

    // The panel going with records still waiting takes its appender along.
    output->Append(QStringLiteral("late"));
    delete panel;
    // Turns the loop once more, so an update still queued for "late" would run now and show up if
    // it touched the deleted panel.
    QCoreApplication::processEvents();
}

// The end of the session (a log-off, a shutdown, SIGTERM) while something
// waits in an event loop of its own below it: a dialog, a message box, a
// task dialog, a menu, the progress window of a long command. The command
// that waits goes on once its loop returns, with what the window's close
// frees: the close waits for it, having cancelled what waits as the user
// would. A close of the window by the user during such work waits for it
// too, and then asks as usual.

#include "ProgramFixture.h"

#include "app/commands/ChangeProgress.h"
#include "app/pages/TabSetHandlerU.h"
#include "platform/ui/CancelDlgU.h"
#include "platform/memo/PlusPrintPreview.h"
#include "platform/ui/LoopGuard.h"
#include "platform/ui/QtDialogService.h"
#include "syntax/manager/BrnMemoHilitManager.h"
#include "tools/externaltools/ToolHandlerU.h"
#include "tools/mail/MailFrameU.h"
#include "tools/search/BrnSearchManager.h"
#include "tools/search/BrnSearchU.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QRadioButton>
#include <QTimer>

#include <functional>

namespace {

using enum TEventId;

using ProgramSessionEndTest = ProgramTest;

bool WriteEndingFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Writes count lines, each the line given with its number for "%1".
bool WriteLines(const QString& path, int count, const QString& line)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QString(line).replace(QStringLiteral("%1"), QString::number(i));
    return WriteEndingFile(path, lines.join(u'\n').toUtf8());
}

// The widget dialogs, but for the question of a close: "No", the documents
// are not saved. It records whether work still ran below when it came. A
// new page asks for the syntax template the test's data folder lacks: not
// made.
class TClosingDialogs : public TQtDialogService
{
public:
    int MessageDlg(const TMessageRequest& request) override
    {
        if (request.Message.contains(u"Syntax template was not found"))
            return mrNo;
        return TQtDialogService::MessageDlg(request);
    }
    TTaskDialogAnswer TaskDialog(const TTaskDialogRequest& request) override
    {
        if (request.Instruction != u"Save changes to disk?")
            return TQtDialogService::TaskDialog(request);
        ++Questions;
        if (LoopGuardCount() > 0)
            AskedOverWork = true;
        return {1, false}; // "No", or "Don't Save" for several documents
    }

    int Questions = 0;
    bool AskedOverWork = false;
};

// A clock for the progress of a change that moves a tenth of a second at
// every look: the change lets the events through at its first look, and its
// window shows at its sixth.
void JumpingChangeClock()
{
    TChangeProgress::Clock = [now = qint64(0)]() mutable { return now += 100; };
}

bool ProgressShows()
{
    return qobject_cast<TCancelDlg*>(QApplication::activeModalWidget()) != nullptr;
}

// A dialog or a message of the work shows.
bool WorkAsks()
{
    QWidget* modal = QApplication::activeModalWidget();
    return modal && !qobject_cast<TCancelDlg*>(modal) && LoopGuardCount() > 0;
}

std::function<bool()> Holds(const char* name)
{
    return [name] { return LoopGuardNames().contains(QString::fromLatin1(name)); };
}

// Runs act once what is asked for shows.
void WhenItShows(const std::function<QWidget*()>& shown, const std::function<void()>& act)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [shown, act, poll] {
        if (shown())
            act();
        else
            QTimer::singleShot(5, *poll);
    };
    QTimer::singleShot(0, *poll);
}

} // namespace

TEST_F(ProgramSessionEndTest, TheWindowClosesInOrderWhateverWaitsBelowTheSessionsEnd)
{
    struct TRow
    {
        const char* Name;
        std::function<QWidget*()> Shown;
        // Runs the command that waits; the document is modified and its file
        // was written by another program meanwhile.
        std::function<void(TOvEventHandler&)> Run;
    };
    const auto modal = [] { return QApplication::activeModalWidget(); };
    const std::vector<TRow> rows = {
        {"the Open dialog", modal, [](TOvEventHandler& d) { d.HandleEvent(nullptr, evOpenFileDialog); }},
        {"a message box", modal, [](TOvEventHandler& d) { d.HandleEvent(nullptr, evReloadDocument); }},
        {"a task dialog", modal, [](TOvEventHandler& d) { d.HandleEvent(nullptr, evCheckFileChanged); }},
        {"a menu", [] { return QApplication::activePopupWidget(); },
         [this](TOvEventHandler& d) {
             d.BeginEvent(evTabPopupDeferred);
             QMenu menu;
             menu.addAction(QStringLiteral("item"));
             menu.exec(Window->mapToGlobal(QPoint(20, 20)));
             d.EndEvent(evTabPopupDeferred);
         }},
        {"the progress window of a long command", modal,
         [this](TOvEventHandler& d) {
             // As a change of the whole text runs: in parts, the window's
             // events let in between them, until its Cancel.
             d.BeginEvent(evIncreaseIndent);
             TCancelDlg progress(Window.get());
             progress.setWindowModality(Qt::ApplicationModal);
             progress.show();
             QElapsedTimer clock;
             clock.start();
             while (!progress.Cancelled && clock.elapsed() < 5000)
                 QCoreApplication::processEvents();
             d.EndEvent(evIncreaseIndent);
         }},
    };
    TQtDialogService widgets;
    bool first = true;
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        if (!std::exchange(first, false)) {
            Stop();
            Start();
        }
        const QString path = Folders().Path(QStringLiteral("ending.txt"));
        ASSERT_TRUE(WriteEndingFile(path, "on disk"));
        TBrnCustomMemo* editor = Open(path);
        ASSERT_TRUE(editor);
        Type(QStringLiteral("typed"));
        ASSERT_TRUE(WriteEndingFile(path, "written by another program"));
        // The real dialogs from here on: they wait in loops of their own.
        const TScopedDialogService use(&widgets);

        // The close frees what the command below goes on with: it comes
        // only once nothing waits below it.
        bool closedOverWhatWaits = false;
        Window->OnClosed = [&] {
            closedOverWhatWaits = Services->Dispatcher().NestingCount() > 0 || QApplication::activeModalWidget() ||
                                  QApplication::activePopupWidget();
        };
        bool ended = false;
        WhenItShows(row.Shown, [&] {
            ended = true;
            Window->EndSession(nullptr);
        });
        // Should the window not see to it, what waits ends all the same.
        QTimer rescue;
        rescue.setInterval(3000);
        QObject::connect(&rescue, &QTimer::timeout, [] {
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        rescue.start();
        row.Run(Services->Dispatcher());
        ASSERT_TRUE(ended);
        EXPECT_TRUE(QTest::qWaitFor([this] { return Window->Closed(); }, 3000));
        rescue.stop();
        EXPECT_FALSE(closedOverWhatWaits);
        EXPECT_FALSE(Window->isVisible());
        EXPECT_FALSE(QApplication::activeModalWidget());
        EXPECT_FALSE(QApplication::activePopupWidget());
        EXPECT_TRUE(Services->Dispatcher().State().ShuttingDown);
        EXPECT_EQ(Services->Dispatcher().NestingCount(), 0);
    }
}

// Work that lets the events run while it is on the stack, from every place
// that does: the end of the session (SIGTERM's path) and a close of the
// window come while it runs, as the events it lets through bring them. The
// work goes on with what the window's close frees once its loop returns: the
// window closes only once it has returned. The session's end cancels the
// work as the user would, and asks nothing; the close lets the work end (or
// ends a wait that could last) and then asks about the modified document.
TEST_F(ProgramSessionEndTest, TheWindowClosesOnlyOnceWorkThatLetsTheEventsRunHasReturned)
{
    TOvEventHandler* d = nullptr;
    const auto openLines = [this](int count, const QString& line) {
        const QString path = Folders().Path(QStringLiteral("lines%1.txt").arg(count));
        TBrnCustomMemo* editor = WriteLines(path, count, line) ? Open(path) : nullptr;
        if (editor) {
            // Parts of a few lines: every run crosses several.
            editor->ShiftPart = 16;
            editor->Memo().Document().SetUndoBatch(8);
            editor->Memo().SetReplacePart(16);
        }
        return editor;
    };
    const auto searchPage = [&d](int page, const QString& text) {
        d->HandleEvent(nullptr, evShowSearchPage, {.J1 = page});
        BrnSearchForm->FindCombo->setEditText(text);
    };
    // Lines for a change in parts, whose progress lets the events through
    // at its first look.
    const auto linesToChange = [&] {
        ASSERT_TRUE(openLines(400, QStringLiteral("line %1")));
        JumpingChangeClock();
    };
    const auto indentAll = [&d, this] {
        Editor()->Memo().SelectAll();
        d->HandleEvent(nullptr, evIncreaseIndent);
    };
    const QString big = Folders().Path(QStringLiteral("big.txt"));
    const QString folder = Folders().Path(QStringLiteral("tree"));
    const QString script = Folders().Path(QStringLiteral("tool.sh"));

    struct TWork
    {
        const char* Name;
        std::function<void()> Prepare; // documents, files, settings
        std::function<void()> Run; // the work, until it has returned
        std::function<bool()> Inside; // it lets the events run
        std::function<void(bool sessionEnds)> Left = {}; // what it left behind
    };
    const std::vector<TWork> works = {
        {"Replace All from its dialog",
         [&] {
             ASSERT_TRUE(openLines(600, QStringLiteral("%1 0")));
             searchPage(2, QStringLiteral("0"));
             BrnSearchForm->ReplaceField->setEditText(QStringLiteral("xy"));
             BrnSearchManager->ReplaceClock = [now = qint64(0)]() mutable { return now += 1000; };
         },
         [] { BrnSearchForm->OKBtnClick(); }, ProgressShows},
        {"Find from its dialog",
         [&] {
             ASSERT_TRUE(openLines(10, QStringLiteral("line %1")));
             searchPage(0, QStringLiteral("absent"));
         },
         [] { BrnSearchForm->OKBtnClick(); }, WorkAsks},
        {"Search in files",
         [&] {
             ASSERT_TRUE(QDir().mkpath(folder));
             for (int i = 0; i < 100; ++i)
                 ASSERT_TRUE(WriteLines(QDir(folder).filePath(QStringLiteral("f%1.txt").arg(i)), 50,
                                        QStringLiteral("needle %1")));
             searchPage(1, QStringLiteral("needle"));
             BrnSearchForm->SearchDirRadioBtn->setChecked(true);
             BrnSearchForm->FileFilterEdit->setText(QStringLiteral("*.txt"));
         },
         [&] { BrnSearchManager->SearchInFiles(folder); }, Holds("Search in files")},
        {"Sort", linesToChange, [&] { d->HandleEvent(nullptr, evSortAscending); }, Holds("Sort A-Z")},
        {"Indent", linesToChange, indentAll, ProgressShows},
        {"Undo in parts",
         [&] {
             ASSERT_TRUE(openLines(400, QStringLiteral("line %1")));
             indentAll();
             JumpingChangeClock();
         },
         [&] { d->HandleEvent(nullptr, evUndo); }, ProgressShows},
        {"Redo in parts",
         [&] {
             ASSERT_TRUE(openLines(400, QStringLiteral("line %1")));
             indentAll();
             d->HandleEvent(nullptr, evUndo);
             JumpingChangeClock();
         },
         [&] { d->HandleEvent(nullptr, evRedo); }, ProgressShows},
        {"Load", [&] { ASSERT_TRUE(WriteLines(big, 20000, QStringLiteral("a line of the big file %1"))); },
         [&] { d->HandleEvent(nullptr, evOpenFile, {.S = big}); }, Holds("Load or save")},
        {"Save",
         [&] {
             ASSERT_TRUE(openLines(10, QStringLiteral("line %1")));
             QStringList lines(20000, QStringLiteral("a line of the big text"));
             Editor()->Memo().SetText(lines.join(u'\n'));
         },
         [&] { d->HandleEvent(nullptr, evSaveDocument); }, Holds("Load or save")},
        // A print the session's end stops leaves no file; one the close
        // waits for is complete.
        {"Print layout",
         [&] {
             linesToChange();
             QDir(Folders().Path(QStringLiteral("printed"))).removeRecursively();
             ASSERT_TRUE(QDir().mkpath(Folders().Path(QStringLiteral("printed"))));
             BrnHilitManager->OnPreparePrinter = [this](QPrinter& printer) {
                 printer.setOutputFormat(QPrinter::PdfFormat);
                 printer.setOutputFileName(Folders().Path(QStringLiteral("printed/out.pdf")));
             };
         },
         [&] { d->HandleEvent(nullptr, evPrintDirect); }, Holds("Print"),
         [this](bool sessionEnds) {
             const QDir printed(Folders().Path(QStringLiteral("printed")));
             EXPECT_EQ(printed.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                       sessionEnds ? QStringList() : QStringList{QStringLiteral("out.pdf")});
         }},
        // The preview lays its pages out while it shows, in its own loop.
        {"Preview", linesToChange, [&] { d->HandleEvent(nullptr, evPrint); },
         [] { return qobject_cast<TPlusPrintPreview*>(QApplication::activeModalWidget()) != nullptr; }},
        {"Compare",
         [&] {
             TBrnCustomMemo* editor = openLines(600, QStringLiteral("left %1"));
             ASSERT_TRUE(editor);
             d->HandleViewEvent(nullptr, evSplitVertical);
             ASSERT_TRUE(Services->Pages().GetSplitMemo());
             // The same lines the other way round: a long search (lines
             // found on one side only would be set aside at once).
             QStringList right;
             for (int i = 600; i-- > 0;)
                 right << QStringLiteral("left %1").arg(i);
             Services->Pages().GetSplitMemo()->Memo().Lines().Assign(right);
         },
         [&] { d->HandleEvent(nullptr, evCompareDocuments); }, Holds("Compare")},
        // One line in ten changed: lines of one side only, which leave the
        // search nothing to walk; the comparison lets the events run as it
        // takes, hashes and numbers the lines.
        {"Compare of lines changed on one side",
         [&] {
             ASSERT_TRUE(openLines(600, QStringLiteral("left %1")));
             d->HandleViewEvent(nullptr, evSplitVertical);
             ASSERT_TRUE(Services->Pages().GetSplitMemo());
             QStringList right;
             for (int i = 0; i < 600; ++i)
                 right << QStringLiteral("left %1").arg(i) + (i % 10 == 3 ? QStringLiteral(" /*c*/") : QString());
             Services->Pages().GetSplitMemo()->Memo().Lines().Assign(right);
         },
         [&] { d->HandleEvent(nullptr, evCompareDocuments); }, Holds("Compare")},
        {"XML view",
         [&] { ASSERT_TRUE(openLines(100, QStringLiteral("<a>%1</a>")) != nullptr); },
         [&] { d->HandleViewEvent(nullptr, evToggleXMLPanel, {.I1 = 1}); }, [] { return LoopGuardCount() > 0; }},
        {"Spelling",
         [&] { ASSERT_TRUE(openLines(3, QStringLiteral("Thiss linne %1 is misspelt"))); },
         [&] { d->HandleEvent(nullptr, evSpellCheckDialog); }, WorkAsks},
        {"Tool", [&] { ASSERT_TRUE(WriteEndingFile(script, "sleep 30\n")); },
         [&] {
             TToolHandler tool;
             tool.RunBatchFile(script);
         },
         Holds("Tool")},
        {"Mail", [&] { d->HandleViewEvent(nullptr, evToggleMailPanel, {.I1 = 1}); },
         [this] { Window->MailStrip()->SMTPMailBtnClick(); }, WorkAsks},
    };

    bool first = true;
    for (const TWork& work : works) {
        for (const bool sessionEnds : {true, false}) {
            SCOPED_TRACE(std::string(work.Name) + (sessionEnds ? ", the session ends" : ", the window closes"));
            if (!std::exchange(first, false)) {
                Stop();
                Start();
            }
            d = &Services->Dispatcher();
            // A modified document: the close asks about it.
            ASSERT_TRUE(Editor());
            Editor()->Memo().setFocus();
            Type(QStringLiteral("typed"));
            ASSERT_TRUE(Editor()->Memo().Modified());
            work.Prepare();
            if (HasFatalFailure())
                return;
            // The real dialogs from here on: they wait in loops of their own.
            TClosingDialogs dialogs;
            const TScopedDialogService use(&dialogs);

            bool closedOverWork = false;
            Window->OnClosed = [&] {
                closedOverWork = LoopGuardCount() > 0 || d->NestingCount() > 0 || QApplication::activeModalWidget() ||
                                 QApplication::activePopupWidget();
            };
            // At the work's first turn of the events in which it shows.
            bool requested = false;
            bool endedAtOnce = true;
            QTimer trigger;
            trigger.setInterval(0);
            QObject::connect(&trigger, &QTimer::timeout, [&] {
                if (requested || !work.Inside())
                    return;
                requested = true;
                trigger.stop();
                if (sessionEnds) {
                    Window->EndSession(nullptr);
                    // The work is asked to end before the call returns.
                    const TLoopGuard* held = InnermostInputHold();
                    endedAtOnce = !held || held->Ended();
                }
                else if (ProgressShows())
                    Window->CloseRequestedWhileBlocked(); // as the window manager's reaches it
                else
                    Window->close(); // as the window manager's, the tray's Exit

            });
            // The user, once the close is asked for, answers what the work
            // still asks, and lets its progress run on.
            QTimer user;
            user.setInterval(30);
            QObject::connect(&user, &QTimer::timeout, [&] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (requested && !sessionEnds && dialog && !qobject_cast<TCancelDlg*>(dialog))
                    dialog->reject();
            });
            // Should the window not see to it, what waits ends all the same.
            QTimer rescue;
            rescue.setInterval(5000);
            QObject::connect(&rescue, &QTimer::timeout, [] {
                if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    dialog->reject();
            });
            trigger.start();
            user.start();
            rescue.start();
            work.Run();
            trigger.stop();
            TChangeProgress::Clock = nullptr;
            EXPECT_TRUE(requested) << "the work let no events run";
            EXPECT_TRUE(endedAtOnce);
            EXPECT_TRUE(QTest::qWaitFor([this] { return Window->Closed(); }, 5000));
            user.stop();
            rescue.stop();
            EXPECT_FALSE(closedOverWork);
            EXPECT_FALSE(Window->isVisible());
            EXPECT_EQ(LoopGuardCount(), 0);
            if (work.Left)
                work.Left(sessionEnds);
            if (sessionEnds) {
                EXPECT_EQ(dialogs.Questions, 0);
            } else {
                EXPECT_EQ(dialogs.Questions, 1);
                EXPECT_FALSE(dialogs.AskedOverWork);
            }
        }
    }
}

// While the progress window of an undo or a replace blocks the main window,
// the toolkit does not hand it the window manager's close: the program's
// watch of the X server hands it on. It waits for the work, which goes on to
// its end, and then runs, asking about the modified document as usual. (A
// click waits for the work in the input gate: the key tests on an X server
// click a tab's close button while work runs.)
TEST_F(ProgramSessionEndTest, ACloseAskedForWhileAProgressWindowBlocksTheWindowRunsOnceTheWorkIsOver)
{
    struct TWork
    {
        const char* Name;
        TEventId Id;
    };
    const TWork works[] = {{"Undo", evUndo}, {"Replace All from its dialog", evReplace}};
    bool first = true;
    for (const TWork& work : works) {
        {
            SCOPED_TRACE(work.Name);
            if (!std::exchange(first, false)) {
                Stop();
                Start();
            }
            TOvEventHandler& d = Services->Dispatcher();
            const QString path = Folders().Path(QStringLiteral("lines.txt"));
            ASSERT_TRUE(WriteLines(path, 400, QStringLiteral("line %1 0")));
            TBrnCustomMemo* editor = Open(path);
            ASSERT_TRUE(editor);
            editor->ShiftPart = 16;
            editor->Memo().Document().SetUndoBatch(8);
            editor->Memo().SetReplacePart(16);
            // Modified before the work and after it: the close asks.
            Type(QStringLiteral("typed"));
            if (work.Id == evUndo) {
                editor->Memo().SelectAll();
                d.HandleEvent(nullptr, evIncreaseIndent);
                ASSERT_TRUE(editor->Memo().CanUndo());
            } else {
                d.HandleEvent(nullptr, evShowSearchPage, {.J1 = 2});
                BrnSearchForm->FindCombo->setEditText(QStringLiteral("0"));
                BrnSearchForm->ReplaceField->setEditText(QStringLiteral("xy"));
                BrnSearchManager->ReplaceClock = [now = qint64(0)]() mutable { return now += 1000; };
            }
            const QString before = editor->Memo().Text();

            TClosingDialogs dialogs;
            const TScopedDialogService use(&dialogs);
            int blockedTurns = 0;
            int waitingDuringWork = 0;
            QTimer user;
            user.setInterval(0);
            QObject::connect(&user, &QTimer::timeout, [&] {
                // The message at the work's end is read and closed.
                QWidget* modal = QApplication::activeModalWidget();
                if (auto* message = qobject_cast<QDialog*>(modal); message && !qobject_cast<TCancelDlg*>(modal)) {
                    message->accept();
                    return;
                }
                if (!ProgressShows())
                    return;
                if (++blockedTurns == 1)
                    Window->CloseRequestedWhileBlocked();
                waitingDuringWork = Window->WaitingUserRequests();
            });
            user.start();
            JumpingChangeClock();
            if (work.Id == evUndo)
                d.HandleEvent(nullptr, evUndo);
            else
                BrnSearchForm->OKBtnClick();
            user.stop();
            TChangeProgress::Clock = nullptr;
            ASSERT_GT(blockedTurns, 1) << "the work ran to its end blocked by its progress";
            EXPECT_EQ(waitingDuringWork, 1);
            // The work ran to its end.
            EXPECT_NE(editor->Memo().Text(), before);
            EXPECT_EQ(dialogs.Questions, 0);

            // Then the request, with its question.
            EXPECT_TRUE(QTest::qWaitFor([this] { return Window->Closed(); }, 3000));
            EXPECT_EQ(dialogs.Questions, 1);
            EXPECT_FALSE(dialogs.AskedOverWork);
            EXPECT_EQ(Window->WaitingUserRequests(), 0);
        }
    }
}

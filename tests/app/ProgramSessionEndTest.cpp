// The end of the session (a log-off, a shutdown, SIGTERM) while something
// waits in an event loop of its own below it: a dialog, a message box, a
// task dialog, a menu, the progress window of a long command. The command
// that waits goes on once its loop returns, with what the window's close
// frees: the close waits for it, having cancelled what waits as the user
// would.

#include "ProgramFixture.h"

#include "platform/ui/CancelDlgU.h"
#include "platform/ui/QtDialogService.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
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

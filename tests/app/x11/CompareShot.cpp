// Starts the program on a real X server (run it under xvfb-run), opens the
// file named on the command line, splits the page vertically, puts an edited
// copy of the text into the split view and compares the two sides: the
// picture shows the coloured rows and the compare bar under the page. It is
// saved to the file named by ORVANTA_SHOT_FILE.

#include "app/commands/DocumentRoutines.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "app/entry/AppServices.h"
#include "app/entry/ProgramEntry.h"
#include "app/mainwindow/BrnMainFormU.h"
#include "editor/BrnCustomMemo.h"
#include "platform/memo/PlusMemo.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    static TOvEventHandler* dispatcher = nullptr;
    TProgramHooks hooks;
    hooks.ServicesReady = [](TAppServices& services) { dispatcher = &services.Dispatcher(); };
    hooks.WindowReady = [](TBrnMainForm& window) {
        window.move(0, 0);
        window.resize(1000, 700);
        QTimer::singleShot(1500, &window, [] {
            dispatcher->HandleViewEvent(nullptr, TEventId::evSplitVertical);
            IEditorAccess* main = dispatcher->Pages().MainEditor();
            IEditorAccess* split = dispatcher->Pages().SplitEditor();
            TBrnCustomMemo* left = main ? MemoOf(main->Object()) : nullptr;
            TBrnCustomMemo* right = split ? MemoOf(split->Object()) : nullptr;
            if (!left || !right) {
                std::fprintf(stderr, "no split view\n");
                return;
            }
            QStringList lines = left->Memo().Lines().ToStringList();
            // One line changed, one added, one removed.
            if (lines.size() > 8) {
                lines[2] = QStringLiteral("#include <string>");
                lines.insert(6, QStringLiteral("    int total = 0;"));
                lines.removeAt(9);
            }
            right->Memo().Lines().Assign(lines);
            dispatcher->HandleEvent(nullptr, TEventId::evCompareDocuments);
        });
        QTimer::singleShot(3000, &window, [&window] {
            const QString file = qEnvironmentVariable("ORVANTA_SHOT_FILE", QStringLiteral("compare.png"));
            const bool saved = window.screen()->grabWindow(0).save(file);
            std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(file));
            QCoreApplication::exit(saved ? 0 : 1);
        });
    };
    return OrvantaMain(argc, argv, hooks);
}

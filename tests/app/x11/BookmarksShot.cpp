// Starts the program on a real X server (run it under xvfb-run), opens the
// file named on the command line, sets bookmarks 1 and 3 as Ctrl+Shift+1 and
// Ctrl+Shift+3 would, shows the "BookMarks" panel and saves a picture of the
// screen to the file named by ORVANTA_SHOT_FILE, then closes the program.

#include "app/dispatch/OvEventHandlerU.h"
#include "app/entry/AppServices.h"
#include "app/entry/ProgramEntry.h"
#include "app/mainwindow/BrnMainFormU.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "editor/BrnCustomMemo.h"
#include "editor/BrnPlusGutter.h"
#include "editor/EditorPartMakers.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    TAppServices* services = nullptr;
    TProgramHooks hooks;
    hooks.ServicesReady = [&services](TAppServices& s) { services = &s; };
    hooks.WindowReady = [&services](TBrnMainForm& window) {
        window.move(0, 0);
        window.resize(960, 640);
        QTimer::singleShot(1500, &window, [&window, &services] {
            TBrnCustomMemo* editor = services ? services->Pages().GetMainMemo() : nullptr;
            if (!editor)
                return;
            TCustomPlusMemo& memo = editor->Memo();
            for (const auto& [number, paragraph] : {std::pair{1, 2}, std::pair{3, 5}}) {
                const qsizetype at = memo.Document().OffsetOf({paragraph, 0});
                memo.SetSelStart(at);
                GutterOf(*editor)->ToggleBookmarkAtCaret(at, number);
            }
            if (window.BookMarksDP) {
                window.dxBottomDockSite->SetShown(true);
                window.BookMarksDP->Activate();
            }
            services->Dispatcher().HandleViewEvent(nullptr, TEventId::evShowBookmarks);
        });
        QTimer::singleShot(3000, &window, [&window] {
            const QString file = qEnvironmentVariable("ORVANTA_SHOT_FILE", QStringLiteral("bookmarks.png"));
            const bool saved = window.screen()->grabWindow(0).save(file);
            std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(file));
            QCoreApplication::exit(saved ? 0 : 1);
        });
    };
    return OrvantaMain(argc, argv, hooks);
}

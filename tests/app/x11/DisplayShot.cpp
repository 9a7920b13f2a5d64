// Starts the program on a real X server (run it under xvfb-run), opens the
// file named on the command line, splits the page (the Split Bar comes with
// it), switches white space on (what it shows follows the preferences for
// blanks, tabs and line ends) and opens the font selector, and saves a
// picture of the screen to the file named by ORVANTA_SHOT_FILE; then closes
// the program, which must not trip over the open selector.

#include "app/dispatch/OvEventHandlerU.h"
#include "app/entry/AppServices.h"
#include "app/entry/ProgramEntry.h"
#include "app/mainwindow/BrnMainFormU.h"
#include "editor/EditorPrefs.h"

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
            dispatcher->HandleViewEvent(nullptr, TEventId::evSplitHorizontal);
            EditorPrefs().ShowWhiteSpace = true;
            dispatcher->HandleViewEvent(nullptr, TEventId::evApplyShowWhiteSpace);
            dispatcher->HandleViewEvent(nullptr, TEventId::evShowFontSelector, {.I1 = 1});
        });
        QTimer::singleShot(3000, &window, [&window] {
            const QString file = qEnvironmentVariable("ORVANTA_SHOT_FILE", QStringLiteral("display.png"));
            const bool saved = window.screen()->grabWindow(0).save(file);
            std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(file));
            QCoreApplication::exit(saved ? 0 : 1);
        });
    };
    return OrvantaMain(argc, argv, hooks);
}

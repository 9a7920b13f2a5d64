// Starts the program on a real X server (run it under xvfb-run), opens the
// file named on the command line and three new documents, gives the tab
// strip right-ramped tabs in a preset of colours (left-and-right ramps at
// the bottom of the pages with ORVANTA_SHOT_TABS_BOTTOM set) and saves a
// picture of the screen to the file named by ORVANTA_SHOT_FILE.

#include "app/dispatch/OvEventHandlerU.h"
#include "app/entry/AppServices.h"
#include "app/entry/ProgramEntry.h"
#include "app/mainwindow/BrnMainFormU.h"
#include "core/settings/PreferencesHandlerU.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FakeDialogService.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    TFakeDialogService dialogs;
    TScopedDialogService useDialogs(&dialogs);
    TAppServices* services = nullptr;
    TProgramHooks hooks;
    hooks.ServicesReady = [&services](TAppServices& s) { services = &s; };
    hooks.WindowReady = [&services](TBrnMainForm& window) {
        window.move(0, 0);
        window.resize(960, 640);
        QTimer::singleShot(1500, &window, [&services] {
            if (!services || !GeneralPrefs)
                return;
            TOvEventHandler& d = services->Dispatcher();
            for (int i = 0; i < 3; ++i)
                d.HandleEvent(nullptr, TEventId::evNewDocument, {.J1 = 1});
            const bool bottom = qEnvironmentVariableIsSet("ORVANTA_SHOT_TABS_BOTTOM");
            GeneralPrefs->TabAlignmentIndex = bottom ? 1 : 0;
            GeneralPrefs->TabShapeIndex = bottom ? 3 : 1;
            GeneralPrefs->TabThemeIndex = bottom ? 0 : 5;
            d.HandleViewEvent(nullptr, TEventId::evApplyLayoutStyle);
        });
        QTimer::singleShot(3000, &window, [&window] {
            const QString file = qEnvironmentVariable("ORVANTA_SHOT_FILE", QStringLiteral("themes.png"));
            const bool saved = window.screen()->grabWindow(0).save(file);
            std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(file));
            QCoreApplication::exit(saved ? 0 : 1);
        });
    };
    return OrvantaMain(argc, argv, hooks);
}

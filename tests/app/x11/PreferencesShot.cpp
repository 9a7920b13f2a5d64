// Starts the program on a real X server (run it under xvfb-run), opens the
// file named on the command line, opens the preferences dialog of the dialog
// library on its Editor page and saves a picture of the screen to the file
// named by ORVANTA_SHOT_FILE; then closes the dialog and the program.

#include "app/dispatch/OvEventHandlerU.h"
#include "app/entry/AppServices.h"
#include "app/entry/ProgramEntry.h"
#include "app/mainwindow/BrnMainFormU.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FakeDialogService.h"

#include <QApplication>
#include <QDialog>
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
            if (services)
                services->Dispatcher().HandleEvent(nullptr, TEventId::evShowPreferences, {.J1 = 1});
        });
        QTimer::singleShot(3500, &window, [&window] {
            const QString file = qEnvironmentVariable("ORVANTA_SHOT_FILE", QStringLiteral("preferences.png"));
            QWidget* modal = QApplication::activeModalWidget();
            const bool saved = modal && window.screen()->grabWindow(0).save(file);
            std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(file));
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            QTimer::singleShot(0, [saved] { QCoreApplication::exit(saved ? 0 : 1); });
        });
    };
    return OrvantaMain(argc, argv, hooks);
}

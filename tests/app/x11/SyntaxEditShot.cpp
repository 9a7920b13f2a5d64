// Starts the program on a real X server (run it under xvfb-run), opens the
// file named on the command line and opens the syntax editor for its class
// from brnSyntaxEdit.so; saves a picture of the screen to the file named by
// ORVANTA_SHOT_FILE, closes the form with Cancel and ends the program.

#include "app/dispatch/OvEventHandlerU.h"
#include "app/entry/AppServices.h"
#include "app/entry/ProgramEntry.h"
#include "app/mainwindow/BrnMainFormU.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FakeDialogService.h"

#include <QApplication>
#include <QDialog>
#include <QPixmap>
#include <QPushButton>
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
        QTimer::singleShot(3500, &window, [&window] {
            const QString file = qEnvironmentVariable("ORVANTA_SHOT_FILE", QStringLiteral("syntaxedit.png"));
            const bool saved = window.screen()->grabWindow(0).save(file);
            std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(file));
            if (auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                if (auto* cancel = form->findChild<QPushButton*>(QStringLiteral("cancelBtn")))
                    cancel->click();
            QTimer::singleShot(0, [saved] { QCoreApplication::exit(saved ? 0 : 1); });
        });
        // The form runs modally inside this call until the picture is taken.
        QTimer::singleShot(1500, &window, [&services] {
            if (services)
                services->Dispatcher().HandleEvent(nullptr, TEventId::evEditSyntax);
        });
    };
    return OrvantaMain(argc, argv, hooks);
}

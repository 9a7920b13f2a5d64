// Starts the program on a real X server (run it under xvfb-run), opens the
// file named on the command line, opens the dialog library's lookup table,
// turns it to the characters 128-159 and saves a picture of the screen to the
// file named by ORVANTA_SHOT_FILE; then closes the window and the program.

#include "app/dispatch/OvEventHandlerU.h"
#include "app/entry/AppServices.h"
#include "app/entry/ProgramEntry.h"
#include "app/mainwindow/BrnMainFormU.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FakeDialogService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>

namespace {

QWidget* LookupTable()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("AsciiForm") && widget->isVisible())
            return widget;
    return nullptr;
}

} // namespace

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
                services->Dispatcher().HandleEvent(nullptr, TEventId::evShowAsciiTable);
            if (QWidget* table = LookupTable()) {
                table->move(180, 120);
                // From page 1 to page 5: the first codes above 127.
                if (auto* next = table->findChild<QAbstractButton*>(QStringLiteral("NextBtn")))
                    for (int i = 0; i < 4; ++i)
                        next->click();
            }
        });
        QTimer::singleShot(3500, &window, [&window] {
            const QString file = qEnvironmentVariable("ORVANTA_SHOT_FILE", QStringLiteral("asciitable.png"));
            QWidget* table = LookupTable();
            const bool saved = table && window.screen()->grabWindow(0).save(file);
            std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(file));
            if (table)
                table->close();
            QTimer::singleShot(0, [saved] { QCoreApplication::exit(saved ? 0 : 1); });
        });
    };
    return OrvantaMain(argc, argv, hooks);
}

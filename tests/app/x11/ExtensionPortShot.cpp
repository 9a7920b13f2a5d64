// Starts the program on a real X server (run it under xvfb-run), opens the
// file named on the command line, and then acts as an outside extension
// would: it gets the program's port by class id, opens a new ANSI document,
// fills it through SetDocLines and sets the status text. It saves a picture of
// the screen to the file named by ORVANTA_SHOT_FILE and closes the program.

#include "app/entry/ProgramEntry.h"
#include "core/dispatch/Orvanta_TLB.h"
#include "app/mainwindow/BrnMainFormU.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    TProgramHooks hooks;
    hooks.WindowReady = [](TBrnMainForm& window) {
        window.move(0, 0);
        window.resize(960, 640);
        QTimer::singleShot(1500, &window, [] {
            ComPtr<IBrnExtensionPort> port;
            if (FAILED(CoCreateInstance(CLASS_BrnExtensionPort, &port))) {
                std::fprintf(stderr, "the program serves no port\n");
                return;
            }
            int32_t value = 0;
            port->NewDocAnsi(TBstr(u"From an extension").Get(), &value);
            const TVariant lines = TVariant::FromBytes("Written by an extension through the port.\r\n"
                                                       "Second line, as code-page bytes.\r\n");
            port->SetDocLines(lines.Get(), &value);
        });
        // Status messages go after a while: this one is set just before the picture.
        QTimer::singleShot(2700, &window, [] {
            ComPtr<IBrnExtensionPort> port;
            if (FAILED(CoCreateInstance(CLASS_BrnExtensionPort, &port)))
                return;
            int32_t value = 0;
            BSTR previous = nullptr;
            port->SetStatusbarText(TBstr(u"Status text set by an extension").Get(), &previous, &value);
            SysFreeString(previous);
        });
        QTimer::singleShot(3000, &window, [&window] {
            const QString file = qEnvironmentVariable("ORVANTA_SHOT_FILE", QStringLiteral("extport.png"));
            const bool saved = window.screen()->grabWindow(0).save(file);
            std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(file));
            QCoreApplication::exit(saved ? 0 : 1);
        });
    };
    return OrvantaMain(argc, argv, hooks);
}

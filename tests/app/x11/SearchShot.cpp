// Starts the program on a real X server (run it under xvfb-run), opens the
// file named on the command line, finds a text in it (the hit is selected and
// its line marked), opens the search dialog on its Replace page over it and
// saves a picture of the screen to the file named by ORVANTA_SHOT_FILE, then
// closes the program.

#include "app/dispatch/OvEventHandlerU.h"
#include "app/entry/AppServices.h"
#include "app/entry/ProgramEntry.h"
#include "app/mainwindow/BrnMainFormU.h"
#include "tools/search/BrnSearchU.h"

#include <QComboBox>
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
        window.resize(960, 640);
        QTimer::singleShot(1500, &window, [] {
            TSearchRequest request;
            request.FindText = QStringLiteral("cout");
            request.ShowMessages = true;
            dispatcher->HandleSearchEvent(nullptr, TEventId::evFind, request);
            dispatcher->HandleEvent(nullptr, TEventId::evShowSearchPage, {.J1 = 2});
            if (BrnSearchForm) {
                BrnSearchForm->move(420, 260);
                BrnSearchForm->FindCombo->setEditText(QStringLiteral("cout"));
                BrnSearchForm->ReplaceField->setEditText(QStringLiteral("cerr"));
            }
        });
        QTimer::singleShot(3000, &window, [&window] {
            const QString file = qEnvironmentVariable("ORVANTA_SHOT_FILE", QStringLiteral("search.png"));
            const bool saved = window.screen()->grabWindow(0).save(file);
            std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(file));
            QCoreApplication::exit(saved ? 0 : 1);
        });
    };
    return OrvantaMain(argc, argv, hooks);
}

// Starts the program on a real X server (run it under xvfb-run), opens the
// file named on the command line, searches it from the search dialog's
// Search in Files page and saves a picture of the screen to the file named
// by ORVANTA_SHOT_FILE while the hits stand in the results panel and the
// progress window is still up; then closes the program.

#include "app/dispatch/OvEventHandlerU.h"
#include "app/entry/AppServices.h"
#include "app/entry/ProgramEntry.h"
#include "app/mainwindow/BrnMainFormU.h"
#include "platform/ui/CancelDlgU.h"
#include "tools/search/BrnSearchManager.h"
#include "tools/search/BrnSearchU.h"
#include "tools/search/SearchResultFrameU.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QPixmap>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTreeWidget>
#include <QThread>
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
        QTimer::singleShot(1500, &window, [&window] {
            dispatcher->HandleEvent(nullptr, TEventId::evShowSearchPage, {.J1 = 1});
            if (!BrnSearchForm || !BrnSearchManager) {
                QCoreApplication::exit(1);
                return;
            }
            static bool saved = false;
            BrnSearchManager->OnHitsShown = [&window](TCancelDlg& dialog, int) {
                if (saved)
                    return;
                dialog.move(640, 120);
                if (window.SearchResultFrame)
                    window.SearchResultFrame->ResultTreeView->expandAll();
                for (int i = 0; i < 10; ++i) {
                    QCoreApplication::processEvents();
                    QThread::msleep(30);
                }
                const QString file = qEnvironmentVariable("ORVANTA_SHOT_FILE", QStringLiteral("searchinfiles.png"));
                saved = window.screen()->grabWindow(0).save(file);
                std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(file));
            };
            BrnSearchForm->FindCombo->setEditText(QStringLiteral("in"));
            BrnSearchForm->searchCurrentFileBtn->setChecked(true);
            BrnSearchForm->ComplexExCB->setChecked(false);
            BrnSearchForm->OKBtnClick();
            QCoreApplication::exit(saved ? 0 : 1);
        });
    };
    return OrvantaMain(argc, argv, hooks);
}

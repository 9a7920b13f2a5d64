// Starts the program on a real X server (run it under xvfb-run), opens the
// file named on the command line and saves a picture of the screen to the
// file named by ORVANTA_SHOT_FILE, then closes the program. ORVANTA_SHOT_LINE_NUMBERS
// shows the line numbers instead of an open menu; ORVANTA_SHOT_BULLETS shows
// the circular progress in the status bar and the bullet drop-down open.

#include "app/dispatch/OvEventHandlerU.h"
#include "app/entry/AppServices.h"
#include "app/entry/ProgramEntry.h"
#include "app/mainwindow/BrnMainFormU.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "app/pages/TabSetHandlerU.h"
#include "editor/BrnCustomMemo.h"

#include "platform/ui/BarManager.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QFileInfo>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cstdio>

namespace {

TOvEventHandler* g_dispatcher = nullptr;

// The progress as a load shows it, and the bullet drop-down opened under its
// tool button.
void ShowProgressAndBullets(TBrnMainForm& window)
{
    if (g_dispatcher)
        g_dispatcher->HandleEvent(nullptr, TEventId::evShowProgress, {.S = QStringLiteral("Loading...")});
    TBarManager& bars = window.Bars();
    QMenu* menu = bars.Popup(QStringLiteral("dxBulletDropDown"));
    QAction* button = bars.Item(QStringLiteral("dxBulletToggleBtn"));
    if (!menu || !button)
        return;
    QPoint at = window.mapToGlobal(QPoint(300, 80));
    for (QToolBar* bar : window.findChildren<QToolBar*>())
        if (bar->isVisible())
            if (auto* tool = qobject_cast<QToolButton*>(bar->widgetForAction(button))) {
                at = tool->mapToGlobal(QPoint(0, tool->height()));
                break;
            }
    menu->popup(at);
}

} // namespace

int main(int argc, char* argv[])
{
    TProgramHooks hooks;
    hooks.ServicesReady = [](TAppServices& services) {
        g_dispatcher = &services.Dispatcher();
        // Until the document commands are there, a file opens in a plain
        // Unicode page.
        if (services.Dispatcher().Commands().FindMain(TEventId::evOpenFile))
            return;
        TAppServices* s = &services;
        services.Dispatcher().Commands().ReplaceMain(
            TEventId::evOpenFile, [s](TOvEventHandler&, QObject*, TEventId, TMainArgs& a) {
                s->Tabs().InsertTab(s->WindowLink().TopPanel(), QFileInfo(a.S).fileName(), pkUnicode);
                auto* page = qobject_cast<TEditorParentFrm*>(s->Pages().PageViaTag(NewPageTag));
                if (!page || !page->MainEditor() || !page->MainEditor()->LoadFile(a.S, 5))
                    return 2;
                return 0;
            });
    };
    hooks.WindowReady = [](TBrnMainForm& window) {
        window.move(0, 0);
        window.resize(960, 640);
        // With ORVANTA_SHOT_LINE_NUMBERS set, the line numbers are switched
        // on with the window's button; otherwise the View menu is opened
        // under its title, to show the menus as well.
        const bool lineNumbers = qEnvironmentVariableIsSet("ORVANTA_SHOT_LINE_NUMBERS");
        const bool bullets = qEnvironmentVariableIsSet("ORVANTA_SHOT_BULLETS");
        QTimer::singleShot(2000, &window, [&window, lineNumbers, bullets] {
            TBarManager& bars = window.Bars();
            if (bullets) {
                ShowProgressAndBullets(window);
                return;
            }
            if (lineNumbers) {
                bars.Click(QStringLiteral("LineNoToolBtn"));
                return;
            }
            QMenuBar* bar = bars.MainMenu();
            QMenu* view = bars.Popup(QStringLiteral("ViewMenu"));
            if (!bar || !view)
                return;
            for (QAction* action : bar->actions())
                if (action->menu() == view || action->text() == view->title()) {
                    bar->setActiveAction(action);
                    return;
                }
            view->popup(bar->mapToGlobal(QPoint(150, bar->height())));
        });
        QTimer::singleShot(3000, &window, [&window] {
            const QString file = qEnvironmentVariable("ORVANTA_SHOT_FILE", QStringLiteral("mainwindow.png"));
            const bool saved = window.screen()->grabWindow(0).save(file);
            std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(file));
            QCoreApplication::exit(saved ? 0 : 1);
        });
    };
    return OrvantaMain(argc, argv, hooks);
}

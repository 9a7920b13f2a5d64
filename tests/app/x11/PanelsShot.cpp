// Starts the program on a real X server (run it under xvfb-run) and saves a
// picture of its docked panels to the file named by ORVANTA_SHOT_FILE: an XML
// document parsed in the "Parsed XML" panel, the clipboard history holding a
// copied text and a copied picture floating beside it, the Output panel at the bottom
// and right-ramped tabs above the pages.

#include "app/dispatch/OvEventHandlerU.h"
#include "app/entry/AppServices.h"
#include "app/entry/ProgramEntry.h"
#include "app/mainwindow/BrnMainFormU.h"
#include "app/shared/DockSites.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "core/settings/PreferencesHandlerU.h"
#include "editor/BrnCustomMemo.h"
#include "platform/memo/PlusMemo.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FakeDialogService.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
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
        window.resize(1010, 740);
        QTimer::singleShot(1500, &window, [&services, &window] {
            if (!services || !GeneralPrefs)
                return;
            TOvEventHandler& d = services->Dispatcher();
            for (int i = 0; i < 2; ++i)
                d.HandleEvent(nullptr, TEventId::evNewDocument, {.J1 = 1});
            if (TBrnCustomMemo* editor = services->Pages().GetMainMemo())
                editor->Memo().SetText(QStringLiteral(
                    "<?xml version=\"1.0\"?>\n<library name=\"town\">\n  <book id=\"1\" lang=\"en\">\n"
                    "    <title>Rivers</title>\n    <author>A. Writer</author>\n  </book>\n"
                    "  <book id=\"2\">\n    <title>Hills</title>\n  </book>\n</library>\n"));
            GeneralPrefs->TabAlignmentIndex = 0;
            GeneralPrefs->TabShapeIndex = 1;
            GeneralPrefs->TabThemeIndex = 5;
            d.HandleViewEvent(nullptr, TEventId::evApplyLayoutStyle);

            // Two copies of our own reach the history.
            GeneralPrefs->WebOwnCLipboard = true;
            QGuiApplication::clipboard()->setText(QStringLiteral("A copied line of text"));
            QImage picture(320, 200, QImage::Format_RGB32);
            picture.fill(QColor(0x2e, 0x7d, 0x32));
            QPainter painter(&picture);
            painter.fillRect(40, 40, 120, 80, QColor(0xff, 0xc1, 0x07));
            painter.end();
            QGuiApplication::clipboard()->setImage(picture);

            d.HandleViewEvent(nullptr, TEventId::evShowBottomPanel, {.J1 = 1});
            d.HandleViewEvent(nullptr, TEventId::evToggleXMLPanel, {.I1 = 1});
            d.HandleViewEvent(nullptr, TEventId::evToggleXMLPanel, {.I1 = 1});
            // The history floats beside the XML tree, as its panel may.
            window.ShowClipboardPanel();
            window.dxClipboardDockPanel->setFloating(true);
            window.dxClipboardDockPanel->setGeometry(340, 250, 320, 260);
            d.HandleViewEvent(nullptr, TEventId::evToggleXMLPanel, {.I1 = 1});
        });
        QTimer::singleShot(3500, &window, [&window] {
            const QString file = qEnvironmentVariable("ORVANTA_SHOT_FILE", QStringLiteral("panels.png"));
            const bool saved = window.screen()->grabWindow(0).save(file);
            std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(file));
            QCoreApplication::exit(saved ? 0 : 1);
        });
    };
    return OrvantaMain(argc, argv, hooks);
}

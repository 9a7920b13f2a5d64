// Starts the program on a real X server (run it under xvfb-run), opens the
// file named on the command line and opens the syntax editor for its class
// from brnSyntaxEdit.so; saves a picture of the screen to the file named by
// ORVANTA_SHOT_FILE, closes the form with Cancel and ends the program.
// With ORVANTA_SHOT_SYNTAX_HTML set it opens an HTML page beside the file
// instead and shows the form's " Misc.  " sub-page with the HTML styles.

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
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <vector>

int main(int argc, char* argv[])
{
    const bool htmlMisc = qEnvironmentVariableIsSet("ORVANTA_SHOT_SYNTAX_HTML");
    QByteArray htmlFile;
    std::vector<char*> args(argv, argv + argc + 1);
    if (htmlMisc && argc > 1) {
        htmlFile = QFile::encodeName(QFileInfo(QFile::decodeName(argv[1])).dir().filePath(QStringLiteral("sample.html")));
        QFile page(QFile::decodeName(htmlFile));
        if (page.open(QIODevice::WriteOnly))
            page.write("<html>\n<body>\n<p class=\"note\">A page</p>\n</body>\n</html>\n");
        args[1] = htmlFile.data();
    }
    argv = args.data();
    TFakeDialogService dialogs;
    TScopedDialogService useDialogs(&dialogs);
    TAppServices* services = nullptr;
    TProgramHooks hooks;
    hooks.ServicesReady = [&services](TAppServices& s) { services = &s; };
    hooks.WindowReady = [&services, htmlMisc](TBrnMainForm& window) {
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
        if (htmlMisc)
            QTimer::singleShot(2500, &window, [] {
                if (auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    if (auto* pages = form->findChild<QTabWidget*>(QStringLiteral("XMLSyntaxPageControl")))
                        pages->setCurrentIndex(2);
            });
        // The form runs modally inside this call until the picture is taken.
        QTimer::singleShot(1500, &window, [&services] {
            if (services)
                services->Dispatcher().HandleEvent(nullptr, TEventId::evEditSyntax);
        });
    };
    return OrvantaMain(argc, argv, hooks);
}

// Starts the program on a real X server (run it under xvfb-run), opens the
// file named on the command line, writes a project of three files beside it
// and opens it into the Projects panel, shows the procedure bar over the
// document with its list dropped down, and saves a picture of the screen to
// the file named by ORVANTA_SHOT_FILE.

#include "app/dispatch/OvEventHandlerU.h"
#include "app/entry/AppServices.h"
#include "app/entry/ProgramEntry.h"
#include "app/mainwindow/BrnMainFormU.h"
#include "tools/projects/ProjectIntf.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    static TOvEventHandler* dispatcher = nullptr;
    static QString sample = argc > 1 ? QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath() : QString();
    TProgramHooks hooks;
    hooks.ServicesReady = [](TAppServices& services) { dispatcher = &services.Dispatcher(); };
    hooks.WindowReady = [](TBrnMainForm& window) {
        window.move(0, 0);
        window.resize(1000, 700);
        QTimer::singleShot(1500, &window, [&window] {
            const QString folder = QFileInfo(sample).absolutePath();
            QStringList files = {sample};
            for (const char* name : {"helpers.cpp", "readme.txt"}) {
                QFile file(folder + u'/' + QLatin1String(name));
                if (file.open(QIODevice::WriteOnly))
                    file.write("// part of the sample project\n");
                files << file.fileName();
            }
            const QString project = folder + QStringLiteral("/Sample.ovp");
            WriteProjectFile(project, files);
            dispatcher->HandleEvent(nullptr, TEventId::evOpenProject, {.S = project, .I2 = 1});
            dispatcher->HandleEvent(nullptr, TEventId::evFocusEditor);
            dispatcher->HandleViewEvent(nullptr, TEventId::evToggleProcedureBar, {.I1 = 1, .I2 = 1});
            dispatcher->HandleEvent(nullptr, TEventId::evParseProcedures);
            if (auto* box = window.findChild<QComboBox*>(QStringLiteral("ProcBox")))
                box->showPopup();
        });
        QTimer::singleShot(3500, &window, [&window] {
            const QString file = qEnvironmentVariable("ORVANTA_SHOT_FILE", QStringLiteral("projects.png"));
            const bool saved = window.screen()->grabWindow(0).save(file);
            std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(file));
            QCoreApplication::exit(saved ? 0 : 1);
        });
    };
    return OrvantaMain(argc, argv, hooks);
}

// Starts the program on a real X server (run it under xvfb-run), opens the
// file named on the command line, starts a macro recording (the question
// answered No, so it records into a file of the data folder), types into
// the editor while it records and saves a picture of the screen to the file
// named by ORVANTA_SHOT_FILE, then stops the recording and closes the program.

#include "app/dispatch/OvEventHandlerU.h"
#include "app/entry/AppServices.h"
#include "app/entry/ProgramEntry.h"
#include "app/mainwindow/BrnMainFormU.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "core/routines/BrnRoutines.h"
#include "editor/BrnCustomMemo.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FakeDialogService.h"
#include "tools/macros/BrnMacroRecorder.h"
#include "app/mainwindow/StatusBarU.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdio>

Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);

int main(int argc, char* argv[])
{
    TFakeDialogService dialogs;
    TScopedDialogService useDialogs(&dialogs);
    TAppServices* services = nullptr;
    TProgramHooks hooks;
    hooks.ServicesReady = [&services](TAppServices& s) { services = &s; };
    hooks.WindowReady = [&services, &dialogs](TBrnMainForm& window) {
        window.move(0, 0);
        window.resize(960, 640);
        QTimer::singleShot(1500, &window, [&window, &services, &dialogs] {
            TBrnCustomMemo* editor = services ? services->Pages().GetMainMemo() : nullptr;
            if (!editor)
                return;
            // The tool strip holds the macro buttons.
            if (window.SeparatorPanel)
                window.SeparatorPanel->show();
            TMacroRecorder* recorder = window.GetMacroRecorder();
            recorder->SetFileName(services->Dispatcher().DataFolder() + QStringLiteral("Macros/shot.mcr"));
            dialogs.QueueMessageAnswer(mrNo);
            services->Dispatcher().HandleEvent(nullptr, TEventId::evMacroRecord);
            editor->Memo().setFocus();
            // Typed through the window system's entry, as the keyboard does.
            for (QChar c : QStringLiteral("// recorded")) {
                const int key = c.toUpper().unicode();
                qt_handleKeyEvent(window.windowHandle(), QEvent::KeyPress, key, {}, QString(c), false, 1);
                qt_handleKeyEvent(window.windowHandle(), QEvent::KeyRelease, key, {}, QString(c), false, 1);
            }
        });
        QTimer::singleShot(3000, &window, [&window, &services] {
            const QString file = qEnvironmentVariable("ORVANTA_SHOT_FILE", QStringLiteral("macros.png"));
            const bool saved = window.screen()->grabWindow(0).save(file);
            std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(file));
            if (services)
                services->Dispatcher().HandleEvent(nullptr, TEventId::evMacroStop);
            QCoreApplication::exit(saved ? 0 : 1);
        });
    };
    return OrvantaMain(argc, argv, hooks);
}

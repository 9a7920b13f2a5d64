// Starts the program on a real X server (run it under xvfb-run), opens the
// file named on the command line, gives its document class a tool that
// writes a few lines and a code template, runs the tool into the Output
// panel and then either drops the Tools menu down (ORVANTA_SHOT_TOOLS_MENU
// set) or shows the template popup at the caret, and saves a picture of the
// screen to the file named by ORVANTA_SHOT_FILE.

#include "app/commands/DocumentRoutines.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "app/entry/AppServices.h"
#include "app/entry/ProgramEntry.h"
#include "app/mainwindow/BrnMainFormU.h"
#include "core/docclasses/FileHandlerU.h"
#include "core/settings/SettingsRowsU.h"
#include "editor/BrnCustomMemo.h"
#include "platform/ini/IniFiles.h"
#include "platform/registry/Registry.h"
#include "platform/ui/BarManager.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>

// Sets up a tool and its templates, shows them and takes the picture in three one-shot timers, all
// started when the window is ready, so 1500, 2500 and 4000 ms count from the same moment. The gaps
// leave the event loop time to run the script and paint. The steps share only the dispatcher,
// stored by the services hook before any timer uses it. The exit code tells only whether the
// picture was saved.
int main(int argc, char* argv[])
{
    static TOvEventHandler* dispatcher = nullptr;
    TProgramHooks hooks;
    hooks.ServicesReady = [](TAppServices& services) { dispatcher = &services.Dispatcher(); };
    hooks.WindowReady = [](TBrnMainForm& window) {
        window.move(0, 0);
        window.resize(1000, 700);
        QTimer::singleShot(1500, &window, [&window] {
            IEditorAccess* access = dispatcher->Pages().MainEditor();
            TBrnCustomMemo* editor = access ? MemoOf(access->Object()) : nullptr;
            // Returning ends this step alone: the later timers still fire, and the last one ends
            // the program.
            if (!editor) {
                std::fprintf(stderr, "no editor\n");
                return;
            }
            const QString docClass = editor->DocClass;
            const QString script = dispatcher->DataFolder() + QStringLiteral("count.sh");
            QFile file(script);
            if (file.open(QIODevice::WriteOnly))
                file.write("#!/bin/sh\nfor i in 1 2 3 4 5; do echo \"counting $i of 5\"; done\n");
            // Closing flushes the script to disk and gives up the write handle, as Linux refuses
            // to execute a file still open for writing.
            file.close();
            // A newly created file has no execute bit; the owner's is added to the permissions it
            // already has.
            file.setPermissions(file.permissions() | QFileDevice::ExeUser);
            TRegistry reg;
            if (reg.OpenKey(kProductKey + QStringLiteral("Tools\\") + docClass, true))
                reg.WriteInteger(QStringLiteral("ToolCount"), 1);
            // The full path is given again, one level below the key that holds the count.
            if (reg.OpenKey(kProductKey + QStringLiteral("Tools\\") + docClass + QStringLiteral("\\Count"), true)) {
                reg.WriteString(QStringLiteral("Executable"), script);
                reg.WriteString(QStringLiteral("Shortcut"), QStringLiteral("F10"));
                reg.WriteBool(QStringLiteral("CatchOutput"), true);
            }
            TIniFile templates(TFileHandler(dispatcher->DataFolder()).GetTemplateFileName(docClass));
            templates.WriteString(QStringLiteral("for|counted loop"), QStringLiteral("Template"),
                                  QStringLiteral("for (int i = 0; i < |; ++i)"));
            templates.WriteString(QStringLiteral("if|condition"), QStringLiteral("Template"), QStringLiteral("if (|)"));
            // Comes after the registry writes and before the menu search, so that the new tool can
            // be found there.
            dispatcher->HandleViewEvent(nullptr, TEventId::evLoadClassTools);
            if (QMenu* menu = window.Bars().Popup(QStringLiteral("ToolsMenu")))
                for (QAction* action : menu->actions())
                    if (action->text().contains(QStringLiteral("Count")))
                        action->trigger();
        });
        QTimer::singleShot(2500, &window, [&window] {
            if (qEnvironmentVariableIsSet("ORVANTA_SHOT_TOOLS_MENU")) {
                // Unlike exec(), popup() returns at once, so this callback ends while the menu
                // stays open for the picture.
                if (QMenu* menu = window.Bars().Popup(QStringLiteral("ToolsMenu")))
                    menu->popup(window.mapToGlobal(QPoint(246, 30)));
            } else {
                // The editor takes the focus first, since the template popup belongs at its caret.
                dispatcher->HandleEvent(nullptr, TEventId::evFocusEditor);
                dispatcher->HandleEvent(nullptr, TEventId::evShowTemplates);
            }
        });
        QTimer::singleShot(4000, &window, [&window] {
            const QString file = qEnvironmentVariable("ORVANTA_SHOT_FILE", QStringLiteral("tools.png"));
            // Window id 0 grabs the whole screen, which takes in menus and popups that are windows
            // of their own.
            const bool saved = window.screen()->grabWindow(0).save(file);
            std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(file));
            QCoreApplication::exit(saved ? 0 : 1);
        });
    };
    return OrvantaMain(argc, argv, hooks);
}

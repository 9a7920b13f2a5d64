// Starts the program on a real X server (run it under xvfb-run), opens the
// file named on the command line and shows the mail strip expanded, with
// its fields filled in and the document ticked as the mail's body. The
// picture is saved to the file named by ORVANTA_SHOT_FILE.

#include "app/dispatch/OvEventHandlerU.h"
#include "app/entry/AppServices.h"
#include "app/entry/ProgramEntry.h"
#include "app/mainwindow/BrnMainFormU.h"
#include "tools/mail/MailFrameU.h"

#include <QCoreApplication>
#include <QLineEdit>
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
        window.resize(1000, 700);
        QTimer::singleShot(1500, &window, [&window] {
            dispatcher->HandleViewEvent(nullptr, TEventId::evToggleMailPanel);
            TMailFrame* frame = window.MailFrame_;
            if (!frame) {
                std::fprintf(stderr, "no mail strip\n");
                return;
            }
            frame->ExpandBtnClick();
            frame->ToEdit->setText(QStringLiteral("team@example.org"));
            frame->CCEdit->setText(QStringLiteral("lead@example.org"));
            frame->SubjectEdit->setText(QStringLiteral("The sample program"));
            dispatcher->HandleEvent(nullptr, TEventId::evSetMailAttachments,
                                    {.S = QStringLiteral("/home/user/notes.txt")});
            frame->SetChoice(mcDocumentAsText, true);
        });
        QTimer::singleShot(3000, &window, [&window] {
            const QString file = qEnvironmentVariable("ORVANTA_SHOT_FILE", QStringLiteral("mail.png"));
            const bool saved = window.screen()->grabWindow(0).save(file);
            std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(file));
            QCoreApplication::exit(saved ? 0 : 1);
        });
    };
    return OrvantaMain(argc, argv, hooks);
}

// Starts the program on a real X server (run it under xvfb-run), takes three
// captures (two pictures and the full screen), shows the "Sniplet Bar", the
// "SnapShots" panel and the thumbnail window, and saves a picture of the
// screen to the file named by ORVANTA_SHOT_FILE, then closes the program.

#include "app/commands/CaptureCommands.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "app/entry/AppServices.h"
#include "app/entry/ProgramEntry.h"
#include "app/mainwindow/BrnMainFormU.h"
#include "tools/sniplets/SnipletFrameU.h"
#include "tools/sniplets/SnipletHandlerU.h"
#include "tools/sniplets/ThumbnailFormU.h"

#include <QCoreApplication>
#include <QCursor>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <cstdio>

namespace {

QImage Sample(QColor from, QColor to)
{
    QImage picture(420, 260, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 420, 260);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(Qt::white);
    painter.drawEllipse(QPoint(210, 130), 90, 60);
    return picture;
}

} // namespace

int main(int argc, char* argv[])
{
    TAppServices* services = nullptr;
    TProgramHooks hooks;
    hooks.ServicesReady = [&services](TAppServices& s) { services = &s; };
    hooks.WindowReady = [&services](TBrnMainForm& window) {
        window.move(0, 0);
        window.resize(960, 640);
        QTimer::singleShot(1200, &window, [&services] {
            if (!services)
                return;
            // The pointer away from the panel, whose picture would open its preview.
            QCursor::setPos(1000, 750);
            TOvEventHandler& d = services->Dispatcher();
            TSnipletHandler& handler = SnipletHandlerOf(d);
            handler.Frame().AddPicture(Sample(QColor(30, 90, 200), QColor(240, 180, 40)));
            handler.Frame().AddPicture(Sample(QColor(20, 160, 90), QColor(200, 30, 90)));
            handler.FullScreenDelayMs = 10;
            d.HandleEvent(nullptr, TEventId::evSnapshotFullScreen);
        });
        QTimer::singleShot(2000, &window, [&services] {
            if (!services)
                return;
            TOvEventHandler& d = services->Dispatcher();
            d.HandleViewEvent(nullptr, TEventId::evToggleSnapshotBar, {.I1 = 1, .I2 = 1});
            d.HandleEvent(nullptr, TEventId::evSnapshotThumbnails);
            if (TThumbnailForm* thumbs = SnipletHandlerOf(d).ExistingThumbnails())
                thumbs->move(600, 420);
        });
        QTimer::singleShot(3200, &window, [&window] {
            const QString file = qEnvironmentVariable("ORVANTA_SHOT_FILE", QStringLiteral("sniplets.png"));
            const bool saved = window.screen()->grabWindow(0).save(file);
            std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(file));
            QCoreApplication::exit(saved ? 0 : 1);
        });
    };
    return OrvantaMain(argc, argv, hooks);
}

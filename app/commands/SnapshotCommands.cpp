// The snapshot commands: a clipboard or a chosen picture into the snapshot
// panel, the preview window and the region-capture frame.

#include "app/commands/SnapshotCommands.h"

#include "app/commands/Commands.h"
#include "app/dispatch/CommandTable.h"
#include "app/dispatch/OvEventHandlerU.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QVariant>

using enum TEventId;

namespace {

ISnapshotHost* g_host = nullptr;
TSnapshotHostProvider g_provider = nullptr;

// 30: the sender's picture, or without a sender the clipboard's when it holds
// a picture and no text, becomes a snapshot. Nothing here may fail the paste
// key it comes from: a clipboard held by another program is passed over.
int PasteImage(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs&)
{
    ISnapshotHost* host = SnapshotHostFor(d);
    if (!host)
        return 0;
    try {
        QImage picture;
        if (sender) {
            picture = SenderPicture(sender);
        } else if (const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
                   mime && mime->hasImage() && !mime->hasText()) {
            picture = qvariant_cast<QImage>(mime->imageData());
        }
        if (!picture.isNull())
            host->AddPicture(picture);
    } catch (...) {
    }
    return 0;
}

// 91: the sender's picture in the preview window.
int ShowImagePreview(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs&)
{
    if (ISnapshotHost* host = SnapshotHostFor(d)) {
        const QImage picture = SenderPicture(sender);
        if (!picture.isNull())
            host->ShowPreview(picture);
    }
    return 0;
}

int HideImagePreview(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    if (ISnapshotHost* host = SnapshotHostFor(d))
        host->HidePreview();
    return 0;
}

int CreateCaptureFrame(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    if (ISnapshotHost* host = SnapshotHostFor(d))
        host->CreateCaptureFrame();
    return 0;
}

} // namespace

void SetSnapshotHost(ISnapshotHost* host)
{
    g_host = host;
}

ISnapshotHost* SnapshotHost()
{
    return g_host;
}

void SetSnapshotHostProvider(TSnapshotHostProvider provider)
{
    g_provider = provider;
}

ISnapshotHost* SnapshotHostFor(TOvEventHandler& d)
{
    if (g_host)
        return g_host;
    return g_provider ? g_provider(d) : nullptr;
}

QImage SenderPicture(const QObject* sender)
{
    if (!sender)
        return {};
    const QVariant value = sender->property("picture");
    if (value.metaType() == QMetaType::fromType<QImage>())
        return value.value<QImage>();
    if (value.metaType() == QMetaType::fromType<QPixmap>())
        return value.value<QPixmap>().toImage();
    return {};
}

void RegisterSnapshotCommands(TCommandTable& table)
{
    table.AddMain(evPasteImage, PasteImage);
    table.AddMain(evShowImagePreview, ShowImagePreview);
    table.AddMain(evHideImagePreview, HideImagePreview);
    table.AddMain(evCreateCaptureFrame, CreateCaptureFrame);
}

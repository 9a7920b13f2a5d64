#pragma once
// What the snapshot commands reach: the snapshot panel, the preview window
// and the region-capture frame. The screen-capture tools provide them; while
// no host is set the commands do nothing.

class QImage;
class QObject;

class ISnapshotHost
{
public:
    virtual ~ISnapshotHost() = default;
    // The snapshot panel takes a picture as a new snapshot.
    virtual void AddPicture(const QImage& picture) = 0;
    // The preview window (made once, 238 x 180, on top) shows a picture.
    virtual void ShowPreview(const QImage& picture) = 0;
    // Hides the preview window when it is showing a preview.
    virtual void HidePreview() = 0;
    // Makes the region-capture frame unless it exists.
    virtual void CreateCaptureFrame() = 0;
    // Shows the snapshot panel, made on first use, in front of its dock site.
    virtual void ShowSnapshotPanel() {}
};

// Not owned; nullptr takes it away.
void SetSnapshotHost(ISnapshotHost* host);
ISnapshotHost* SnapshotHost();
// Where the commands find a host when none was set: the program's capture
// tool of the dispatcher.
class TOvEventHandler;
using TSnapshotHostProvider = ISnapshotHost* (*)(TOvEventHandler& d);
void SetSnapshotHostProvider(TSnapshotHostProvider provider);
// The host set, else the provider's; nullptr without either.
ISnapshotHost* SnapshotHostFor(TOvEventHandler& d);

// The picture a sender carries: its "picture" property (a QImage or QPixmap).
QImage SenderPicture(const QObject* sender);

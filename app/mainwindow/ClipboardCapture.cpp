#include "app/mainwindow/ClipboardCapture.h"

TClipboardEntry DecideClipboardCapture(const TClipboardChange& change)
{
    if (change.FirstActivation || change.Closing || change.Secret)
        return TClipboardEntry::None;
    if (!(change.OwnChange ? change.CaptureOwn : change.CaptureOutside))
        return TClipboardEntry::None;
    if (change.HasText)
        return TClipboardEntry::Text;
    if (change.HasImage)
        return TClipboardEntry::Picture;
    return TClipboardEntry::None;
}

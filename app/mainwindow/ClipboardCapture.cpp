/*
 * Sorts a clipboard change into text, picture or nothing by its flags alone, and tests clipboard
 * data for the hint that marks it secret.
 */
#include "app/mainwindow/ClipboardCapture.h"

#include <QMimeData>

TClipboardEntry DecideClipboardCapture(const TClipboardChange& change)
{
    if (change.FirstActivation || change.Closing || change.Secret)
        return TClipboardEntry::None;
    // Only the switch for the change's origin counts: an own change with CaptureOwn false is
    // dropped even if CaptureOutside is true.
    if (!(change.OwnChange ? change.CaptureOwn : change.CaptureOutside))
        return TClipboardEntry::None;
    // Text wins when the change carries a picture too.
    if (change.HasText)
        return TClipboardEntry::Text;
    if (change.HasImage)
        return TClipboardEntry::Picture;
    return TClipboardEntry::None;
}

// Null data or a missing hint gives false; case matters, so "Secret" does not count.
bool IsSecretClipboardData(const QMimeData* data)
{
    // Blanks around the value do not make marked data ordinary.
    return data && data->hasFormat(QLatin1String(kPasswordManagerHint)) &&
           data->data(QLatin1String(kPasswordManagerHint)).trimmed() == "secret";
}

#pragma once

// Whether a change of the system clipboard goes into the clipboard history.

class QMimeData;

enum class TClipboardEntry { None, Text, Picture };

struct TClipboardChange
{
    bool FirstActivation = false; // the window is still starting
    bool Closing = false;
    bool OwnChange = false; // this program put the data there
    bool HasText = false;
    bool HasImage = false;
    bool Secret = false; // a password manager marked the data as secret
    bool CaptureOwn = false; // the general preference "WebOwnCLipboard"
    bool CaptureOutside = false; // the general preference "WebOutsideCLipboard"
};

// Nothing while the window starts or closes, nothing secret; the program's
// own copies and other programs' copies each as their preference says; text
// before a picture.
TClipboardEntry DecideClipboardCapture(const TClipboardChange& change);

// Password managers mark what they copy with this type and the value
// "secret"; such data never enters the history, whatever the preferences.
inline constexpr const char* kPasswordManagerHint = "x-kde-passwordManagerHint";
bool IsSecretClipboardData(const QMimeData* data);

#pragma once

#include <QDateTime>
#include <QImage>
#include <QPoint>
#include <QString>

#include <vector>

// One button of the "Sniplet Bar".
struct TSnipletButton
{
    const char* Name; // the bar item's name
    const char* Caption; // also its hint
    int Event; // the dispatcher event it raises
    int Image; // index in the main window's image list
    bool Enabled; // when the bar is made
    bool BeginGroup;
    const char* ScreenTip;
    int HelpContext;
};

// The ten buttons, in order.
const std::vector<TSnipletButton>& SnipletBarButtons();

// What the snapshot handler and panel need of the program around them: the
// dispatcher's events and lists and the main window. Each call answers
// harmlessly while the program cannot serve it.
class ISnipletHost
{
public:
    virtual ~ISnipletHost() = default;
    // The temporary folder (ending in "/"), made when missing; empty when it
    // could not be made.
    virtual QString TempFolder() = 0;
    // The file goes when the program ends.
    virtual void AddTempFile(const QString& fileName) = 0;
    virtual QDateTime Now() { return QDateTime::currentDateTime(); }
    // Zips the quoted, comma-separated files; on 0 files holds the zip's name.
    virtual int ZipFiles(QString& files, const QString& baseName) = 0;
    // Appends the file to the mail panel's attachments.
    virtual void SetMailAttachments(const QString& fileName) = 0;
    // The chooser of programs to open a file with.
    virtual void OpenWith(const QString& fileName) = 0;
    // The "Sniplet Bar": whether the window has it, making it, and its
    // buttons' states by name.
    virtual bool SnipletBarExists() { return false; }
    virtual void MakeSnipletBar(const std::vector<TSnipletButton>&) {}
    virtual void SetBarButtonEnabled(const QString&, bool) {}
    // Brings the "SnapShots" panel forward.
    virtual void ActivateSnapshotPanel() {}
    // The hover preview (91, 92), the full view (62) and the image's menu.
    virtual void ShowPreview(const QImage&) {}
    virtual void HidePreview() {}
    virtual void ShowFullView() {}
    virtual void PopupImageMenu(QPoint) {}
    // The main window is closing: a region capture stops waiting.
    virtual bool MainWindowClosing() { return false; }
    // Restores the main window and brings it forward (after a grab of
    // another program's window).
    virtual void RestoreMainWindow() {}
};

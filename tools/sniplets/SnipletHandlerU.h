#pragma once

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <memory>

class IScreenGrabber;
class ISnipletHost;
class TSnipletFrame;
class TSnipletMeasurementFormEx;
class TThumbnailForm;

// Where SaveImage and SaveAllImages write, and in which format: the rules
// that make the typed name's extension follow the chosen filter (1 JPEG,
// 2 bitmap). appendExtension: a name without one gets the filter's
// (SaveImage); SaveAllImages keeps it bare.
struct TSaveTarget
{
    QString FileName;
    bool Jpeg = false;
};
TSaveTarget SaveTargetFor(const QString& typed, int filterIndex, bool appendExtension);

// The "hhnnssddmmyyyy" stamp of capture file names.
QString CaptureStamp(const QDateTime& time);

// Writes bytes to a new file folder + stem + extension, made exclusively:
// when the name is taken, "_1", "_2", ... go before the extension. The name
// written, or empty with error set.
QString WriteNewFile(const QString& folder, const QString& stem, const QString& extension, const QByteArray& bytes,
                     QString* error);

// The snapshot commands: grabs of the screen, of the foreground window's
// inside and of a marked region; captures from the clipboard; saving,
// printing, opening with another program, deleting, the full view and the
// thumbnails; attaching captures to a mail as a zip file; the "Sniplet Bar".
// Every command on the current capture does nothing without one.
class TSnipletHandler : public QObject
{
    Q_OBJECT

public:
    explicit TSnipletHandler(ISnipletHost& host);
    ~TSnipletHandler() override;

    // The "SnapShots" panel, made on first use.
    TSnipletFrame& Frame();
    TSnipletFrame* ExistingFrame() const { return m_frame; }
    // The grabber; nullptr for the program's.
    IScreenGrabber* Grabber = nullptr;
    // The waits before a full-screen and a client-area grab.
    int FullScreenDelayMs = 100;
    int ClientAreaDelayMs = 5000;
    bool GrabPending() const { return m_grabTimer.isActive(); }

    void GrabFullScreen();
    void GrabClientArea();
    void GrabSelection();
    // The clipboard's picture as a new capture; throws when it holds none.
    void PasteImage();
    void DeleteCurrentImage();
    void OpenImageWith();
    void SaveImage();
    void SaveAllImages();
    void PrintImage();
    void ShowFullView();
    void ShowThumbnails();
    bool AttachCurrentImage();
    bool AttachAllImages();
    void BuildSnipletBar();
    bool BarBuilt = false;

    // The capture frame and the preview window, each made once.
    TSnipletMeasurementFormEx& CaptureFrame();
    TSnipletMeasurementFormEx* ExistingCaptureFrame() const { return m_captureFrame.get(); }
    void ShowPreview(const QImage& picture);
    void HidePreview();
    TSnipletMeasurementFormEx* ExistingPreview() const { return m_preview.get(); }
    TThumbnailForm* ExistingThumbnails() const { return m_thumbnails.get(); }

private:
    IScreenGrabber& UsedGrabber();
    void StartGrab(int mode, int delayMs);
    // The temporary folder, or empty after saying it could not be made.
    QString TempFolderOrReport();
    // Asks the format of an attachment (jpeg on Yes); the temporary folder,
    // or empty when the user cancels or no folder can be made.
    QString AttachFolder(const QString& question, bool& jpeg);
    bool ZipAndAttach(const QStringList& files);
    void ShowFullViewOf(const QImage& picture);

    ISnipletHost& m_host;
    QPointer<TSnipletFrame> m_frame;
    std::unique_ptr<TSnipletMeasurementFormEx> m_captureFrame;
    std::unique_ptr<TSnipletMeasurementFormEx> m_preview;
    std::unique_ptr<TThumbnailForm> m_thumbnails;
    QTimer m_grabTimer;
    int m_grabMode = 0;
    bool m_selecting = false;
    int m_filterIndex = 1;
};

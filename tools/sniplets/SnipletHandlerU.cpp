/*
 * Carries out the commands of the snapshot tool. Pictures come in through a delayed grab, a
 * selection frame or the clipboard, and all end as captures in the panel that Frame() makes on
 * first need. Going out, the current capture or the whole list is encoded and written, opened,
 * printed, shown large or zipped for a mail. The grab timer and m_selecting together let only one
 * grab run at a time. Commands that need a capture test m_frame themselves and do nothing without
 * one, so they never create an empty panel.
 */
#include "tools/sniplets/SnipletHandlerU.h"

#include "platform/posix/WholeFile.h"
#include "platform/screen/ScreenGrabber.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/LoopGuard.h"
#include "tools/sniplets/JpegWriter.h"
#include "tools/sniplets/SnipletFrameU.h"
#include "tools/sniplets/SnipletHost.h"
#include "tools/sniplets/SnipletMeasurementExU.h"
#include "tools/sniplets/ThumbnailFormU.h"

#include <QClipboard>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>

#include <cerrno>
#include <stdexcept>

namespace {

const QString InternalError = QStringLiteral("Internal Error!");

void ShowSaveError(const QString& message)
{
    ShowMessageDlg(message, mtError, mbOK, 0, InternalError);
}

// The bytes go to fileName whole or not at all.
bool WriteFile(const QString& fileName, const QByteArray& bytes, QString* error)
{
    QString reason;
    if (!WriteWholeFile(fileName, bytes, &reason)) {
        if (error)
            *error = QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, reason);
        return false;
    }
    return true;
}

// Empty bytes mean the encoding failed and has already filled error, so no file is touched and
// that message stands.
bool SavePicture(const QImage& picture, const QString& fileName, bool jpeg, QString* error)
{
    const QByteArray bytes = EncodePicture(picture, jpeg, error);
    return !bytes.isEmpty() && WriteFile(fileName, bytes, error);
}

QString Extension(bool jpeg)
{
    return jpeg ? QStringLiteral(".jpg") : QStringLiteral(".bmp");
}

} // namespace

// The panel's UpdateButtons walks this same table and picks out the paste and save-all buttons by
// the numbers 56 and 60, so a change of those numbers has to be made there too.
const std::vector<TSnipletButton>& SnipletBarButtons()
{
    static const std::vector<TSnipletButton> buttons = {
        {"SnipletSelectionBtn", "Grab Screen Selection", 53, 43, true, false, "dxSniplet_Selection", 1024},
        {"SnipletFullScreenBtn", "Grab Full Screenshot", 54, 44, true, false, "dxSniplet_FullScreen", 0},
        {"SnipletClientAreaBtn", "Grab Client Area", 55, 45, true, false, "dxSniplet_ClientArea", 0},
        {"SnipletFullViewBtn", "Full Screen View", 62, 46, false, true, "dxSniplet_ShowFullScreen", 0},
        {"SnipletSaveBtn", "Save Image", 59, 47, false, true, "dxSniplet_SaveImage", 0},
        {"SnipletSaveAllBtn", "Save All Images", 60, 48, false, false, "dxSniplet_SaveAll", 0},
        {"SnipletOpenWithBtn", "Open Image With", 58, 49, false, true, "dxSniplet_OpenWith", 0},
        {"SnipletDeleteBtn", "Delete Current Image", 61, 50, false, false, "dxSniplet_DeleteCurrent", 0},
        {"SnipletThumbnailsBtn", "Show Thumbnails", 57, 51, false, true, "dxSniplet_ShowThumbNails", 0},
        {"SnipletPasteBtn", "Paste Image from Clipboard", 56, 52, false, false, "dxSniplet_PasteClipboard", 0},
    };
    return buttons;
}

// A typed jpg or bmp suffix wins over the filter: "shot.bmp" under filter 1 stays a bitmap.
// Another suffix is replaced by the filter's: "shot.png" under filter 1 is cut to its first 8 - 3
// - 1 = 4 characters and becomes "shot.jpg". A name without a suffix takes its format from the
// filter and gets the extension only if appendExtension is set.
TSaveTarget SaveTargetFor(const QString& typed, int filterIndex, bool appendExtension)
{
    const QString suffix = QFileInfo(typed).suffix();
    TSaveTarget target{typed, false};
    if (!suffix.isEmpty()) {
        const bool known = suffix.compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0 ||
                           suffix.compare(QLatin1String("bmp"), Qt::CaseInsensitive) == 0;
        if (!known && (filterIndex == 1 || filterIndex == 2))
            target.FileName = typed.left(typed.size() - suffix.size() - 1) + Extension(filterIndex == 1);
        // Read from the final name, so that the format written and the extension agree; a suffix
        // left in place that is not jpg means a bitmap.
        target.Jpeg = QFileInfo(target.FileName).suffix().compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0;
        return target;
    }
    target.Jpeg = filterIndex == 1;
    if (appendExtension && (filterIndex == 1 || filterIndex == 2))
        target.FileName = typed + Extension(filterIndex == 1);
    return target;
}

// Exact to the second only: 09:05:07 on the 3rd gives a stamp starting with 09050703. Two files of
// one second share it and are kept apart by WriteNewFile.
QString CaptureStamp(const QDateTime& time)
{
    return time.toString(QStringLiteral("hhmmssddMMyyyy"));
}

// Tries the plain stem first, then "_1", "_2" and so on up to "_9999", and returns the name it
// really used. folder must end with a slash, as the parts are simply joined. Only a taken name
// leads to another try; any other error ends the search at once with its reason.
QString WriteNewFile(const QString& folder, const QString& stem, const QString& extension, const QByteArray& bytes,
                     QString* error)
{
    for (int attempt = 0; attempt < 10000; ++attempt) {
        const QString name = folder + stem + (attempt ? QLatin1Char('_') + QString::number(attempt) : QString()) +
                             extension;
        // NoReplace makes a taken name fail instead of overwriting that file, and the loop depends
        // on that failure.
        TWholeFile file(name, {.NoReplace = true});
        if (file.WriteAndCommit(bytes))
            return name;
        // A name taken, before the write or meanwhile: the next one.
        if (file.Error() == EEXIST)
            continue;
        if (error)
            *error = QStringLiteral("Cannot create file \"%1\". %2").arg(name, file.Reason());
        return {};
    }
    if (error)
        *error = QStringLiteral("Cannot create file \"%1\".").arg(folder + stem + extension);
    return {};
}

TSnipletHandler::TSnipletHandler(ISnipletHost& host) : m_host(host)
{
    m_grabTimer.setSingleShot(true);
    connect(&m_grabTimer, &QTimer::timeout, this, [this] {
        // Runs when the delay is over. The grabber is asked again here, since it was last checked
        // before the wait.
        const int mode = m_grabMode;
        IScreenGrabber& grabber = UsedGrabber();
        if (!grabber.Available()) {
            ReportNoScreenGrab();
            return;
        }
        const QImage picture = grabber.CaptureScreen(mode);
        // No foreground window, or an empty inside: nothing to add.
        if (!picture.isNull())
            Frame().AddPicture(picture);
        // Done after the picture has been taken, and also when there was none to add.
        if (mode == IScreenGrabber::gmClientArea)
            m_host.RestoreMainWindow();
    });
}

TSnipletHandler::~TSnipletHandler()
{
    // The panel calls back into the host that goes with this handler: it
    // goes too, even from the window that shows it.
    delete m_frame.data();
}

IScreenGrabber& TSnipletHandler::UsedGrabber()
{
    return Grabber ? *Grabber : ScreenGrabber();
}

// Grabber is handed over only when the panel is made, so it has to be set before the first call; a
// later change would reach this handler but not the panel.
TSnipletFrame& TSnipletHandler::Frame()
{
    if (!m_frame) {
        m_frame = new TSnipletFrame(m_host);
        m_frame->Grabber = Grabber;
        m_frame->OnFirstCapture = [this] { BuildSnipletBar(); };
    }
    return *m_frame;
}

// Only starts the wait; the picture is taken in the timer's callback, which reads m_grabMode then.
// A call during a running grab is dropped, not queued.
void TSnipletHandler::StartGrab(int mode, int delayMs)
{
    // One grab at a time: the wait of the first one would be cut short.
    if (m_grabTimer.isActive() || m_selecting)
        return;
    if (!UsedGrabber().Available()) {
        ReportNoScreenGrab();
        return;
    }
    m_grabMode = mode;
    m_grabTimer.start(delayMs);
}

void TSnipletHandler::GrabFullScreen()
{
    StartGrab(IScreenGrabber::gmDesktop, FullScreenDelayMs);
}

void TSnipletHandler::GrabClientArea()
{
    StartGrab(IScreenGrabber::gmClientArea, ClientAreaDelayMs);
}

// Made once and reused for each selection. The rectangle it reports goes straight to the panel,
// which cuts it from a grab of the desktop.
TSnipletMeasurementFormEx& TSnipletHandler::CaptureFrame()
{
    if (!m_captureFrame) {
        m_captureFrame = std::make_unique<TSnipletMeasurementFormEx>(true);
        m_captureFrame->OnCapture = [this](int left, int top, int right, int bottom) {
            Frame().CaptureRegion(left, top, right, bottom);
        };
    }
    return *m_captureFrame;
}

// Returns only when the selection is over: a local event loop runs while the frame shows. The
// frame is held by a QPointer because it could be destroyed during that loop, and both the guard
// and the watch test it before use.
void TSnipletHandler::GrabSelection()
{
    if (m_selecting || m_grabTimer.isActive())
        return;
    if (!UsedGrabber().Available()) {
        ReportNoScreenGrab();
        return;
    }
    QPointer<TSnipletMeasurementFormEx> frame(&CaptureFrame());
    frame->show();
    frame->raise();
    frame->activateWindow();
    // Waits while the frame shows; the capture itself happens in the frame.
    // The window's close and the session's end put the frame away. The frame
    // is moved and sized by the user's keys and mouse meanwhile.
    const TLoopGuard guard(
        QStringLiteral("Capture"),
        [frame] {
            if (frame)
                frame->hide();
        },
        TLoopGuard::EndOnClose, TLoopGuard::LetsInputThrough);
    // Other commands can arrive while the loop runs; this flag turns away a second selection and
    // any delayed grab until it has ended.
    m_selecting = true;
    QEventLoop loop;
    QTimer watch;
    // The loop has no other call that ends it here, so this check looks every 30 ms whether the
    // frame is gone or hidden or the main window is closing.
    connect(&watch, &QTimer::timeout, &loop, [&] {
        if (!frame || !frame->isVisible() || m_host.MainWindowClosing())
            loop.quit();
    });
    watch.start(30);
    loop.exec();
    m_selecting = false;
}

// Throws when there is no picture instead of showing a message, so the caller has to catch it. The
// captures are unchanged in that case.
void TSnipletHandler::PasteImage()
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    const QImage picture = mime && mime->hasImage() ? qvariant_cast<QImage>(mime->imageData()) : QImage();
    if (picture.isNull())
        throw std::runtime_error("The clipboard holds no picture.");
    Frame().AddPicture(picture);
}

void TSnipletHandler::DeleteCurrentImage()
{
    if (m_frame && m_frame->Current())
        m_frame->DeleteCurrent();
}

// An empty result means the user has already been told. Otherwise the path ends with a slash, as
// WriteNewFile needs.
QString TSnipletHandler::TempFolderOrReport()
{
    QString folder = m_host.TempFolder();
    if (folder.isEmpty()) {
        ShowMessageDlg(QStringLiteral("The temporary folder could not be created."), mtError, mbOK);
        return {};
    }
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// The first opening writes a bitmap under a new name and remembers it in the capture; later ones
// write the same file again, so one capture does not leave a trail of copies.
void TSnipletHandler::OpenImageWith()
{
    TSnipletImg* capture = m_frame ? m_frame->Current() : nullptr;
    if (!capture)
        return;
    QString error;
    if (capture->HasFile) {
        // The file this capture was opened from before: ours to write again.
        if (!SavePicture(capture->Image, capture->FileName, false, &error)) {
            ShowSaveError(error);
            return;
        }
    } else {
        const QString folder = TempFolderOrReport();
        if (folder.isEmpty())
            return;
        const QByteArray bytes = EncodePicture(capture->Image, false, &error);
        // An encoding failure skips the write, so an empty name stands for both kinds of failure
        // and error holds the message of the one that happened.
        const QString name =
            bytes.isEmpty() ? QString() : WriteNewFile(folder, CaptureStamp(m_host.Now()), Extension(false), bytes, &error);
        if (name.isEmpty()) {
            ShowSaveError(error);
            return;
        }
        // Remembered only after a successful write. After a failure HasFile stays false and the
        // next try looks for a new name again.
        capture->FileName = name;
        capture->HasFile = true;
        m_host.AddTempFile(name);
    }
    m_host.OpenWith(capture->FileName);
}

void TSnipletHandler::SaveImage()
{
    TSnipletImg* capture = m_frame ? m_frame->Current() : nullptr;
    if (!capture)
        return;
    const TFileDialogAnswer answer =
        ShowFileDialog({.Save = true, .Filter = QStringLiteral("JPEG (*.jpg)|*.jpg|Bitmap (*.bmp)|*.bmp"),
                        .FilterIndex = m_filterIndex});
    if (!answer.Accepted || answer.Files.isEmpty())
        return;
    // Kept for the next dialog, and shared by saving one and saving all.
    m_filterIndex = answer.FilterIndex;
    const TSaveTarget target = SaveTargetFor(answer.Files.first(), answer.FilterIndex, true);
    QString error;
    if (!SavePicture(capture->Image, target.FileName, target.Jpeg, &error))
        ShowSaveError(error);
}

void TSnipletHandler::SaveAllImages()
{
    if (!m_frame || !m_frame->Current())
        return;
    const TFileDialogAnswer answer =
        ShowFileDialog({.Save = true, .Filter = QStringLiteral("JPEG (*.jpg)|*.jpg|Bitmap (*.bmp)|*.bmp"),
                        .FilterIndex = m_filterIndex});
    if (!answer.Accepted || answer.Files.isEmpty())
        return;
    m_filterIndex = answer.FilterIndex;
    // No extension is appended yet, because each file gets its number first. "shot.bmp" is cut to
    // "shot" below and gives "shot_0.bmp", "shot_1.bmp" and so on; the numbers are list indexes,
    // one less than the panel shows.
    const TSaveTarget target = SaveTargetFor(answer.Files.first(), answer.FilterIndex, false);
    const QString suffix = QFileInfo(target.FileName).suffix();
    const QString base = suffix.isEmpty() ? target.FileName : target.FileName.left(target.FileName.size() - suffix.size() - 1);
    QString list;
    const auto& captures = m_frame->Captures();
    for (size_t i = 0; i < captures.size(); ++i) {
        const QString name = base + QLatin1Char('_') + QString::number(i) + Extension(target.Jpeg);
        QString error;
        if (!SavePicture(captures[i]->Image, name, target.Jpeg, &error)) {
            ShowSaveError(error);
            break;
        }
        list += name + QStringLiteral("\n\r");
    }
    ShowMessageDlg(QStringLiteral("The following Screenshots were saved successfully:\n\r\n\r%1").arg(list),
                   mtInformation, mbOK, 0, QStringLiteral("Save Query!"));
}

void TSnipletHandler::PrintImage()
{
    TSnipletImg* capture = m_frame ? m_frame->Current() : nullptr;
    if (!capture)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("SnapShot"));
    // Declared after the printer so that it is destroyed first: a painter must not outlive the
    // device it draws on.
    QPainter painter;
    if (!painter.begin(&printer)) {
        ShowMessageDlg(QStringLiteral("The image could not be printed."), mtError, mbOK);
        return;
    }
    // One page, the picture 1:1 in the printer's own pixels.
    painter.drawImage(QPoint(5, 30), capture->Image);
    painter.end();
}

void TSnipletHandler::ShowFullViewOf(const QImage& picture)
{
    auto* view = new TFullViewImage;
    view->ShowPicture(picture);
}

void TSnipletHandler::ShowFullView()
{
    if (TSnipletImg* capture = m_frame ? m_frame->Current() : nullptr)
        ShowFullViewOf(capture->Image);
}

// Works as a switch: a call while the window shows closes it. Each new showing fills it again, so
// captures added or deleted since the last time are taken into account.
void TSnipletHandler::ShowThumbnails()
{
    if (!m_frame || !m_frame->Current())
        return;
    if (!m_thumbnails) {
        m_thumbnails = std::make_unique<TThumbnailForm>();
        m_thumbnails->OnOpen = [this](int index) {
            // The window may stay open while captures are deleted, so the index is checked against
            // the list as it is at the moment of opening.
            if (m_frame && index >= 0 && index < int(m_frame->Captures().size()))
                ShowFullViewOf(m_frame->Captures()[size_t(index)]->Image);
        };
    }
    if (m_thumbnails->isVisible()) {
        m_thumbnails->close();
        return;
    }
    m_thumbnails->show();
    m_thumbnails->Fill(m_frame->CapturePictures());
}

// Each name is quoted and the names are joined by commas, so a name holding a space or a comma
// stays one entry. ZipFiles reports success with 0, and only then is anything attached.
bool TSnipletHandler::ZipAndAttach(const QStringList& files)
{
    QStringList quoted;
    for (const QString& file : files)
        quoted << QLatin1Char('"') + file + QLatin1Char('"');
    QString list = quoted.join(QLatin1Char(','));
    if (m_host.ZipFiles(list, QStringLiteral("SnapShot")) != 0) {
        ShowMessageDlg(QStringLiteral("Couldn't zip the image files..."), mtError, mbOK);
        return false;
    }
    m_host.AddTempFile(list);
    m_host.SetMailAttachments(list);
    return true;
}

// Yes means JPEG and No means bitmap; any other answer cancels and leaves jpeg as it was. The
// empty result covers both a cancel and a missing folder, which has been reported by then, so
// callers just stop without a message.
QString TSnipletHandler::AttachFolder(const QString& question, bool& jpeg)
{
    const int answer = ShowMessageDlg(question, mtConfirmation, mbYes | mbNo | mbCancel);
    if (answer != mrYes && answer != mrNo)
        return {};
    jpeg = answer == mrYes;
    return TempFolderOrReport();
}

bool TSnipletHandler::AttachCurrentImage()
{
    TSnipletImg* capture = m_frame ? m_frame->Current() : nullptr;
    if (!capture)
        return false;
    bool jpeg = false;
    const QString folder = AttachFolder(QStringLiteral("Do you want the image in JPG Format?"), jpeg);
    if (folder.isEmpty())
        return false;
    QString error;
    const QByteArray bytes = EncodePicture(capture->Image, jpeg, &error);
    const QString name =
        bytes.isEmpty() ? QString() : WriteNewFile(folder, CaptureStamp(m_host.Now()), Extension(jpeg), bytes, &error);
    if (name.isEmpty()) {
        ShowSaveError(error);
        return false;
    }
    // Registered before the zipping, so the host knows of the picture file even if that step
    // fails.
    m_host.AddTempFile(name);
    return ZipAndAttach({name});
}

// The first failure ends the loop, but the files written before it are still zipped and attached;
// false comes back only if there were none or the zipping failed.
bool TSnipletHandler::AttachAllImages()
{
    if (!m_frame || !m_frame->Current())
        return false;
    bool jpeg = false;
    const QString folder = AttachFolder(QStringLiteral("Do you want the images in JPG Format?"), jpeg);
    if (folder.isEmpty())
        return false;
    QStringList saved;
    const auto& captures = m_frame->Captures();
    for (size_t i = 0; i < captures.size(); ++i) {
        QString error;
        const QByteArray bytes = EncodePicture(captures[i]->Image, jpeg, &error);
        // The list index goes into the stem because several captures are usually written within
        // one second. The third capture gets the stamp followed by "_2".
        const QString name = bytes.isEmpty() ? QString()
                                             : WriteNewFile(folder, CaptureStamp(m_host.Now()) + QLatin1Char('_') +
                                                                        QString::number(i),
                                                            Extension(jpeg), bytes, &error);
        if (name.isEmpty()) {
            ShowSaveError(error);
            break;
        }
        m_host.AddTempFile(name);
        saved << name;
    }
    if (saved.isEmpty())
        return false;
    return ZipAndAttach(saved);
}

// Reached through the panel's OnFirstCapture, which comes again after the panel's list was freed;
// BarBuilt makes the repeat harmless.
void TSnipletHandler::BuildSnipletBar()
{
    if (BarBuilt)
        return;
    if (!m_host.SnipletBarExists())
        m_host.MakeSnipletBar(SnipletBarButtons());
    BarBuilt = true;
}

// One window serves all previews. Its size is set again each time, so every preview starts at 238
// by 180 whatever was shown before.
void TSnipletHandler::ShowPreview(const QImage& picture)
{
    if (!m_preview)
        m_preview = std::make_unique<TSnipletMeasurementFormEx>(false);
    m_preview->resize(238, 180);
    m_preview->ShowPicture(picture);
    m_preview->show();
    m_preview->raise();
}

// The panel asks for this on each press on the image, even when no preview was ever made, so a
// missing window is a normal case.
void TSnipletHandler::HidePreview()
{
    if (m_preview && !m_preview->CaptureMode())
        m_preview->hide();
}

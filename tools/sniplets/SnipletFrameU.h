#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class IScreenGrabber;
class ISnipletHost;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;

// One capture: its picture (24-bit) and the file it was last opened from.
struct TSnipletImg
{
    QImage Image;
    QString FileName;
    bool HasFile = false;
};

// The "SnapShots" panel: the captures of this run, the current one shown in a
// scroll area, an up-down control to step through them and the position
// text "i:n".
class TSnipletFrame : public QWidget
{
    Q_OBJECT

public:
    explicit TSnipletFrame(ISnipletHost& host, QWidget* parent = nullptr);
    ~TSnipletFrame() override;

    // Makes the list (first call only).
    void Init();
    bool Initialized() const { return m_initialized; }
    // Frees every capture and the list.
    void FreeImages();
    // The screen rectangle (window coordinates) as a new capture, cut from the
    // whole X screen; black where no monitor is.
    void CaptureRegion(int left, int top, int right, int bottom);
    // A copy of source, shown and appended as a new capture.
    void AddPicture(const QImage& source);
    // The picture shown, appended as a new capture.
    void AppendCurrentPicture();
    void ShowCapture(int index);
    // Deletes the current capture; nothing without one.
    void DeleteCurrent();
    void UpdateButtons();
    void SizeImage(int width, int height);
    // The whole X screen; null where no grab is possible.
    QImage GrabDesktop();
    // The up-down control's veto: true when it may go to position.
    bool UpDown1ChangingEx(int position);

    int CurrentIndex = -1;
    int Count = 0;
    bool PreviewSuppressed = false;
    // The current capture; nullptr without one.
    TSnipletImg* Current();
    const std::vector<std::unique_ptr<TSnipletImg>>& Captures() const { return m_captures; }
    QList<QImage> CapturePictures() const;
    // The picture Image1 shows.
    const QImage& Picture() const { return m_picture; }
    QString PositionText() const;

    QScrollArea* ScrollBox1 = nullptr;
    QLabel* Image1 = nullptr;
    QSpinBox* UpDown1 = nullptr;
    QLineEdit* IndexEdit = nullptr;
    // The grabber; nullptr for the program's.
    IScreenGrabber* Grabber = nullptr;
    // The first capture of the run is about to be added (the bar is made).
    std::function<void()> OnFirstCapture;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IScreenGrabber& UsedGrabber();
    void SetPicture(const QImage& picture);
    void SetPosition(int position);

    ISnipletHost& m_host;
    bool m_initialized = false;
    QImage m_picture;
    std::vector<std::unique_ptr<TSnipletImg>> m_captures;
};

// Says that this display cannot be grabbed.
void ReportNoScreenGrab();

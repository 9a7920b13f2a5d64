/*
 * Holds the captures of the run and shows one of them, with a stepper and an "i:n" text beside it.
 * A picture arrives through CaptureRegion or AddPicture, becomes the picture shown and is then
 * appended to the list as a copy of its own. CurrentIndex, Count, the stepper and the text all
 * describe that list, so whatever changes the list has to bring the four back in step. The stepper
 * asks UpDown1ChangingEx about each move, and mouse events on the image go to the host as preview,
 * menu and full view requests.
 */
#include "tools/sniplets/SnipletFrameU.h"

#include "platform/screen/ScreenGrabber.h"
#include "platform/ui/Dialogs.h"
#include "tools/sniplets/SnipletHost.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The stepper keeps the 0-based index of the capture shown but shows (and
// takes) its number from 1, as the "2:3" count beside it does.
class TCaptureNumberBox : public QSpinBox
{
public:
    using QSpinBox::QSpinBox;

protected:
    // Widened before the addition, so that even the largest int could not overflow.
    QString textFromValue(int value) const override { return QString::number(qint64(value) + 1); }
    // A typed 3 gives index 2. A typed 0 gives -1, which the range lets through and the veto then
    // refuses.
    int valueFromText(const QString& text) const override { return text.toInt() - 1; }
};

} // namespace

void ReportNoScreenGrab()
{
    ShowMessageDlg(QStringLiteral("Screen capture is not available on this display."), mtWarning, mbOK);
}

TSnipletFrame::TSnipletFrame(ISnipletHost& host, QWidget* parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("SnipletFrame"));
    resize(337, 66);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 2, 5);
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setWidgetResizable(false);
    Image1 = new QLabel;
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->installEventFilter(this);
    ScrollBox1->setWidget(Image1);
    layout->addWidget(ScrollBox1, 1);
    auto* side = new QVBoxLayout;
    UpDown1 = new TCaptureNumberBox(this);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1->setToolTip(QStringLiteral("Next/Previous Snapshot"));
    // The veto decides, not the range: a refused position puts the old one back.
    UpDown1->setRange(-1, 1 << 30);
    UpDown1->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    UpDown1->hide();
    // The value has already changed when this runs, so a refusal means writing CurrentIndex back.
    // With no capture that is -1, which is why the range starts there.
    connect(UpDown1, &QSpinBox::valueChanged, this, [this](int position) {
        if (!UpDown1ChangingEx(position))
            SetPosition(CurrentIndex);
    });
    IndexEdit = new QLineEdit(QStringLiteral("0:0"), this);
    IndexEdit->setObjectName(QStringLiteral("IndexEdit"));
    IndexEdit->setToolTip(QStringLiteral("Snapshot Count"));
    IndexEdit->setReadOnly(true);
    IndexEdit->setFocusPolicy(Qt::NoFocus);
    QFont small = IndexEdit->font();
    // Two points smaller but at least 6. A font sized in pixels reports -1 points and so ends at 6
    // too.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() - 2));
    IndexEdit->setFont(small);
    IndexEdit->setFixedWidth(UpDown1->sizeHint().width());
    side->addWidget(UpDown1);
    side->addWidget(IndexEdit);
    side->addStretch(1);
    layout->addLayout(side);
}

TSnipletFrame::~TSnipletFrame() = default;

IScreenGrabber& TSnipletFrame::UsedGrabber()
{
    return Grabber ? *Grabber : ScreenGrabber();
}

// Later calls return at once, so they cannot reset the index and count of a filled list.
void TSnipletFrame::Init()
{
    if (m_initialized)
        return;
    m_initialized = true;
    CurrentIndex = -1;
    Count = 0;
}

// Clearing m_initialized makes the next capture run Init and OnFirstCapture again.
void TSnipletFrame::FreeImages()
{
    m_captures.clear();
    m_initialized = false;
    CurrentIndex = -1;
    Count = 0;
}

// The pointer stays good while captures are added, since the list holds them by pointer, but not
// after this one is deleted or the list is freed.
TSnipletImg* TSnipletFrame::Current()
{
    if (CurrentIndex < 0 || CurrentIndex >= int(m_captures.size()))
        return nullptr;
    return m_captures[size_t(CurrentIndex)].get();
}

// In list order, so a place in the result is also a capture's index.
QList<QImage> TSnipletFrame::CapturePictures() const
{
    QList<QImage> pictures;
    for (const auto& capture : m_captures)
        pictures.append(capture->Image);
    return pictures;
}

QString TSnipletFrame::PositionText() const
{
    if (Count > 0)
        return QString::number(CurrentIndex + 1) + QLatin1Char(':') + QString::number(Count);
    return QStringLiteral("0:") + QString::number(Count);
}

void TSnipletFrame::SetPicture(const QImage& picture)
{
    m_picture = picture;
    if (picture.isNull())
        Image1->clear();
    else
        Image1->setPixmap(QPixmap::fromImage(picture));
}

// Signals are blocked because the stepper's own handler calls this: without the block, setting the
// value would start another round of the veto.
void TSnipletFrame::SetPosition(int position)
{
    const QSignalBlocker block(UpDown1);
    UpDown1->setValue(position);
}

// The scroll area does not resize its widget, so the label needs its size set for each picture;
// the view then starts again at the top left.
void TSnipletFrame::SizeImage(int width, int height)
{
    Image1->resize(width, height);
    ScrollBox1->horizontalScrollBar()->setValue(0);
    ScrollBox1->verticalScrollBar()->setValue(0);
}

QImage TSnipletFrame::GrabDesktop()
{
    return UsedGrabber().GrabWholeScreen();
}

void TSnipletFrame::CaptureRegion(int left, int top, int right, int bottom)
{
    const QImage desktop = GrabDesktop();
    if (desktop.isNull()) {
        ReportNoScreenGrab();
        return;
    }
    // The frame's place is in the window system's units; the screen's
    // pixels are device pixels.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    // right and bottom lie just outside the region, while a QRect made of two points includes
    // both, hence the -1. At ratio 1.5, left 10 and right 20 give pixels 15 to 29, a width of 15.
    const QRect region(QPoint(int(std::lround(left * ratio)), int(std::lround(top * ratio))),
                       QPoint(int(std::lround(right * ratio)) - 1, int(std::lround(bottom * ratio)) - 1));
    if (region.width() <= 0 || region.height() <= 0)
        return;
    QImage picture(region.size(), QImage::Format_RGB888);
    picture.fill(Qt::black);
    {
        QPainter painter(&picture);
        // Only the part on the desktop is drawn, shifted to its place in the region. A region
        // starting at x = -20 has its desktop part drawn from x = 20, and the 20 columns before it
        // stay black. The block ends the painter before the picture is used.
        const QRect inside = region.intersected(desktop.rect());
        if (!inside.isEmpty())
            painter.drawImage(inside.topLeft() - region.topLeft(), desktop, inside);
    }
    AddPicture(picture);
}

void TSnipletFrame::AddPicture(const QImage& source)
{
    if (source.isNull())
        return;
    SetPicture(source.convertToFormat(QImage::Format_RGB888));
    SizeImage(m_picture.width(), m_picture.height());
    AppendCurrentPicture();
}

// Init and OnFirstCapture come first: Init sets Count to 0, and the callback makes the button bar
// that UpdateButtons then switches.
void TSnipletFrame::AppendCurrentPicture()
{
    if (!m_initialized) {
        Init();
        if (OnFirstCapture)
            OnFirstCapture();
    }
    auto capture = std::make_unique<TSnipletImg>();
    capture->Image = m_picture.copy();
    m_captures.insert(m_captures.begin() + Count, std::move(capture));
    CurrentIndex = Count;
    ++Count;
    UpdateButtons();
    SetPosition(CurrentIndex);
    IndexEdit->setText(PositionText());
    m_host.ActivateSnapshotPanel();
}

// With three captures, 0 to 2 are shown and allowed, while -1 and 3 leave CurrentIndex as it was.
// The text is written after the choice, so it fits either way.
bool TSnipletFrame::UpDown1ChangingEx(int position)
{
    const bool allowed = position >= 0 && position <= Count - 1;
    if (allowed)
        ShowCapture(position);
    IndexEdit->setText(PositionText());
    return allowed;
}

// Leaves the stepper and the position text alone; the callers set those.
void TSnipletFrame::ShowCapture(int index)
{
    if (index < 0 || index >= int(m_captures.size()))
        return;
    CurrentIndex = index;
    SetPicture(m_captures[size_t(index)]->Image.copy());
    SizeImage(m_picture.width(), m_picture.height());
}

void TSnipletFrame::DeleteCurrent()
{
    if (!Current())
        return;
    m_captures.erase(m_captures.begin() + CurrentIndex);
    // The capture before the deleted one becomes current, or the new first one if the first was
    // deleted: index 2 of 3 goes to 1, index 0 stays 0.
    CurrentIndex = CurrentIndex < 1 ? 0 : CurrentIndex - 1;
    --Count;
    if (Count < 1) {
        SetPicture({});
        CurrentIndex = -1;
    } else {
        // SetPosition sends no signal, so the picture has to be changed by a call of its own.
        SetPosition(CurrentIndex);
        ShowCapture(CurrentIndex);
    }
    IndexEdit->setText(PositionText());
    UpdateButtons();
}

void TSnipletFrame::UpdateButtons()
{
    UpDown1->setVisible(Count > 1);
    const bool any = Count > 0;
    // The grab buttons are always on; the paste button follows the
    // clipboard, which the window watches.
    for (const TSnipletButton& button : SnipletBarButtons()) {
        if (button.Enabled || button.Event == 56)
            continue;
        // Event 60, saving all, needs at least two captures; the others handled here need one.
        m_host.SetBarButtonEnabled(QString::fromLatin1(button.Name), button.Event == 60 ? Count > 1 : any);
    }
}

bool TSnipletFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != Image1)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        if (!PreviewSuppressed && !m_picture.isNull())
            m_host.ShowPreview(m_picture);
        break;
    case QEvent::Leave:
        // A Leave can come while the pointer is still over the image, for instance when another
        // window appears above it, so the real pointer position decides.
        if (!Image1->rect().contains(Image1->mapFromGlobal(QCursor::pos())))
            m_host.HidePreview();
        break;
    case QEvent::MouseButtonPress: {
        // While this flag is set, entering the image shows no preview. The press itself is not
        // consumed and still reaches the label.
        PreviewSuppressed = true;
        m_host.HidePreview();
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton)
            m_host.PopupImageMenu(mouse->globalPosition().toPoint());
        break;
    }
    case QEvent::MouseButtonDblClick:
        PreviewSuppressed = true;
        m_host.HidePreview();
        m_host.ShowFullView();
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

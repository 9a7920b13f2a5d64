#include "platform/ui/CancelDlgU.h"

#include "platform/ui/LoopGuard.h"
#include "platform/ui/UpdateLock.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

QPointer<TCancelDlg> CancelDlg;
std::function<void(const QString&)> WaitStatusHook;

namespace {

// The window's room at the default font; the layout gives more where a
// larger font needs it.
constexpr int kLabelLeft = 8;
constexpr int kLabelTop = 5;
constexpr int kWaitLabelTop = 8;
constexpr int kBottomMargin = 3;
constexpr int kRowSpacing = 2;
constexpr int kButtonGap = 4; // above the Cancel button, besides the spacing
constexpr int kGaugeHeight = 16;
constexpr int kButtonWidth = 68;
constexpr int kButtonHeight = 23;
constexpr int kClockSize = 32;

bool IsSizeable(int style)
{
    return style == cbSizeable || style == cbSizeToolWin;
}

// A small clock face: the window says "wait" without a moving part.
QPixmap ClockPixmap()
{
    QPixmap pixmap(kClockSize, kClockSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 2));
    painter.setBrush(QColor(0xFF, 0xFF, 0xF0));
    painter.drawEllipse(QRectF(2, 2, kClockSize - 4, kClockSize - 4));
    const QPointF centre(kClockSize / 2.0, kClockSize / 2.0);
    for (int hour = 0; hour < 12; ++hour) {
        painter.save();
        painter.translate(centre);
        painter.rotate(hour * 30.0);
        painter.drawLine(QPointF(0, -11), QPointF(0, -12.5));
        painter.restore();
    }
    painter.setPen(QPen(QColor(0x10, 0x10, 0x10), 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre, centre + QPointF(0, -9)); // twelve
    painter.drawLine(centre, centre + QPointF(6, 2)); // a little past three
    return pixmap;
}

// Paints what was just shown. User input stays queued: a click meant for the
// window underneath must not run a command while the wait has not begun.
void PaintPending()
{
    if (UpdateLockCount() == 0) {
        const TLoopGuard guard(QStringLiteral("Painting a wait"));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

bool CanShowWindows()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

TCancelDlg::TCancelDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CancelDlg"));
    setWindowIcon(QApplication::windowIcon());
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText); // file names are shown as they are

    TxtLabel = new QLabel(this);
    TxtLabel->setObjectName(QStringLiteral("TxtLabel"));
    TxtLabel->setTextFormat(Qt::PlainText);

    ParseGauge = new QProgressBar(this);
    ParseGauge->setObjectName(QStringLiteral("ParseGauge"));
    ParseGauge->setFixedHeight(kGaugeHeight);
    // Its place stays while it is hidden, so the Cancel button does not jump
    // when the gauge comes up in the middle of a run.
    QSizePolicy keepPlace = ParseGauge->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    ParseGauge->setSizePolicy(keepPlace);
    ParseGauge->setTextVisible(false);
    ParseGauge->setRange(0, 0);
    ParseGauge->hide();
    connect(ParseGauge, &QProgressBar::valueChanged, this, [this] { UpdateGaugeColor(); });

    ClockImage = new QLabel(this);
    ClockImage->setObjectName(QStringLiteral("ClockImage"));
    ClockImage->setPixmap(ClockPixmap());
    ClockImage->setFixedSize(kClockSize, kClockSize);
    ClockImage->hide();

    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setMinimumSize(kButtonWidth, kButtonHeight);
    // The keys belong to the window, which acts on their release; a focused
    // button would take Space and Enter for itself.
    CancelBtn->setFocusPolicy(Qt::NoFocus);
    CancelBtn->setAutoDefault(false);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });

    // Rows from the top, the button centred below them: the texts keep the
    // room their font needs, and the limits below give way to it.
    auto* rows = new QVBoxLayout(this);
    rows->setSizeConstraint(QLayout::SetNoConstraint); // ApplyLimits sizes the window
    rows->setContentsMargins(kLabelLeft, kLabelTop, kLabelLeft, kBottomMargin);
    rows->setSpacing(kRowSpacing);
    rows->addWidget(Label1);
    rows->addWidget(TxtLabel);
    rows->addWidget(ParseGauge);
    rows->addWidget(ClockImage, 0, Qt::AlignHCenter);
    rows->addSpacing(kButtonGap);
    rows->addWidget(CancelBtn, 0, Qt::AlignHCenter);
    rows->addStretch();

    SetBorderStyle(cbSizeable);
    resize(kClientWidth, kClientHeight);
    UpdateGaugeColor();
}

TCancelDlg::~TCancelDlg() = default;

void TCancelDlg::ShowProgress(const QString& fileText, const QString& hintText, const QString& foundText,
                              const QString& /*extraText*/)
{
    setWindowTitle(QStringLiteral("Searching: ") + SearchText);
    // The name part after the last folder separator; both separators count
    // because document names may come from either kind of path.
    const qsizetype cut = std::max(fileText.lastIndexOf(u'/'), fileText.lastIndexOf(u'\\'));
    Label1->setText(fileText.mid(cut + 1));
    Label1->setToolTip(hintText);
    TxtLabel->setText(foundText);
    TxtLabel->repaint();
}

void TCancelDlg::CancelBtnClick()
{
    Cancelled = true;
    emit CancelRequested();
}

bool TCancelDlg::IsCancelKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Space;
}

void TCancelDlg::reject()
{
    CancelBtnClick();
}

void TCancelDlg::keyPressEvent(QKeyEvent* event)
{
    // Swallowed here so that the dialog's own Esc and Enter handling never
    // closes the window; the release cancels.
    if (IsCancelKey(event->key())) {
        m_pressedHere.insert(event->key());
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TCancelDlg::keyReleaseEvent(QKeyEvent* event)
{
    // Only a key pressed in this window cancels: the release of the Enter
    // that started the work (pressed in the window before) must not end it.
    if (IsCancelKey(event->key()) && !event->isAutoRepeat()) {
        event->accept();
        if (m_pressedHere.remove(event->key()))
            CancelBtnClick();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

bool TCancelDlg::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    // A text, a font or a row shown or hidden changed what the rows need;
    // a longer title needs a wider window to be read whole.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::WindowTitleChange)
        ApplyLimits();
    return handled;
}

void TCancelDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ApplyLimits();
    if (!m_placed) {
        QWidget* owner = CentreOn ? CentreOn->window() : nullptr;
        if (owner && owner->isVisible()) {
            m_placed = true;
            m_centre = owner->frameGeometry().center();
        } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
            m_placed = true;
            m_centre = screen->availableGeometry().center();
        }
        if (m_placed) {
            QRect frame = frameGeometry();
            frame.moveCenter(m_centre);
            move(frame.topLeft());
        }
    }
    raise();
    activateWindow();
}

void TCancelDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // A longer file name widens the box from its left edge: it moves back
    // so that its centre stays where it opened.
    if (m_placed && isVisible()) {
        QRect frame = frameGeometry();
        frame.moveCenter(m_centre);
        if (frame.topLeft() != pos())
            move(frame.topLeft());
    }
}

void TCancelDlg::closeEvent(QCloseEvent* event)
{
    // The user closing the window through the window manager asks to cancel,
    // like Esc; only the program closes it.
    if (event->spontaneous()) {
        event->ignore();
        CancelBtnClick();
        return;
    }
    event->accept();
    if (CancelDlg == this) {
        CancelDlg = nullptr;
        deleteLater();
    }
}

void TCancelDlg::SetBorderStyle(int style)
{
    m_borderStyle = style;
    Qt::WindowFlags flags = Qt::WindowStaysOnTopHint;
    switch (style) {
    case cbNone:
        flags |= Qt::Dialog | Qt::FramelessWindowHint;
        break;
    case cbToolWindow:
    case cbSizeToolWin:
        flags |= Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        break;
    default:
        // A title and no buttons: the window is closed by the program only.
        flags |= Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        break;
    }
    if (windowFlags() != flags) {
        const bool shown = isVisible();
        setWindowFlags(flags);
        if (shown)
            show();
    }
    ApplyLimits();
}

int TCancelDlg::TitleNeed() const
{
    if (m_borderStyle == cbNone || windowTitle().isEmpty())
        return 0;
    // The window manager draws the title in a font of its own, often bold,
    // beside the window's icon and its buttons: room for the text in the
    // bold form of ours, and a title bar's height for each of four such.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int bar = std::max(style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this), 18);
    int need = QFontMetrics(font).horizontalAdvance(windowTitle()) + 4 * bar + 2 * kLabelLeft - kFrameWidth;
    // A title longer than the screen is wide is cut all the same; the window
    // stays on the screen.
    if (const QScreen* shown = screen())
        need = std::min(need, shown->availableGeometry().width() - kFrameWidth);
    return need;
}

QSize TCancelDlg::RowsNeed() const
{
    QLayout* rows = layout();
    if (!rows)
        return {};
    const QSize least = rows->totalMinimumSize();
    const int width = std::max({least.width(), kMinWidth - kFrameWidth, TitleNeed()});
    // A wrapped wait message needs the lines it takes at the width it gets.
    const int height = rows->hasHeightForWidth()
                           ? std::max(least.height(), rows->totalHeightForWidth(std::max(width, this->width())))
                           : least.height();
    return {width, height};
}

void TCancelDlg::ApplyLimits()
{
    // The limits hold at the default font; a larger font that needs more
    // room gets it, rather than cut texts.
    const QSize need = RowsNeed();
    const int minWidth = std::max(kMinWidth - kFrameWidth, need.width());
    const int minHeight = std::max(kMinHeight - kFrameHeight, need.height());
    const int maxHeight = std::max(kMaxHeight - kFrameHeight, need.height());
    if (IsSizeable(m_borderStyle)) {
        setMinimumSize(minWidth, minHeight);
        setMaximumSize(QWIDGETSIZE_MAX, maxHeight);
    } else {
        setFixedSize(std::max(width(), minWidth), std::clamp(height(), minHeight, maxHeight));
    }
}

void TCancelDlg::SetOuterHeight(int outerHeight)
{
    // Through the sizeable limits, so that a fixed border still gets the
    // height the limits allow.
    const QSize need = RowsNeed();
    setMinimumSize(std::max(kMinWidth - kFrameWidth, need.width()), std::max(kMinHeight - kFrameHeight, need.height()));
    setMaximumSize(QWIDGETSIZE_MAX, std::max(kMaxHeight - kFrameHeight, need.height()));
    resize(width(), outerHeight - kFrameHeight);
    ApplyLimits();
}

QColor TCancelDlg::GaugeColorFor(int percent)
{
    if (percent >= 90)
        return QColor(0xD0, 0x20, 0x20);
    if (percent >= 70)
        return QColor(0xE0, 0xA0, 0x00);
    return QColor(0x20, 0xA0, 0x20);
}

QColor TCancelDlg::GaugeColor() const
{
    const qint64 range = qint64(ParseGauge->maximum()) - ParseGauge->minimum();
    const qint64 done = qint64(ParseGauge->value()) - ParseGauge->minimum();
    const int percent = range > 0 && done > 0 ? int(done * 100 / range) : 0;
    return GaugeColorFor(percent);
}

void TCancelDlg::UpdateGaugeColor()
{
    QPalette palette = ParseGauge->palette();
    const QColor colour = GaugeColor();
    if (palette.color(QPalette::Highlight) == colour)
        return;
    palette.setColor(QPalette::Highlight, colour);
    ParseGauge->setPalette(palette);
}

void TCancelDlg::SetGaugeRange(int min, int max)
{
    ParseGauge->setRange(min, max);
    UpdateGaugeColor();
}

// ---------------------------------------------------------------------------
// The shared window

TCancelDlg& EnsureCancelDlg()
{
    if (!CancelDlg)
        CancelDlg = new TCancelDlg();
    return *CancelDlg;
}

void ShowProgressDialog(const QString& caption, const QString& title, int borderStyle, bool cancelEnabled, int max,
                        int min, bool gaugeVisible, const QString& text)
{
    if (!CanShowWindows())
        return;
    TCancelDlg& dialog = EnsureCancelDlg();
    dialog.setWindowTitle(caption);
    dialog.Label1->setText(title);
    dialog.TxtLabel->setText(text);
    dialog.TxtLabel->show();
    dialog.ParseGauge->setVisible(gaugeVisible);
    dialog.SetGaugeRange(min, max);
    dialog.CancelBtn->setEnabled(cancelEnabled);
    dialog.SetBorderStyle(borderStyle);
    dialog.show();
    PaintPending();
}

void ShowWaitMessage(const QString& caption, const QString& message)
{
    if (CanShowWindows()) {
        TCancelDlg& dialog = EnsureCancelDlg();
        dialog.setWindowTitle(caption);
        // The message, wrapped and centred, above the clock; what a progress
        // run showed before goes.
        dialog.Label1->setWordWrap(true);
        dialog.Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        dialog.Label1->setText(QString(message).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        if (QLayout* rows = dialog.layout()) {
            const QMargins margins = rows->contentsMargins();
            rows->setContentsMargins(margins.left(), kWaitLabelTop, margins.right(), margins.bottom());
        }
        dialog.TxtLabel->hide();
        QSizePolicy noPlace = dialog.ParseGauge->sizePolicy();
        noPlace.setRetainSizeWhenHidden(false); // the clock takes it
        dialog.ParseGauge->setSizePolicy(noPlace);
        dialog.ParseGauge->hide();
        dialog.CancelBtn->hide();
        dialog.SetOuterHeight(100);
        dialog.ClockImage->show();
        dialog.SetBorderStyle(cbDialog);
        dialog.show();
        PaintPending();
    }
    if (WaitStatusHook) {
        QString status = message;
        status.replace(u'\r', u' ').replace(u'\n', u' ');
        WaitStatusHook(status);
    }
}

void CloseWaitMessage()
{
    if (TCancelDlg* dialog = CancelDlg.data()) {
        CancelDlg = nullptr;
        dialog->hide();
        dialog->deleteLater();
    }
    if (WaitStatusHook)
        WaitStatusHook(QString());
}

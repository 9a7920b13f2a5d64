#include "tools/clipboard/brnClipboardItem.h"

#include "core/text/FormatSettings.h"
#include "platform/ui/Colors.h"
#include "platform/ui/ToolTips.h"
#include "platform/ui/UpdateLock.h"
#include "tools/clipboard/CheckboxItemContainerU.h"
#include "tools/sniplets/ThumbnailFormU.h"

#include <algorithm>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include <cmath>

namespace {

constexpr int kItemHeight = 45;
constexpr int kThumbSize = 40;
// The label shows this much of a long text at most; laying out a whole large
// copy in a 172 x 34 label would stall the window. The button still hands
// back the whole text.
constexpr int kShownTextLimit = 4096;

QFont SmallFont()
{
    QFont font(QStringLiteral("Small Fonts"));
    font.setPointSize(7);
    return font;
}

void SetBackground(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::Button, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void SetTextColour(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

QLabel* SmallLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFont(SmallFont());
    label->setTextFormat(Qt::PlainText);
    SetTextColour(label, Qt::gray);
    return label;
}

int Channel(TColor color, int shift)
{
    return int((std::uint32_t(color) >> shift) & 0xFF);
}

} // namespace

std::vector<QRgb> GradientRows(TColor from, TColor to, int height)
{
    std::vector<QRgb> rows;
    if (height <= 0)
        return rows;
    const TColor a = ColorToRGB(from);
    const TColor b = ColorToRGB(to);
    long double steps[3];
    for (int c = 0; c < 3; ++c)
        steps[c] = (long double)(Channel(b, c * 8) - Channel(a, c * 8)) / height;
    rows.reserve(size_t(height));
    for (int i = 0; i < height; ++i) {
        int value[3];
        for (int c = 0; c < 3; ++c)
            value[c] = (Channel(a, c * 8) + int(std::ceil(steps[c] * i))) & 0xFF;
        rows.push_back(qRgb(value[0], value[1], value[2]));
    }
    return rows;
}

void DrawGradient(QPainter& painter, const QRect& rect, TColor from, TColor to)
{
    const std::vector<QRgb> rows = GradientRows(from, to, rect.height());
    for (int i = 0; i < int(rows.size()); ++i)
        painter.fillRect(QRect(rect.left(), rect.top() + i, rect.width(), 1), QColor(rows[size_t(i)]));
}

TbrnClipboardItem::TbrnClipboardItem(TCheckboxItemContainer& owner, QWidget* parent,
                                     TClipItemKind kind, const QString& text, const QImage& picture,
                                     const QIcon& glyph, const QDateTime& now)
    : QFrame(parent), m_owner(owner), m_kind(kind)
{
    setFrameShape(QFrame::NoFrame);
    const int width = owner.EntryWidth();
    setGeometry(2, 0, width, kItemHeight);

    // The background painter comes first so that every other child lies on it.
    ItemPaintBox = new QWidget(this);
    ItemPaintBox->setGeometry(0, 0, width, kItemHeight);
    ItemPaintBox->installEventFilter(this);

    Button = new QToolButton(this);
    Button->setGeometry(width - 20, 2, 17, 16);
    Button->setIcon(glyph);
    Button->setIconSize(QSize(16, 16) - QSize(2, 2));
    Button->setAutoRaise(true);
    Button->setFocusPolicy(Qt::NoFocus);
    SetBackground(Button, Qt::white);
    Button->installEventFilter(this);
    connect(Button, &QToolButton::clicked, this, [this] {
        // The click comes from the button's own event handler: nothing may
        // leave it, and the entry may be gone when the handler returns.
        try {
            Press();
        } catch (const std::exception& error) {
            qWarning("Clipboard history: %s", error.what());
        } catch (...) {
            qWarning("Clipboard history: the entry could not be handed back");
        }
    });

    if (kind == ckPicture) {
        m_picture = picture;
        // What the preview and the snapshot commands read from their Sender.
        setProperty("picture", m_picture);
        DateLabel = SmallLabel(this);
        TimeLabel = SmallLabel(this);
        ThumbImage = new QLabel(this);
        ThumbImage->setGeometry(6, 2, 47, 34);
        ThumbImage->installEventFilter(this);
        QImage thumb;
        MakeThumbnail(m_picture, thumb, kThumbSize);
        SetBitmap(thumb);
    } else {
        m_text = text;
        TextLabel = SmallLabel(this);
        SetTextColour(TextLabel, Qt::black);
        TextLabel->setGeometry(2, 2, 172, 34);
        TextLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        TextLabel->setText(text.left(kShownTextLimit));
        m_textRight = width - (2 + 172);
        m_multiLine = text.count(QLatin1Char('\n')) > 2;
        TimePanel = new QFrame(this);
        TimePanel->setFrameShape(QFrame::NoFrame);
        SetBackground(TimePanel, Qt::white);
        TimeLabel = SmallLabel(TimePanel);
        if (m_multiLine) {
            EllipsisPanel = SmallLabel(this);
            EllipsisPanel->setText(QStringLiteral("..."));
            EllipsisPanel->setAlignment(Qt::AlignCenter);
            SetBackground(EllipsisPanel, Qt::white);
            EllipsisPanel->setGeometry(20, 32, 20, 11);
        }
    }
    SetTimeStamp(now);
    Relayout();
}

TbrnClipboardItem::~TbrnClipboardItem() = default;

int TbrnClipboardItem::MinimumWidth()
{
    // The time keeps its distance to the right edge, and must stay clear of
    // a text's label (which ends at 174, its last line reaching the time's
    // row) and of a picture's thumbnail (which ends at 53); the date lies
    // above the time.
    const QFontMetrics small(SmallFont());
    const int time = small.horizontalAdvance(QStringLiteral("Time:  88:88:88"));
    const int date = small.horizontalAdvance(QStringLiteral("Date:  88/88/8888"));
    const int text = 2 + 172 + 4 + time + 15;
    const int picture = 53 + 4 + std::max(time, date) + 35;
    return std::max(text, picture);
}

QString TbrnClipboardItem::ClipText() const
{
    return TextLabel ? TextLabel->text() : QString();
}

void TbrnClipboardItem::SetBitmap(const QImage& bitmap)
{
    m_bitmap = bitmap;
    if (ThumbImage) {
        // The thumbnail sizes itself to its picture.
        ThumbImage->setPixmap(QPixmap::fromImage(m_bitmap));
        ThumbImage->resize(m_bitmap.size());
    }
}

void TbrnClipboardItem::SetTimeStamp(const QDateTime& value)
{
    m_timeStamp = value;
    TimeLabel->setText(QStringLiteral("Time:  ") + FormatDateTimeText(QStringLiteral("HH:nn:ss"), value));
    TimeLabel->adjustSize();
    if (m_kind == ckPicture) {
        DateLabel->setText(QStringLiteral("Date:  ") +
                           FormatDateTimeText(QStringLiteral("dd/mm/yyyy"), value));
        DateLabel->adjustSize();
        m_text = DateLabel->text() + QStringLiteral("\r\n") + TimeLabel->text();
    }
    if (m_builtWidth >= 0)
        PlaceTimeLabels();
}

void TbrnClipboardItem::PlaceTimeLabels()
{
    const int w = width();
    if (m_kind == ckPicture) {
        const int left = w - TimeLabel->width() - 35;
        DateLabel->move(left, 12);
        TimeLabel->move(left, 24);
    } else {
        TimePanel->setGeometry(w - TimeLabel->width() - 15, 33, TimeLabel->width(), TimeLabel->height());
        TimeLabel->move(0, 0);
    }
}

void TbrnClipboardItem::Relayout()
{
    const int w = width();
    if (w == m_builtWidth)
        return;
    m_builtWidth = w;
    ItemPaintBox->setGeometry(0, 0, w, height());
    Button->move(w - 20, 2);
    // The label keeps its distance to the right edge, but an entry made in a
    // wider list keeps the room left of its button: its text never vanishes.
    if (TextLabel)
        TextLabel->resize(std::max({0, w - 2 - m_textRight, std::min(172, w - 26)}), TextLabel->height());
    PlaceTimeLabels();
}

void TbrnClipboardItem::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    Relayout();
}

void TbrnClipboardItem::mousePressEvent(QMouseEvent* event)
{
    // Clicks on the labels and the painter fall through to here.
    if (event->button() == Qt::LeftButton)
        ItemClick();
    QFrame::mousePressEvent(event);
}

void TbrnClipboardItem::ItemClick()
{
    m_owner.SetSelectedItem(this);
}

void TbrnClipboardItem::Press()
{
    Button->setToolTip(QString());
    if (!m_owner.OnHintPress)
        return;
    // The handler may clear the list; the entry is then freed only afterwards.
    TCheckboxItemContainer::TBusy busy(m_owner);
    if (m_kind == ckText) {
        m_owner.OnHintPress(this, m_text, nullptr);
        return;
    }
    struct TLock
    {
        TLock() { BeginUpdateLock(nullptr, false); }
        ~TLock() { EndUpdateLock(); }
    } lock;
    m_owner.OnHintPress(this, m_text, &m_picture);
}

void TbrnClipboardItem::PaintBox(QWidget* box)
{
    QPainter painter(box);
    DrawGradient(painter, box->rect(), FromColor, ToColor);
    // The entry last clicked shows its outline in the selection colour.
    const TColor border = m_owner.SelectedItem() == this ? SelBorderColor : BorderColor;
    painter.setPen(ColorToQColor(border));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(0.5, 0.5, box->width() - 1, box->height() - 1), 3, 3);
}

bool TbrnClipboardItem::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == ItemPaintBox && type == QEvent::Paint) {
        PaintBox(ItemPaintBox);
        return true;
    }
    if (watched == Button) {
        if (type == QEvent::Enter) {
            // Shown as written, line breaks kept (a copied "<b>" is text, not
            // markup), and no larger than a screen.
            Button->setToolTip(m_kind == ckPicture ? QStringLiteral("Import from Clipboard")
                                                   : CappedToolTip(m_text));
        } else if (type == QEvent::Leave) {
            Button->setToolTip(QString());
        }
    } else if (watched == ThumbImage && m_kind == ckPicture) {
        // Nothing may leave an event handler; a failed preview is only noted.
        try {
            if (type == QEvent::Enter && m_owner.OnImageEnter) {
                TCheckboxItemContainer::TBusy busy(m_owner);
                m_owner.OnImageEnter(this);
            } else if (type == QEvent::Leave && m_owner.OnImageLeave &&
                       !ThumbImage->rect().contains(ThumbImage->mapFromGlobal(QCursor::pos()))) {
                TCheckboxItemContainer::TBusy busy(m_owner);
                m_owner.OnImageLeave(this);
            }
        } catch (const std::exception& error) {
            qWarning("Clipboard history: %s", error.what());
        } catch (...) {
            qWarning("Clipboard history: the preview failed");
        }
    }
    return QFrame::eventFilter(watched, event);
}

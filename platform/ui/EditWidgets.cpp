/*
 * Builds small editing widgets on top of Qt's own. The font box drives the size box: a change of
 * family refills the sizes and keeps the size typed. The style selector keeps its state in the
 * four tool buttons themselves and redraws the combined picture from them after a change. The
 * split button takes over left presses in its right strip before QPushButton sees them, and the
 * rounded frame just paints its outline.
 */
#include "platform/ui/EditWidgets.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QTimer>
#include <QToolButton>

namespace {

// Selecting on the press would be undone by the line edit's own handling of
// the same click; after it, the selection stays.
bool SelectAllOnClick(QLineEdit* edit, QEvent* event)
{
    // The edit is the timer's context, so a pending selection is dropped if the edit is destroyed
    // first.
    if (edit && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn))
        QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
    return false;
}

} // namespace

TFontSizeBox::TFontSizeBox(QWidget* parent) : QComboBox(parent)
{
    // The line edit exists only once the box is editable, so this comes before the event filter is
    // installed.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    lineEdit()->installEventFilter(this);
    FillSizes(QString());
}

int TFontSizeBox::Size() const
{
    bool ok = false;
    const int size = currentText().trimmed().toInt(&ok);
    return ok && size > 0 ? size : 0;
}

void TFontSizeBox::SetSize(int size)
{
    setEditText(size > 0 ? QString::number(size) : QString());
}

void TFontSizeBox::FillSizes(const QString& family)
{
    // Taken first, because clearing the list and adding the first item both change the text. It
    // goes back at the end, and this box's signals stay blocked meanwhile, so its listeners see no
    // change.
    const QString text = currentText();
    QList<int> sizes = family.isEmpty() ? QList<int>() : QFontDatabase::pointSizes(family);
    if (sizes.isEmpty())
        sizes = QFontDatabase::standardSizes();
    const QSignalBlocker block(this);
    clear();
    for (int size : sizes)
        addItem(QString::number(size));
    setEditText(text);
}

bool TFontSizeBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit())
        SelectAllOnClick(lineEdit(), event);
    return QComboBox::eventFilter(watched, event);
}

TFontBox::TFontBox(QWidget* parent) : QFontComboBox(parent)
{
    // Every installed family, fixed and proportional pitch alike.
    setFontFilters(QFontComboBox::AllFonts);
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    lineEdit()->installEventFilter(this);
}

void TFontBox::Couple(TFontSizeBox* sizeBox)
{
    m_sizeBox = sizeBox;
    connect(this, &QComboBox::currentTextChanged, sizeBox, [sizeBox](const QString& family) { sizeBox->FillSizes(family); });
    sizeBox->FillSizes(currentText());
}

QString EditorFontFamily(const QString& family)
{
    if (family.isEmpty() || QFontDatabase::hasFamily(family))
        return family;
    static const QString kMetricMono = QStringLiteral("Liberation Mono");
    // The system's monospace is named by an alias ("monospace"): the family
    // it stands for is what the matcher can take as a fallback.
    if (QFontDatabase::hasFamily(kMetricMono))
        return kMetricMono;
    return QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
}

void TFontBox::SetFontName(const QString& name)
{
    // The match ignores case, so "liberation mono" selects the entry "Liberation Mono"; the edit
    // text set below still shows the name as it was given.
    const int index = findText(name, Qt::MatchFixedString);
    if (index >= 0)
        setCurrentIndex(index);
    // A family that is not installed stays as the stored name.
    setEditText(name);
    // No change signal comes when the box already shows this name, so the sizes are refilled here
    // as well.
    if (m_sizeBox)
        m_sizeBox->FillSizes(name);
}

bool TFontBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit())
        SelectAllOnClick(lineEdit(), event);
    return QFontComboBox::eventFilter(watched, event);
}

TFontStyleSelector::TFontStyleSelector(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    const char* const captions[] = {"Bold", "Italic", "Underline", "Alt Font"};
    for (int i = 0; i < 4; ++i) {
        m_tools[i] = new QToolButton(this);
        m_tools[i]->setCheckable(true);
        m_tools[i]->setAutoRaise(true);
        m_tools[i]->setToolTip(QString::fromLatin1(captions[i]));
        m_tools[i]->setText(QString::fromLatin1(captions[i]));
        m_tools[i]->setObjectName(QString::fromLatin1(captions[i]).remove(u' '));
        // clicked, not toggled: setting the style from the document is no choice.
        connect(m_tools[i], &QToolButton::clicked, this, [this, i] {
            // The button has flipped by now; the picture is brought up to date first, so a
            // receiver of ToolSelected finds both in step.
            RefreshPicture();
            emit ToolSelected(i);
        });
        layout->addWidget(m_tools[i]);
    }
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("CombinedStyle"));
    layout->addSpacing(6);
    layout->addWidget(m_picture);
    layout->addStretch();
}

void TFontStyleSelector::SetPictures(const QList<QPixmap>& pictures)
{
    m_pictures = pictures;
    for (int i = 0; i < 4 && i < pictures.size(); ++i) {
        m_tools[i]->setIcon(QIcon(pictures[i]));
        m_tools[i]->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    RefreshPicture();
}

void TFontStyleSelector::SetStyle(bool bold, bool italic, bool underline, bool altFont)
{
    const bool values[] = {bold, italic, underline, altFont};
    for (int i = 0; i < 4; ++i) {
        const QSignalBlocker block(m_tools[i]);
        m_tools[i]->setChecked(values[i]);
    }
    RefreshPicture();
}

bool TFontStyleSelector::IsSet(int tool) const
{
    return tool >= 0 && tool < 4 && m_tools[tool]->isChecked();
}

void TFontStyleSelector::SelectTool(int tool)
{
    // click() takes the same path as the mouse, so ToolSelected follows the flip; a disabled
    // toggle does nothing.
    if (tool >= 0 && tool < 4)
        m_tools[tool]->click();
}

QPixmap TFontStyleSelector::CombinedPicture() const
{
    // Each cell has the size of the largest picture, at least 16 by 16: with pictures of 16x16 and
    // 20x18 a cell is 20x18, the whole is 80x18, and the third toggle's picture starts at x = 40.
    QSize size(16, 16);
    for (const QPixmap& picture : m_pictures)
        size = size.expandedTo(picture.size());
    QPixmap combined(size.width() * 4, size.height());
    combined.fill(Qt::transparent);
    QPainter painter(&combined);
    for (int i = 0; i < 4 && i < m_pictures.size(); ++i)
        if (m_tools[i]->isChecked())
            painter.drawPixmap(i * size.width(), 0, m_pictures[i]);
    return combined;
}

void TFontStyleSelector::RefreshPicture()
{
    m_picture->setPixmap(CombinedPicture());
}

TSplitButton::TSplitButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

bool TSplitButton::InArrow(const QPoint& point) const
{
    // In a button 100 wide the arrow part is x 86 to 99; a point dragged off the button is not in
    // it.
    return point.x() >= width() - ArrowWidth && rect().contains(point);
}

void TSplitButton::mousePressEvent(QMouseEvent* event)
{
    // The base class is not told of an arrow press, so no clicked() follows from it; setDown only
    // gives the pressed look. The flag sends the matching release down the same path.
    m_arrowPressed = event->button() == Qt::LeftButton && InArrow(event->position().toPoint());
    if (m_arrowPressed) {
        setDown(true);
        event->accept();
        return;
    }
    QPushButton::mousePressEvent(event);
}

void TSplitButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_arrowPressed) {
        m_arrowPressed = false;
        setDown(false);
        if (InArrow(event->position().toPoint())) {
            // The base class did not see this click, so the button is checked here; one already
            // checked stays checked.
            if (isCheckable())
                setChecked(true);
            emit ArrowClicked();
        }
        event->accept();
        return;
    }
    QPushButton::mouseReleaseEvent(event);
}

void TSplitButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    // For a button of 100 by 24 the line is at x = 86 and the triangle has its corners at (90,
    // 11), (96, 11) and (93, 15).
    const int x = width() - ArrowWidth;
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(x, 3, x, height() - 4);
    const QPointF centre(x + ArrowWidth / 2.0, height() / 2.0 + 1);
    const QPolygonF arrow({centre + QPointF(-3, -2), centre + QPointF(3, -2), centre + QPointF(0, 2)});
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawPolygon(arrow);
}

TRoundedFrame::TRoundedFrame(QWidget* parent) : QWidget(parent) {}

void TRoundedFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.setBrush(Qt::NoBrush);
    // The pen is one pixel wide and centred on the path: half a pixel inwards puts it on whole
    // pixels and keeps the outer half of the line from being cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius, Radius);
}

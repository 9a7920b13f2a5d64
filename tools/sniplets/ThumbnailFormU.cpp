#include "tools/sniplets/ThumbnailFormU.h"

#include <QEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Where each destination column (or row) starts in the source: the step is
// held in single precision, and the products are cut in extended precision,
// so that the pixels are the same wherever this runs. A span covers at least
// one source line: with a side shorter than size the step is below 1, and
// lines covering nothing would come out black.
std::vector<int> Spans(int sourceLength, int size)
{
    const float step = float(1.0L / ((long double)size / sourceLength));
    std::vector<int> starts(size_t(size) + 1);
    for (int i = 0; i <= size; ++i)
        starts[size_t(i)] = std::min(sourceLength, int(std::trunc((long double)step * i)));
    std::vector<int> spans(size_t(size) * 2);
    for (int i = 0; i < size; ++i) {
        const int from = starts[size_t(i)];
        const int to = std::min(sourceLength, std::max(from + 1, starts[size_t(i) + 1]));
        spans[size_t(i) * 2] = from;
        spans[size_t(i) * 2 + 1] = to;
    }
    return spans;
}

void CenteredOnScreen(QWidget* window)
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect rect = window->frameGeometry();
        rect.moveCenter(screen->availableGeometry().center());
        window->move(rect.topLeft());
    }
}

} // namespace

void MakeThumbnail(const QImage& source, QImage& dest, int size)
{
    const QImage src = source.convertToFormat(QImage::Format_RGB888);
    if (src.width() <= size && src.height() <= size) {
        dest = src.copy();
        return;
    }
    dest = QImage(size, size, QImage::Format_RGB888);
    dest.fill(Qt::black);
    const std::vector<int> columns = Spans(src.width(), size);
    const std::vector<int> rows = Spans(src.height(), size);
    for (int y = 0; y < size; ++y) {
        const int top = rows[size_t(y) * 2];
        const int bottom = rows[size_t(y) * 2 + 1];
        uchar* out = dest.scanLine(y);
        for (int x = 0; x < size; ++x) {
            const int left = columns[size_t(x) * 2];
            const int right = columns[size_t(x) * 2 + 1];
            const int width = std::max(0, right - left);
            const int height = std::max(0, bottom - top);
            uint64_t sum[3] = {0, 0, 0};
            for (int sy = top; sy < bottom; ++sy) {
                const uchar* in = src.constScanLine(sy) + size_t(left) * 3;
                for (int sx = 0; sx < width; ++sx, in += 3) {
                    sum[0] += in[0];
                    sum[1] += in[1];
                    sum[2] += in[2];
                }
            }
            const uint64_t n = uint64_t(std::max(1, width)) * uint64_t(std::max(1, height));
            const uint64_t factor = 65535 / n;
            for (int c = 0; c < 3; ++c)
                out[x * 3 + c] = uchar(std::min<uint64_t>(255, (sum[c] * factor) >> 16));
        }
    }
    if (size <= 2)
        return;
    // In place: pixels already sharpened serve as neighbours of later ones.
    for (int y = 1; y < size - 1; ++y) {
        const uchar* above = dest.constScanLine(y - 1);
        uchar* line = dest.scanLine(y);
        const uchar* below = dest.constScanLine(y + 1);
        for (int x = 1; x < size - 1; ++x)
            for (int c = 0; c < 3; ++c) {
                const int diagonals = above[(x - 1) * 3 + c] + above[(x + 1) * 3 + c] + below[(x - 1) * 3 + c] +
                                      below[(x + 1) * 3 + c];
                const int value = (12 * line[x * 3 + c] - diagonals) / 8;
                line[x * 3 + c] = uchar(std::clamp(value, 0, 255));
            }
    }
}

TThumbnailForm::TThumbnailForm(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("ThumbnailForm"));
    setWindowTitle(QStringLiteral("Screenshot Thumbnails"));
    resize(324, 169);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ImageScrollBox = new QScrollArea(this);
    ImageScrollBox->setObjectName(QStringLiteral("ImageScrollBox"));
    ImageScrollBox->setFrameShape(QFrame::NoFrame);
    ImageScrollBox->setWidgetResizable(false);
    m_area = new QWidget;
    m_area->setAutoFillBackground(true);
    QPalette palette = m_area->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_area->setPalette(palette);
    ImageScrollBox->setPalette(palette);
    ImageScrollBox->setWidget(m_area);
    layout->addWidget(ImageScrollBox);
    CenteredOnScreen(this);
}

TThumbnailForm::~TThumbnailForm()
{
    FreeThumbs();
}

void TThumbnailForm::FreeThumbs()
{
    for (QLabel* thumb : m_thumbs)
        delete thumb;
    m_thumbs.clear();
    NextTop = 10;
    NextLeft = 10;
    m_area->resize(0, 0);
}

QLabel* TThumbnailForm::AddThumb(int index)
{
    auto* thumb = new QLabel(m_area);
    thumb->setGeometry(NextLeft, NextTop, 50, 50);
    thumb->setProperty("Tag", index);
    thumb->setToolTip(QStringLiteral("Image No: ") + QString::number(index + 1));
    thumb->installEventFilter(this);
    thumb->show();
    m_thumbs.push_back(thumb);
    m_area->resize(std::max(m_area->width(), NextLeft + 60), std::max(m_area->height(), NextTop + 60));
    // The wrap goes by the scroll area's own width, scroll bar included.
    NextLeft += 60;
    if (ImageScrollBox->width() - 60 < NextLeft) {
        NextLeft = 10;
        NextTop += 60;
    }
    return thumb;
}

void TThumbnailForm::Fill(const QList<QImage>& captures)
{
    FreeThumbs();
    // Laid out before the first place is taken, so that the wrap sees the
    // scroll area's real width even before the window was ever shown.
    if (layout())
        layout()->activate();
    if (!isVisible())
        ImageScrollBox->resize(size());
    for (int i = 0; i < captures.size(); ++i) {
        try {
            QLabel* thumb = AddThumb(i);
            QImage small;
            MakeThumbnail(captures[i], small, 50);
            thumb->setPixmap(QPixmap::fromImage(small));
        } catch (...) {
            return;
        }
    }
}

bool TThumbnailForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        const QVariant tag = watched->property("Tag");
        if (tag.isValid() && OnOpen)
            OnOpen(tag.toInt());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

TFullViewImage::TFullViewImage() : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FullViewImage"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Full View"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0, 255, 0));
    setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* area = new QScrollArea(this);
    area->setFrameShape(QFrame::NoFrame);
    area->setAlignment(Qt::AlignCenter);
    area->setBackgroundRole(QPalette::Window);
    layout->addWidget(area);
    Image1 = new QLabel;
    Image1->setObjectName(QStringLiteral("Image1"));
    area->setWidget(Image1);
}

void TFullViewImage::ShowPicture(const QImage& picture)
{
    Image1->setPixmap(QPixmap::fromImage(picture.copy()));
    Image1->resize(picture.size());
    FitToScreen();
    show();
    // The window frame is known once the window shows: the whole window
    // must still lie within the screen.
    FitToScreen();
}

void TFullViewImage::FitToScreen()
{
    // The picture's own size where it fits; within the screen, with scroll
    // bars, where it does not (a capture of the whole screen never fits
    // beside the window's frame).
    QSize wanted = Image1->size().grownBy(layout()->contentsMargins());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize frame = frameGeometry().size() - geometry().size();
        const QSize room = screen->availableGeometry().size() - frame;
        if (wanted.width() > room.width() || wanted.height() > room.height()) {
            // A scroll bar takes room across the other direction.
            const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
            wanted = QSize(std::min(wanted.width() + bar, room.width()), std::min(wanted.height() + bar, room.height()));
        }
    }
    resize(wanted);
    CenteredOnScreen(this);
}

void TFullViewImage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

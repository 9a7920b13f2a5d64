#include "platform/memo/PlusPrintPreview.h"

#include "platform/memo/PlusMemo.h"
#include "platform/memo/PlusPrinter.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ScreenFit.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPaintEvent>
#include <QPointer>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace {

// The zooms offered, in per cent.
constexpr qreal kZooms[] = {12.5, 25, 50, 75, 100, 125, 150, 200, 400, 800};
constexpr qreal kLeastZoom = 0.05;
constexpr qreal kMostZoom = 16;

// A tool's picture: the desktop's, else the one the print support library
// carries for its own preview, so that the tool bar looks as users know it.
QIcon PreviewIcon(const QString& name)
{
    QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull()) {
        const QString path = QStringLiteral(":/qt-project.org/dialogs/qprintpreviewdialog/images/") + name;
        icon.addFile(path + QStringLiteral("-24.png"), QSize(24, 24));
        icon.addFile(path + QStringLiteral("-32.png"), QSize(32, 32));
    }
    return icon;
}

} // namespace

// The pages, one or two a row, in a column as long as the layout: only the
// pages in view are painted, each from the line starts the layout kept, so
// that nothing is held for the pages out of view.
class TPlusPreviewView : public QAbstractScrollArea
{
public:
    enum TFit { fitNone, fitWidth, fitPage };

    TPlusPreviewView(TPlusPrintPreview& owner, TPlusPrinter& printer, QPrinter& device)
        : QAbstractScrollArea(&owner), m_owner(owner), m_printer(printer), m_device(device)
    {
        setObjectName(QStringLiteral("PreviewPages"));
        setFocusPolicy(Qt::StrongFocus);
        viewport()->setAutoFillBackground(false);
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // The paper and where the layout's page lies on it, as the device has
    // them now; the view goes back to the first page.
    void TakePaper()
    {
        m_resolution = std::max(m_device.resolution(), 1);
        const QPageLayout layout = m_device.pageLayout();
        const QRect paper = layout.fullRectPixels(m_resolution);
        const QRect page = layout.paintRectPixels(m_resolution);
        m_paper = paper.size();
        m_origin = page.topLeft() - paper.topLeft();
        m_shownPages = 0;
        m_chosen = -1;
        ApplyFit();
        SetTop(0);
        viewport()->update();
    }

    // The layout went on: more lines, and maybe more pages, than before.
    void PagesChanged()
    {
        const int before = m_shownPages;
        m_shownPages = m_printer.PageCount();
        const qint64 top = Top();
        UpdateBars();
        SetTop(top);
        // Repainted only where the last page, which shows the lines laid out
        // so far, or a new one is in view.
        if (LastInView() >= before - 1)
            viewport()->update();
    }

    int Columns() const { return m_columns; }
    void SetColumns(int columns)
    {
        const int page = CurrentPage();
        m_columns = std::max(columns, 1);
        ApplyFit();
        ShowPage(page);
        viewport()->update();
    }

    qreal Zoom() const { return m_zoom; }
    TFit Fit() const { return m_fit; }
    void SetZoom(qreal zoom)
    {
        m_fit = fitNone;
        Rescale(zoom);
    }
    void SetFit(TFit fit)
    {
        m_fit = fit;
        ApplyFit();
    }

    // The page gone to, until the view is scrolled; else the page that
    // shows most (the first of those that show as much).
    int CurrentPage() const
    {
        if (m_chosen >= 0)
            return std::min(m_chosen, std::max(m_shownPages - 1, 0));
        const QRect view = viewport()->rect();
        const QSize page = PageSize();
        const qint64 top = Top();
        int current = 0;
        qint64 most = -1;
        for (qint64 row = top / RowHeight(); kGap + row * RowHeight() - top < view.height(); ++row) {
            for (int column = 0; column < m_columns; ++column) {
                const qint64 index = row * m_columns + column;
                if (index >= m_shownPages)
                    return current;
                const QRect shown =
                    QRect(Left() + kGap + column * (page.width() + kGap), int(kGap + row * RowHeight() - top),
                          page.width(), page.height()) &
                    view;
                const qint64 area = qint64(shown.width()) * shown.height();
                if (area > most) {
                    most = area;
                    current = int(index);
                }
            }
        }
        return current;
    }
    // Its row at the top of the view, as far as the view scrolls.
    void ShowPage(int page)
    {
        m_chosen = std::clamp(page, 0, std::max(m_shownPages - 1, 0));
        SetTop(qint64(m_chosen / m_columns) * RowHeight());
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(viewport());
        const QRect exposed = event->rect();
        painter.fillRect(exposed, palette().brush(QPalette::Dark));
        if (m_shownPages == 0)
            return;
        // The text changed or went since it was laid out: its pages are laid
        // out anew (or the preview closes) before any is painted again.
        if (m_printer.LayoutOutdated()) {
            if (!m_restartAsked) {
                m_restartAsked = true;
                QMetaObject::invokeMethod(
                    &m_owner,
                    [this] {
                        m_restartAsked = false;
                        m_owner.LayOutPart();
                    },
                    Qt::QueuedConnection);
            }
            return;
        }
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        const QSize page = PageSize();
        const qint64 top = Top();
        const int left = Left();
        for (qint64 row = std::max<qint64>((top + exposed.top()) / RowHeight(), 0);; ++row) {
            const qint64 y = kGap + row * RowHeight() - top;
            if (y > exposed.bottom())
                break;
            for (int column = 0; column < m_columns; ++column) {
                const qint64 index = row * m_columns + column;
                if (index >= m_shownPages)
                    return;
                const QRect rect(left + kGap + column * (page.width() + kGap), int(y), page.width(), page.height());
                if (rect.adjusted(0, 0, kShadow, kShadow).intersects(exposed))
                    PaintPageAt(painter, int(index), rect);
            }
        }
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        const qint64 top = Top();
        ApplyFit();
        if (m_fit == fitNone)
            SetTop(top);
    }

    void scrollContentsBy(int, int) override
    {
        if (!m_placing) {
            m_chosen = -1;
            m_owner.m_wantedPage = -1;
        }
        viewport()->update();
    }

private:
    static constexpr int kGap = 10;
    static constexpr int kShadow = 3;

    // Device pixels to the view's.
    qreal Scale(qreal zoom) const { return zoom * logicalDpiX() / m_resolution; }
    QSize PageSize() const
    {
        const qreal scale = Scale(m_zoom);
        return QSize(std::max(int(std::lround(m_paper.width() * scale)), 1),
                     std::max(int(std::lround(m_paper.height() * scale)), 1));
    }
    qint64 RowHeight() const { return PageSize().height() + kGap; }
    qint64 Rows() const { return std::max<qint64>((qint64(m_shownPages) + m_columns - 1) / m_columns, 1); }
    qint64 ContentHeight() const { return Rows() * RowHeight() + kGap; }
    int ContentWidth() const { return m_columns * (PageSize().width() + kGap) + kGap; }
    // Where the pages begin across the view: in its middle when they are
    // narrower than it.
    int Left() const
    {
        const int spare = viewport()->width() - ContentWidth();
        return spare > 0 ? spare / 2 : -horizontalScrollBar()->value();
    }
    int LastInView() const
    {
        const qint64 bottomRow = (Top() + viewport()->height()) / RowHeight();
        return int(std::min<qint64>((bottomRow + 1) * m_columns - 1, std::numeric_limits<int>::max()));
    }

    // The column of pages may be taller than a scroll bar counts: the bar
    // then counts in steps of several pixels.
    qint64 Top() const { return qint64(verticalScrollBar()->value()) * m_unit; }
    void SetTop(qint64 top)
    {
        const QScopedValueRollback placing(m_placing, true);
        verticalScrollBar()->setValue(int(std::clamp<qint64>(top / m_unit, 0, verticalScrollBar()->maximum())));
    }
    void UpdateBars()
    {
        // A range that shrinks moves the bars: the view's own doing too.
        const QScopedValueRollback placing(m_placing, true);
        const qint64 range = std::max<qint64>(ContentHeight() - viewport()->height(), 0);
        m_unit = range / (qint64(1) << 30) + 1;
        QScrollBar* vertical = verticalScrollBar();
        vertical->setRange(0, int(range / m_unit));
        vertical->setPageStep(std::max(int(viewport()->height() / m_unit), 1));
        vertical->setSingleStep(std::max(int(40 / m_unit), 1));
        QScrollBar* horizontal = horizontalScrollBar();
        horizontal->setRange(0, std::max(ContentWidth() - viewport()->width(), 0));
        horizontal->setPageStep(std::max(viewport()->width(), 1));
        horizontal->setSingleStep(40);
    }

    // A new zoom, the page at the top of the view kept there.
    void Rescale(qreal zoom)
    {
        const qreal rows = qreal(Top()) / RowHeight();
        m_zoom = std::clamp(zoom, kLeastZoom, kMostZoom);
        UpdateBars();
        if (m_chosen >= 0)
            ShowPage(m_chosen);
        else
            SetTop(qint64(std::llround(rows * RowHeight())));
        viewport()->update();
        m_owner.ShowZoom();
    }
    void ApplyFit()
    {
        if (m_fit == fitNone || m_paper.isEmpty()) {
            UpdateBars();
            return;
        }
        const qreal across = qreal(viewport()->width() - (m_columns + 1) * kGap) / m_columns;
        qreal zoom = across / (m_paper.width() * Scale(1));
        if (m_fit == fitPage)
            zoom = std::min(zoom, (viewport()->height() - 2 * kGap) / (m_paper.height() * Scale(1)));
        Rescale(zoom);
    }

    void PaintPageAt(QPainter& painter, int page, const QRect& rect)
    {
        painter.fillRect(rect.translated(kShadow, kShadow), palette().shadow());
        painter.fillRect(rect, Qt::white);
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.translate(rect.topLeft());
        const qreal scale = qreal(rect.width()) / m_paper.width();
        painter.scale(scale, scale);
        painter.translate(m_origin);
        try {
            m_printer.PaintPage(painter, page);
        } catch (const std::exception& e) {
            qWarning("print preview: painting page %d failed: %s", page + 1, e.what());
        }
        painter.restore();
        emit m_owner.PagePainted(page);
    }

    TPlusPrintPreview& m_owner;
    TPlusPrinter& m_printer;
    QPrinter& m_device;
    QSizeF m_paper{1, 1};
    QPointF m_origin;
    int m_resolution = 1200;
    qreal m_zoom = 1;
    TFit m_fit = fitPage;
    int m_columns = 1;
    int m_shownPages = 0;
    int m_chosen = -1; // the page gone to
    bool m_placing = false; // the view scrolls itself
    qint64 m_unit = 1;
    bool m_restartAsked = false;
};

// Tells the preview when the text it shows changed, so that its pages are
// laid out anew, or its paragraphs' colours, so that they are painted anew.
class TPlusPrintPreview::TTextWatch : public IPlusDocumentListener
{
public:
    TTextWatch(TPlusPrintPreview& owner, TCustomPlusMemo* memo) : m_owner(owner), m_memo(memo)
    {
        if (m_memo)
            m_memo->Document().AddListener(this);
    }
    ~TTextWatch() override
    {
        if (m_memo)
            m_memo->Document().RemoveListener(this);
    }
    void DocumentChanged(TPlusDocument&) override { Changed(); }
    void DocumentReset(TPlusDocument&) override { Changed(); }
    void DocumentAttributesChanged(TPlusDocument&, qsizetype, qsizetype) override
    {
        m_owner.m_view->viewport()->update();
    }

private:
    // Called in the middle of the change: the layout begins anew once the
    // change is over, if the text changed.
    void Changed()
    {
        if (m_asked)
            return;
        m_asked = true;
        QMetaObject::invokeMethod(
            &m_owner,
            [this] {
                m_asked = false;
                if (m_owner.m_begun && !m_owner.m_printing && m_owner.m_printer.LayoutOutdated())
                    m_owner.LayOutPart();
            },
            Qt::QueuedConnection);
    }

    TPlusPrintPreview& m_owner;
    QPointer<TCustomPlusMemo> m_memo;
    bool m_asked = false;
};

TPlusPrintPreview::TPlusPrintPreview(TPlusPrinter& printer, QPrinter& device, QWidget* parent)
    : QDialog(parent), m_printer(printer), m_device(device)
{
    setObjectName(QStringLiteral("PrintPreview"));
    m_view = new TPlusPreviewView(*this, printer, device);
    m_watch = std::make_unique<TTextWatch>(*this, printer.MemoToPrint());
    // Nothing is left to show once the memo goes.
    if (TCustomPlusMemo* memo = printer.MemoToPrint())
        connect(memo, &QObject::destroyed, this, &QDialog::reject, Qt::QueuedConnection);

    auto* tools = new QToolBar(this);
    tools->setIconSize(QSize(24, 24));
    auto add = [&](const QString& icon, const QString& text, auto&& triggered) {
        QAction* action = tools->addAction(PreviewIcon(icon), text);
        connect(action, &QAction::triggered, this, triggered);
        return action;
    };
    auto group = [this](std::initializer_list<QAction*> actions, QActionGroup::ExclusionPolicy policy) {
        auto* together = new QActionGroup(this);
        together->setExclusionPolicy(policy);
        for (QAction* action : actions) {
            action->setCheckable(true);
            together->addAction(action);
        }
    };

    m_fitWidth = add(QStringLiteral("zoom-fit-width"), QStringLiteral("Fit width"), [this] { FitToWidth(); });
    m_fitPage = add(QStringLiteral("zoom-fit-page"), QStringLiteral("Fit page"), [this] { FitInView(); });
    group({m_fitWidth, m_fitPage}, QActionGroup::ExclusionPolicy::ExclusiveOptional);
    m_fitPage->setChecked(true);

    m_zoom = new QComboBox(tools);
    m_zoom->setEditable(true);
    m_zoom->setInsertPolicy(QComboBox::NoInsert);
    m_zoom->setMinimumContentsLength(7);
    for (qreal zoom : kZooms)
        m_zoom->addItem(QString::number(zoom) + u'%');
    auto takeZoom = [this] {
        QString text = m_zoom->currentText().trimmed();
        if (text.endsWith(u'%'))
            text.chop(1);
        bool ok = false;
        const qreal percent = text.toDouble(&ok);
        // Left as shown (the field lost the keyboard), the fit stays.
        if (ok && percent > 0 && std::abs(percent - std::round(ZoomFactor() * 1000) / 10) > 0.01)
            SetZoomFactor(percent / 100);
        else
            ShowZoom();
    };
    connect(m_zoom, &QComboBox::textActivated, this, takeZoom);
    connect(m_zoom->lineEdit(), &QLineEdit::editingFinished, this, takeZoom);
    tools->addWidget(m_zoom);
    add(QStringLiteral("zoom-out"), QStringLiteral("Zoom out"), [this] {
        const qreal zoom = ZoomFactor() * 100;
        qreal next = std::min(zoom, kZooms[0]);
        for (qreal step : kZooms)
            if (step < zoom - 0.05)
                next = step;
        SetZoomFactor(next / 100);
    });
    add(QStringLiteral("zoom-in"), QStringLiteral("Zoom in"), [this] {
        const qreal zoom = ZoomFactor() * 100;
        qreal next = std::max(zoom, kZooms[std::size(kZooms) - 1]);
        for (auto step = std::rbegin(kZooms); step != std::rend(kZooms); ++step)
            if (*step > zoom + 0.05)
                next = *step;
        SetZoomFactor(next / 100);
    });
    tools->addSeparator();

    m_portrait = add(QStringLiteral("layout-portrait"), QStringLiteral("Portrait"),
                     [this] { SetOrientation(QPageLayout::Portrait); });
    m_landscape = add(QStringLiteral("layout-landscape"), QStringLiteral("Landscape"),
                      [this] { SetOrientation(QPageLayout::Landscape); });
    group({m_portrait, m_landscape}, QActionGroup::ExclusionPolicy::Exclusive);
    tools->addSeparator();

    add(QStringLiteral("go-first"), QStringLiteral("First page"), [this] { SetCurrentPage(0); });
    add(QStringLiteral("go-previous"), QStringLiteral("Previous page"),
        [this] { SetCurrentPage(CurrentPage() - m_view->Columns()); });
    m_pageNumber = new QLineEdit(tools);
    m_pageNumber->setObjectName(QStringLiteral("PageNumber"));
    m_pageNumber->setAlignment(Qt::AlignRight);
    m_pageNumber->setValidator(new QIntValidator(1, std::numeric_limits<int>::max(), m_pageNumber));
    m_pageNumber->setFixedWidth(m_pageNumber->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    connect(m_pageNumber, &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        const int number = m_pageNumber->text().toInt(&ok);
        if (ok)
            SetCurrentPage(number - 1);
        ShowPageNumber();
    });
    tools->addWidget(m_pageNumber);
    m_pageCount = new QLabel(tools);
    m_pageCount->setObjectName(QStringLiteral("PageCount"));
    tools->addWidget(m_pageCount);
    add(QStringLiteral("go-next"), QStringLiteral("Next page"),
        [this] { SetCurrentPage(CurrentPage() + m_view->Columns()); });
    // While the pages are being laid out, the last one so far, and the
    // last one once they are.
    add(QStringLiteral("go-last"), QStringLiteral("Last page"),
        [this] { SetCurrentPage(LayoutComplete() ? PageCount() - 1 : std::numeric_limits<int>::max()); });
    tools->addSeparator();

    m_single = add(QStringLiteral("view-pages-single"), QStringLiteral("Show single page"),
                   [this] { SetFacingPages(false); });
    m_facing = add(QStringLiteral("view-pages-facing"), QStringLiteral("Show facing pages"),
                   [this] { SetFacingPages(true); });
    group({m_single, m_facing}, QActionGroup::ExclusionPolicy::Exclusive);
    m_single->setChecked(true);
    tools->addSeparator();

    add(QStringLiteral("page-setup"), QStringLiteral("Page setup"), [this] { PageSetup(); });
    add(QStringLiteral("printer"), QStringLiteral("Print"), [this] { Print(); });

    // Below the pages while they are being laid out.
    m_progress = new QLabel(this);
    m_progress->setObjectName(QStringLiteral("LayoutProgress"));
    m_progress->setContentsMargins(6, 2, 6, 2);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(tools);
    column->addWidget(m_view, 1);
    column->addWidget(m_progress);

    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { ShowPageNumber(); });
    m_parts.setSingleShot(true);
    m_parts.setInterval(0);
    connect(&m_parts, &QTimer::timeout, this, [this] { LayOutPart(); });

    resize(SizeWithinRoom(QSize(820, 1000), ExpectedFrameMargins(*this), ScreenRoomOf(*this), QSize(400, 300)));
}

TPlusPrintPreview::~TPlusPrintPreview()
{
    // The zoom and the page number take what was typed in them as they lose
    // the keyboard, which they do as they go, after the view.
    disconnect(m_zoom->lineEdit(), nullptr, this, nullptr);
    disconnect(m_pageNumber, nullptr, this, nullptr);
}

void TPlusPrintPreview::showEvent(QShowEvent* event)
{
    // The first part is laid out as the preview shows, so that it shows
    // with its first pages.
    if (!m_begun) {
        m_begun = true;
        Restart();
        m_wantedPage = -1;
        m_view->setFocus();
    }
    QDialog::showEvent(event);
}

int TPlusPrintPreview::PageCount() const
{
    return m_printer.PageCount();
}

bool TPlusPrintPreview::LayoutComplete() const
{
    return m_printer.LayoutComplete();
}

int TPlusPrintPreview::CurrentPage() const
{
    return m_view->CurrentPage();
}

void TPlusPrintPreview::SetCurrentPage(int page)
{
    // A page not laid out yet is gone to once it is.
    m_view->ShowPage(page);
    m_wantedPage = !LayoutComplete() && page >= PageCount() ? page : -1;
    ShowPageNumber();
}

qreal TPlusPrintPreview::ZoomFactor() const
{
    return m_view->Zoom();
}

void TPlusPrintPreview::SetZoomFactor(qreal zoom)
{
    m_fitWidth->setChecked(false);
    m_fitPage->setChecked(false);
    m_view->SetZoom(zoom);
}

void TPlusPrintPreview::FitToWidth()
{
    m_fitWidth->setChecked(true);
    m_view->SetFit(TPlusPreviewView::fitWidth);
}

void TPlusPrintPreview::FitInView()
{
    m_fitPage->setChecked(true);
    m_view->SetFit(TPlusPreviewView::fitPage);
}

void TPlusPrintPreview::SetFacingPages(bool facing)
{
    (facing ? m_facing : m_single)->setChecked(true);
    m_view->SetColumns(facing ? 2 : 1);
    ShowPageNumber();
}

void TPlusPrintPreview::SetOrientation(QPageLayout::Orientation orientation)
{
    if (m_device.pageLayout().orientation() != orientation) {
        m_device.setPageOrientation(orientation);
        Restart();
    }
    (orientation == QPageLayout::Landscape ? m_landscape : m_portrait)->setChecked(true);
}

void TPlusPrintPreview::PageSetup()
{
    QPageSetupDialog setup(&m_device, this);
    if (setup.exec() == QDialog::Accepted)
        Restart();
}

bool TPlusPrintPreview::Print()
{
    if (m_printing)
        return false;
    const bool chosen = OnChoosePrinter ? OnChoosePrinter(m_device)
                                        : QPrintDialog(&m_device, this).exec() == QDialog::Accepted;
    if (!chosen)
        return false;
    // The print lays the text out for the printer's page on its own, and
    // reports its progress to whoever follows the printer; meanwhile the
    // preview's pages stay in view as they are, and its own layout stops.
    m_printing = true;
    m_parts.stop();
    m_progress->hide();
    bool printed = false;
    try {
        printed = m_printer.PrintApart(m_device);
    } catch (const std::exception& e) {
        qWarning("print preview: printing failed: %s", e.what());
    }
    m_printing = false;
    // A print that could not go out says so, and why where that is known,
    // as a direct print does.
    if (!printed && !m_printer.Cancelled()) {
        const QString file = m_device.outputFileName();
        ShowMessageDlg(!m_printer.ErrorText().isEmpty() ? m_printer.ErrorText()
                       : file.isEmpty() ? QStringLiteral("Could not print on the printer \"%1\".").arg(m_device.printerName())
                                        : QStringLiteral("Could not print to the file \"%1\".").arg(file),
                       mtError, mbOK);
    }
    accept();
    return printed;
}

void TPlusPrintPreview::Restart()
{
    if (m_wantedPage < 0)
        m_wantedPage = CurrentPage();
    m_parts.stop();
    m_printer.BeginLayout(m_device, m_device.pageLayout().paintRectPixels(m_device.resolution()).size());
    const bool landscape = m_device.pageLayout().orientation() == QPageLayout::Landscape;
    (landscape ? m_landscape : m_portrait)->setChecked(true);
    m_view->TakePaper();
    LayOutPart();
}

void TPlusPrintPreview::LayOutPart()
{
    if (m_printing)
        return;
    if (m_printer.LayoutOutdated()) {
        if (m_printer.MemoToPrint())
            Restart();
        return;
    }
    const QDeadlineTimer deadline(kPartMs);
    int lines = 0;
    auto partEnds = [&] { return PartLines > 0 ? ++lines >= PartLines : deadline.hasExpired(); };
    bool complete = true;
    try {
        complete = m_printer.LayOutMore(partEnds);
    } catch (const std::exception& e) {
        qWarning("print preview: laying out the pages failed: %s", e.what());
    }
    m_view->PagesChanged();
    if (m_wantedPage >= 0 && (complete || m_wantedPage < PageCount())) {
        m_view->ShowPage(m_wantedPage);
        m_wantedPage = -1;
    }
    ShowPageNumber();
    if (complete) {
        m_progress->hide();
        return;
    }
    const qint64 total = std::max<qint64>(m_printer.LayoutTotal(), 1);
    m_progress->setText(QStringLiteral("Laying out the pages: %1% done").arg(m_printer.LayoutDone() * 100 / total));
    m_progress->show();
    m_parts.start();
}

void TPlusPrintPreview::ShowPageNumber()
{
    if (!m_pageNumber || !m_pageCount)
        return;
    if (!m_pageNumber->hasFocus())
        m_pageNumber->setText(QString::number(CurrentPage() + 1));
    m_pageCount->setText(QStringLiteral(" / %1 ").arg(PageCount()));
}

void TPlusPrintPreview::ShowZoom()
{
    if (m_zoom && !m_zoom->lineEdit()->hasFocus())
        m_zoom->setEditText(QString::number(std::round(ZoomFactor() * 1000) / 10) + u'%');
}

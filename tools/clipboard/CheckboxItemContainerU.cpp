#include "tools/clipboard/CheckboxItemContainerU.h"

#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

// An entry is 45 pixels high, with 4 pixels to the next.
constexpr int kEntryStep = 45 + 4;

} // namespace

TCheckboxItemContainer::TCheckboxItemContainer(QWidget* parent)
    : QScrollArea(parent), m_content(new QWidget), m_stack(new QWidget(m_content))
{
    setObjectName(QStringLiteral("CLipboardContainer"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    m_content->resize(0, 0);
    setWidget(m_content);
    // Never so narrow that an entry's parts lie on each other (room for the
    // scroll bar included): the dock holding the list stops there.
    setMinimumWidth(TbrnClipboardItem::MinimumWidth() + 26);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { ShowVisibleItems(); });
}

TCheckboxItemContainer::~TCheckboxItemContainer() = default;

bool TCheckboxItemContainer::ScrollBarShows() const
{
    return m_height > maximumViewportSize().height();
}

int TCheckboxItemContainer::EntryWidth() const
{
    return std::max(0, width() - (ScrollBarShows() ? 26 : 7));
}

TbrnClipboardItem* TCheckboxItemContainer::AddItem(TClipItemKind kind, const QString& text,
                                                   const QImage& picture, const QIcon& glyph)
{
    if (kind != ckText && kind != ckPicture)
        return nullptr;
    // A picture entry without a picture would hand nothing back.
    if (kind == ckPicture && picture.isNull())
        return nullptr;
    verticalScrollBar()->setValue(0);
    const QDateTime now = Clock ? Clock() : QDateTime::currentDateTime();
    auto* entry = new TbrnClipboardItem(*this, m_stack, kind, text, picture, glyph, now);
    entry->Next = m_items.empty() ? nullptr : m_items.back();
    m_items.push_back(entry);
    PlaceItems();
    ShowVisibleItems();
    return entry;
}

int TCheckboxItemContainer::TopOf(const TbrnClipboardItem* entry) const
{
    return m_stack->y() + entry->y();
}

void TCheckboxItemContainer::Grow()
{
    // The tallest a widget may be bounds the room; past it the oldest
    // entries lie beyond the content's end, where it cannot be scrolled.
    constexpr int kMostEntries = QWIDGETSIZE_MAX / kEntryStep;
    if (m_capacity >= kMostEntries)
        return;
    m_capacity = std::min(kMostEntries, std::max(64, m_capacity * 2));
    m_stack->resize(m_content->width(), m_capacity * kEntryStep);
    for (size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->move(2, (m_capacity - 1 - int(i)) * kEntryStep);
}

void TCheckboxItemContainer::PlaceItems()
{
    // The newest on top, each older one a place further down. The entries
    // keep their place in the holder; the holder moves down one place. A
    // walk of the whole chain per addition would make a long history slow
    // to grow.
    const int count = Count();
    if (count > m_capacity)
        Grow();
    if (count > 0)
        m_items.back()->move(2, (m_capacity - count) * kEntryStep);
    m_stack->move(0, m_nextTop - (m_capacity - count) * kEntryStep);
    m_height = count > 0 ? count * kEntryStep - 4 : 0;
    FitContent();
}

void TCheckboxItemContainer::FitContent()
{
    m_content->resize(viewport()->width(), m_height);
    m_stack->resize(m_content->width(), m_stack->height());
    // The entries follow the list's width, narrower while the scroll bar shows.
    const bool shown = ScrollBarShows();
    const int width = EntryWidth();
    if (shown == m_scrollBarShown && (m_items.empty() || m_items.front()->width() == width) &&
        (m_items.empty() || m_items.back()->width() == width))
        return;
    m_scrollBarShown = shown;
    for (TbrnClipboardItem* entry : m_items) {
        entry->resize(width, entry->height());
        // A hidden entry hears of its new size only once shown.
        entry->Relayout();
    }
}

void TCheckboxItemContainer::ShowVisibleItems()
{
    // Entry i (in the order added) is (count - 1 - i) places from the top.
    constexpr int kMargin = 2; // places above and below the view
    const int count = Count();
    size_t from = 0;
    size_t to = 0;
    if (count > 0) {
        const int viewTop = verticalScrollBar()->value() - m_nextTop;
        const int firstPlace = std::max(0, viewTop / kEntryStep - kMargin);
        const int lastPlace =
            std::min(count - 1, (viewTop + std::max(0, viewport()->height())) / kEntryStep + kMargin);
        if (firstPlace <= lastPlace) {
            from = size_t(count - 1 - lastPlace);
            to = size_t(count - firstPlace);
        }
    }
    for (size_t i = m_shownFrom; i < m_shownTo && i < m_items.size(); ++i)
        if (i < from || i >= to)
            m_items[i]->hide();
    for (size_t i = from; i < to; ++i)
        if (!m_items[i]->isVisibleTo(m_stack))
            m_items[i]->show();
    m_shownFrom = from;
    m_shownTo = to;
}

void TCheckboxItemContainer::ClearItems()
{
    const bool deferred = m_busy > 0;
    m_selected = nullptr;
    m_content->setUpdatesEnabled(false);
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        if (deferred) {
            (*it)->hide();
            (*it)->deleteLater();
        } else {
            delete *it;
        }
    }
    m_items.clear();
    m_capacity = 0;
    m_shownFrom = m_shownTo = 0;
    m_stack->resize(m_stack->width(), 0);
    m_content->setUpdatesEnabled(true);
    m_nextTop = 0;
    m_height = 0;
    FitContent();
    viewport()->update();
}

void TCheckboxItemContainer::RepaintItems()
{
    for (TbrnClipboardItem* entry : m_items)
        entry->ItemPaintBox->update();
}

void TCheckboxItemContainer::SetSelectedItem(TbrnClipboardItem* item)
{
    m_selected = item;
    RepaintItems();
}

void TCheckboxItemContainer::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    FitContent();
    ShowVisibleItems();
}

/*
 * Ties a ruler to a memo: margins set on the ruler become the memo's text rectangle, thin marker
 * lines beside the memo show them, and a guide over the memo follows an item while it is dragged.
 * Binding a memo creates the markers; margin changes then move them sideways, while their height
 * is set separately. Selecting, moving and releasing an item creates, shifts and deletes the
 * guide. Without a memo the ruler still runs its base behaviour and the memo steps are skipped.
 */
#include "editor/BrnMemoRuler.h"

#include "platform/memo/PlusMemo.h"

#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Pixels as the memo takes them; the page is far wider than any window.
int Pixels(double value)
{
    // Clamping comes before rounding so the cast to int cannot overflow. Half the range leaves
    // callers room to add small offsets: 1e12 becomes 1073741823.
    constexpr double kLimit = std::numeric_limits<int>::max() / 2;
    return int(std::lround(std::clamp(value, -kLimit, kLimit)));
}

} // namespace

TbrnCustomMemoRuler::TbrnCustomMemoRuler(QWidget* parent) : TRuler(parent) {}

TbrnCustomMemoRuler::~TbrnCustomMemoRuler()
{
    // The markers are not children of the ruler, so they must be deleted here.
    QObject::disconnect(m_memoGone);
    DropGuide();
    DropMarkers();
}

TbrnMemoRuler::TbrnMemoRuler(QWidget* parent) : TbrnCustomMemoRuler(parent)
{
    AddTabOnLeftClick = false;
}

// --- Binding ----------------------------------------------------------------

void TbrnCustomMemoRuler::SetMemo(TCustomPlusMemo* memo)
{
    // Only a repeated non-null memo returns early; null always goes on to clear the binding.
    if (memo == Memo() && memo)
        return;
    QObject::disconnect(m_memoGone);
    DropGuide();
    DropMarkers();
    m_memo.Set(memo);
    if (!memo)
        return;
    // The marker lines are the memo's: they go with it, and the ruler forgets it.
    m_memoGone = QObject::connect(memo, &QObject::destroyed, this, [this] {
        DropGuide();
        DropMarkers();
        m_memo.Set(nullptr);
    });
    MakeMarkers();
    UpdateMarkerLines();
}

// The markers are siblings of the memo, not its children, so deleting the memo alone would leave
// them behind. They start hidden, and DrawRightMarkerLine must be set before binding to get the
// right one.
void TbrnCustomMemoRuler::MakeMarkers()
{
    QWidget* parent = Memo()->parentWidget();
    if (!parent)
        return;
    auto make = [&] {
        auto* marker = new QWidget(parent);
        marker->setAttribute(Qt::WA_TransparentForMouseEvents);
        marker->setAutoFillBackground(true);
        QPalette palette = marker->palette();
        palette.setColor(QPalette::Window, palette.color(QPalette::Mid));
        marker->setPalette(palette);
        marker->hide();
        return marker;
    };
    m_leftMarker = make();
    if (DrawRightMarkerLine)
        m_rightMarker = make();
}

void TbrnCustomMemoRuler::DropMarkers()
{
    delete m_leftMarker.data();
    delete m_rightMarker.data();
}

// --- Margins ----------------------------------------------------------------

void TbrnCustomMemoRuler::SetLeftMargin(double pixels)
{
    TRuler::SetLeftMargin(pixels);
    // Reads the margin back from the base, so the memo gets the value the ruler actually holds.
    if (TCustomPlusMemo* memo = Memo())
        memo->SetLeftMargin(Pixels(LeftMargin()));
}

void TbrnCustomMemoRuler::MarginsChanged()
{
    TRuler::MarginsChanged();
    UpdateMemoRect();
}

void TbrnCustomMemoRuler::UpdateMemoRect()
{
    TCustomPlusMemo* memo = Memo();
    if (!memo)
        return;
    const int left = Pixels(LeftMargin());
    // The right edge never falls left of the left one. Page 800 with margins 50 and 100 gives 50
    // to 700; a left margin of 750 gives 750 to 750.
    const int right = std::max(Pixels(PageWidth() - RightMargin()), left);
    memo->SetTextRect(left, right);
    QWidget* parent = memo->parentWidget();
    if (!parent)
        return;
    // Markers live in the parent's coordinates, so the viewport's offset is added: at offset 10,
    // edges 50 and 700 put them at 59 and 713.
    const int memoLeft = memo->viewport()->mapTo(parent, QPoint(0, 0)).x();
    if (m_leftMarker)
        m_leftMarker->move(memoLeft + left - 1, m_leftMarker->y());
    if (DrawRightMarkerLine && m_rightMarker)
        m_rightMarker->move(Pixels(double(memoLeft) + right + 3), m_rightMarker->y());
}

void TbrnCustomMemoRuler::UpdateMarkerLines()
{
    TCustomPlusMemo* memo = Memo();
    if (!memo)
        return;
    int height = memo->height() - 4;
    // A memo 200 high gets lines of 196, or 180 above a 16 pixel scroll bar. The x set by
    // UpdateMemoRect is kept.
    if (memo->horizontalScrollBar()->isVisibleTo(memo))
        height -= memo->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, memo);
    for (QWidget* marker : {m_leftMarker.data(), m_rightMarker.data()})
        if (marker)
            marker->setGeometry(marker->x(), memo->y() + 2, 1, std::max(height, 0));
}

void TbrnCustomMemoRuler::SetMarkerLinesVisible(bool visible)
{
    for (QWidget* marker : {m_leftMarker.data(), DrawRightMarkerLine ? m_rightMarker.data() : nullptr}) {
        if (!marker)
            continue;
        marker->setVisible(visible);
        if (visible)
            marker->raise();
    }
}

// --- The guide while an item is dragged ---------------------------------------

void TbrnCustomMemoRuler::ShowGuideAt(double x)
{
    // Every negative x becomes exactly -1, so -0.3 is not rounded to 0.
    m_guideX = x < 0 ? -1 : Pixels(x);
    if (m_guide)
        m_guide->SetX(m_guideX);
}

void TbrnCustomMemoRuler::DropGuide()
{
    delete m_guide.data();
    m_guideX = -1;
}

void TbrnCustomMemoRuler::ItemSelected(TRulerItem item, double x)
{
    TRuler::ItemSelected(item, x);
    TCustomPlusMemo* memo = Memo();
    if (!memo)
        return;
    // Clears a guide left from an earlier drag before its pointer is overwritten.
    DropGuide();
    m_guide = new TRulerGuide(memo->viewport());
    m_guide->SetLineStyle(m_lineStyle);
    ShowGuideAt(x - Inset());
}

void TbrnCustomMemoRuler::ItemMoved(TRulerItem item, double x, bool removing)
{
    TRuler::ItemMoved(item, x, removing);
    // While the item is being removed, the guide gets -1 instead of a position.
    if (Memo() && m_guide)
        ShowGuideAt(removing ? -1 : x - Inset());
}

void TbrnCustomMemoRuler::ItemReleased(TRulerItem item, double x, bool removing)
{
    TRuler::ItemReleased(item, x, removing);
    DropGuide();
    if (TCustomPlusMemo* memo = Memo())
        memo->viewport()->update();
}

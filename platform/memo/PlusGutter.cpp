/*
 * Keeps a narrow widget in step with a memo, painting a line number, paragraph number or bookmark
 * image beside each display line. SetPlusMemo registers the gutter as editor listener, document
 * listener and event filter, and Unbind takes all of that back. Edits pass through FollowEdit,
 * which drops or refreshes the bookmarks, while editor notes and Qt events lead to repainting,
 * bookmark keys or a new placement. Painting records the state it shows, and later notes are
 * compared with that record to see whether another paint is due. Methods that read the memo check
 * MemoAlive first, directly or through Bookmark, because the memo can go before the gutter does.
 */
#include "platform/memo/PlusGutter.h"

#include "platform/memo/PlusAnchor.h"
#include "platform/memo/PlusMemo.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QtDebug>

#include <algorithm>
#include <exception>

namespace {

// A button other than right or middle is reported as the left one.
TMouseButton GutterButton(Qt::MouseButton button)
{
    return button == Qt::RightButton ? mbRight : button == Qt::MiddleButton ? mbMiddle : mbLeft;
}

bool ValidIndex(int index)
{
    return index >= 0 && index < TCustomPlusGutter::kBookmarkCount;
}

// Ten colours a bookmark image is told apart by, with its digit.
constexpr TColor kBookmarkColors[TCustomPlusGutter::kBookmarkCount] = {
    clNavy, clMaroon, clGreen, clPurple, clTeal, clOlive, clBlue, clRed, clFuchsia, clGray,
};

} // namespace

// The position {-1, -1} stands for no bookmark, as real paragraphs count from 0. With
// WA_OpaquePaintEvent Qt does not erase the widget before a paint, so Paint has to fill the whole
// area itself.
TCustomPlusGutter::TCustomPlusGutter(QWidget* parent) : QWidget(parent)
{
    m_markPos.fill(TPlusPos{-1, -1});
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TCustomPlusGutter::~TCustomPlusGutter()
{
    // The memo and its document hold plain pointers to this gutter as a listener, so it must be
    // taken off their lists before it is destroyed.
    Unbind();
}

// --- Binding ----------------------------------------------------------------

void TCustomPlusGutter::SetPlusMemo(TCustomPlusMemo* memo)
{
    // Setting the same memo again must stop here, since Unbind would free its bookmarks. A null
    // memo goes on to Unbind even when none is linked, so that leftover bookmarks are dropped too.
    if (memo == m_memo.Memo() && memo)
        return;
    Unbind();
    if (memo)
        Bind(memo);
    update();
}

void TCustomPlusGutter::Bind(TCustomPlusMemo* memo)
{
    // The link comes first because Arrange, called at the end, does nothing until MemoAlive is
    // true. Whatever is registered here needs its counterpart in Unbind.
    m_memo.Set(memo);
    memo->AddEditorListener(this);
    memo->Document().AddListener(this);
    // The memo's own events come before it lays out its viewport; the
    // viewport's tell where the text finally stands.
    memo->installEventFilter(this);
    memo->viewport()->installEventFilter(this);
    Arrange();
}

void TCustomPlusGutter::Unbind()
{
    if (MemoAlive()) {
        m_memo->RemoveEditorListener(this);
        m_memo->Document().RemoveListener(this);
        m_memo->removeEventFilter(this);
        m_memo->viewport()->removeEventFilter(this);
        m_memo->SetGutterInset(0);
    }
    // Bookmarks go whether or not the memo is alive: they are anchors in its document and mean
    // nothing in another one.
    for (auto& mark : m_marks)
        mark.reset();
    m_markPos.fill(TPlusPos{-1, -1});
    m_memo.Set(nullptr);
}

// --- Bookmarks --------------------------------------------------------------

TPlusAnchor* TCustomPlusGutter::Bookmark(int index) const
{
    // A non-null result also tells the caller that the memo is alive, which is why the methods
    // below use m_memo with no check of their own.
    if (!ValidIndex(index) || !MemoAlive())
        return nullptr;
    return m_marks[size_t(index)].get();
}

qsizetype TCustomPlusGutter::BookmarkLine(int index) const
{
    const TPlusAnchor* mark = Bookmark(index);
    return mark ? m_memo->LineOfPos(mark->Pos()) : -1;
}

qsizetype TCustomPlusGutter::BookmarkRow(int index) const
{
    const TPlusAnchor* mark = Bookmark(index);
    return mark ? m_memo->LineOfPos({mark->Par(), 0}) : -1;
}

qsizetype TCustomPlusGutter::BookmarkPosition(int index) const
{
    const TPlusAnchor* mark = Bookmark(index);
    return mark ? mark->Offset() : -1;
}

qsizetype TCustomPlusGutter::BookmarkColumn(int index) const
{
    const TPlusAnchor* mark = Bookmark(index);
    return mark ? mark->Col() : -1;
}

std::unique_ptr<TPlusAnchor> TCustomPlusGutter::NewAnchor(TPlusPos pos) const
{
    if (!MemoAlive())
        throw EPlusRangeError("the gutter has no memo");
    return std::make_unique<TPlusAnchor>(m_memo->Document(), pos);
}

void TCustomPlusGutter::SetBookmarkAnchor(int index, std::unique_ptr<TPlusAnchor> anchor)
{
    // The anchor was passed by value, so with a bad index it is freed on return and no bookmark
    // changes.
    if (!ValidIndex(index))
        return;
    // Checked before anything is stored, so a refused anchor leaves the old bookmark in place.
    if (anchor && (!MemoAlive() || anchor->Document() != &m_memo->Document()))
        throw EPlusRangeError("a bookmark must lie in the gutter's memo");
    // Position and paragraph length are noted now because FollowEdit compares the next edit with
    // the text as it was before that edit.
    m_markPos[size_t(index)] = anchor ? anchor->Pos() : TPlusPos{-1, -1};
    m_markLength[size_t(index)] = anchor ? m_memo->Document().ParagraphLength(anchor->Par()) : 0;
    m_marks[size_t(index)] = std::move(anchor);
    update();
}

void TCustomPlusGutter::SetBookmark(int index, TPlusPos pos)
{
    // The index is tested first, so a bad one does nothing even without a memo, where NewAnchor
    // would throw.
    if (ValidIndex(index))
        SetBookmarkAnchor(index, NewAnchor(pos));
}

std::unique_ptr<TPlusAnchor> TCustomPlusGutter::TakeBookmark(int index)
{
    if (!ValidIndex(index))
        return nullptr;
    m_markPos[size_t(index)] = TPlusPos{-1, -1};
    update();
    // The move leaves the slot null, which marks the bookmark as not set. A caller that ignores
    // the result frees the anchor; ClearBookmark and ClearBookmarks rely on this.
    return std::move(m_marks[size_t(index)]);
}

void TCustomPlusGutter::ClearBookmarks()
{
    for (int index = 0; index < kBookmarkCount; ++index)
        TakeBookmark(index);
}

void TCustomPlusGutter::GotoBookmark(int index)
{
    const TPlusAnchor* mark = Bookmark(index);
    if (!mark)
        return;
    m_memo->Document().SetSelection(mark->Pos(), mark->Pos());
    m_memo->ScrollCaretToMiddle();
}

// When several bookmarks stand in one paragraph, the lowest index wins, as it does in
// VisibleItems.
int TCustomPlusGutter::BookmarkOnLine(qsizetype line) const
{
    for (int index = 0; index < kBookmarkCount; ++index)
        if (BookmarkRow(index) == line)
            return index;
    return -1;
}

QPixmap TCustomPlusGutter::BookmarkImage(int index)
{
    // Made once and kept for the run (a pixmap must not outlive the application).
    static auto* images = new std::array<QPixmap, kBookmarkCount>;
    if (!ValidIndex(index))
        return {};
    QPixmap& image = (*images)[size_t(index)];
    if (image.isNull()) {
        image = QPixmap(kBookmarkSize, kBookmarkSize);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        const QColor color = ColorToQColor(kBookmarkColors[index]);
        painter.setPen(color.darker(150));
        painter.setBrush(color);
        // The outline adds a pixel to the right and bottom, so a size one less fills the image
        // exactly.
        painter.drawRect(0, 0, kBookmarkSize - 1, kBookmarkSize - 1);
        QFont font;
        font.setPixelSize(9);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, kBookmarkSize, kBookmarkSize), Qt::AlignCenter, QString::number(index));
    }
    return image;
}

// Without KeepBookmarks a bookmark goes with its paragraph: when the text
// replaced held the whole paragraph and one of its breaks, or when the whole
// text was replaced by another (no edit).
void TCustomPlusGutter::FollowEdit(TPlusDocument& document, const TPlusEdit* edit)
{
    bool dropped = false;
    for (size_t index = 0; index < m_marks.size(); ++index) {
        if (!m_marks[index])
            continue;
        const TPlusPos old = m_markPos[index];
        // Take a bookmark in paragraph 4, which is 12 units long. Replacing {4, 0} to {5, 0} takes
        // the paragraph with the break after it, and {3, 7} to {4, 12} takes it with the break
        // before it; both count as removed. Replacing {4, 0} to {4, 12} holds no break, so the
        // bookmark stays.
        const bool removed =
            !edit || (edit->From <= TPlusPos{old.Par, 0} && edit->OldEnd.Par > old.Par) ||
            (edit->From.Par < old.Par && edit->OldEnd == TPlusPos{old.Par, m_markLength[index]});
        if (removed && !m_keepBookmarks) {
            m_marks[index].reset();
            m_markPos[index] = TPlusPos{-1, -1};
            dropped = true;
            continue;
        }
        // A surviving bookmark gets fresh values, also when the edit did not touch its paragraph:
        // lines added above shift its number, and the next edit is judged by these.
        m_markPos[index] = m_marks[index]->Pos();
        m_markLength[index] = document.ParagraphLength(m_markPos[index].Par);
    }
    // Told once after the loop, when all bookmarks are up to date, and not once for each one
    // dropped.
    if (dropped)
        BookmarksChanged();
}

void TCustomPlusGutter::DocumentEdited(TPlusDocument& document, const TPlusEdit& edit)
{
    FollowEdit(document, &edit);
}

void TCustomPlusGutter::DocumentReset(TPlusDocument& document)
{
    FollowEdit(document, nullptr);
}

// --- Geometry ---------------------------------------------------------------

int TCustomPlusGutter::MemoOffsetY() const
{
    if (!MemoAlive())
        return 0;
    // Going through screen coordinates works whatever parents the two widgets have. With the
    // gutter's top at 100 and the viewport's at 120 the offset is -20, so gutter y 30 is memo y
    // 10.
    return mapToGlobal(QPoint(0, 0)).y() - m_memo->viewport()->mapToGlobal(QPoint(0, 0)).y();
}

qsizetype TCustomPlusGutter::LineAtY(int y) const
{
    return MemoAlive() ? m_memo->LineAtY(y + MemoOffsetY()) : 0;
}

namespace {

// Whether the last paragraph is empty, shown, and not the only one.
bool EmptyLastParagraph(const TCustomPlusMemo& memo)
{
    const TPlusDocument& document = memo.Document();
    const qsizetype last = document.ParagraphCount() - 1;
    return last > 0 && document.ParagraphLength(last) == 0 && !document.ParHidden(last);
}

} // namespace

qsizetype TCustomPlusGutter::CountedLines() const
{
    if (!MemoAlive())
        return 0;
    return m_memo->LineCount() - (m_ignoreLastLineIfEmpty && EmptyLastParagraph(*m_memo.Memo()) ? 1 : 0);
}

qsizetype TCustomPlusGutter::CountedParagraphs() const
{
    if (!MemoAlive())
        return 0;
    // With the setting on, three paragraphs of which the last is empty count as two. A text of a
    // single empty paragraph still counts as one.
    return m_memo->ParagraphCount() - (m_ignoreLastLineIfEmpty && EmptyLastParagraph(*m_memo.Memo()) ? 1 : 0);
}

// Whatever the base painting depends on in the memo's scrolling, text and bookmarks belongs in
// this state, or EditorNotify will miss its change. The caret line is not in it, so moving the
// caret alone does not repaint the gutter.
TPlusGutterState TCustomPlusGutter::CurrentState() const
{
    TPlusGutterState state;
    if (!MemoAlive())
        return state;
    state.ScrollOffset = m_memo->VScrollOffset();
    state.LineCount = CountedLines();
    state.ParagraphCount = CountedParagraphs();
    state.WordWrap = m_memo->WordWrap();
    for (int index = 0; index < kBookmarkCount; ++index)
        state.BookmarkLines[size_t(index)] = BookmarkLine(index);
    return state;
}

std::vector<TPlusGutterItem> TCustomPlusGutter::VisibleItems(int top, int bottom) const
{
    std::vector<TPlusGutterItem> items;
    if (!MemoAlive() || bottom < top)
        return items;
    const TCustomPlusMemo& memo = *m_memo.Memo();
    const int offset = MemoOffsetY();
    // LineAtY may answer outside the text, so both ends are cut to the counted lines. An area
    // wholly below the text then gives first > last and no items.
    const qsizetype first = std::max<qsizetype>(memo.LineAtY(top + offset), 0);
    const qsizetype last = std::min(memo.LineAtY(bottom + offset), CountedLines() - 1);
    if (first > last)
        return items;
    // The rows are looked up once for the whole area instead of once per line. Unset or
    // switched-off bookmarks hold -1, which no line here equals as lines start at 0.
    std::array<qsizetype, kBookmarkCount> marks;
    for (int index = 0; index < kBookmarkCount; ++index)
        marks[size_t(index)] = m_bookmarks ? BookmarkRow(index) : -1;
    const qsizetype caretLine = memo.CaretLine();
    items.reserve(size_t(last - first + 1));
    for (qsizetype line = first; line <= last; ++line) {
        TPlusGutterItem item;
        item.Line = line;
        item.Paragraph = memo.ParagraphOfLine(line);
        item.Top = memo.LineTop(line) - offset;
        item.Continuation = memo.IsContinuation(line);
        item.CaretLine = line == caretLine;
        const auto mark = std::find(marks.begin(), marks.end(), line);
        item.Bookmark = mark == marks.end() ? -1 : int(mark - marks.begin());
        items.push_back(item);
    }
    return items;
}

QString TCustomPlusGutter::NumberText(const TPlusGutterItem& item) const
{
    // Paragraph numbers win when both kinds are on. Lines and paragraphs count from 0 inside and
    // from 1 on screen.
    if (m_paragraphNumbers)
        return item.Continuation ? QString() : QString::number(item.Paragraph + 1);
    if (m_lineNumbers)
        return QString::number(item.Line + 1);
    return {};
}

int TCustomPlusGutter::AlignedX(int width) const
{
    // In a gutter 40 wide with a border, a text 18 wide has 38 pixels of room: x is 20 at the
    // right, 10 centred and 0 at the left.
    const int room = this->width() - (m_rightBorder ? 2 : 0);
    switch (m_alignment) {
    case taRightJustify:
        return room - width;
    case taCenter:
        return (room - width) / 2;
    case taLeftJustify:
        break;
    }
    return 0;
}

int TCustomPlusGutter::BookmarkImageTop(int lineTop) const
{
    if (!MemoAlive())
        return lineTop;
    // Centred in the line, but never above the text's base line.
    return lineTop + std::max((m_memo->LineHeight() - kBookmarkSize) / 2, m_memo->BaseLineOffset() - kBookmarkSize);
}

// --- Painting ---------------------------------------------------------------

void TCustomPlusGutter::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Painting can run a user's OnDrawItem handler, and an exception must not travel out through
    // Qt's event handling.
    try {
        Paint(painter, event->rect());
    } catch (const std::exception& e) {
        qWarning("gutter: painting failed: %s", e.what());
    }
}

void TCustomPlusGutter::PaintNow()
{
    // repaint() paints before it returns, where update() would wait for the event loop and let the
    // numbers lag behind the scrolled text.
    if (isVisible())
        repaint();
}

void TCustomPlusGutter::PaintBackground(QPainter& painter, const QRect& area) const
{
    QColor color = ColorToQColor(m_color, palette());
    if (!color.isValid())
        color = palette().color(QPalette::Button);
    painter.fillRect(area, color);
    if (m_rightBorder && width() >= 2) {
        painter.setPen(ColorToQColor(clBtnHighlight, palette()));
        painter.drawLine(width() - 2, area.top(), width() - 2, area.bottom());
        painter.setPen(ColorToQColor(clBtnShadow, palette()));
        painter.drawLine(width() - 1, area.top(), width() - 1, area.bottom());
    }
}

void TCustomPlusGutter::Paint(QPainter& painter, const QRect& area)
{
    // Recorded before drawing, so that a change made by a draw handler still differs from the
    // record and leads to another paint.
    RecordPaintedState();
    PaintBackground(painter, area);
    if (!MemoAlive())
        return;
    painter.setFont(font());
    for (const TPlusGutterItem& item : VisibleItems(area.top(), area.bottom()))
        PaintItem(painter, item);
}

void TCustomPlusGutter::PaintItem(QPainter& painter, const TPlusGutterItem& item)
{
    QString text;
    QPixmap graphic;
    // A handler takes over the whole line: it gets the number text to change or clear, and the
    // bookmark image is not drawn by the gutter.
    if (OnDrawItem) {
        text = NumberText(item);
        // Called through a copy, so that a handler may replace or clear OnDrawItem while it runs.
        const TPlusGutterDrawItemEvent handler = OnDrawItem;
        handler(this, item.Line, item.Paragraph, text, graphic);
        if (!graphic.isNull())
            painter.drawPixmap(0, item.Top, graphic);
    } else if (item.Bookmark >= 0) {
        const int x = m_alignment == taLeftJustify ? 2 : AlignedX(kBookmarkSize);
        painter.drawPixmap(x, BookmarkImageTop(item.Top), BookmarkImage(item.Bookmark));
        // The bookmark image stands in place of the number.
        return;
    } else {
        text = NumberText(item);
    }
    if (text.isEmpty())
        return;
    QColor color = ColorToQColor(m_textColor, palette());
    painter.setPen(color.isValid() ? color : palette().color(QPalette::ButtonText));
    const int x = AlignedX(painter.fontMetrics().horizontalAdvance(text));
    // drawText takes the y of the base line, so the numbers sit level with the memo's text.
    painter.drawText(x, item.Top + m_memo->BaseLineOffset(), text);
}

// --- Placement --------------------------------------------------------------

int TCustomPlusGutter::NumberWidth() const
{
    if (!MemoAlive() || (!m_lineNumbers && !m_paragraphNumbers))
        return 0;
    // At least 1, so an empty count still leaves room for a digit. With 250 lines, a "0" 7 pixels
    // wide and the border, the width is 3 * 7 + 6 + 2 = 29.
    const qsizetype highest = std::max<qsizetype>(m_paragraphNumbers ? CountedParagraphs() : CountedLines(), 1);
    const int digits = int(QString::number(highest).size());
    // Painted numbers are placed by digit count times the width of "0".
    const int digit = fontMetrics().horizontalAdvance(u'0');
    return digits * digit + 6 + (m_rightBorder ? 2 : 0);
}

void TCustomPlusGutter::SetWidthAtLeast(int pixels)
{
    const int width = std::max({pixels, NumberWidth(), 0});
    // Equal minimum and maximum mean the width is already fixed. Without that test, a gutter that
    // happened to have the right width would stay resizable.
    if (width != this->width() || minimumWidth() != maximumWidth())
        setFixedWidth(width);
}

void TCustomPlusGutter::SetBesideMemo(bool value)
{
    if (value == m_besideMemo)
        return;
    m_besideMemo = value;
    // The inset is given back here because Arrange returns at once when the setting is off.
    if (!value && MemoAlive())
        m_memo->SetGutterInset(0);
    Arrange();
}

void TCustomPlusGutter::Arrange()
{
    // Setting the inset and the geometry raises move and resize events that lead back here through
    // event() and eventFilter(); m_arranging stops that recursion.
    if (m_arranging || !m_besideMemo || !MemoAlive())
        return;
    m_arranging = true;
    TCustomPlusMemo& memo = *m_memo.Memo();
    QWidget* parent = parentWidget();
    // Hidden on purpose, not merely inside a hidden page.
    const bool shown = parent && !isHidden();
    // Set before the viewport's geometry is read, since the inset decides where the viewport
    // starts.
    memo.SetGutterInset(shown ? width() : 0);
    if (shown) {
        const QRect port = memo.viewport()->geometry();
        const QPoint topLeft =
            parent->mapFromGlobal(memo.mapToGlobal(QPoint(port.left() - width(), port.top())));
        setGeometry(QRect(topLeft, QSize(width(), port.height())));
        raise();
    }
    m_arranging = false;
}

bool TCustomPlusGutter::event(QEvent* event)
{
    // The base class handles the event first, so Arrange works with the widget's new state.
    const bool result = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Resize:
    case QEvent::ParentChange:
        Arrange();
        break;
    default:
        break;
    }
    return result;
}

bool TCustomPlusGutter::eventFilter(QObject* watched, QEvent* event)
{
    // Only watches: the event is passed on afterwards, so the memo still receives it.
    if (MemoAlive() && (watched == m_memo.Memo() || watched == m_memo->viewport())) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
            Arrange();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- Notifications and input ------------------------------------------------

void TCustomPlusGutter::EditorNotify(TCustomPlusMemo& memo, const TPlusEditorNote& note)
{
    if (&memo != m_memo.Memo())
        return;
    switch (note.Event) {
    case eeVScroll:
        PaintNow();
        break;
    case eeParagraphsPainted:
    case eeTextChanged:
        // An edit that adds a digit widens the gutter at once; the owner
        // may narrow it again later.
        if (NumberWidth() > width())
            SetWidthAtLeast(width());
        // The memo sends a note for its paints too, so without this comparison each of them would
        // repaint the gutter.
        if (CurrentState() != m_painted)
            update();
        break;
    case eeLookChanged:
        update();
        break;
    case eeKeyDown: {
        const bool digit = note.Key >= '0' && note.Key <= '9';
        if (!m_bookmarks || !digit || !(note.Shift & ssCtrl) || (note.Shift & ssAlt))
            break;
        const int index = note.Key - '0';
        if (note.Shift & ssShift) {
            const TPlusPos caret = memo.Document().Caret();
            // Pressed on the display line that holds the bookmark, the key clears it; on another
            // line, even of the same wrapped paragraph, it moves the bookmark to the caret.
            if (BookmarkLine(index) == memo.CaretLine()) {
                TakeBookmark(index);
            } else {
                // NewAnchor throws for a position outside the text, so the column is cut to the
                // paragraph: caret column 20 in a paragraph of 12 units gives 12.
                const qsizetype col = std::min(caret.Col, memo.Document().ParagraphLength(caret.Par));
                SetBookmark(index, {caret.Par, col});
            }
            // SetBookmark and TakeBookmark do not announce changes themselves, so the key handling
            // does it for both.
            BookmarksChanged();
        } else {
            GotoBookmark(index);
        }
        break;
    }
    case eeHScroll:
        break;
    }
}

void TCustomPlusGutter::mousePressEvent(QMouseEvent* event)
{
    FireMouse(OnMouseDown, event);
}

void TCustomPlusGutter::mouseReleaseEvent(QMouseEvent* event)
{
    FireMouse(OnMouseUp, event);
}

void TCustomPlusGutter::FireMouse(const TPlusGutterMouseEvent& handler, QMouseEvent* event)
{
    // Accepted even without a handler, so the click does not go on to the parent widget.
    event->accept();
    if (!handler)
        return;
    // A copy keeps the function alive should the handler reassign the event it was called from.
    const TPlusGutterMouseEvent call = handler;
    const QPoint pos = event->position().toPoint();
    try {
        call(this, GutterButton(event->button()), ShiftStateOf(event->modifiers(), event->buttons()), pos.x(),
             pos.y());
    } catch (const std::exception& e) {
        qWarning("gutter: a mouse handler failed: %s", e.what());
    } catch (...) {
        qWarning("gutter: a mouse handler failed");
    }
}

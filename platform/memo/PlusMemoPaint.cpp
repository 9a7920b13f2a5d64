// Painting: only the display lines in the window, each paragraph through its
// cached layout, in this order: background picture, paragraph colour bands,
// block selection, text with the stream selection, non-printing marks, fold
// bars, the end-of-text mark, the right margin line, the caret.

#include "platform/memo/PlusMemoPrivate.h"

#include "platform/memo/PlusColumns.h"
#include "platform/memo/PlusStaticFormat.h"
#include "platform/ui/Colors.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>
#include <utility>

// What one Paint call works out once and hands to each paragraph it draws. Static is the
// exception: it runs along, holding the state in which the next paragraph starts.
struct TCustomPlusMemo::TPaintState {
    std::uint8_t Static = 0;
    TPlusPos SelFrom;
    TPlusPos SelTo;
    // Stays false for a column selection, which PaintParagraph takes from BlockBounds() instead;
    // SelFrom and SelTo hold positions only when this is set.
    bool Selection = false;
    QTextCharFormat SelFormat;
    QColor SelBack;
    QColor Text;
    QColor Marks;
    int Width = 0;
    int Height = 0;
    bool Bands = true;
    QRect Clip;
};

namespace {

Qt::PenStyle QtPenStyle(TPlusPenStyle style)
{
    switch (style) {
    case psDash:
        return Qt::DashLine;
    case psDot:
        return Qt::DotLine;
    case psDashDot:
        return Qt::DashDotLine;
    case psDashDotDot:
        return Qt::DashDotDotLine;
    case psClear:
        return Qt::NoPen;
    case psSolid:
        break;
    }
    return Qt::SolidLine;
}

// A long line without word wrap is drawn only where the window shows it: the
// text engine draws every glyph of a line it is handed, clipped or not, so a
// line of thousands of characters would cost that many glyphs on every
// repaint (each typed key repaints its line).
int g_spanDrawFrom = 512; // characters; shorter lines draw whole
constexpr int kSpanSlack = 16; // characters drawn beyond each edge, for overhangs

// Right-to-left text has columns that do not grow with x, so a column range
// would not be what the window shows.
bool HasRightToLeft(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The test goes by UTF-16 unit, so a supplementary character is known by its high half
        // alone. Direction controls such as U+200F or U+202E count as well, since they can reorder
        // text that has no right-to-left letter.
        if ((u >= 0x0590 && u <= 0x08FF) || (u >= 0xFB1D && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF) ||
            u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) ||
            // the high halves of the supplementary right-to-left blocks
            (u >= 0xD802 && u <= 0xD803) || (u >= 0xD83A && u <= 0xD83B))
            return true;
    }
    return false;
}

// Cuts the ranges to the columns from..to and counts them from the start of the part; ranges
// wholly outside drop out. With from 100 and to 200, a range at 90 of length 20 becomes start 0,
// length 10.
QList<QTextLayout::FormatRange> Shifted(const QList<QTextLayout::FormatRange>& ranges, int from, int to)
{
    QList<QTextLayout::FormatRange> result;
    for (const QTextLayout::FormatRange& range : ranges) {
        const int start = std::max(range.start, from);
        const int end = std::min(range.start + range.length, to);
        if (end > start)
            result.append({start - from, end - start, range.format});
    }
    return result;
}

// Draws the part of a one-line layout between the x positions left and right
// (in the painter's coordinates); false when the whole line is better drawn.
bool DrawVisibleSpan(QPainter& painter, const QTextLayout& layout, QPointF origin, qreal left, qreal right,
                     const QList<QTextLayout::FormatRange>& selections)
{
    // Every refusal comes before anything is painted, so the caller can draw the whole layout
    // after a false without painting twice. Text under composition is refused because
    // layout.text() does not contain it, so columns and x positions would not agree.
    const QString& text = layout.text();
    const int size = int(text.size());
    if (size < g_spanDrawFrom || layout.lineCount() != 1 || !layout.preeditAreaText().isEmpty() ||
        HasRightToLeft(text))
        return false;
    const QTextLine line = layout.lineAt(0);
    // The line measures x from the layout's own left edge, hence the origin is taken off first.
    // The slack can push the columns outside the text, so both ends are clamped to 0..size.
    int from = std::max(line.xToCursor(left - origin.x(), QTextLine::CursorBetweenCharacters) - kSpanSlack, 0);
    int to = std::min(line.xToCursor(right - origin.x(), QTextLine::CursorBetweenCharacters) + kSpanSlack, size);
    // Whole clusters only: never a mark without its base, nor half a pair.
    while (from > 0 && (text[from].isLowSurrogate() || text[from].isMark()))
        --from;
    while (to < size && (text[to].isLowSurrogate() || text[to].isMark()))
        ++to;
    // A second layout only pays when it leaves out much of the line. At 1000 characters a span of
    // 500 is still drawn here, one of 501 goes back to the caller.
    if (to - from > size / 2)
        return false;

    const qreal lineStart = line.cursorToX(0);
    const qreal startX = line.cursorToX(from);
    const qreal endX = line.cursorToX(to);
    const QString part = text.mid(from, to - from);
    QTextOption option = layout.textOption();
    // The span's line gets far more width than its text needs, so any other alignment would push
    // the text away from startX.
    option.setAlignment(Qt::AlignLeft);
    // Tab stops stay where the whole line has them.
    const qreal stop = option.tabStopDistance();
    // Tab stops count from the start of a line, but the span starts in the middle of one. With
    // stops every 80 and the span 200 into the line, the next stop is at 240, so the span gets its
    // first at 40, then 120. The loop runs one stop past the end so that a closing tab still finds
    // one.
    if (stop > 0 && part.contains(u'\t')) {
        const qreal offset = startX - lineStart;
        QList<QTextOption::Tab> tabs;
        for (qreal x = (std::floor(offset / stop) + 1) * stop; x <= endX - lineStart + stop; x += stop)
            tabs.append(QTextOption::Tab(x - offset, QTextOption::LeftTab));
        option.setTabs(tabs);
    }
    QTextLayout span(part, layout.font());
    span.setTextOption(option);
    span.setFormats(Shifted(layout.formats(), from, to));
    span.beginLayout();
    QTextLine spanLine = span.createLine();
    if (!spanLine.isValid()) {
        span.endLayout();
        return false;
    }
    // Only one line is created, so text that wrapped would not be drawn at all; the generous width
    // rules that out even if the part measures a little wider by itself.
    spanLine.setLineWidth(std::max<qreal>(endX - startX, 1) * 2 + 1000);
    // The same baseline as the whole line, whose fonts may reach higher.
    spanLine.setPosition(QPointF(0, line.y() + line.ascent() - spanLine.ascent()));
    span.endLayout();
    // The span's line lies at x 0 of its own layout, so startX puts it back where the whole line
    // has it.
    span.draw(&painter, QPointF(origin.x() + startX, origin.y()), Shifted(selections, from, to));
    return true;
}

} // namespace

// Hands back the former threshold so that a caller can restore it. The value is shared by all
// memos, not kept per memo.
int PlusSetSpanDrawFrom(int characters)
{
    return std::exchange(g_spanDrawFrom, characters);
}

void TCustomPlusMemo::paintEvent(QPaintEvent* event)
{
    // An exception must not travel up into Qt's event loop, so it ends here as a warning and the
    // steps below still run. AfterPaint needs the painter active, while listeners are told after
    // it has ended. PruneLayouts comes last, when Paint no longer holds references to layouts.
    QPainter painter(viewport());
    try {
        Paint(painter, event->rect());
    } catch (const std::exception& e) {
        qWarning("memo: painting failed: %s", e.what());
    }
    AfterPaint(painter);
    painter.end();
    NotifyListeners({eeParagraphsPainted});
    PruneLayouts();
}

// Walks down from the top display line (m_topPar, m_topSub), with y as the viewport position of
// the next line, until the window is full or the paragraphs run out. The static state has to pass
// through each paragraph on the way, drawn or not.
void TCustomPlusMemo::Paint(QPainter& painter, const QRect& rect)
{
    const int width = viewport()->width();
    const int height = viewport()->height();
    QColor background = Resolve(m_color);
    if (!background.isValid())
        background = palette().color(QPalette::Base);
    painter.fillRect(rect, background);
    if (!m_background.isNull())
        painter.drawTiledPixmap(rect, m_backgroundPixmap, rect.topLeft());

    TPaintState state;
    state.Width = width;
    state.Height = height;
    state.Clip = rect;
    // Over a background picture the paragraph bands would hide it, so they are painted there only
    // when pmoKeepParBackgnd asks for them.
    state.Bands = m_background.isNull() || (Options() & pmoKeepParBackgnd);
    state.Text = Resolve(m_fontColor);
    if (!state.Text.isValid())
        state.Text = palette().color(QPalette::Text);
    state.Marks = QColor::fromRgbF((state.Text.redF() + background.redF()) / 2,
                                   (state.Text.greenF() + background.greenF()) / 2,
                                   (state.Text.blueF() + background.blueF()) / 2);
    const bool windowsColors = Options() & pmoWindowsSelColors;
    state.SelBack = windowsColors ? palette().color(QPalette::Highlight) : Resolve(m_selBackColor);
    const QColor selText = windowsColors ? palette().color(QPalette::HighlightedText) : Resolve(m_selTextColor);
    if (state.SelBack.isValid())
        state.SelFormat.setBackground(state.SelBack);
    if (selText.isValid())
        state.SelFormat.setForeground(selText);
    const TPlusDocument& document = Document();
    // With m_hideSelection set, the selection shows only while the memo has the focus.
    if (!ColumnSelection() && HasSelection() && (!m_hideSelection || hasFocus())) {
        state.SelFrom = document.Selection().Anchor;
        // The caret may stand before the anchor when the selection was made backwards; the range
        // tests in PaintParagraph need SelFrom <= SelTo.
        state.SelTo = document.Caret();
        if (state.SelTo < state.SelFrom)
            std::swap(state.SelFrom, state.SelTo);
        state.Selection = true;
    }

    const qsizetype count = ParagraphCount();
    qsizetype par = m_topPar;
    int sub = m_topSub;
    int y = 0;
    state.Static = m_staticFormat ? StaticStateAt(par) : 0;
    while (y < height && par < count) {
        // A paragraph without display lines takes no height, yet its codes still switch the state
        // for those after it. XOR applies the switches: state 01 with parity 11 goes on as 10.
        if (m_lines.Count(par) == 0) {
            if (m_staticFormat)
                state.Static ^= PlusCodeParity(document.ParagraphView(par));
            ++par;
            sub = 0;
            continue;
        }
        if (Sliced(par)) {
            // Slice after slice from the one holding the top line.
            TSliced& sliced = SlicesOf(par);
            auto [slice, local] = sliced.Slices.SliceOfSub(sub);
            // SliceLayout is given the state at the start of the paragraph for each slice, so that
            // state is kept apart until the last slice is done.
            const std::uint8_t parState = state.Static;
            // Only the first slice can start partway down; local goes back to 0 for those after
            // it. The min keeps the first line inside the layout should it have fewer lines than
            // SliceOfSub reckoned with.
            for (; slice < sliced.Slices.Count() && y < height; ++slice, local = 0) {
                TParLayout& entry = SliceLayout(par, sliced, slice, parState, true);
                y += PaintParagraph(painter, state, par, entry, std::min(local, entry.Lines - 1), y) * m_lineHeight;
            }
            // Asking for the start of the slice after the last gives the state at the paragraph's
            // end. It is needed only if there is room for another paragraph.
            if (y < height)
                state.Static = SliceStartState(par, sliced, sliced.Slices.Count(), parState);
        } else {
            // The layout is fetched even for a paragraph outside the redrawn rectangle, because
            // its line count moves y and its StaticEnd feeds the next paragraph. With rect.top()
            // at 100 and lines of 20, two lines starting at y 60 end at 100 and are passed over.
            TParLayout& entry = Layout(par, state.Static);
            const int lines = std::max(entry.Lines - sub, 0);
            // Lines outside what is redrawn cost their glyphs all the same.
            if (y + lines * m_lineHeight <= rect.top() || y > rect.bottom())
                y += lines * m_lineHeight;
            else
                y += PaintParagraph(painter, state, par, entry, sub, y) * m_lineHeight;
            state.Static = entry.StaticEnd;
        }
        ++par;
        sub = 0;
    }
    // The mark belongs under the last paragraph, so it appears only when the walk got through all
    // of them and height is left.
    if (par >= count && m_endOfTextMark.Style != psClear && y < height) {
        QPen pen(Resolve(m_endOfTextMark.Color), std::max(m_endOfTextMark.Width, 1), QtPenStyle(m_endOfTextMark.Style));
        painter.setPen(pen);
        painter.drawLine(m_leftMargin, y, std::max(TextAreaRight(), m_leftMargin) - 1, y);
    }
    if (m_rightLinePos > 0 && m_rightLinePen.Style != psClear) {
        const int x = m_leftMargin + m_rightLinePos - m_hOffset;
        QPen pen(Resolve(m_rightLinePen.Color), std::max(m_rightLinePen.Width, 1), QtPenStyle(m_rightLinePen.Style));
        painter.setPen(pen);
        painter.drawLine(x, 0, x, height);
    }
    if (m_dropCaretShown) {
        const QPoint at = PointOfPos(m_dropPos);
        painter.fillRect(QRect(at.x(), at.y(), 2, m_lineHeight), state.Text);
    }
    // The caret comes last because it inverts the pixels already there.
    PaintCaret(painter);
}

void TCustomPlusMemo::SetCharMarks(std::vector<TPlusCharMark> marks)
{
    if (marks == m_charMarks)
        return;
    m_charMarks = std::move(marks);
    viewport()->update();
}

void TCustomPlusMemo::SetSearchMarks(std::vector<TPlusSearchMark> marks, QString tag)
{
    m_searchMarks.Assign(std::move(marks));
    m_searchMarksTag = std::move(tag);
    viewport()->update();
}

void TCustomPlusMemo::ClearSearchMarks()
{
    // The tag goes before the early return, so it is cleared even when there are no marks and
    // nothing needs repainting.
    m_searchMarksTag.clear();
    if (m_searchMarks.Empty())
        return;
    m_searchMarks.Clear();
    viewport()->update();
}

// Draws the layout's lines from firstSub on, the first of them at y. The result counts all lines
// from firstSub to the end of the layout, including those below the window, so that the caller's y
// passes the height and its loop ends.
int TCustomPlusMemo::PaintParagraph(QPainter& painter, TPaintState& state, qsizetype par, TParLayout& entry,
                                    int firstSub, int y)
{
    const TPlusDocument& document = Document();
    // Rounds up so that a line cut by the lower edge is included. With height 100, y 30 and lines
    // of 20, (70 + 19) / 20 gives 4, enough to cover the line at 90 that is cut off.
    const int lastSub = std::min(entry.Lines - 1, firstSub + (state.Height - y + m_lineHeight - 1) / m_lineHeight);
    const int shown = lastSub - firstSub + 1;
    const int top = y - firstSub * m_lineHeight; // where the layout's first line would be
    const QPointF origin(m_leftMargin - m_hOffset + entry.Indent + entry.Shift, top);

    if (state.Bands) {
        const QColor band = Resolve(document.ParBackground(par));
        if (band.isValid())
            painter.fillRect(QRect(0, y, state.Width, shown * m_lineHeight), band);
    }

    QList<QTextLayout::FormatRange> selections;
    const QStringView text = document.ParagraphView(par);
    // Columns of the paragraph as positions in its (windowed) layout.
    auto addRange = [&](qsizetype from, qsizetype to, const QTextCharFormat& format) {
        // entry.Window is the paragraph column at which the layout's text begins. With a window at
        // 1000 and 500 characters of text, columns 900..1100 become 0..100; a range outside the
        // window comes out empty and is dropped.
        from = std::max(from - entry.Window, qsizetype(0));
        to = std::min(to - entry.Window, qsizetype(entry.Text.size()));
        if (to > from)
            selections.append({int(from), int(to - from), format});
    };
    auto addSelection = [&](qsizetype from, qsizetype to) { addRange(from, to, state.SelFormat); };
    if (!m_searchMarks.Empty()) {
        QTextCharFormat format;
        format.setForeground(Resolve(m_highlightColor));
        format.setBackground(Resolve(m_highlightBackgnd));
        for (const auto& [from, to] : m_searchMarks.InParagraph(par, text.size()))
            addRange(from, to, format);
    }
    // A mark whose column is at or past the end of the text is skipped, as there is no character
    // to colour.
    for (const TPlusCharMark& mark : m_charMarks) {
        if (mark.Pos.Par != par || mark.Pos.Col < 0 || mark.Pos.Col >= text.size())
            continue;
        QTextCharFormat format;
        format.setBackground(Resolve(mark.Color));
        addRange(mark.Pos.Col, mark.Pos.Col + 1, format);
    }
    if (ColumnSelection()) {
        const TPlusBlockBounds block = BlockBounds();
        if (par >= block.FirstLine && par <= block.LastLine && state.SelBack.isValid()) {
            const int left = XOfVisualColumn(block.FirstCol);
            const int right = XOfVisualColumn(block.LastCol);
            // The block is filled as a rectangle of its own because it can reach past the end of a
            // short line, where there is no text to carry a selection format. The characters
            // inside it get the format as well, with visual columns turned into text columns by
            // way of the tab stops.
            painter.fillRect(QRect(left, y, right - left, m_lineHeight), state.SelBack);
            addSelection(std::min(PlusColumnAtVisual(text, block.FirstCol, TabStops()), text.size()),
                         std::min(PlusColumnAtVisual(text, block.LastCol, TabStops()), text.size()));
        }
    } else if (state.Selection && par >= state.SelFrom.Par && par <= state.SelTo.Par) {
        // A selection from paragraph 2, column 5 to paragraph 4, column 3 covers 5 to the end in
        // paragraph 2, all of 3, and 0..3 in 4.
        addSelection(par == state.SelFrom.Par ? std::min(state.SelFrom.Col, text.size()) : 0,
                     par == state.SelTo.Par ? std::min(state.SelTo.Col, text.size()) : text.size());
    }

    QColor textColor = Resolve(document.ParForeground(par));
    // Set before save(), so the pen outlives restore(): PaintNonPrinting takes the colour of its
    // marks from it.
    painter.setPen(textColor.isValid() ? textColor : state.Text);
    painter.save();
    // A layout draws from its first line even when firstSub is greater, so without the clip the
    // lines above y would paint over the paragraph before.
    painter.setClipRect(QRect(0, y, state.Width, shown * m_lineHeight), Qt::IntersectClip);
    // The short way is tried only for an unwrapped layout that holds the whole paragraph. When it
    // declines, the full layout is drawn with the same origin and selections.
    if (m_wordWrap || entry.Windowed() ||
        !DrawVisibleSpan(painter, entry.Layout, origin, m_leftMargin, state.Width, selections))
        entry.Layout.draw(&painter, origin, selections);
    painter.restore();

    if (m_nonPrintChars)
        PaintNonPrinting(painter, entry, text, origin, firstSub, lastSub, par == ParagraphCount() - 1);
    const int painted = entry.Lines - firstSub;

    if (!m_collapseHandlers.empty() && !m_wordWrap) {
        const qsizetype line = m_lines.LineOf(par);
        for (IpmCollapseHandlerU* handler : m_collapseHandlers) {
            // save() and restore() stand outside the try, so the shift is undone even after a
            // handler throws. The translation lets each handler paint its line as if it began at y
            // 0.
            painter.save();
            painter.translate(0, y);
            try {
                handler->PaintLine(painter, line, par, m_lineHeight, m_hOffset);
            } catch (...) {
                // A fold bar that fails to paint leaves its line without one.
            }
            painter.restore();
        }
    }
    return painted;
}

void TCustomPlusMemo::PaintNonPrinting(QPainter& painter, const TParLayout& entry, QStringView text, QPointF origin,
                                       int firstSub, int lastSub, bool lastParagraph)
{
    painter.save();
    QColor marks = painter.pen().color();
    marks.setAlphaF(0.5);
    painter.setPen(QPen(marks, 1));
    const QFontMetricsF metrics(m_font);
    const qreal dot = std::max<qreal>(1.5, metrics.height() / 10.0);
    for (int sub = firstSub; sub <= lastSub; ++sub) {
        const QTextLine line = entry.Layout.lineAt(sub);
        if (!line.isValid())
            break;
        const qreal baseLine = origin.y() + sub * m_lineHeight + m_baseLine;
        const qreal middle = baseLine - metrics.xHeight() / 2;
        const int end = line.textStart() + line.textLength();
        // Here i counts in the layout's text and entry.Window + i in the paragraph; the second
        // bound keeps the lookup inside the paragraph's text.
        for (int i = line.textStart(); i < end && entry.Window + i < text.size(); ++i) {
            const char16_t c = text[entry.Window + i].unicode();
            if (!((c == u' ' && (m_nonPrintChars & npSpace)) || (c == u'\t' && (m_nonPrintChars & npTab))))
                continue;
            const qreal x1 = origin.x() + line.cursorToX(i);
            const qreal x2 = origin.x() + line.cursorToX(i + 1);
            if (c == u' ') {
                painter.setBrush(marks);
                painter.drawEllipse(QPointF((x1 + x2) / 2, middle), dot / 2, dot / 2);
            } else {
                // The arrow head shrinks with a narrow tab: 9 pixels wide gives a head of 3, and
                // from 12 on it stays at 4.
                const qreal head = std::min<qreal>(4, (x2 - x1) / 3);
                painter.drawLine(QPointF(x1 + 1, middle), QPointF(x2 - 2, middle));
                painter.drawLine(QPointF(x2 - 2, middle), QPointF(x2 - 2 - head, middle - head));
                painter.drawLine(QPointF(x2 - 2, middle), QPointF(x2 - 2 - head, middle + head));
            }
        }
        // The sign stands for a paragraph break, so it needs the layout's last line and a layout
        // that reaches the paragraph's end, which a window in the middle does not. The last
        // paragraph has no break after it.
        if (sub == entry.Lines - 1 && (m_nonPrintChars & npReturn) && !lastParagraph &&
            entry.Window + entry.Text.size() == entry.Length) {
            const qreal x = origin.x() + line.cursorToX(end) + 1;
            painter.setFont(m_font);
            painter.drawText(QPointF(x, baseLine), QStringLiteral("\u00B6"));
        }
    }
    painter.restore();
}

// Empty when the caret's paragraph has no display lines, which PaintCaret takes as nothing to
// draw.
QRect TCustomPlusMemo::CaretRect() const
{
    const TPlusPos caret = Document().Caret();
    if (caret.Par >= ParagraphCount() || m_lines.Count(caret.Par) == 0)
        return {};
    const QPoint at = CaretPoint();
    int width = 2;
    if (Overwrite() && (Options() & pmoWideOverwriteCaret)) {
        const QStringView text = Document().ParagraphView(caret.Par);
        // The wide caret covers the character it would overwrite. A tab or the end of the text
        // gets an average character's width instead.
        width = caret.Col < text.size() && text[caret.Col] != u'\t'
                    ? PointOfPos({caret.Par, caret.Col + 1}).x() - at.x()
                    : m_avgCharWidth;
        // The next column may lie on the following display line, which makes the difference
        // negative; the caret never gets narrower than 2.
        width = std::max(width, 2);
    }
    return {at.x(), at.y(), width, m_lineHeight};
}

void TCustomPlusMemo::PaintCaret(QPainter& painter)
{
    if (!hasFocus() || !m_caretOn || m_dragging)
        return;
    const QRect caret = CaretRect();
    if (caret.isEmpty())
        return;
    // Inverted, as a system caret is, so it shows on any background.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // XOR with white flips each colour channel, so 0x20 turns into 0xDF.
    painter.fillRect(caret, Qt::white);
    // paintEvent passes the same painter on to AfterPaint, which would otherwise go on inverting.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TCustomPlusMemo::UpdateCaret()
{
    viewport()->update(CaretRect().adjusted(-1, 0, 1, 0));
}

void TCustomPlusMemo::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_blinkTimer) {
        // Only the caret's own rectangle is repainted at each blink, not the whole window.
        m_caretOn = !m_caretOn;
        UpdateCaret();
        return;
    }
    if (event->timerId() == m_autoScrollTimer) {
        // The timer ends itself at the first tick after the button is up; the id goes to 0, which
        // no running Qt timer has.
        if (!m_mouseDown) {
            killTimer(m_autoScrollTimer);
            m_autoScrollTimer = 0;
            return;
        }
        // A pointer held still sends no move events, so the last known position is used again to
        // keep the drag going.
        DragTo(m_lastMouse);
        return;
    }
    QAbstractScrollArea::timerEvent(event);
}

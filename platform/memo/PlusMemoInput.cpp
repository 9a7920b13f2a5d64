// Input: keys (virtual-key events, then the character messages a key sends,
// as the editors' handlers expect them), input methods, the mouse, the wheel,
// the clipboard, and drag and drop.

#include "platform/memo/PlusMemoPrivate.h"

#include "platform/memo/PlusAnchor.h"
#include "platform/memo/PlusColumns.h"
#include "platform/memo/PlusScanContext.h"
#include "platform/memo/PlusStaticFormat.h"
#include "platform/ui/LoopGuard.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// Counts the spaces and tabs a paragraph starts with. A paragraph of nothing but blanks gives its
// full size, which is how BackIndentOrDelete tells a blank paragraph from an indented one.
qsizetype LeadingBlanks(QStringView text)
{
    qsizetype n = 0;
    while (n < text.size() && IsSpaceOrTab(text[n]))
        ++n;
    return n;
}

// Copies the text unit by unit and leaves out what PlusIsFormatCode recognizes, so the result can
// be shorter than the input but keeps its order.
QString WithoutFormatCodes(const QString& text)
{
    QString plain;
    plain.reserve(text.size());
    for (QChar c : text)
        if (!PlusIsFormatCode(c.unicode()))
            plain.append(c);
    return plain;
}

// Anything other than the right or middle button comes out as mbLeft, the extra buttons of some
// mice included.
TMouseButton ButtonOf(Qt::MouseButton button)
{
    return button == Qt::RightButton ? mbRight : button == Qt::MiddleButton ? mbMiddle : mbLeft;
}

// Relies on the virtual-key codes being contiguous: Page Up, Page Down, End, Home, Left, Up, Right
// and Down are 0x21 to 0x28.
bool IsArrowOrPaging(std::uint16_t vk)
{
    return vk >= VK_PRIOR && vk <= VK_DOWN;
}

} // namespace

// Names the private clipboard format. MimeForSelection writes it and TextOfMime reads it, so both
// must agree on its content: bare UTF-16 units without a length or terminator.
QString TCustomPlusMemo::FormattedMimeType()
{
    return QStringLiteral("application/x-orvanta-memo-text");
}

// --- Keys -------------------------------------------------------------------

bool TCustomPlusMemo::HandlesKey(std::uint16_t vk, TShiftState shift) const
{
    // Answers whether the memo has a use for a key, without acting on it. The editing itself is
    // split between HandleKeyDown and HandleChar, so a key added to either may need an entry here,
    // or a program shortcut on the same key will win in event().
    const bool ctrl = shift & ssCtrl;
    const bool alt = shift & ssAlt;
    // With Alt alone, the memo wants Alt+Backspace for undo and, if block selection is on,
    // Alt+Shift with an arrow or paging key. Ctrl and Alt together pass on to the tests below.
    if (alt && !ctrl)
        return (vk == VK_BACK) ||
               ((Options() & pmoBlockSelection) && (shift & ssShift) && (IsArrowOrPaging(vk)));
    if (IsArrowOrPaging(vk) || vk == VK_DELETE || vk == VK_BACK || vk == VK_RETURN)
        return true;
    if (vk == VK_TAB)
        return m_wantTabs && !ctrl;
    if (vk == VK_INSERT)
        return ctrl || (shift & ssShift) || (Options() & pmoInsertKeyActive);
    if (ctrl)
        return vk == 'A' || vk == 'C' || vk == 'X' || vk == 'V' || vk == 'Z' || vk == 'Y' || vk == 'H' ||
               vk == 'I' || vk == 'M';
    // Everything that types.
    return vk == VK_SPACE || (vk >= '0' && vk <= 'Z') || (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE) ||
           (vk >= VK_OEM_1 && vk <= VK_OEM_102);
}

bool TCustomPlusMemo::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // The memo claims only the keys it handles itself; the program's
        // bindings of everything else (Ctrl and Alt combinations included,
        // which the memo only handles when no binding takes them) go first.
        auto* key = static_cast<QKeyEvent*>(event);
        const TShiftState shift = ShiftStateOf(key->modifiers());
        // Accepting a ShortcutOverride makes Qt deliver the key as a normal KeyPress instead of
        // running a shortcut bound to it. Shift does not prevent the claim, so Shift+Delete stays
        // with the memo, while Ctrl+C gets to keyPressEvent when no shortcut takes it.
        if (!(shift & (ssCtrl | ssAlt)) && HandlesKey(VirtualKeyOf(*key), shift))
            event->accept();
        return true;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Tab types a tab when the memo wants it; else it moves the focus.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && m_wantTabs &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // Called directly because the base class's event() would use Tab and Backtab to move
            // the focus before keyPressEvent saw them.
            keyPressEvent(key);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QAbstractScrollArea::event(event);
}

// Runs one key press through its stages in a fixed order: listeners, mouse hooks, OnKeyDown,
// HandleKeyDown, then OnKeyPress and HandleChar for each character of the key. The event is
// accepted at the start, so it does not travel on to the parent widget.
void TCustomPlusMemo::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    std::uint16_t key = VirtualKeyOf(*event);
    const TShiftState shift = ShiftStateOf(event->modifiers());
    NotifyListeners({eeKeyDown, key, shift});
    CallMouseHooks(msBefore, mmKeyDown, viewport()->mapFromGlobal(QCursor::pos()), shift);
    FireEvent(OnKeyDown, "OnKeyDown", key, shift);
    // Tested after OnKeyDown has run. A key that is 0 here skips the built-in key handling, but
    // its characters are still sent below.
    if (key != 0)
        HandleKeyDown(key, shift);
    // The character messages follow the key whatever its handler did with it,
    // as they do on the platform the editors were written for.
    const QString chars = KeyEventChars(*event);
    // Works in UTF-16 units, so a character beyond U+FFFF takes two rounds, each with its own
    // OnKeyPress; HandleChar puts the halves together again. A unit that is 0 after the event
    // types nothing.
    for (QChar unit : chars) {
        char16_t c = unit.unicode();
        FireEvent(OnKeyPress, "OnKeyPress", c);
        if (c != 0)
            HandleChar(c);
    }
}

void TCustomPlusMemo::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
    if (event->isAutoRepeat())
        return; // a held key is released once, when it is let go
    std::uint16_t key = VirtualKeyOf(*event);
    FireEvent(OnKeyUp, "OnKeyUp", key, ShiftStateOf(event->modifiers()));
}

// Carries out the keys that move, select, delete or run a command, and returns whether the key was
// used. Backspace, Return and Tab have no case of their own in the switch; their work is done in
// HandleChar. Cases that break end in EnsureCaretVisible, while those that return directly leave
// the view where it is, as Ctrl+A and Ctrl+C do.
bool TCustomPlusMemo::HandleKeyDown(std::uint16_t vk, TShiftState shift)
{
    const bool ctrl = shift & ssCtrl;
    const bool extend = shift & ssShift;
    const bool alt = shift & ssAlt;
    const TPlusPos caret = Document().Caret();
    // Must come before the general Alt branch, which turns away every key except Backspace.
    if (alt && extend && !ctrl && (Options() & pmoBlockSelection) && IsArrowOrPaging(vk)) {
        BlockMove(vk);
        return true;
    }
    if (alt && !ctrl) {
        if (vk == VK_BACK) {
            UndoByKey(false);
            EnsureCaretVisible();
            return true;
        }
        return false;
    }
    // Gives the lower or upper end of the selection whichever way it was made, since the caret may
    // stand before the anchor.
    auto selectionEdge = [&](bool end) {
        TPlusPos a = Anchor();
        TPlusPos c = caret;
        if (c < a)
            std::swap(a, c);
        return end ? c : a;
    };
    switch (vk) {
    case VK_ESCAPE:
        // Esc puts away the hits a search marked.
        if (m_searchMarks.Empty())
            return false;
        ClearSearchMarks();
        return true;
    case VK_LEFT:
        // The order of these cases matters. Without Shift, Left on a selection collapses it to its
        // start: with columns 3 to 8 selected the caret lands on 3, not on 7. A caret in virtual
        // space past the text then steps back one column at a time, before any case that reads
        // characters.
        if (ctrl)
            MoveCaret(WordMove(caret, false), extend);
        else if (!extend && HasSelection() && !ColumnSelection())
            MoveCaret(selectionEdge(false), false);
        else if (caret.Col > Document().ParagraphLength(caret.Par))
            MoveCaret({caret.Par, caret.Col - 1}, extend);
        else if (caret.Col > 0) {
            // The case above has taken columns beyond the end, so the caret is at most at the
            // paragraph's length here and text[caret.Col - 1] exists.
            const QStringView text = Document().ParagraphView(caret.Par);
            // A surrogate pair is crossed in one step, so the caret does not stop between its
            // halves: from column 2 behind a leading pair it goes to 0.
            const qsizetype step = caret.Col >= 2 && text[caret.Col - 1].isLowSurrogate() &&
                                           text[caret.Col - 2].isHighSurrogate()
                                       ? 2
                                       : 1;
            MoveCaret({caret.Par, caret.Col - step}, extend);
        } else if (Options() & pmoWrapCaret) {
            // Paragraphs that take up no lines are passed over, as the caret could not be shown in
            // them. If there is none with lines above, the caret stays.
            qsizetype par = caret.Par - 1;
            while (par >= 0 && m_lines.Count(par) == 0)
                --par;
            if (par >= 0)
                MoveCaret({par, Document().ParagraphLength(par)}, extend);
        }
        break;
    case VK_RIGHT: {
        const qsizetype length = Document().ParagraphLength(caret.Par);
        if (ctrl)
            MoveCaret(WordMove(caret, true), extend);
        else if (!extend && HasSelection() && !ColumnSelection())
            MoveCaret(selectionEdge(true), false);
        else if (caret.Col < length) {
            const QStringView text = Document().ParagraphView(caret.Par);
            // The mirror of the step in VK_LEFT: two units over a surrogate pair, else one. The
            // bound on caret.Col + 1 keeps the look at the second half inside the text.
            const qsizetype step =
                caret.Col + 1 < length && text[caret.Col].isHighSurrogate() && text[caret.Col + 1].isLowSurrogate() ? 2 : 1;
            MoveCaret({caret.Par, caret.Col + step}, extend);
        } else if (VirtualSpace()) {
            // With virtual space the caret walks on past the text. This case comes before
            // pmoWrapCaret, so wrapping to the next paragraph applies when virtual space is off.
            MoveCaret({caret.Par, caret.Col + 1}, extend);
        } else if (Options() & pmoWrapCaret) {
            qsizetype par = caret.Par + 1;
            while (par < ParagraphCount() && m_lines.Count(par) == 0)
                ++par;
            if (par < ParagraphCount())
                MoveCaret({par, 0}, extend);
        }
        break;
    }
    case VK_UP:
    case VK_DOWN:
        if (ctrl) {
            // Scrolls the view by a line and leaves the caret alone. Returning at once matters, as
            // EnsureCaretVisible below could scroll straight back to the caret.
            SetTopLine(TopLine() + (vk == VK_UP ? -1 : 1));
            return true;
        }
        // The last argument keeps m_desiredX, which LineMove has just set or used; without it each
        // step would forget the column the run of moves began in.
        MoveCaret(LineMove(caret, vk == VK_UP ? -1 : 1), extend, true);
        break;
    case VK_PRIOR:
    case VK_NEXT: {
        // A page is one line less than the window shows, so one line stays in sight as context: 30
        // visible lines move by 29. The inner max keeps a very low window moving by one line.
        const int page = std::max(VisibleLines() - 1, 1) * (vk == VK_PRIOR ? -1 : 1);
        const TPlusPos target = LineMove(caret, page);
        // The view and the caret shift by the same number of lines, so away from the ends of the
        // text the caret keeps its height in the window.
        SetTopLine(TopLine() + page);
        MoveCaret(target, extend, true);
        break;
    }
    case VK_HOME:
        MoveCaret(ctrl ? TPlusPos{} : HomeOf(caret), extend);
        break;
    case VK_END:
        MoveCaret(ctrl ? Document().EndPos() : EndOf(caret), extend);
        break;
    case VK_DELETE:
        if (extend && !ctrl)
            CutToClipboard();
        else if (ctrl && !HasSelection() && !ColumnSelection()) {
            if (!ReadOnly() && !DisplayOnly()) {
                const TPlusPos to = WordMove(caret, true);
                // The anchor goes to the start of the next word and the caret stays put, then
                // DeleteForward removes what lies between. The test for read-only comes first so
                // that a text that can't be edited does not end up with a selection instead.
                Document().SetSelection(to, caret);
                DeleteForward();
            }
        } else
            DeleteForward();
        break;
    // Shift+Insert pastes, Ctrl+Insert copies, and the bare key switches overwriting if
    // pmoInsertKeyActive is set. Returning without the scroll below is enough, since
    // InsertFromMime brings the caret into view for a paste.
    case VK_INSERT:
        if (extend && !ctrl)
            PasteFromClipboard();
        else if (ctrl && !extend)
            CopyToClipboard();
        else if (Options() & pmoInsertKeyActive)
            SetOverwrite(!Overwrite());
        return true;
    default:
        if (!ctrl)
            return false;
        switch (vk) {
        case 'A':
            SelectAll();
            return true;
        case 'C':
            CopyToClipboard();
            return true;
        case 'X':
            CutToClipboard();
            break;
        case 'V':
            PasteFromClipboard();
            break;
        case 'Z':
            // Shift turns Ctrl+Z into the same call that Ctrl+Y makes.
            UndoByKey(extend);
            break;
        case 'Y':
            UndoByKey(true);
            break;
        default:
            return false;
        }
        break;
    }
    EnsureCaretVisible();
    return true;
}

// Takes one UTF-16 unit at a time and routes it to a delete, a paragraph break or TypeText. The
// returns inside the default case skip the lines after the switch, because nothing has been typed
// by then.
void TCustomPlusMemo::HandleChar(char16_t c)
{
    switch (c) {
    case 8:
        BackIndentOrDelete();
        break;
    case 13:
        BreakParagraph();
        break;
    case 9:
        if (m_wantTabs)
            TypeText(u"\t");
        break;
    default:
        if (c < 32)
            return; // no other control character is typed
        // The first half of a surrogate pair is held until the next unit arrives. U+1F600 comes as
        // D83D and then DE00, and TypeText gets both in one call, so the text does not hold half a
        // character in between.
        if (QChar::isHighSurrogate(c)) {
            m_preedit.clear();
            m_pendingHigh = c;
            return;
        }
        if (QChar::isLowSurrogate(c) && m_pendingHigh) {
            const char16_t pair[2] = {m_pendingHigh, c};
            m_pendingHigh = 0;
            TypeText(QStringView(pair, 2));
            break;
        }
        // A held first half that was not followed by its second half is dropped here, and the new
        // unit is typed by itself.
        m_pendingHigh = 0;
        TypeText(QStringView(&c, 1));
        break;
    }
    // Typing changes the caret's column, so the next vertical move has to measure its x position
    // afresh.
    m_desiredX = -1;
    EnsureCaretVisible();
}

void TCustomPlusMemo::BreakParagraph()
{
    if (ReadOnly() || DisplayOnly())
        return;
    // A carriage return stands for the paragraph break. It is typed together with the indent in a
    // single TypeText call.
    QString text = QStringLiteral("\r");
    if (Options() & pmoAutoIndent) {
        // The new paragraph starts with the blanks that start this one (up to the caret).
        const TPlusPos caret = Document().Caret();
        const QStringView paragraph = Document().ParagraphView(caret.Par);
        // Limiting the blanks to the caret's column avoids doubling the indent. In a paragraph
        // with four leading spaces, a caret at column 2 copies two, because the other two move
        // down with the rest of the text; a caret behind the first word copies all four.
        const qsizetype blanks = std::min(LeadingBlanks(paragraph), std::min(caret.Col, paragraph.size()));
        // The blanks are copied into text before TypeText changes the paragraph that the view
        // looks into.
        text += paragraph.left(blanks);
    }
    TypeText(text);
}

// Backspace inside the indent goes back a whole indent level if pmoBackIndent is set; in all other
// cases it is a plain DeleteBack.
void TCustomPlusMemo::BackIndentOrDelete()
{
    const TPlusPos caret = Document().Caret();
    if ((Options() & pmoBackIndent) && !HasSelection() && !ColumnSelection() && caret.Col > 0 && !ReadOnly() &&
        !DisplayOnly()) {
        const QStringView text = Document().ParagraphView(caret.Par);
        // True when everything left of the caret is blank and the caret is not beyond the text.
        if (caret.Col <= text.size() && LeadingBlanks(text) >= caret.Col) {
            // Back to the indent of the nearest paragraph above that is indented less.
            const qsizetype visual = PlusVisualColumn(text, caret.Col, TabStops());
            qsizetype target = 0;
            qsizetype looked = 0;
            // Goes upward until the callback returns false. Paragraphs that are blank throughout
            // do not set the target but do count toward the limit of 1000, which bounds the work
            // in a huge text. With the caret at visual column 8 and indents of 8, 8 and 4 going
            // up, the target becomes 4; if nothing is indented less, it stays 0.
            Document().Buffer().VisitBackward(caret.Par - 1, [&](qsizetype, QStringView above) {
                const qsizetype blanks = LeadingBlanks(above);
                if (blanks < above.size()) {
                    const qsizetype indent = PlusVisualColumn(above, blanks, TabStops());
                    if (indent < visual) {
                        target = indent;
                        return false;
                    }
                }
                return ++looked < 1000;
            });
            // Taking at most caret.Col - 1 makes sure at least one character goes, even where the
            // target column falls within the width of a tab.
            const qsizetype from = std::min(PlusColumnAtVisual(text, target, TabStops()), caret.Col - 1);
            Document().SetSelection({caret.Par, from}, caret);
            DeleteBack();
            return;
        }
    }
    DeleteBack();
}

// Extends a column selection by keyboard. m_blockStart stays fixed while m_blockCorner moves, and
// the Col of both is a visual column, not a character index. If no block exists yet, both begin at
// the caret; otherwise the move continues from the last corner.
void TCustomPlusMemo::BlockMove(std::uint16_t vk)
{
    const TPlusPos caret = Document().Caret();
    if (!ColumnSelection()) {
        const qsizetype visual = PlusVisualColumn(Document().ParagraphView(caret.Par), caret.Col, TabStops());
        m_blockStart = {caret.Par, visual};
        m_blockCorner = m_blockStart;
    }
    TPlusPos corner = m_blockCorner;
    switch (vk) {
    case VK_LEFT:
        corner.Col = std::max<qsizetype>(corner.Col - 1, 0);
        break;
    case VK_RIGHT:
        // There is no upper limit, so the block may reach beyond the ends of the lines.
        corner.Col += 1;
        break;
    case VK_UP:
        corner.Par = std::max<qsizetype>(corner.Par - 1, 0);
        break;
    case VK_DOWN:
        corner.Par = std::min(corner.Par + 1, ParagraphCount() - 1);
        break;
    case VK_HOME:
        corner.Col = 0;
        break;
    case VK_END: {
        const QStringView text = Document().ParagraphView(corner.Par);
        corner.Col = PlusVisualColumn(text, text.size(), TabStops());
        break;
    }
    case VK_PRIOR:
        corner.Par = std::max<qsizetype>(corner.Par - std::max(VisibleLines() - 1, 1), 0);
        break;
    case VK_NEXT:
        // Uses the same page size as the caret's paging, but counts paragraphs instead of lines
        // and stops at the last one.
        corner.Par = std::min<qsizetype>(corner.Par + std::max(VisibleLines() - 1, 1), ParagraphCount() - 1);
        break;
    default:
        return;
    }
    m_blockCorner = corner;
    // The bounds are given as column and paragraph of the start, then of the corner, without
    // sorting: the corner may lie above or to the left of the start.
    SetBlockBounds({m_blockStart.Col, m_blockStart.Par, corner.Col, corner.Par});
    viewport()->update();
    ScrollParagraphInView(corner.Par);
}

// --- Caret moves ----------------------------------------------------------------

void TCustomPlusMemo::MoveCaret(TPlusPos pos, bool extend, bool keepDesiredX)
{
    // Horizontal moves and clicks forget the remembered x position; vertical moves pass
    // keepDesiredX to go on using it.
    if (!keepDesiredX)
        m_desiredX = -1;
    // Callers may ask for a position outside the text; it is brought into range here. The clamp
    // needs at least one paragraph to exist. The column may exceed the paragraph's length when
    // virtual space is on.
    pos.Par = std::clamp<qsizetype>(pos.Par, 0, ParagraphCount() - 1);
    const qsizetype length = Document().ParagraphLength(pos.Par);
    if (!VirtualSpace())
        pos.Col = std::min(pos.Col, length);
    pos.Col = std::max<qsizetype>(pos.Col, 0);
    // A moved caret ends a column selection, with or without extend, before the ordinary selection
    // is set.
    if (ColumnSelection())
        ClearBlock();
    // Extending keeps the old anchor; otherwise anchor and caret coincide and the selection is
    // empty.
    Document().SetSelection(extend ? Anchor() : pos, pos);
    viewport()->update();
}

// Finds the position a number of displayed lines away; a wrapped paragraph counts with each of its
// lines. The result comes from a point: the remembered x and the height of the target line. The
// caller moves the caret and must pass keepDesiredX to MoveCaret.
TPlusPos TCustomPlusMemo::LineMove(TPlusPos from, qsizetype lines) const
{
    const QPoint at = PointOfPos(from);
    // The first vertical move of a run notes the caret's x, and later ones reuse it, so a caret
    // that starts at x 200 and crosses a line only 50 wide returns to 200 on the next long line.
    // Adding m_hOffset makes the value independent of horizontal scrolling. The cast is needed
    // because this method is const.
    if (m_desiredX < 0)
        const_cast<TCustomPlusMemo*>(this)->m_desiredX = at.x() + m_hOffset;
    const qsizetype line = LineOfPos(from);
    const qsizetype target = std::clamp<qsizetype>(line + lines, 0, std::max<qsizetype>(LineCount() - 1, 0));
    if (target == line)
        return lines < 0 ? TPlusPos{from.Par, Options() & pmoKeepColumnPos ? from.Col : std::min(from.Col, Document().ParagraphLength(from.Par))} : from;
    // Aiming at the middle of the line keeps the point clear of the borders with its neighbours.
    const int y = LineTop(target) + m_lineHeight / 2;
    TPlusPos pos = PosAtPoint({m_desiredX - m_hOffset, y});
    if (!(Options() & pmoKeepColumnPos))
        pos.Col = std::min(pos.Col, Document().ParagraphLength(pos.Par));
    return pos;
}

// Moves by words within a paragraph, and at its start or end steps to the neighbouring paragraph.
// In "foo, bar", forward from column 1 passes the rest of "foo" and then the comma and space, to
// column 5; backward from 5 passes the same delimiters and then the word, to 0. At the very start
// or end of the text the position comes back without a move.
TPlusPos TCustomPlusMemo::WordMove(TPlusPos from, bool forward) const
{
    const TPlusDocument& document = Document();
    // A caret in virtual space counts as being at the paragraph's end, which keeps the indexing
    // below inside the text.
    from.Col = std::min(from.Col, document.ParagraphLength(from.Par));
    QStringView text = document.ParagraphView(from.Par);
    qsizetype col = from.Col;
    if (forward) {
        if (col >= text.size())
            return from.Par + 1 < ParagraphCount() ? TPlusPos{from.Par + 1, 0} : from;
        // Over the word, then over the delimiters to the next word.
        while (col < text.size() && !IsDelimiter(text[col]))
            ++col;
        while (col < text.size() && IsDelimiter(text[col]) && text[col] != u'\0')
            ++col;
        return {from.Par, col};
    }
    if (col == 0)
        return from.Par > 0 ? TPlusPos{from.Par - 1, document.ParagraphLength(from.Par - 1)} : from;
    while (col > 0 && IsDelimiter(text[col - 1]))
        --col;
    while (col > 0 && !IsDelimiter(text[col - 1]))
        --col;
    return {from.Par, col};
}

// Without word wrap this is the paragraph's start, with it the start of the displayed line that
// holds the position.
TPlusPos TCustomPlusMemo::HomeOf(TPlusPos pos) const
{
    if (!m_wordWrap)
        return {pos.Par, 0};
    const TParLayout& entry = LayoutAtCol(pos.Par, pos.Col);
    // The layout covers a stretch of the paragraph that begins at column entry.Window, so columns
    // are converted going in and coming out. With Window at 1000, column 1250 is 250 in the
    // layout; if that line starts at 200 there, Home gives 1200.
    const QTextLine line =
        entry.Layout.lineForTextPosition(int(std::clamp<qsizetype>(pos.Col - entry.Window, 0, entry.Text.size())));
    return {pos.Par, entry.Window + (line.isValid() ? line.textStart() : 0)};
}

TPlusPos TCustomPlusMemo::EndOf(TPlusPos pos) const
{
    const qsizetype length = Document().ParagraphLength(pos.Par);
    if (!m_wordWrap)
        return {pos.Par, length};
    const TParLayout& entry = LayoutAtCol(pos.Par, std::min(pos.Col, length));
    const QTextLine line =
        entry.Layout.lineForTextPosition(int(std::clamp<qsizetype>(pos.Col - entry.Window, 0, entry.Text.size())));
    // The true end of the paragraph is returned just for its last displayed line. Both tests are
    // needed, as the last line of a layout may be followed by more of the same paragraph.
    if (!line.isValid() || (line.lineNumber() == entry.Lines - 1 && entry.EndsParagraph()))
        return {pos.Par, length};
    // Before the blank the line was broken at, else before its last
    // character: the end of a wrapped line is the next line's start, and the
    // caret would show there.
    qsizetype end = line.textStart() + line.textLength();
    if (end > line.textStart())
        --end;
    // Stepping back one unit may land between the halves of a surrogate pair; one more step puts
    // the caret in front of it.
    if (end > line.textStart() && entry.Text[end].isLowSurrogate() && entry.Text[end - 1].isHighSurrogate())
        --end;
    return {pos.Par, entry.Window + end};
}

// --- Input methods -------------------------------------------------------------

void TCustomPlusMemo::inputMethodEvent(QInputMethodEvent* event)
{
    const QString commit = event->commitString();
    m_preedit = event->preeditString();
    // The layouts of the caret's paragraph are dropped whenever the composition text is replaced,
    // also when it becomes empty, so that the paragraph is laid out again.
    DropLayouts(Document().Caret().Par, Document().Caret().Par);
    if (!commit.isEmpty()) {
        // The input method may replace text already there, counted from the caret: with the caret
        // at 10, a start of -3 and a length of 3 select columns 7 to 10 for the typed text to
        // replace. Both ends are held within the paragraph.
        if (event->replacementLength() > 0 && !ReadOnly() && !DisplayOnly()) {
            const TPlusPos caret = Document().Caret();
            const qsizetype from = std::max<qsizetype>(caret.Col + event->replacementStart(), 0);
            const qsizetype to = std::min(from + event->replacementLength(), Document().ParagraphLength(caret.Par));
            Document().SetSelection({caret.Par, from}, {caret.Par, to});
        }
        QString typed;
        for (QChar unit : commit) {
            // OnKeyPress sees each unit of the committed text, as it does for typed keys. Units
            // below 32 are left out, and the rest goes to TypeText in one call, which also keeps
            // surrogate pairs whole.
            char16_t c = unit.unicode();
            FireEvent(OnKeyPress, "OnKeyPress", c);
            if (c >= 32)
                typed.append(QChar(c));
        }
        TypeText(typed);
        EnsureCaretVisible();
    }
    viewport()->update();
    event->accept();
}

// Tells the input method about the caret and its text. The surrounding text is the caret's
// paragraph alone, so positions are columns in it, cut to its length when the caret stands in
// virtual space.
QVariant TCustomPlusMemo::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const TPlusPos caret = Document().Caret();
    switch (query) {
    case Qt::ImEnabled:
        return !ReadOnly() && !DisplayOnly();
    case Qt::ImCursorRectangle:
        // CaretRect is relative to the viewport, while the query is answered in the widget's
        // coordinates.
        return QRect(CaretRect().translated(viewport()->pos()));
    case Qt::ImFont:
        return m_font;
    case Qt::ImCursorPosition:
        return int(std::min(caret.Col, Document().ParagraphLength(caret.Par)));
    case Qt::ImAnchorPosition: {
        const TPlusPos anchor = Anchor();
        // An anchor in another paragraph has no column in the surrounding text, so the caret's own
        // column is given instead, as if nothing were selected.
        return anchor.Par == caret.Par ? int(std::min(anchor.Col, Document().ParagraphLength(caret.Par)))
                                       : int(std::min(caret.Col, Document().ParagraphLength(caret.Par)));
    }
    case Qt::ImSurroundingText:
        return Document().Paragraph(caret.Par);
    case Qt::ImCurrentSelection:
        return SelText();
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// --- Mouse ------------------------------------------------------------------

void TCustomPlusMemo::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
    const Qt::MouseButton button = event->button();
    event->accept();
    m_lastMouse = pos;
    if (button != Qt::LeftButton) {
        // A false answer from RightPress ends the press here, before any hook or event has run.
        if (button == Qt::RightButton && !RightPress(event))
            return;
        if (CallMouseHooks(msBefore, mmRightOrMiddleDown, pos, shift) & maIgnore)
            return;
        FireEvent(OnMouseDown, "OnMouseDown", ButtonOf(button), shift, pos.x(), pos.y());
        FireEvent(OnAfterMouseDown, "OnAfterMouseDown", ButtonOf(button), shift, pos.x(), pos.y());
        CallMouseHooks(msAfter, mmRightOrMiddleDown, pos, shift);
        return;
    }
    // The answer is kept, not just tested: while m_ignoreMouse is set, mouseMoveEvent does not
    // drag and the left release neither moves the caret nor clicks. That release clears it.
    m_ignoreMouse = CallMouseHooks(msBefore, mmLeftDown, pos, shift) & maIgnore;
    if (m_ignoreMouse)
        return;
    // OnMouseDown runs before the press changes anything, so its handler still finds the old caret
    // and selection; OnAfterMouseDown finds the new ones.
    FireEvent(OnMouseDown, "OnMouseDown", mbLeft, shift, pos.x(), pos.y());
    PressAt(pos, button, shift, event->modifiers() & Qt::AltModifier);
    FireEvent(OnAfterMouseDown, "OnAfterMouseDown", mbLeft, shift, pos.x(), pos.y());
    CallMouseHooks(msAfter, mmLeftDown, pos, shift);
}

// Decides what a left press begins: selecting a paragraph from the margin, a column block, a
// possible drag of the selected text, or an ordinary selection. The flags it sets are read by the
// moves and the release that follow, so they are all reset first.
void TCustomPlusMemo::PressAt(QPoint pos, Qt::MouseButton, TShiftState shift, bool alt)
{
    m_mouseDown = true;
    m_pressPoint = pos;
    m_dragPending = false;
    m_blockDrag = false;
    m_wordSelect = false;
    m_desiredX = -1;
    const TPlusPos at = PosAtPoint(pos);
    // While collapse handlers are registered, a click in the margin does not select the paragraph.
    if ((Options() & pmoFullLineSelect) && pos.x() < m_leftMargin && m_collapseHandlers.empty()) {
        // A click in the margin selects the paragraph.
        const TPlusPos end =
            at.Par + 1 < ParagraphCount() ? TPlusPos{at.Par + 1, 0} : TPlusPos{at.Par, Document().ParagraphLength(at.Par)};
        ClearBlock();
        // The end is the start of the next paragraph, so the paragraph break is selected too; the
        // last paragraph ends at its length. Shift extends from the existing anchor.
        Document().SetSelection((shift & ssShift) ? Anchor() : TPlusPos{at.Par, 0}, end);
        viewport()->update();
        return;
    }
    if (alt && (Options() & pmoBlockSelection) && !m_wordWrap) {
        m_blockDrag = true;
        // The column is taken from the x position rather than the text, so a block can begin to
        // the right of a short line.
        m_blockStart = {at.Par, VisualColumnAtX(pos.x())};
        m_blockCorner = m_blockStart;
        MoveCaret(at, false);
        return;
    }
    if (!(shift & ssShift) && HasSelection() && !ColumnSelection() && !ReadOnly()) {
        TPlusPos from = Anchor();
        TPlusPos to = Document().Caret();
        if (to < from)
            std::swap(from, to);
        // The start of the selection belongs to it but its end does not: with columns 3 to 8
        // selected, a press at 3 may become a drag, and one at 8 places the caret. The caret stays
        // put for now; mouseMoveEvent starts the drag once the mouse has gone far enough, and
        // mouseReleaseEvent places the caret if it has not.
        if (from <= at && at < to) {
            m_dragPending = true; // a drag of the selection, or a click into it
            return;
        }
    }
    MoveCaret(at, shift & ssShift);
}

// Extends whatever selection the press or double click began, and scrolls by one line per call
// while the mouse is above or below the viewport.
void TCustomPlusMemo::DragTo(QPoint pos)
{
    // Past the top or bottom edge the view follows the mouse.
    if (pos.y() < 0)
        SetTopLine(TopLine() - 1);
    else if (pos.y() >= viewport()->height())
        SetTopLine(TopLine() + 1);
    // The height is brought inside the viewport so that the position is looked up on a line in
    // view, after any scroll above.
    const QPoint inside(pos.x(), std::clamp(pos.y(), 0, std::max(viewport()->height() - 1, 0)));
    if (m_blockDrag) {
        const TPlusPos at = PosAtPoint(inside);
        m_blockCorner = {at.Par, VisualColumnAtX(inside.x())};
        // As long as the corner has not left the start no block is made, so an Alt+click without
        // movement just places the caret.
        if (m_blockCorner != m_blockStart) {
            SetBlockBounds({m_blockStart.Col, m_blockStart.Par, m_blockCorner.Col, m_blockCorner.Par});
            viewport()->update();
        }
        return;
    }
    TPlusPos at = PosAtPoint(inside);
    if (m_wordSelect) {
        // Double click and drag: whole words.
        if (at < m_wordAnchorStart) {
            const QStringView text = Document().ParagraphView(at.Par);
            qsizetype col = std::min(at.Col, text.size());
            while (col > 0 && !IsDelimiter(text[col - 1]))
                --col;
            Document().SetSelection(m_wordAnchorEnd, {at.Par, col});
        } else {
            const QStringView text = Document().ParagraphView(at.Par);
            qsizetype col = std::min(at.Col, text.size());
            while (col < text.size() && !IsDelimiter(text[col]))
                ++col;
            // Dragging forward anchors at the word's start and runs to the end of the word under
            // the mouse; in the same paragraph it does not fall short of the double-clicked word's
            // end.
            Document().SetSelection(m_wordAnchorStart, {at.Par, std::max(col, m_wordAnchorEnd.Par == at.Par ? m_wordAnchorEnd.Col : col)});
        }
        viewport()->update();
        return;
    }
    MoveCaret(at, true);
    EnsureCaretVisible();
}

void TCustomPlusMemo::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
    m_lastMouse = pos;
    const TPlusMouseAnswers before = CallMouseHooks(msBefore, mmMove, pos, shift);
    FireEvent(OnMouseMove, "OnMouseMove", shift, pos.x(), pos.y());
    if (!(before & maIgnore) && !m_ignoreMouse && m_mouseDown && (event->buttons() & Qt::LeftButton)) {
        if (m_dragPending) {
            // Small movements are ignored, so a slightly unsteady click into the selection does
            // not become a drag.
            if ((pos - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
                // Both flags are cleared before the call because StartTextDrag does not return
                // until the drag is over, and the button's release then belongs to the drag, not
                // to mouseReleaseEvent.
                m_dragPending = false;
                m_mouseDown = false;
                StartTextDrag();
            }
        } else {
            DragTo(pos);
            const bool outside = pos.y() < 0 || pos.y() >= viewport()->height();
            // A mouse held still outside the viewport sends no moves, so a timer of 50 ms is
            // started once and runs until the mouse is back inside or a button is released.
            if (outside && !m_autoScrollTimer)
                m_autoScrollTimer = startTimer(50);
            else if (!outside && m_autoScrollTimer) {
                killTimer(m_autoScrollTimer);
                m_autoScrollTimer = 0;
            }
        }
    }
    const TPlusMouseAnswers after = CallMouseHooks(msAfter, mmMove, pos, shift);
    // The cursor shape is left alone while the button is down, or if a hook answered before or
    // after the event that it has set the cursor.
    if (!m_mouseDown && !((before | after) & maCursorSet))
        UpdateMouseCursor(pos);
}

// Shows the text cursor unless the style run under the mouse asks for another. Positions in the
// left margin are not looked up.
void TCustomPlusMemo::UpdateMouseCursor(QPoint pos)
{
    Qt::CursorShape shape = Qt::IBeamCursor;
    if (m_styleSource && pos.x() >= m_leftMargin) {
        const TPlusPos at = PosAtPoint(pos);
        std::vector<TPlusStyleRun> runs;
        try {
            m_styleSource->StyleRuns(at.Par, runs);
        } catch (...) {
            // If the style source throws, its partial result is discarded and the default shape is
            // used, so the exception does not reach Qt's event loop, which must not be unwound.
            runs.clear();
        }
        for (const TPlusStyleRun& run : runs)
            if (run.Start <= at.Col && at.Col < run.Start + run.Length && run.Info.Cursor > 0) {
                // Cursor is stored one above Qt's value, which leaves 0 free for no special
                // cursor: 14 gives Qt::PointingHandCursor, whose value is 13. The first run that
                // covers the position and has a cursor wins.
                shape = Qt::CursorShape(run.Info.Cursor - 1);
                break;
            }
    }
    if (viewport()->cursor().shape() != shape)
        viewport()->setCursor(shape);
}

void TCustomPlusMemo::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
    event->accept();
    if (m_autoScrollTimer) {
        killTimer(m_autoScrollTimer);
        m_autoScrollTimer = 0;
    }
    const TPlusMouseMessage message = button == Qt::LeftButton ? mmLeftUp : mmRightOrMiddleUp;
    // The release is ignored if a hook says so now, or if the left press that began it was
    // ignored.
    const bool ignored = (CallMouseHooks(msBefore, message, pos, shift) & maIgnore) || (m_ignoreMouse && button == Qt::LeftButton);
    if (button == Qt::LeftButton && !ignored) {
        if (m_dragPending)
            MoveCaret(PosAtPoint(pos), false); // a click into the selection
    }
    // Saved because the flags are cleared before OnMouseUp runs, so that its handler finds the
    // memo with no press in progress. OnClick still needs to know that there was one, and that it
    // did not turn into a text drag, which clears m_mouseDown.
    const bool wasDown = m_mouseDown;
    if (button == Qt::LeftButton) {
        m_mouseDown = false;
        m_dragPending = false;
        m_blockDrag = false;
        m_ignoreMouse = false;
    }
    FireEvent(OnMouseUp, "OnMouseUp", ButtonOf(button), shift, pos.x(), pos.y());
    if (button == Qt::LeftButton && !ignored && wasDown && viewport()->rect().contains(pos))
        Fire(OnClick, "OnClick");
    CallMouseHooks(msAfter, message, pos, shift);
}

void TCustomPlusMemo::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons()) | ssDouble;
    event->accept();
    if (event->button() == Qt::LeftButton) {
        if (CallMouseHooks(msBefore, mmLeftDoubleClick, pos, shift) & maIgnore)
            return;
        const TPlusPos at = PosAtPoint(pos);
        const QStringView text = Document().ParagraphView(at.Par);
        // Grows outward from the clicked position to the nearest delimiter on each side. Between
        // two delimiters both loops stop at once and the selection is empty.
        qsizetype start = std::min(at.Col, text.size());
        qsizetype end = start;
        while (start > 0 && !IsDelimiter(text[start - 1]))
            --start;
        while (end < text.size() && !IsDelimiter(text[end]))
            ++end;
        ClearBlock();
        // The word's ends are remembered and the button counts as down again, so moves before the
        // release reach DragTo and extend by whole words. m_wordSelect lasts until the next press
        // resets it.
        m_wordAnchorStart = {at.Par, start};
        m_wordAnchorEnd = {at.Par, end};
        Document().SetSelection(m_wordAnchorStart, m_wordAnchorEnd);
        m_mouseDown = true;
        m_wordSelect = true;
        viewport()->update();
    }
    Fire(OnDblClick, "OnDblClick");
    if (event->button() == Qt::LeftButton)
        CallMouseHooks(msAfter, mmLeftDoubleClick, pos, shift);
}

// Simulates a left click at a point of the viewport by sending a press and a release through the
// real handlers, so hooks and events run as for the user's click. The release names no held
// button, since Qt reports the state after the change.
void TCustomPlusMemo::ClickAt(QPoint point)
{
    QMouseEvent press(QEvent::MouseButtonPress, point, viewport()->mapToGlobal(point), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    mousePressEvent(&press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, viewport()->mapToGlobal(point), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    mouseReleaseEvent(&release);
}

void TCustomPlusMemo::wheelEvent(QWheelEvent* event)
{
    event->accept();
    const QPoint pos = event->position().toPoint();
    const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
    if (CallMouseHooks(msBefore, mmWheel, pos, shift) & maIgnore)
        return;
    bool handled = false;
    // MouseWheel gets the first chance; if it sets handled, the scrolling below is skipped but the
    // closing hook still runs.
    MouseWheel(event, handled);
    if (!handled) {
        // Whole lines: a notch (120) is MouseWheelFactor lines.
        const bool horizontal = (event->modifiers() & Qt::ShiftModifier) || event->angleDelta().y() == 0;
        const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
        // Fine-grained wheels and touchpads send less than 120 at a time, so the rest is carried
        // over: three events of 50 add up to 150, which gives one notch and leaves 30. The
        // division rounds toward zero, so it works the same in the other direction.
        m_wheelRemainder += delta;
        const int notches = m_wheelRemainder / 120;
        m_wheelRemainder -= notches * 120;
        if (notches != 0) {
            if (horizontal) {
                for (int i = 0; i < std::abs(notches) * m_wheelFactor; ++i)
                    ScrollBy(Qt::Horizontal, notches > 0 ? sbLineUp : sbLineDown, 0);
            } else {
                const qsizetype line = TopLine() - qsizetype(notches) * m_wheelFactor;
                const qsizetype clamped = std::clamp<qsizetype>(line, 0, std::max<qsizetype>(LineCount() - 1, 0));
                const auto [par, sub] = m_lines.ParOf(clamped);
                SetTop(par, sub, notches > 0 ? sbLineUp : sbLineDown);
            }
        }
    }
    CallMouseHooks(msAfter, mmWheel, pos, shift);
}

void TCustomPlusMemo::contextMenuEvent(QContextMenuEvent* event)
{
    bool handled = false;
    FireEvent(OnContextPopup, "OnContextPopup", event->pos(), handled);
    // Unhandled, it goes on to the window, whose menu the program shows.
    if (handled)
        event->accept();
    else
        event->ignore();
}

void TCustomPlusMemo::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The caret shows at once instead of waiting for the first tick of the 500 ms blink timer.
    m_caretOn = true;
    if (!m_blinkTimer)
        m_blinkTimer = startTimer(500);
    viewport()->update();
    Fire(OnEnter, "OnEnter");
}

void TCustomPlusMemo::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    if (m_blinkTimer) {
        killTimer(m_blinkTimer);
        m_blinkTimer = 0;
    }
    // Composition text that was not committed is dropped when the focus leaves.
    m_preedit.clear();
    viewport()->update();
    Fire(OnExit, "OnExit");
}

void TCustomPlusMemo::moveEvent(QMoveEvent* event)
{
    QAbstractScrollArea::moveEvent(event);
    Moved();
}

// --- Clipboard ----------------------------------------------------------------

QMimeData* TCustomPlusMemo::MimeForSelection() const
{
    // A block is joined line by line with the memo's line break; an ordinary selection is taken as
    // it is.
    const QString text = ColumnSelection() ? BlockText().join(LineBreakText()) : SelText();
    // Created without a parent: the clipboard or the QDrag it is handed to takes ownership.
    auto* mime = new QMimeData;
    // Plain text without the format codes; the private type keeps them.
    mime->setText(m_staticFormat ? WithoutFormatCodes(text) : text);
    // Two bytes per UTF-16 unit in the machine's own byte order, with no terminator; TextOfMime
    // divides by two to get the length back. With pmoPlainClipboard set the private type is left
    // out.
    if (!(Options() & pmoPlainClipboard))
        mime->setData(FormattedMimeType(), QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
    return mime;
}

namespace {

// Prefers the private type when formatted is set and the data has it, else falls back to the plain
// text. No mime data gives an empty string, which the callers treat as nothing to insert.
QString TextOfMime(const QMimeData* mime, bool formatted)
{
    if (!mime)
        return {};
    if (formatted && mime->hasFormat(TCustomPlusMemo::FormattedMimeType())) {
        const QByteArray data = mime->data(TCustomPlusMemo::FormattedMimeType());
        return QString(reinterpret_cast<const QChar*>(data.constData()), data.size() / 2);
    }
    return mime->text();
}

} // namespace

void TCustomPlusMemo::CopyToClipboard()
{
    // With nothing selected the clipboard keeps what it held.
    if (!HasSelection() && !ColumnSelection())
        return;
    QGuiApplication::clipboard()->setMimeData(MimeForSelection());
}

void TCustomPlusMemo::CutToClipboard()
{
    if ((!HasSelection() && !ColumnSelection()) || ReadOnly() || DisplayOnly())
        return;
    // Copying has to come first, as the deletion takes away the selection that MimeForSelection
    // reads.
    CopyToClipboard();
    DeleteBack(); // deletes the selection or the block
    EnsureCaretVisible();
}

void TCustomPlusMemo::PasteFromClipboard()
{
    if (ReadOnly() || DisplayOnly())
        return;
    InsertFromMime(QGuiApplication::clipboard()->mimeData());
}

void TCustomPlusMemo::InsertFromMime(const QMimeData* mime)
{
    const QString text = TextOfMime(mime, !(Options() & pmoPlainClipboard));
    // Data without text returns before PasteText, so the current selection stays untouched.
    if (text.isEmpty())
        return;
    PasteText(text);
    m_desiredX = -1;
    EnsureCaretVisible();
}

bool TCustomPlusMemo::CanPasteText() const
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    // Looks at the formats on offer, not at their content, so it may answer true for text that
    // turns out to be empty.
    return mime && (mime->hasText() || mime->hasFormat(FormattedMimeType())) && !ReadOnly() && !DisplayOnly();
}

// --- Drag and drop ------------------------------------------------------------

void TCustomPlusMemo::StartTextDrag()
{
    Fire(OnStartDrag, "OnStartDrag");
    auto* drag = new QDrag(this);
    drag->setMimeData(MimeForSelection());
    m_dragging = true;
    // Reset before the drag runs: dropEvent is called from within exec and sets it when the text
    // lands in this memo, which has by then removed the original itself.
    m_droppedHere = false;
    // The drag runs a loop of its own, and the text it moved leaves this
    // editor once it returns: the window stays meanwhile, and the end of the
    // session or a close of the window drops the drag first. The drag is the
    // user's input itself: it goes on.
    const TLoopGuard guard(QStringLiteral("Drag"), [] { QDrag::cancel(); }, TLoopGuard::EndOnClose,
                           TLoopGuard::LetsInputThrough);
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    m_dragging = false;
    // Moved to another editor: the text leaves this one.
    if (action == Qt::MoveAction && !m_droppedHere && !ReadOnly() && !DisplayOnly())
        DeleteBack();
    viewport()->update();
}

namespace {

// Files dropped on the memo are the program's to open, not text to insert.
bool CarriesFiles(const QMimeData* mime)
{
    // One local file among the URLs is enough. Web links do not count, so they can still be
    // dropped as text.
    if (!mime->hasUrls())
        return false;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            return true;
    return false;
}

} // namespace

// Accepts a drag when it carries text in either format, holds no local files and the memo can be
// edited; anything else is refused on entry.
void TCustomPlusMemo::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* mime = event->mimeData();
    if (CarriesFiles(mime) || ReadOnly() || DisplayOnly() || !(mime->hasText() || mime->hasFormat(FormattedMimeType()))) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void TCustomPlusMemo::dragMoveEvent(QDragMoveEvent* event)
{
    const QMimeData* mime = event->mimeData();
    if (CarriesFiles(mime) || ReadOnly() || DisplayOnly()) {
        event->ignore();
        return;
    }
    // Remembers where the drop would land so that the spot can be shown while the mouse moves;
    // leaving or dropping turns the mark off again.
    m_dropPos = PosAtPoint(event->position().toPoint());
    m_dropCaretShown = true;
    const bool ownText = event->source() == this;
    // Text from this memo is moved unless Ctrl is held, by the same rule dropEvent applies; other
    // sources get the action they proposed.
    if (ownText && !(event->modifiers() & Qt::ControlModifier))
        event->setDropAction(Qt::MoveAction);
    else
        event->setDropAction(event->proposedAction());
    event->accept();
    viewport()->update();
}

void TCustomPlusMemo::dragLeaveEvent(QDragLeaveEvent*)
{
    m_dropCaretShown = false;
    viewport()->update();
}

void TCustomPlusMemo::dropEvent(QDropEvent* event)
{
    m_dropCaretShown = false;
    viewport()->update();
    const QMimeData* mime = event->mimeData();
    if (CarriesFiles(mime) || ReadOnly() || DisplayOnly()) {
        event->ignore();
        return;
    }
    const QString text = TextOfMime(mime, !(Options() & pmoPlainClipboard));
    if (text.isEmpty()) {
        event->ignore();
        return;
    }
    const bool ownText = event->source() == this;
    // The program may take text from elsewhere first. If its handler returns true nothing is
    // inserted here, and the action is reported as a copy so that the source keeps its text.
    if (!ownText && OnOutsideTextDrop && OnOutsideTextDrop(this, text)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        setFocus();
        return;
    }
    TPlusPos at = PosAtPoint(event->position().toPoint());
    // A drop beyond the end of a line goes to the line's end.
    at.Col = std::min(at.Col, Document().ParagraphLength(at.Par));
    const bool move = ownText && !(event->modifiers() & Qt::ControlModifier);
    TPlusDocument& document = Document();
    if (move) {
        TPlusPos from = Anchor();
        TPlusPos to = document.Caret();
        if (to < from)
            std::swap(from, to);
        // Both ends are included, since moving text to its own start or end would change nothing.
        if (from <= at && at <= to) {
            event->ignore(); // onto itself: nothing moves
            return;
        }
    }
    // One undo step: the text leaves its place and arrives at the drop point.
    BeginUpdate();
    {
        TPlusOperationScope operation(document);
        // The anchor follows the drop point through the deletion. With columns 0 to 5 dragged to
        // column 10 of the same paragraph, deleting them shifts the target to 5, where the plain
        // position in at would be wrong.
        TPlusAnchor target(document, at);
        if (move)
            DeleteBack();
        const TPlusPos start = target.Pos();
        ClearBlock();
        document.SetSelection(start, start);
        // Replacing an empty range inserts the text. The returned end lets the next line select
        // what was dropped.
        const TPlusPos end = document.Replace(start, start, text);
        document.SetSelection(start, end);
    }
    EndUpdate();
    // Set for a copy within this memo as well as a move; StartTextDrag reads it after exec and
    // then leaves the selection alone.
    m_droppedHere = ownText;
    event->setDropAction(move ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
    setFocus();
}

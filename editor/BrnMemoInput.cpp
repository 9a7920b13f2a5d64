// The editor's reaction to keys and the mouse: the current-line marker that
// follows the caret's paragraph, bullet lists continued on Enter, the wheel
// and zoom, the gutter's bookmark clicks and the caret-position history.

#include "editor/BrnCustomMemo.h"

#include "editor/EditorPrefs.h"

#include "core/settings/SharedUnitsBuild.h"

#include <QFont>

#include <algorithm>
#include <cstdio>

namespace {

// The key code the change handler records for a change without a key.
constexpr std::uint16_t kNoKey = 289;

// The four arrow codes are consecutive (left, up, right, down), so one range test covers them.
bool IsArrowKey(std::uint16_t key)
{
    return key >= VK_LEFT && key <= VK_DOWN;
}

// With ORVANTA_SCREEN_MARK set, the first paint of an editor, the first paint
// of a loaded file's text (its first lines, while a large file still loads)
// and the first paint of the whole loaded text each write one line to stderr:
// the start-up measurement (bench/open-time.py) waits for them.
void MarkScreen(const TBrnCustomMemo& editor)
{
    // The environment is read once per process. The three flags are static too, so the lines are
    // written once for the program, whichever editor paints first.
    static const bool wanted = qEnvironmentVariableIsSet("ORVANTA_SCREEN_MARK");
    static bool editorShown = false;
    static bool fileShown = false;
    static bool wholeShown = false;
    if (!wanted || wholeShown)
        return;
    if (!editorShown) {
        editorShown = true;
        std::fprintf(stderr, "orvanta-screen: editor\n");
    }
    const char* kind = editor.MemoKind == mkUnicode ? "unicode" : "ansi";
    const qlonglong paragraphs = editor.Memo().ParagraphCount();
    // An editor without a file name does not count as whole, so an empty new editor writes its own
    // line and leaves the two file lines for a loaded file.
    const bool whole = !editor.FileName.isEmpty() && !editor.Streaming;
    // A file that was never shown as a preview gets here with whole set, and then the file line
    // and the whole line are both written in this one call.
    if (!fileShown && (whole || editor.ShowingPreview)) {
        fileShown = true;
        std::fprintf(stderr, "orvanta-screen: file %s %lld paragraphs%s\n", kind, paragraphs,
                     whole ? "" : " (its first lines, while the rest loads)");
    }
    if (whole) {
        wholeShown = true;
        std::fprintf(stderr, "orvanta-screen: whole file %s %lld paragraphs\n", kind, paragraphs);
    }
    std::fflush(stderr);
}

} // namespace

// ---------------------------------------------------------------------------
// TUndo

void TUndo::Add(const TUndoItem& item)
{
    // GoBack and GoForward set Navigating while they move the caret, so that their own jumps are
    // not recorded as new positions. A Capacity of zero or less turns recording off.
    if (Navigating || Capacity <= 0)
        return;
    // m_index is one more than the index of the current item, and 0 means that there is none. A
    // position equal to the newest or the current one is dropped. With starts 10, 50, 90 and
    // m_index 2, both 50 and 90 are refused, while 10 is added again.
    if (!m_items.empty() && m_index > 0) {
        const int current = std::min(m_index, Count()) - 1;
        if (item.SelStart == m_items.back().SelStart || item.SelStart == m_items[size_t(current)].SelStart)
            return;
    }
    // This is told before the item goes in: if one is held already, the new one makes two, which
    // is what going back needs. Asking after the push would give true for the very first item as
    // well.
    if (OnHistoryChange)
        OnHistoryChange(this, !m_items.empty(), false, false, true, false, false);
    // Adding does not cut off the items ahead of m_index. After steps back the new item still goes
    // behind the newest one, and m_index moves to the end. With a capacity of 3, A B C plus D
    // gives B C D and m_index 3.
    if (Count() < Capacity) {
        m_items.push_back(item);
    } else {
        // The oldest goes to the end and is used again.
        std::rotate(m_items.begin(), m_items.begin() + 1, m_items.end());
        m_items.back() = item;
    }
    m_index = Count();
}

// Clearing does not call OnHistoryChange; whoever shows the state of the history has to be told
// separately, for instance through UpdateHistoryState.
void TUndo::Clear()
{
    m_items.clear();
    m_index = 0;
}

// Only items of kind 0 move the caret. For another kind GoBack and GoForward still change m_index,
// but the caret stays.
void TUndo::MoveTo(const TUndoItem& item)
{
    if (item.Kind != 0)
        return;
    // A position from before later edits still lands in the text: SelStart clamps.
    m_memo.SetSelStart(item.SelStart);
    m_memo.viewport()->update();
}

// Lowers m_index first and then goes to the item before it. With three items and m_index 3,
// m_index becomes 2 and the caret goes to m_items[1]. From m_index 1 it drops to 0, moves nothing
// and still returns true. Without move only the index changes.
bool TUndo::GoBack(bool move)
{
    if (m_items.empty() || m_index == 0)
        return false;
    m_index = std::min(m_index, Count()) - 1;
    if (move) {
        Navigating = true;
        if (m_index - 1 >= 0)
            MoveTo(m_items[size_t(m_index - 1)]);
        Navigating = false;
    }
    return true;
}

// The mirror of GoBack: m_items[m_index] is the next item, and raising m_index afterwards makes it
// the current one again. With m_index equal to the count there is nothing ahead and the result is
// false.
bool TUndo::GoForward(bool move)
{
    if (m_items.empty() || m_index >= Count())
        return false;
    Navigating = true;
    if (move)
        MoveTo(m_items[size_t(m_index)]);
    Navigating = false;
    ++m_index;
    return true;
}

// ---------------------------------------------------------------------------
// The current-line marker

void TBrnCustomMemo::MarkLine(qsizetype par, TPlusColor color)
{
    // A paragraph number that has gone stale, because the text became shorter, is ignored here and
    // in ClearLine; callers may therefore pass a remembered MarkedParagraph without testing it.
    if (!ValidParagraph(par))
        return;
    // The previous paragraph loses its background only if it still has exactly this colour. A
    // background that something else has set there since is left alone.
    if (m_lineMarkPar != par && ValidParagraph(m_lineMarkPar) && m_memo.ParBackground(m_lineMarkPar) == color)
        m_memo.SetParBackground(m_lineMarkPar, GetClearLineColor());
    m_memo.SetParBackground(par, color);
    m_lineMarkPar = par;
}

// Gives the paragraph the passed colour and, if it was the one MarkLine remembered, forgets it.
// Clearing some other paragraph leaves that memory intact, which is why callers can mark the new
// paragraph first and clear the old one afterwards.
void TBrnCustomMemo::ClearLine(qsizetype par, TPlusColor color)
{
    if (!ValidParagraph(par))
        return;
    m_memo.SetParBackground(par, color);
    if (par == m_lineMarkPar)
        m_lineMarkPar = -1;
}

void TBrnCustomMemo::MarkCaretParagraph()
{
    // The current-line colours would paint over the compare colours.
    if (CompareMode) {
        FollowCompareCaret();
        return;
    }
    const qsizetype caretPar = m_memo.CaretPar();
    // MarkLine only cleans up the paragraph it remembers itself. MarkedParagraph can be a
    // different one, so it is cleared here before the number is replaced.
    if (MarkedParagraph != caretPar)
        ClearLine(MarkedParagraph, GetClearLineColor());
    MarkLine(caretPar);
    MarkedParagraph = int(caretPar);
}

// Unlike the form without a colour, this one sets LineMarked, so drawParagraphLine does not paint
// its own mark over the given colour until something resets the flag.
void TBrnCustomMemo::MarkCaretParagraph(TPlusColor color)
{
    if (CompareMode) {
        FollowCompareCaret();
        return;
    }
    const qsizetype caretPar = m_memo.CaretPar();
    if (MarkedParagraph != caretPar)
        ClearLine(MarkedParagraph, GetClearLineColor());
    MarkLine(caretPar, color);
    MarkedParagraph = int(caretPar);
    LineMarked = true;
}

// Clears both the caret's paragraph and the remembered one, since the two differ while the caret
// has moved and the mark has not followed yet. MarkedParagraph and LineMarked keep their values.
void TBrnCustomMemo::ClearCurrentLineMark()
{
    const TPlusColor clear = GetClearLineColor();
    ClearLine(m_memo.CaretPar(), clear);
    ClearLine(MarkedParagraph, clear);
}

// On key down the caret has not moved yet, so this works out from the key which paragraph it will
// reach and marks that one. LineMarked says that the mark is in place and need not be painted
// again. OnMemoChange calls it as well, with the key that led to the change. The step number tells
// the log how far it got.
void TBrnCustomMemo::drawParagraphLine(std::uint16_t key)
{
    if (CompareMode)
        return;
    int step = 1;
    try {
        const qsizetype caretPar = m_memo.CaretPar();
        const qsizetype last = m_memo.ParagraphCount() - 1;
        qsizetype target = caretPar;
        step = 2;
        if (key == VK_UP || key == VK_DOWN) {
            // Clearing the flag makes the marking below run for the target. Up in the first
            // paragraph and Down in the last one keep the target at the caret, so the mark just
            // cleared is set again in the same place.
            ClearLine(caretPar);
            LineMarked = false;
            if (key == VK_UP && caretPar > 0)
                target = caretPar - 1;
            else if (key == VK_DOWN && caretPar < last)
                target = caretPar + 1;
        }
        step = 3;
        if (!LineMarked) {
            MarkLine(target);
            // After Enter the caret will be in another paragraph, so the flag stays off and the
            // next call marks anew.
            LineMarked = key != VK_RETURN;
        }
        step = 4;
        // Where a page key lands is not known yet. The mark is taken away here and KeyUpLineMark
        // sets it once the caret has arrived.
        if (key == VK_PRIOR || key == VK_NEXT) {
            ClearLine(caretPar);
            LineMarked = false;
        }
        step = 5;
        MarkedParagraph = int(target);
        if (key == VK_UP || key == VK_DOWN)
            return;
        // Left at a paragraph's start and Right at its end take the mark
        // across before the caret goes.
        step = 6;
        // The column the caret would have after the key. Right at column 5 of a paragraph of
        // length 5 gives 6, which is past the end, so the mark goes to the next paragraph. Left at
        // column 0 gives -1, so it goes to the previous one. With virtual spacing Right stays in
        // its paragraph and the first case does not apply.
        const int direction = key == VK_RIGHT ? 1 : key == VK_LEFT ? -1 : 0;
        const qsizetype column = m_memo.CaretCol() + direction;
        if (direction != 0 && !EditorPrefs().UseVirtualSpacing &&
            column > m_memo.Document().ParagraphLength(caretPar) && caretPar < last) {
            MarkLine(target + direction);
            // MarkedParagraph was set to the caret's paragraph above, so this takes the mark from
            // the one being left. LineMarked goes off because the caret has yet to follow.
            ClearLine(MarkedParagraph);
            LineMarked = false;
        }
        step = 7;
        if (direction != 0 && column < 0 && caretPar > 0) {
            MarkLine(target + direction);
            ClearLine(MarkedParagraph);
            LineMarked = false;
        }
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("drawParagraphLine AT Error Count: %1").arg(step));
    }
}

void TBrnCustomMemo::whiteLine()
{
    try {
        ClearLine(m_memo.CaretPar());
        LineMarked = false;
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("whiteLine"));
    }
}

void TBrnCustomMemo::ClearLineMarker()
{
    ClearLine(MarkedParagraph);
}

void TBrnCustomMemo::Painted()
{
    MarkScreen(*this);
    try {
        // The marks of a match that a key or a click reset go now.
        if (!BracketTimer && BracketOpen == BracketClose && BracketMarkA != BracketMarkB && BracketMarkA != -1 &&
            BracketMarkB != -1) {
            // Setting both marks to the same value afterwards makes the condition fail on the next
            // paint, so the marks are removed once and not on every paint.
            m_memo.SetCharMarks({});
            BracketMarkA = 0;
            BracketMarkB = 0;
        }
        // Holds back the mark for one paint only; the next one restores it if it is still needed.
        if (SkipLineMarkPaint) {
            SkipLineMarkPaint = false;
            return;
        }
        // Whatever moved the caret, its paragraph carries the mark; the
        // change paints once more.
        const qsizetype caretPar = m_memo.CaretPar();
        // The colour is compared first because MarkLine itself causes a paint: a paint that finds
        // the mark in place must change nothing, or painting would go on without end. With a
        // selection, a block or in a comparison the paragraph keeps the background it has.
        if (!CompareMode && !m_memo.HasSelection() && !m_memo.ColumnSelection() &&
            m_memo.ParBackground(caretPar) != CurrentLineColor)
            MarkLine(caretPar);
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("WMPaint"));
    }
}

// ---------------------------------------------------------------------------
// Keys

void TBrnCustomMemo::OnMemoKeyDown(TPlusMemoCore*, std::uint16_t& key, TShiftState shift)
{
    // While the editor is busy the key is cancelled before any state is touched; OnMemoKeyPress
    // does the same with the character.
    if (Busy) {
        key = 0;
        return;
    }
    int step = 1;
    // A key without a virtual-key code (a letter of another layout, a sign,
    // the result of a dead key) still types its character: only a key that
    // a handler below takes swallows the character that follows it.
    const bool hadCode = key != 0;
    try {
        // Code completion sees the key first, then the editor's shortcuts. Either can take it by
        // setting it to 0, and the rest of this method is then skipped.
        CCKeyDown(key, shift);
        step = 2;
        const bool formatted = HandleEditorShortcut(*this, key, shift, MemoKind);
        step = 3;
        if (key == 0 && hadCode) {
            if (formatted)
                OnMemoStyleChange(&m_memo);
            // The flag is used up by whichever comes first, the key press or the key up. A
            // shortcut that produces no character is thus cleared by its key up and does not
            // swallow the next one typed.
            SkipNextKey = true;
            return;
        }
        step = 4;
        // Shift and Ctrl pressed alone, as the start of a combination, leave a shown bracket match
        // standing.
        if (key != VK_SHIFT && key != VK_CONTROL)
            ResetBracketMatch(*this, MemoKind);
        step = 5;
        // The column and the top line from before the key are kept for OnMemoKeyUp, which
        // recognises a word jump across paragraphs by the one and a scrolled view by the other.
        // LastKey is taken before the Alt test below can set the key to 0.
        KeyDownColumn = int(m_memo.CaretCol());
        KeyDownTopLine = m_memo.TopLine();
        SwallowKeyPress = false;
        LastKey = key;
        step = 6;
        // Alt and Ctrl+Alt keys belong to the menus; in the syntax editor
        // library Alt+Shift ones as well.
        if ((shift & ssAlt) && (!(shift & ssShift) || SyntaxEditorLibraryBuild()))
            key = 0;
        step = 7;
        const qsizetype caretPar = m_memo.CaretPar();
        // Prepares what KeyUpBullets does once the memo has broken the paragraph. With a bullet
        // text of "- ", Enter in "- milk" in paragraph 4 sets BulletNextLine to 5 and
        // BulletLastLine to 4 and keeps the list going. Enter in "- " alone ends it and asks for
        // the bullet to be removed. Enter in a paragraph without the bullet ends the list and
        // removes nothing.
        if (key == VK_RETURN && BulletActive) {
            const QString paragraph = m_memo.Paragraph(caretPar);
            const bool bulleted = paragraph.startsWith(BulletText);
            BulletNextLine = int(caretPar + 1);
            BulletActive = caretPar == BulletLastLine && bulleted;
            if (bulleted && paragraph == BulletText) {
                // Enter on a bullet alone ends the list.
                BulletActive = false;
                BulletDeletePending = true;
            } else if (bulleted) {
                BulletActive = true;
                BulletLastLine = BulletNextLine - 1;
            }
        }
        step = 8;
        const bool ctrl = shift & ssCtrl;
        if (!MouseIsDown && !(key == VK_LEFT && ctrl)) {
            try {
                drawParagraphLine(key);
            } catch (...) {
                // The marker is a look; the key goes on whatever happened to it.
            }
        }
        // With Ctrl held, the key may take the caret further than the single step
        // drawParagraphLine assumes, so the next call has to mark again.
        if (ctrl)
            LineMarked = false;
        step = 9;
        // A selection longer than the caret's paragraph must reach into others. SelLength is taken
        // without its sign so that the test holds for either direction. In these cases the caret
        // may end up in another paragraph, so the mark is not relied on.
        if (m_memo.Document().ParagraphLength(caretPar) < std::abs(m_memo.SelLength()) ||
            (ctrl && (key == 90 || key == 122)) || key == VK_BACK || key == VK_RETURN || key == VK_DELETE ||
            key == VK_END || key == VK_HOME)
            LineMarked = false;
        step = 10;
        const TShiftState modifiers = shift & (ssShift | ssAlt | ssCtrl);
        // With exactly one modifier only the period key is remembered, so Shift with a letter
        // leaves CCLastKey as it was. Without modifiers, or with several, the key is remembered
        // unless it is Backspace.
        if (modifiers == ssShift || modifiers == ssAlt || modifiers == ssCtrl) {
            if (key == VK_OEM_PERIOD)
                CCLastKey = key;
        } else if (key != VK_BACK) {
            CCLastKey = key;
        }
        step = 11;
        // Ctrl+Home and Ctrl+End have a known destination, so the first or last paragraph is
        // marked before the caret gets there.
        if (ctrl && (key == VK_END || key == VK_HOME) && !CompareMode) {
            ClearLine(caretPar);
            MarkLine(key == VK_HOME ? 0 : m_memo.ParagraphCount() - 1);
        }
        step = 12;
        // Backspace was not stored above, so CCLastKey still holds the key before it. After a
        // minus and then Backspace it becomes 0, since the minus is gone from the text.
        if (key == VK_BACK && CCLastKey == VK_OEM_MINUS)
            CCLastKey = 0;
        step = 13;
        CheckGutterIndent();
        step = 14;
        // Ctrl pressed alone, Ctrl+Tab and keys that were set to 0 above do not report a selection
        // change. OnEditorKeyDown below is fired for them all the same.
        if (key != VK_CONTROL && key != 0 && !(key == VK_TAB && ctrl))
            Fire(OnSelectMemo, "OnSelectMemo", this);
        step = 15;
        Fire(OnEditorKeyDown, "OnEditorKeyDown", this, key, shift);
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("OnMemoKeyDown, ErrorIndex: %1").arg(step));
    }
}

void TBrnCustomMemo::OnMemoKeyPress(TPlusMemoCore*, char16_t& key)
{
    if (Busy) {
        key = 0;
        return;
    }
    int step = 0;
    try {
        // The key down already did the work of this character, so it is dropped once.
        if (SkipNextKey) {
            SkipNextKey = false;
            key = 0;
            return;
        }
        step = 1;
        // This flag is not reset here: the key up, or the next key down, does that.
        if (SwallowKeyPress) {
            key = 0;
            return;
        }
        step = 2;
        CCKeyPress(key);
        step = 3;
        Fire(OnEditActivity, "OnEditActivity", nullptr);
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("OnMemoKeyPress, Error at: %1").arg(step));
    }
}

void TBrnCustomMemo::KeyUpBullets(std::uint16_t key)
{
    TPlusDocument& document = m_memo.Document();
    const qsizetype caretPar = m_memo.CaretPar();
    // A deletion may have reached into the bullet itself; the list goes on only if the caret's
    // paragraph still starts with it.
    if ((key == VK_BACK || key == VK_DELETE) && BulletActive)
        BulletActive = document.ParagraphView(caretPar).startsWith(BulletText);
    // Only after an Enter that did break the paragraph: in a read-only text
    // nothing is rewritten.
    if (key != VK_RETURN || caretPar != BulletNextLine)
        return;
    if (BulletActive) {
        // The new paragraph starts with the bullet; what the Enter carried
        // over from the paragraph above stays behind it.
        m_memo.BeginUpdate();
        // Only the text before the caret gives way to the bullet. With the caret at column 4 of "
        // eggs" and a bullet of "- ", the paragraph becomes "- eggs" with the caret at column 2. A
        // caret in virtual space is limited to the paragraph's length, so that the replaced range
        // stays inside the text.
        const qsizetype column = std::min(m_memo.CaretCol(), document.ParagraphLength(caretPar));
        document.Replace({caretPar, 0}, {caretPar, column}, BulletText);
        document.SetSelection({caretPar, BulletText.size()}, {caretPar, BulletText.size()});
        BulletLastLine = int(caretPar);
        m_memo.EndUpdate();
    } else if (BulletDeletePending && caretPar > 0) {
        m_memo.BeginUpdate();
        // The range runs from the start of the bullet's paragraph to the end of the new one, line
        // break included, so the two become one empty paragraph.
        document.Replace({caretPar - 1, 0}, {caretPar, document.ParagraphLength(caretPar)}, u"");
        m_memo.EndUpdate();
        BulletDeletePending = false;
    }
}

void TBrnCustomMemo::KeyUpLineMark(std::uint16_t key, TShiftState shift)
{
    const qsizetype caretPar = m_memo.CaretPar();
    // After these keys the paragraph the caret is in could not be told beforehand, or the
    // paragraphs were split or joined. Now the caret has arrived and the mark can go by it.
    if (key == VK_RETURN || key == VK_PRIOR || key == VK_NEXT || key == VK_END || key == VK_HOME || key == VK_DELETE)
        MarkLine(caretPar);
    if (shift & ssCtrl)
        LineMarked = false;
    if (!MouseIsDown && m_memo.WordWrap() && key != VK_BACK) {
        // Up and Down may stay in a wrapped paragraph: the mark goes by the caret.
        if (MarkedParagraph != caretPar) {
            ClearLine(MarkedParagraph);
            LineMarked = false;
        }
        MarkLine(caretPar);
    }
    MarkedParagraph = int(caretPar);
}

void TBrnCustomMemo::OnMemoKeyUp(TPlusMemoCore*, std::uint16_t& key, TShiftState shift)
{
    if (Busy)
        return;
    int step = 0;
    try {
        // Reached with the flag still set when the taken key produced no character. The key up of
        // a taken shortcut is cancelled too, and its event is not fired.
        if (SkipNextKey) {
            SkipNextKey = false;
            key = 0;
            return;
        }
        step = 1;
        KeyUpBullets(key);
        step = 3;
        Fire(OnEditorKeyUp, "OnEditorKeyUp", this, key, shift);
        step = 4;
        const TShiftState modifiers = shift & (ssShift | ssAlt | ssCtrl);
        // Holds for Ctrl with or without Shift, but not together with Alt. Ctrl+Right that ends at
        // a smaller column, say from 20 to 0, can only have gone on to a later paragraph;
        // Ctrl+Left that ends at a larger one went to an earlier paragraph.
        if ((modifiers & ~ssShift) == ssCtrl &&
            ((key == VK_RIGHT && m_memo.CaretCol() < KeyDownColumn) ||
             (key == VK_LEFT && m_memo.CaretCol() > KeyDownColumn)))
            ClearLine(MarkedParagraph); // a word jump to another paragraph
        step = 5;
        if (SwallowKeyPress)
            key = 0;
        SwallowKeyPress = false;
        step = 6;
        if (key == VK_F1)
            m_memo.viewport()->update();
        step = 7;
        // In a comparison the compare marker, the partner and the compare
        // bar follow the caret, not the current-line mark.
        if (CompareMode) {
            if (key != VK_SHIFT && key != VK_CONTROL && key != VK_MENU)
                FollowCompareCaret();
        } else {
            KeyUpLineMark(key, shift);
            // The keys (Ctrl+Home, Page Down, the arrows at the edge) scroll
            // the view by themselves, not through its scroll bar: with the
            // two views scrolling together, the partner comes along as it
            // does for the wheel.
            if (KeyDownTopLine >= 0 && m_memo.TopLine() != KeyDownTopLine)
                SyncPartnerScroll();
        }
        // -1 stands for no key down seen, so a key up that arrives alone, for example after the
        // focus came from elsewhere, does not scroll the partner.
        KeyDownTopLine = -1;
        step = 8;
        if (!m_memo.HasSelection() && !CompareMode)
            SetMemoCursor(-4);
        if (CodeCompletion && CCPopupShown && OnCCKeyUp)
            Fire(OnCCKeyUp, "OnCCKeyUp", this, key, shift);
        CheckGutterIndent();
        // The view is repainted only if the caret has come to rest at a bracket with a match.
        if (IsArrowKey(key) && TryMatchBracket())
            m_memo.viewport()->update();
        if (key == VK_RETURN || key == VK_SPACE)
            RefreshCaret();
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("OnMemoKeyUp, Error at: %1").arg(step));
    }
}

void TBrnCustomMemo::OnMemoChange(TPlusMemoCore*)
{
    try {
        // While a file is streaming in, its changes do not come from the caret, so no mark is
        // drawn for them.
        if (!SkipChangeRedraw && !Streaming)
            drawParagraphLine(LastKey);
        // The key counts for one change. A later change that no key caused then finds a code that
        // is none of the special keys, and drawParagraphLine just marks the caret's paragraph.
        // SkipChangeRedraw likewise covers a single change.
        LastKey = kNoKey;
        SkipChangeRedraw = false;
        Fire(OnTextChange, "OnTextChange", this);
        Fire(OnSourceChange, "OnSourceChange", this);
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("OnMemoChange"));
    }
}

void TBrnCustomMemo::OnMemoBeforeChange(TPlusMemoCore*)
{
    try {
        // A pointer that is not the text beam means that the mouse is not over plain text; the
        // mark is then left as it is.
        if (CompareMode || m_memo.viewport()->cursor().shape() != Qt::IBeamCursor)
            return;
        if (m_memo.CaretPar() == MarkedParagraph) {
            MarkLine(MarkedParagraph);
        } else if (ValidParagraph(MarkedParagraph)) {
            // The caret has left the marked paragraph. The old mark goes now, and with LineMarked
            // off drawParagraphLine sets the new one when the change is reported.
            ClearLine(MarkedParagraph);
            LineMarked = false;
        }
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("OnMemoBeforeChange"));
    }
}

// ---------------------------------------------------------------------------
// Mouse

void TBrnCustomMemo::OnMemoMouseDown(TPlusMemoCore*, TMouseButton button, TShiftState shift, int x, int y)
{
    // Recorded even while the editor is busy, as the release is in OnMemoMouseUp, so that the flag
    // follows the real button.
    LeftButtonDown = button == mbLeft;
    if (Busy)
        return;
    // The ANSI editor guards its stages one by one: a stage that fails does
    // not keep the later ones from running.
    auto stage = [this](int number, auto&& run) {
        // In the other editor a failing stage ends the whole handler: the exception goes to the
        // catch below and the later stages do not run.
        if (MemoKind != mkAnsi) {
            run();
            return;
        }
        try {
            run();
        } catch (const std::exception& error) {
            LogError(error, QStringLiteral("OnMemoMouseDown_%1").arg(number));
        }
    };
    try {
        stage(1, [&] {
            HideShownPopup();
            ResetBracketMatch(*this, MemoKind);
            // OnMemoMouseUp compares its own y with this one to tell a drag from a click.
            MouseDownY = y;
            if (!m_memo.DisplayOnly())
                MarkedParagraph = int(m_memo.CaretPar());
            MouseIsDown = true;
            // A press outside the text beam sets this, so that the next change does not redraw the
            // mark.
            SkipChangeRedraw = m_memo.viewport()->cursor().shape() != Qt::IBeamCursor;
            CheckGutterIndent();
        });
        stage(2, [&] { Fire(OnSelectMemo, "OnSelectMemo", this); });
        stage(3, [&] {
            RightButtonDown = button == mbRight;
            Fire(OnEditorMouseDown, "OnEditorMouseDown", this, button, shift, x, y);
            LastContext = 0;
        });
        stage(4, [&] {
            if (CompareMode && button != mbRight)
                CompareMouseDown(y);
        });
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("OnMemoMouseDown"));
    }
}

void TBrnCustomMemo::OnMemoAfterMouseDown(TPlusMemoCore*, TMouseButton button, TShiftState shift, int x, int y)
{
    if (Busy)
        return;
    try {
        const qsizetype caretPar = m_memo.CaretPar();
        if (!CompareMode) {
            // The new paragraph is marked first; clearing the old one afterwards does not disturb
            // it, because MarkLine has already moved on. MarkedParagraph still holds the paragraph
            // noted when the button went down.
            MarkLine(caretPar);
            if (caretPar != MarkedParagraph) {
                ClearLine(MarkedParagraph);
                LineMarked = false;
            }
        }
        MarkedParagraph = int(caretPar);
        // The two compare views stay in step line by line, so the same paragraph number holds for
        // the partner.
        if (CompareMode && PartnerMemo)
            PartnerMemo->MarkedParagraph = int(caretPar);
        Fire(OnEditorAfterMouseDown, "OnEditorAfterMouseDown", this, button, shift, x, y);
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("OnMemoAfterMouseDown"));
    }
}

void TBrnCustomMemo::OnMemoMouseUp(TPlusMemoCore*, TMouseButton button, TShiftState shift, int x, int y)
{
    LeftButtonDown = false;
    if (Busy)
        return;
    try {
        // The position is recorded on release, when a drag has reached its final caret. A click at
        // the same place as before adds nothing, since TUndo::Add drops it.
        AddHistoryItem();
        RightButtonDown = false;
        const qsizetype caretPar = m_memo.CaretPar();
        if (!CompareMode) {
            if (y != MouseDownY) {
                // A drag: the mark leaves where the press put it.
                ClearLine(MarkedParagraph);
                LineMarked = false;
            }
            MarkLine(caretPar);
        }
        MouseIsDown = false;
        SetLineCounts();
        MarkedParagraph = int(caretPar);
        Fire(OnSelectMemo, "OnSelectMemo", this);
        Fire(OnEditActivity, "OnEditActivity", nullptr);
        TryMatchBracket();
        Fire(OnEditorMouseUp, "OnEditorMouseUp", this, button, shift, x, y);
        // Bit n of MarkerFormats stands for format n: a value of 5 has bits 0 and 2 set and
        // applies bold and underline.
        if (MarkerMode && m_memo.HasSelection()) {
            // The marker formats what it went over: bold, italic, underline,
            // highlight, alternative font, in that order.
            for (int format = 0; format < 5; ++format)
                if (MarkerFormats & (1u << format))
                    m_memo.ToggleStaticFormat(format);
            m_memo.SetSelStart(m_memo.SelStart());
        }
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("OnMemoMouseUp"));
    }
}

void TBrnCustomMemo::OnGutterMouseDown(TMouseButton button, TShiftState, int, int y)
{
    if (Busy)
        return;
    try {
        if (button == mbRight) {
            Fire(OnGutterPopup, "OnGutterPopup", Gutter.get(), button);
            return;
        }
        if (button != mbLeft)
            return;
        const qsizetype column = m_memo.CaretCol();
        // Turns the click's height into a display line: at y 50 with lines of 16, it is the fourth
        // line shown. The lower bound of 1 prevents a division by zero.
        const qsizetype line = m_memo.TopLine() + y / std::max(m_memo.LineHeight(), 1);
        // The sign of y is tested on its own, because integer division rounds towards zero: -5 /
        // 16 is 0 and would pass for the top line.
        const bool exists = y >= 0 && line < m_memo.LineCount();
        if (exists) {
            m_memo.SetCaretLine(line);
            // A display line can begin in the middle of a wrapped paragraph. If the paragraph
            // starts at offset 100 and the line at 140, the line begins at column 40, and a former
            // column of 3 puts the caret at 43.
            const qsizetype lineColumn = m_memo.LineStart(line) - m_memo.Document().OffsetOf({m_memo.CaretPar(), 0});
            m_memo.SetCaretCol(lineColumn + column);
        }
        const qsizetype caretPar = m_memo.CaretPar();
        MarkLine(caretPar);
        if (caretPar != MarkedParagraph)
            ClearLine(MarkedParagraph);
        MarkedParagraph = int(caretPar);
        Fire(OnSelectMemo, "OnSelectMemo", this);
        CheckGutterIndent();
        // A click below the last line refreshes the mark and reports the selection, but sets no
        // bookmark.
        if (!exists || !Gutter)
            return;
        // The bookmark on the line goes; without one, the first free one comes.
        const qsizetype caretLine = m_memo.CaretLine();
        const qsizetype position = m_memo.SelStart();
        const qsizetype caretColumn = m_memo.CaretCol();
        for (int index = 0; index < 10; ++index) {
            if (Gutter->BookmarkLine(index) == caretLine) {
                Gutter->ToggleBookmark(caretLine, position, index, caretColumn);
                return;
            }
        }
        // A free number that ToggleBookmark refuses is passed over and the next free one is tried.
        // With all ten in use nothing happens.
        for (int index = 0; index < 10; ++index)
            if (Gutter->BookmarkLine(index) == -1 && Gutter->ToggleBookmark(caretLine, position, index, caretColumn))
                return;
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("OnGutterMouseDown"));
    }
}

// ---------------------------------------------------------------------------
// Wheel and zoom

void TBrnCustomMemo::SetMemoFontSize(int points)
{
    QFont font = m_memo.Font();
    font.setPointSize(points);
    m_memo.SetFont(font);
}

void TBrnCustomMemo::MouseWheel(int delta, TShiftState shift, bool& handled)
{
    // Reset first, so that each early return below leaves it false. It becomes true only when the
    // notch is left to the memo's own scrolling, which WheelDone then follows up.
    m_wheelPassedOn = false;
    if (Busy) {
        handled = true;
        return;
    }
    try {
        const bool up = delta > 0;
        ICodeCompletionPopup* popup = EditorServices().CCPopup;
        // An open completion list takes the wheel for itself, and the text behind it stays where
        // it is.
        if (CCPopupShown && popup && popup->IsShown()) {
            m_memo.SetMouseWheelFactor(3);
            popup->ScrollList(up ? -4 : 4);
            handled = true;
            return;
        }
        const TShiftState modifiers = shift & (ssShift | ssAlt | ssCtrl);
        const int visible = m_memo.height() / std::max(m_memo.LineHeight(), 1);
        // Ctrl alone scrolls by half of what is visible: 40 visible lines give a factor of 20. The
        // minimum of 1 keeps a very low window scrolling.
        m_memo.SetMouseWheelFactor(modifiers == ssCtrl ? std::max(visible / 2, 1) : 3);
        if (delta == 0)
            return;
        if (!(modifiers & ssShift)) {
            // Past the end of the text, three lines a notch.
            const qsizetype top = m_memo.TopLine();
            const qsizetype lines = m_memo.LineCount();
            if (!up && top >= lines - visible - 1) {
                m_memo.SetTopLine(top + 3);
                handled = true;
            } else if (up && top - 2 >= lines - visible) {
                m_memo.SetTopLine(std::max<qsizetype>(top - 3, 0));
                handled = true;
            }
            if (handled) {
                m_memo.viewport()->update();
                // Past the end as well, the partner scrolls with this view.
                SyncPartnerScroll();
                return;
            }
        }
        if ((modifiers & (ssShift | ssCtrl)) == ssShift) {
            ScrollMessage(Qt::Horizontal, up ? sbLineUp : sbLineDown, 0);
            handled = true;
            return;
        }
        // Rolling up makes the font smaller and rolling down makes it larger. At 2 points rolling
        // up no longer changes the size, yet OnZoom is still fired. WheelDelta is stored before
        // that, so a handler can read it.
        if ((modifiers & (ssShift | ssCtrl)) == (ssShift | ssCtrl)) {
            handled = true;
            WheelDelta = delta;
            const int size = m_memo.Font().pointSize();
            if (up && size > 2)
                SetMemoFontSize(size - 1);
            else if (!up)
                SetMemoFontSize(size + 1);
            Fire(OnZoom, "OnZoom", this);
            CalculateLineHeight();
            ScrollToMiddle();
            return;
        }
        m_wheelPassedOn = true;
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("WMMouseScroll"));
    }
}

// Runs after the memo has scrolled, because the partner must take over the new position. Notches
// that MouseWheel handled itself have brought the partner along already where needed, and are
// passed over here.
void TBrnCustomMemo::WheelDone()
{
    if (!m_wheelPassedOn)
        return;
    m_wheelPassedOn = false;
    SyncPartnerScroll();
}

// ---------------------------------------------------------------------------
// Focus

void TBrnCustomMemo::OnMemoEnter(TPlusMemoCore*)
{
    int step = 0;
    try {
        SetMemoCursor(CompareMode ? 0 : -4);
        HasFocus = true;
        step = 1;
        HideShownPopup();
        BindCCPopup();
        step = 2;
        if (Gutter)
            Gutter->SetVisible(ShowGutterFlag);
        CheckGutterIndent();
        step = 3;
        SetLineCounts();
        step = 4;
        UpdateHistoryState();
        step = 5;
        // Only the event is held back; focus, popup, gutter and history state have been brought up
        // to date in any case.
        if (!SuppressEnterEvent)
            Fire(OnEnterMemo, "OnEnterMemo", this);
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("OnMemoEnter: ErrorIndex: %1").arg(step));
    }
}

void TBrnCustomMemo::OnMemoExit(TPlusMemoCore*)
{
    try {
        HasFocus = false;
        ICodeCompletionPopup* popup = EditorServices().CCPopup;
        // The focus may have gone to the popup itself, or the popup may have only just opened.
        // Without these tests it would close as soon as the user turned to it.
        if (popup && popup->IsShown() && !popup->HasFocus() && !m_memo.hasFocus() && !popup->JustShown())
            popup->RequestClose();
        MarkedParagraph = int(m_memo.CaretPar());
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("OnMemoExit"));
    }
}

// ---------------------------------------------------------------------------
// Position history

void TBrnCustomMemo::AddHistoryItem()
{
    const QPoint caret = m_memo.CaretPoint();
    History->Add({0, int(m_memo.SelStart()), caret.x(), caret.y()});
}

void TBrnCustomMemo::FireHistoryChange(bool updateBack, bool updateForward, bool updateCenter, bool centerFlag)
{
    if (!History || !History->OnHistoryChange)
        return;
    // Going back needs an index of at least 2, since the current item is the one before the index.
    // With three items, index 3 allows only back, 2 allows both, and 1 allows only forward.
    const bool any = History->Count() > 0;
    History->OnHistoryChange(History.get(), History->Index() >= 2 && any, History->Index() < History->Count() && any,
                             centerFlag, updateBack, updateForward, updateCenter);
}

void TBrnCustomMemo::HistoryBack(bool move)
{
    // GoBack alone would accept index 1 and lower it to 0, where no item is current. The limit
    // here keeps the index on an item and matches what FireHistoryChange reports.
    if (History && History->Index() >= 2)
        HistoryStep(&TUndo::GoBack, move);
}

void TBrnCustomMemo::HistoryForward(bool move)
{
    if (History)
        HistoryStep(&TUndo::GoForward, move);
}

// Shared by both directions, with the TUndo method passed in. The mark is cleared before the step,
// while the caret still names the old paragraph, and set after it. Without move only the index and
// the reported state change.
void TBrnCustomMemo::HistoryStep(bool (TUndo::*step)(bool move), bool move)
{
    if (move)
        ClearLine(m_memo.CaretPar());
    ((*History).*step)(move);
    if (move) {
        MarkLine(m_memo.CaretPar());
        MarkedParagraph = int(m_memo.CaretPar());
        ScrollToMiddle();
    }
    FireHistoryChange(true, true, false, false);
    // The focus is requested only where the memo can take it, so stepping through the history of a
    // hidden editor does not try to activate it.
    if (m_memo.isVisible() && m_memo.isEnabled())
        m_memo.setFocus();
}

void TBrnCustomMemo::UpdateHistoryState()
{
    FireHistoryChange(true, true, true, true);
}

void TBrnCustomMemo::OnBookMarkClick(int number)
{
    try {
        // Has to come before the jump, since afterwards CaretPar no longer names the paragraph
        // being left.
        ClearLine(m_memo.CaretPar(), GetClearLineColor());
        // The caret lands where the bookmark is, column and all: the column
        // it had before belongs to another line.
        if (Gutter)
            Gutter->GotoBookmark(number);
        ScrollToMiddle();
        drawParagraphLine(0);
        const qsizetype caretPar = m_memo.CaretPar();
        // Added after the jump, so that the history holds the bookmark's place and a step back
        // leads to the position recorded before it.
        AddHistoryItem();
        MarkLine(caretPar, GetCurrentLineColor());
        MarkedParagraph = int(caretPar);
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("OnBookMarkClick"));
    }
}

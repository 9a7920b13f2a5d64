// The routines both editor kinds share: the selection's paragraphs, the
// bracket marks and the editor's own shortcut keys.

#include "editor/BrnCustomMemo.h"

#include "platform/memo/PlusColumns.h"
#include "platform/memo/PlusStaticFormat.h"

namespace {

bool IsEditorKind(int kind)
{
    return kind == mkUnicode || kind == mkAnsi;
}

// The static format of a Ctrl+letter shortcut, numbered as the memo numbers them.
int FormatOfKey(std::uint16_t key)
{
    switch (key) {
    case 'B': return 0;
    case 'I': return 1;
    case 'U': return 2;
    case 'H': return 3;
    case 'D': return 4;
    default: return -1;
    }
}

// Painting held for a scope: it resumes however the scope is left.
class TUpdateHeld
{
public:
    explicit TUpdateHeld(TPlusMemoCore& memo) : m_memo(memo) { m_memo.BeginUpdate(); }
    ~TUpdateHeld() { m_memo.EndUpdate(); }
    TUpdateHeld(const TUpdateHeld&) = delete;
    TUpdateHeld& operator=(const TUpdateHeld&) = delete;

private:
    TPlusMemoCore& m_memo;
};

// Ctrl+Alt+Up and Down: the previous or next whole-word occurrence of the word
// at the caret.
void GoToWordOccurrence(TBrnCustomMemo& editor, bool forward)
{
    TCustomPlusMemo& memo = editor.Memo();
    const QString word = memo.WordAtCaret().trimmed();
    if (word.isEmpty())
        return;
    const qsizetype caret = memo.SelStart();
    {
        const TUpdateHeld held(memo);
        if (forward) {
            // To the end of the word: a delimiter, a control character or the
            // paragraph's end stops it.
            const TPlusPos pos = memo.Document().Caret();
            const QStringView paragraph = memo.Document().ParagraphView(pos.Par);
            qsizetype col = std::min(pos.Col, paragraph.size());
            while (col < paragraph.size() && !memo.IsDelimiter(paragraph[col]) && paragraph[col].unicode() >= 32)
                ++col;
            memo.SetSelStart(memo.Document().OffsetOf({pos.Par, col}));
        } else {
            memo.SetSelStart(std::max<qsizetype>(caret - word.size(), 0));
        }
        const bool found = memo.FindWord(word, forward);
        if (!found && (forward || memo.WordAtCaret() != word)) {
            memo.SetSelStart(caret);
            return;
        }
        if (found) {
            const qsizetype start = std::min(memo.SelStart(), memo.SelStart() + memo.SelLength());
            const qsizetype length = std::abs(memo.SelLength());
            if (forward && memo.SelStart() > caret) {
                // The caret goes to the start of the word it found.
                memo.SetSelStart(start);
                memo.SetSelLength(length);
            } else if (!forward) {
                memo.SetSelStart(start + length);
                memo.SetSelLength(-length);
            }
        }
        editor.MarkCaretParagraph();
    }
    editor.ScrollToMiddle();
}

} // namespace

void GetSelectionLines(TBrnCustomMemo& editor, int kind, qsizetype& first, qsizetype& last)
{
    if (!IsEditorKind(kind))
        return;
    const TCustomPlusMemo& memo = editor.Memo();
    if (memo.ColumnSelection()) {
        // A column block holds no run of text, but lines all the same.
        first = memo.BlockBounds().FirstLine;
        last = memo.BlockBounds().LastLine;
        return;
    }
    if (!memo.HasSelection())
        return;
    const qsizetype caretPar = memo.CaretPar();
    const qsizetype otherPar = memo.Document().PositionOf(memo.SelStart() + memo.SelLength()).Par;
    first = std::min(caretPar, otherPar);
    last = std::max(caretPar, otherPar);
}

void ResetBracketMatch(TBrnCustomMemo& editor, int kind)
{
    if (!IsEditorKind(kind))
        return;
    if (editor.BracketOpen == editor.BracketClose && editor.BracketOpen != -1)
        return;
    editor.BracketOpen = 0;
    editor.BracketClose = 0;
    editor.Memo().viewport()->update();
}

bool HandleEditorShortcut(TBrnCustomMemo& editor, std::uint16_t& key, TShiftState shift, int kind)
{
    if (!IsEditorKind(kind))
        return false;
    TCustomPlusMemo& memo = editor.Memo();
    const TShiftState modifiers = shift & (ssShift | ssAlt | ssCtrl);
    if (modifiers == ssCtrl) {
        if (key == 'A') {
            memo.SelectAll();
            key = 0;
            return false;
        }
        const int format = FormatOfKey(key);
        if (format < 0)
            return false;
        key = 0;
        if (!memo.StaticFormat())
            return false;
        if (memo.ColumnSelection())
            editor.ApplyStaticFormatToLines(format);
        else
            memo.ToggleStaticFormat(format);
        return true;
    }
    if ((modifiers & (ssCtrl | ssAlt)) == (ssCtrl | ssAlt) && (key == VK_UP || key == VK_DOWN)) {
        try {
            GoToWordOccurrence(editor, key == VK_DOWN);
        } catch (const std::exception& error) {
            qWarning("HandleEditorShortcut: %s", error.what());
        }
    }
    return false;
}

void TBrnCustomMemo::ApplyStaticFormatToLines(int format)
{
    const char16_t code = PlusFormatCode(format);
    // As the format of a stream selection: nothing in a text the user may not change.
    if (!m_memo.ColumnSelection() || code == 0 || m_memo.ReadOnly() || m_memo.DisplayOnly())
        return;
    // Each line of the block gets the code on both sides of its part of the
    // block, in place: a line with nothing in the block stays as it is, and
    // no short line is padded. One undo step.
    const TPlusBlockBounds block = m_memo.BlockBounds();
    TPlusDocument& document = m_memo.Document();
    const QString codeText(QChar{code});
    TPlusPos end = document.Caret();
    const TPaintingHeld painting(m_memo);
    for (qsizetype par = block.FirstLine; par <= block.LastLine; ++par) {
        const QStringView paragraph = document.ParagraphView(par);
        const qsizetype from = std::min(PlusColumnAtVisual(paragraph, block.FirstCol, m_memo.TabStops()), paragraph.size());
        const qsizetype to = std::min(PlusColumnAtVisual(paragraph, block.LastCol, m_memo.TabStops()), paragraph.size());
        if (to <= from)
            continue;
        document.Replace({par, to}, {par, to}, codeText);
        document.Replace({par, from}, {par, from}, codeText);
        end = {par, to + 2};
    }
    m_memo.ClearBlock();
    document.SetSelection(end, end);
}

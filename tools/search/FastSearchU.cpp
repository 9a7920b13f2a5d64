/*
 * Runs an incremental search in an editor memo: each typed character lengthens the search text and
 * the search runs again from the place where it began. StartSearch records the memo, the host and
 * the caret position, and ProcessKey then takes the keys one by one until a mouse button, Enter or
 * a key that is not text leads to EndSearch. The search text, the start position and the active
 * flag carry the state between keys.
 */
#include "tools/search/FastSearchU.h"

#include "editor/BrnCustomMemo.h"
#include "platform/memo/PlusMemo.h"
#include "tools/search/BrnSearchManager.h"
#include "tools/search/BrnSearchU.h"

#include <QRadioButton>

TFastSearch FastSearch;

namespace {

constexpr unsigned kBackspace = 8;
constexpr unsigned kTab = 9;
constexpr unsigned kLineFeed = 10;
constexpr unsigned kReturn = 13;
constexpr unsigned kConsumed = 16;
constexpr unsigned kDelete = 46;

// A character that is typed as text: every printable one, letters beyond
// ASCII and beyond the first plane included, and the tab. Control
// characters (Ctrl with a letter) are commands, not text.
bool IsTypedText(unsigned key)
{
    if (key == kTab)
        return true;
    // The key is taken as a whole code point, so both control ranges (below 32, and 127 to 159)
    // and lone surrogates are refused.
    if (key < 32 || key == 127 || (key >= 0x80 && key < 0xA0) || key > 0x10FFFF)
        return false;
    return !QChar::isSurrogate(char32_t(key)) && QChar::isPrint(char32_t(key));
}

} // namespace

TBrnCustomMemo* TFastSearch::Memo() const
{
    return m_widget ? m_memo : nullptr;
}

void TFastSearch::StartSearch(ISearchHost& host, TBrnCustomMemo* memo)
{
    // Starting while a search is active ends it, so the same command works as a toggle.
    if (m_active) {
        EndSearch();
        return;
    }
    if (!memo)
        return;
    m_host = &host;
    m_searchText.clear();
    m_memo = memo;
    // A memo that is not a QWidget gives null here; Memo() then returns null and the first key
    // ends the search.
    m_widget = dynamic_cast<QWidget*>(memo);
    m_active = true;
    m_host->ClearStatusText(1);
    m_host->SetStatusText(QStringLiteral("Searching for: "));
    StartLine = memo->Memo().CaretPar();
    StartColumn = memo->Memo().CaretCol();
}

void TFastSearch::EndSearch()
{
    m_memo = nullptr;
    m_widget = nullptr;
    // This also runs when no search was ever started, and the host is null then.
    if (m_host)
        m_host->ClearStatusText(0);
    m_active = false;
}

bool TFastSearch::ProcessKey(unsigned msg, unsigned key, TShiftState)
{
    TBrnCustomMemo* editor = Memo();
    if (!m_active || !editor || !m_host) {
        EndSearch();
        return false;
    }
    if (msg == LeftButtonDown || msg == RightButtonDown) {
        EndSearch();
        return false;
    }
    // Enter ends the search on its hit and types nothing: whatever is typed
    // while the search runs belongs to the search, never to the text.
    if (msg == Char && (key == kReturn || key == kLineFeed)) {
        EndSearch();
        return true;
    }
    if (key != kBackspace && key != kConsumed && !(msg == KeyDown && key == kDelete) && !IsTypedText(key)) {
        EndSearch();
        return false;
    }
    // 46 is Delete only as a KeyDown; as a Char it is the full stop and must reach the search
    // text.
    if (key == kConsumed || (msg == KeyDown && key == kDelete))
        return true;
    if (msg == KeyDown && key != kBackspace)
        return false; // only the characters and Backspace edit the text

    TCustomPlusMemo& memo = editor->Memo();
    memo.BeginUpdate();
    const QString previous = m_searchText;
    if (key == kBackspace) {
        // A character beyond the first plane goes whole.
        const qsizetype size = m_searchText.size();
        // The size test comes first to keep both index reads in range. A letter plus one emoji has
        // size 3, and chopping 2 leaves the letter.
        m_searchText.chop(size >= 2 && m_searchText[size - 1].isLowSurrogate() && m_searchText[size - 2].isHighSurrogate()
                              ? 2
                              : 1);
    } else {
        const char32_t code = char32_t(key);
        m_searchText += QString::fromUcs4(&code, 1);
    }

    bool success = true;
    const qsizetype selLength = memo.SelLength();
    const qsizetype par = memo.CaretPar();
    const qsizetype col = memo.CaretCol();
    if (!m_searchText.isEmpty()) {
        editor->ClearLineMarker();
        // Going back to the start lets a longer text match again at the current hit. The line is
        // clamped: start 40 with 30 paragraphs gives 29.
        memo.SetCaretPar(std::min<qsizetype>(StartLine, memo.ParagraphCount() - 1));
        memo.SetCaretCol(StartColumn);
        TSearchRequest request;
        (editor->MemoKind == mkAnsi ? request.FindTextAnsi : request.FindText) = m_searchText;
        const bool up = BrnSearchForm && BrnSearchForm->SearchBackward->isChecked();
        request.Direction = up ? 1 : 0;
        request.Origin = 1;
        request.ShowMessages = false;
        const int result = m_host->Find(editor, request);
        success = result == 3 || result == 0;
    } else {
        UnmarkLine(*editor);
        memo.SetCaretPar(std::min<qsizetype>(StartLine, memo.ParagraphCount() - 1));
        memo.SetCaretCol(StartColumn);
    }
    if (success) {
        m_host->SetStatusText(QStringLiteral("Searching for: ") + m_searchText);
        LastSearchText = m_searchText;
        LastSearchTextAnsi.clear();
    } else {
        // A failed search drops the key just typed and restores the caret and selection saved
        // before the move.
        memo.SetCaretPar(par);
        memo.SetCaretCol(col);
        memo.SetSelLength(selLength);
        m_searchText = previous;
    }
    MarkCaretLine(*editor);
    memo.EndUpdate();
    if (success)
        editor->ScrollToMiddle();
    return true;
}

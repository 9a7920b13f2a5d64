#include "tools/search/FastSearchU.h"

#include "editor/BrnCustomMemo.h"
#include "platform/memo/PlusMemo.h"
#include "tools/search/BrnSearchManager.h"
#include "tools/search/BrnSearchU.h"

#include <QRadioButton>

TFastSearch FastSearch;

namespace {

constexpr unsigned kBackspace = 8;
constexpr unsigned kConsumed = 16;
constexpr unsigned kDelete = 46;

} // namespace

TBrnCustomMemo* TFastSearch::Memo() const
{
    return m_widget ? m_memo : nullptr;
}

void TFastSearch::StartSearch(ISearchHost& host, TBrnCustomMemo* memo)
{
    if (m_active) {
        EndSearch();
        return;
    }
    if (!memo)
        return;
    m_host = &host;
    m_searchText.clear();
    m_memo = memo;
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
    if (msg == LeftButtonDown || msg == RightButtonDown ||
        (key != kBackspace && key != kConsumed && (key < 32 || key > 126))) {
        EndSearch();
        return false;
    }
    if (key == kConsumed || (msg == KeyDown && key == kDelete))
        return true;
    if (msg == KeyDown && key != kBackspace)
        return false; // only the characters and Backspace edit the text

    TCustomPlusMemo& memo = editor->Memo();
    memo.BeginUpdate();
    const QString previous = m_searchText;
    if (key == kBackspace)
        m_searchText.chop(1);
    else
        m_searchText += QChar(char16_t(key));

    bool success = true;
    const qsizetype selLength = memo.SelLength();
    const qsizetype par = memo.CaretPar();
    const qsizetype col = memo.CaretCol();
    if (!m_searchText.isEmpty()) {
        editor->ClearLineMarker();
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

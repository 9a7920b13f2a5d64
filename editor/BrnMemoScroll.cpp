// Scrolling: the caret towards the middle after a jump, the partner editor of
// a split or compare view kept in step, and the compare view with its
// difference blocks.
//
// Partners tell each other of every scroll of either bar by a direct call. A
// forwarded scroll runs with the sender's sync off (and, vertically, with the
// sender marked as forwarding), so it never comes back. Positions travel as
// full integers: a top line above 65535 reaches the partner as it is.

#include "editor/BrnCustomMemo.h"

#include <QFont>

namespace {

// Switches a flag for the length of a scope and puts its old value back.
class TFlagScope
{
public:
    TFlagScope(bool& flag, bool value) : m_flag(flag), m_old(flag) { m_flag = value; }
    ~TFlagScope() { m_flag = m_old; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& m_flag;
    bool m_old;
};

} // namespace

void TBrnCustomMemo::ScrollToMiddle()
{
    try {
        m_memo.ScrollInView();
        const int height = m_memo.viewport()->height();
        const int lineHeight = m_memo.LineHeight();
        int y = m_memo.CaretPoint().y();
        // One line at a time, as a click on the scroll bar would, so that the
        // partner of a Unicode editor follows every step (the ANSI editor
        // leaves its partner where it is); a step that moves nothing ends it.
        auto stepWhile = [&](int code, auto&& more) {
            while (more(y)) {
                if (MemoKind == mkAnsi)
                    m_memo.TCustomPlusMemo::ScrollBy(Qt::Vertical, code, 0);
                else
                    ScrollMessage(Qt::Vertical, code, 0);
                const int now = m_memo.CaretPoint().y();
                if (now == y)
                    break;
                y = now;
            }
        };
        if (y > height - 3.5 * lineHeight)
            stepWhile(sbLineDown, [height](int at) { return at > height / 2; });
        else if (y < 3.5)
            stepWhile(sbLineUp, [height](int at) { return at < height / 4; });
        if (Gutter)
            Gutter->Repaint();
        // Its scroll-bar scrolls the ANSI editor still forwards.
        if (MemoKind != mkAnsi)
            SyncPartnerScroll();
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("ScrollToMiddle"));
    }
}

bool TBrnCustomMemo::SyncPartnerScroll()
{
    if (!ScrollSync || !PartnerMemo)
        return false;
    TBrnCustomMemo& partner = *PartnerMemo;
    const TFlagScope partnerSync(partner.ScrollSync, false);
    partner.ScrollMessage(Qt::Vertical, sbThumbPosition, int(m_memo.TopLine()));
    return true;
}

void TBrnCustomMemo::ScrollMessage(Qt::Orientation orientation, int code, int pos)
{
    try {
        if (ScrollSync && PartnerMemo) {
            if (orientation == Qt::Vertical) {
                if (SyncVertical && !PartnerMemo->ForwardingVScroll) {
                    const TFlagScope forwarding(ForwardingVScroll, true);
                    PartnerMemo->PartnerScrolled(*this, orientation, code, pos);
                }
            } else if (SyncHorizontal) {
                PartnerMemo->PartnerScrolled(*this, orientation, code, pos);
            }
        }
    } catch (const std::exception& error) {
        LogError(error, orientation == Qt::Vertical ? QStringLiteral("WMVScroll") : QStringLiteral("WMHScroll"));
    }
    m_memo.TCustomPlusMemo::ScrollBy(orientation, code, pos);
}

void TBrnCustomMemo::PartnerScrolled(TBrnCustomMemo& sender, Qt::Orientation orientation, int code, int pos)
{
    if (!ScrollSync)
        return;
    const TFlagScope suppressEnter(SuppressEnterEvent, true);
    const TFlagScope senderSync(sender.ScrollSync, false);
    try {
        // Through the memo's own scroll path, which is this editor's.
        m_memo.ScrollBy(orientation, code, pos);
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("WMPartnerScroll"));
    }
}

void TBrnCustomMemo::OnMemoVScroll(TPlusMemoCore*, int, int)
{
    try {
        m_memo.viewport()->update();
        Fire(OnEditorVScroll, "OnEditorVScroll", this);
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("OnMemoVScroll"));
    }
}

void TBrnCustomMemo::OnMemoHScroll(TPlusMemoCore*, int, int)
{
    try {
        m_memo.viewport()->update();
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("OnMemoHScroll"));
    }
}

// ---------------------------------------------------------------------------
// Compare view

void TBrnCustomMemo::SetCompareMode(bool value, const QStringList* ownLines)
{
    int step = 1;
    try {
        const bool wasCompare = CompareMode;
        CompareMode = value;
        m_memo.setFocus();
        m_memo.SetDisplayOnly(value);
        step = 2;
        if (value) {
            // A second call keeps the text from before the comparison, not
            // the lines it has padded since.
            if (!wasCompare) {
                CompareBackup = ownLines ? *ownLines : m_memo.Lines().ToStringList();
                CompareBackupModified = IsModified();
                CompareBackupMarkShown = ModifiedMarkShown;
                m_compareUndo = m_memo.Document().TakeUndoHistory();
                m_compareText = TParagraphBuffer(m_memo.Document().Buffer());
            }
            if (SplitMemo && PartnerMemo) {
                const TCustomPlusMemo& partner = PartnerMemo->Memo();
                QFont font = m_memo.Font();
                font.setFamily(partner.Font().family());
                font.setPointSize(partner.Font().pointSize());
                m_memo.SetFont(font);
                m_memo.SetLineHeight(partner.LineHeight());
            }
            m_memo.ClearBlock();
            m_memo.SetSelStart(m_memo.SelStart());
        } else if (wasCompare) {
            // Only an editor that was comparing has lines to get back: any
            // other keeps its text.
            step = 3;
            const TPaintingHeld painting(m_memo);
            if (m_memo.Lines().ToStringList() != CompareBackup)
                m_memo.Lines().Assign(CompareBackup);
            // The text is the one from before the comparison again, and so is
            // its history: an undo never brings the aligned lines back.
            if (m_compareUndo) {
                m_memo.Document().PutBackUndoHistory(std::move(*m_compareUndo));
                m_compareUndo.reset();
            }
            CompareBackup.clear();
            m_compareText.reset();
            // The document is as modified as it was before: the rewrite and
            // its undoing are no change of the user's. The text state came
            // back with the history, so undo and redo still find the save
            // point; these only hold should it not have.
            if (!CompareBackupModified)
                MarkSaved();
            else if (!IsModified())
                MarkModified();
            ModifiedMarkShown = CompareBackupMarkShown;
            // The comparison's colours go with it.
            TPlusDocument& document = m_memo.Document();
            for (qsizetype par = 0; par < document.ParagraphCount(); ++par) {
                if (document.ParBackground(par) != pcNoColor)
                    document.SetParBackground(par, ClearLineColor);
                if (document.ParForeground(par) != pcNoColor)
                    document.SetParForeground(par, ClearLineColor);
            }
            m_lineMarkPar = -1;
            CompareBlockFirst = -1;
            CompareBlockMarked = false;
        }
        step = 4;
        ParseItems.clear();
        step = 5;
        if (value) {
            m_memo.setFocus();
            SetMemoCursor(0);
        } else if (wasCompare) {
            m_memo.SetCaretPar(std::clamp<qsizetype>(CompareParagraph, 0, m_memo.ParagraphCount() - 1));
            CompareBlockColor = ClearLineColor;
            SetMemoCursor(-4);
            ScrollToMiddle();
        }
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("SetCompareMode, ErrorIndex: %1").arg(step));
    }
}

const TParagraphBuffer& TBrnCustomMemo::OwnTextBuffer() const
{
    return CompareMode && m_compareText ? *m_compareText : m_memo.Document().Buffer();
}

TPlusSnapshot TBrnCustomMemo::OwnTextSnapshot() const
{
    const TPlusDocument& document = m_memo.Document();
    if (CompareMode && m_compareText)
        return TPlusSnapshot(*m_compareText, document.LineBreak(), document.ChangeCount());
    return document.Snapshot();
}

QString TBrnCustomMemo::OwnText() const
{
    return CompareMode && m_compareText ? OwnTextSnapshot().Text() : m_memo.Text();
}

void TBrnCustomMemo::RestoreCompareBlock()
{
    if (CompareBlockFirst >= 0)
        for (qsizetype par = CompareBlockFirst; par <= CompareBlockLast; ++par)
            if (ValidParagraph(par))
                m_memo.SetParBackground(par, m_compareBlockRunColor);
    CompareBlockFirst = -1;
}

void TBrnCustomMemo::RestoreMarkedDifference()
{
    const qsizetype par = MarkedParagraph;
    const bool own = par != m_memo.ParagraphCount() - 1 && CompareBlockColor != pcNoColor;
    if (ValidParagraph(par))
        m_memo.SetParBackground(par, own ? CompareBlockColor : ClearLineColor);
    if (TBrnCustomMemo* partner = PartnerMemo) {
        partner->MarkedParagraph = int(par);
        if (partner->ValidParagraph(par))
            partner->Memo().SetParBackground(par, own ? partner->CompareBlockColor : partner->ClearLineColor);
    }
}

void TBrnCustomMemo::CompareMouseDown(int y)
{
    const qsizetype line = m_memo.LineAtY(y);
    const bool exists = y >= 0 && line < m_memo.LineCount();
    if (exists)
        m_memo.SetCaretLine(line);
    MarkCompareRow(exists);
}

void TBrnCustomMemo::MarkCompareRow(bool atCaret)
{
    // A block marked by a double click gets its colours back with the next
    // click, in both editors.
    RestoreCompareBlock();
    if (PartnerMemo)
        PartnerMemo->RestoreCompareBlock();
    CompareBlockMarked = false;
    RestoreMarkedDifference();
    if (atCaret) {
        const qsizetype caretPar = m_memo.CaretPar();
        CompareBlockColor = m_memo.ParBackground(caretPar);
        m_memo.SetParBackground(caretPar, GotoLineColor);
        if (TBrnCustomMemo* partner = PartnerMemo; partner && partner->ValidParagraph(caretPar)) {
            partner->CompareBlockColor = partner->Memo().ParBackground(caretPar);
            partner->Memo().SetParBackground(caretPar, GotoLineColor);
        }
        CompareParagraph = int(caretPar);
    }
    if (PartnerMemo)
        PartnerMemo->Memo().viewport()->update();
}

void TBrnCustomMemo::FollowCompareCaret()
{
    if (!CompareMode)
        return;
    try {
        const qsizetype caretPar = m_memo.CaretPar();
        if (caretPar != CompareParagraph || m_memo.ParBackground(caretPar) != GotoLineColor) {
            MarkCompareRow(true);
            // The row the next move gives its colour back, in both editors.
            MarkedParagraph = int(caretPar);
            if (PartnerMemo)
                PartnerMemo->MarkedParagraph = int(caretPar);
        }
        // The keys scroll this editor by themselves, not through its scroll
        // bar, so nothing has told the partner yet.
        SyncPartnerScroll();
        Fire(OnCompareCaretMove, "OnCompareCaretMove", this);
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("FollowCompareCaret"));
    }
}

void TBrnCustomMemo::OnMemoDblClick(TPlusMemoCore*)
{
    try {
        if (CompareMode && !RightButtonDown && CompareBlockColor != pcNoColor) {
            // The run of paragraphs around the caret's that have its colour.
            const qsizetype caretPar = m_memo.CaretPar();
            qsizetype par = caretPar - 1;
            while (par >= 0 && m_memo.ParBackground(par) == CompareBlockColor)
                --par;
            CompareBlockFirst = int(par + 1);
            par = caretPar + 1;
            while (par < m_memo.ParagraphCount() && m_memo.ParBackground(par) == CompareBlockColor)
                ++par;
            CompareBlockLast = int(par - 1);
            m_compareBlockRunColor = CompareBlockColor;
            for (par = CompareBlockFirst; par <= CompareBlockLast; ++par)
                m_memo.SetParBackground(par, GotoLineColor);
            CompareBlockMarked = true;
        }
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("OnMemoDblClick"));
    }
    RightButtonDown = false;
}

void TBrnCustomMemo::GoToDifference(bool forward)
{
    if (!CompareMode)
        return;
    try {
        const qsizetype count = m_memo.ParagraphCount();
        const TPlusColor memoColor = m_memo.Color();
        const qsizetype direction = forward ? 1 : -1;
        // From the caret's paragraph, wherever the keyboard or a load put
        // it: the paragraph last marked may lie far from it. The current
        // block's colour (under its marker) and the lines without a
        // difference are passed over; the first other colour is the next block.
        const qsizetype start = std::clamp<qsizetype>(m_memo.CaretPar(), 0, count - 1);
        TPlusColor run = m_memo.ParBackground(start);
        if (run == GotoLineColor)
            run = start == CompareParagraph          ? CompareBlockColor
                  : CompareBlockFirst >= 0 && start >= CompareBlockFirst && start <= CompareBlockLast
                      ? m_compareBlockRunColor
                      : CompareBlockColor;
        qsizetype found = -1;
        for (qsizetype par = start + direction; par >= 0 && par < count; par += direction) {
            const TPlusColor color = m_memo.ParBackground(par);
            if (color != GotoLineColor && color != run && color != ClearLineColor && color != memoColor &&
                color != pcNoColor) {
                found = par;
                break;
            }
            if (color == memoColor || (color == pcNoColor && run != pcNoColor))
                run = color;
        }
        if (found < 0)
            return;
        RestoreMarkedDifference();
        m_memo.SetCaretPar(found);
        auto markFound = [found](TBrnCustomMemo& editor) {
            if (!editor.ValidParagraph(found))
                return;
            editor.CompareBlockColor = editor.Memo().ParBackground(found);
            editor.Memo().SetParBackground(found, GotoLineColor);
            editor.CompareParagraph = int(found);
            // The next step gives this paragraph its colour back.
            editor.MarkedParagraph = int(found);
        };
        markFound(*this);
        if (PartnerMemo) {
            markFound(*PartnerMemo);
            PartnerMemo->Memo().viewport()->update();
        }
        ScrollToMiddle();
    } catch (const std::exception& error) {
        LogError(error, forward ? QStringLiteral("NextDifference") : QStringLiteral("PreviousDifference"));
    }
}

void TBrnCustomMemo::NextDifference()
{
    GoToDifference(true);
}

void TBrnCustomMemo::PreviousDifference()
{
    GoToDifference(false);
}

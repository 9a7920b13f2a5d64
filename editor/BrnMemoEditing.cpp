// The editor's own text commands, which the dispatcher calls on the current
// editor: indent and un-indent, insert at the caret, paste with the Paste+
// text; and the ruler: made on first use, toggled, its margins taken over and
// its indents applied to the selected paragraphs.

#include "editor/BrnCustomMemo.h"

#include "editor/EditorPrefs.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cmath>
#include <limits>

namespace {

qint32 ClampToInt32(qint64 value)
{
    return qint32(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

// What un-indenting takes from the start of a paragraph: one tab, or up to
// tabStops blanks.
qsizetype UnindentLength(QStringView paragraph, int tabStops)
{
    if (paragraph.startsWith(u'\t'))
        return 1;
    qsizetype blanks = 0;
    while (blanks < paragraph.size() && blanks < tabStops && paragraph[blanks] == u' ')
        ++blanks;
    return blanks;
}

// One indent or un-indent of the paragraphs first..last, made part by part.
// Every part is one change of the document that leaves the paragraphs where
// they are, so that what it did can be taken back or recorded afterwards.
class TParagraphShift
{
public:
    TParagraphShift(TPlusDocument& document, bool indent, qsizetype first, qsizetype last, int tabStops)
        : m_document(document), m_indent(indent), m_first(first), m_count(last - first + 1),
          m_blanks(std::max(tabStops, 0), u' ')
    {
        if (!indent)
            m_lost.assign(size_t(m_count), 0);
    }
    qsizetype First() const { return m_first; }
    qsizetype Count() const { return m_count; }
    // The columns paragraph par gains (or loses), as the text is before the run.
    qsizetype ColumnsOf(qsizetype par) const
    {
        if (par < m_first || par >= m_first + m_count)
            return 0;
        return m_indent ? 1 : -UnindentLength(m_document.ParagraphView(par), int(m_blanks.size()));
    }
    // Shifts the paragraphs [from, to) of the text, which must not have been
    // shifted yet, in one change.
    void Apply(qsizetype from, qsizetype to)
    {
        std::vector<TPlusSpanEdit> edits;
        edits.reserve(size_t(to - from));
        for (qsizetype par = from; par < to; ++par) {
            if (m_indent) {
                edits.push_back({par, 0, 0, kTab});
                continue;
            }
            const QStringView paragraph = m_document.ParagraphView(par);
            const qsizetype length = UnindentLength(paragraph, int(m_blanks.size()));
            m_lost[size_t(par - m_first)] = paragraph.startsWith(u'\t') ? kLostTab : qint32(length);
            if (length > 0)
                edits.push_back({par, 0, length, {}});
        }
        m_document.ReplaceSpans(std::move(edits));
    }
    // Takes back what Apply made of the paragraphs [from, to), in one change.
    void Revert(qsizetype from, qsizetype to)
    {
        std::vector<TPlusSpanEdit> edits;
        edits.reserve(size_t(to - from));
        for (qsizetype par = from; par < to; ++par) {
            if (m_indent)
                edits.push_back({par, 0, 1, {}});
            else if (const QStringView lost = Lost(par); !lost.isEmpty())
                edits.push_back({par, 0, 0, lost});
        }
        m_document.ReplaceSpans(std::move(edits));
    }
    // Records what Apply made of the paragraphs [from, to) into a history
    // set aside from the document, by the rules the document records its
    // own replacements by; false once the history takes no more of it.
    bool Record(TPlusUndoHistory& history, qsizetype from, qsizetype to, const TPlusSelection& before,
                qint64 stateBefore, bool& recorded) const
    {
        for (qsizetype par = from; par < to; ++par) {
            const QStringView removed = m_indent ? QStringView() : Lost(par);
            const QStringView inserted = m_indent ? QStringView(kTab) : QStringView();
            if (removed.isEmpty() && inserted.isEmpty())
                continue;
            if (!history.Recording()) {
                history.Clear(); // its steps would no longer fit the text
                return false;
            }
            history.Record({par, 0}, removed, inserted, ukEdit, before, stateBefore);
            recorded = true;
        }
        return true;
    }

private:
    static constexpr qint32 kLostTab = -1;
    static constexpr QStringView kTab = u"\t";

    // What un-indenting took from the start of paragraph par.
    QStringView Lost(qsizetype par) const
    {
        const qint32 lost = m_lost[size_t(par - m_first)];
        return lost == kLostTab ? kTab : QStringView(m_blanks).left(lost);
    }

    TPlusDocument& m_document;
    bool m_indent;
    qsizetype m_first;
    qsizetype m_count;
    QString m_blanks; // as many as the tab stops: the most un-indenting takes
    std::vector<qint32> m_lost; // un-indenting: per paragraph, kLostTab or the blanks taken
};

// Shifts the paragraphs part by part, letting the events through between
// the parts. The history is set aside meanwhile and the document records
// none of the parts: a stopped run takes its parts back and puts the
// history back as it was (its redo steps too); a finished one is recorded
// into it as one step. False when the run was stopped.
bool ShiftApartInParts(TPlusMemoCore& memo, TParagraphShift& shift, qsizetype part,
                       const std::function<bool(qint64, qint64)>& carryOn, const TPlusSelection& before,
                       const TPlusSelection& after)
{
    TPlusDocument& document = memo.Document();
    const int level = document.UndoMaxLevel();
    TPlusUndoHistory kept = document.TakeUndoHistory();
    document.SetUndoMaxLevel(0);
    bool historyBack = false;
    const auto putBack = [&](bool fits) {
        historyBack = true;
        document.SetUndoMaxLevel(level);
        // Parts that are in no history leave one that would undo into the
        // wrong places; the text is then neither the one the history was
        // set aside with nor, so, the saved one.
        if (!fits)
            kept.SetSetAsideState(document.TextState());
        document.PutBackUndoHistory(std::move(kept));
        if (!fits)
            document.ClearUndo();
    };
    const qsizetype first = shift.First();
    const qsizetype count = shift.Count();
    const qint64 total = 2 * qint64(count);
    qsizetype made = 0; // the paragraphs first .. first + made - 1 are shifted
    // Something else that changes the text while the events go through
    // (the progress window keeps the user out) ends the run where it is.
    qint64 changes = document.ChangeCount();
    const auto changedBehind = [&] { return document.ChangeCount() != changes; };
    memo.BeginUpdate();
    try {
        bool stopped = false;
        while (made < count && !stopped) {
            const qsizetype n = std::min(part, count - made);
            shift.Apply(first + made, first + made + n);
            made += n;
            changes = document.ChangeCount();
            stopped = made < count && !carryOn(made, total);
            if (changedBehind())
                break;
        }
        if (changedBehind()) {
            putBack(false);
        } else if (stopped) {
            // Taken back part by part too, the newest first; the progress
            // goes back with it.
            while (made > 0 && !changedBehind()) {
                const qsizetype n = std::min(part, made);
                shift.Revert(first + made - n, first + made);
                made -= n;
                changes = document.ChangeCount();
                if (made > 0)
                    carryOn(made, total);
            }
            if (made == 0)
                document.SetSelection(before.Anchor, before.Caret);
            putBack(made == 0);
        } else {
            document.SetSelection(after.Anchor, after.Caret);
            changes = document.ChangeCount();
            // One step, as the document records its own changes: from the
            // text state the history was set aside with to that of the
            // shifted text.
            const qint64 stateBefore = kept.SetAsideState();
            const qint64 stateAfter = document.TextState();
            bool recorded = false;
            kept.BeginGroup();
            for (qsizetype done = 0; done < count && !changedBehind();) {
                const qsizetype n = std::min(part, count - done);
                const bool recordedBefore = recorded;
                done = shift.Record(kept, first + done, first + done + n, before, stateBefore, recorded) ? done + n
                                                                                                      : count;
                // The step is there once it holds its first paragraph: room
                // for one replacement a paragraph still to come, so that it
                // does not grow by copying all it holds in one go (seconds
                // on a text of millions of lines, the window standing still).
                if (recorded && !recordedBefore)
                    kept.ReserveInGroup(count - done, count - done);
                if (done < count)
                    carryOn(count + done, total);
            }
            if (recorded) {
                kept.SetSelectionAfter(after);
                kept.SetStateAfter(stateAfter);
            }
            kept.EndGroup();
            kept.SetSetAsideState(stateAfter);
            putBack(!changedBehind());
            stopped = changedBehind();
        }
        memo.EndUpdate();
        return !stopped && !changedBehind();
    } catch (...) {
        if (!historyBack) {
            while (kept.GroupDepth() > 0)
                kept.EndGroup();
            putBack(made == 0);
        }
        memo.EndUpdate();
        throw;
    }
}

} // namespace

bool TBrnCustomMemo::ShiftParagraphs(bool indent, const std::function<bool(qint64, qint64)>& carryOn)
{
    // A read-only file or a compare view (whose lines must stay in step with
    // its partner) keeps its text.
    if (m_memo.ReadOnly() || m_memo.DisplayOnly())
        return true;
    const QString method = indent ? QStringLiteral("RightIndent") : QStringLiteral("LeftIndent");
    bool finished = true;
    try {
        LineMarked = false;
        DisableChangeEvent();
        TPlusDocument& document = m_memo.Document();
        const TPlusSelection selection = document.Selection();
        qsizetype first = selection.Caret.Par;
        qsizetype last = first;
        const bool block = m_memo.ColumnSelection();
        GetSelectionLines(*this, MemoKind, first, last);
        // A selection that ends at the start of a line (whole lines
        // selected, Select All after a final line break) does not take
        // that line in; a block takes in every line it spans.
        if (!block && last > first && std::max(selection.Anchor, selection.Caret).Col == 0)
            --last;
        TParagraphShift shift(document, indent, first, last, m_memo.TabStops());
        // The selection goes back over the same text: each end moves with
        // what its paragraph gained or lost.
        auto shifted = [&](TPlusPos pos) {
            pos.Col = std::max<qsizetype>(pos.Col + shift.ColumnsOf(pos.Par), 0);
            return pos;
        };
        const TPlusSelection after{shifted(selection.Anchor), shifted(selection.Caret)};
        const qsizetype part = std::max<qsizetype>(ShiftPart, 1);
        const auto marks = [&] {
            MarkedParagraph = int(m_memo.CaretPar());
            if (!indent && first != last)
                ClearLine(first);
        };
        if (carryOn && shift.Count() > part && document.UndoHistory().GroupDepth() == 0) {
            // The events go through between the parts: the editor stays.
            const std::shared_ptr<void> hold = HoldDuringWait();
            finished = ShiftApartInParts(m_memo, shift, part, carryOn, selection, after);
            if (finished) {
                const TPaintingHeld painting(m_memo);
                marks();
            }
        } else {
            const TPaintingHeld painting(m_memo);
            for (qsizetype made = 0; made < shift.Count(); made += part)
                shift.Apply(first + made, first + std::min(made + part, shift.Count()));
            document.SetSelection(after.Anchor, after.Caret);
            marks();
        }
    } catch (const std::exception& error) {
        LogError(error, method);
    }
    EnableChangeEvent();
    OnMemoChange(&m_memo);
    return finished;
}

bool TBrnCustomMemo::RightIndent(const std::function<bool(qint64, qint64)>& carryOn)
{
    return ShiftParagraphs(true, carryOn);
}

bool TBrnCustomMemo::LeftIndent(const std::function<bool(qint64, qint64)>& carryOn)
{
    return ShiftParagraphs(false, carryOn);
}

void TBrnCustomMemo::InsertTextAtCursor(const QString& text)
{
    if (m_memo.ReadOnly() || m_memo.DisplayOnly())
        return;
    try {
        TPlusDocument& document = m_memo.Document();
        const TPlusPos caret = document.Caret();
        // A caret in virtual space inserts at the paragraph's end.
        const TPlusPos at{caret.Par, std::min(caret.Col, document.ParagraphLength(caret.Par))};
        const TPaintingHeld painting(m_memo);
        const TPlusPos end = document.Replace(at, at, text);
        document.SetSelection(end, end);
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("InsertTextAtCursor"));
    }
}

void TBrnCustomMemo::SuperPaste()
{
    try {
        if (m_memo.ReadOnly() || m_memo.DisplayOnly())
            return;
        // The text a paste would take, the formatted form first unless the
        // memo pastes plain text; the clipboard itself stays untouched, with
        // whatever pictures or other forms it holds.
        QString text;
        if (const QMimeData* mime = QGuiApplication::clipboard()->mimeData()) {
            const QString formatted = TCustomPlusMemo::FormattedMimeType();
            if (!(m_memo.Options() & pmoPlainClipboard) && mime->hasFormat(formatted)) {
                const QByteArray data = mime->data(formatted);
                text = QString(reinterpret_cast<const QChar*>(data.constData()), data.size() / 2);
            } else {
                text = mime->text();
            }
        }
        text += EditorPrefs().PasteText;
        if (text.isEmpty())
            return;
        m_memo.PasteText(text);
        m_memo.ScrollInView();
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("SuperPaste"));
    }
}

// ---------------------------------------------------------------------------
// The ruler

void TBrnCustomMemo::CreateRuler()
{
    try {
        if (Ruler || !EditorServices().CreateRuler)
            return;
        TBrnRulerSetup setup;
        setup.Inset = Gutter && Gutter->Visible() ? Gutter->Width() : 0;
        Ruler = EditorServices().CreateRuler(*this, setup);
        if (!Ruler)
            return;
        Ruler->SetVisible(false);
        // The application keeps the ruler longer than this editor lives.
        const std::shared_ptr<bool> alive = m_alive;
        Ruler->SetItemEvents(
            [](TBrnRulerItem) {},
            [this, alive](TBrnRulerItem) {
                if (*alive && RulerLiveIndent)
                    ApplyRulerIndents();
            },
            [this, alive](TBrnRulerItem item) {
                if (*alive)
                    RulerItemReleased(item);
            });
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("CreateRuler"));
    }
}

void TBrnCustomMemo::ToggleRuler()
{
    try {
        if (!Ruler)
            CreateRuler();
        if (Ruler) {
            const bool visible = !Ruler->Visible();
            Ruler->SetVisible(visible);
            Ruler->SetMarkerLinesVisible(visible);
            RulerVisible = visible;
            if (visible) {
                Ruler->SetLeftIndent(0);
                UpdateRulerMargins();
            }
        }
        m_memo.SetRightMargin(0);
        m_memo.SetColumnWrap(EditorPrefs().RightMarginWrap ? m_memo.RightLinePos() : 0);
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("ToggleRuler"));
    }
}

void TBrnCustomMemo::UpdateRulerMargins()
{
    if (!Ruler)
        return;
    Ruler->SetLeftMargin(m_memo.LeftMargin());
    // The margin stands where the right line does, shown (a positive
    // position) or not (negative).
    Ruler->SetRightMargin(Ruler->PageWidth() - m_memo.LeftMargin() - std::abs(m_memo.RightLinePos()));
    Ruler->UpdateMarkerLines();
}

void TBrnCustomMemo::RulerItemReleased(TBrnRulerItem item)
{
    try {
        if (item == TBrnRulerItem::RightMargin && Ruler) {
            TBrnMemoPrefs& prefs = EditorPrefs();
            const qint64 fromRuler = std::llround(Ruler->RightMargin() - Ruler->PageWidth()) - m_memo.HScrollOffset() +
                                     m_memo.LeftMargin();
            // The ruler gives where the line stands; whether it shows stays
            // as it was.
            const qint32 magnitude = ClampToInt32(std::abs(fromRuler));
            const int position = m_memo.RightLinePos() > 0 ? magnitude : -magnitude;
            m_memo.SetRightLinePos(position);
            m_memo.SetColumnWrap(prefs.RightMarginWrap ? position : 0);
            prefs.RightMarginLine = position;
            prefs.LeftMargin = ClampToInt32(std::llround(Ruler->LeftMargin()));
            // The margins the preferences dialog shows: stored at once, so
            // that a reload of the preferences keeps what the ruler set.
            prefs.SavePreference(QStringLiteral("RightMarginLine"));
            prefs.SavePreference(QStringLiteral("LeftMargin"));
        }
        if (RulerLiveIndent)
            ApplyRulerIndents();
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("RulerItemRelease"));
    }
}

void TBrnCustomMemo::ApplyRulerIndents()
{
    try {
        if (!Ruler)
            return;
        qsizetype first = 0;
        qsizetype last = m_memo.ParagraphCount() - 1;
        GetSelectionLines(*this, MemoKind, first, last);
        const qint64 w = std::max(m_memo.IndentUnit(), 1);
        const qint64 scroll = m_memo.HScrollOffset();
        const qint64 leftChars = std::llround(Ruler->LeftIndent() + scroll) / w;
        const qint64 rightChars = (std::llround(Ruler->PageWidth() - Ruler->RightMargin() - Ruler->LeftMargin()) +
                                   scroll - std::llround(Ruler->RightIndent())) /
                                  w;
        m_memo.SetParIndents(first, last, ClampToInt32(leftChars), ClampToInt32(rightChars));
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("ApplyRulerIndents"));
    }
}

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

} // namespace

void TBrnCustomMemo::ShiftParagraphs(bool indent)
{
    // A read-only file or a compare view (whose lines must stay in step with
    // its partner) keeps its text.
    if (m_memo.ReadOnly() || m_memo.DisplayOnly())
        return;
    const QString method = indent ? QStringLiteral("RightIndent") : QStringLiteral("LeftIndent");
    {
        const TPaintingHeld painting(m_memo);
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
            // The columns each paragraph gained (or lost), to put the
            // selection back over the same text.
            std::vector<qsizetype> shifts(size_t(last - first + 1), 0);
            for (qsizetype par = first; par <= last; ++par) {
                if (indent) {
                    document.Replace({par, 0}, {par, 0}, u"\t");
                    shifts[size_t(par - first)] = 1;
                } else if (const qsizetype length = UnindentLength(document.ParagraphView(par), m_memo.TabStops())) {
                    document.Replace({par, 0}, {par, length}, u"");
                    shifts[size_t(par - first)] = -length;
                }
            }
            auto shifted = [&](TPlusPos pos) {
                if (pos.Par >= first && pos.Par <= last)
                    pos.Col = std::max<qsizetype>(pos.Col + shifts[size_t(pos.Par - first)], 0);
                return pos;
            };
            document.SetSelection(shifted(selection.Anchor), shifted(selection.Caret));
            MarkedParagraph = int(m_memo.CaretPar());
            if (!indent && first != last)
                ClearLine(first);
        } catch (const std::exception& error) {
            LogError(error, method);
        }
    }
    EnableChangeEvent();
    OnMemoChange(&m_memo);
}

void TBrnCustomMemo::RightIndent()
{
    ShiftParagraphs(true);
}

void TBrnCustomMemo::LeftIndent()
{
    ShiftParagraphs(false);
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

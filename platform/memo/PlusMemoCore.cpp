#include "platform/memo/PlusMemoCore.h"

#include "platform/codepage/CodePage.h"
#include "platform/memo/ParagraphBuilder.h"
#include "platform/memo/PlusAnchor.h"
#include "platform/memo/PlusColumns.h"
#include "platform/memo/PlusFind.h"

#include <QtDebug>

#include <algorithm>
#include <exception>

namespace {

// Sets a flag for the length of a scope.
class TFlagScope
{
public:
    explicit TFlagScope(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~TFlagScope() { m_flag = m_old; }

private:
    bool& m_flag;
    bool m_old;
};

} // namespace

// TPlusLines

qsizetype TPlusLines::Count() const
{
    return m_memo.ParagraphCount();
}

QString TPlusLines::operator[](qsizetype index) const
{
    return m_memo.Paragraph(index);
}

void TPlusLines::Set(qsizetype index, QStringView text)
{
    m_memo.Document().SetParagraph(index, text);
}

void TPlusLines::Add(QStringView text)
{
    TPlusDocument& document = m_memo.Document();
    const qsizetype last = document.ParagraphCount() - 1;
    if (document.ParagraphLength(last) == 0)
        document.Replace({last, 0}, {last, 0}, QString(text + u'\n'));
    else
        document.Replace(document.EndPos(), document.EndPos(), QString(u'\n' + text + u'\n'));
}

void TPlusLines::Insert(qsizetype index, QStringView text)
{
    m_memo.Document().InsertParagraphs(index, {text.toString()});
}

void TPlusLines::Delete(qsizetype index)
{
    m_memo.Document().DeleteParagraphs(index, 1);
}

void TPlusLines::Clear()
{
    m_memo.SetText({});
}

void TPlusLines::Assign(const QStringList& lines)
{
    TPlusDocument& document = m_memo.Document();
    document.Replace({0, 0}, document.EndPos(), lines.join(u'\n'));
}

QStringList TPlusLines::ToStringList() const
{
    QStringList list;
    list.reserve(Count());
    m_memo.Document().Buffer().VisitForward(0, [&](qsizetype, QStringView paragraph) {
        list.append(paragraph.toString());
        return true;
    });
    return list;
}

// TPlusMemoCore

TPlusMemoCore::TPlusMemoCore(TPlusTextKind kind, const TBlockLimits& limits) : m_kind(kind), m_document(limits)
{
    if (kind == TPlusTextKind::Ansi) {
        m_codePage = &TCodePage::System();
        m_document.SetCodePage(m_codePage);
    }
    m_document.AddListener(this);
}

TPlusMemoCore::~TPlusMemoCore()
{
    m_document.RemoveListener(this);
}

void TPlusMemoCore::Fire(const TPlusNotifyEvent& event, const char* name)
{
    if (!event)
        return;
    // A copy: the handler may assign another handler to the event it runs from.
    const TPlusNotifyEvent handler = event;
    try {
        handler(this);
    } catch (const std::exception& e) {
        qWarning("memo: the %s handler failed: %s", name, e.what());
    } catch (...) {
        qWarning("memo: the %s handler failed", name);
    }
}

void TPlusMemoCore::Change()
{
    Fire(OnChange, "OnChange");
}

void TPlusMemoCore::DocumentBeforeChange(TPlusDocument&)
{
    Fire(OnBeforeChange, "OnBeforeChange");
}

void TPlusMemoCore::DocumentEdited(TPlusDocument&, const TPlusEdit&)
{
    if (!m_inBlockEdit)
        m_hasBlock = false;
}

void TPlusMemoCore::DocumentReset(TPlusDocument&)
{
    m_hasBlock = false;
}

void TPlusMemoCore::DocumentChanged(TPlusDocument&)
{
    Change();
}

void TPlusMemoCore::DocumentSelectionMoved(TPlusDocument&)
{
    Fire(OnSelMove, "OnSelMove");
}

TPlusPos TPlusMemoCore::Real(TPlusPos pos) const
{
    pos.Par = std::clamp<qsizetype>(pos.Par, 0, ParagraphCount() - 1);
    pos.Col = std::clamp<qsizetype>(pos.Col, 0, m_document.ParagraphLength(pos.Par));
    return pos;
}

void TPlusMemoCore::SelectedRange(TPlusPos& from, TPlusPos& to) const
{
    from = Real(m_document.Selection().Anchor);
    to = Real(m_document.Caret());
    if (to < from)
        std::swap(from, to);
}

qsizetype TPlusMemoCore::SelStart() const
{
    return m_document.OffsetOf(m_document.Caret());
}

void TPlusMemoCore::SetSelStart(qsizetype offset)
{
    const TPlusPos pos = m_document.PositionOf(offset);
    m_hasBlock = false;
    m_document.SetSelection(pos, pos);
}

qsizetype TPlusMemoCore::SelLength() const
{
    return m_document.OffsetOf(m_document.Selection().Anchor) - m_document.OffsetOf(m_document.Caret());
}

void TPlusMemoCore::SetSelLength(qsizetype length)
{
    const TPlusPos caret = Real(m_document.Caret());
    m_hasBlock = false;
    m_document.SetSelection(m_document.PositionOf(m_document.OffsetOf(caret) + length), caret);
}

QString TPlusMemoCore::SelText() const
{
    TPlusPos from;
    TPlusPos to;
    SelectedRange(from, to);
    return from == to ? QString() : m_document.TextRange(from, to);
}

void TPlusMemoCore::SetSelText(QStringView text)
{
    m_hasBlock = false;
    ReplaceSelection(text, ukEdit);
}

void TPlusMemoCore::ReplaceSelection(QStringView text, TPlusUndoKind kind)
{
    TPlusPos from;
    TPlusPos to;
    SelectedRange(from, to);
    TPlusOperationScope operation(m_document);
    const TPlusPos end = m_document.Replace(from, to, text, kind);
    m_document.SetSelection(end, end);
}

void TPlusMemoCore::SelectAll()
{
    m_hasBlock = false;
    m_document.SetSelection(m_document.EndPos(), {0, 0});
}

void TPlusMemoCore::SetCaretPar(qsizetype par)
{
    par = std::clamp<qsizetype>(par, 0, ParagraphCount() - 1);
    m_hasBlock = false;
    m_document.SetSelection({par, 0}, {par, 0});
}

void TPlusMemoCore::SetCaretCol(qsizetype col)
{
    const qsizetype par = CaretPar();
    col = std::max<qsizetype>(col, 0);
    if (!AllowsVirtualSpace())
        col = std::min(col, m_document.ParagraphLength(par));
    m_hasBlock = false;
    m_document.SetSelection({par, col}, {par, col});
}

void TPlusMemoCore::TypeText(QStringView text)
{
    if (InputBlocked() || text.isEmpty())
        return;
    TPlusOperationScope operation(m_document);
    if (m_hasBlock)
        DeleteBlock();
    TPlusPos from;
    TPlusPos to;
    SelectedRange(from, to);
    QString typed = text.toString();
    const TPlusPos caret = m_document.Caret();
    if (from == to) {
        const qsizetype length = m_document.ParagraphLength(caret.Par);
        if (caret.Col > length) {
            // Typing in virtual space puts the blanks up to the caret in first.
            if (m_options & pmoPutExtraSpaces)
                typed.prepend(QString(caret.Col - length, u' '));
        } else if (m_overwrite && !text.contains(u'\r') && !text.contains(u'\n')) {
            // One character typed replaces one character: a surrogate pair
            // counts once on either side, so none is ever split.
            const QStringView paragraph = m_document.ParagraphView(caret.Par);
            for (qsizetype typedChars = text.toUcs4().size(); typedChars > 0 && to.Col < length;
                 --typedChars)
                to.Col += to.Col + 1 < length && paragraph[to.Col].isHighSurrogate() &&
                                  paragraph[to.Col + 1].isLowSurrogate()
                              ? 2
                              : 1;
        }
    }
    const TPlusPos end = m_document.Replace(from, to, typed, ukTyping);
    m_document.SetSelection(end, end);
}

void TPlusMemoCore::DeleteBack()
{
    DeleteChars(false);
}

void TPlusMemoCore::DeleteForward()
{
    DeleteChars(true);
}

void TPlusMemoCore::DeleteChars(bool forward)
{
    if (InputBlocked())
        return;
    if (m_hasBlock) {
        DeleteBlock();
        return;
    }
    if (HasSelection()) {
        ReplaceSelection({}, ukEdit);
        return;
    }
    const TPlusPos caret = m_document.Caret();
    const QStringView paragraph = m_document.ParagraphView(caret.Par);
    if (caret.Col > paragraph.size() && !forward) {
        // In virtual space Backspace only moves the caret.
        m_document.SetSelection({caret.Par, caret.Col - 1}, {caret.Par, caret.Col - 1});
        return;
    }
    const TPlusPos at = Real(caret);
    TPlusPos from = at;
    TPlusPos to = at;
    if (forward) {
        if (at.Col < paragraph.size())
            to.Col += at.Col + 1 < paragraph.size() && paragraph[at.Col].isHighSurrogate() &&
                              paragraph[at.Col + 1].isLowSurrogate()
                          ? 2
                          : 1;
        else if (at.Par + 1 < ParagraphCount())
            to = {at.Par + 1, 0};
    } else {
        if (at.Col > 0)
            from.Col -= at.Col >= 2 && paragraph[at.Col - 1].isLowSurrogate() && paragraph[at.Col - 2].isHighSurrogate()
                            ? 2
                            : 1;
        else if (at.Par > 0)
            from = {at.Par - 1, m_document.ParagraphLength(at.Par - 1)};
    }
    if (from == to)
        return;
    TPlusOperationScope operation(m_document);
    m_document.Replace(from, to, {}, forward ? ukDeleteForward : ukDeleteBack);
    m_document.SetSelection(from, from);
}

void TPlusMemoCore::PasteText(QStringView text)
{
    if (InputBlocked())
        return;
    TPlusOperationScope operation(m_document);
    TPlusUndoGroupScope step(m_document);
    if (!m_hasBlock) {
        ReplaceSelection(text, ukEdit);
        return;
    }
    std::vector<QStringView> pieces = PlusSplitParagraphs(text);
    if (pieces.size() > 1 && pieces.back().isEmpty())
        pieces.pop_back();
    QStringList lines;
    for (QStringView piece : pieces)
        lines.append(piece.toString());
    // The lines go in at the block's own column: where the block's edge
    // falls inside a tab on its first line, the caret stands past the tab.
    const qsizetype visual = m_block.FirstCol;
    DeleteBlock();
    InsertBlockAt(lines, visual);
}

void TPlusMemoCore::SetBlockBounds(const TPlusBlockBounds& bounds)
{
    const qsizetype last = ParagraphCount() - 1;
    TPlusBlockBounds block;
    block.FirstLine = std::clamp<qsizetype>(std::min(bounds.FirstLine, bounds.LastLine), 0, last);
    block.LastLine = std::clamp<qsizetype>(std::max(bounds.FirstLine, bounds.LastLine), 0, last);
    block.FirstCol = std::max<qsizetype>(std::min(bounds.FirstCol, bounds.LastCol), 0);
    block.LastCol = std::max<qsizetype>(std::max(bounds.FirstCol, bounds.LastCol), 0);
    const qsizetype col =
        PlusColumnAtVisual(m_document.ParagraphView(block.LastLine), block.LastCol, m_tabStops);
    m_document.SetSelection({block.LastLine, col}, {block.LastLine, col});
    m_block = block;
    m_hasBlock = true;
}

QStringList TPlusMemoCore::BlockText() const
{
    QStringList lines;
    if (!m_hasBlock)
        return lines;
    for (qsizetype line = m_block.FirstLine; line <= m_block.LastLine; ++line) {
        const QStringView paragraph = m_document.ParagraphView(line);
        const qsizetype from = std::min(PlusColumnAtVisual(paragraph, m_block.FirstCol, m_tabStops), paragraph.size());
        const qsizetype to = std::min(PlusColumnAtVisual(paragraph, m_block.LastCol, m_tabStops), paragraph.size());
        lines.append(paragraph.mid(from, to - from).toString());
    }
    return lines;
}

void TPlusMemoCore::DeleteBlock()
{
    if (!m_hasBlock)
        return;
    TFlagScope blockEdit(m_inBlockEdit);
    TPlusOperationScope operation(m_document);
    TPlusUndoGroupScope step(m_document);
    for (qsizetype line = m_block.LastLine; line >= m_block.FirstLine; --line) {
        const QStringView paragraph = m_document.ParagraphView(line);
        const qsizetype from = std::min(PlusColumnAtVisual(paragraph, m_block.FirstCol, m_tabStops), paragraph.size());
        const qsizetype to = std::min(PlusColumnAtVisual(paragraph, m_block.LastCol, m_tabStops), paragraph.size());
        if (to > from)
            m_document.Replace({line, from}, {line, to}, {});
    }
    const qsizetype col =
        PlusColumnAtVisual(m_document.ParagraphView(m_block.FirstLine), m_block.FirstCol, m_tabStops);
    m_document.SetSelection({m_block.FirstLine, col}, {m_block.FirstLine, col});
    m_hasBlock = false;
}

void TPlusMemoCore::InsertBlock(const QStringList& lines)
{
    const TPlusPos caret = m_document.Caret();
    InsertBlockAt(lines, PlusVisualColumn(m_document.ParagraphView(caret.Par), caret.Col, m_tabStops));
}

void TPlusMemoCore::InsertBlockAt(const QStringList& lines, qsizetype visual)
{
    QStringList flat;
    for (const QString& line : lines)
        for (QStringView piece : PlusSplitParagraphs(line))
            flat.append(piece.toString());
    if (flat.isEmpty())
        return;
    TFlagScope blockEdit(m_inBlockEdit);
    TPlusOperationScope operation(m_document);
    TPlusUndoGroupScope step(m_document);
    const TPlusPos caret = m_document.Caret();
    TPlusPos end = caret;
    for (qsizetype i = 0; i < flat.size(); ++i) {
        const qsizetype par = caret.Par + i;
        if (par >= ParagraphCount())
            m_document.Replace(m_document.EndPos(), m_document.EndPos(), u"\n");
        const qsizetype length = m_document.ParagraphLength(par);
        qsizetype col = PlusColumnAtVisual(m_document.ParagraphView(par), visual, m_tabStops);
        QString text = flat[i];
        if (col > length) {
            text.prepend(QString(col - length, u' '));
            col = length;
        }
        end = m_document.Replace({par, col}, {par, col}, text);
    }
    m_document.SetSelection(end, end);
    m_hasBlock = false;
}

bool TPlusMemoCore::FindTxt(QStringView text, bool forward, bool matchCase, bool wholeWord, bool fromStart)
{
    if (text.isEmpty())
        return false;
    const TPlusPos from = fromStart ? (forward ? TPlusPos{} : m_document.EndPos()) : Real(m_document.Caret());
    const std::optional<TPlusMatch> match =
        PlusFind(m_document.Buffer(), text, from, {forward, matchCase, wholeWord},
                 [this](QChar c) { return IsDelimiter(c); });
    if (!match)
        return false;
    m_hasBlock = false;
    if (forward)
        m_document.SetSelection(match->Start, match->End);
    else
        m_document.SetSelection(match->End, match->Start);
    return true;
}

qsizetype TPlusMemoCore::ReplaceAllTxt(QStringView text, QStringView replacement, bool forward, bool matchCase,
                                       bool wholeWord, bool fromStart, TReplaceAll& run)
{
    const TPlusPos from = fromStart ? (forward ? TPlusPos{} : m_document.EndPos()) : Real(m_document.Caret());
    TPlusReplaceRun find;
    if (run.Stop)
        find.Stop = [&](const TPlusMatch& match) {
            return run.Stop(m_document.OffsetOf(match.Start), m_document.OffsetOf(match.End));
        };
    // The gauge goes to half while the hits are looked for, and on while
    // they are made. The hits hold for the text they were found in: a
    // change made while the caller let other work run cancels the run.
    const qsizetype total = m_document.TextLength();
    qint64 changes = m_document.ChangeCount();
    const auto carryOn = [&](qsizetype done) {
        return run.CarryOn(std::min(done, total), total) && m_document.ChangeCount() == changes;
    };
    if (run.CarryOn)
        find.CarryOn = [&](qsizetype searched) { return carryOn(std::min(searched, total) / 2); };
    const std::optional<TPlusMatches> hits =
        PlusFindReplaced(m_document.Buffer(), text, replacement, from, {forward, matchCase, wholeWord},
                         [this](QChar c) { return IsDelimiter(c); }, find);
    run.Stopped = find.Stopped;
    run.Cancelled = find.Cancelled;
    if (!hits)
        return -1;
    if (hits->empty())
        return 0;
    m_hasBlock = false;
    const TPlusMatch& first = hits->front();
    if (forward)
        m_document.SetSelection(first.Start, first.End);
    else
        m_document.SetSelection(first.End, first.Start);
    // The replacements in the order of the text, made for one part at a
    // time from the hits (which a backward run found from the end): a list
    // of them all would take as long to fill as a part takes to make, with
    // nothing shown meanwhile, and as much memory as the hits once more.
    const size_t count = hits->size();
    const auto hitAt = [&](size_t i) -> const TPlusMatch& { return (*hits)[forward ? i : count - 1 - i]; };
    const auto editAt = [&](size_t i) {
        const TPlusMatch& hit = hitAt(i);
        return TPlusSpanEdit{hit.Start.Par, hit.Start.Col, hit.End.Col - hit.Start.Col, replacement};
    };
    // The ends of the last hit replaced go to those of its replacement.
    const TPlusAnchor start(m_document, hits->back().Start);
    const TPlusAnchor end(m_document, hits->back().End);
    // Made in parts of whole paragraphs, which leave the places of the
    // other parts as they are, so that the caller can show progress and
    // cancel between them; all of them one undo step. A run cancelled here
    // keeps what it made, as one cancelled at a prompt does.
    // The parts go in the run's order: a backward run cancelled part way
    // has made the hits next to where it started, as the turn-by-turn run
    // would have.
    TPlusUndoGroupScope oneStep(m_document);
    const size_t part = size_t(std::max<qsizetype>(m_replacePart, 1));
    // [lo, hi) is made: a forward run takes the parts after hi, a backward
    // one those before lo. A part's places hold until it is made, as the
    // parts made before it lie in other paragraphs.
    size_t lo = forward ? 0 : count;
    size_t hi = lo;
    while (hi - lo < count) {
        size_t from = 0;
        size_t to = 0;
        if (forward) {
            from = hi;
            to = std::min(count, hi + part);
            while (to < count && hitAt(to).Start.Par == hitAt(to - 1).Start.Par)
                ++to;
        } else {
            to = lo;
            from = lo > part ? lo - part : 0;
            while (from > 0 && hitAt(from).Start.Par == hitAt(from - 1).Start.Par)
                --from;
        }
        const TPlusSpanEdit last = editAt(forward ? to - 1 : from);
        const TPlusAnchor partStart(m_document, TPlusPos{last.Par, last.Col});
        const TPlusAnchor partEnd(m_document, TPlusPos{last.Par, last.Col + last.Length});
        lo = std::min(lo, from);
        hi = std::max(hi, to);
        const bool more = hi - lo < count;
        {
            TPlusOperationScope operation(m_document);
            std::vector<TPlusSpanEdit> edits;
            edits.reserve(to - from);
            for (size_t i = from; i < to; ++i)
                edits.push_back(editAt(i));
            m_document.ReplaceSpans(std::move(edits));
            // Once the step holds the first part: room for the hits still
            // to come, so that a step of millions of them never stands
            // still while all it holds is copied to a larger list.
            if (hi - lo == to - from)
                m_document.ReserveUndoInGroup(qsizetype(count - (hi - lo)),
                                              qsizetype(count - (hi - lo)) * (text.size() + replacement.size()));
            // Where the step leaves the caret, which redo gives back.
            const TPlusPos caret = more ? partEnd.Pos() : end.Pos();
            m_document.SetSelection(caret, caret);
        }
        changes = m_document.ChangeCount();
        // How far the run has come in the text it was started on: going
        // forward, the text after the part is as it was; going backward,
        // the text before it.
        const qsizetype reached = forward
                                      ? m_document.OffsetOf(partEnd.Pos()) - (m_document.TextLength() - total)
                                      : total - m_document.OffsetOf(partStart.Pos());
        if (more && run.CarryOn &&
            !carryOn(total / 2 + reached * (total - total / 2) / std::max<qsizetype>(total, 1))) {
            // The hit that would have stopped the run lies beyond where
            // it ended, if there is one: the caret stays after the last
            // replacement made.
            run.Cancelled = true;
            run.Stopped = false;
            run.LastStart = m_document.OffsetOf(partStart.Pos());
            return qsizetype(hi - lo);
        }
    }
    run.LastStart = m_document.OffsetOf(start.Pos());
    return qsizetype(hits->size());
}

QString TPlusMemoCore::WordAt(qsizetype offset) const
{
    const TPlusPos pos = m_document.PositionOf(offset);
    const QStringView paragraph = m_document.ParagraphView(pos.Par);
    qsizetype start = pos.Col;
    while (start > 0 && !IsDelimiter(paragraph[start - 1]))
        --start;
    qsizetype end = pos.Col;
    while (end < paragraph.size() && !IsDelimiter(paragraph[end]))
        ++end;
    return paragraph.mid(start, end - start).toString();
}

bool TPlusMemoCore::IsDelimiter(QChar c) const
{
    if (m_kind == TPlusTextKind::Unicode)
        return c.unicode() <= 0xFF && m_delimiters.Contains(c.unicode());
    const int byte = m_codePage->FromUnicode(c.unicode());
    return byte >= 0 && m_delimiters.Contains(unsigned(byte));
}

void TPlusMemoCore::SetModified(bool modified)
{
    if (modified) {
        m_modifiedApart = true;
        return;
    }
    m_modifiedApart = false;
    m_savedTextState = m_document.TextState();
    // What is typed after the save is a step of its own, so that undo leads
    // back to exactly the saved text.
    m_document.SealUndoStep();
}

bool TPlusMemoCore::StepInParts(bool undo, const TPlusCarryOn& carryOn)
{
    // The view repaints between the parts but takes the change in once.
    BeginUpdate();
    try {
        const bool finished = undo ? m_document.Undo(carryOn) : m_document.Redo(carryOn);
        EndUpdate();
        return finished;
    } catch (...) {
        EndUpdate();
        throw;
    }
}

void TPlusMemoCore::UndoByKey(bool redo)
{
    if (InputBlocked())
        return;
    if (OnUndoKey)
        OnUndoKey(redo);
    else if (redo)
        Redo();
    else
        Undo();
}

void TPlusMemoCore::BeginUpdate()
{
    ++m_updateCount;
    m_document.BeginUndoGroup();
}

void TPlusMemoCore::EndUpdate()
{
    if (m_updateCount > 0) {
        --m_updateCount;
        m_document.EndUndoGroup();
    }
    if (m_updateCount == 0)
        UpdateEnded();
}

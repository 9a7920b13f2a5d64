#include "platform/memo/PlusDocument.h"

#include "platform/memo/ParagraphBuilder.h"
#include "platform/memo/PlusAnchor.h"

#include <QScopedValueRollback>
#include <QtDebug>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

TPlusDocument::TPlusDocument(const TBlockLimits& limits) : m_buffer(limits) {}

TPlusDocument::~TPlusDocument()
{
    for (TPlusAnchor* anchor : m_anchors)
        anchor->m_document = nullptr;
}

template <class Call>
void TPlusDocument::Notify(Call&& call)
{
    // A listener may add or remove listeners while it is called: removed ones
    // are blanked here and swept out once the outermost call is over.
    ++m_notifying;
    for (size_t i = 0; i < m_listeners.size(); ++i)
        if (m_listeners[i])
            call(*m_listeners[i]);
    if (--m_notifying == 0)
        m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), nullptr), m_listeners.end());
}

void TPlusDocument::AddListener(IPlusDocumentListener* listener)
{
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void TPlusDocument::RemoveListener(IPlusDocumentListener* listener)
{
    const auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it == m_listeners.end())
        return;
    if (m_notifying > 0)
        *it = nullptr;
    else
        m_listeners.erase(it);
}

void TPlusDocument::CheckPar(qsizetype par) const
{
    if (par < 0 || par >= ParagraphCount())
        throw EPlusRangeError(QStringLiteral("paragraph %1 out of range (%2 paragraphs)")
                                  .arg(par)
                                  .arg(ParagraphCount())
                                  .toStdString());
}

bool TPlusDocument::IsValidPos(TPlusPos pos) const
{
    return pos.Par >= 0 && pos.Par < ParagraphCount() && pos.Col >= 0 && pos.Col <= ParagraphLength(pos.Par);
}

void TPlusDocument::CheckPos(TPlusPos pos) const
{
    if (!IsValidPos(pos))
        throw EPlusRangeError(QStringLiteral("position %1:%2 outside the text").arg(pos.Par).arg(pos.Col).toStdString());
}

QStringView TPlusDocument::ParagraphView(qsizetype par) const
{
    CheckPar(par);
    return m_buffer.ParagraphView(par);
}

qsizetype TPlusDocument::ParagraphLength(qsizetype par) const
{
    CheckPar(par);
    return m_buffer.ParagraphLength(par);
}

TPlusPos TPlusDocument::EndPos() const
{
    const qsizetype last = ParagraphCount() - 1;
    return {last, m_buffer.ParagraphLength(last)};
}

void TPlusDocument::SetParagraph(qsizetype par, QStringView text)
{
    CheckPar(par);
    Replace({par, 0}, {par, m_buffer.ParagraphLength(par)}, text);
}

void TPlusDocument::InsertParagraphs(qsizetype par, const QStringList& paragraphs)
{
    if (par < 0 || par > ParagraphCount())
        CheckPar(par);
    if (paragraphs.isEmpty())
        return;
    const QString joined = paragraphs.join(u'\n');
    if (par < ParagraphCount())
        Replace({par, 0}, {par, 0}, QString(joined + u'\n'));
    else
        Replace(EndPos(), EndPos(), QString(u'\n' + joined));
}

void TPlusDocument::DeleteParagraphs(qsizetype par, qsizetype count)
{
    CheckPar(par);
    count = std::min(count, ParagraphCount() - par);
    if (count <= 0)
        return;
    if (par + count < ParagraphCount())
        Replace({par, 0}, {par + count, 0}, {});
    else if (par > 0)
        Replace({par - 1, m_buffer.ParagraphLength(par - 1)}, EndPos(), {});
    else
        Replace({0, 0}, EndPos(), {});
}

QString TPlusDocument::Text() const
{
    return TextRange({0, 0}, EndPos());
}

QString TPlusDocument::TextRange(TPlusPos from, TPlusPos to) const
{
    CheckPos(from);
    CheckPos(to);
    if (to < from)
        std::swap(from, to);
    QString text;
    text.reserve(OffsetOf(to) - OffsetOf(from));
    const QStringView lineBreak = LineBreakText();
    m_buffer.VisitForward(from.Par, [&](qsizetype par, QStringView paragraph) {
        const qsizetype start = par == from.Par ? from.Col : 0;
        const qsizetype end = par == to.Par ? to.Col : paragraph.size();
        if (par > from.Par)
            text.append(lineBreak);
        text.append(paragraph.mid(start, end - start));
        return par < to.Par;
    });
    return text;
}

void TPlusDocument::CopyText(char16_t* out) const
{
    const QStringView lineBreak = LineBreakText();
    m_buffer.VisitForward(0, [&](qsizetype par, QStringView paragraph) {
        if (par > 0)
            out = std::copy(lineBreak.utf16(), lineBreak.utf16() + lineBreak.size(), out);
        out = std::copy(paragraph.utf16(), paragraph.utf16() + paragraph.size(), out);
        return true;
    });
}

void TPlusDocument::SetText(QStringView text)
{
    if (m_nullReplacement == 0) {
        const qsizetype nul = text.indexOf(QChar(0));
        if (nul >= 0)
            text = text.left(nul);
    }
    Replace({0, 0}, EndPos(), text);
}

void TPlusDocument::SetText(TParagraphBuffer&& text, bool keepSlots)
{
    TParagraphBuffer buffer = std::move(text);
    if (buffer.ParagraphCount() == 1 && ParagraphCount() == 1 && !keepSlots) {
        // One paragraph for another is an edit within it, as SetText makes it.
        const QStringView only = buffer.ParagraphView(0);
        ReplaceNow({0, 0}, EndPos(), only, ukEdit, true);
        return;
    }
    ReplaceWhole(buffer, ukEdit, true, keepSlots);
}

TBuildOptions TPlusDocument::TextBuildOptions() const
{
    TBuildOptions options;
    options.StopAtNul = m_nullReplacement == 0;
    options.CodePage = m_codePage;
    options.Limits = m_buffer.Limits();
    return options;
}

void TPlusDocument::AdoptParagraphs(TParagraphBuffer&& buffer)
{
    TPlusOperationScope operation(*this);
    if (!m_opChanged) {
        m_opChanged = true;
        Notify([this](IPlusDocumentListener& l) { l.DocumentBeforeChange(*this); });
    }
    m_buffer = std::move(buffer);
    m_undo.Clear();
    ++m_changeCount;
    m_textState = m_changeCount;
    m_log.Reset(m_changeCount);
    for (TPlusAnchor* anchor : m_anchors)
        anchor->m_pos = {};
    m_selection = {};
    Notify([this](IPlusDocumentListener& l) { l.DocumentReset(*this); });
}

TPlusPos TPlusDocument::Replace(TPlusPos from, TPlusPos to, QStringView text, TPlusUndoKind kind)
{
    CheckPos(from);
    CheckPos(to);
    if (to < from)
        std::swap(from, to);
    if (!Admits(text)) {
        // The handler may have let the event loop run: the places must still
        // be in the text.
        CheckPos(from);
        CheckPos(to);
        const QString restricted = PlusRestrictToCodePage(text, *m_codePage);
        return ReplaceNow(from, to, restricted, kind, true);
    }
    CheckPos(from);
    CheckPos(to);
    return ReplaceNow(from, to, text, kind, true);
}

bool TPlusDocument::Admits(QStringView text)
{
    if (!m_codePage || PlusFitsCodePage(text, *m_codePage))
        return true;
    if (OnOutsideCodePage && !m_askingCodePage) {
        const QScopedValueRollback<bool> asking(m_askingCodePage, true);
        OnOutsideCodePage(text);
    }
    return !m_codePage;
}

TPlusPos TPlusDocument::ReplaceNow(TPlusPos from, TPlusPos to, QStringView text, TPlusUndoKind kind, bool record)
{
    if (from == to && text.isEmpty())
        return from;
    if (from == TPlusPos{} && to == EndPos()
        && (to.Par > 0 || text.contains(u'\n') || text.contains(u'\r'))) {
        // The whole text: written afresh, which a large SetText needs.
        TBuildOptions options;
        options.Limits = m_buffer.Limits();
        TParagraphBuffer buffer = TParagraphBuilder::Build(text, options);
        return ReplaceWhole(buffer, kind, record);
    }
    return ReplacePieces(from, to, PlusSplitParagraphs(text), kind, record);
}

TPlusPos TPlusDocument::ReplacePieces(TPlusPos from, TPlusPos to, const std::vector<QStringView>& pieces,
                                      TPlusUndoKind kind, bool record)
{
    qsizetype insertedUnits = qsizetype(pieces.size()) - 1;
    for (QStringView piece : pieces)
        insertedUnits += piece.size();

    TPlusOperationScope operation(*this);
    if (!m_opChanged) {
        m_opChanged = true;
        Notify([this](IPlusDocumentListener& l) { l.DocumentBeforeChange(*this); });
    }
    TUndoTake take = TakeUndo(from, to, insertedUnits, record, [&pieces](QString& texts) {
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                texts.append(u'\n');
            texts.append(pieces[i]);
        }
    });

    // Whole paragraphs inserted or removed in front of a paragraph leave it
    // itself in place: its slots and what is anchored at its start go with it.
    const bool identityFromEnd = from.Col == 0 && to.Col == 0 && pieces.back().isEmpty();
    const qsizetype k = qsizetype(pieces.size()) - 1;
    const TPlusPos newEnd = k == 0 ? TPlusPos{from.Par, from.Col + pieces[0].size()}
                                   : TPlusPos{from.Par + k, pieces.back().size()};
    m_buffer.Replace(from, to, pieces, identityFromEnd);
    RecordUndo(std::move(take), from, newEnd, insertedUnits, kind);
    Edited({from, to, newEnd, identityFromEnd, 0});
    return newEnd;
}

TPlusPos TPlusDocument::ReplaceWithParagraphs(TPlusPos from, TPlusPos to, TParagraphBuffer&& text, TPlusUndoKind kind)
{
    CheckPos(from);
    CheckPos(to);
    if (to < from)
        std::swap(from, to);
    TParagraphBuffer buffer = std::move(text);
    const qsizetype k = buffer.ParagraphCount() - 1;
    // What the string form does with these cases: a whole text written
    // afresh, an edit within one paragraph.
    if (from == TPlusPos{} && to == EndPos() && (to.Par > 0 || k > 0))
        return ReplaceWhole(buffer, kind, true);
    if (k == 0)
        return ReplaceNow(from, to, buffer.ParagraphView(0).toString(), kind, true);

    TPlusOperationScope operation(*this);
    if (!m_opChanged) {
        m_opChanged = true;
        Notify([this](IPlusDocumentListener& l) { l.DocumentBeforeChange(*this); });
    }
    const qsizetype insertedUnits = buffer.Units() + k;
    TUndoTake take = TakeUndo(from, to, insertedUnits, true, [&buffer](QString& texts) {
        buffer.VisitForward(0, [&texts](qsizetype par, QStringView paragraph) {
            if (par > 0)
                texts.append(u'\n');
            texts.append(paragraph);
            return true;
        });
    });
    const bool identityFromEnd = from.Col == 0 && to.Col == 0 && buffer.ParagraphLength(k) == 0;
    const TPlusPos newEnd{from.Par + k, buffer.ParagraphLength(k)};
    m_buffer.ReplaceWithBlocks(from, to, std::move(buffer), identityFromEnd);
    RecordUndo(std::move(take), from, newEnd, insertedUnits, kind);
    Edited({from, to, newEnd, identityFromEnd, 0});
    return newEnd;
}

void TPlusDocument::SwapKept(TPlusPos from, TPlusUndoHistory::TKept& kept, bool undo)
{
    // The document shows one text of the action and kept holds the other:
    // the shown one goes to kept as the blocks it lies in, the hidden one
    // comes back from kept's blocks.
    const TPlusPos shownEnd = undo ? kept.InsertedEnd : kept.RemovedEnd;
    const TPlusPos hiddenEnd = undo ? kept.RemovedEnd : kept.InsertedEnd;
    qsizetype shownFirstPar = 0;
    TParagraphBuffer shown = m_buffer.ShareBlocks(from.Par, shownEnd.Par, shownFirstPar);
    std::vector<QStringView> pieces;
    pieces.reserve(size_t(hiddenEnd.Par - from.Par + 1));
    const qsizetype last = hiddenEnd.Par - kept.FirstPar;
    kept.Hidden.VisitForward(from.Par - kept.FirstPar, [&](qsizetype par, QStringView piece) {
        if (par == last)
            piece = piece.left(hiddenEnd.Col);
        if (par + kept.FirstPar == from.Par)
            piece = piece.mid(from.Col);
        pieces.push_back(piece);
        return par < last;
    });
    ReplacePieces(from, shownEnd, pieces, ukEdit, false);
    kept.Hidden = std::move(shown);
    kept.FirstPar = shownFirstPar;
}

qsizetype TPlusDocument::MatchParagraphs(const TParagraphBuffer& source, qsizetype sourceFirst, qsizetype par,
                                         qsizetype last, size_t maxEdits, qsizetype maxLooked,
                                         const std::vector<TPlusUndoHistory::TKept::TAnchorMove>& moves, bool toUndone)
{
    std::vector<TPlusSpanEdit> edits;
    qsizetype next = par;
    source.VisitForward(par - sourceFirst, [&](qsizetype sourcePar, QStringView wanted) {
        const qsizetype at = sourcePar + sourceFirst;
        const QStringView now = m_buffer.ParagraphView(at);
        qsizetype head = 0;
        const qsizetype shorter = std::min(now.size(), wanted.size());
        while (head < shorter && now[head] == wanted[head])
            ++head;
        if (head < now.size() || head < wanted.size()) {
            qsizetype tail = 0;
            while (tail < shorter - head && now[now.size() - 1 - tail] == wanted[wanted.size() - 1 - tail])
                ++tail;
            edits.push_back({at, head, now.size() - head - tail, wanted.mid(head, wanted.size() - head - tail)});
        }
        next = at + 1;
        return at < last && edits.size() < maxEdits && next - par < maxLooked;
    });
    // An anchor the action moved in these paragraphs, still where it left
    // it, goes exactly where it came from, not to one end of its line's
    // changes.
    std::vector<std::pair<TPlusAnchor*, TPlusPos>> placed;
    for (const TPlusUndoHistory::TKept::TAnchorMove& move : moves) {
        const TPlusPos at = toUndone ? move.Done : move.Undone;
        if (at.Par < par || at.Par >= next)
            continue;
        TPlusAnchor* const anchor = AnchorOfSerial(move.Anchor);
        if (anchor && anchor->m_pos == at)
            placed.emplace_back(anchor, toUndone ? move.Undone : move.Done);
    }
    // The paragraphs lie apart and ascending, each changed within itself.
    ReplaceSpansNow(edits, false);
    for (const auto& [anchor, at] : placed)
        anchor->m_pos = at;
    return next > par ? next : last + 1;
}

TPlusPos TPlusDocument::ReplaceWhole(TParagraphBuffer& text, TPlusUndoKind kind, bool record, bool keepSlots)
{
    TPlusOperationScope operation(*this);
    if (!m_opChanged) {
        m_opChanged = true;
        Notify([this](IPlusDocumentListener& l) { l.DocumentBeforeChange(*this); });
    }
    // Both texts counted with one unit per break, as the history keeps them.
    const qsizetype removedUnits = m_buffer.Units() + m_buffer.ParagraphCount() - 1;
    const qsizetype insertedUnits = text.Units() + text.ParagraphCount() - 1;
    const bool recording = record && m_undo.Recording();
    if (record && !recording)
        m_undo.Clear(); // its steps would no longer fit the text
    const TPlusPos from{};
    const TPlusPos to = EndPos();
    const TPlusPos newEnd = text.EndPos();
    // The new text starts with no slots, as one written afresh does; a text
    // coming back from the undo history may still carry its old ones.
    if (!keepSlots)
        text.ClearSlots();
    std::swap(m_buffer, text);
    if (recording) {
        // The old text goes to the step as it is: nothing of it is copied.
        TPlusUndoHistory::TKept kept{std::move(text), newEnd};
        m_undo.RecordKept(from, std::move(kept), removedUnits, insertedUnits, kind, m_opSelection, m_textState);
        m_opRecorded = true;
    }
    Edited({from, to, newEnd, to.Col == 0 && newEnd.Col == 0, 0});
    return newEnd;
}

void TPlusDocument::Edited(TPlusEdit edit)
{
    for (TPlusAnchor* anchor : m_anchors)
        anchor->m_pos = PlusMapPosition(anchor->m_pos, edit, anchor->m_moveOnInsert);
    m_selection.Anchor = PlusMapPosition(m_selection.Anchor, edit);
    m_selection.Caret = PlusMapPosition(m_selection.Caret, edit);
    Announce(edit);
}

void TPlusDocument::Announce(TPlusEdit edit)
{
    edit.Revision = ++m_changeCount;
    m_textState = m_changeCount;
    m_log.Add(edit);
    Notify([&](IPlusDocumentListener& l) { l.DocumentEdited(*this, edit); });
}

void TPlusDocument::ReplaceSpans(std::vector<TPlusSpanEdit> edits)
{
    if (edits.empty())
        return;
    // An ANSI text takes each distinct text restricted once.
    std::vector<QString> restricted;
    if (m_codePage) {
        QStringView last;
        for (TPlusSpanEdit& e : edits) {
            if (e.Text.isEmpty())
                continue;
            if (e.Text.data() != last.data() || e.Text.size() != last.size()) {
                last = e.Text;
                // The first that does not fit may take the code page away; the
                // edits are checked after that, on the text as it is then.
                restricted.push_back(Admits(e.Text) ? e.Text.toString()
                                                    : PlusRestrictToCodePage(e.Text, *m_codePage));
            }
            e.Text = restricted.back();
        }
    }
    for (size_t k = 0; k < edits.size(); ++k) {
        const TPlusSpanEdit& e = edits[k];
        const bool apart = k == 0 || e.Par > edits[k - 1].Par ||
                           (e.Par == edits[k - 1].Par && e.Col >= edits[k - 1].Col + edits[k - 1].Length);
        if (!apart || e.Par < 0 || e.Par >= ParagraphCount() || e.Col < 0 || e.Length < 0 ||
            e.Col + e.Length > m_buffer.ParagraphLength(e.Par) || e.Text.contains(u'\n') || e.Text.contains(u'\r'))
            throw EPlusRangeError(QStringLiteral("replacement %1 out of order or outside its paragraph").arg(k).toStdString());
    }
    ReplaceSpansNow(edits, true);
}

void TPlusDocument::ReplaceSpansNow(const std::vector<TPlusSpanEdit>& edits, bool record)
{
    if (edits.empty())
        return;
    TPlusOperationScope operation(*this);
    // Recorded, the replacements are one undo step whatever groups are open.
    std::optional<TPlusUndoGroupScope> oneStep;
    if (record)
        oneStep.emplace(*this);
    if (!m_opChanged) {
        m_opChanged = true;
        Notify([this](IPlusDocumentListener& l) { l.DocumentBeforeChange(*this); });
    }
    // Each replacement where it lies once those before it are made: as the
    // undo history keeps them, and as anchors follow them.
    const auto sequential = [&edits](size_t k, qsizetype shift) {
        const TPlusSpanEdit& e = edits[k];
        const TPlusPos from{e.Par, e.Col + shift};
        return TPlusEdit{from, {e.Par, from.Col + e.Length}, {e.Par, from.Col + e.Text.size()}, false, 0};
    };
    // A dense batch (many short replacements, as a replace-all of a short
    // word makes) would cost more as records, one per replacement, than
    // the text of its paragraphs: it keeps the blocks those paragraphs lie
    // in instead, at most one copy of that text.
    std::optional<TPlusUndoHistory::TKept> lines;
    qsizetype removedUnits = 0;
    if (record && m_undo.Recording()) {
        qint64 recordBytes = 0;
        for (const TPlusSpanEdit& e : edits)
            recordBytes += qint64(sizeof(TPlusUndoHistory::TAction)) + 2 * qint64(e.Length + e.Text.size());
        const TPlusPos first{edits.front().Par, 0};
        const TPlusPos last{edits.back().Par, m_buffer.ParagraphLength(edits.back().Par)};
        removedUnits = OffsetOf(last) - OffsetOf(first) - (last.Par - first.Par) * (LineBreakLength() - 1);
        qsizetype insertedUnits = removedUnits;
        for (const TPlusSpanEdit& e : edits)
            insertedUnits += e.Text.size() - e.Length;
        if (recordBytes >= 2 * qint64(m_keepParagraphsFrom) &&
            recordBytes >= 2 * qint64(std::max(removedUnits, insertedUnits))) {
            lines.emplace();
            lines->Hidden = m_buffer.ShareBlocks(first.Par, last.Par, lines->FirstPar);
            lines->Part = true;
            lines->Lines = true;
            lines->RemovedEnd = last;
        }
    }
    if (record && !lines) {
        qsizetype shift = 0;
        for (size_t k = 0; k < edits.size(); ++k) {
            const TPlusSpanEdit& e = edits[k];
            if (k > 0 && e.Par != edits[k - 1].Par)
                shift = 0;
            if (!m_undo.Recording()) {
                m_undo.Clear(); // its steps would no longer fit the text
                break;
            }
            m_undo.Record({e.Par, e.Col + shift}, m_buffer.ParagraphView(e.Par).mid(e.Col, e.Length), e.Text, ukEdit,
                          m_opSelection, m_textState);
            m_opRecorded = true;
            shift += e.Text.size() - e.Length;
        }
    }
    // Where a position goes: through the replacements of its paragraph in
    // turn, exactly as when they are made one by one.
    const auto firstIn = [&edits](qsizetype par) {
        return std::lower_bound(edits.begin(), edits.end(), par,
                                [](const TPlusSpanEdit& e, qsizetype p) { return e.Par < p; });
    };
    const auto follow = [&](TPlusPos pos, bool moveOnInsert) {
        const auto first = firstIn(pos.Par);
        qsizetype shift = 0;
        for (auto it = first; it != edits.end() && it->Par == pos.Par; ++it) {
            pos = PlusMapPosition(pos, sequential(size_t(it - edits.begin()), shift), moveOnInsert);
            shift += it->Text.size() - it->Length;
        }
        return pos;
    };
    for (TPlusAnchor* anchor : m_anchors) {
        const TPlusPos was = anchor->m_pos;
        anchor->m_pos = follow(was, anchor->m_moveOnInsert);
        // Kept whole, the paragraphs go back as a whole: where each anchor
        // in a changed one was goes with them.
        if (lines) {
            const auto first = firstIn(was.Par);
            if (first != edits.end() && first->Par == was.Par)
                lines->Anchors.push_back({anchor->m_serial, was, anchor->m_pos});
        }
    }
    m_selection.Anchor = follow(m_selection.Anchor, false);
    m_selection.Caret = follow(m_selection.Caret, false);

    // Listeners hear one edit per paragraph, from its first replacement to
    // the end of its last.
    struct TParEdit {
        qsizetype Par, From, OldEnd, NewEnd;
    };
    std::vector<TParEdit> paragraphs;
    for (size_t k = 0; k < edits.size();) {
        const TPlusSpanEdit& e = edits[k];
        TParEdit par{e.Par, e.Col, 0, 0};
        qsizetype shift = 0;
        for (; k < edits.size() && edits[k].Par == e.Par; ++k) {
            par.OldEnd = edits[k].Col + edits[k].Length;
            shift += edits[k].Text.size() - edits[k].Length;
        }
        par.NewEnd = par.OldEnd + shift;
        paragraphs.push_back(par);
    }
    m_buffer.ReplaceSpans(edits);
    if (lines) {
        const TPlusPos from{edits.front().Par, 0};
        const qsizetype last = edits.back().Par;
        lines->InsertedEnd = {last, m_buffer.ParagraphLength(last)};
        qsizetype insertedUnits = removedUnits;
        for (const TParEdit& p : paragraphs)
            insertedUnits += p.NewEnd - p.OldEnd;
        m_undo.RecordKept(from, std::move(*lines), removedUnits, insertedUnits, ukEdit, m_opSelection, m_textState);
        m_opRecorded = true;
    }
    for (const TParEdit& p : paragraphs)
        Announce({{p.Par, p.From}, {p.Par, p.OldEnd}, {p.Par, p.NewEnd}, false, 0});
}

void TPlusDocument::SpansFrom(const TPlusUndoHistory::TStep& step, size_t begin, size_t end, bool undo,
                             std::vector<TPlusSpanEdit>& edits)
{
    using TAction = TPlusUndoHistory::TAction;
    edits.clear();
    edits.reserve(end - begin);
    qsizetype shift = 0; // what the actions before it in its paragraph added
    for (size_t k = begin; k < end; ++k) {
        const TAction& a = step.Actions[k];
        if (k > begin && a.From.Par != step.Actions[k - 1].From.Par)
            shift = 0;
        // Undone, an action's text lies where it was put; redone, its
        // removed text lies where the text before the step had it.
        if (undo)
            edits.push_back({a.From.Par, a.From.Col, a.InsertedLength, step.Removed(a)});
        else
            edits.push_back({a.From.Par, a.From.Col - shift, a.RemovedLength, step.Inserted(a)});
        shift += a.InsertedLength - a.RemovedLength;
    }
}

TPlusDocument::TUndoTake TPlusDocument::TakeUndo(TPlusPos from, TPlusPos to, qsizetype insertedUnits, bool record,
                                                 const std::function<void(QString&)>& appendInserted)
{
    TUndoTake take;
    take.Recording = record && m_undo.Recording();
    if (record && !take.Recording)
        m_undo.Clear(); // its steps would no longer fit the text
    if (!take.Recording)
        return take;
    // Removed text counted with one unit per break, as the history keeps it.
    take.RemovedUnits = OffsetOf(to) - OffsetOf(from) - (to.Par - from.Par) * (LineBreakLength() - 1);
    // The undo record is taken before the change and kept only once it is
    // made, so that a change that fails leaves no step behind. A large one
    // keeps the blocks the removed text lies in, which the change then
    // leaves to it, instead of a copy of its text and of the new one.
    take.Keep = take.RemovedUnits + insertedUnits >= m_keepParagraphsFrom;
    if (take.Keep) {
        take.Kept.Hidden = m_buffer.ShareBlocks(from.Par, to.Par, take.Kept.FirstPar);
        take.Kept.Part = true;
        take.Kept.RemovedEnd = to;
    } else {
        TakeUndoTexts(from, to, take.RemovedUnits, insertedUnits, appendInserted, take.Texts, take.RemovedSize);
    }
    return take;
}

void TPlusDocument::RecordUndo(TUndoTake&& take, TPlusPos from, TPlusPos newEnd, qsizetype insertedUnits,
                               TPlusUndoKind kind)
{
    if (!take.Recording)
        return;
    if (take.Keep) {
        take.Kept.InsertedEnd = newEnd;
        m_undo.RecordKept(from, std::move(take.Kept), take.RemovedUnits, insertedUnits, kind, m_opSelection,
                          m_textState);
    } else {
        m_undo.Record(from, std::move(take.Texts), take.RemovedSize, kind, m_opSelection, m_textState);
    }
    m_opRecorded = true;
}

void TPlusDocument::TakeUndoTexts(TPlusPos from, TPlusPos to, qsizetype removedUnits, qsizetype insertedUnits,
                                  const std::function<void(QString&)>& appendInserted, QString& texts,
                                  qsizetype& removedSize) const
{
    texts.reserve(removedUnits + insertedUnits);
    m_buffer.VisitForward(from.Par, [&](qsizetype par, QStringView paragraph) {
        const qsizetype start = par == from.Par ? from.Col : 0;
        const qsizetype end = par == to.Par ? to.Col : paragraph.size();
        if (par > from.Par)
            texts.append(u'\n');
        texts.append(paragraph.mid(start, end - start));
        return par < to.Par;
    });
    removedSize = texts.size();
    appendInserted(texts);
}

TPlusUndoHistory TPlusDocument::TakeUndoHistory()
{
    m_undo.Seal();
    TPlusUndoHistory kept = std::move(m_undo);
    kept.SetSetAsideState(m_textState);
    m_undo = TPlusUndoHistory();
    m_undo.SetMaxLevel(kept.MaxLevel());
    m_undo.SetMaxSpace(kept.MaxSpace());
    return kept;
}

void TPlusDocument::PutBackUndoHistory(TPlusUndoHistory&& history)
{
    // The limits set meanwhile hold.
    history.SetMaxLevel(m_undo.MaxLevel());
    history.SetMaxSpace(m_undo.MaxSpace());
    m_textState = history.SetAsideState();
    m_undo = std::move(history);
}

// Undoes or redoes a step part by part, from its last action back or its
// first on, and takes the parts made back, the newest first. A part is a
// run of replacements within paragraphs that lie apart in ascending order
// (a replace-all of a short word, an indent of every line: up to a batch of
// them go back as one change), a stretch of the paragraphs an action kept
// whole (a batch of changed ones), or any other action by itself.
class TPlusDocument::TStepWalk
{
public:
    TStepWalk(TPlusDocument& document, TPlusUndoHistory::TStep& step, bool undo)
        : m_document(document), m_step(step), m_undo(undo), m_next(undo ? step.Actions.size() : 0),
          m_batch(document.m_undoBatch)
    {
        // One for an action, one for each paragraph of a stretch kept whole.
        m_total = qint64(step.Actions.size());
        for (const TAction& a : step.Actions)
            if (a.KeepsParagraphs() && step.Kept[a.KeptIndex()].Lines)
                m_total += step.Kept[a.KeptIndex()].RemovedEnd.Par - a.From.Par;
    }

    bool AtEnd() const { return !m_lines && m_next == (m_undo ? 0 : m_step.Actions.size()); }
    qint64 Done() const { return m_done; }
    qint64 Total() const { return m_total; }
    bool CanTakeBack() const { return !m_made.empty(); }

    void Next()
    {
        if (m_lines) {
            GoOnWithLines();
            return;
        }
        const std::vector<TAction>& actions = m_step.Actions;
        const size_t k = m_undo ? m_next - 1 : m_next;
        const TAction& action = actions[k];
        TMade made{k, k + 1};
        if (WithinParagraph(action)) {
            // As many of those next to it, on its side, as go in one pass.
            if (m_undo) {
                while (made.Begin > 0 && made.End - made.Begin < m_batch && WithinParagraph(actions[made.Begin - 1]) &&
                       Apart(actions[made.Begin - 1], actions[made.Begin]))
                    --made.Begin;
            } else {
                while (made.End < actions.size() && made.End - made.Begin < m_batch &&
                       WithinParagraph(actions[made.End]) && Apart(actions[made.End - 1], actions[made.End]))
                    ++made.End;
            }
        } else if (action.KeepsParagraphs() && m_step.Kept[action.KeptIndex()].Lines) {
            // The shown paragraphs are kept as they are, to go to the action
            // once all are changed, or to be changed back to.
            const TPlusUndoHistory::TKept& kept = m_step.Kept[action.KeptIndex()];
            TLines lines{k, std::make_shared<TParagraphBuffer>(), 0, action.From.Par, kept.RemovedEnd.Par};
            *lines.Shown = m_document.m_buffer.ShareBlocks(action.From.Par, lines.Last, lines.ShownFirst);
            m_lines = std::move(lines);
            GoOnWithLines();
            return;
        }
        Apply(made, m_undo);
        m_next = m_undo ? made.Begin : made.End;
        m_done += qint64(made.End - made.Begin);
        m_made.push_back(std::move(made));
    }

    void TakeBack()
    {
        TMade made = std::move(m_made.back());
        m_made.pop_back();
        if (made.Lines) {
            m_document.MatchParagraphs(*made.Lines, made.LinesFirst, made.FromPar, made.ToPar - 1,
                                       std::numeric_limits<size_t>::max(), std::numeric_limits<qsizetype>::max(),
                                       KeptOf(made.Begin).Anchors, !m_undo);
            m_done -= made.ToPar - made.FromPar;
        } else if (made.Hidden) {
            TPlusUndoHistory::TKept& kept = KeptOf(made.Begin);
            kept.Hidden = std::move(*made.Hidden);
            kept.FirstPar = made.LinesFirst;
        } else {
            Apply(made, !m_undo);
            m_done -= qint64(made.End - made.Begin);
        }
    }

private:
    using TAction = TPlusUndoHistory::TAction;

    // What a part made: actions [Begin, End) undone or redone; or
    // paragraphs [FromPar, ToPar) of a stretch kept whole changed, which
    // were Lines' (paragraph 0 at LinesFirst); or that stretch's kept text
    // exchanged for the one shown, which was Hidden.
    struct TMade {
        size_t Begin = 0;
        size_t End = 0;
        std::shared_ptr<const TParagraphBuffer> Lines;
        qsizetype FromPar = 0;
        qsizetype ToPar = 0;
        qsizetype LinesFirst = 0;
        std::optional<TParagraphBuffer> Hidden;
    };
    // The stretch of paragraphs kept whole under way: the action, the
    // paragraphs as shown before it, and those still to change.
    struct TLines {
        size_t Action;
        std::shared_ptr<TParagraphBuffer> Shown;
        qsizetype ShownFirst;
        qsizetype Next;
        qsizetype Last;
    };

    TPlusUndoHistory::TKept& KeptOf(size_t action) { return m_step.Kept[m_step.Actions[action].KeptIndex()]; }

    bool WithinParagraph(const TAction& a) const
    {
        return !a.KeepsParagraphs() && !m_step.Removed(a).contains(u'\n') && !m_step.Inserted(a).contains(u'\n');
    }
    // Whether a, which follows b in the step, lies after b's text in it.
    static bool Apart(const TAction& b, const TAction& a)
    {
        return a.From.Par > b.From.Par || (a.From.Par == b.From.Par && a.From.Col >= b.From.Col + b.InsertedLength);
    }

    // Undoes or redoes the actions of a part that are not a stretch kept whole.
    void Apply(const TMade& made, bool undo)
    {
        if (made.End - made.Begin > 1 || WithinParagraph(m_step.Actions[made.Begin])) {
            SpansFrom(m_step, made.Begin, made.End, undo, m_spans);
            m_document.ReplaceSpansNow(m_spans, false);
            return;
        }
        const TAction& action = m_step.Actions[made.Begin];
        if (!action.KeepsParagraphs()) {
            const QStringView text = undo ? m_step.Removed(action) : m_step.Inserted(action);
            const QStringView replaced = undo ? m_step.Inserted(action) : m_step.Removed(action);
            m_document.ReplaceNow(action.From, PlusEndOfText(action.From, replaced), text, ukEdit, false);
            return;
        }
        // Either way the kept text and the document's swap places.
        TPlusUndoHistory::TKept& kept = KeptOf(made.Begin);
        if (kept.Part)
            m_document.SwapKept(action.From, kept, undo);
        else
            m_document.ReplaceWhole(kept.Hidden, ukEdit, false);
    }

    void GoOnWithLines()
    {
        TLines& lines = *m_lines;
        TPlusUndoHistory::TKept& kept = KeptOf(lines.Action);
        TMade made{lines.Action, lines.Action + 1, lines.Shown, lines.Next, 0, lines.ShownFirst, {}};
        made.ToPar = m_document.MatchParagraphs(kept.Hidden, kept.FirstPar, lines.Next, lines.Last, m_batch,
                                                qsizetype(m_batch) * 8, kept.Anchors, m_undo);
        lines.Next = made.ToPar;
        m_done += made.ToPar - made.FromPar;
        m_made.push_back(std::move(made));
        if (lines.Next <= lines.Last)
            return;
        // All changed: the action keeps the paragraphs shown before.
        TMade exchanged{lines.Action, lines.Action + 1, {}, 0, 0, kept.FirstPar, std::move(kept.Hidden)};
        kept.Hidden = *lines.Shown; // its blocks, shared
        kept.FirstPar = lines.ShownFirst;
        m_made.push_back(std::move(exchanged));
        m_next = m_undo ? lines.Action : lines.Action + 1;
        m_lines.reset();
    }

    TPlusDocument& m_document;
    TPlusUndoHistory::TStep& m_step;
    bool m_undo;
    // Undoing, the actions before it are still to undo; redoing, it and
    // those after it are still to redo.
    size_t m_next;
    size_t m_batch;
    std::optional<TLines> m_lines;
    std::vector<TMade> m_made;
    std::vector<TPlusSpanEdit> m_spans;
    qint64 m_done = 0;
    qint64 m_total = 0;
};

void TPlusDocument::Undo()
{
    if (TPlusUndoHistory::TStep* step = m_undo.StepBack())
        ApplyStep(*step, true);
}

void TPlusDocument::Redo()
{
    if (TPlusUndoHistory::TStep* step = m_undo.StepForward())
        ApplyStep(*step, false);
}

bool TPlusDocument::Undo(const TPlusCarryOn& carryOn)
{
    return StepInParts(true, carryOn);
}

bool TPlusDocument::Redo(const TPlusCarryOn& carryOn)
{
    return StepInParts(false, carryOn);
}

void TPlusDocument::ApplyStep(TPlusUndoHistory::TStep& step, bool undo)
{
    TPlusOperationScope operation(*this);
    TStepWalk walk(*this, step, undo);
    while (!walk.AtEnd())
        walk.Next();
    m_selection = Clamped(undo ? step.Before : step.After);
    // Set before the operation ends, so that its listeners see it.
    m_textState = undo ? step.StateBefore : step.StateAfter;
}

bool TPlusDocument::StepInParts(bool undo, const TPlusCarryOn& carryOn)
{
    if (!carryOn) {
        undo ? Undo() : Redo();
        return true;
    }
    if (!(undo ? CanUndo() : CanRedo()))
        return true;
    // Set aside, the history cannot lose the step to a change recorded
    // meanwhile, and records none: it has no room for any.
    TPlusUndoHistory history = std::move(m_undo);
    m_undo = TPlusUndoHistory();
    m_undo.SetMaxLevel(0);
    bool back = false;
    const auto putBack = [&](bool fits) {
        if (!fits)
            history.Clear();
        m_undo = std::move(history);
        back = true;
    };
    // The step stays where it is until the run is through: one taken back
    // leaves the history as it was, the typing step still open among it.
    TPlusUndoHistory::TStep& step = *(undo ? history.NextBack() : history.NextForward());
    const TPlusSelection selectionBefore = m_selection;
    const qint64 stateBefore = m_textState;
    // Where the anchors were, by serial: a run taken back puts them there
    // again, where a stretch of paragraphs matched back would leave one
    // inside a line's changes at their start.
    std::vector<std::pair<quint64, TPlusPos>> anchorsAt;
    anchorsAt.reserve(m_anchors.size());
    for (const TPlusAnchor* anchor : m_anchors)
        anchorsAt.emplace_back(anchor->m_serial, anchor->m_pos);
    TStepWalk walk(*this, step, undo);
    qint64 changes = m_changeCount;
    const auto changedBehind = [&] { return m_changeCount != changes; };
    try {
        bool stopped = false;
        while (!stopped) {
            {
                TPlusOperationScope operation(*this);
                walk.Next();
                if (walk.AtEnd()) {
                    // Set before the operation ends, so that its listeners
                    // see the text state, the selection and the history.
                    m_selection = Clamped(undo ? step.Before : step.After);
                    m_textState = undo ? step.StateBefore : step.StateAfter;
                    undo ? history.StepBack() : history.StepForward();
                    putBack(true);
                    return true;
                }
            }
            changes = m_changeCount;
            stopped = !carryOn(walk.Done(), walk.Total());
            if (changedBehind()) {
                putBack(false);
                return false;
            }
        }
        // Taken back part by part too, the newest first; the progress goes
        // back with it.
        while (walk.CanTakeBack()) {
            {
                TPlusOperationScope operation(*this);
                walk.TakeBack();
                if (!walk.CanTakeBack()) {
                    m_selection = selectionBefore;
                    m_textState = stateBefore;
                    // Those still there, as the text is again; one made
                    // meanwhile stays where the parts taken back put it.
                    // Both lists go by ascending serial.
                    auto was = anchorsAt.cbegin();
                    for (TPlusAnchor* anchor : m_anchors) {
                        while (was != anchorsAt.cend() && was->first < anchor->m_serial)
                            ++was;
                        if (was != anchorsAt.cend() && was->first == anchor->m_serial)
                            anchor->m_pos = was->second;
                    }
                    putBack(true);
                    return false;
                }
            }
            changes = m_changeCount;
            carryOn(walk.Done(), walk.Total());
            if (changedBehind()) {
                putBack(false);
                return false;
            }
        }
        putBack(true);
        return false;
    } catch (...) {
        // Part of the step made: the history no longer fits the text.
        if (!back)
            putBack(false);
        throw;
    }
}

void TPlusDocument::BeginOperation()
{
    if (m_opDepth++ > 0)
        return;
    m_opChanged = false;
    m_opRecorded = false;
    m_opSelection = m_selection;
}

void TPlusDocument::EndOperation()
{
    if (m_opDepth == 0 || --m_opDepth > 0)
        return;
    if (m_opRecorded) {
        m_undo.SetSelectionAfter(m_selection);
        m_undo.SetStateAfter(m_textState);
    }
    const bool changed = m_opChanged;
    const bool moved = !(m_selection == m_opSelection);
    m_opChanged = false;
    m_opRecorded = false;
    if (changed)
        Notify([this](IPlusDocumentListener& l) { l.DocumentChanged(*this); });
    if (moved)
        Notify([this](IPlusDocumentListener& l) { l.DocumentSelectionMoved(*this); });
}

void TPlusDocument::SetLineBreak(TPlusLineBreak lineBreak)
{
    if (lineBreak == m_lineBreak)
        return;
    m_lineBreak = lineBreak;
    Notify([this](IPlusDocumentListener& l) { l.DocumentLineBreakChanged(*this); });
}

qsizetype TPlusDocument::OffsetOf(TPlusPos pos) const
{
    pos.Par = std::clamp<qsizetype>(pos.Par, 0, ParagraphCount() - 1);
    return m_buffer.OffsetOf(pos, LineBreakLength());
}

TPlusPos TPlusDocument::PositionOf(qsizetype offset) const
{
    return m_buffer.PositionOf(offset, LineBreakLength());
}

TPlusSelection TPlusDocument::Clamped(TPlusSelection selection) const
{
    for (TPlusPos* pos : {&selection.Anchor, &selection.Caret}) {
        pos->Par = std::clamp<qsizetype>(pos->Par, 0, ParagraphCount() - 1);
        pos->Col = std::max<qsizetype>(pos->Col, 0);
    }
    return selection;
}

TPlusAnchor* TPlusDocument::AnchorOfSerial(quint64 serial) const
{
    const auto it = std::lower_bound(m_anchors.begin(), m_anchors.end(), serial,
                                     [](const TPlusAnchor* a, quint64 s) { return a->m_serial < s; });
    return it != m_anchors.end() && (*it)->m_serial == serial ? *it : nullptr;
}

void TPlusDocument::SetSelection(TPlusPos anchor, TPlusPos caret)
{
    const TPlusSelection selection = Clamped({anchor, caret});
    if (m_opDepth == 0)
        m_undo.Seal();
    if (selection == m_selection)
        return;
    TPlusOperationScope operation(*this);
    m_selection = selection;
}

void TPlusDocument::ChangeAttributes(qsizetype par, const std::function<void(TParAttributes&)>& change)
{
    CheckPar(par);
    TParAttributes attributes = m_buffer.ReadSlot(par, &TParagraphBlock::Attributes);
    const TParAttributes before = attributes;
    change(attributes);
    if (attributes == before)
        return;
    m_buffer.WriteSlot(par, attributes, &TParagraphBlock::Attributes, &TParagraphBlock::SetAttributes);
    Notify([&](IPlusDocumentListener& l) { l.DocumentAttributesChanged(*this, par, par); });
}

TPlusColor TPlusDocument::ParBackground(qsizetype par) const
{
    CheckPar(par);
    return m_buffer.ReadSlot(par, &TParagraphBlock::Attributes).Background;
}

void TPlusDocument::SetParBackground(qsizetype par, TPlusColor color)
{
    ChangeAttributes(par, [color](TParAttributes& a) { a.Background = PlusIsNoColor(color) ? pcNoColor : color; });
}

TPlusColor TPlusDocument::ParForeground(qsizetype par) const
{
    CheckPar(par);
    return m_buffer.ReadSlot(par, &TParagraphBlock::Attributes).Foreground;
}

void TPlusDocument::SetParForeground(qsizetype par, TPlusColor color)
{
    ChangeAttributes(par, [color](TParAttributes& a) { a.Foreground = PlusIsNoColor(color) ? pcNoColor : color; });
}

void TPlusDocument::SetParIndents(qsizetype first, qsizetype last, qint32 leftChars, qint32 rightChars)
{
    CheckPar(first);
    CheckPar(last);
    for (qsizetype par = first; par <= last; ++par)
        ChangeAttributes(par, [=](TParAttributes& a) {
            a.LeftIndent = leftChars;
            a.RightIndent = rightChars;
        });
}

qint32 TPlusDocument::ParLeftIndent(qsizetype par) const
{
    CheckPar(par);
    return m_buffer.ReadSlot(par, &TParagraphBlock::Attributes).LeftIndent;
}

qint32 TPlusDocument::ParRightIndent(qsizetype par) const
{
    CheckPar(par);
    return m_buffer.ReadSlot(par, &TParagraphBlock::Attributes).RightIndent;
}

bool TPlusDocument::ParHidden(qsizetype par) const
{
    CheckPar(par);
    return m_buffer.ReadSlot(par, &TParagraphBlock::Flags) & pfHidden;
}

void TPlusDocument::SetParHidden(qsizetype par, bool hidden)
{
    SetParsHidden(par, par, hidden);
}

void TPlusDocument::SetParsHidden(qsizetype first, qsizetype last, bool hidden)
{
    CheckPar(first);
    CheckPar(last);
    qsizetype changedFirst = -1;
    qsizetype changedLast = -1;
    for (qsizetype par = first; par <= last; ++par) {
        const quint8 flags = m_buffer.ReadSlot(par, &TParagraphBlock::Flags);
        const quint8 wanted = hidden ? quint8(flags | pfHidden) : quint8(flags & ~pfHidden);
        if (wanted == flags)
            continue;
        m_buffer.WriteSlot(par, wanted, &TParagraphBlock::Flags, &TParagraphBlock::SetFlags);
        if (changedFirst < 0)
            changedFirst = par;
        changedLast = par;
    }
    if (changedFirst >= 0)
        Notify([&](IPlusDocumentListener& l) { l.DocumentAttributesChanged(*this, changedFirst, changedLast); });
}

quint32 TPlusDocument::ParState(qsizetype par) const
{
    CheckPar(par);
    return m_buffer.ReadSlot(par, &TParagraphBlock::State);
}

void TPlusDocument::SetParState(qsizetype par, quint32 state)
{
    CheckPar(par);
    m_buffer.WriteSlot(par, state, &TParagraphBlock::State, &TParagraphBlock::SetState);
}

quint32 TPlusDocument::ParFoldData(qsizetype par) const
{
    CheckPar(par);
    return m_buffer.ReadSlot(par, &TParagraphBlock::Fold);
}

void TPlusDocument::SetParFoldData(qsizetype par, quint32 data)
{
    CheckPar(par);
    m_buffer.WriteSlot(par, data, &TParagraphBlock::Fold, &TParagraphBlock::SetFold);
}

TPlusSnapshot TPlusDocument::Snapshot() const
{
    return TPlusSnapshot(m_buffer, m_lineBreak, m_changeCount);
}

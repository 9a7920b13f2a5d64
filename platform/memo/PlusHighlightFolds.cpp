// Fold data of the highlight engine: the levels of each paragraph, collapsing
// and expanding blocks, and showing again what a vanished block hid.
//
// A paragraph's fold slot packs, besides a "known" bit, the number of
// collapsible runs open at its start, at its end and the fewest on the way,
// and one collapsed bit per level for the blocks that start on it and are
// still open at its end (levels Low+1..End). The levels come from every scan
// that learns the paragraph's end state; the collapsed bits are the user's
// and survive those scans as long as their block still starts there.

#include "platform/memo/PlusHighlightEngine.h"

#include "platform/memo/PlusAnchor.h"

#include <algorithm>

namespace {

constexpr quint32 kKnown = 0x80000000u;

struct TRawFold {
    int Start = 0;
    int End = 0;
    int Low = 0;
    quint32 Collapsed = 0; // bit L-1 for level L
};

quint32 Pack(const TRawFold& raw)
{
    return kKnown | quint32(raw.Start) | quint32(raw.End) << 5 | quint32(raw.Low) << 10 | (raw.Collapsed & 0x7FFF) << 15;
}

TRawFold Unpack(quint32 slot)
{
    if (!(slot & kKnown))
        return {};
    return {int(slot & 31), int(slot >> 5 & 31), int(slot >> 10 & 31), slot >> 15 & 0x7FFF};
}

quint32 Bit(int level)
{
    return level >= 1 && level <= 15 ? 1u << (level - 1) : 0;
}

// The levels of the blocks that start on a paragraph and stay open.
quint32 StartingMask(const TRawFold& raw)
{
    quint32 mask = 0;
    for (int level = raw.Low + 1; level <= raw.End; ++level)
        mask |= Bit(level);
    return mask;
}

int LowestLevel(quint32 bits)
{
    for (int level = 1; level <= 15; ++level)
        if (bits & Bit(level))
            return level;
    return 0;
}

} // namespace

quint32 TPlusHighlightEngine::RawFold(qsizetype par)
{
    ScanDirty(par + 1);
    quint32 slot = m_document.ParFoldData(par);
    if (!(slot & kKnown) && m_folding && !m_scanning) {
        Step(par, m_document.ParagraphView(par), StartNodeOf(par), false);
        WriteFold(par, slot);
        slot = m_document.ParFoldData(par);
    }
    return slot;
}

void TPlusHighlightEngine::WriteFold(qsizetype par, quint32 old)
{
    TRawFold raw;
    raw.Start = std::min(m_context.StartFoldDepth(), 31);
    raw.End = std::min(m_context.EndFoldDepth(), 31);
    raw.Low = std::min(m_context.LowFoldDepth(), 31);
    const quint32 collapsed = Unpack(old).Collapsed;
    raw.Collapsed = collapsed & StartingMask(raw);
    if (raw.Collapsed != collapsed)
        m_reveal.push_back(par);
    const quint32 packed = m_folding || raw.Collapsed ? Pack(raw) : 0;
    if (packed != old)
        m_document.SetParFoldData(par, packed);
}

TPlusFoldInfo TPlusHighlightEngine::FoldInfo(qsizetype par)
{
    if (!m_folding || par < 0 || par >= m_document.ParagraphCount())
        return {};
    const TRawFold raw = Unpack(RawFold(par));
    TPlusFoldInfo info;
    if (raw.End > raw.Low) {
        // Blocks start here: signs for levels Low+1..End, cut at the first
        // collapsed one, which hides the deeper ones.
        info.S = raw.Low;
        info.E = info.D = raw.End;
        const int collapsed = LowestLevel(raw.Collapsed & StartingMask(raw));
        if (collapsed > 0) {
            info.E = info.D = collapsed;
            info.Collapsed = true;
        }
    } else {
        info.S = raw.Start;
        info.E = raw.End;
        info.D = raw.Start;
    }
    return info;
}

bool TPlusHighlightEngine::IsCollapsed(qsizetype par, int level)
{
    if (!m_folding || par < 0 || par >= m_document.ParagraphCount())
        return false;
    return Unpack(RawFold(par)).Collapsed & Bit(level);
}

qsizetype TPlusHighlightEngine::BlockEnd(qsizetype par, int level)
{
    const qsizetype count = m_document.ParagraphCount();
    for (qsizetype q = par + 1; q < count; ++q)
        if (Unpack(RawFold(q)).Low < level)
            return q;
    return count - 1;
}

// The last paragraph a collapsed block hides: through the one it ends in,
// unless that one starts another block, whose sign stays in view.
qsizetype TPlusHighlightEngine::HideEnd(qsizetype par, int level)
{
    const qsizetype end = BlockEnd(par, level);
    const TRawFold raw = Unpack(RawFold(end));
    return raw.Low < level && raw.End > raw.Low ? end - 1 : end;
}

bool TPlusHighlightEngine::Collapse(qsizetype par, int level)
{
    if (!m_folding || par < 0 || par >= m_document.ParagraphCount())
        return false;
    TRawFold raw = Unpack(RawFold(par));
    if (!(StartingMask(raw) & Bit(level)))
        return false;
    if (!(raw.Collapsed & Bit(level))) {
        raw.Collapsed |= Bit(level);
        m_document.SetParFoldData(par, Pack(raw));
        const qsizetype last = HideEnd(par, level);
        if (last > par)
            m_document.SetParsHidden(par + 1, last, true);
        if (m_sink)
            m_sink->StylesChanged(par, par);
    }
    return true;
}

bool TPlusHighlightEngine::Expand(qsizetype par, int level)
{
    if (!m_folding || par < 0 || par >= m_document.ParagraphCount())
        return false;
    TRawFold raw = Unpack(RawFold(par));
    if (!(raw.Collapsed & Bit(level)))
        return false;
    raw.Collapsed &= ~Bit(level);
    m_document.SetParFoldData(par, Pack(raw));
    // A block further out that is still collapsed hides everything anyway.
    const bool stillHidden =
        m_document.ParHidden(par) || (raw.Collapsed & StartingMask(raw) & (Bit(level) - 1)) != 0;
    if (!stillHidden) {
        const qsizetype last = HideEnd(par, level);
        if (last > par) {
            m_document.SetParsHidden(par + 1, last, false);
            Refold(par, last);
        }
    }
    if (m_sink)
        m_sink->StylesChanged(par, par);
    return true;
}

// Hides again what the collapsed blocks starting in first..last hide.
void TPlusHighlightEngine::Refold(qsizetype first, qsizetype last)
{
    for (qsizetype q = first; q <= last;) {
        const TRawFold raw = Unpack(RawFold(q));
        const int level = LowestLevel(raw.Collapsed & StartingMask(raw));
        if (level == 0) {
            ++q;
            continue;
        }
        const qsizetype end = HideEnd(q, level);
        if (end > q)
            m_document.SetParsHidden(q + 1, end, true);
        q = std::max(end, q) + 1;
    }
}

void TPlusHighlightEngine::ExpandToShow(qsizetype par)
{
    const qsizetype count = m_document.ParagraphCount();
    if (par < 0 || par >= count)
        return;
    while (m_document.ParHidden(par)) {
        qsizetype q = par - 1;
        while (q >= 0 && m_document.ParHidden(q))
            --q;
        const TRawFold raw = q >= 0 && m_folding ? Unpack(RawFold(q)) : TRawFold{};
        const int level = LowestLevel(raw.Collapsed & StartingMask(raw));
        if (level == 0 || !Expand(q, level)) {
            // Hidden by nothing we know of: shown as it is.
            m_document.SetParsHidden(std::max<qsizetype>(q + 1, 0), par, false);
            return;
        }
    }
}

QString TPlusHighlightEngine::HiddenText(qsizetype par, qsizetype maxParagraphs) const
{
    QString text;
    const qsizetype count = m_document.ParagraphCount();
    qsizetype taken = 0;
    for (qsizetype q = par + 1; q < count && m_document.ParHidden(q); ++q) {
        if (maxParagraphs >= 0 && taken++ >= maxParagraphs)
            break;
        text += u'\r';
        text += m_document.ParagraphView(q);
    }
    return text;
}

QString TPlusHighlightEngine::HiddenText(const TPlusAnchor& anchor, qsizetype maxParagraphs) const
{
    if (anchor.Document() != &m_document)
        return {};
    return HiddenText(anchor.Par(), maxParagraphs);
}

void TPlusHighlightEngine::ApplyReveals()
{
    if (m_reveal.empty() || m_scanning)
        return;
    std::vector<qsizetype> pars = std::exchange(m_reveal, {});
    std::sort(pars.begin(), pars.end());
    pars.erase(std::unique(pars.begin(), pars.end()), pars.end());
    const qsizetype count = m_document.ParagraphCount();
    for (qsizetype par : pars) {
        if (par < 0 || par >= count || m_document.ParHidden(par))
            continue;
        // What follows it hidden was its vanished block's.
        qsizetype last = par;
        while (last + 1 < count && m_document.ParHidden(last + 1))
            ++last;
        if (last > par) {
            m_document.SetParsHidden(par + 1, last, false);
            Refold(par, last);
        }
    }
}

void TPlusHighlightEngine::ClearFolds()
{
    const qsizetype count = m_document.ParagraphCount();
    bool hidden = false;
    for (qsizetype par = 0; par < count; ++par) {
        if (m_document.ParFoldData(par) != 0)
            m_document.SetParFoldData(par, 0);
        hidden = hidden || m_document.ParHidden(par);
    }
    if (hidden)
        m_document.SetParsHidden(0, count - 1, false);
    m_reveal.clear();
}

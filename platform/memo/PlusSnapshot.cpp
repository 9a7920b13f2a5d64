/*
 * Captures a buffer's blocks with running totals of paragraphs and text units, so that paragraph
 * numbers, positions and text offsets can be converted by binary search over the blocks. The unit
 * totals leave out line breaks, so each conversion adds one break length for every paragraph
 * before the place.
 */
#include "platform/memo/PlusSnapshot.h"

#include <algorithm>

TPlusSnapshot::TPlusSnapshot() : TPlusSnapshot(TParagraphBuffer(), pbCRLF, 0) {}

TPlusSnapshot::TPlusSnapshot(const TParagraphBuffer& buffer, TPlusLineBreak lineBreak, qint64 revision)
{
    auto data = std::make_shared<TData>();
    data->Blocks = buffer.Blocks();
    // One entry more than there are blocks, for the closing totals: blocks of 3 and 2 paragraphs
    // give 0, 3, 5.
    data->FirstPar.reserve(data->Blocks.size() + 1);
    data->UnitsBefore.reserve(data->Blocks.size() + 1);
    qsizetype count = 0;
    qsizetype units = 0;
    for (const TBlockRef& block : data->Blocks) {
        data->FirstPar.push_back(count);
        data->UnitsBefore.push_back(units);
        count += block->Count();
        units += block->Units();
    }
    data->FirstPar.push_back(count);
    data->UnitsBefore.push_back(units);
    data->Count = count;
    data->Units = units;
    data->LineBreak = lineBreak;
    data->Revision = revision;
    d = std::move(data);
}

qsizetype TPlusSnapshot::BlockOf(qsizetype par) const
{
    // The closing total is left out of the search, so a number past the end gives the last block.
    // A negative one would give -1, so callers check or clamp first.
    return qsizetype(std::upper_bound(d->FirstPar.begin(), d->FirstPar.end() - 1, par) - d->FirstPar.begin()) - 1;
}

QStringView TPlusSnapshot::Paragraph(qsizetype par) const
{
    if (par < 0 || par >= d->Count)
        throw EPlusRangeError("paragraph out of range");
    const qsizetype b = BlockOf(par);
    return d->Blocks[size_t(b)]->Paragraph(par - d->FirstPar[size_t(b)]);
}

void TPlusSnapshot::ForEachParagraph(const std::function<bool(qsizetype, QStringView)>& visit) const
{
    qsizetype par = 0;
    for (const TBlockRef& block : d->Blocks)
        for (qsizetype i = 0; i < block->Count(); ++i)
            if (!visit(par++, block->Paragraph(i)))
                return;
}

QString TPlusSnapshot::Text() const
{
    QString text;
    text.reserve(TextLength());
    const QStringView lineBreak = LineBreakText();
    ForEachParagraph([&](qsizetype par, QStringView paragraph) {
        // Breaks go between paragraphs only, so none follows the last.
        if (par > 0)
            text.append(lineBreak);
        text.append(paragraph);
        return true;
    });
    return text;
}

qsizetype TPlusSnapshot::OffsetOf(TPlusPos pos) const
{
    const qsizetype b = BlockOf(std::clamp<qsizetype>(pos.Par, 0, d->Count - 1));
    const TParagraphBlock& block = *d->Blocks[size_t(b)];
    const qsizetype i = std::clamp<qsizetype>(pos.Par, 0, d->Count - 1) - d->FirstPar[size_t(b)];
    const qsizetype col = std::clamp<qsizetype>(pos.Col, 0, block.Length(i));
    // With 20 units and 3 paragraphs before the block, paragraph 1 starting at unit 4 in it, a
    // break of 2 and column 5, this is 20 + 4 + 4 * 2 + 5 = 37.
    return d->UnitsBefore[size_t(b)] + block.Start(i) + (d->FirstPar[size_t(b)] + i) * BreakLength() + col;
}

TPlusPos TPlusSnapshot::PositionOf(qsizetype offset) const
{
    const int breakLength = BreakLength();
    offset = std::clamp<qsizetype>(offset, 0, TextLength());
    // The last block that starts at or before offset.
    qsizetype lo = 0;
    qsizetype hi = qsizetype(d->Blocks.size()) - 1;
    while (lo < hi) {
        // Rounded up so that lo = mid always advances; rounded down, lo 0 and hi 1 would loop
        // forever.
        const qsizetype mid = (lo + hi + 1) / 2;
        if (d->UnitsBefore[size_t(mid)] + d->FirstPar[size_t(mid)] * breakLength <= offset)
            lo = mid;
        else
            hi = mid - 1;
    }
    const TParagraphBlock& block = *d->Blocks[size_t(lo)];
    // Still counts the breaks inside the block, which is why PositionAt is given their length:
    // offset 37 from above becomes 37 - 20 - 3 * 2 = 11.
    const qsizetype local = offset - d->UnitsBefore[size_t(lo)] - d->FirstPar[size_t(lo)] * breakLength;
    const TPlusPos at = block.PositionAt(local, breakLength);
    return {d->FirstPar[size_t(lo)] + at.Par, at.Col};
}

#pragma once
// An unchanging copy of a document's text for workers: the save, the bracket
// match. Taking one costs O(blocks): it shares the document's blocks, and the
// document copies a block only when it changes one that a snapshot holds.
// Everything here may be read from any thread, and a snapshot may be copied
// and dropped there too.

#include "platform/memo/ParagraphBuffer.h"
#include "platform/memo/PlusTypes.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <vector>

class TPlusSnapshot
{
public:
    // An empty text: one empty paragraph.
    TPlusSnapshot();
    TPlusSnapshot(const TParagraphBuffer& buffer, TPlusLineBreak lineBreak, qint64 revision);

    qsizetype ParagraphCount() const { return d->Count; }
    // Valid as long as this snapshot or a copy of it lives.
    QStringView Paragraph(qsizetype par) const;
    // The paragraph lengths summed (the text without its breaks).
    qsizetype ContentLength() const { return d->Units; }
    // The length of Text(): paragraphs and the breaks between them.
    qsizetype TextLength() const { return d->Units + (d->Count - 1) * BreakLength(); }
    TPlusLineBreak LineBreak() const { return d->LineBreak; }
    QStringView LineBreakText() const { return PlusLineBreakText(d->LineBreak); }
    // The document's change count when the snapshot was taken.
    qint64 Revision() const { return d->Revision; }

    // Calls visit(index, text) for each paragraph in order until it returns false.
    void ForEachParagraph(const std::function<bool(qsizetype, QStringView)>& visit) const;
    QString Text() const;

    // As the document's: offsets count each break with the line-break length.
    qsizetype OffsetOf(TPlusPos pos) const;
    TPlusPos PositionOf(qsizetype offset) const;

private:
    struct TData {
        std::vector<TBlockRef> Blocks;
        std::vector<qsizetype> FirstPar; // of each block, and the count at the end
        std::vector<qsizetype> UnitsBefore; // of each block, and the total at the end
        qsizetype Count = 1;
        qsizetype Units = 0;
        TPlusLineBreak LineBreak = pbCRLF;
        qint64 Revision = 0;
    };

    int BreakLength() const { return PlusLineBreakLength(d->LineBreak); }
    qsizetype BlockOf(qsizetype par) const;

    std::shared_ptr<const TData> d;
};

#pragma once
// One change of a document's text, in the form everything that follows the
// text sees it: anchors, the caret, listeners and the revision log.
//
// Every change is "replace the text from From to OldEnd by text that ends at
// NewEnd". A position before From stays; one inside the replaced text goes to
// From, the nearest place that survives; one at or after OldEnd moves with the
// text behind it. At a pure insertion point a position stays before the new
// text, unless its owner asked to move on insert, or whole paragraphs were
// inserted in front of its paragraph (IdentityFromEnd): then the paragraph,
// and what is anchored at its start, moves down with its text.

#include "platform/memo/PlusTypes.h"

#include <deque>

struct TPlusEdit {
    TPlusPos From;
    TPlusPos OldEnd;
    TPlusPos NewEnd;
    // The paragraph at OldEnd.Par lives on at NewEnd.Par (its slots went
    // there); otherwise the paragraph at From.Par lives on at From.Par.
    bool IdentityFromEnd = false;
    // The document's change count after this change.
    qint64 Revision = 0;

    qsizetype RemovedParagraphs() const { return OldEnd.Par - From.Par; }
    qsizetype InsertedParagraphs() const { return NewEnd.Par - From.Par; }
};

TPlusPos PlusMapPosition(TPlusPos pos, const TPlusEdit& edit, bool moveOnInsert = false);

// Where text inserted at from ends; its breaks are single "\n" (the form the
// undo history keeps).
TPlusPos PlusEndOfText(TPlusPos from, QStringView text);

// The latest changes of a document, so that a result a worker computed on an
// older snapshot (a bracket, a find hit) can be carried over to the text as it
// is now. Holds a bounded number of changes; older revisions cannot be mapped.
class TPlusEditLog
{
public:
    explicit TPlusEditLog(qsizetype capacity = 4096) : m_capacity(capacity) {}

    void Add(const TPlusEdit& edit);
    // Forgets everything: the text was replaced as a whole.
    void Reset(qint64 revision);

    // Maps pos from the text at revision to the text now; false when the log
    // no longer reaches back that far (pos is then unchanged).
    bool Map(TPlusPos& pos, qint64 revision) const;

private:
    qsizetype m_capacity;
    std::deque<TPlusEdit> m_edits;
    qint64 m_oldest = 0; // the earliest revision Map can start from
};

#pragma once
// A position in a document that follows its edits: bookmarks, the gutter's
// and the fold handler's working positions. The owner creates and frees it;
// the document moves it on every change (see PlusEdit.h for the rules) and
// forgets it when it goes. An anchor whose paragraph is deleted lands on the
// nearest surviving position.
//
// Each anchor has a serial number, never given to another in the process:
// what outlives an anchor (the undo history's records of where it was) names
// it by its serial, never by its address, which a new anchor may get once it
// is freed. A document keeps its anchors in the order they were made, so by
// ascending serial.

#include "platform/memo/PlusTypes.h"

class TPlusDocument;

class TPlusAnchor
{
public:
    // Throws EPlusRangeError for a position beyond the text: an anchor never
    // silently lands somewhere else than asked.
    TPlusAnchor(TPlusDocument& document, TPlusPos pos, bool moveOnInsert = false);
    TPlusAnchor(TPlusDocument& document, qsizetype offset, bool moveOnInsert = false);
    ~TPlusAnchor();
    TPlusAnchor(const TPlusAnchor&) = delete;
    TPlusAnchor& operator=(const TPlusAnchor&) = delete;

    // nullptr once the document is gone.
    TPlusDocument* Document() const { return m_document; }

    TPlusPos Pos() const { return m_pos; }
    qsizetype Par() const { return m_pos.Par; }
    qsizetype Col() const { return m_pos.Col; }
    qsizetype Offset() const;
    // The display line: the paragraph unless the document's owner maps
    // paragraphs to display lines (word wrap).
    qsizetype Line() const;

    // Throw EPlusRangeError as the constructors do.
    void SetPos(TPlusPos pos);
    void SetOffset(qsizetype offset);

    // Whether text inserted exactly at the anchor goes before it.
    bool MoveOnInsert() const { return m_moveOnInsert; }

    quint64 Serial() const { return m_serial; }

private:
    friend class TPlusDocument;

    const quint64 m_serial;
    TPlusDocument* m_document;
    TPlusPos m_pos;
    bool m_moveOnInsert;
};

#pragma once
// A position in a memo's text that reads characters across paragraphs and
// reports the highlighter run at it. Highlighter hooks get one at the start
// and one at the end of what was found.
//
// A value type: it does not follow edits (an anchor does). Between two
// paragraphs lies the document's line break, which counts its length in
// offsets, so Ch() at a paragraph end reads the break's first character and
// Forward(1) steps into it. Positions inside a two-character break report the
// end of the paragraph before it as their column, as offsets do.

#include "platform/memo/PlusHighlightTypes.h"

#include <QChar>
#include <QString>
#include <QStringView>

class TPlusDocument;
class TPlusHighlightEngine;
class TPlusScanContext;

class TPlusNavigator
{
public:
    TPlusNavigator() = default;
    // A position outside the text is clamped into it.
    TPlusNavigator(const TPlusDocument& document, TPlusPos pos, TPlusHighlightEngine* engine = nullptr);
    TPlusNavigator(const TPlusDocument& document, qsizetype offset, TPlusHighlightEngine* engine = nullptr);
    // On the paragraph a scan is working on: Run() there answers from the runs
    // the scan has made so far.
    TPlusNavigator(const TPlusScanContext& context, qsizetype col);

    const TPlusDocument* Document() const { return m_document; }
    qsizetype Par() const { return m_par; }
    qsizetype Col() const { return m_col; }
    TPlusPos Pos() const { return {m_par, m_col}; }
    qsizetype Offset() const;
    // Units into the line break after the paragraph (0 unless in the break).
    int InBreak() const { return m_inBreak; }

    void SetPos(TPlusPos pos);
    void SetOffset(qsizetype offset);
    // Within the current paragraph, clamped to it.
    void SetCol(qsizetype col);

    // The character at the position: a line-break character between
    // paragraphs, QChar(0) at the end of the text.
    QChar Ch() const;
    // The character k units ahead (behind when negative), QChar(0) outside the text.
    QChar Peek(qsizetype k) const;
    // Move n units; false when the text's end (start) stopped the move early.
    bool Forward(qsizetype n = 1);
    bool Backward(qsizetype n = 1);
    void ParStart();
    void ParEnd();
    bool AtParStart() const { return m_col == 0 && m_inBreak == 0; }
    bool AtParEnd() const { return m_col >= ParText().size(); }
    bool AtTextEnd() const;

    // The current paragraph's text.
    QStringView ParText() const;
    // Columns from..to of the current paragraph in upper case, unit by unit:
    // same length, same positions.
    QString UpperText(qsizetype from, qsizetype to) const;

    // The run at the position (the character at it; at a paragraph end the
    // run that holds its last character).
    TPlusRun Run() const;

private:
    qsizetype ParCount() const;
    int BreakLength() const;

    const TPlusDocument* m_document = nullptr;
    TPlusHighlightEngine* m_engine = nullptr;
    const TPlusScanContext* m_context = nullptr;
    qsizetype m_par = 0;
    qsizetype m_col = 0;
    int m_inBreak = 0;
};

// Text in upper case unit by unit, as keys are compared without case.
QString PlusUpperText(QStringView text);

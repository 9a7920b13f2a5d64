#pragma once

#include "core/codec/BrnStreamer.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// A plain list of paragraphs with a line-break kind: the smallest document the
// codec can load into and save from. The text of all paragraphs is kept back to
// back in one string, so that a large file costs little beyond its UTF-16 size.
// Always holds at least one paragraph.
class TParagraphList : public IBrnTextTarget, public IBrnTextSource
{
public:
    TParagraphList();
    explicit TParagraphList(const QStringList& paragraphs, int lineBreakKind = lbWindows);

    qsizetype Count() const { return qsizetype(m_starts.size()) - 1; }
    QStringView At(qsizetype index) const
    {
        return QStringView(m_text).mid(m_starts[index], m_starts[index + 1] - m_starts[index]);
    }
    QStringList ToStringList() const;

    // Replaces the paragraphs with the text split at CR LF, CR and LF; a break at
    // the end leaves an empty last paragraph.
    void SetText(QStringView text);
    // The paragraphs joined by the line break, none after the last.
    QString Text() const;

    int LineBreak() const { return m_lineBreak; }
    void SetLineBreak(int kind) { m_lineBreak = kind; }

    // IBrnTextTarget
    void BeginText(qsizetype sizeHint) override;
    void AppendText(QStringView piece) override;
    void EndText(bool complete) override;

    // IBrnTextSource
    qsizetype ParagraphCount() const override { return Count(); }
    void ForEachParagraph(const std::function<bool(qsizetype, QStringView)>& visit) const override;
    qsizetype TextLength() const override { return m_text.size(); }
    int LineBreakKind() const override { return m_lineBreak; }

private:
    void Clear();

    QString m_text;
    std::vector<qsizetype> m_starts; // one more than the paragraphs: the last is the end
    int m_lineBreak = lbWindows;
    bool m_pendingCR = false; // the last piece ended in CR; an LF next belongs to it
};

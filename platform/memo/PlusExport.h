#pragma once
// HTML and RTF export of a memo: the final runs of every paragraph (see
// PlusStyledText.h) written with the memo's fonts and colours. One exporter
// serves both memo kinds; the text is Unicode either way.
//
// Text is escaped for its format: HTML gets & < > " as entities; RTF gets
// \ { } escaped and everything outside ASCII as \uN? (N the signed UTF-16
// unit), so the file is plain ASCII whatever the text holds.

#include "platform/memo/PlusTypes.h"

#include <QByteArray>
#include <QString>

class TCustomPlusMemo;
struct TPlusStyledParagraph;

class TPlusExporter
{
public:
    virtual ~TPlusExporter() = default;

    // The document's title (the file name, or the page's display name).
    QString Title;
    // The paragraph colour that marks the caret's line on screen: no part of
    // the text, so a paragraph of that colour goes out without it. No colour
    // (the default) writes every paragraph's colour.
    TPlusColor CaretLineColor = pcNoColor;

    // The whole document in the exporter's format.
    virtual QByteArray Export(TCustomPlusMemo& memo) const = 0;
    // Writes the export to a file, whole or not at all; false with the reason
    // in error when it cannot be written.
    bool SaveToFile(TCustomPlusMemo& memo, const QString& path, QString* error = nullptr) const;

protected:
    // The paragraph's own colour, none for the caret line's mark.
    TPlusColor BandOf(const TPlusStyledParagraph& paragraph) const;
};

class TPlusHTMLExporter : public TPlusExporter
{
public:
    // UTF-8: a page with the text in a <pre> block and one style class per
    // look that occurs.
    QByteArray Export(TCustomPlusMemo& memo) const override;

    // & < > " as entities.
    static QString Escape(QStringView text);
};

class TPlusRTFExporter : public TPlusExporter
{
public:
    QByteArray Export(TCustomPlusMemo& memo) const override;

    // \ { } escaped, tabs as \tab, other units outside printable ASCII as \uN?.
    static QByteArray Escape(QStringView text);
};

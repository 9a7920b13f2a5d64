#pragma once
// What a PDF written by Qt draws, for tests that print: the content streams
// of its pages, inflated.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

// Every compressed stream that sets a page matrix and draws text or fills a
// shape, in file order; empty when the file cannot be read.
inline QList<QByteArray> PdfPageContents(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray pdf = file.readAll();
    QList<QByteArray> contents;
    for (qsizetype at = 0; (at = pdf.indexOf("stream", at)) >= 0;) {
        const qsizetype start = pdf.indexOf('\n', at) + 1;
        const qsizetype end = pdf.indexOf("endstream", start);
        if (start <= 0 || end < 0)
            break;
        at = end + 9;
        const qsizetype object = pdf.lastIndexOf(" obj", start);
        if (object < 0 || !pdf.mid(object, start - object).contains("/FlateDecode"))
            continue;
        // qUncompress wants the size up front; it grows a buffer that is short.
        QByteArray deflated = pdf.mid(start, end - start);
        const quint32 hint = quint32(deflated.size()) * 8;
        deflated.prepend(char(hint & 0xFF))
            .prepend(char((hint >> 8) & 0xFF))
            .prepend(char((hint >> 16) & 0xFF))
            .prepend(char(hint >> 24));
        const QByteArray text = qUncompress(deflated);
        if (text.contains(" cm\n") && (text.contains(" Tf") || text.contains(" re\n")))
            contents << text;
    }
    return contents;
}

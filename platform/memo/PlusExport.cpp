/*
 * Turns a memo's text into a complete HTML page or RTF document. Both exporters visit the styled
 * paragraphs with a lambda that appends to a body string and, on the way, registers looks or
 * colours in a table numbered by first appearance. The style sheet or colour table has to stand
 * before the text that refers to it, so the body is built first and the head is put together
 * afterwards. Saving works for either format through the virtual Export.
 */
#include "platform/memo/PlusExport.h"

#include "platform/memo/PlusMemo.h"
#include "platform/memo/PlusStyledText.h"
#include "platform/posix/WholeFile.h"
#include "platform/ui/Colors.h"


#include <algorithm>
#include <cmath>
#include <vector>

bool TPlusExporter::SaveToFile(TCustomPlusMemo& memo, const QString& path, QString* error) const
{
    const QByteArray data = Export(memo);
    return WriteWholeFile(path, data, error);
}

TPlusColor TPlusExporter::BandOf(const TPlusStyledParagraph& paragraph) const
{
    // The match is by colour value alone, so a paragraph that has this very background for another
    // reason loses its band too.
    const bool caretLine = !PlusIsNoColor(CaretLineColor) && paragraph.Background == CaretLineColor;
    return caretLine ? pcNoColor : paragraph.Background;
}

// --- HTML -------------------------------------------------------------------

namespace {

QString CssColor(TPlusColor color)
{
    // An empty string stands for "no valid colour"; callers test for it and leave the rule out, so
    // the surrounding colour shows.
    const QColor c = ColorToQColor(color);
    return c.isValid() ? c.name() : QString();
}

// A font family as a CSS string that no name can break out of.
QString CssFamily(const QFont& font)
{
    QString quoted;
    for (QChar c : font.family()) {
        // A CSS escape is a backslash, the code in hex and a space that ends it, so that a hex
        // digit following in the name is not read as part of the code. An apostrophe becomes \27
        // and a space.
        if (c == u'\\' || c == u'\'' || c == u'<' || c == u'>' || c == u'&' || c.unicode() < 32)
            quoted += QStringLiteral("\\%1 ").arg(uint(c.unicode()), 0, 16);
        else
            quoted += c;
    }
    return u'\'' + quoted + u'\'';
}

QString CssOf(const TPlusLook& look, const QFont& altFont)
{
    QStringList rules;
    if (look.Style & psBold)
        rules << QStringLiteral("font-weight: bold");
    if (look.Style & psItalic)
        rules << QStringLiteral("font-style: italic");
    if (look.Style & psUnderline)
        rules << QStringLiteral("text-decoration: underline");
    // Family and size are both written, because the rule for the whole text block sets those of
    // the memo's main font.
    if (look.AltFont()) {
        rules << QStringLiteral("font-family: %1, monospace").arg(CssFamily(altFont));
        rules << QStringLiteral("font-size: %1pt").arg(PlusFontPoints(altFont));
    }
    if (const QString c = CssColor(look.Foreground); !c.isEmpty())
        rules << QStringLiteral("color: ") + c;
    if (const QString c = CssColor(look.Background); !c.isEmpty())
        rules << QStringLiteral("background-color: ") + c;
    return rules.join(QStringLiteral("; "));
}

} // namespace

// Works through the text once, unit by unit, so the ampersand of an entity just written is not
// escaped again.
QString TPlusHTMLExporter::Escape(QStringView text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            escaped += QStringLiteral("&amp;");
            break;
        case u'<':
            escaped += QStringLiteral("&lt;");
            break;
        case u'>':
            escaped += QStringLiteral("&gt;");
            break;
        case u'"':
            escaped += QStringLiteral("&quot;");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QByteArray TPlusHTMLExporter::Export(TCustomPlusMemo& memo) const
{
    // One class per look that occurs, numbered in order of appearance.
    std::vector<TPlusLook> looks;
    // Numbers count from 1, so looks[0] is class s1; the style sheet loop below adds 1 to its
    // index to match.
    auto classOf = [&](const TPlusLook& look) {
        const auto it = std::find(looks.begin(), looks.end(), look);
        if (it != looks.end())
            return int(it - looks.begin()) + 1;
        looks.push_back(look);
        return int(looks.size());
    };

    QString body;
    bool firstParagraph = true;
    PlusVisitStyledText(memo, 0, memo.ParagraphCount() - 1, [&](const TPlusStyledParagraph& paragraph) {
        // The break goes before every paragraph but the first, so the text gains no line at its
        // end.
        if (!firstParagraph)
            body += u'\n';
        firstParagraph = false;
        // The band encloses all spans of the paragraph; a span with a background of its own lies
        // inside it and paints over it.
        const QString band = CssColor(BandOf(paragraph));
        if (!band.isEmpty())
            body += QStringLiteral("<span style=\"background-color: %1\">").arg(band);
        for (const TPlusSpan& span : paragraph.Spans) {
            // A default look inherits everything from the enclosing elements, so it needs no
            // element and uses up no class number.
            if (span.Look == TPlusLook{}) {
                body += Escape(span.Text);
                continue;
            }
            body += QStringLiteral("<span class=\"s%1\">").arg(classOf(span.Look));
            body += Escape(span.Text);
            body += QStringLiteral("</span>");
        }
        if (!band.isEmpty())
            body += QStringLiteral("</span>");
        return true;
    });

    QString page;
    page += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n");
    page += QStringLiteral("<title>%1</title>\n<style>\n").arg(Escape(Title));
    QStringList bodyRules;
    if (const QString c = CssColor(memo.FontColor()); !c.isEmpty())
        bodyRules << QStringLiteral("color: ") + c;
    if (const QString c = CssColor(memo.Color()); !c.isEmpty())
        bodyRules << QStringLiteral("background-color: ") + c;
    page += QStringLiteral("body { %1 }\n").arg(bodyRules.join(QStringLiteral("; ")));
    page += QStringLiteral("pre { font-family: %1, monospace; font-size: %2pt; tab-size: %3; }\n")
                .arg(CssFamily(memo.Font()))
                .arg(PlusFontPoints(memo.Font()))
                .arg(memo.TabStops());
    for (size_t i = 0; i < looks.size(); ++i)
        page += QStringLiteral(".s%1 { %2 }\n").arg(i + 1).arg(CssOf(looks[i], memo.AltFont()));
    // A line break right after <pre> is dropped by readers: this one, so that
    // an empty first paragraph keeps its line.
    page += QStringLiteral("</style>\n</head>\n<body>\n<pre>\n");
    page += body;
    page += QStringLiteral("</pre>\n</body>\n</html>\n");
    // The encoding must stay the one the page's meta element declares.
    return page.toUtf8();
}

// --- RTF --------------------------------------------------------------------

QByteArray TPlusRTFExporter::Escape(QStringView text)
{
    QByteArray escaped;
    escaped.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            escaped += '\\';
            escaped += char(u);
        } else if (u == u'\t') {
            // The space ends the control word and is not text; without it a following letter would
            // be read as part of the word.
            escaped += "\\tab ";
        } else if (u >= 32 && u < 127) {
            escaped += char(u);
        } else {
            // The unit as a signed 16-bit number, "?" for readers without Unicode.
            escaped += "\\u" + QByteArray::number(int(std::int16_t(u))) + '?';
        }
    }
    return escaped;
}

QByteArray TPlusRTFExporter::Export(TCustomPlusMemo& memo) const
{
    std::vector<TPlusColor> colors; // the colour table; \cf1 is its first entry
    // Colours are reduced to RGB before the search, so two values that stand for the same RGB
    // share one entry.
    auto colorIndex = [&](TPlusColor color) {
        const TColor rgb = ColorToRGB(color);
        const auto it = std::find(colors.begin(), colors.end(), rgb);
        if (it != colors.end())
            return int(it - colors.begin()) + 1;
        colors.push_back(rgb);
        return int(colors.size());
    };
    const QColor fontColor = ColorToQColor(memo.FontColor());
    // Registered before the body is built, so the text colour is entry 1; black stands in when the
    // memo has no valid font colour.
    const int textColor = colorIndex(fontColor.isValid() ? memo.FontColor() : clBlack);

    QByteArray body;
    bool firstParagraph = true;
    PlusVisitStyledText(memo, 0, memo.ParagraphCount() - 1, [&](const TPlusStyledParagraph& paragraph) {
        if (!firstParagraph)
            body += "\\par\r\n";
        firstParagraph = false;
        const TPlusColor bandColor = BandOf(paragraph);
        const bool band = ColorToQColor(bandColor).isValid();
        for (const TPlusSpan& span : paragraph.Spans) {
            const TPlusLook& look = span.Look;
            QByteArray words;
            if (look.Style & psBold)
                words += "\\b";
            if (look.Style & psItalic)
                words += "\\i";
            if (look.Style & psUnderline)
                words += "\\ul";
            // RTF counts font sizes in half points: 10.5 points are written as \fs21.
            if (look.AltFont())
                words += "\\f1\\fs" + QByteArray::number(int(std::lround(PlusFontPoints(memo.AltFont()) * 2)));
            if (ColorToQColor(look.Foreground).isValid())
                words += "\\cf" + QByteArray::number(colorIndex(look.Foreground));
            // The span's own background wins over the paragraph's band, which has no element of
            // its own here and is repeated on each span.
            if (ColorToQColor(look.Background).isValid())
                words += "\\highlight" + QByteArray::number(colorIndex(look.Background));
            else if (band)
                words += "\\highlight" + QByteArray::number(colorIndex(bandColor));
            if (words.isEmpty()) {
                body += Escape(span.Text);
            } else {
                // The braces confine the formatting to this span, and the space ends the last
                // control word.
                body += '{' + words + ' ';
                body += Escape(span.Text);
                body += '}';
            }
        }
        return true;
    });

    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n";
    auto fontEntry = [](int index, const QFont& font) -> QByteArray {
        QString name = font.family();
        name.remove(u';'); // ends an entry of the font table
        return "{\\f" + QByteArray::number(index) + "\\fmodern\\fcharset0 " + Escape(name) + ";}";
    };
    // The order fixes the numbers the body relies on: \f0 is the memo's font, \f1 the alternative
    // one.
    rtf += "{\\fonttbl" + fontEntry(0, memo.Font()) + fontEntry(1, memo.AltFont()) + "}\r\n";
    // The lone semicolon is entry 0, the reader's automatic colour, which is why colorIndex counts
    // from 1.
    rtf += "{\\colortbl ;";
    for (TPlusColor color : colors) {
        const QColor c = ColorToQColor(color);
        rtf += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
               QByteArray::number(c.blue()) + ';';
    }
    rtf += "}\r\n";
    if (!Title.isEmpty())
        rtf += "{\\info{\\title " + Escape(Title) + "}}\r\n";
    rtf += "\\viewkind4\\pard\\plain\\f0\\fs" + QByteArray::number(int(std::lround(PlusFontPoints(memo.Font()) * 2))) +
           "\\cf" + QByteArray::number(textColor) + ' ';
    rtf += body;
    rtf += "\\par\r\n}\r\n";
    return rtf;
}

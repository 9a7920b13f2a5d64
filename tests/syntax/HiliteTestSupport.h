/*
 * Builds syntax definitions as XML text and runs highlighters over them. The small functions each
 * return one element, which a test joins into a body; Xml wraps that body in a root with default
 * attributes, delimiters and common styles, and Doc parses the result. A loaded highlighter is
 * then attached to the engine of TKindFixture, which sets text in its memo and returns the runs as
 * strings. The body is inserted as it is, so text that needs escaping must be escaped by the
 * function that builds its element.
 */
#pragma once
// Small syntax definitions written in the tests, an engine on a memo of
// either kind to run a highlighter over, and the runs it makes as text.

#include "platform/memo/HighlightTestSupport.h"

#include "platform/memo/PlusHighlightEngine.h"
#include "platform/memo/PlusMemoCore.h"
#include "core/syntaxdoc/IXMLSyntax.h"

#include <QString>
#include <QStringList>

namespace fixture {

inline const QString kNoColor = QStringLiteral("536870911");

inline QString Color(int foreground = 255)
{
    return QStringLiteral("<Color BGColor=\"536870911\" FGColor=\"%1\"/>").arg(foreground);
}

inline QString FontStyle(bool bold = false)
{
    return QStringLiteral("<FontStyle fsBold=\"%1\" fsItalic=\"false\" fsUnderline=\"false\" fsAltFont=\"false\"/>")
        .arg(bold ? "true" : "false");
}

// Word options by their byte: match case $01, whole words $02, first word of
// a paragraph $04, first non-blank $08, start of a paragraph $10.
inline QString WordOptions(int bits)
{
    // Each bit becomes the word true or false. The value 3, for example, sets match case and whole
    // words and leaves the other three options off.
    auto b = [bits](int bit) { return QLatin1String(bits & bit ? "true" : "false"); };
    return QStringLiteral("<WordOptions woMatchCase=\"%1\" woWholeWordsOnly=\"%2\" woFirstParWord=\"%3\" "
                          "woFirstNonBlank=\"%4\" woStartPar=\"%5\"/>")
        .arg(b(1), b(2), b(4), b(8), b(16));
}

inline QString Keywords(const QString& entries, int options = 3)
{
    // The entries are one comma-separated string, escaped as a whole so that patterns with < or &
    // remain valid XML text. Options default to 3: match case and whole words.
    return QStringLiteral("<Keywords ItemIndex=\"0\" ItemName=\"k\" MouseCursor=\"0\">") + Color() + FontStyle(true) +
           WordOptions(options) + QStringLiteral("<Entries>") + entries.toHtmlEscaped() +
           QStringLiteral("</Entries></Keywords>");
}

struct TItem {
    QString Start;
    QString Stop;
    bool ParStop = false;
    bool DelStop = false;
};

inline QString Blocks(int contextId, const std::vector<TItem>& items, bool collapsible = false, int options = 1)
{
    QString xml = QStringLiteral("<StartStopKeys ItemIndex=\"0\" ItemName=\"b\" ContextID=\"%1\" MouseCursor=\"0\" "
                                 "ssoCollapsible=\"%2\">")
                      .arg(contextId)
                      .arg(collapsible ? "true" : "false") +
                  Color(0x8000) + FontStyle() + WordOptions(options) + QStringLiteral("<StartStopItems>");
    // All four values go into one arg call, which substitutes in a single pass, so a key that
    // itself contains %1 is left unchanged.
    for (const TItem& item : items)
        xml += QStringLiteral("<StartStopItem ssoParStop=\"%1\" ssoDelStop=\"%2\"><StartKey>%3</StartKey>"
                              "<StopKey>%4</StopKey></StartStopItem>")
                   .arg(item.ParStop ? "true" : "false", item.DelStop ? "true" : "false", item.Start.toHtmlEscaped(),
                        item.Stop.toHtmlEscaped());
    return xml + QStringLiteral("</StartStopItems></StartStopKeys>");
}

inline QString SubHighlighter(const QString& syntaxName, const QString& start, const QString& stop)
{
    return QStringLiteral("<SubHighlighter SyntaxName=\"%1\" ssoCollapsible=\"false\"><StartKey>%2</StartKey>"
                          "<StopKey>%3</StopKey>")
               .arg(syntaxName, start.toHtmlEscaped(), stop.toHtmlEscaped()) +
           Color(0x808080) + FontStyle() + WordOptions(1) + QStringLiteral("</SubHighlighter>");
}

// The twelve HTML colours (fewer when asked), item i with foreground i + 1.
inline QString HtmlColoring(int count = 12)
{
    QString xml = QStringLiteral("<HTML_Coloring>");
    // The single arg call fills both places marked %1, so item 0 is named c0 and has foreground 1.
    // The foreground then identifies the item in a result.
    for (int i = 0; i < count; ++i)
        xml += QStringLiteral("<HTML_ColorItem ItemIndex=\"%1\" ItemName=\"c%1\">").arg(i) + Color(i + 1) +
               FontStyle() + QStringLiteral("</HTML_ColorItem>");
    return xml + QStringLiteral("</HTML_Coloring>");
}

inline QString HtmlElements(const QStringList& entries)
{
    QString xml = QStringLiteral("<HTML_Elements ItemName=\"e\">") + Color() + FontStyle() + WordOptions(3) +
                  QStringLiteral("<Entries>");
    for (const QString& entry : entries) {
        // "NAME" with attributes and closing tag; "NAME-" without attributes.
        const bool attributes = !entry.endsWith(u'-');
        // "BR-" becomes the element BR with Attributes false, while "BR" keeps its name and has
        // them true. Complement is true in both cases.
        const QString name = attributes ? entry : entry.chopped(1);
        xml += QStringLiteral("<Entry Element=\"%1\" Attributes=\"%2\" Complement=\"true\"/>")
                   .arg(name, attributes ? "true" : "false");
    }
    return xml + QStringLiteral("</Entries></HTML_Elements>");
}

// Numbers are italic and the four link kinds underlined, so the two groups differ in font style as
// well as in colour.
inline const QString kMisc = QStringLiteral(
    "<MiscStyling><SelectedText><Color BGColor=\"0\" FGColor=\"0\"/></SelectedText>"
    "<Numbers><Color BGColor=\"536870911\" FGColor=\"8421376\"/>"
    "<FontStyle fsBold=\"false\" fsItalic=\"true\" fsUnderline=\"false\" fsAltFont=\"false\"/></Numbers>"
    "<Web_URL><Color BGColor=\"536870911\" FGColor=\"16711680\"/>"
    "<FontStyle fsBold=\"false\" fsItalic=\"false\" fsUnderline=\"true\" fsAltFont=\"false\"/></Web_URL>"
    "<FTP_URL><Color BGColor=\"536870911\" FGColor=\"16711680\"/>"
    "<FontStyle fsBold=\"false\" fsItalic=\"false\" fsUnderline=\"true\" fsAltFont=\"false\"/></FTP_URL>"
    "<EMail_URL><Color BGColor=\"536870911\" FGColor=\"16711680\"/>"
    "<FontStyle fsBold=\"false\" fsItalic=\"false\" fsUnderline=\"true\" fsAltFont=\"false\"/></EMail_URL>"
    "<Other_URL><Color BGColor=\"536870911\" FGColor=\"16711680\"/>"
    "<FontStyle fsBold=\"false\" fsItalic=\"false\" fsUnderline=\"true\" fsAltFont=\"false\"/></Other_URL>"
    "</MiscStyling>");

// A definition: root attributes (after the defaults they override) and body.
inline QString Xml(const QString& body, const QString& attributes = QString())
{
    // These three attributes are written in every case, so callers must not pass them again: XML
    // forbids the same attribute twice on one element.
    QString root = QStringLiteral("CodeFolding=\"true\" CaseSensitive=\"true\" Version=\"3.0\" ");
    for (const char* name : {"SyntaxName=\"T\"", "NumberHighlighting=\"true\"", "URLHighlighting=\"false\"",
                             "RegularExpressions=\"false\"", "HighLightLevel=\"3\""}) {
        const QString attribute = QString::fromLatin1(name);
        // The part before the equals sign is looked up with the sign added. If the caller gives
        // NumberHighlighting="false", the default with "true" is dropped and does not clash with
        // it.
        if (!attributes.contains(attribute.section(u'=', 0, 0) + u'='))
            root += attribute + u' ';
    }
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><SyntaxDoc ") + root + attributes +
           QStringLiteral("><Delimiters><DelimiterString> ,;()</DelimiterString></Delimiters>") + kMisc + body +
           QStringLiteral("</SyntaxDoc>");
}

inline TXMLSyntaxDoc Doc(const QString& body, const QString& attributes = QString())
{
    // The text is encoded as UTF-8 to agree with the encoding named in the XML declaration.
    return GetSyntaxDoc(TSyntaxDocument::FromXml(Xml(body, attributes).toUtf8(), QStringLiteral("fixture")));
}

} // namespace fixture

// A memo of either kind with an engine on it.
struct TKindFixture {
    explicit TKindFixture(TPlusTextKind kind = TPlusTextKind::Unicode) : Memo(kind, TinyBlocks()), Engine(Memo)
    {
        // An empty hook means no idle pass is arranged; the tests get their runs by asking for
        // them.
        Engine.RequestIdle = [] {};
    }
    // The runs of every paragraph of text, one string a paragraph.
    QStringList Runs(const QString& text)
    {
        // Setting the text replaces what an earlier call left, so one fixture can serve many
        // cases. A paragraph without runs still adds an empty string, which keeps list positions
        // equal to paragraph numbers.
        Memo.SetText(text);
        QStringList runs;
        for (qsizetype p = 0; p < Memo.ParagraphCount(); ++p)
            runs << QString::fromStdString(Spans(Engine, p));
        return runs;
    }
    // A bar separates paragraphs, so a single paragraph gives its runs alone and text without any
    // runs gives an empty string.
    QString Run(const QString& text) { return Runs(text).join(u'|'); }

    // Members are constructed in declaration order and destroyed in reverse. The engine is built
    // on the memo, so the memo must stay declared first.
    TPlusMemoCore Memo;
    TPlusHighlightEngine Engine;
};

/*
 * Checks the text functions behind the break-line dialog on plain strings: breaking at a
 * character, and laying XML out anew or refusing it. Tables of fixed cases pin down exact output
 * and error positions, while a seeded generator supplies random documents for which only general
 * properties are checked. The generator records the text elements of its latest document, so a
 * test has to read them before it asks for the next one. BreakXML followed by IndentXML is held to
 * the same result as ReindentXML in one step.
 */
#include "tools/dialogs/BreakLineText.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <random>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kSample = QStringLiteral(R"(<?xml version="1.0"?><root><a>text</a><b><c>inner</c></b><d/></root>)");

// Ends the last line with a break too, so an expected text that stops without one gets its final
// line added outside the call, as "</root>" is below.
QString Lines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + kCrLf;
    return text;
}

TEST(BreakLines, InsertsTheBreakAfterEveryOccurrence)
{
    // The break goes in after each match, also when the match is the last character: ",," with
    // "\n" becomes ",\n,\n". Text without a match, and empty text, comes back unchanged.
    struct
    {
        QString text;
        QChar ch;
        QString lb;
        QString expected;
    } const cases[] = {
        {"a b c", u',', kCrLf, "a b c"},
        {"a,b,c", u',', kCrLf, "a,\r\nb,\r\nc"},
        {"a,b", u',', "\n", "a,\nb"},
        {"a,", u',', kCrLf, "a,\r\n"},
        {",,", u',', "\n", ",\n,\n"},
        {QString::fromUtf8("α;β"), u';', kCrLf, QString::fromUtf8("α;\r\nβ")},
        {"", u',', kCrLf, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BreakLines(c.text, c.ch, c.lb), c.expected) << c.text.toStdString();
}

TEST(ReindentXML, ChangesOnlyTheWhiteSpaceBetweenMarkup)
{
    // An element that holds text, or white space and no child, is copied whole with its children;
    // white space between tags is replaced elsewhere. Breaks at the very end shrink to one, and
    // none is added where there was none: "</r>  \n\n" ends as "</r>\n", but "</r>" stays "</r>".
    struct
    {
        const char* name;
        QString input;
        QString lb;
        // Tabs for each level of depth: with 2, the element <c/> two levels below the root starts
        // after four tabs.
        int tabs;
        QString expected;
    } const cases[] = {
        {"one line", kSample, kCrLf, 1,
         Lines({R"(<?xml version="1.0"?>)", "<root>", "\t<a>text</a>", "\t<b>", "\t\t<c>inner</c>", "\t</b>",
                "\t<d/>"}) +
             "</root>"},
        {"two tabs a level", "<r><b><c/></b></r>", "\n", 2, "<r>\n\t\t<b>\n\t\t\t\t<c/>\n\t\t</b>\n</r>"},
        {"line breaks and tabs in text", "<r><p>first line\nsecond line</p><t>a\tb</t></r>", "\n", 1,
         "<r>\n\t<p>first line\nsecond line</p>\n\t<t>a\tb</t>\n</r>"},
        {"CDATA", "<r><c><![CDATA[x\n  y ]]></c></r>", "\n", 1, "<r>\n\t<c><![CDATA[x\n  y ]]></c>\n</r>"},
        {"mixed content kept with its children", "<r><p>a <b>bold</b>\n  <i>c</i></p><q/></r>", "\n", 1,
         "<r>\n\t<p>a <b>bold</b>\n  <i>c</i></p>\n\t<q/>\n</r>"},
        {"old layout, blanks and trailing blanks", "<r>  \n    <a>x</a>   \n\n</r>  \n\n", "\n", 1,
         "<r>\n\t<a>x</a>\n</r>\n"},
        {"comments and instructions kept", "<r>\n<!-- one  \n   two --><?pi  x ?>\n<a/></r>", "\n", 1,
         "<r>\n\t<!-- one  \n   two -->\n\t<?pi  x ?>\n\t<a/>\n</r>"},
        {"declaration, doctype, references, attributes as written",
         "<?xml version='1.0' encoding=\"ISO-8859-1\"?><!DOCTYPE r [\n<!ENTITY e \"<x>\">\n]><r a='1'  b=\"&e;\">"
         "<x>&e;&#233;&#x41;&amp;</x></r>",
         "\n", 1,
         "<?xml version='1.0' encoding=\"ISO-8859-1\"?>\n<!DOCTYPE r [\n<!ENTITY e \"<x>\">\n]>\n<r a='1'  b=\"&e;\">\n"
         "\t<x>&e;&#233;&#x41;&amp;</x>\n</r>"},
        {"xml:space preserve", "<r><pre xml:space=\"preserve\">\n  <a/>\n</pre></r>", "\n", 1,
         "<r>\n\t<pre xml:space=\"preserve\">\n  <a/>\n</pre>\n</r>"},
        {"white space alone is content", "<r><a>  </a><b></b></r>", "\n", 1, "<r>\n\t<a>  </a>\n\t<b></b>\n</r>"},
        {"a fragment of several elements", "<a/>  <b>x</b>", "\n", 1, "<a/>\n<b>x</b>"},
        {"lone CR breaks", "<r>\r<a>x\ry</a></r>\r", "\r", 1, "<r>\r\t<a>x\ry</a>\r</r>\r"},
        {"blanks before the first tag stay", "  <r><a/></r>", "\n", 1, "  <r>\n\t<a/>\n</r>"},
        {"text at the top: nothing is layout", "<a>x</a> tail\n<b/>", "\n", 1, "<a>x</a> tail\n<b/>"},
        {"text without tags", "text only", "\n", 1, "text only"},
        {"characters outside Latin-1", QString::fromUtf8("<r><t>日本 € ж 😀</t></r>"), "\n", 1,
         QString::fromUtf8("<r>\n\t<t>日本 € ж 😀</t>\n</r>")},
        {"empty", "", "\n", 1, ""},
        {"white space only", "\r\n\t", kCrLf, 1, ""},
    };
    for (const auto& c : cases) {
        const std::optional<QString> out = ReindentXML(c.input, c.lb, c.tabs);
        // Stops the test here on a refusal, because the next line dereferences the optional.
        ASSERT_TRUE(out.has_value()) << c.name;
        EXPECT_EQ(*out, c.expected) << c.name;
    }
    // The dialog's two steps give the same.
    EXPECT_EQ(IndentXML(*BreakXML(kSample, kCrLf), 1), *ReindentXML(kSample, kCrLf, 1));
    // IndentXML is given no line break; the one it adds before </r> is "\n", like the one already
    // in the input.
    EXPECT_EQ(IndentXML("<r>\n<a/></r>", 1), "<r>\n\t<a/>\n</r>");
}

TEST(ReindentXML, RefusesMalformedXMLSayingWhere)
{
    struct
    {
        QString input;
        // Only the start of the message, since the comparison is startsWith; the real one may go
        // on with a hint.
        const char* what;
        qsizetype line;
        qsizetype column;
    } const cases[] = {
        {"<a>1 < 2</a>", "\"<\" that starts no tag", 1, 6},
        {"<a>\n <b></a>", "the end tag </a> does not match the start tag <b>", 2, 5},
        {"<a>\r\n<b/>", "the element <a> is not closed", 1, 1},
        {"<a/></a>", "the end tag </a> has no start tag", 1, 5},
        {"<a x=1/>", "the value of x is not in quotes", 1, 4},
        {"<a x='1' x=\"2\"/>", "the attribute x appears twice", 1, 10},
        {"<a x='1'y='2'/>", "unexpected \"y\" in the tag <a>", 1, 9},
        {"<a\r  b='1'\r  <c/>", "unexpected \"<\" in the tag <a>", 3, 3},
        {"<a>AT&T</a>", "\"&\" that starts no reference", 1, 6},
        {"<a>&#xZ;</a>", "a character reference is not complete", 1, 4},
        {"<a><!-- x -- y --></a>", "\"--\" inside a comment", 1, 11},
        {"<a><![CDATA[x</a>", "a CDATA section is not closed", 1, 4},
        {"<a/><?xml version='1.0'?>", "the XML declaration must come first", 1, 5},
        {"<a/><!DOCTYPE a>", "a doctype must come before the root element", 1, 5},
        {"<a><!ELEMENT a></a>", "\"<!\" that starts", 1, 4},
        {"<a b='<'/>", "\"<\" in the value of b", 1, 7},
        {"<a", "the tag <a> is not closed", 1, 1},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so a position left by the case before cannot satisfy the
        // checks.
        TXmlLayoutError error;
        EXPECT_FALSE(ReindentXML(c.input, kCrLf, 1, &error).has_value()) << c.input.toStdString();
        EXPECT_TRUE(error.What.startsWith(QString::fromUtf8(c.what))) << c.input.toStdString() << ": " << error.What.toStdString();
        EXPECT_EQ(error.Line, c.line) << c.input.toStdString();
        EXPECT_EQ(error.Column, c.column) << c.input.toStdString();
    }
    // The two steps treat bad input differently: BreakXML returns no value, whereas IndentXML
    // hands the text back as it was.
    EXPECT_FALSE(BreakXML("<a>", kCrLf).has_value());
    EXPECT_EQ(IndentXML("<a>", 1), "<a>");
    EXPECT_EQ(XMLReindentRefusedMessage({"the element <a> is not closed", 3, 7}),
              "The XML could not be re-indented: the element <a> is not closed (line 3, column 7).\r\n"
              "The document was left unchanged.");
}

// Each line is indented by its depth, so the layout of thousands of nested
// elements would grow with the square of the depth: past the depth the XML
// tree also refuses, the XML is refused before any layout is built.
TEST(ReindentXML, RefusesNestingPastTheDepthLimit)
{
    // Puts between after each tag, the end tags included: depth 2 with "\n" gives "<a>\n<a>\n",
    // then inner, then "</a>\n</a>\n". The sums are turned into QString explicitly because with
    // Qt's string builder switched on, + yields a proxy type that has no repeated().
    auto nested = [](int depth, const QString& between, const QString& inner) -> QString {
        return QString(QStringLiteral("<a>") + between).repeated(depth) + inner +
               QString(QStringLiteral("</a>") + between).repeated(depth);
    };
    const QString limit = QStringLiteral("the elements are nested more than 256 levels deep");
    // At the limit: laid out, the innermost element 255 levels in.
    const std::optional<QString> deepest = ReindentXML(nested(256, QString(), QString()), kCrLf, 1);
    ASSERT_TRUE(deepest.has_value());
    // The root has no indent, so the 256th element stands after 255 tabs. It is empty, which keeps
    // its two tags on one line.
    EXPECT_TRUE(deepest->contains(kCrLf + QString(255, u'\t') + QStringLiteral("<a></a>")));
    const struct {
        const char* Name;
        QString Input;
        qsizetype Line;
        qsizetype Column;
    } cases[] = {
        {"one level past it", nested(257, QString(), QString()), 1, 3 * 256 + 1},
        {"an empty element past it", nested(256, QString(), QStringLiteral("<b/>")), 1, 3 * 256 + 1},
        {"one element a line", nested(300, QStringLiteral("\n"), QString()), 257, 1},
        {"far past it", nested(20000, QString(), QString()), 1, 3 * 256 + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TXmlLayoutError error;
        // At four tabs a level, laying out the 20000-deep case would take about 1.6 billion tabs,
        // so this call also shows that the refusal comes early.
        EXPECT_FALSE(ReindentXML(c.Input, kCrLf, 4, &error).has_value());
        EXPECT_EQ(error.What, limit);
        EXPECT_EQ(error.Line, c.Line);
        EXPECT_EQ(error.Column, c.Column);
    }
}

// Small random well-formed documents: nesting up to four levels, repeated
// names, empty elements, comments, CDATA, mixed content, text with line
// breaks and tabs, and random white space between the markup.
class TXmlGenerator
{
public:
    // The same seed gives the same documents on one standard library. Another library may map the
    // engine's numbers to ranges differently and so produce other documents.
    explicit TXmlGenerator(unsigned seed) : m_random(seed) {}

    // Nothing is put before the first tag, because blanks there would be kept as they are. Kept is
    // cleared first, so it describes this document alone.
    QString Document()
    {
        Kept.clear();
        QString doc;
        if (Chance(2))
            doc += R"(<?xml version="1.0" encoding="UTF-8"?>)" + Space();
        if (Chance(4))
            doc += "<!-- head\n  two -->" + Space();
        doc += Element(0);
        return doc + Space();
    }

    // What must come back as written: the text elements, whole.
    QStringList Kept;

private:
    // True once in oneIn calls on average; oneIn must be at least 1, as must n in Pick, or the
    // range is empty.
    bool Chance(int oneIn) { return std::uniform_int_distribution<int>(0, oneIn - 1)(m_random) == 0; }
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    QString Space()
    {
        static const QString spaces[] = {"", " ", "\n", "\r\n\t\t", "  \n    ", "\t"};
        // The argument has to match the number of entries above, here and in the other tables.
        return spaces[Pick(6)];
    }

    QString Name()
    {
        static const char* const names[] = {"a", "b", "item", "x1", "Node"};
        return names[Pick(5)];
    }

    QString Text()
    {
        // Text first, so that the element is never one of elements alone.
        static const QString pieces[] = {"w", "two words", "1/2", QString::fromUtf8("é"), QString::fromUtf8("日本"),
                                         "&amp;", "x\ny", "a\tb", "<![CDATA[c\n d]]>", "<i>in</i>", "<br/>"};
        // Pick(9) leaves out the last two pieces, the ones that are elements; the loop below may
        // add them. No piece has a blank at its end or before a line break, so kept text passes
        // the trailing-blank check of the random test.
        QString text = pieces[Pick(9)];
        for (int n = Pick(3); n > 0; --n)
            text += pieces[Pick(11)];
        return text;
    }

    // Depth 0 is the root. At depth 4 an element is either empty or holds text, which ends the
    // recursion.
    QString Element(int depth)
    {
        const QString name = Name();
        const QString attr = Chance(3) ? QStringLiteral(" k=\"v/w\"") : QString();
        if (Chance(5))
            return "<" + name + attr + "/>";
        if (depth >= 4 || Chance(3)) {
            const QString element = "<" + name + attr + ">" + Text() + "</" + name + ">";
            // Only elements with text are recorded. Those made of child elements alone may have
            // their inner white space changed, so they cannot be looked for verbatim.
            Kept << element;
            return element;
        }
        QString body;
        // One to three children, each with random white space before it; that is the layout
        // ReindentXML has to replace.
        for (int n = 1 + Pick(3); n > 0; --n) {
            body += Space();
            body += Chance(6) ? QStringLiteral("<!-- note -->") : Element(depth + 1);
        }
        return "<" + name + attr + ">" + body + Space() + "</" + name + ">";
    }

    // Shared by all the draws, so adding or removing a single one changes everything generated
    // after it.
    std::mt19937 m_random;
};

TEST(ReindentXML, RandomDocumentsKeepTheirTextAndSettle)
{
    TXmlGenerator generator(20240611);
    for (int n = 0; n < 300; ++n) {
        const QString doc = generator.Document();
        // Prints the generated document with a failure, which is the only way to see what the
        // input was.
        SCOPED_TRACE(doc.toStdString());
        const std::optional<QString> out = ReindentXML(doc, "\n", 1);
        ASSERT_TRUE(out.has_value());
        for (const QString& element : generator.Kept)
            EXPECT_TRUE(out->contains(element)) << element.toStdString();
        // Laid out once, it stays as it is.
        EXPECT_EQ(ReindentXML(*out, "\n", 1), out);
        // Splitting at "\n" fits because that is the break passed in above. The check also covers
        // what follows the last tag, where the generator may have put blanks.
        for (const QString& line : out->split(u'\n'))
            EXPECT_FALSE(line.endsWith(u' ') || line.endsWith(u'\t')) << line.toStdString();
    }
}

} // namespace

#include "tools/dialogs/BreakLineText.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <random>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kSample = QStringLiteral(R"(<?xml version="1.0"?><root><a>text</a><b><c>inner</c></b><d/></root>)");

QString Lines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + kCrLf;
    return text;
}

TEST(BreakLines, InsertsTheBreakAfterEveryOccurrence)
{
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

TEST(ReindentXML, GoldenCases)
{
    struct
    {
        const char* name;
        QString input;
        int tabs;
        QStringList expected;
    } const cases[] = {
        {"sample", kSample, 1,
         {R"(<?xml version="1.0"?>)", "<root>", "\t<a>text</a>", "\t<b>", "\t\t<c>inner</c>", "\t</b>", "\t<d/>",
          "</root>"}},
        {"four tabs a level", kSample, 4,
         {R"(<?xml version="1.0"?>)", "<root>", "\t\t\t\t<a>text</a>", "\t\t\t\t<b>",
          "\t\t\t\t\t\t\t\t<c>inner</c>", "\t\t\t\t</b>", "\t\t\t\t<d/>", "</root>"}},
        {"already laid out with CR LF and tabs",
         "<?xml version=\"1.0\"?>\r\n<root>\r\n\t<a>text</a>\r\n\t<b>\r\n\t\t<c>inner</c>\r\n\t</b>\r\n\t<d/>\r\n</"
         "root>\r\n",
         1,
         {R"(<?xml version="1.0"?>)", "<root>", "\t<a>text</a>", "\t<b>", "\t\t<c>inner</c>", "\t</b>", "\t<d/>",
          "</root>"}},
        {"closing tag after one of the same name", "<a><a>x</a></a>", 1, {"<a>", "\t<a>x</a>", "</a>"}},
        {"empty element alone", "<b/>", 1, {"<b/>"}},
        {"text without tags", "text only", 1, {"text only"}},
        {"text after the last tag", "<a>x</a>tail", 1, {"<a>x</a>", "tail"}},
        {"comment does not deepen", "<!-- c --><r><x>1</x></r>", 1, {"<!-- c -->", "<r>", "\t<x>1</x>", "</r>"}},
        {"characters outside Latin-1", QString::fromUtf8("<r><t>日本 € ж</t></r>"), 1,
         {"<r>", QString::fromUtf8("\t<t>日本 € ж</t>"), "</r>"}},
    };
    for (const auto& c : cases) {
        const std::optional<QString> out = ReindentXML(c.input, kCrLf, c.tabs);
        ASSERT_TRUE(out.has_value()) << c.name;
        EXPECT_EQ(*out, Lines(c.expected)) << c.name;
    }
}

TEST(ReindentXML, KeepsThePassOutputWhereNothingIsLost)
{
    EXPECT_EQ(BreakXML(kSample, "\n"), BreakXMLUnchecked(kSample, "\n"));
    // The line break given is the one used between tags.
    EXPECT_FALSE(BreakXML(kSample, "\n")->contains(u'\r'));
}

TEST(ReindentXML, RefusesWhatItCannotLayOutWithoutLoss)
{
    // A '<' in the text makes the pass repeat or drop text.
    EXPECT_FALSE(BreakXML("<a>1 < 2</a>", kCrLf).has_value());
    EXPECT_FALSE(ReindentXML("<a>1 < 2</a>", kCrLf, 1).has_value());
    // The pass never writes text that follows an empty element.
    EXPECT_FALSE(BreakXML("<p>a<br/>b<i>c</i></p>", kCrLf).has_value());
    EXPECT_TRUE(XMLReindentRefusedMessage().startsWith("The XML could not be re-indented"));
}

TEST(ReindentXML, EmptyTextGivesNothing)
{
    EXPECT_EQ(ReindentXML("", kCrLf, 1), QString());
    EXPECT_EQ(ReindentXML("\r\n\t", kCrLf, 1), QString());
}

// Small random well-formed documents: nesting up to four levels, repeated
// names, empty elements, comments, a declaration. An element holds either
// text or children: text behind an empty element is refused (tested above).
class TXmlGenerator
{
public:
    explicit TXmlGenerator(unsigned seed) : m_random(seed) {}

    QString Document()
    {
        QString doc;
        if (Chance(2))
            doc += R"(<?xml version="1.0" encoding="UTF-8"?>)";
        if (Chance(4))
            doc += "<!-- head -->";
        doc += Element(0);
        return doc;
    }

private:
    bool Chance(int oneIn) { return std::uniform_int_distribution<int>(0, oneIn - 1)(m_random) == 0; }
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    QString Name()
    {
        static const char* const names[] = {"a", "b", "item", "x1", "Node"};
        return names[Pick(5)];
    }

    QString Text()
    {
        static const QString pieces[] = {"w", "two words", "1/2", QString::fromUtf8("é"), QString::fromUtf8("日本"),
                                         "&amp;", " ", "z=3"};
        QString text;
        for (int n = 1 + Pick(3); n > 0; --n)
            text += pieces[Pick(8)];
        return text;
    }

    QString Element(int depth)
    {
        const QString name = Name();
        const QString attr = Chance(3) ? QStringLiteral(" k=\"v/w\"") : QString();
        if (Chance(5))
            return "<" + name + attr + "/>";
        QString body;
        if (depth >= 4 || Chance(3)) {
            body = Text();
        } else {
            for (int n = 1 + Pick(3); n > 0; --n) {
                if (Chance(6))
                    body += "<!-- note -->";
                else
                    body += Element(depth + 1);
            }
        }
        return "<" + name + attr + ">" + body + "</" + name + ">";
    }

    std::mt19937 m_random;
};

TEST(ReindentXML, RoundTripKeepsEveryCharacter)
{
    TXmlGenerator generator(20240611);
    int refused = 0;
    for (int n = 0; n < 500; ++n) {
        const QString doc = generator.Document();
        const std::optional<QString> out = ReindentXML(doc, kCrLf, 1);
        if (!out) {
            ++refused;
            ADD_FAILURE() << "refused: " << doc.toStdString();
            continue;
        }
        EXPECT_EQ(StripXMLLayout(*out), doc) << doc.toStdString();
    }
    EXPECT_EQ(refused, 0);
}

} // namespace

#include "HiliteTestSupport.h"

#include "syntax/hilite/BrnHTMLHilit.h"

using namespace fixture;

namespace {

TXMLSyntaxDoc HtmlDoc(const QString& more = QString(), int colors = 12)
{
    return Doc(more + HtmlElements({"SCRIPT", "A", "BR-"}) + HtmlColoring(colors));
}

} // namespace

TEST(BrnHTMLHilit, MarkupRuns)
{
    // Kinds: 4 after "<", 5 tag name, 1 attribute area, 6 other tag rest,
    // 7 ">", 8 attribute name, 9 value, 3 comment, 10 entity, 11 "<?", 12 "<%".
    struct TCase {
        QString Text;
        std::string Runs;
    } cases[] = {
        {"<a href=\"x\">t</a>", "0-1:4 1-2:5 2-3:1 3-8:8 8-11:9 11-12:7 13-14:4 14-16:5 16-17:7"},
        {"<!-- x -->y", "0-10:3"},
        // A comment opener inside a tag is no comment.
        {"<a title=\"<!--\">x", "0-1:4 1-2:5 2-3:1 3-9:8 9-15:9 15-16:7"},
        {"&amp; b", "0-5:10"},
        {"a &lt;&gt; b", "2-6:10 6-10:10"},
        // An unclosed value runs to the end of the text.
        {"<a b=\"open", "0-1:4 1-2:5 2-3:1 3-5:8 5-10:9"},
        {"<?php x ?>z", "0-9:11 9-10:7"},
        {"<% x %>z", "0-6:12 6-7:7"},
        // The tag goes on in the next paragraph.
        {"<a\nhref=1>x", "0-1:4 1-2:5|0-5:8 5-6:9 6-7:7"},
        {"<!-- a\nb -->c", "0-6:3|0-5:3"},
    };
    for (const TCase& c : cases) {
        TKindFixture f;
        TBrn_HTMLHilit html;
        html.LoadFromSyntaxDoc(QStringLiteral("HTML"), HtmlDoc(), 3, nullptr);
        f.Engine.SetHighlighter(&html);
        EXPECT_EQ(f.Runs(c.Text).join(u'|').toStdString(), c.Runs) << c.Text.toStdString();
    }
}

TEST(BrnHTMLHilit, ElementTableWhileXMLSyntaxIsOff)
{
    TKindFixture f;
    TBrn_HTMLHilit html;
    html.LoadFromSyntaxDoc(QStringLiteral("HTML"), HtmlDoc(), 3, nullptr);
    f.Engine.SetHighlighter(&html);
    // After loading every tag counts as the second element: no script content.
    EXPECT_TRUE(html.XMLSyntax());
    EXPECT_EQ(f.Run("<SCRIPT>x"), "0-1:4 1-7:5 7-8:7");

    html.SetXMLSyntax(false);
    // The script element's content runs to "</SCRIPT>" in any letter case.
    EXPECT_EQ(f.Run("<script>if (a<b) x;</Script>c"), "0-1:4 1-7:5 7-8:7 8-19:2 19-20:7 20-27:7 27-28:7");
    EXPECT_EQ(f.Run("<script>\nvar a;\n</script>c"), "0-1:4 1-7:5 7-8:7|0-6:2|0-1:7 1-8:7 8-9:7");
    // An element without attributes, a closing tag and an unknown tag: rest of kind 6.
    EXPECT_EQ(f.Run("<br x=1>"), "0-1:4 1-3:5 3-7:6 7-8:7");
    EXPECT_EQ(f.Run("</a x=1>"), "0-1:4 1-3:5 3-7:6 7-8:7");
    EXPECT_EQ(f.Run("<blink x=1>"), "0-1:4 1-10:6 10-11:7");
}

TEST(BrnHTMLHilit, ATagNameThatIsAKeywordTakesItsLook)
{
    TKindFixture f;
    TBrn_HTMLHilit html;
    html.LoadFromSyntaxDoc(QStringLiteral("HTML"), HtmlDoc(Keywords("DIV", 2)), 3, nullptr);
    f.Engine.SetHighlighter(&html);
    EXPECT_EQ(f.Run("<div>"), "0-1:4 1-4:1 4-5:7");
}

TEST(BrnHTMLHilit, FewerThanTwelveColoursFailToTheCaller)
{
    TBrn_HTMLHilit html;
    EXPECT_THROW(html.LoadFromSyntaxDoc(QStringLiteral("HTML"), HtmlDoc(QString(), 11), 3, nullptr), ESyntaxValue);
}

TEST(BrnHTMLHilit, AnXmlDefinitionWithoutElements)
{
    // No second element: tags still get attribute areas.
    TKindFixture f;
    TBrn_HTMLHilit html;
    html.LoadFromSyntaxDoc(QStringLiteral("XML"), Doc(HtmlColoring()), 3, nullptr);
    f.Engine.SetHighlighter(&html);
    EXPECT_EQ(f.Run("<x a=\"1\"/>"), "0-1:4 1-2:5 2-3:1 3-5:8 5-8:9 8-9:1 9-10:7");
}

#include "HiliteTestSupport.h"

#include "syntax/hilite/BrnHTMLHilit.h"
#include "syntax/hilite/BrnHilit.h"
#include "syntax/hilite/BrnRegExHilit.h"

#include <QDir>

using namespace fixture;

namespace {

// The kind of the character at col of paragraph par.
int KindAt(TKindFixture& f, qsizetype par, qsizetype col)
{
    return f.Engine.ContextAt(f.Memo.Document().OffsetOf({par, col + 1}));
}

int Count(const TPlusStartStopList& list, int level)
{
    return int(std::count_if(list.Entries().begin(), list.Entries().end(),
                             [level](const TPlusStartStopEntry& e) { return e.Level == level; }));
}

} // namespace

TEST(BrnHilit, KeywordsWithEachWordOption)
{
    struct TCase {
        int Options;
        QString Entries;
        QString Text;
        QString Runs;
    } cases[] = {
        {3, "begin", "begin BEGIN beginx", "0-5:1"}, // match case, whole words
        {2, "begin", "begin BEGIN beginx", "0-5:1 6-11:1"}, // whole words without case
        {1, "begin", "xbeginx", "1-6:1"}, // inside words
        {7, "begin", "begin begin", "0-5:1"}, // the first word of the paragraph
        {7, "begin", "(begin", "1-6:1"}, // after separators only
        {11, "begin", "  begin begin", "2-7:1"}, // the first non-blank text
        {11, "begin", "(begin", ""},
        {19, "begin", " begin", ""}, // the start of the paragraph
        {19, "begin", "begin", "0-5:1"},
        {3, "\"two words\",x", "two words x", "0-9:1 10-11:1"}, // quoted: one keyword
        {3, "two words", "two words", "0-3:1 4-9:1"}, // unquoted: two
        {3, QString::fromUtf8("Ωmega,straße"), QString::fromUtf8("Ωmega straße ?mega"), "0-5:1 6-12:1"},
    };
    for (const TCase& c : cases) {
        TKindFixture f;
        TBrnHilit hilit;
        hilit.LoadFromSyntaxDoc(QStringLiteral("T"), Doc(Keywords(c.Entries, c.Options)), 3, nullptr);
        f.Engine.SetHighlighter(&hilit);
        EXPECT_EQ(f.Run(c.Text), c.Runs) << c.Options << " " << c.Text.toStdString();
    }
}

TEST(BrnHilit, ListsByPassAndLevel)
{
    const TXMLSyntaxDoc doc = Doc(Keywords("a,b,c") + SubHighlighter("S", "<?", "?>") +
                                  Blocks(1, {{"/*", "*/"}, {"", ""}}));
    const TXMLSyntaxDoc sub = Doc(Keywords("x,y") + Blocks(2, {{"\"", "\"", true}}));
    for (int level : {1, 2}) {
        TBrnHilit hilit;
        hilit.LoadFromSyntaxDoc(QStringLiteral("T"), doc, level, &sub);
        EXPECT_EQ(hilit.Keywords().Count(), 0);
        EXPECT_EQ(hilit.StartStopKeys().Count(), 0);
        EXPECT_EQ(hilit.NumHilit().ContextNum(), 5) << "the numbers are set up at every level";
        EXPECT_TRUE(hilit.NumbersOn);
    }

    TBrnHilit hilit;
    hilit.LoadFromSyntaxDoc(QStringLiteral("T"), doc, 3, &sub);
    // Keywords: each pass the class's (context 1, scope i) and the sub's (7, 6).
    const auto& keywords = hilit.Keywords().Entries();
    ASSERT_EQ(keywords.size(), 10u);
    EXPECT_EQ(hilit.HookKeywordIndex, 4);
    for (size_t i = 0; i < keywords.size(); ++i) {
        const bool subWord = keywords[i].Keyword == u"x" || keywords[i].Keyword == u"y";
        EXPECT_EQ(keywords[i].ContextNum, subWord ? 7 : 1);
        EXPECT_EQ(keywords[i].Scope, subWord ? 6 : int(i / 5));
    }
    // Blocks: per pass the sub's string (ContextID + 5, scope i + 6) and the
    // embedded region (6, i); then per pass the class's comment; the item
    // with both keys empty leaves only its built-in entry.
    QStringList layout;
    for (const TPlusStartStopEntry& e : hilit.StartStopKeys().Entries())
        layout << QStringLiteral("%1:%2/%3").arg(e.Level < 0 ? QStringLiteral("*") : e.StartKey).arg(e.ContextNum).arg(e.Scope);
    EXPECT_EQ(layout.join(u' '), QStringLiteral("*:7/6 \":7/6 <?:6/0 *:7/7 \":7/7 <?:6/1 "
                                                "*:1/0 /*:1/0 *:1/0 *:1/1 /*:1/1 *:1/1"));

    // Without a sub-syntax document there is no embedded region and no sub entries.
    TBrnHilit plain;
    plain.LoadFromSyntaxDoc(QStringLiteral("T"), doc, 3, nullptr);
    EXPECT_EQ(plain.Keywords().Count(), 6);
    EXPECT_EQ(Count(plain.StartStopKeys(), 0), 2);
    EXPECT_EQ(Count(plain.StartStopKeys(), -1), 4);
}

TEST(BrnHilit, AFailureKeepsWhatWasAdded)
{
    // The second section lacks its word options: loading stops there, silently.
    const QString broken = QStringLiteral("<Keywords ItemIndex=\"1\" ItemName=\"k\" MouseCursor=\"0\">") + Color() +
                           FontStyle() + QStringLiteral("<Entries>z</Entries></Keywords>");
    TBrnHilit hilit;
    EXPECT_NO_THROW(hilit.LoadFromSyntaxDoc(QStringLiteral("T"), Doc(Keywords("a,b") + broken), 3, nullptr));
    EXPECT_EQ(hilit.Keywords().Count(), 2);
}

TEST(BrnHilit, EmbeddedRegionAndNestedBlocks)
{
    const TXMLSyntaxDoc doc = Doc(Keywords("if") + SubHighlighter("S", "<?", "?>") +
                                  Blocks(1, {{"{", "}"}}, true) + Blocks(3, {{"//", "", true}}));
    // Two items, so that the region is not the entry the line-start hook counts.
    const TXMLSyntaxDoc sub = Doc(Keywords("echo") + Blocks(2, {{"\"", "\"", true}, {"'", "'", true}}));
    TKindFixture f;
    TBrnHilit hilit;
    hilit.LoadFromSyntaxDoc(QStringLiteral("T"), doc, 3, &sub);
    f.Engine.SetHighlighter(&hilit);

    f.Memo.SetText(u"if <? echo \"a\" ?> if\n{a{b}c}d // x");
    // The region: its own kind, the sub-document's keywords and strings inside.
    EXPECT_EQ(KindAt(f, 0, 0), 1);
    EXPECT_EQ(KindAt(f, 0, 3), 6);
    EXPECT_EQ(KindAt(f, 0, 6), 7); // echo
    EXPECT_EQ(KindAt(f, 0, 12), 7); // the string
    EXPECT_EQ(KindAt(f, 0, 15), 6);
    EXPECT_EQ(KindAt(f, 0, 18), 1); // if again, after the region
    // Blocks nest: the inner "}" closes only the inner block.
    EXPECT_EQ(KindAt(f, 1, 1), 1);
    EXPECT_EQ(KindAt(f, 1, 3), 1);
    EXPECT_EQ(f.Engine.ParagraphRuns(1).at(1).Level, 2);
    EXPECT_EQ(KindAt(f, 1, 5), 1); // c
    EXPECT_EQ(KindAt(f, 1, 7), 0); // d
    EXPECT_EQ(KindAt(f, 1, 10), 3); // the line comment
}

TEST(BrnHilit, NumbersWhereTheClassAllowsThem)
{
    struct TCase {
        QString Attributes;
        int Level;
        std::string Runs;
    } cases[] = {
        {"", 3, "4-6:5 7-12:3"}, // not in the comment (ContextID 3)
        {"NumberHighlighting=\"false\"", 3, "7-12:3"},
        {"NumberHighlighting=\"maybe\"", 3, "4-6:5 7-12:3"}, // unreadable: on
    };
    for (const TCase& c : cases) {
        TKindFixture f;
        TBrnHilit hilit;
        hilit.LoadFromSyntaxDoc(QStringLiteral("T"), Doc(Blocks(3, {{"//", "", true}}), c.Attributes), c.Level, nullptr);
        f.Engine.SetHighlighter(&hilit);
        f.Memo.SetText(u"x = 12 // 34");
        EXPECT_EQ(Spans(f.Engine, 0), c.Runs) << c.Attributes.toStdString();
    }
}

TEST(BrnHilit, HooksOnTheEntriesTheyCount)
{
    // Lists built by hand, whose first entries are real ones.
    TKindFixture f;
    TBrnHilit hilit;
    hilit.LoadFromSyntaxDoc(QStringLiteral("T"), Doc(QString()), 1, nullptr); // the hooks only
    hilit.HighlightLevel = 3;
    hilit.StartStopKeys().Add(QStringLiteral("\""), QStringLiteral("\""), 1, 0, 2, 0, 0, 0, pcClNone, pcClNone, ssoParStop);
    hilit.StartStopKeys().Add(QStringLiteral("'"), QStringLiteral("'"), 1, 0, 2, 0, 0, 0, pcClNone, pcClNone, ssoParStop);
    hilit.StartStopKeys().Add(QStringLiteral("#"), QString(), 1, 0, 4, 0, 0, 0, pcClNone, pcClNone, ssoParStop);
    f.Engine.SetHighlighter(&hilit);
    // Entry 0: a backslash at the paragraph's end carries the string on.
    f.Memo.SetText(u"s = \"a\\\nb\" c");
    EXPECT_EQ(KindAt(f, 1, 0), 2);
    EXPECT_EQ(KindAt(f, 1, 3), 0);
    // Entry 2: only where blanks alone stand before it; its block ends at the
    // first character that is not a digit.
    f.Memo.SetText(u"x #1\n  #12a");
    EXPECT_EQ(KindAt(f, 0, 2), 0);
    EXPECT_EQ(Spans(f.Engine, 1), "0-5:4");
}

TEST(BrnHilit, APreprocessorLineAndACommentHoldingAHash)
{
    TKindFixture f;
    TBrnHilit hilit;
    hilit.LoadFromSyntaxDoc(QStringLiteral("T"),
                            Doc(Blocks(3, {{"/*", "*/"}}) + Blocks(4, {{"#", "", true}, {"@", "", true}})), 3, nullptr);
    f.Engine.SetHighlighter(&hilit);
    // A comment before a "#" is still a comment.
    EXPECT_EQ(f.Run("/* #1 */ x"), "0-8:3");
    // The directive's run takes in its indent.
    EXPECT_EQ(f.Run("  #define X"), "0-11:4");
}

TEST(BrnHilit, TheBuiltInEntryOpensNothing)
{
    for (TPlusTextKind kind : {TPlusTextKind::Unicode, TPlusTextKind::Ansi}) {
        TKindFixture f(kind);
        std::unique_ptr<TBrnHilit> hilit = kind == TPlusTextKind::Ansi ? std::make_unique<TBrnHilitAnsi>()
                                                                       : std::make_unique<TBrnHilit>();
        hilit->LoadFromSyntaxDoc(QStringLiteral("T"), Doc(Blocks(1, {{"/*", "*/"}})), 3, nullptr);
        f.Engine.SetHighlighter(hilit.get());
        EXPECT_EQ(f.Run(QString::fromUtf8("ÿ a \xEF\xA2\x96 b /*c*/")), "8-13:1");
    }
}

TEST(BrnHilit, EveryShippedDefinitionLoadsAndHighlights)
{
    const QDir folder(QStringLiteral(OV_SOURCE_DIR "/data/SyntaxDocs"));
    const QStringList files = folder.entryList({QStringLiteral("*.xml")}, QDir::Files);
    ASSERT_GT(files.size(), 10);
    const QString sample = QStringLiteral(
        "#include <x.h>\nint main() { return 0x1F + 12; } // done\n/* a\nb */ x = \"s\" 'c' $x;\n"
        "<html><a href=\"http://x\" id=1>&amp; t</a><!-- c --><?php echo 1; ?><% x %></html>\n"
        "sub f { my $x = 'y'; } # perl\nSELECT * FROM t WHERE a = 'b'; -- sql\n");
    for (const QString& name : files) {
        const TXMLSyntaxDoc doc = LoadSyntaxDoc(folder.filePath(name));
        TKindFixture f;
        QStringList errors;
        f.Engine.OnScanError = [&](TPlusHighlightEngine*, TPlusHighlighter*, const QString& message) { errors << message; };
        TBrnHilit hilit;
        TBrn_HTMLHilit html;
        TBrnRegExHilit regEx;
        const QString syntaxName = doc.SyntaxName();
        if (syntaxName == u"HTML" || syntaxName == u"XML") {
            ASSERT_NO_THROW(html.LoadFromSyntaxDoc(syntaxName, doc, 3, nullptr)) << name.toStdString();
            f.Engine.SetHighlighter(&html);
        } else if (doc.RegularExpressions()) {
            regEx.LoadFromSyntaxDoc(syntaxName, doc, 3, nullptr);
            f.Engine.SetHighlighter(&regEx);
        } else {
            hilit.LoadFromSyntaxDoc(syntaxName, doc, 3, nullptr);
            f.Engine.SetHighlighter(&hilit);
        }
        f.Memo.SetText(sample);
        f.Engine.EnsureHighlighted();
        for (qsizetype p = 0; p < f.Memo.ParagraphCount(); ++p)
            f.Engine.ParagraphRuns(p);
        EXPECT_TRUE(errors.isEmpty()) << name.toStdString() << ": " << errors.join(u"; ").toStdString();
        EXPECT_FALSE(regEx.Disabled);
    }
}

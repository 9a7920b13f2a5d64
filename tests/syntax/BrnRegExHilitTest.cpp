/*
 * Runs the regular expression highlighters over small syntax definitions and compares the style
 * runs, the start-stop entries and the error messages that result. A fixture loads a definition
 * into the highlighter and then attaches it to an engine on a memo, so a test has only to supply
 * text and read back the runs. Messages go to a fake dialog service, and the event loop is run
 * before they are counted.
 */
#include "HiliteTestSupport.h"

#include "syntax/hilite/BrnRegExHilit.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/FakeDialogService.h"

#include <QCoreApplication>

using namespace fixture;

namespace {

// Passed as a root attribute, this makes Xml leave out its own default for the same name, so the
// attribute occurs once.
const QString kRegEx = QStringLiteral("RegularExpressions=\"true\"");

struct TRegExFixture : TKindFixture {
    void Load(const TXMLSyntaxDoc& doc, int level = 3)
    {
        hilit.SetRegExStartStop(true);
        // A bad pattern leaves Disabled set, so a second Load on the same highlighter must clear
        // it before the pattern is tried again.
        hilit.Disabled = false;
        hilit.LoadFromSyntaxDoc(QStringLiteral("R"), doc, level, nullptr);
        Engine.SetHighlighter(&hilit);
    }
    TBrnRegExHilit hilit;
};

} // namespace

TEST(BrnRegExHilit, KeywordsAndKeysArePatterns)
{
    TRegExFixture f;
    f.Load(Doc(Keywords("\\d+px,colou?r", 0) + Blocks(3, {{"/\\*", "\\*/"}}), kRegEx));
    // Runs read start-end:style with the end exclusive. 10px fills 0-4, color 5-10, colour 11-17
    // and the comment 18-25; the blanks between them get no run.
    EXPECT_EQ(f.Run("10px color colour /* x */"), "0-4:1 5-10:1 11-17:1 18-25:3");
}

TEST(BrnRegExHilit, BuiltInEntryOnlyBeforeTheThirdSection)
{
    const QString section = Blocks(2, {{"a", "b"}});
    TBrnRegExHilit two;
    two.LoadFromSyntaxDoc(QStringLiteral("R"), Doc(section + section, kRegEx), 3, nullptr);
    TBrnRegExHilit three;
    three.LoadFromSyntaxDoc(QStringLiteral("R"), Doc(section + section + section, kRegEx), 3, nullptr);
    auto builtIns = [](const TBrnRegExHilit& h) {
        return std::count_if(h.StartStopKeys().Entries().begin(), h.StartStopKeys().Entries().end(),
                             [](const TPlusStartStopEntry& e) { return e.Level < 0; });
    };
    EXPECT_EQ(builtIns(two), 0);
    EXPECT_EQ(builtIns(three), 2); // one per pass
    // Two built-in entries leave six others, which is two for each of the three sections.
    EXPECT_EQ(three.StartStopKeys().Count(), 8);
}

TEST(BrnRegExHilit, NumbersWhateverTheClassSays)
{
    TRegExFixture f;
    f.Load(Doc(Keywords("x", 0), kRegEx + QStringLiteral(" NumberHighlighting=\"false\"")));
    EXPECT_EQ(f.Run("x 12"), "0-1:1 2-4:5");
}

TEST(BrnRegExHilit, ABadPatternShowsOneMessageAndTurnsTheClassOff)
{
    // The first pattern leaves a group open and cannot compile. The second compiles, but its
    // nested quantifiers backtrack exponentially on forty a's followed by a b, so it fails while
    // matching.
    for (const QString& pattern : {QStringLiteral("\"(a\""), QStringLiteral("\"(a+)+$\"")}) {
        TFakeDialogService dialogs;
        TScopedDialogService use(&dialogs);
        TRegExFixture f;
        f.Load(Doc(Keywords(pattern, 0), kRegEx));
        f.Memo.SetText(QString(QString(40, u'a') + u'b' + u"\nx 1\n" + QString(40, u'a') + u'b'));
        // Repeated passes over all three paragraphs must add no further message, and even the
        // number in "x 1" stays without a run.
        for (int round = 0; round < 3; ++round) {
            f.Engine.ReHighlightAll();
            f.Engine.EnsureHighlighted();
            for (qsizetype p = 0; p < f.Memo.ParagraphCount(); ++p)
                EXPECT_EQ(Spans(f.Engine, p), "");
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(f.hilit.Disabled);
        ASSERT_EQ(dialogs.Shown().size(), 1u) << pattern.toStdString();
        const TMessageRequest& box = dialogs.Shown()[0].Message;
        EXPECT_EQ(box.Caption, QStringLiteral("Regular Expression Error"));
        EXPECT_TRUE(box.Message.endsWith(QStringLiteral("\r\n\r\nThe Regular Expressions will be disabled,\r\n"
                                                        "Please check either your Keyword or Start-Stop key definitions.")));
        // Applying the class again tries once more.
        f.hilit.Clear();
        f.Load(Doc(Keywords(pattern, 0), kRegEx));
        Spans(f.Engine, 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(dialogs.Shown().size(), 2u);
    }
}

TEST(BrnRegExHilit, TheAnsiEditorsMessageHasNoCaption)
{
    TFakeDialogService dialogs;
    TScopedDialogService use(&dialogs);
    TKindFixture f(TPlusTextKind::Ansi);
    TBrnRegExHilitAnsi hilit;
    hilit.LoadFromSyntaxDoc(QStringLiteral("R"), Doc(Keywords("\"[a\"", 0), kRegEx), 3, nullptr);
    f.Engine.SetHighlighter(&hilit);
    f.Run("a");
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].Message.Caption, QString());
}

TEST(BrnRegExHilit, ALoneSurrogateIsNoError)
{
    TFakeDialogService dialogs;
    TScopedDialogService use(&dialogs);
    TRegExFixture f;
    f.Load(Doc(Keywords("b+", 0), kRegEx));
    // The unpaired surrogate takes offset 1, so the match on bb must come out as 2-4.
    EXPECT_EQ(f.Run(QStringLiteral("a") + QChar(0xD800) + QStringLiteral("bb")), "2-4:1");
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.Shown().empty());
}

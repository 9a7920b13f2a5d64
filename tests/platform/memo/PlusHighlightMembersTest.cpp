/*
 * Checks the highlighters that find numbers, links, misspelled words and regular expressions,
 * alone or as the sub-highlighter of another one. Most tests put a highlighter to use, set a text
 * and compare the runs of one paragraph, written as "start-end:context" with the end exclusive.
 * Others place the caret, pass mouse notifications to the engine and see which callbacks are
 * reached. Settings are changed between two readings of the same text, so the second reading also
 * shows that the change led to new runs.
 */
#include "support/QtPrinters.h"
#include "HighlightTestSupport.h"

#include "platform/memo/PlusLiveSpell.h"
#include "platform/memo/PlusNumberHighlighter.h"
#include "platform/memo/PlusRegExHighlighter.h"
#include "platform/memo/PlusUrlHighlighter.h"

#include <QSet>

TEST(PlusHighlightMembers, NumbersAreDigitRunsBoundedBySeparators)
{
    // End is the offset just past the number that starts at At, or -1 when none does. In "1." the
    // point has no digit after it and is left out, giving 1. In "1.5e" the unfinished exponent
    // leaves a letter directly after the digits, which spoils the whole number. The same goes for
    // the letter before the digits in "a12".
    struct TCase {
        const char16_t* Text;
        qsizetype At;
        qsizetype End;
    } cases[] = {
        {u"12", 0, 2},   {u"1.5e10", 0, 6}, {u"1e+5;", 0, 4}, {u"1.", 0, 1},  {u"1.5e", 0, -1},
        {u"0x1F", 0, 4}, {u"$ff", 0, 3},    {u"$g", 0, -1},   {u"12ab", 0, -1}, {u"a12", 1, -1},
        {u"x=3;", 2, 3}, {u"0xg", 0, -1},
    };
    const TPlusCharBits separators =
        TPlusCharBits::Separators(TPlusCharSet::DefaultDelimiters(), TPlusTextKind::Unicode);
    for (const TCase& c : cases)
        EXPECT_EQ(TNumberHighlighterU::NumberEnd(QStringView(c.Text), c.At, separators), c.End)
            << QString::fromUtf16(c.Text).toStdString();

    // Only where OnQueryHilit allows: plain text, not the line comment.
    THighlightFixture f;
    TCustomExtHighlighterU h;
    h.StartStopKeys().Add(QStringLiteral("//"), {}, woMatchCase, 0, 3, 0, 0, 0, pcClNone, pcClNone, ssoParStop);
    TNumberHighlighterU numbers;
    numbers.SetContextNum(5);
    numbers.OnQueryHilit = [](TPlusHighlighter*, int scope, bool& doHilit) {
        doHilit = scope == 0 || scope == 1 || scope == 6;
    };
    h.SetSubHighlighter(&numbers);
    f.Use(h);
    f.Memo.SetText(u"x = 12 // 34\na1.5 $1F -7");
    // The 34 at 10-12 gets no run of its own, since it lies inside the comment that runs from 7 to
    // the end of the paragraph.
    EXPECT_EQ(Spans(f.Engine, 0), "4-6:5 7-12:3");
    // Nothing in "a1.5" is marked, not even the 5 after the point, and the minus sign stays
    // outside the run of the 7.
    EXPECT_EQ(Spans(f.Engine, 1), "5-8:5 10-11:5");
}

TEST(PlusHighlightMembers, LinksAreFoundByTheirPrefixes)
{
    struct TCase {
        const char16_t* Text;
        const char16_t* Link;
        int Kind;
    } cases[] = {
        {u"see http://a.b/c.", u"http://a.b/c", 1024},
        {u"WWW.x.org", u"WWW.x.org", 1025},
        {u"write mailto:me@x.org, now", u"mailto:me@x.org", 1026},
        {u"me@x.org", u"me@x.org", 1027},
        {u"ftp.x.org", u"ftp.x.org", 1031},
        {u"gopher.x", u"gopher.x", 1033},
        {u"(https://a.b/?q=1)", u"https://a.b/?q=1", 1038},
        {u"<news:comp.lang>", u"news:comp.lang", 1028},
        {u"xwww.a", nullptr, 0},
        {u"http:// x", nullptr, 0},
        {u"a@b", nullptr, 0},
        {u"@x.org", nullptr, 0},
    };
    for (const TCase& c : cases) {
        THighlightFixture f;
        TUrlHighlighterU urls;
        urls.SetPriority(true);
        f.Use(urls);
        f.Memo.SetText(c.Text);
        const QString text = QString::fromUtf16(c.Text);
        std::vector<TPlusStyleRun> runs;
        f.Engine.StyleRuns(0, runs);
        if (!c.Link) {
            EXPECT_TRUE(runs.empty()) << text.toStdString();
            continue;
        }
        ASSERT_EQ(runs.size(), 1u) << text.toStdString();
        EXPECT_EQ(text.mid(runs[0].Start, runs[0].Length), QString::fromUtf16(c.Link));
        EXPECT_EQ(runs[0].Kind, c.Kind) << text.toStdString();
        // The style holds the Qt cursor shape plus one, so whoever applies it has to subtract one.
        EXPECT_EQ(runs[0].Info.Cursor, Qt::PointingHandCursor + 1);
        EXPECT_EQ(f.Engine.ContextAt(f.At(0, runs[0].Start + 1)), c.Kind);
    }
}

TEST(PlusHighlightMembers, AClickOnALinkHandsItToTheOwner)
{
    THighlightFixture f;
    TCustomExtHighlighterU h;
    DefineC(h);
    TUrlHighlighterU urls;
    urls.SetPriority(true); // links in comments too
    h.SetSubHighlighter(&urls);
    f.Use(h);
    f.Memo.SetText(u"// see ftp.x.org or http://a.b/c now");
    QStringList launched;
    urls.OnURLLaunch = [&](TUrlHighlighterU*, QString& url) {
        launched.append(url);
        return true;
    };
    bool rightPending = false;
    f.Engine.RightPressPending = [&] { return rightPending; };

    // The links cover 7-16 and 20-32; the caret positions used below, 25, 2, 10 and 15, are chosen
    // against these ranges.
    f.Memo.SetSelStart(25); // inside "http://a.b/c"
    f.Engine.MouseNotify(pmhLeftPressed);
    EXPECT_EQ(launched, QStringList{"http://a.b/c"});
    f.Memo.SetSelStart(2); // not on a link
    f.Engine.MouseNotify(pmhLeftPressed);
    EXPECT_EQ(launched.size(), 1);

    // A right-button press pending defers the launch to the release.
    launched.clear();
    rightPending = true;
    f.Memo.SetSelStart(10);
    f.Engine.MouseNotify(pmhLeftPressed);
    EXPECT_TRUE(launched.isEmpty());
    // While the launch is deferred the highlighter listens for further messages, and a key press
    // ends that without a launch.
    EXPECT_TRUE(f.Engine.IsListening(&urls));
    f.Engine.MouseNotify(pmhMessage, TPlusHilitMessage::KeyDown); // given up
    EXPECT_FALSE(f.Engine.IsListening(&urls));
    EXPECT_TRUE(launched.isEmpty());

    // With DblClickLaunch: launched at the release after the double click,
    // and the caret goes back to where the click put it.
    rightPending = false;
    urls.DblClickLaunch = true;
    f.Memo.SetSelStart(10);
    f.Engine.MouseNotify(pmhLeftPressed);
    f.Engine.MouseNotify(pmhMessage, TPlusHilitMessage::Move);
    f.Engine.MouseNotify(pmhMessage, TPlusHilitMessage::LeftDoubleClick);
    // Stands for the caret movement a double click causes. Offset 15 is still inside "ftp.x.org",
    // but the expected end position is 10, where the first press found the caret.
    f.Memo.SetSelStart(15);
    f.Engine.MouseNotify(pmhMessage, TPlusHilitMessage::LeftUp);
    EXPECT_EQ(launched, QStringList{"ftp.x.org"});
    EXPECT_EQ(f.Memo.SelStart(), 10);
    EXPECT_FALSE(f.Engine.IsListening(&urls));
}

namespace {

// Knows three words and looks them up in lower case, so "The" is correct while "on", "and" and
// "WWW" are not.
class TWordList : public IPlusSpeller
{
public:
    QSet<QString> Words{"the", "cat", "sat"};
    int Asked = 0;
    bool IsCorrect(QStringView word) override
    {
        ++Asked;
        return Words.contains(word.toString().toLower());
    }
    QStringList Suggestions(QStringView) override { return {"cat"}; }
};

} // namespace

TEST(PlusHighlightMembers, LiveSpellingUnderlinesWhatTheSpellerDoesNotKnow)
{
    THighlightFixture f;
    TCustomExtHighlighterU h;
    DefineC(h);
    TWordList speller;
    // The speller, the active state, the options and the popup handler are set here and take
    // effect through the member, which keeps its own pen colour and priority.
    TLiveSpellHighlighterU shared; // the settings of an editor kind
    shared.SetSpeller(&speller);
    TLiveSpellHighlighterU member; // this editor's member
    member.SetShared(&shared);
    member.SetPenColor(0x00FF00);
    member.SetPriority(true);
    h.SetSubHighlighter(&member);
    f.Use(h);
    f.Memo.SetText(u"The dgo sat on abc1 int WWW x@y.org /* teh */");
    EXPECT_EQ(Spans(f.Engine, 0), "20-23:1 36-45:3"); // not active yet

    shared.SetActive(true);
    // "int" at 20-23 changes from a keyword to a misspelling because the member has priority. The
    // comment at 36-45 is split in three around "teh", while "abc1" and the mail address stay
    // unmarked.
    EXPECT_EQ(Spans(f.Engine, 0), "4-7:2000 12-14:2000 20-23:2000 24-27:2000 36-39:3 39-42:2000 42-45:3");
    std::vector<TPlusStyleRun> runs;
    f.Engine.StyleRuns(0, runs);
    EXPECT_EQ(runs[0].WavyColor, 0x00FF00);
    // Run 5 is "teh" at 39-42: the underline is added to the italics of the comment instead of
    // replacing them.
    EXPECT_EQ(runs[5].Info.Style, psItalic); // the comment's look stays
    EXPECT_EQ(f.Engine.ContextAt(f.At(0, 5)), 2000);

    shared.SetOptions(lsoIgnoreUpperCase | lsoIgnoreWithDigits | lsoIgnoreInternet);
    // Only "WWW" at 24-27 drops out; words with digits and addresses were unmarked before.
    EXPECT_EQ(Spans(f.Engine, 0), "4-7:2000 12-14:2000 20-23:2000 36-39:3 39-42:2000 42-45:3");

    QStringList popups;
    shared.OnSuggestPopup = [&](TLiveSpellHighlighterU* sender, const QString& word, bool& show) {
        // The handler sits on the shared object, yet the sender is the member whose word was
        // clicked.
        EXPECT_EQ(sender, &member);
        popups.append(word);
        show = false;
    };
    f.Memo.SetSelStart(7); // right after "dgo"
    f.Engine.MouseNotify(pmhRightPressed);
    // Inside "The", which the speller knows, so no popup is asked for.
    f.Memo.SetSelStart(1);
    f.Engine.MouseNotify(pmhRightPressed);
    EXPECT_EQ(popups, QStringList{"dgo"});
}

// "Ignore" once: that occurrence stays unmarked as the text before it moves,
// the same word elsewhere is still marked, and editing the word brings its
// mark back.
TEST(PlusHighlightMembers, AnOccurrenceIgnoredOnceStaysUnmarkedUntilItChanges)
{
    THighlightFixture f;
    TWordList speller;
    TLiveSpellHighlighterU spell;
    spell.SetSpeller(&speller);
    spell.SetActive(true);
    f.Use(spell);
    f.Memo.SetText(u"dgo and dgo");
    EXPECT_EQ(Spans(f.Engine, 0), "0-3:2000 4-7:2000 8-11:2000");
    spell.IgnoreOnce(f.Document(), 8, QStringLiteral("dgo"));
    EXPECT_EQ(Spans(f.Engine, 0), "0-3:2000 4-7:2000");
    f.Memo.SetSelStart(0);
    f.Memo.TypeText(QStringLiteral("x "));
    // The ignored word has moved from 8 to 10 and still has no run, while the typed "x" is an
    // unknown word itself.
    EXPECT_EQ(Spans(f.Engine, 0), "0-1:2000 2-5:2000 6-9:2000");
    // The word now covers 10-13, so offset 12 lies inside it and the typed letter makes it a
    // different word, 10-14.
    f.Memo.SetSelStart(12);
    f.Memo.TypeText(QStringLiteral("q")); // "dgoq" now
    EXPECT_EQ(Spans(f.Engine, 0), "0-1:2000 2-5:2000 6-9:2000 10-14:2000");
}

TEST(PlusHighlightMembers, RegularExpressionEntries)
{
    THighlightFixture f;
    TRegExHighlighterU h;
    // With this set, the start and stop keys below are patterns too, not literal text.
    h.SetRegExStartStop(true);
    h.Keywords().Add(QStringLiteral("\\d+px"), 0, psBold, 1, 0, 0, 0, pcClNone, pcClNone);
    h.Keywords().Add(QStringLiteral("colou?r"), woWholeWordsOnly, psBold, 8, 0, 0, 0, pcClNone, pcClNone);
    h.Keywords().Add(QStringLiteral("a*"), 0, 0, 9, 0, 0, 0, pcClNone, pcClNone); // matches empty: never a run
    h.StartStopKeys().Add(QStringLiteral("<<[A-Z]+"), QStringLiteral("^[A-Z]+$"), woMatchCase, 0, 4, 0, 0, 0,
                          pcClNone, pcClNone, 0);
    f.Use(h);
    f.Memo.SetText(u"w: 12PX colour colours <<EOT\nx 3px\nEOT\n10px");
    // Without woMatchCase "PX" satisfies "px". "colours" stays unmarked because its match would
    // end inside a word.
    EXPECT_EQ(Spans(f.Engine, 0), "3-7:1 8-14:8 23-28:4");
    // The block begun by "<<EOT" goes on across paragraphs, so "3px" belongs to it and gets no run
    // of its own. A line of capitals alone ends it, and "10px" is found again after that.
    EXPECT_EQ(Spans(f.Engine, 1), "0-5:4");
    EXPECT_EQ(Spans(f.Engine, 2), "0-3:4");
    EXPECT_EQ(Spans(f.Engine, 3), "0-4:1");
}

TEST(PlusHighlightMembers, ARunawayOrMalformedPatternFailsOnceAndTheScanGoesOn)
{
    THighlightFixture f;
    TRegExHighlighterU h;
    // The nested repeats can divide a run of 40 letters in a vast number of ways, and the "b"
    // after it keeps each of them from reaching the end of the line.
    h.Keywords().Add(QStringLiteral("(a+)+$"), 0, 0, 1, 0, 0, 0, pcClNone, pcClNone);
    h.Keywords().Add(QStringLiteral("b"), woWholeWordsOnly, 0, 2, 0, 0, 0, pcClNone, pcClNone);
    f.Use(h);
    QStringList errors;
    f.Engine.OnScanError = [&](TPlusHighlightEngine*, TPlusHighlighter*, const QString& message) {
        errors.append(message);
    };
    const QString runaway = QString(40, u'a') + u'b';
    f.Memo.SetText(QString(runaway + u"\n" + runaway + u" b\nb"));
    Spans(f.Engine, 0);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(u"(a+)+$")) << errors[0].toStdString();
    // The first 41 characters end in a "b" that is no whole word; after the blank at 41 the single
    // one at 42 is.
    EXPECT_EQ(Spans(f.Engine, 1), "42-43:2"); // the pattern is left out from then on
    EXPECT_EQ(Spans(f.Engine, 2), "0-1:2");
    EXPECT_EQ(errors.size(), 1);

    // A pattern that does not compile; a lone surrogate in the text is no error.
    h.Keywords().Replace(0, [] {
        TPlusKeywordEntry entry;
        entry.Keyword = QStringLiteral("(x");
        entry.ContextNum = 1;
        return entry;
    }());
    errors.clear();
    f.Memo.SetText(QString(u"b " + QString(QChar(0xD800)) + u" b"));
    // The pass in which the pattern fails yields no runs; asking again scans with the remaining
    // entry.
    EXPECT_EQ(Spans(f.Engine, 0), "");
    EXPECT_EQ(Spans(f.Engine, 0), "0-1:2 4-5:2");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(u"does not compile")) << errors[0].toStdString();
}

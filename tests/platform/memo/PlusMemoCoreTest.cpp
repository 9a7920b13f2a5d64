#include "MemoTestSupport.h"

#include "platform/codepage/CodePage.h"
#include "platform/memo/PlusFind.h"
#include "platform/memo/PlusMemoCore.h"

#include <functional>

using namespace Qt::StringLiterals;

TEST(PlusMemoCore, SelectionIsTheCaretAndASignedLength)
{
    TPlusMemoCore memo;
    memo.SetText(u"abc\ndef");
    memo.SetSelStart(99);
    EXPECT_EQ(memo.SelStart(), 8); // clamped
    memo.SetSelStart(4); // inside CR LF: the paragraph end
    EXPECT_EQ(memo.SelStart(), 3);
    memo.SetSelLength(4);
    EXPECT_EQ(memo.SelText(), "\r\nde");
    memo.SetSelStart(7);
    memo.SetSelLength(-6);
    EXPECT_EQ(memo.SelStart(), 7);
    EXPECT_EQ(memo.SelLength(), -6);
    EXPECT_EQ(memo.SelText(), "bc\r\nde");
    EXPECT_EQ(memo.CaretPar(), 1);
    EXPECT_EQ(memo.CaretCol(), 2);
    memo.SetSelText(u"X\rY\nZ"); // breaks become paragraphs
    EXPECT_EQ(memo.Text(), "aX\r\nY\r\nZf");
    EXPECT_EQ(memo.SelStart(), 8);
    EXPECT_EQ(memo.SelLength(), 0);
    EXPECT_EQ(memo.SelText(), "");
    memo.SetCaretPar(1);
    EXPECT_EQ(memo.SelStart(), 4);
    memo.SetCaretCol(9); // no virtual space: the paragraph end
    EXPECT_EQ(memo.CaretCol(), 1);
    memo.SetOptions(pmoKeepColumnPos);
    memo.SetCaretCol(9);
    EXPECT_EQ(memo.CaretCol(), 9);
    EXPECT_EQ(memo.SelStart(), 5);
}

TEST(PlusMemoCore, EventsFireForChangesAndCaretMoves)
{
    TPlusMemoCore memo;
    QStringList calls;
    memo.OnBeforeChange = [&](TPlusMemoCore*) { calls.append("before"); };
    memo.OnChange = [&](TPlusMemoCore*) { calls.append("change"); };
    memo.OnSelMove = [&](TPlusMemoCore*) { calls.append("move"); };
    memo.SetSelText(u"abc");
    EXPECT_EQ(calls, (QStringList{"before", "change", "move"}));
    calls.clear();
    memo.SetSelStart(1);
    memo.SetSelStart(1);
    EXPECT_EQ(calls, QStringList{"move"});
    // A handler that throws is caught; a handler may replace itself.
    calls.clear();
    memo.OnChange = [&](TPlusMemoCore* sender) {
        sender->OnChange = nullptr;
        throw std::runtime_error("handler fault");
    };
    EXPECT_NO_THROW(memo.SetSelText(u"x"));
    EXPECT_FALSE(memo.OnChange);
    // Saved, cleared and put back, as the editors do.
    const TPlusNotifyEvent saved = memo.OnSelMove;
    memo.OnSelMove = nullptr;
    memo.SetSelStart(0);
    memo.OnSelMove = saved;
    memo.SetSelStart(2);
    EXPECT_EQ(calls, (QStringList{"before", "move", "move"}));
}

TEST(PlusMemoCore, TheUpdateLockCountsAndRepaintsAtZero)
{
    class TCounting : public TPlusMemoCore
    {
    public:
        int Repaints = 0;

    protected:
        void UpdateEnded() override { ++Repaints; }
    } memo;
    memo.EndUpdate(); // at 0: stays 0, repaints all the same
    EXPECT_EQ(memo.UpdateCount(), 0);
    EXPECT_EQ(memo.Repaints, 1);
    memo.BeginUpdate();
    memo.BeginUpdate();
    memo.EndUpdate();
    EXPECT_EQ(memo.UpdateCount(), 1);
    EXPECT_EQ(memo.Repaints, 1);
    memo.EndUpdate();
    EXPECT_EQ(memo.Repaints, 2);
}

TEST(PlusMemoCore, FindTxtFollowsTheMemoRules)
{
    // Text: "Foo foo" CR LF "food Foo." CR LF "bar foo": the paragraphs start
    // at offsets 0, 9 and 20; the text is 27 long.
    const struct {
        const char* name;
        qsizetype caret;
        QString text;
        bool forward, matchCase, wholeWord, fromStart;
        bool found;
        qsizetype selStart, selLength;
    } cases[] = {
        {"forward, any case: the caret ends the hit", 1, "foo", true, false, false, false, true, 7, -3},
        {"forward from the end of a hit finds the next", 7, "foo", true, false, false, false, true, 12, -3},
        {"match case skips other cases", 8, "Foo", true, true, false, false, true, 17, -3},
        {"whole word skips food", 8, "foo", true, false, true, false, true, 17, -3},
        {"backward: the caret starts the hit", 25, "foo", false, false, false, false, true, 14, 3},
        {"backward hits end at or before the caret", 16, "foo", false, false, false, false, true, 9, 3},
        {"from start forward ignores the caret", 20, "FOO", true, false, false, true, true, 3, -3},
        {"from start backward begins at the end", 0, "foo", false, false, false, true, true, 24, 3},
        {"no wrap-around", 26, "foo", true, false, false, false, false, 26, 0},
        {"an empty text finds nothing", 0, "", true, false, false, false, false, 0, 0},
        {"across a paragraph break", 0, "Foo.\nbar", true, false, false, false, true, 23, -9},
        {"across a break backward", 28, "foo\r\nfood", false, false, false, false, true, 4, 9},
        {"whole word across a break", 0, "o\nfood", true, false, true, false, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPlusMemoCore memo;
        memo.SetText(u"Foo foo\r\nfood Foo.\r\nbar foo");
        memo.SetSelStart(c.caret);
        EXPECT_EQ(memo.FindTxt(c.text, c.forward, c.matchCase, c.wholeWord, c.fromStart), c.found);
        EXPECT_EQ(memo.SelStart(), c.selStart);
        EXPECT_EQ(memo.SelLength(), c.selLength);
    }
}

TEST(PlusMemoCore, WordsAreRunsOfNonDelimiters)
{
    TPlusMemoCore memo;
    memo.SetText(u"alpha_1 (beta)\nслово  é");
    EXPECT_EQ(memo.WordAt(3), "alpha_1");
    EXPECT_EQ(memo.WordAt(7), "alpha_1"); // the caret just after the word
    EXPECT_EQ(memo.WordAt(9), "beta");
    EXPECT_EQ(memo.WordAt(18), QStringLiteral("слово")); // above U+00FF: never a delimiter
    EXPECT_EQ(memo.WordAt(22), ""); // between two blanks
    memo.SetSelStart(24);
    EXPECT_EQ(memo.WordAtCaret(), QStringLiteral("é"));
    TPlusCharSet delimiters = memo.Delimiters();
    delimiters.Include(u'_');
    memo.SetDelimiters(delimiters);
    EXPECT_EQ(memo.WordAt(3), "alpha");
    memo.SetSelStart(0);
    EXPECT_TRUE(memo.FindWord(u"BETA", true));
    EXPECT_EQ(memo.SelText(), "beta");
}

// The ANSI memo holds what the code page can hold, and counts a character as a
// delimiter by its code-page byte.
TEST(PlusMemoCore, TheAnsiKindIsRestrictedToTheCodePage)
{
    if (TCodePage::System().Number() != 1252)
        GTEST_SKIP() << "written for code page 1252";
    TPlusMemoCore memo(TPlusTextKind::Ansi);
    memo.SetText(u"€uro Жук");
    EXPECT_EQ(memo.Text(), QStringLiteral("€uro ???"));
    memo.SetSelStart(memo.TextLength());
    memo.TypeText(u"😀"); // one "?" for the surrogate pair
    EXPECT_EQ(memo.Text(), QStringLiteral("€uro ????"));
    TPlusCharSet delimiters;
    delimiters.Include(0x80); // the byte of € in 1252
    memo.SetDelimiters(delimiters);
    EXPECT_TRUE(memo.IsDelimiter(QChar(0x20AC)));
    EXPECT_FALSE(memo.IsDelimiter(QChar(0x80)));
}

// Text the code page cannot hold is heard of before it goes in, whichever way
// it comes, with nothing changed yet: when the handler lifts the restriction
// the text goes in whole, else its characters become "?". Text the code page
// holds goes in unheard.
TEST(PlusMemoCore, TextOutsideTheCodePageIsHeardOfBeforeItGoesIn)
{
    if (TCodePage::System().Number() != 1252)
        GTEST_SKIP() << "written for code page 1252";
    struct TRow {
        const char* Name;
        std::function<void(TPlusMemoCore&)> Put;
        QStringList Whole;
        QStringList Restricted;
    };
    const std::vector<TRow> rows = {
        {"typed", [](TPlusMemoCore& m) { m.TypeText(u"x\u4E2D\U0001F600"); }, {u"abx\u4E2D\U0001F600"_s}, {"abx??"}},
        {"pasted", [](TPlusMemoCore& m) { m.PasteText(u"\u4E2D\n\U0001F600"); }, {u"ab\u4E2D"_s, u"\U0001F600"_s},
         {"ab?", "?"}},
        {"over the selection",
         [](TPlusMemoCore& m) {
             m.SelectAll();
             m.SetSelText(u"\u00E9\u4E2D");
         },
         {u"\u00E9\u4E2D"_s},
         {u"\u00E9?"_s}},
        {"the whole text", [](TPlusMemoCore& m) { m.SetText(u"\u4E2D\u6587"); }, {u"\u4E2D\u6587"_s}, {"??"}},
        {"a line", [](TPlusMemoCore& m) { m.Lines().Add(u"\u4E2D"); }, {u"ab"_s, u"\u4E2D"_s, u""_s},
         {"ab", "?", ""}},
        {"a block", [](TPlusMemoCore& m) { m.InsertBlock({u"\u4E2D"_s}); }, {u"ab\u4E2D"_s}, {"ab?"}},
        {"replace all",
         [](TPlusMemoCore& m) {
             TPlusMemoCore::TReplaceAll run;
             m.ReplaceAllTxt(u"b", u"\u4E2D", true, false, false, true, run);
         },
         {u"a\u4E2D"_s},
         {"a?"}},
    };
    for (const TRow& row : rows) {
        for (const bool lift : {false, true}) {
            SCOPED_TRACE(std::string(row.Name) + (lift ? ", lifted" : ", kept"));
            TPlusMemoCore memo(TPlusTextKind::Ansi);
            memo.SetText(u"ab");
            memo.SetSelStart(2);
            int heard = 0;
            QString textWhenHeard;
            memo.Document().OnOutsideCodePage = [&](QStringView) {
                ++heard;
                textWhenHeard = memo.Text();
                if (lift)
                    memo.SetCodePageRestricted(false);
            };
            row.Put(memo);
            EXPECT_EQ(heard, 1);
            EXPECT_EQ(textWhenHeard, u"ab");
            EXPECT_EQ(memo.Lines().ToStringList(), lift ? row.Whole : row.Restricted);
            EXPECT_EQ(memo.CodePageRestricted(), !lift);
            // What the code page holds is never asked about.
            memo.SetCodePageRestricted(true);
            memo.TypeText(u"\u00E9\u20AC");
            EXPECT_EQ(heard, 1);
        }
    }
}

TEST(PlusMemoCore, LinesAddKeepsTheTrailingEmptyParagraph)
{
    TPlusMemoCore memo;
    memo.Lines().Add(u"a");
    EXPECT_EQ(memo.Lines().ToStringList(), (QStringList{"a", ""}));
    memo.Lines().Add(u"b");
    EXPECT_EQ(memo.Lines().ToStringList(), (QStringList{"a", "b", ""}));
    memo.SetText(u"x");
    memo.Lines().Add(u"y");
    EXPECT_EQ(memo.Lines().ToStringList(), (QStringList{"x", "y", ""}));
    const QStringList backup = memo.Lines().ToStringList();
    memo.Lines().Set(0, u"changed");
    memo.Lines().Assign(backup); // a backup put back is the same text
    EXPECT_EQ(memo.Lines().ToStringList(), backup);
    EXPECT_EQ(memo.Lines().Count(), 3);
    EXPECT_EQ(memo.Lines()[1], "y");
}

TEST(PlusMemoCore, TypingHonoursOverwriteVirtualSpaceAndReadOnly)
{
    TPlusMemoCore memo;
    memo.SetText(u"abcd\nxy");
    memo.SetSelStart(1);
    memo.SetOverwrite(true);
    memo.TypeText(u"ZZ");
    EXPECT_EQ(memo.Paragraph(0), "aZZd");
    memo.TypeText(u"123");
    EXPECT_EQ(memo.Paragraph(0), "aZZ123");
    memo.Undo(); // overwriting as one typed run
    EXPECT_EQ(memo.Paragraph(0), "abcd");
    memo.Redo();
    memo.SetOverwrite(false);
    memo.SetOptions(pmoKeepColumnPos | pmoPutExtraSpaces);
    memo.SetCaretPar(1);
    memo.SetCaretCol(4);
    memo.TypeText(u"!");
    EXPECT_EQ(memo.Paragraph(1), "xy  !");
    memo.SetReadOnly(true);
    memo.TypeText(u"no");
    memo.DeleteBack();
    memo.PasteText(u"no");
    EXPECT_EQ(memo.Paragraph(1), "xy  !");
    memo.SetSelText(u" (program)"); // the program may still change it
    EXPECT_EQ(memo.Paragraph(1), "xy  ! (program)");
    memo.SetReadOnly(false);
    memo.SetDisplayOnly(true);
    memo.DeleteBack();
    EXPECT_EQ(memo.Paragraph(1), "xy  ! (program)");
}

TEST(PlusMemoCore, BackspaceAndDeleteJoinParagraphsAndKeepSurrogatePairs)
{
    TPlusMemoCore memo;
    memo.SetText(QStringLiteral("a😀\nb"));
    memo.SetSelStart(3);
    memo.DeleteBack();
    EXPECT_EQ(memo.Paragraph(0), "a");
    memo.DeleteForward();
    EXPECT_EQ(memo.Text(), "ab");
    memo.SetSelStart(0);
    memo.DeleteBack(); // nothing before the start
    EXPECT_EQ(memo.Text(), "ab");
}

TEST(PlusMemoCore, OverwriteReplacesWholeCharactersAroundSurrogatePairs)
{
    struct TRow {
        const char* Text;
        qsizetype Caret;
        const char* Typed;
        const char* Expected;
    } rows[] = {
        {"a😀b", 0, "x", "x😀b"},    // the pair after the character stays whole
        {"a😀b", 1, "x", "axb"},     // the pair is the character typed over
        {"abc", 0, "😀", "😀bc"},     // a pair typed takes one character
        {"😀😀c", 0, "ab", "abc"},
        {"ab😀", 1, "😀x", "a😀x"},
        {"a", 0, "😀😀", "😀😀"},      // past the end it only adds
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Text);
        TPlusMemoCore memo;
        memo.SetText(QString::fromUtf8(row.Text));
        memo.SetSelStart(row.Caret);
        memo.SetOverwrite(true);
        memo.TypeText(QString::fromUtf8(row.Typed));
        EXPECT_EQ(memo.Text(), QString::fromUtf8(row.Expected));
    }
}

// Block (column) selection: visual columns with tabs expanded (tab stops 4),
// virtual space past short lines.
TEST(PlusMemoCore, BlockSelectionReadsDeletesAndInsertsColumns)
{
    TPlusMemoCore memo;
    memo.SetTabStops(4);
    memo.SetText(u"abcdef\n\tgh\nx\nlonger line");
    memo.SetBlockBounds({5, 3, 2, 0}); // corners in any order
    EXPECT_TRUE(memo.ColumnSelection());
    EXPECT_EQ(memo.BlockBounds(), (TPlusBlockBounds{2, 0, 5, 3}));
    // Line 1: the tab covers columns 0-3, so columns 2-4 hold only "g".
    EXPECT_EQ(memo.BlockText(), (QStringList{"cde", "g", "", "nge"}));
    memo.DeleteBlock();
    EXPECT_FALSE(memo.ColumnSelection());
    EXPECT_EQ(memo.Lines().ToStringList(), (QStringList{"abf", "\th", "x", "lor line"}));
    EXPECT_EQ(memo.CaretPar(), 0);
    EXPECT_EQ(memo.CaretCol(), 2);
    memo.Undo();
    EXPECT_EQ(memo.Lines().ToStringList(), (QStringList{"abcdef", "\tgh", "x", "longer line"}));

    memo.SetCaretPar(1);
    memo.SetCaretCol(1); // after the tab: visual column 4
    memo.InsertBlock({"[1]", "[2]", "[3]", "[4]"});
    EXPECT_EQ(memo.Lines().ToStringList(), (QStringList{"abcdef", "\t[1]gh", "x   [2]", "long[3]er line", "    [4]"}));
    EXPECT_EQ(memo.SelStart(), memo.Document().OffsetOf({4, 7}));
    memo.Undo();
    EXPECT_EQ(memo.Lines().ToStringList(), (QStringList{"abcdef", "\tgh", "x", "longer line"}));

    // A paste while a block exists replaces the block by the pasted lines.
    memo.SetBlockBounds({1, 0, 3, 1});
    memo.PasteText(u"12\r\n34\r\n");
    EXPECT_EQ(memo.Lines().ToStringList(), (QStringList{"a12def", "\t34gh", "x", "longer line"}));
    memo.Undo();
    EXPECT_EQ(memo.Paragraph(0), "abcdef");
    // ... at the block's column on every line, also where the block's edge
    // falls inside a tab on its first line.
    memo.SetText(u"\tab\nabcdefgh\nxy");
    memo.SetBlockBounds({2, 0, 6, 2});
    memo.PasteText(u"12\n34\n56");
    EXPECT_EQ(memo.Lines().ToStringList(), (QStringList{"\t12", "ab34gh", "xy56"}));
    memo.SetText(u"abcdef\n\tgh\nx\nlonger line");
    // Any other change ends the block selection.
    memo.SetBlockBounds({0, 0, 1, 1});
    memo.SetSelText(u"z");
    EXPECT_FALSE(memo.ColumnSelection());
}

// More hits than two blocks of the hit list hold, forward and backward: every
// one replaced, in order, the caret after the last one made, and one undo
// gives the text back.
TEST(PlusMemoCore, ReplaceAllOfMoreHitsThanTwoBlocksHold)
{
    const qsizetype count = qsizetype(2 * TPlusMatches::kBlock + 5);
    QString text;
    for (qsizetype i = 0; i < count; ++i)
        text += (i % 4 == 3) ? u"a\n"_s : u"a "_s;
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "forward" : "backward");
        TPlusMemoCore memo;
        memo.SetText(text);
        memo.ClearUndo();
        TPlusMemoCore::TReplaceAll run;
        ASSERT_EQ(memo.ReplaceAllTxt(u"a", u"bc", forward, true, false, true, run), count);
        EXPECT_EQ(memo.Lines().ToStringList(), QString(text).replace(u"a"_s, u"bc"_s).split(u'\n'));
        EXPECT_EQ(memo.SelStart(), forward ? memo.TextLength() - 1 : 2);
        memo.Undo();
        EXPECT_EQ(memo.Lines().ToStringList(), text.split(u'\n'));
    }
}

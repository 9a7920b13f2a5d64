/*
 * Checks which paragraphs are hidden and shown again as nested blocks are collapsed, expanded,
 * jumped into or edited. A fixture loads nine paragraphs of C-like text, numbered from 0; the
 * tests drive the engine, the memo or the document and mostly read the outcome as a string with
 * one mark per paragraph. Collapse and Expand take the paragraph where a block starts and the
 * level of that block. After an edit the hidden marks move with their paragraphs at once, while
 * blocks that vanished are noticed when the text is highlighted again.
 */
#include "support/QtPrinters.h"
#include "HighlightTestSupport.h"

#include "platform/memo/PlusAnchor.h"

#include <functional>

namespace {

const char16_t* const kFoldText = u"int f() {\n"
                                  "  /* a\n"
                                  "  b */\n"
                                  "  if (x) {\n"
                                  "    y;\n"
                                  "  } else {\n"
                                  "  }\n"
                                  "}\n"
                                  "x";

// One mark per paragraph in document order, so "....h...." says that of nine paragraphs only
// number 4 is hidden.
QString Hidden(TPlusDocument& d)
{
    QString marks;
    for (qsizetype par = 0; par < d.ParagraphCount(); ++par)
        marks += d.ParHidden(par) ? u'h' : u'.';
    return marks;
}

struct TFoldFixture : THighlightFixture {
    TFoldFixture()
    {
        DefineC(Hilit);
        Use(Hilit);
        Memo.SetText(kFoldText);
    }
    TCustomExtHighlighterU Hilit;
};

} // namespace

TEST(PlusHighlightFolds, LevelsOfAFixture)
{
    TFoldFixture f;
    // S below E marks a paragraph that leaves a new block open, S above E one that closes a block.
    // In every row D is the larger of the two.
    struct TRow {
        int S, E, D;
    } rows[] = {
        {0, 1, 1}, // int f() {
        {1, 2, 2}, //   /* a
        {2, 1, 2}, //   b */
        {1, 2, 2}, //   if (x) {
        {2, 2, 2}, //     y;
        {1, 2, 2}, //   } else {    one block ends, the next starts: its sign shows
        {2, 1, 2}, //   }
        {1, 0, 1}, // }
        {0, 0, 0}, // x
    };
    for (qsizetype par = 0; par < qsizetype(std::size(rows)); ++par) {
        const TPlusFoldInfo info = f.Engine.FoldInfo(par);
        EXPECT_EQ(info, (TPlusFoldInfo{rows[par].S, rows[par].E, rows[par].D, false})) << "paragraph " << par;
    }
}

TEST(PlusHighlightFolds, CollapsingHidesTheBlockAndExpandingShowsWhatNoOtherFoldHides)
{
    TFoldFixture f;
    TPlusDocument& d = f.Document();
    EXPECT_FALSE(f.Engine.Collapse(4, 3)); // no block starts there
    ASSERT_TRUE(f.Engine.Collapse(3, 2));
    EXPECT_EQ(Hidden(d), "....h...."); // up to the "} else {", whose sign stays in view
    EXPECT_EQ(f.Engine.FoldInfo(3), (TPlusFoldInfo{1, 2, 2, true}));
    EXPECT_EQ(f.Engine.BlockEnd(3, 2), 5);

    ASSERT_TRUE(f.Engine.Collapse(0, 1));
    // A closing line that opens nothing is hidden with its block, so paragraph 7 goes too.
    EXPECT_EQ(Hidden(d), ".hhhhhhh.");
    // Only the first two of the seven hidden paragraphs come back, each led by a carriage return.
    EXPECT_EQ(f.Engine.HiddenText(0, 2), QStringLiteral("\r  /* a\r  b */"));
    // Paragraph 8 heads no collapsed block, so an anchor there yields an empty text.
    TPlusAnchor anchor(d, TPlusPos{8, 0});
    EXPECT_EQ(f.Engine.HiddenText(anchor), QString());

    ASSERT_TRUE(f.Engine.Expand(0, 1));
    EXPECT_EQ(Hidden(d), "....h...."); // the inner fold stays collapsed
    // The result tells whether a fold was opened; the second call finds nothing collapsed at that
    // level.
    EXPECT_FALSE(f.Engine.Expand(0, 1));

    f.Engine.ExpandToShow(4); // the program moves the caret there
    EXPECT_EQ(Hidden(d), ".........");
    EXPECT_FALSE(f.Engine.IsCollapsed(3, 2));
}

TEST(PlusHighlightFolds, ACaretMovedByTheProgramIntoAFoldExpandsWhatHidesIt)
{
    struct TRow {
        const char* Name;
        bool FoldInner;                          // "if (x) {" collapsed too, under the folded function
        std::function<void(TFoldFixture&)> Move; // with the function folded
        qsizetype CaretPar;
        const char* Hidden;
    } rows[] = {
        {"find", true, [](TFoldFixture& f) { EXPECT_TRUE(f.Memo.FindTxt(u"y;", true, true, false, true)); }, 4,
         "........."},
        {"sel start, only the outer fold hides it", true,
         [](TFoldFixture& f) { f.Memo.SetSelStart(f.At(2, 3)); }, 2, "....h...."},
        {"caret paragraph", true, [](TFoldFixture& f) { f.Memo.SetCaretPar(4); }, 4, "........."},
        {"undo", false, [](TFoldFixture& f) { f.Memo.Undo(); }, 4, "........."},
        {"redo", false,
         [](TFoldFixture& f) {
             // Undo has just opened the fold by moving the caret into it, so the function is
             // collapsed again to give Redo something to open.
             f.Memo.Undo();
             f.Memo.SetCaretPar(0);
             ASSERT_TRUE(f.Engine.Collapse(0, 1));
             f.Memo.Redo();
         },
         4, "........."},
        {"a visible paragraph", true, [](TFoldFixture& f) { f.Memo.SetCaretPar(8); }, 8, ".hhhhhhh."},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TFoldFixture f;
        f.Memo.SetCaretPar(4);
        f.Memo.TypeText(u"z"); // something to undo, typed inside the block
        // Paragraph 0 stays visible under both folds, so only row.Move can bring the caret into
        // hidden text.
        f.Memo.SetCaretPar(0);
        if (row.FoldInner) {
            ASSERT_TRUE(f.Engine.Collapse(3, 2));
        }
        ASSERT_TRUE(f.Engine.Collapse(0, 1));
        ASSERT_EQ(Hidden(f.Document()), ".hhhhhhh.");
        row.Move(f);
        EXPECT_EQ(f.Memo.CaretPar(), row.CaretPar);
        EXPECT_EQ(Hidden(f.Document()), row.Hidden);
    }
}

TEST(PlusHighlightFolds, FoldsFollowEditsAndAVanishedBlockShowsItsParagraphs)
{
    TFoldFixture f;
    TPlusDocument& d = f.Document();
    ASSERT_TRUE(f.Engine.Collapse(3, 2));
    ASSERT_TRUE(f.Engine.Collapse(1, 2));
    EXPECT_EQ(Hidden(d), "..h.h....");
    // The new paragraph pushes both folds down by one: hidden 2 and 4 become 3 and 5.
    d.Replace({0, 0}, {0, 0}, u"z\n");
    EXPECT_EQ(Hidden(d), "...h.h....");
    EXPECT_TRUE(f.Engine.FoldInfo(4).Collapsed);

    d.Replace({2, 2}, {2, 4}, {}); // "/*" goes: the comment block with it
    f.Engine.EnsureHighlighted();
    EXPECT_EQ(Hidden(d), ".....h....");
    EXPECT_EQ(f.Engine.FoldInfo(2), (TPlusFoldInfo{1, 1, 1, false}));

    // The start of a collapsed block goes with a paragraph removed.
    ASSERT_TRUE(f.Engine.Collapse(4, 2));
    // This block was collapsed already; Collapse still returns true and the marks stay as they
    // were.
    EXPECT_EQ(Hidden(d), ".....h....");
    // Removes paragraph 4 with the break before it. The paragraph hidden at 5 becomes number 4 and
    // stays hidden until the next highlighting finds its block gone.
    d.Replace({3, d.ParagraphLength(3)}, {4, d.ParagraphLength(4)}, {});
    EXPECT_EQ(Hidden(d), "....h....");
    f.Engine.EnsureHighlighted();
    EXPECT_EQ(Hidden(d), ".........");

    // A chain without folds shows everything.
    ASSERT_TRUE(f.Engine.Collapse(1, 1));
    EXPECT_NE(Hidden(d), ".........");
    // No EnsureHighlighted follows: clearing the keys is enough to show the paragraphs.
    f.Hilit.StartStopKeys().Clear();
    EXPECT_EQ(Hidden(d), ".........");
    EXPECT_EQ(f.Engine.FoldInfo(0), TPlusFoldInfo{});
    EXPECT_FALSE(f.Engine.Collapse(0, 1));
}

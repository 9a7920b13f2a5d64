// The fold bar in the memo's margin: its strokes, the mouse arming and
// running fold commands, the hint of the hidden text, no folding under wrap.

#include "support/QtPrinters.h"
#include "HighlightTestSupport.h"
#include "MemoViewSupport.h"

#include "platform/memo/PlusCollapseHandler.h"

namespace {

const QColor kBar(Qt::red);
const QColor kGrey(0x6E, 0x6E, 0x6E);
const QColor kWhite(Qt::white);

class Folding : public MemoViewTest
{
protected:
    Folding() : engine(memo) {}

    void SetUp() override
    {
        MemoViewTest::SetUp();
        engine.RequestIdle = [] {};
        DefineC(hilit);
        engine.SetHighlighter(&hilit);
        engine.SetStyleSink(&memo);
        memo.SetStyleSource(&engine);
        memo.SetLeftMargin(kFoldMargin);
        handler.SetBarPen({clRed, psSolid, 10});
        handler.SetMaxLevels(1);
        handler.Attach(&memo, true);
    }
    void TearDown() override
    {
        handler.Attach(&memo, false);
        memo.SetStyleSource(nullptr);
        engine.SetStyleSink(nullptr);
    }

    static constexpr int kFoldMargin = 20;

    // The x of a column with the fold margin.
    int TextX(int col) const { return kFoldMargin + int(std::lround(col * charWidth)); }

    TPlusMouseAnswers Move(QPoint at)
    {
        return handler.MouseNotify(memo, {msAfter, mmMove, at, {}, false});
    }

    TPlusHighlightEngine engine;
    TCustomExtHighlighterU hilit;
    TpmsCollapseHandlerU handler;
};

} // namespace

TEST_F(Folding, DrawsSignsBarsAndEndMarks)
{
    memo.SetText(u"{\r\n a\r\n b\r\n}\r\nx");
    QImage image = Render();
    // The sign: a 9 x 9 box at x 3-11, y 2-10, its minus on y 6 from x 5 to 9.
    EXPECT_EQ(Pixel(image, 3, 2), kBar);
    EXPECT_EQ(Pixel(image, 11, 10), kBar);
    EXPECT_EQ(Pixel(image, 5, 6), kGrey);
    EXPECT_EQ(Pixel(image, 9, 6), kGrey);
    EXPECT_NE(Pixel(image, 7, 4), kGrey) << "no plus while expanded";
    EXPECT_EQ(Pixel(image, 7, 0), kWhite) << "no block above";
    EXPECT_EQ(Pixel(image, 7, 11), kBar) << "the bar goes on below the sign";
    // Inside the block the bar at x 7; the end mark two pixels high at the
    // line's foot from x 6 to 10.
    for (int y = Y(1); y < Y(4) - 1; ++y)
        EXPECT_EQ(Pixel(image, 7, y), kBar) << "y " << y;
    EXPECT_EQ(Pixel(image, 8, Y(1) + 5), kWhite);
    EXPECT_EQ(Pixel(image, 6, Y(4) - 1), kBar);
    EXPECT_EQ(Pixel(image, 10, Y(4) - 1), kBar);
    EXPECT_EQ(Pixel(image, 11, Y(4) - 1), kWhite);
    EXPECT_EQ(Pixel(image, 6, Y(3) + 5), kWhite) << "one block ends: a one-pixel line";
    EXPECT_EQ(Pixel(image, 7, Y(4) + 5), kWhite) << "nothing outside the block";

    // Collapsed: the plus from y 4 to 8 on x 7, no bar below the sign.
    ASSERT_TRUE(engine.Collapse(0, 1));
    image = Render();
    EXPECT_EQ(Pixel(image, 7, 4), kGrey);
    EXPECT_EQ(Pixel(image, 7, 8), kGrey);
    EXPECT_EQ(Pixel(image, 7, 12), kWhite);

    // A line that closes two blocks draws its end mark twice, the second
    // line two pixels wide.
    memo.SetText(u"{\r\n{\r\n a\r\n}}\r\nx");
    image = Render();
    EXPECT_EQ(Pixel(image, 6, Y(3) + 5), kBar);
    EXPECT_EQ(Pixel(image, 7, Y(3) + 5), kBar);
    EXPECT_EQ(Pixel(image, 8, Y(3) + 5), kWhite);
}

TEST_F(Folding, TheMouseArmsACommandOnlyOverASign)
{
    memo.SetText(u"{\r\n{\r\n a\r\n}\r\n}\r\nx");
    // MaxLevels 1, a bar 10 wide, lines 16 high: the sign band is y 3-12 of
    // a line, x 0-9 of the margin; on a nested block's line the one column
    // stands for the line's own block.
    struct TCase {
        QPoint At;
        int Command;
    } cases[] = {
        {{0, 3}, 1}, {{9, 12}, 1}, {{5, 8}, 1}, {{10, 8}, 0}, {{5, 2}, 0}, {{5, 13}, 0},
        {{5, Y(1) + 8}, 2}, {{5, Y(2) + 8}, 0}, {{5, Y(3) + 8}, 0}, {{30, 8}, 0},
    };
    for (const TCase& c : cases) {
        const TPlusMouseAnswers answers = Move(c.At);
        EXPECT_EQ(handler.CommandPending(&memo), c.Command) << c.At.x() << "," << c.At.y();
        EXPECT_EQ(bool(answers & maCursorSet), c.Command != 0);
    }
    // A button held while moving arms nothing.
    handler.MouseNotify(memo, {msAfter, mmMove, {5, 8}, {}, true});
    EXPECT_EQ(handler.CommandPending(&memo), 0);
    ASSERT_TRUE(engine.Collapse(1, 2));
    Move({5, Y(1) + 8});
    EXPECT_EQ(handler.CommandPending(&memo), -2) << "a collapsed block expands";
    EXPECT_EQ(memo.viewport()->cursor().pixmap().toImage(), TpmsCollapseHandlerU::ExpandCursor().pixmap().toImage());
}

TEST_F(Folding, AClickOnTheSignFoldsAndUnfoldsWithoutMovingTheCaret)
{
    memo.SetText(u"{\r\n a\r\n b\r\n}\r\nx");
    memo.SetSelStart(memo.Document().OffsetOf({4, 1}));
    const QPoint sign(5, 8);
    QTest::mouseMove(memo.viewport(), sign);
    ASSERT_EQ(handler.CommandPending(&memo), 1);
    Click(sign);
    EXPECT_TRUE(engine.IsCollapsed(0, 1));
    EXPECT_EQ(memo.LineCount(), 2);
    EXPECT_EQ(memo.Document().Caret(), (TPlusPos{4, 1}));
    EXPECT_FALSE(memo.HasSelection());
    EXPECT_EQ(handler.CommandPending(&memo), -1) << "armed again, now to expand";
    Click(sign);
    EXPECT_FALSE(engine.IsCollapsed(0, 1));
    EXPECT_EQ(memo.LineCount(), 5);
    EXPECT_EQ(memo.Document().Caret(), (TPlusPos{4, 1}));
    // Away from the sign a click is the memo's again.
    QTest::mouseMove(memo.viewport(), QPoint(TextX(1), Y(1) + 8));
    Click(QPoint(TextX(1), Y(1) + 8));
    EXPECT_EQ(memo.Document().Caret(), (TPlusPos{1, 1}));
}

TEST_F(Folding, AFoldedLineHintsItsHiddenText)
{
    memo.SetText(u"{\r\n a <b>\r\n}\r\nx");
    handler.SetHintCollapsedText(true);
    ASSERT_TRUE(engine.Collapse(0, 1));
    Move({TextX(2), 8}); // over the text, not the sign
    EXPECT_EQ(handler.Hint(&memo), QStringLiteral("\r a <b>\r}"));
    EXPECT_TRUE(memo.viewport()->toolTip().contains(QStringLiteral("&lt;b&gt;"))) << "shown as plain text";
    Move({TextX(0), Y(1) + 8}); // "x": the next paragraph is not hidden
    EXPECT_EQ(handler.Hint(&memo), QString());
    EXPECT_TRUE(memo.viewport()->toolTip().isEmpty());

    // A large fold hints its first lines only.
    handler.HintMaxParagraphs = 2;
    memo.SetText(u"{\r\n1\r\n2\r\n3\r\n}");
    ASSERT_TRUE(engine.Collapse(0, 1));
    Move({TextX(2), 8});
    EXPECT_EQ(handler.Hint(&memo), QStringLiteral("\r1\r2\r\u2026"));
}

TEST_F(Folding, NoFoldingWhileLinesWrap)
{
    memo.SetText(u"{\r\n a\r\n}\r\nx");
    memo.SetWordWrap(true);
    QApplication::processEvents();
    const QImage image = Render();
    EXPECT_EQ(Pixel(image, 3, 2), kWhite);
    EXPECT_EQ(Pixel(image, 7, Y(1) + 5), kWhite);
    EXPECT_FALSE(Move({5, 8}) & maCursorSet);
    EXPECT_EQ(handler.CommandPending(&memo), 0);
}

TEST_F(Folding, ServesMemosAttachedEitherWayAndForgetsOneThatGoes)
{
    handler.Attach(&memo, true);
    EXPECT_EQ(std::count(memo.CollapseHandlers().begin(), memo.CollapseHandlers().end(), &handler), 1);
    handler.Attach(&memo, false);
    EXPECT_TRUE(memo.CollapseHandlers().empty());
    EXPECT_FALSE(handler.IsAttached(&memo));

    // The memo takes the handler into its list by itself.
    memo.AddCollapseHandler(&handler);
    memo.SetText(u"{\r\n a\r\n}\r\nx");
    EXPECT_EQ(Pixel(Render(), 3, 2), kBar);
    Move({5, 8});
    EXPECT_EQ(handler.CommandPending(&memo), 1);
    EXPECT_TRUE(handler.IsAttached(&memo));
    memo.RemoveCollapseHandler(&handler);
    EXPECT_FALSE(handler.IsAttached(&memo));
    EXPECT_EQ(Pixel(Render(), 3, 2), kWhite);

    {
        TPlusMemoU other;
        handler.Attach(&other, true);
        EXPECT_TRUE(handler.IsAttached(&other));
    }
    handler.SetMaxLevels(2); // repaints what is attached: the gone memo is left alone
}

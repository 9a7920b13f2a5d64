// The editors' fold bar, drawn beside a small C-like fixture on both editor
// kinds: its pixels, where the mouse arms a command, and folding and
// unfolding by clicks.

#include "PartsTestSupport.h"

#include "../platform/memo/HighlightTestSupport.h"

#include "editor/BrnCollapseHandler.h"

namespace {

const QColor kBar(Qt::red);
const QColor kGrey(0x6E, 0x6E, 0x6E);
const QColor kWhite(Qt::white);
constexpr int kFoldMargin = 20;

template <class TEditor>
class FoldBarTest : public PartsTest
{
protected:
    FoldBarTest() : editor(Make<TEditor>()), memo(editor.Memo()), engine(memo)
    {
        engine.RequestIdle = [] {};
        DefineC(hilit);
        engine.SetHighlighter(&hilit);
        engine.SetStyleSink(&memo);
        memo.SetStyleSource(&engine);
        memo.SetLeftMargin(kFoldMargin);
        // As a class with folding sets it up.
        editor.CollapseHandler->SetMaxLevel(1);
        editor.CollapseHandler->SetBarPen(10, clRed);
        memo.AddCollapseHandler(&editor.CollapseHandler->Handler());
    }
    ~FoldBarTest() override
    {
        memo.RemoveCollapseHandler(&editor.CollapseHandler->Handler());
        memo.SetStyleSource(nullptr);
        engine.SetStyleSink(nullptr);
    }

    TBrnCustomCollapseHandler& Handler() { return dynamic_cast<TBrnCustomCollapseHandler&>(*editor.CollapseHandler); }
    QImage Image()
    {
        // The caret's line is marked; the bar is drawn over any line colour.
        memo.SetParBackground(memo.CaretPar(), pcClNone);
        return Render(editor);
    }
    static int Y(int line) { return line * kLineHeight; }
    // Moves the mouse there; the cursor only moves (and the memo only hears
    // of it) when it stands elsewhere.
    void Hover(QPoint at)
    {
        QTest::mouseMove(memo.viewport(), at + QPoint(1, 1));
        QTest::mouseMove(memo.viewport(), at);
    }

    TEditor& editor;
    TCustomPlusMemo& memo;
    TPlusHighlightEngine engine;
    TCustomExtHighlighterU hilit;
};

using EditorKinds = ::testing::Types<TBrnMemo, TBrnMemoAnsi>;
TYPED_TEST_SUITE(FoldBarTest, EditorKinds);

} // namespace

TYPED_TEST(FoldBarTest, EachEditorKindGetsItsOwnHandlerSetUpForTheEditor)
{
    auto& handler = this->Handler();
    EXPECT_EQ(dynamic_cast<TBrnCollapseHandlerAnsi*>(&handler) != nullptr, (std::is_same_v<TypeParam, TBrnMemoAnsi>));
    EXPECT_TRUE(handler.HintCollapsedText());
    EXPECT_EQ(handler.CollapseSignPen().Color, clWhite);
    EXPECT_EQ(handler.BarPen(), (TPlusPen{clRed, psSolid, 10}));
    EXPECT_EQ(handler.MaxLevels(), 1);
}

TYPED_TEST(FoldBarTest, DrawsTheSignTheBarAndTheEndMarkToThePixel)
{
    this->memo.SetText(u"{\r\n a\r\n b\r\n}\r\nx");
    const QImage image = this->Image();
    struct TPixel {
        int X, Y;
        QColor Color;
        const char* What;
    } pixels[] = {
        {3, 2, kBar, "the box's top-left corner"},
        {11, 10, kBar, "the box's bottom-right corner"},
        {12, 6, kWhite, "right of the box"},
        {5, 6, kGrey, "the minus starts"},
        {9, 6, kGrey, "the minus ends"},
        {7, 11, kBar, "the bar leaves the sign downwards"},
        {7, 0, kWhite, "no block above"},
        {7, this->Y(1) + 5, kBar, "the bar inside the block"},
        {8, this->Y(1) + 5, kWhite, "the bar is one pixel wide"},
        {10, this->Y(4) - 1, kBar, "the end stroke's last pixel"},
        {11, this->Y(4) - 1, kWhite, "after the end stroke"},
        {8, this->Y(4) - 1, kBar, "on the end stroke"},
        {7, this->Y(4) + 5, kWhite, "no bar after the block"},
    };
    for (const TPixel& p : pixels)
        EXPECT_EQ(image.pixelColor(p.X, p.Y), p.Color) << p.What << " (" << p.X << "," << p.Y << ")";
    // The end stroke starts at X + 1 (x 6), on the ANSI editor at X + 3
    // (x 8, right of the bar at x 7).
    const bool ansi = std::is_same_v<TypeParam, TBrnMemoAnsi>;
    EXPECT_EQ(image.pixelColor(6, this->Y(4) - 1), ansi ? kWhite : kBar);
    EXPECT_EQ(image.pixelColor(5, this->Y(4) - 1), kWhite);

    // Collapsed: the plus stroke, and nothing below the sign.
    ASSERT_TRUE(this->engine.Collapse(0, 1));
    const QImage folded = this->Image();
    EXPECT_EQ(folded.pixelColor(7, 4), kGrey);
    EXPECT_EQ(folded.pixelColor(7, 8), kGrey);
    EXPECT_EQ(folded.pixelColor(7, 12), kWhite);
}

TYPED_TEST(FoldBarTest, TheMouseArmsACommandOnlyOverTheSign)
{
    this->memo.SetText(u"{\r\n a\r\n}\r\nx");
    auto& handler = this->Handler();
    // A bar 10 wide, one level column, lines 16 high: x 0-9, y 3-12 of the line.
    struct TCase {
        QPoint At;
        int Command;
    } cases[] = {
        {{0, 3}, 1}, {{9, 12}, 1}, {{5, 8}, 1}, {{10, 8}, 0}, {{5, 2}, 0},
        {{5, 13}, 0}, {{5, this->Y(1) + 8}, 0}, {{15, 8}, 0},
    };
    for (const TCase& c : cases) {
        const TPlusMouseAnswers answers = handler.MouseNotify(this->memo, {msAfter, mmMove, c.At, {}, false});
        EXPECT_EQ(handler.CommandPending(&this->memo), c.Command) << c.At.x() << "," << c.At.y();
        EXPECT_EQ(bool(answers & maCursorSet), c.Command != 0) << c.At.x() << "," << c.At.y();
    }
}

TYPED_TEST(FoldBarTest, ClicksOnTheSignFoldAndUnfoldWithoutMovingTheCaret)
{
    this->memo.SetText(u"int f()\r\n{\r\n a;\r\n b;\r\n}\r\nx");
    this->memo.SetSelStart(this->memo.Document().OffsetOf({5, 1}));
    const QPoint sign(5, this->Y(1) + 8);
    this->Hover(sign);
    QTest::mouseClick(this->memo.viewport(), Qt::LeftButton, {}, sign);
    EXPECT_TRUE(this->engine.IsCollapsed(1, 1));
    EXPECT_EQ(this->memo.LineCount(), 3);
    EXPECT_EQ(this->memo.Document().Caret(), (TPlusPos{5, 1}));
    EXPECT_FALSE(this->memo.HasSelection());

    // Over the folded line its hidden lines are the hint.
    this->Hover(QPoint(kFoldMargin + 10, this->Y(1) + 8));
    EXPECT_EQ(this->Handler().Hint(&this->memo), QStringLiteral("\r a;\r b;\r}"));

    this->Hover(sign);
    QTest::mouseClick(this->memo.viewport(), Qt::LeftButton, {}, sign);
    EXPECT_FALSE(this->engine.IsCollapsed(1, 1));
    EXPECT_EQ(this->memo.LineCount(), 6);
    EXPECT_EQ(this->memo.Document().Caret(), (TPlusPos{5, 1}));
}

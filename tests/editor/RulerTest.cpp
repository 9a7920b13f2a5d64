// The editors' ruler: the margins it pushes into the memo, its marker lines
// beside the memo, the guide line while an item is dragged, and its events
// as the editor receives them.

#include "PartsTestSupport.h"

#include "editor/BrnMemoRuler.h"

#include <QScrollBar>
#include <QVBoxLayout>
#include <QStyle>

namespace {

// Attaches real rulers to editors in an offscreen window and checks, in pixels, how the two keep
// in step. Margins set on the ruler, or dragged with the mouse, go into the memo's text rectangle,
// and the marker lines and the guide are placed from them. The right margin is counted from the
// right edge of a page of this width, so a text edge has to be turned round before it is set.
// Geometry is read only after pending events have run, since showing and layout take effect there.
constexpr double kPage = 5000000000.0;

class RulerTest : public PartsTest
{
protected:
    // The editor's ruler as the editor makes it, shown above the editor.
    TbrnCustomMemoRuler& RulerFor(TBrnCustomMemo& editor, int inset = 0)
    {
        TBrnRulerSetup setup;
        setup.Inset = inset;
        // The editor keeps the ruler through its interface; RulerOf gives the widget behind it,
        // which the tests need for geometry and mouse input.
        editor.Ruler = EditorServices().CreateRuler(editor, setup);
        TbrnCustomMemoRuler* ruler = RulerOf(editor);
        // An ASSERT cannot be used here, because it returns without a value and this function has
        // to return a reference.
        EXPECT_NE(ruler, nullptr);
        ruler->setGeometry(0, 0, window.width(), 26);
        editor.Ruler->SetVisible(true);
        editor.Ruler->SetMarkerLinesVisible(true);
        QApplication::processEvents();
        return *ruler;
    }

    // Sets the margins as the editor does: the right one from the page's right edge.
    static void SetMargins(IBrnRuler& ruler, double left, double right)
    {
        ruler.SetLeftMargin(left);
        // For a text edge at 612 the margin set is the page width less 612, and the memo gets 612
        // back.
        ruler.SetRightMargin(ruler.PageWidth() - right);
    }
};

} // namespace

TEST_F(RulerTest, MarginsBecomeTheMemosTextRectangleAndMoveTheMarkerLines)
{
    TBrnMemo& editor = Make<TBrnMemo>(40);
    TbrnCustomMemoRuler& ruler = RulerFor(editor);
    EXPECT_NE(dynamic_cast<TbrnMemoRulerU*>(&ruler), nullptr);
    EXPECT_EQ(ruler.PageWidth(), kPage);
    ASSERT_NE(ruler.LeftMarkerPanel(), nullptr);
    EXPECT_EQ(ruler.RightMarkerPanel(), nullptr) << "no right marker unless asked for";
    const TCustomPlusMemo& memo = editor.Memo();
    struct TCase {
        double Left, Right;
    } cases[] = {{48, 612}, {0, 300}, {12.4, 612.6}, {12, 612}};
    // The fractional pair shows that positions are rounded, not cut off: 12.4 becomes 12 and 612.6
    // becomes 613.
    for (const TCase& c : cases) {
        SetMargins(*editor.Ruler, c.Left, c.Right);
        const int left = int(std::lround(c.Left));
        EXPECT_EQ(memo.LeftMargin(), left) << c.Left;
        EXPECT_EQ(memo.TextRectRight(), int(std::lround(c.Right))) << c.Right;
        // The line stands one pixel left of the text: with the memo at 40 and a margin of 48 it is
        // at 87.
        EXPECT_EQ(ruler.LeftMarkerPanel()->x(), memo.x() + left - 1) << c.Left;
    }
    const QRect marker = ruler.LeftMarkerPanel()->geometry();
    EXPECT_EQ(marker.top(), memo.y() + 2);
    // The line stays 2 pixels clear of the memo at the top and at the bottom, so a memo 320 high
    // has a line of 316.
    EXPECT_EQ(marker.height(), memo.height() - 4);
    EXPECT_EQ(marker.width(), 1);
    EXPECT_TRUE(ruler.LeftMarkerPanel()->isVisible());

    // With a right marker, it stands 3 pixels right of the text's right edge.
    TbrnMemoRulerU withRight(&window);
    // The right line is off by default, as the missing panel of the first ruler shows, so it is
    // switched on before the memo is attached.
    withRight.DrawRightMarkerLine = true;
    withRight.SetPageWidth(kPage);
    withRight.SetPlusMemoU(&editor.Memo());
    withRight.SetLeftMargin(48);
    withRight.SetRightMargin(kPage - 612);
    ASSERT_NE(withRight.RightMarkerPanel(), nullptr);
    EXPECT_EQ(withRight.RightMarkerPanel()->x(), memo.x() + 612 + 3);
    withRight.SetMarkerLinesVisible(true);
    // The line is at 655, beyond the window's width of 600. Qt still calls such a widget visible,
    // so this checks the switch and not what can be seen.
    EXPECT_TRUE(withRight.RightMarkerPanel()->isVisible());
    withRight.SetMarkerLinesVisible(false);
    EXPECT_FALSE(withRight.LeftMarkerPanel()->isVisible());
}

TEST_F(RulerTest, MarkerLinesEndAboveTheHorizontalScrollBar)
{
    TBrnMemoAnsi& editor = Make<TBrnMemoAnsi>(40, 300);
    TbrnCustomMemoRuler& ruler = RulerFor(editor);
    EXPECT_NE(dynamic_cast<TbrnMemoRuler*>(&ruler), nullptr);
    // A line wider than the memo, its end in view.
    editor.Memo().SetText(QString(400, u'x'));
    editor.Memo().SetSelStart(400);
    editor.Memo().ScrollInView();
    QApplication::processEvents();
    // Without the scroll bar the height below would be the wrong one to expect, so the test stops
    // here if the long line did not bring it up.
    ASSERT_TRUE(editor.Memo().horizontalScrollBar()->isVisible());
    ruler.UpdateMarkerLines();
    // The bar's thickness depends on the style, so it is asked for instead of being written as a
    // number.
    const int bar = editor.Memo().style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &editor.Memo());
    EXPECT_EQ(ruler.LeftMarkerPanel()->height(), editor.Memo().height() - 4 - bar);
}

TEST_F(RulerTest, AGuideFollowsADraggedItemAndHidesWhileItIsOffTheRuler)
{
    TBrnMemo& editor = Make<TBrnMemo>(40);
    // The inset equals the memo's x, 40, so a place on the ruler less the inset is a place in the
    // memo.
    TbrnCustomMemoRuler& ruler = RulerFor(editor, 40);
    std::vector<std::pair<char, TBrnRulerItem>> events;
    editor.Ruler->SetItemEvents([&](TBrnRulerItem item) { events.emplace_back('s', item); },
                                [&](TBrnRulerItem item) { events.emplace_back('m', item); },
                                [&](TBrnRulerItem item) { events.emplace_back('r', item); });
    SetMargins(*editor.Ruler, 48, 612);
    const int y = 8; // on the strip, above the indent markers
    const QPoint start(int(ruler.ItemX(riLeftMargin)), y);
    ASSERT_EQ(start.x(), 40 + 48);

    QTest::mousePress(&ruler, Qt::LeftButton, {}, start);
    ASSERT_NE(ruler.Guide(), nullptr);
    EXPECT_EQ(ruler.GuideX(), 48) << "the ruler's x less its inset";
    EXPECT_TRUE(ruler.Guide()->isVisible());
    // The pointer goes to 108, which less the inset is 68. The memo's margin follows during the
    // drag and does not wait for the release.
    QTest::mouseMove(&ruler, QPoint(start.x() + 20, y));
    EXPECT_EQ(ruler.GuideX(), 68);
    EXPECT_EQ(ruler.Guide()->X(), 68);
    EXPECT_EQ(editor.Memo().LeftMargin(), 68);
    // This y lies below the ruler, which is 26 high. The guide hides but the drag goes on, so
    // coming back shows it again without a new press.
    QTest::mouseMove(&ruler, QPoint(start.x() + 30, y + 100));
    EXPECT_EQ(ruler.GuideX(), -1) << "off the ruler";
    EXPECT_FALSE(ruler.Guide()->isVisible());
    QTest::mouseMove(&ruler, QPoint(start.x() + 10, y));
    EXPECT_TRUE(ruler.Guide()->isVisible());
    QTest::mouseRelease(&ruler, Qt::LeftButton, {}, QPoint(start.x() + 10, y));
    // The guide exists only during a drag. The release at 98 leaves the margin at 58.
    EXPECT_EQ(ruler.Guide(), nullptr);
    EXPECT_EQ(editor.Memo().LeftMargin(), 58);

    // The number of move events is left open; only the start, the first move and the release at
    // the end are fixed.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), std::make_pair('s', TBrnRulerItem::LeftMargin));
    EXPECT_EQ(events[1], std::make_pair('m', TBrnRulerItem::LeftMargin));
    EXPECT_EQ(events.back(), std::make_pair('r', TBrnRulerItem::LeftMargin));
}

TEST_F(RulerTest, ARulerForgetsItsEditorAndItsMarkerLinesGoWithIt)
{
    TBrnMemo& editor = Make<TBrnMemo>(40);
    TbrnCustomMemoRuler& ruler = RulerFor(editor);
    IBrnRuler* part = editor.Ruler;
    // A QPointer turns null when its widget is destroyed, which a plain pointer could not show.
    QPointer<QWidget> marker = ruler.LeftMarkerPanel();
    ASSERT_TRUE(marker);
    // Destroys the editor while the ruler lives on, so the ruler has to let go of the memo and
    // remove its marker lines.
    editors.clear();
    EXPECT_EQ(ruler.Memo(), nullptr);
    EXPECT_FALSE(marker);
    part->SetLeftMargin(30); // nothing to push into
    EXPECT_EQ(part->LeftMargin(), 30);
}

// In a panel that lays its editor out, the ruler takes its place above the
// text instead of lying over the first lines.
TEST_F(RulerTest, TheRulerStandsAboveTheTextInItsPanel)
{
    auto* panel = new QWidget(&window);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    panel->setGeometry(0, 0, 600, 400);
    auto* editor = new TBrnMemo(panel);
    editors.emplace_back(editor);
    // Here a layout places the memo, unlike in Make, so the ruler has to join that layout to push
    // the text down.
    column->addWidget(&editor->Memo());
    window.show();
    QApplication::processEvents();
    // Taken before the ruler exists, as the height to which the text must return after the second
    // toggle.
    const int top = editor->Memo().geometry().top();
    editor->ToggleRuler();
    // The layout moves its widgets when events are handled, so the positions are not up to date
    // before this.
    QApplication::processEvents();
    TbrnCustomMemoRuler* ruler = RulerOf(*editor);
    ASSERT_NE(ruler, nullptr);
    EXPECT_TRUE(ruler->isVisible());
    EXPECT_LE(ruler->geometry().bottom(), editor->Memo().geometry().top());
    EXPECT_GT(editor->Memo().geometry().top(), top);
    editor->ToggleRuler();
    QApplication::processEvents();
    EXPECT_EQ(editor->Memo().geometry().top(), top);
}

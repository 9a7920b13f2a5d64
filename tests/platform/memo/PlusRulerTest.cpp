// The ruler: where its items stand for given margins, which one the mouse
// takes, dragging (and dragging off) items, adding tabs, the guide line.

#include "support/QtPrinters.h"

#include "platform/memo/PlusRuler.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

namespace {

// Equality compares X exactly, so an expected event must name the very coordinate the ruler
// reports.
struct TEvent {
    char Kind; // 's'elect, 'm'ove, 'r'elease
    TRulerItem Item;
    double X;
    bool Removing;
    friend bool operator==(const TEvent&, const TEvent&) = default;
};

// Lets a failed comparison print the events readably; the item goes through int so that it shows
// as its number.
std::ostream& operator<<(std::ostream& out, const TEvent& e)
{
    return out << e.Kind << " item " << int(e.Item) << " x " << e.X << (e.Removing ? " removing" : "");
}

// The settings put the page at x 10 to 826 and the text at 106 to 730. From that follow the first
// indent at 126, the left indent at 146, the right indent at 700 and the tab at 206, the points
// the tests press on.
class Ruler : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ruler.resize(900, 26);
        ruler.SetInset(10);
        ruler.SetPageWidth(816);
        ruler.SetLeftMargin(96);
        ruler.SetRightMargin(96);
        ruler.SetFirstIndent(20);
        ruler.SetLeftIndent(40);
        ruler.SetRightIndent(30);
        ruler.AddTab(100);
        ruler.OnItemSelect = [this](TRuler*, TRulerItem item, double x, bool removing) {
            events.push_back({'s', item, x, removing});
        };
        ruler.OnItemMove = [this](TRuler*, TRulerItem item, double x, bool removing) {
            events.push_back({'m', item, x, removing});
        };
        ruler.OnItemRelease = [this](TRuler*, TRulerItem item, double x, bool removing) {
            events.push_back({'r', item, x, removing});
        };
        ruler.show();
        QApplication::processEvents();
    }

    // Presses at the start, visits each point in turn and releases at the last one, or at the
    // start when the path is empty.
    void Drag(QPoint from, std::initializer_list<QPoint> path)
    {
        QTest::mousePress(&ruler, Qt::LeftButton, {}, from);
        QPoint last = from;
        for (QPoint at : path) {
            // A move has no button that caused it, so the left button is given only as held. Sent
            // straight to the ruler, the event arrives even for a point outside it, such as y 80
            // on a height of 26.
            QMouseEvent move(QEvent::MouseMove, at, ruler.mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(&ruler, &move);
            last = at;
        }
        QTest::mouseRelease(&ruler, Qt::LeftButton, {}, last);
    }

    TRuler ruler;
    std::vector<TEvent> events;
};

} // namespace

TEST_F(Ruler, ItemsStandWhereTheMarginsIndentsAndTabsPutThem)
{
    struct TCase {
        TRulerItem Item;
        // Index among the tabs, or -1 for an item that is not a tab.
        int Tab;
        double X;
        double Value;
    } cases[] = {
        {riLeftMargin, -1, 10 + 96, 96},
        {riRightMargin, -1, 10 + 816 - 96, 96},
        {riFirstIndent, -1, 10 + 96 + 20, 20},
        {riHangingIndent, -1, 10 + 96 + 40, 40},
        {riLeftIndent, -1, 10 + 96 + 40, 40},
        {riRightIndent, -1, 10 + 816 - 96 - 30, 30},
        {riTab, 0, 10 + 96 + 100, 100},
    };
    // Checks both directions: the right indent of 30 stands at 10 + 816 - 96 - 30 = 700, and 700
    // must give 30 again.
    for (const TCase& c : cases) {
        EXPECT_EQ(ruler.ItemX(c.Item, c.Tab), c.X) << "item " << c.Item;
        EXPECT_EQ(ruler.ValueAt(c.Item, c.X), c.Value) << "item " << c.Item;
    }

    // The editors' page: five billion pixels wide, the right margin set so
    // that the text ends 612 pixels from the page's left edge.
    ruler.SetInset(0);
    // More than a 32-bit int can hold, while a double still keeps whole numbers of this size
    // exactly, so the comparisons below need no tolerance.
    ruler.SetPageWidth(5000000000.0);
    ruler.SetLeftMargin(12);
    ruler.SetRightMargin(5000000000.0 - 612);
    EXPECT_EQ(ruler.ItemX(riRightMargin), 612.0);
    EXPECT_EQ(ruler.ValueAt(riRightMargin, 612), 5000000000.0 - 612);
    EXPECT_EQ(ruler.PageWidth() - ruler.RightMargin() - 612 + 12, ruler.LeftMargin());
    ruler.repaint(); // painting keeps to the widget however far the page reaches
}

TEST_F(Ruler, TheMouseTakesMarkersBeforeTabsBeforeMargins)
{
    struct TCase {
        QPoint At;
        TRulerHit Hit;
    } cases[] = {
        {{126, 2}, {riFirstIndent}},  {{146, 16}, {riHangingIndent}}, {{146, 22}, {riLeftIndent}},
        {{700, 16}, {riRightIndent}}, {{208, 10}, {riTab, 0}},         {{105, 10}, {riLeftMargin}},
        {{731, 10}, {riRightMargin}}, {{400, 10}, {}},                 {{126, 10}, {}},
    };
    // Height decides between items at the same x: at 146, y 16 takes the hanging indent and y 22
    // the left indent, while at 126 only the upper point hits. A near miss counts too, as 208 does
    // for the tab at 206.
    for (const TCase& c : cases)
        EXPECT_EQ(ruler.ItemAt(c.At), c.Hit) << c.At.x() << "," << c.At.y();
    ruler.SetIndentOptions(ioShowHangingIndent | ioShowRightIndent); // the first indent hidden
    EXPECT_EQ(ruler.ItemAt({126, 2}), TRulerHit{});
}

TEST_F(Ruler, DraggingReportsEveryStepAndDraggingOffRemovesATabOrPutsAnItemBack)
{
    // The second point lies below the ruler, which turns the removing flag on while x stays 226.
    Drag({206, 10}, {{226, 10}, {226, 80}});
    EXPECT_EQ(events, (std::vector<TEvent>{{'s', riTab, 206, false},
                                           {'m', riTab, 226, false},
                                           {'m', riTab, 226, true},
                                           {'r', riTab, 226, true}}));
    EXPECT_TRUE(ruler.Tabs().empty());

    Drag({126, 2}, {{150, 2}, {150, -40}});
    // The release still says removing, although this item cannot be taken away and returns to its
    // old value.
    EXPECT_EQ(events.back(), (TEvent{'r', riFirstIndent, 150, true}));
    EXPECT_EQ(ruler.FirstIndent(), 20) << "back where the drag started";

    // The left indent's box moves the first indent along.
    Drag({146, 22}, {{156, 22}});
    // Ten pixels to the right add 10 to both indents: 40 becomes 50 and 20 becomes 30.
    EXPECT_EQ(ruler.LeftIndent(), 50);
    EXPECT_EQ(ruler.FirstIndent(), 30);

    // Margins stay on their sides of each other and report the change.
    int changes = 0;
    ruler.OnMarginsChanged = [&](TRuler*) { ++changes; };
    Drag({106, 10}, {{800, 10}});
    // The drag aims past the right margin at x 730 and is held one pixel short of it, at 729; less
    // the inset of 10 that makes 719.
    EXPECT_EQ(ruler.LeftMargin(), 730 - 1 - 10);
    EXPECT_EQ(changes, 1);
}

TEST_F(Ruler, ALeftClickAddsATabOnlyWhenAllowed)
{
    ruler.AddTabOnLeftClick = false;
    QTest::mouseClick(&ruler, Qt::LeftButton, {}, QPoint(400, 10));
    EXPECT_EQ(ruler.Tabs().size(), 1u);
    ruler.AddTabOnLeftClick = true;
    QTest::mouseClick(&ruler, Qt::LeftButton, {}, QPoint(400, 10));
    // A tab is measured from the left margin at x 106, so a click at 400 gives 294.
    EXPECT_EQ(ruler.Tabs(), (std::vector<TRulerTab>{{100}, {400 - 106}}));
    QTest::mouseClick(&ruler, Qt::LeftButton, {}, QPoint(800, 10)); // beyond the right margin
    EXPECT_EQ(ruler.Tabs().size(), 2u);
}

TEST(RulerGuide, DrawsADottedLineThatLetsTheMouseThrough)
{
    QWidget target;
    target.resize(100, 50);
    // The white fill makes sure that black pixels in the grabbed picture come from the guide
    // alone.
    target.setAutoFillBackground(true);
    QPalette palette = target.palette();
    palette.setColor(QPalette::Window, Qt::white);
    target.setPalette(palette);
    // Declared after its target so that it is destroyed first; the target would otherwise try to
    // delete a child that lives on the stack.
    TRulerGuide guide(&target);
    target.show();
    EXPECT_TRUE(guide.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(guide.isHidden());

    guide.SetX(10);
    // Counts the purely black pixels in one column of a fresh picture of the target.
    auto column = [&](int x) {
        const QImage image = target.grab().toImage().convertToFormat(QImage::Format_RGB32);
        int black = 0;
        for (int y = 0; y < image.height(); ++y)
            black += image.pixelColor(x, y) == QColor(Qt::black);
        return black;
    };
    // Of 50 rows some must be black and some not, and the next column none, so the line is broken
    // and does not spread to the right.
    EXPECT_GT(column(10), 10);
    EXPECT_LT(column(10), 50) << "dotted";
    EXPECT_EQ(column(11), 0);
    target.resize(100, 80);
    // The guide follows the target's new height without another SetX.
    EXPECT_EQ(guide.height(), 80);
    // A negative position takes the line away again.
    guide.SetX(-1);
    EXPECT_EQ(column(10), 0);
}

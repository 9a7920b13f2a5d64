#include "MemoViewSupport.h"

#include "platform/memo/PlusMemoPrivate.h"
#include "platform/memo/PlusStaticFormat.h"

#include <QClipboard>
#include <QFontInfo>
#include <QMimeData>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>

#include <functional>

using View = MemoViewTest;

TEST_F(View, PaintsBandsSelectionMarginLineEndMarkAndCaret)
{
    memo.SetText(u"alpha\r\nbeta\r\ngamma");
    memo.SetParBackground(1, clYellow);
    memo.SetRightLinePos(200);
    memo.SetRightLinePen({clRed, psSolid, 1});
    memo.SetEndOfTextMark({clBlue, psSolid, 1});
    // Select "lph" on line 0, caret on line 2 after "ga".
    memo.SetSelStart(1);
    memo.SetSelLength(3);
    QImage image = Render();
    // The band runs across the whole line, under the text.
    EXPECT_EQ(Pixel(image, 300, Y(1) + 1), QColor(Qt::yellow));
    EXPECT_EQ(Pixel(image, 1, Y(1) + kLineHeight - 1), QColor(Qt::yellow));
    EXPECT_EQ(Pixel(image, 300, Y(1) - 1), QColor(Qt::white));
    EXPECT_EQ(Pixel(image, 300, Y(2)), QColor(Qt::white));
    // The margin line at LeftMargin + RightLinePos, over bands too.
    EXPECT_EQ(Pixel(image, kMargin + 200, Y(0) + 2), QColor(Qt::red));
    EXPECT_EQ(Pixel(image, kMargin + 200, Y(1) + 2), QColor(Qt::red));
    EXPECT_EQ(Pixel(image, kMargin + 201, Y(0) + 2), QColor(Qt::white));
    // The selection background covers columns 1-3 and no more (the caret
    // stands at column 1).
    EXPECT_EQ(Pixel(image, X(1) + 3, Y(0) + 1), QColor(Qt::green));
    EXPECT_EQ(Pixel(image, X(4) - 1, Y(0) + 1), QColor(Qt::green));
    EXPECT_EQ(Pixel(image, X(4) + 1, Y(0) + 1), QColor(Qt::white));
    EXPECT_EQ(Pixel(image, X(1) - 2, Y(0) + 1), QColor(Qt::white));
    // The end-of-text mark right below the last paragraph.
    EXPECT_EQ(Pixel(image, 100, Y(3)), QColor(Qt::blue));
    EXPECT_EQ(Pixel(image, 100, Y(3) + 1), QColor(Qt::white));

    // The caret: 2 pixels wide at the caret's column, inverting the background.
    memo.SetSelStart(memo.Document().OffsetOf({2, 2}));
    image = Render();
    EXPECT_EQ(memo.CaretPoint(), QPoint(X(2), Y(2)));
    EXPECT_EQ(Pixel(image, X(2), Y(2) + 1), QColor(Qt::black));
    EXPECT_EQ(Pixel(image, X(2) + 1, Y(2) + kLineHeight - 1), QColor(Qt::black));
    EXPECT_EQ(Pixel(image, X(2) + 2, Y(2) + 1), QColor(Qt::white));
    // Overwrite with the wide caret covers the character cell.
    memo.SetOptions(memo.Options() | pmoWideOverwriteCaret);
    memo.SetOverwrite(true);
    image = Render();
    EXPECT_EQ(Pixel(image, X(3) - 1, Y(2) + 1), QColor(Qt::black));

    // Negative positions and clear pens draw nothing.
    memo.SetRightLinePos(-200);
    memo.SetEndOfTextMark({clBlue, psClear, 1});
    image = Render();
    EXPECT_EQ(Pixel(image, kMargin + 200, Y(0) + 2), QColor(Qt::white));
    EXPECT_EQ(Pixel(image, 100, Y(3)), QColor(Qt::white));
}

// The hits of a search are drawn in the highlight colours over the text; the
// text and its undo know nothing of them. They move with the text before
// them, an edit inside one takes it away, and Esc takes them all.
TEST_F(View, SearchMarksAreDrawnOverTheTextAndFollowIt)
{
    memo.SetText(u"foo bar foo\r\nfoo");
    memo.ClearUndo();
    memo.SetHighlightColor(clBlack);
    memo.SetHighlightBackgnd(clYellow);
    memo.SetSearchMarks({{{1, 0}, {1, 3}}, {{0, 0}, {0, 3}}, {{0, 8}, {0, 11}}}, QStringLiteral("foo"));
    memo.SetSelStart(memo.Document().OffsetOf({0, 5}));
    QImage image = Render();
    const auto marked = [&](int col, int line) { return Pixel(image, X(col) + 1, Y(line) + 1) == QColor(Qt::yellow); };
    EXPECT_TRUE(marked(0, 0) && marked(2, 0) && marked(8, 0) && marked(10, 0) && marked(1, 1));
    EXPECT_FALSE(marked(3, 0) || marked(6, 0) || marked(3, 1));
    EXPECT_EQ(memo.Text(), u"foo bar foo\r\nfoo");
    EXPECT_FALSE(memo.CanUndo());

    // Typed before them, the marks of the line move along; those below stay.
    memo.SetSelStart(0);
    Keys(QStringLiteral("xx"));
    EXPECT_EQ(memo.SearchMarks().Marks(),
              (std::vector<TPlusSearchMark>{{{0, 2}, {0, 5}}, {{0, 10}, {0, 13}}, {{1, 0}, {1, 3}}}));
    EXPECT_TRUE(memo.SearchMarksTag().isEmpty()) << "an edit tells the owner the marks may be stale";
    image = Render();
    EXPECT_TRUE(marked(3, 0) && marked(4, 0)); // the caret stands at column 2
    EXPECT_FALSE(marked(0, 0) || marked(1, 0));
    // Typed inside one, it goes; a line break moves the ones below.
    memo.SetSelStart(memo.Document().OffsetOf({0, 11}));
    Keys(QStringLiteral("y"));
    memo.SetSelStart(0);
    Key(Qt::Key_Return);
    EXPECT_EQ(memo.SearchMarks().Marks(), (std::vector<TPlusSearchMark>{{{1, 2}, {1, 5}}, {{2, 0}, {2, 3}}}));

    Key(Qt::Key_Escape);
    EXPECT_TRUE(memo.SearchMarks().Empty());
    image = Render();
    EXPECT_FALSE(marked(3, 1));
    EXPECT_EQ(memo.Text(), u"\r\nxxfoo bar fyoo\r\nfoo");
}

TEST_F(View, BackgroundPictureShowsParagraphColoursOnlyWhenKept)
{
    memo.SetText(u"a\r\nb");
    memo.SetParBackground(0, clYellow);
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::cyan);
    memo.SetBackgroundBmp(picture);
    EXPECT_EQ(Pixel(Render(), 300, Y(0) + 2), QColor(Qt::cyan));
    memo.SetOptions(memo.Options() | pmoKeepParBackgnd);
    EXPECT_EQ(Pixel(Render(), 300, Y(0) + 2), QColor(Qt::yellow));
    EXPECT_EQ(Pixel(Render(), 300, Y(1) + 2), QColor(Qt::cyan));
}

TEST_F(View, StaticFormatCodesFormatAndHideOrShowAsPlaceholders)
{
    memo.SetText(u"\x02" "ab\r\nc\x02" "d");
    memo.SetStaticFormat(true);
    // Hidden codes take no room.
    EXPECT_EQ(memo.PointOfPos({0, 1}).x(), X(0));
    EXPECT_EQ(memo.PointOfPos({0, 3}).x(), X(2));
    EXPECT_EQ(memo.StaticStateAt(1), psBold);
    int styleEvents = 0;
    memo.OnStyleChange = [&](TPlusMemoCore*) { ++styleEvents; };
    memo.SetSelStart(memo.Document().OffsetOf({1, 1}));
    EXPECT_EQ(memo.CaretStyle(), psBold);
    memo.SetSelStart(memo.Document().OffsetOf({1, 2}));
    EXPECT_EQ(memo.CaretStyle(), 0);
    memo.SetSelStart(memo.Document().OffsetOf({1, 3}));
    EXPECT_EQ(styleEvents, 2); // bold, then plain; the last move changed nothing
    memo.RefreshCaretStyle();
    EXPECT_EQ(styleEvents, 3);
    // Bold text is drawn darker than... at least differently from plain text.
    QImage image = Render();
    EXPECT_NE(image.copy(X(0), Y(0), charWidth, kLineHeight), image.copy(X(1), Y(1), charWidth, kLineHeight))
        << "a bold 'a' and a plain 'd' look alike";
    // Off: the codes show as placeholders one character wide or so.
    memo.SetStaticFormat(false);
    EXPECT_GT(memo.PointOfPos({0, 1}).x(), X(0));
    EXPECT_EQ(memo.CaretStyle(), 0);
}

TEST_F(View, ToggleStaticFormatEnclosesAndRestores)
{
    memo.SetText(u"one two\r\nthree four");
    memo.SetStaticFormat(true);
    const QString before = memo.Text();
    // A two-paragraph selection, made backwards.
    memo.SetSelStart(memo.Document().OffsetOf({1, 5}));
    memo.SetSelLength(-(memo.Document().OffsetOf({1, 5}) - 4));
    memo.ToggleStaticFormat(0);
    EXPECT_EQ(memo.Text(), u"one \x02two\r\nthree\x02 four");
    EXPECT_EQ(memo.SelText(), u"two\r\nthree");
    EXPECT_LT(memo.SelLength(), 0); // direction kept
    EXPECT_TRUE(memo.CanUndo());
    memo.ToggleStaticFormat(0);
    EXPECT_EQ(memo.Text(), before);
    EXPECT_EQ(memo.SelText(), u"two\r\nthree");
    // One undo step each.
    memo.Undo();
    EXPECT_EQ(memo.Text(), u"one \x02two\r\nthree\x02 four");
    // A selection that holds the codes itself, in one paragraph.
    memo.SetText(u"x\x15" "yz\x15");
    memo.SetSelStart(1);
    memo.SetSelLength(4);
    memo.ToggleStaticFormat(2);
    EXPECT_EQ(memo.Text(), u"xyz");
    EXPECT_EQ(memo.SelText(), u"yz");
    // Nothing happens while static formatting is off.
    memo.SetStaticFormat(false);
    memo.ToggleStaticFormat(3);
    EXPECT_EQ(memo.Text(), u"xyz");
}

// A family the machine lacks is drawn in a monospace font that is there: the
// metric twin of Courier New when installed, else the system's monospace. The
// font keeps the name it was given; a family that is there stays alone.
TEST_F(View, AMissingFontFamilyIsDrawnInAnInstalledMonospace)
{
    const QString substitute = QFontDatabase::hasFamily(QStringLiteral("Liberation Mono"))
                                   ? QStringLiteral("Liberation Mono")
                                   : QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
    for (const QString& family : {QStringLiteral("Courier New"), QStringLiteral("No Such Family 7f3c")}) {
        SCOPED_TRACE(family.toStdString());
        QFont font(family);
        font.setPointSize(14);
        memo.SetFont(font);
        EXPECT_EQ(memo.Font().family(), family);
        EXPECT_EQ(memo.Font().pointSize(), 14);
        EXPECT_EQ(QFontInfo(memo.Font()).family(), substitute);
        EXPECT_TRUE(QFontInfo(memo.Font()).fixedPitch());
    }
    memo.SetFont(QFont(QStringLiteral("DejaVu Sans Mono")));
    EXPECT_EQ(memo.Font().families(), QStringList{QStringLiteral("DejaVu Sans Mono")});
}

// Typing redraws only what it changed; what stays on screen afterwards must
// be what a full repaint draws, whatever was typed or selected.
namespace {

class PaintRegions : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            Region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
    QRegion Region;
};

} // namespace

TEST_F(View, TypingRepaintsItsOwnLineAndLeavesWhatAFullRepaintDraws)
{
    memo.SetText(NumberedLines(12));
    memo.SetSelStart(0);
    QApplication::processEvents();
    PaintRegions regions;
    memo.viewport()->installEventFilter(&regions);
    QWidget* viewport = memo.viewport();

    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    QApplication::processEvents();
    regions.Region = {};
    Keys(QStringLiteral("x"));
    QApplication::processEvents();
    EXPECT_EQ(regions.Region.boundingRect(), QRect(0, Y(2), viewport->width(), kLineHeight));

    // What the window holds against a fresh full paint, after each step.
    auto shown = [&] {
        QApplication::processEvents();
        const QPoint at = viewport->mapTo(viewport->window(), QPoint(0, 0));
        return viewport->screen()
            ->grabWindow(viewport->window()->winId(), at.x(), at.y(), viewport->width(), viewport->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    struct Step {
        const char* What;
        std::function<void()> Do;
    };
    const std::vector<Step> steps = {
        {"letters", [&] { Keys(QStringLiteral("abc")); }},
        {"Enter splits the line", [&] { Key(Qt::Key_Return); }},
        {"Backspace joins it again", [&] { Key(Qt::Key_Backspace); }},
        {"a selection over three lines", [&] {
             Key(Qt::Key_Down, Qt::ShiftModifier);
             Key(Qt::Key_Down, Qt::ShiftModifier);
         }},
        {"typing over the selection", [&] { Keys(QStringLiteral("y")); }},
        {"Up leaves a line", [&] { Key(Qt::Key_Up); }},
        {"a selection to the start", [&] { Key(Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier); }},
        {"Delete removes it", [&] { Key(Qt::Key_Delete); }},
        {"undo", [&] { Key(Qt::Key_Z, Qt::ControlModifier); }},
    };
    for (const Step& step : steps) {
        step.Do();
        const QImage screen = shown();
        ASSERT_FALSE(screen.isNull()) << "the platform gives no picture of the window";
        EXPECT_EQ(screen, Render()) << "after " << step.What;
    }
    memo.viewport()->removeEventFilter(&regions);
}

// A long unwrapped line draws only its visible part; that part must look as
// the whole line drawn: tab stops on the same grid, the same baseline, the
// selection and the styles where they were.
TEST_F(View, ALongLineDrawsItsVisiblePartAsTheWholeLineWould)
{
    QString line;
    for (int i = 0; line.size() < 3000; ++i)
        line += i % 7 == 3 ? QStringLiteral("\tword%1 ").arg(i) : QStringLiteral("w%1 ").arg(i);
    memo.SetText(QString(line + QStringLiteral("\r\nshort line")));
    memo.SetSelStart(1000);
    memo.SetSelLength(700);
    QApplication::processEvents();

    for (const int offset : {0, 2000, 8000, 15000}) {
        memo.SetHScrollOffset(offset);
        QApplication::processEvents();
        const int before = PlusSetSpanDrawFrom(std::numeric_limits<int>::max());
        const QImage whole = Render();
        PlusSetSpanDrawFrom(before);
        const QImage part = Render();
        ASSERT_EQ(whole.size(), part.size());
        // Glyphs may land a fraction of a pixel apart: only clear differences count.
        int differing = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x) {
                const QColor a = whole.pixelColor(x, y);
                const QColor b = part.pixelColor(x, y);
                if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 96)
                    ++differing;
            }
        EXPECT_EQ(differing, 0) << "scrolled " << offset << " pixels";
    }
}

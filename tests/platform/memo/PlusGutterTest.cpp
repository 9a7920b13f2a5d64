// The gutter beside a memo: its lines in step with the memo's (scrolled,
// folded, wrapped), painted at once on a scroll, its bookmarks and keys.

#include "support/QtPrinters.h"
#include "MemoViewSupport.h"

#include "platform/memo/PlusAnchor.h"
#include "platform/memo/PlusGutter.h"

namespace {

// Counts its paints and still draws, so tests can tell a paint made during a call from one made
// later by the event loop.
class TCountingGutter : public TPlusGutterU
{
public:
    using TPlusGutterU::TPlusGutterU;
    int Paints = 0;

protected:
    void Paint(QPainter& painter, const QRect& area) override
    {
        ++Paints;
        TPlusGutterU::Paint(painter, area);
    }
};

// The memo and its gutter side by side in one window; the gutter's top
// stands kDrop pixels above the memo's text.
class Gutter : public MemoViewTest
{
protected:
    // Not zero, so that a mix-up between the gutter's coordinates and the memo's text shows: a
    // row's top is kDrop plus its distance from the memo's top line.
    static constexpr int kDrop = 3;
    static constexpr int kWidth = 40;

    void SetUp() override
    {
        MemoViewTest::SetUp();
        window.resize(kWidth + 420, 20 * kLineHeight + 20);
        memo.setParent(&window);
        memo.move(kWidth, 10);
        gutter.setParent(&window);
        // The memo stands at y 10 in the window and its viewport may start lower, inside a frame.
        // Adding both gives the text's top in window coordinates, from which the gutter's is set
        // kDrop higher.
        const int viewportTop = 10 + memo.viewport()->mapTo(&memo, QPoint(0, 0)).y();
        gutter.setGeometry(0, viewportTop - kDrop, kWidth, 20 * kLineHeight);
        gutter.SetPlusMemo(&memo);
        gutter.SetColor(clWhite);
        gutter.SetTextColor(clBlack);
        window.show();
        memo.setFocus();
        // Lets the first paints happen here, before a test begins to count them.
        QApplication::processEvents();
    }
    // A QWidget deletes its children when it is destroyed. The gutter is a member and the memo
    // comes from the base fixture, so both leave the window first.
    void TearDown() override
    {
        gutter.setParent(nullptr);
        memo.setParent(nullptr);
    }

    // The item of a display line, or an item of line -1.
    TPlusGutterItem Item(qsizetype line)
    {
        // Searches the rows over the gutter's full height. A line scrolled out of view or not
        // counted is not found, which the -1 below makes visible to a test.
        for (const TPlusGutterItem& item : gutter.VisibleItems(0, gutter.height() - 1))
            if (item.Line == line)
                return item;
        return {-1};
    }

    QWidget window;
    TCountingGutter gutter;
};

} // namespace

TEST_F(Gutter, LinesStayBesideTheMemosAfterScrollingFoldingAndWrapping)
{
    memo.SetText(NumberedLines(100));
    EXPECT_EQ(gutter.MemoOffsetY(), -kDrop);
    EXPECT_EQ(Item(0), (TPlusGutterItem{0, 0, kDrop, false, true, -1}));
    EXPECT_EQ(Item(1).Top, kDrop + kLineHeight);

    memo.SetTopLine(40);
    EXPECT_EQ(Item(40).Top, kDrop);
    EXPECT_EQ(Item(39).Top, kDrop - kLineHeight) << "the line above shows in the gutter's extra rows";
    EXPECT_EQ(gutter.LineAtY(kDrop + kLineHeight), 41);

    // Folded paragraphs take no line.
    memo.Document().SetParsHidden(42, 44, true);
    EXPECT_EQ(Item(41).Paragraph, 41);
    EXPECT_EQ(Item(42).Paragraph, 45);
    EXPECT_EQ(Item(42).Top, kDrop + 2 * kLineHeight);

    // Wrapped lines: with paragraph numbers only a paragraph's first line has one.
    memo.SetText(QString(u"short\r\n" + QStringLiteral("word ").repeated(20) + u"\r\nend\r\n"));
    memo.SetWordWrap(true);
    memo.SetColumnWrap(100);
    memo.SetTopLine(0);
    gutter.SetParagraphNumbers(true);
    const TPlusGutterItem second = Item(2);
    EXPECT_TRUE(second.Continuation);
    EXPECT_EQ(second.Paragraph, 1);
    EXPECT_EQ(gutter.NumberText(second), QString());
    EXPECT_EQ(gutter.NumberText(Item(1)), QStringLiteral("2"));
    gutter.SetParagraphNumbers(false);
    EXPECT_EQ(gutter.NumberText(second), QStringLiteral("3"));

    // The empty last paragraph counts unless told otherwise.
    const qsizetype lines = memo.LineCount();
    EXPECT_EQ(Item(lines - 1).Line, lines - 1);
    gutter.SetIgnoreLastLineIfEmpty(true);
    EXPECT_EQ(gutter.CountedLines(), lines - 1);
    EXPECT_EQ(gutter.CountedParagraphs(), 3);
    EXPECT_EQ(Item(lines - 1).Line, -1);
}

TEST_F(Gutter, PaintsAtOnceWhenTheMemoScrollsAndLaterWhenItsCountsChange)
{
    memo.SetText(NumberedLines(100));
    QApplication::processEvents();
    // Taken after the events have run, so that no paint still waiting from SetText is counted with
    // the scroll's.
    const int before = gutter.Paints;
    memo.ScrollBy(Qt::Vertical, sbLineDown, 0);
    EXPECT_EQ(gutter.Paints, before + 1) << "painted during the scroll, not after it";
    EXPECT_EQ(gutter.PaintedState().ScrollOffset, kLineHeight);

    // A change of the counts does not paint at once: the current state already differs from the
    // painted one, and the two agree again after the event loop has run.
    memo.Lines().Add(QStringLiteral("more"));
    EXPECT_NE(gutter.CurrentState(), gutter.PaintedState());
    QApplication::processEvents();
    EXPECT_EQ(gutter.CurrentState(), gutter.PaintedState());
}

TEST_F(Gutter, BookmarkKeysSetMoveClearAndGoToBookmarks)
{
    memo.SetText(NumberedLines(100));
    // SetSelStart takes an offset in the text, so the paragraph and column are turned into one
    // first.
    auto caretTo = [&](qsizetype par, qsizetype col) { memo.SetSelStart(memo.Document().OffsetOf({par, col})); };
    const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;

    caretTo(5, 2);
    Key(Qt::Key_3, ctrlShift);
    EXPECT_EQ(gutter.BookmarkLine(3), 5);
    EXPECT_EQ(gutter.BookmarkColumn(3), 2);
    caretTo(9, 0);
    Key(Qt::Key_3, ctrlShift); // on another line: moves there
    EXPECT_EQ(gutter.BookmarkLine(3), 9);
    Key(Qt::Key_3, ctrlShift); // on its line: removed
    EXPECT_FALSE(gutter.IsBookmarkSet(3));
    Key(Qt::Key_3, ctrlShift | Qt::KeypadModifier); // the numeric pad never acts
    EXPECT_FALSE(gutter.IsBookmarkSet(3));

    caretTo(60, 1);
    Key(Qt::Key_4, ctrlShift);
    caretTo(0, 0);
    Key(Qt::Key_3, Qt::ControlModifier); // not set: nothing
    EXPECT_EQ(memo.CaretPar(), 0);
    // Goes to the stored column as well as the paragraph, and scrolls so that the line stands half
    // a page below the top.
    Key(Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(memo.Document().Caret(), (TPlusPos{60, 1}));
    EXPECT_EQ(memo.TopLine(), 60 - memo.VisibleLines() / 2);

    // With bookmarks switched off, the key that set number 3 before must do nothing for number 5.
    gutter.SetBookmarks(false);
    caretTo(7, 0);
    Key(Qt::Key_5, ctrlShift);
    EXPECT_FALSE(gutter.IsBookmarkSet(5));
}

TEST_F(Gutter, BookmarksFollowEditsAndGoWithTheirParagraphUnlessKept)
{
    for (const bool keep : {true, false}) {
        memo.SetText(NumberedLines(10));
        gutter.SetKeepBookmarks(keep);
        // Paragraph 5 is in the range deleted below and 8 is behind it. A kept bookmark 1 falls to
        // 3, where the deletion began, while bookmark 2 moves from 8 to 4 in both rounds.
        gutter.SetBookmark(1, {5, 3});
        gutter.SetBookmark(2, {8, 0});
        memo.Document().DeleteParagraphs(3, 4); // paragraphs 3-6
        EXPECT_EQ(gutter.IsBookmarkSet(1), keep);
        if (keep) {
            EXPECT_EQ(gutter.Bookmark(1)->Par(), 3);
        }
        EXPECT_EQ(gutter.BookmarkLine(2), 4) << "a paragraph that survives keeps its bookmark";
        memo.Document().InsertParagraphs(0, {QStringLiteral("new")});
        EXPECT_EQ(gutter.BookmarkLine(2), 5);
        // Empties the gutter, so that the second round does not start with bookmarks of the first.
        gutter.ClearBookmarks();
    }
    // The gutter frees its anchors; one handed out is the caller's.
    gutter.SetBookmark(0, {1, 0});
    // Ownership passes to the caller and the gutter no longer counts the bookmark as set. The
    // anchor is then freed by this unique_ptr.
    std::unique_ptr<TPlusAnchor> taken = gutter.TakeBookmark(0);
    ASSERT_TRUE(taken);
    EXPECT_FALSE(gutter.IsBookmarkSet(0));
    EXPECT_THROW(gutter.SetBookmark(0, {500, 0}), EPlusRangeError);
}

TEST_F(Gutter, PaintsBookmarkImagesInPlaceOfNumbers)
{
    memo.SetText(NumberedLines(10));
    gutter.SetBookmark(7, {2, 0});
    QApplication::processEvents();
    // Both images are brought to one format, so that the comparison below is of colours and not of
    // how they are stored.
    const QImage image = gutter.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage mark = TCustomPlusGutter::BookmarkImage(7).toImage().convertToFormat(QImage::Format_RGB32);
    const int top = gutter.BookmarkImageTop(Item(2).Top);
    EXPECT_EQ(image.copy(2, top, 10, 10), mark) << "left aligned: at x 2";
    // Lines 1 and 3 carry numbers; the bookmark's line no number beside its image.
    auto inked = [&](int line, int fromX) {
        const int y0 = Item(line).Top;
        for (int y = y0; y < y0 + kLineHeight; ++y)
            for (int x = fromX; x < kWidth - 2; ++x)
                if (image.pixelColor(x, y) != QColor(Qt::white))
                    return true;
        return false;
    };
    EXPECT_TRUE(inked(1, 0));
    EXPECT_TRUE(inked(3, 0));
    // The image covers x 2 to 11, so a search from 13 would find a number drawn beside it.
    EXPECT_FALSE(inked(2, 13));
    // The border's two lines at the right edge.
    EXPECT_EQ(image.pixelColor(kWidth - 1, 5).rgb(), ColorToQColor(clBtnShadow, gutter.palette()).rgb());
}

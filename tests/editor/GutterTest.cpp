// The editors' gutter: its sparse numbers, the bookmark keys and events, and
// a bookmark's image in place of the number.

#include "PartsTestSupport.h"

#include "editor/BrnPlusGutter.h"

#include "platform/memo/PlusAnchor.h"

namespace {

QString Lines(int count, const QString& text = QStringLiteral("line"))
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << text;
    return lines.join(QStringLiteral("\r\n"));
}

class GutterTest : public PartsTest
{
protected:
    // An editor with its gutter standing at its left, level with its text.
    TBrnCustomPlusGutter& Gutter(TBrnCustomMemo& editor)
    {
        TBrnCustomPlusGutter* gutter = GutterOf(editor);
        EXPECT_NE(gutter, nullptr);
        const QWidget& memo = editor.Memo();
        gutter->setGeometry(0, memo.y(), memo.x(), memo.height());
        editor.Gutter->SetVisible(true);
        QApplication::processEvents();
        return *gutter;
    }

    // What the gutter shows beside its lines, joined by "|".
    static QString Labels(const TBrnCustomPlusGutter& gutter)
    {
        QStringList labels;
        for (const TPlusGutterItem& item : gutter.VisibleItems(0, gutter.height() - 1))
            labels << gutter.LabelOf(item);
        return labels.join(u'|');
    }

    static void CaretToLine(TBrnCustomMemo& editor, int line)
    {
        editor.Memo().SetSelStart(editor.Memo().Document().OffsetOf({line, 2}));
    }
};

} // namespace

TEST_F(GutterTest, NumbersTheFirstLineEveryFifthLineAndTheCaretsLine)
{
    TBrnMemo& editor = Make<TBrnMemo>();
    TBrnCustomPlusGutter& gutter = Gutter(editor);
    EXPECT_NE(dynamic_cast<TBrnPlusGutter*>(&gutter), nullptr);
    editor.Memo().SetText(Lines(12));
    CaretToLine(editor, 6);
    EXPECT_EQ(Labels(gutter), QStringLiteral("1|.|.|.|5|.|7|.|.|10|.|."));
    CaretToLine(editor, 0);
    EXPECT_EQ(Labels(gutter), QStringLiteral("1|.|.|.|5|.|.|.|.|10|.|."));

    // Paragraph numbers: the caret's paragraph is numbered, and the lines
    // that continue a wrapped paragraph show nothing.
    gutter.SetParagraphNumbers(true);
    const QString words = QStringList(100, QStringLiteral("w")).join(u' ');
    editor.Memo().SetText(QString(QStringLiteral("a\r\nb\r\n") + words + QStringLiteral("\r\nc")));
    editor.Memo().SetWordWrap(true);
    CaretToLine(editor, 2);
    QApplication::processEvents();
    const std::vector<TPlusGutterItem> items = gutter.VisibleItems(0, gutter.height() - 1);
    ASSERT_GT(items.size(), 4u) << "the long paragraph wraps";
    QStringList expected{QStringLiteral("1"), QStringLiteral("."), QStringLiteral("3")};
    for (size_t i = 3; i + 1 < items.size(); ++i)
        expected << QString();
    expected << QStringLiteral(".");
    EXPECT_EQ(Labels(gutter), expected.join(u'|'));
}

// Under word wrap the gutter counts lines of the text, as the status bar
// does: a wrapped line is numbered on its first row, its other rows stay
// blank, and its bookmark and the caret's number stand on that first row.
TEST_F(GutterTest, UnderWordWrapALineIsNumberedOnItsFirstRowWithItsBookmark)
{
    const auto check = [this](TBrnCustomMemo& editor) {
        TBrnCustomPlusGutter& gutter = Gutter(editor);
        ASSERT_FALSE(gutter.ParagraphNumbers());
        const QString words = QStringList(100, QStringLiteral("w")).join(u' ');
        editor.Memo().SetText(QString(QStringLiteral("a\r\nb\r\n") + words + QStringLiteral("\r\nc\r\nd\r\ne")));
        editor.Memo().SetWordWrap(true);
        QApplication::processEvents();
        // The bookmark's image, else the label, on every row.
        const auto rows = [&gutter] {
            QStringList shown;
            for (const TPlusGutterItem& item : gutter.VisibleItems(0, gutter.height() - 1))
                shown << (item.Bookmark >= 0 ? QStringLiteral("#%1").arg(item.Bookmark) : gutter.LabelOf(item));
            return shown.join(u'|');
        };
        // The rows the long line continues on, beside its own and the five others.
        const qsizetype continued = editor.Memo().LineCount() - 6;
        ASSERT_GE(continued, 2) << "the long line wraps";
        const auto expected = [continued](const QString& third) -> QString {
            return QStringList{QStringLiteral("1"), QStringLiteral("."), third}.join(u'|') +
                   QString(u'|').repeated(continued) + QStringLiteral("|.|5|.");
        };

        // The caret on a continuation row: its line is numbered, once.
        editor.Memo().SetSelStart(editor.Memo().Document().OffsetOf({2, 150}));
        ASSERT_TRUE(editor.Memo().IsContinuation(editor.Memo().CaretLine()));
        EXPECT_EQ(rows(), expected(QStringLiteral("3")));

        // A bookmark set there shows on the line's first row, and the same
        // keys on another row of that line take it away again.
        Key(editor, Qt::Key_4, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(gutter.IsBookmarkSet(4));
        EXPECT_EQ(rows(), expected(QStringLiteral("#4")));
        editor.Memo().SetSelStart(editor.Memo().Document().OffsetOf({2, 0}));
        Key(editor, Qt::Key_4, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_FALSE(gutter.IsBookmarkSet(4)) << "removed on its own line, not moved";
        EXPECT_EQ(rows(), expected(QStringLiteral("3")));
    };
    {
        SCOPED_TRACE("Unicode editor");
        check(Make<TBrnMemo>());
    }
    {
        SCOPED_TRACE("ANSI editor");
        check(Make<TBrnMemoAnsi>(40, 400));
    }
}

TEST_F(GutterTest, BookmarkKeysSetMoveRemoveAndJumpReportingEachChange)
{
    TBrnMemo& editor = Make<TBrnMemo>();
    TBrnCustomPlusGutter& gutter = Gutter(editor);
    editor.Memo().SetText(Lines(10));
    QStringList events;
    bool refuse = false;
    gutter.OnBookmarkAdding = [&](TBrnCustomPlusGutter* sender, int index, bool& accept, TPlusAnchor* anchor) {
        EXPECT_EQ(sender, &gutter);
        events << QStringLiteral("add%1@%2").arg(index).arg(anchor->Par());
        accept = !refuse;
    };
    gutter.OnBookmarkRemoved = [&](TBrnCustomPlusGutter*, int index, bool&, TPlusAnchor* anchor) {
        events << QStringLiteral("remove%1@%2").arg(index).arg(anchor->Par());
    };
    gutter.OnBookmarksChange = [&](TBrnCustomPlusGutter*) { events << QStringLiteral("change"); };

    const Qt::KeyboardModifiers set = Qt::ControlModifier | Qt::ShiftModifier;
    struct TStep {
        int CaretLine;
        Qt::KeyboardModifiers Modifiers;
        bool Refuse;
        qsizetype MarkLine; // bookmark 3's line afterwards
        const char* Events;
    } steps[] = {
        {2, set, false, 2, "add3@2 change"},
        {2, set, false, -1, "remove3@2 change"}, // on its own line: removed
        {2, set, false, 2, "add3@2 change"},
        {5, set, false, 5, "remove3@2 add3@5 change"}, // elsewhere: moved to the caret, one change
        {7, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, false, 5, ""},
        {7, set | Qt::KeypadModifier, false, 5, ""}, // the numeric pad's 3
        {5, set, false, -1, "remove3@5 change"},
        {4, set, true, -1, "add3@4"}, // refused: no bookmark, no change
        {4, set, false, 4, "add3@4 change"},
        {6, set, true, -1, "remove3@4 add3@6 change"}, // a refused move still removes
    };
    for (const TStep& step : steps) {
        events.clear();
        refuse = step.Refuse;
        CaretToLine(editor, step.CaretLine);
        Key(editor, Qt::Key_3, step.Modifiers);
        EXPECT_EQ(gutter.BookmarkLine(3), step.MarkLine) << "caret line " << step.CaretLine;
        EXPECT_EQ(events.join(u' '), QString::fromLatin1(step.Events)) << "caret line " << step.CaretLine;
    }
    EXPECT_EQ(gutter.BookmarkCount(), 0);

    // Ctrl+digit: nothing without the bookmark; with it the caret goes there
    // and the current-line mark follows.
    refuse = false;
    CaretToLine(editor, 8);
    Key(editor, Qt::Key_3, set);
    CaretToLine(editor, 1);
    editor.MarkCaretParagraph();
    Key(editor, Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(editor.Memo().CaretPar(), 1) << "bookmark 4 is not set";
    Key(editor, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(editor.Memo().Document().Caret(), (TPlusPos{8, 2}));
    EXPECT_EQ(editor.Memo().ParBackground(8), editor.CurrentLineColor);
    EXPECT_NE(editor.Memo().ParBackground(1), editor.CurrentLineColor);
    EXPECT_EQ(editor.MarkedParagraph, 8);
    EXPECT_EQ(gutter.BookmarkText(3), QStringLiteral("line"));
}

TEST_F(GutterTest, ABookmarkedLineShowsTheBookmarkImageAndNoNumber)
{
    TBrnMemoAnsi& editor = Make<TBrnMemoAnsi>();
    TBrnCustomPlusGutter& gutter = Gutter(editor);
    EXPECT_NE(dynamic_cast<TBrnPlusGutterAnsi*>(&gutter), nullptr);
    gutter.SetColor(clWhite);
    gutter.SetTextColor(clRed);
    editor.Memo().SetText(Lines(12));
    ASSERT_TRUE(gutter.ToggleBookmark(9, 0, 3, 0));
    const auto redOutside = [&](const QImage& image, int line, QRect image10) {
        for (int y = line * kLineHeight; y < (line + 1) * kLineHeight; ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (!image10.contains(x, y) && c.red() > 180 && c.green() < 120 && c.blue() < 120)
                    return true;
            }
        return false;
    };
    for (TPlusAlignment alignment : {taLeftJustify, taCenter, taRightJustify}) {
        gutter.SetAlignment(alignment);
        const QImage image = gutter.grab().toImage();
        const int x = gutter.BookmarkX();
        EXPECT_EQ(x, alignment == taLeftJustify ? 2
                     : alignment == taCenter   ? (gutter.width() - 10) / 2
                                               : gutter.width() - 10);
        const QRect mark(x, gutter.BookmarkImageTop(9 * kLineHeight), 10, 10);
        EXPECT_EQ(image.pixelColor(mark.left() + 1, mark.top() + 1), ColorToQColor(clPurple))
            << "alignment " << alignment;
        EXPECT_FALSE(redOutside(image, 9, mark)) << "no number beside the image, alignment " << alignment;
        EXPECT_TRUE(redOutside(image, 4, QRect())) << "line 5 shows its number";
    }
}

TEST_F(GutterTest, ABookmarkJumpBringsTheSplitPartnerAlong)
{
    TBrnMemo& a = Make<TBrnMemo>(40, 250);
    TBrnMemo& b = Make<TBrnMemo>(320, 250);
    Gutter(a);
    a.Memo().SetText(Lines(100));
    b.Memo().SetText(Lines(100));
    a.SetPartnerMemo(&b);
    b.SetPartnerMemo(&a);
    a.ScrollSync = true;
    b.ScrollSync = true;
    CaretToLine(a, 70);
    Key(a, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    CaretToLine(a, 0);
    a.Memo().SetTopLine(0);
    ASSERT_EQ(b.Memo().TopLine(), 0);
    Key(a, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(a.Memo().CaretPar(), 70);
    ASSERT_GT(a.Memo().TopLine(), 0);
    EXPECT_EQ(b.Memo().TopLine(), a.Memo().TopLine());
}

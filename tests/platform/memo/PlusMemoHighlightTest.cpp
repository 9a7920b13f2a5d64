// The widget painting with the highlighter engine as its style source: the two
// halves of the editor control working together.

#include "HighlightTestSupport.h"
#include "MemoViewSupport.h"

class MemoWithEngine : public MemoViewTest
{
};

TEST_F(MemoWithEngine, RunsOfTheEnginePaintAndFollowEdits)
{
    TPlusHighlightEngine engine(memo);
    engine.RequestIdle = [] {};
    TCustomExtHighlighterU h;
    h.BeginUpdate();
    h.StartStopKeys().Add(QStringLiteral("/*"), QStringLiteral("*/"), woMatchCase, 0, tkComment, 0, 0, 0, clYellow,
                          pcClNone, 0);
    h.EndUpdate();
    engine.SetHighlighter(&h);
    engine.SetStyleSink(&memo);
    memo.SetStyleSource(&engine);

    memo.SetText(QStringLiteral("ab\r\ncd\r\nef"));
    memo.SetSelStart(memo.Document().OffsetOf({2, 2}));
    EXPECT_EQ(Pixel(Render(), X(1) + 1, Y(1) + 1), QColor(Qt::white));

    // Opening a comment on the first line colours the lines below it.
    memo.SetSelStart(0);
    Keys(QStringLiteral("/*"));
    memo.SetSelStart(memo.Document().OffsetOf({2, 2}));
    QImage image = Render();
    EXPECT_EQ(Pixel(image, X(1) + 1, Y(1) + 1), QColor(Qt::yellow));
    EXPECT_EQ(Pixel(image, X(1) + 1, Y(2) + 1), QColor(Qt::yellow));

    // Closing it on the second line leaves the third one plain again.
    memo.SetSelStart(memo.Document().OffsetOf({1, 2}));
    Keys(QStringLiteral("*/"));
    memo.SetSelStart(memo.Document().OffsetOf({2, 2}));
    image = Render();
    EXPECT_EQ(Pixel(image, X(1) + 1, Y(1) + 1), QColor(Qt::yellow));
    EXPECT_EQ(Pixel(image, X(1) + 1, Y(2) + 1), QColor(Qt::white));

    memo.SetStyleSource(nullptr);
    engine.SetStyleSink(nullptr);
    engine.SetHighlighter(nullptr);
}

#include "MemoViewSupport.h"

#include "platform/memo/PlusAnchor.h"

#include <QInputMethodEvent>
#include <QScrollBar>
#include <QWheelEvent>

using Geometry = MemoViewTest;

namespace {

// Colours columns [From, From + Length) of every paragraph red.
class TRedRuns : public IPlusStyleSource
{
public:
    qsizetype From = 0;
    qsizetype Length = 0;
    int Calls = 0;
    qsizetype LastParagraph = -1;

    void StyleRuns(qsizetype paragraph, std::vector<TPlusStyleRun>& runs) override
    {
        ++Calls;
        LastParagraph = paragraph;
        runs.clear();
        TPlusStyleRun run;
        run.Start = From;
        run.Length = Length;
        run.Info.Background = clRed;
        runs.push_back(run);
    }
};

class TListener : public IPlusEditorListener
{
public:
    std::vector<TPlusEditorEvent> Events;
    std::vector<std::uint16_t> Keys;
    qsizetype TopAtScroll = -1;

    void EditorNotify(TCustomPlusMemo& memo, const TPlusEditorNote& note) override
    {
        Events.push_back(note.Event);
        if (note.Event == eeKeyDown)
            Keys.push_back(note.Key);
        if (note.Event == eeVScroll)
            TopAtScroll = memo.TopLine();
    }
    int Count(TPlusEditorEvent event) const { return int(std::count(Events.begin(), Events.end(), event)); }
};

} // namespace

TEST_F(Geometry, ScrollsByWholeLinesAndReportsFullPositions)
{
    memo.SetText(NumberedLines(100000));
    std::vector<std::pair<int, int>> scrolls;
    memo.OnVScroll = [&](TPlusMemoCore*, int code, int pos) { scrolls.emplace_back(code, pos); };
    TListener listener;
    memo.AddEditorListener(&listener);
    // Positions past 65535 arrive whole.
    memo.ScrollBy(Qt::Vertical, sbThumbPosition, 70000);
    EXPECT_EQ(memo.TopLine(), 70000);
    EXPECT_EQ(memo.verticalScrollBar()->value(), 70000);
    EXPECT_EQ(listener.TopAtScroll, 70000); // told synchronously, with the new top
    memo.ScrollBy(Qt::Vertical, sbLineDown, 0);
    memo.ScrollBy(Qt::Vertical, sbPageUp, 0);
    EXPECT_EQ(memo.TopLine(), 70001 - memo.VisibleLines());
    EXPECT_EQ(scrolls.front(), std::make_pair(int(sbThumbPosition), 70000));
    EXPECT_EQ(scrolls.back(), std::make_pair(int(sbPageUp), 70001 - memo.VisibleLines()));
    EXPECT_EQ(memo.LineTop(memo.TopLine() + 3), 3 * kLineHeight);
    EXPECT_EQ(memo.LineAtY(5 * kLineHeight + 2), memo.TopLine() + 5);
    EXPECT_EQ(memo.VScrollOffset(), memo.TopLine() * kLineHeight);
    // A wheel notch is three lines.
    memo.SetTopLine(50);
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(memo.viewport(), &wheel);
    EXPECT_EQ(memo.TopLine(), 53);
    // The view may go past the end of the text.
    memo.SetTopLine(memo.LineCount() - 1);
    EXPECT_EQ(memo.TopLine(), 99999);
    // The caret into view, and to the middle.
    memo.SetSelStart(memo.Document().OffsetOf({500, 0}));
    memo.ScrollInView();
    EXPECT_EQ(memo.TopLine(), 500);
    memo.ScrollCaretToMiddle();
    EXPECT_EQ(memo.TopLine(), 500 - memo.VisibleLines() / 2);
    EXPECT_EQ(memo.CaretPoint().y(), memo.VisibleLines() / 2 * kLineHeight);
    // Keys scroll with the caret.
    memo.SetSelStart(memo.Document().OffsetOf({memo.TopLine() + memo.VisibleLines() - 1, 0}));
    Key(Qt::Key_Down);
    EXPECT_EQ(memo.CaretLine(), memo.TopLine() + memo.VisibleLines() - 1);
    memo.RemoveEditorListener(&listener);
}

TEST_F(Geometry, WordWrapMapsDisplayLinesToParagraphs)
{
    const QString longText = QStringLiteral("word ").repeated(60); // 300 characters
    memo.SetText(QString(u"short\r\n" + longText + u"\r\nend"));
    EXPECT_EQ(memo.LineCount(), 3);
    memo.SetWordWrap(true);
    // Wrap at a pixel column: 100 pixels.
    memo.SetColumnWrap(100);
    QApplication::processEvents();
    const int perLine = 100 / charWidth;
    const qsizetype wrapped = memo.LineCount() - 2;
    EXPECT_GE(wrapped, 300 / perLine);
    EXPECT_LE(wrapped, 300 / (perLine - 5) + 1);
    EXPECT_EQ(memo.ParagraphOfLine(0), 0);
    EXPECT_EQ(memo.ParagraphOfLine(1), 1);
    EXPECT_FALSE(memo.IsContinuation(1));
    EXPECT_TRUE(memo.IsContinuation(2));
    EXPECT_EQ(memo.ParagraphOfLine(memo.LineCount() - 1), 2);
    EXPECT_EQ(memo.LineOfParagraph(2), memo.LineCount() - 1);
    // The caret goes down through the wrapped lines of the paragraph.
    memo.SetSelStart(memo.Document().OffsetOf({1, 2}));
    Key(Qt::Key_Down);
    EXPECT_EQ(memo.CaretPar(), 1);
    EXPECT_EQ(memo.CaretLine(), 2);
    EXPECT_EQ(memo.Document().OffsetOf({1, 0}) + memo.LineStart(2) - memo.LineStart(1),
              memo.LineStart(2));
    // Nothing is drawn right of the wrap column.
    const QImage image = Render();
    for (int x = kMargin + 100 + 2; x < 300; x += 3)
        for (int y = Y(1); y < Y(3); ++y)
            ASSERT_EQ(Pixel(image, x, y), QColor(Qt::white)) << x << "," << y;
    // Anchors report display lines.
    TPlusAnchor anchor(memo.Document(), TPlusPos{2, 1});
    EXPECT_EQ(anchor.Line(), memo.LineCount() - 1);
    memo.SetWordWrap(false);
    EXPECT_EQ(anchor.Line(), 2);
    EXPECT_EQ(memo.LineCount(), 3);
}

TEST_F(Geometry, WrapCountsAreEstimatedThenRefinedWithoutMovingTheView)
{
    QStringList pars;
    for (int i = 0; i < 3000; ++i)
        pars.append(i % 7 == 0 ? QStringLiteral("x ").repeated(60) + u'x' : QStringLiteral("x ").repeated(5));
    memo.SetText(pars.join(u"\n"));
    memo.SetColumnWrap(int(std::ceil(60.5 * charWidth)));
    memo.SetWordWrap(true);
    int progress = -1;
    memo.OnProgress = [&](TPlusMemoCore*, int percent) { progress = percent; };
    memo.SetTopLine(memo.LineOfParagraph(2000));
    const qsizetype topPar = memo.ParagraphOfLine(memo.TopLine());
    // Idle time refines every count; the top paragraph stays on top.
    qsizetype expected = 0;
    for (int i = 0; i < 3000; ++i)
        expected += i % 7 == 0 ? 3 : 1; // 121 characters in lines of at most 60: more than a guess by length
    EXPECT_LT(memo.LineCount(), expected);
    for (int i = 0; i < 400 && (memo.LineCount() != expected || progress != 100); ++i)
        QTest::qWait(5);
    EXPECT_EQ(memo.LineCount(), expected);
    EXPECT_EQ(progress, 100);
    EXPECT_EQ(memo.ParagraphOfLine(memo.TopLine()), topPar);
    EXPECT_FALSE(memo.IsContinuation(memo.TopLine()));
}

TEST_F(Geometry, LongParagraphsAreLaidOutAroundWhatIsShown)
{
    // 200,000 columns in one paragraph: only a window around the view is laid
    // out, yet positions, clicks and typing agree with the text.
    memo.SetText(QString(QStringLiteral("0123456789").repeated(20000) + u"\r\nnext"));
    const qsizetype col = 150005;
    memo.SetSelStart(col);
    memo.ScrollInView();
    const QPoint caret = memo.CaretPoint();
    EXPECT_GE(caret.x(), kMargin);
    EXPECT_LT(caret.x(), memo.viewport()->width());
    EXPECT_EQ(memo.PosAtPoint(caret + QPoint(1, 2)), (TPlusPos{0, col}));
    Click(memo.PointOfPos({0, col + 3}) + QPoint(1, 2));
    EXPECT_EQ(memo.CaretCol(), col + 3);
    Keys("x");
    EXPECT_EQ(memo.Paragraph(0).mid(col, 5), "567x8");
    // The digits are drawn where the view is.
    const QImage image = Render();
    int ink = 0;
    for (int x = 0; x < memo.viewport()->width(); ++x)
        for (int y = Y(0); y < Y(1); ++y)
            ink += Pixel(image, x, y) != QColor(Qt::white);
    EXPECT_GT(ink, 200);
    // Back at the start the window moves along.
    Key(Qt::Key_Home);
    EXPECT_EQ(memo.HScrollOffset(), 0);
    EXPECT_EQ(memo.PosAtPoint(QPoint(X(4) + 1, Y(0) + 2)), (TPlusPos{0, 4}));
}

TEST_F(Geometry, LongWrappedParagraphsGoBySlices)
{
    // 60,000 columns on one line under word wrap: laid out a slice at a time,
    // yet lines, positions, keys and typing agree with the text throughout.
    const QString unit = QStringLiteral("alpha, beta gamma; {\"k\":[1,2]} ");
    const QString longPar = unit.repeated(int(60000 / unit.size()));
    QString expected = longPar + u"\r\nnext";
    memo.SetColumnWrap(int(std::ceil(40.5 * charWidth)));
    memo.SetWordWrap(true);
    memo.SetText(expected);
    int progress = -1;
    memo.OnProgress = [&](TPlusMemoCore*, int percent) { progress = percent; };

    // The middle of the paragraph shown while its counts are still estimates;
    // the text at the top stays there as the counts above it are refined.
    memo.SetTopLine(memo.LineCount() / 2);
    Render();
    const qsizetype topOffset = memo.LineStart(memo.TopLine());
    for (int i = 0; i < 400 && progress != 100; ++i)
        QTest::qWait(5);
    ASSERT_EQ(progress, 100);
    EXPECT_EQ(memo.LineStart(memo.TopLine()), topOffset);

    // Every display line of the paragraph: consecutive, within the width,
    // found again from its start.
    const qsizetype lines = memo.LineOfParagraph(1);
    ASSERT_GT(lines, 60000 / 41);
    qsizetype previous = -1;
    for (qsizetype line = 0; line < lines; ++line) {
        const qsizetype start = memo.LineStart(line);
        const qsizetype end = line + 1 < lines ? memo.LineStart(line + 1) : longPar.size();
        ASSERT_GT(start, previous) << line;
        ASSERT_LE(end - start, 41) << line;
        ASSERT_EQ(memo.LineOfOffset(start), line);
        previous = start;
    }
    EXPECT_EQ(memo.LineStart(lines), memo.Document().OffsetOf({1, 0}));

    // Points and positions, Home and End, across the slices.
    for (qsizetype col = 5; col < longPar.size(); col += 4999) {
        memo.SetSelStart(col);
        memo.ScrollInView();
        const qsizetype line = memo.CaretLine();
        EXPECT_EQ(memo.PosAtPoint(memo.CaretPoint() + QPoint(1, 2)), (TPlusPos{0, col})) << col;
        Key(Qt::Key_Home);
        EXPECT_EQ(memo.SelStart(), memo.LineStart(line)) << col;
        Key(Qt::Key_End);
        EXPECT_EQ(memo.CaretLine(), line) << col;
        Key(Qt::Key_Down);
        EXPECT_EQ(memo.CaretLine(), line + 1) << col;
    }

    // Typing at the middle and at a cut keeps the text exact.
    const qsizetype middle = longPar.size() / 2;
    memo.SetSelStart(middle);
    memo.ScrollInView();
    Keys(QStringLiteral("xyz"));
    expected.insert(middle, QStringLiteral("xyz"));
    EXPECT_EQ(memo.Text(), expected);
    EXPECT_EQ(memo.CaretLine(), memo.LineOfOffset(middle + 3));
    const QPoint caret = memo.CaretPoint();
    EXPECT_TRUE(memo.viewport()->rect().contains(caret)) << caret.x() << "," << caret.y();
    Render();
    memo.SetSelStart(8191);
    Key(Qt::Key_Backspace);
    Keys(QStringLiteral("QQ"));
    expected.replace(8190, 1, QStringLiteral("QQ"));
    EXPECT_EQ(memo.Text(), expected);
    memo.SetSelStart(0);
    Render();
    EXPECT_EQ(memo.LineStart(memo.LineOfParagraph(1)), memo.Document().OffsetOf({1, 0}));
}

TEST_F(Geometry, HiddenParagraphsTakeNoLines)
{
    memo.SetText(NumberedLines(10));
    for (qsizetype par = 2; par <= 4; ++par)
        memo.Document().SetParHidden(par, true);
    EXPECT_EQ(memo.LineCount(), 7);
    EXPECT_EQ(memo.ParagraphOfLine(2), 5);
    EXPECT_EQ(memo.LineOfParagraph(5), 2);
    memo.SetSelStart(memo.Document().OffsetOf({1, 2}));
    Key(Qt::Key_Down);
    EXPECT_EQ(memo.CaretPar(), 5);
    // What shows on line 2 is paragraph 5.
    memo.SetParBackground(5, clYellow);
    EXPECT_EQ(Pixel(Render(), 300, Y(2) + 1), QColor(Qt::yellow));
    // Edits above keep the map in step.
    memo.SetSelStart(0);
    memo.SetSelText(u"new\r\n");
    EXPECT_EQ(memo.LineCount(), 8);
    EXPECT_EQ(memo.ParagraphOfLine(3), 6);
    for (qsizetype par = 3; par <= 5; ++par)
        memo.Document().SetParHidden(par, false);
    EXPECT_EQ(memo.LineCount(), 11);
}

TEST_F(Geometry, StyleSourceRunsArePaintedAndAskedForVisibleParagraphsOnly)
{
    memo.SetText(NumberedLines(5000));
    TRedRuns runs;
    runs.From = 2;
    runs.Length = 2;
    memo.SetStyleSource(&runs);
    memo.SetSelStart(memo.Document().OffsetOf({10, 0})); // the caret out of the way
    QImage image = Render();
    EXPECT_EQ(Pixel(image, X(2) + 1, Y(0) + 1), QColor(Qt::red));
    EXPECT_EQ(Pixel(image, X(4) + 1, Y(0) + 1), QColor(Qt::white));
    EXPECT_LT(runs.LastParagraph, memo.VisibleLines() + 2);
    // A change of runs repaints the paragraphs it names.
    runs.From = 0;
    memo.StylesChanged(0, 1);
    image = Render();
    EXPECT_EQ(Pixel(image, X(0) + 1, Y(0) + 1), QColor(Qt::red));
    EXPECT_EQ(Pixel(image, X(0) + 1, Y(2) + 1), QColor(Qt::white)); // not told: the cached look stays
    // Far paragraphs are asked for only when they are shown.
    memo.SetTopLine(4000);
    Render();
    EXPECT_EQ(memo.ParagraphOfLine(memo.TopLine()), 4000);
    EXPECT_GE(runs.LastParagraph, 4000);
    memo.SetStyleSource(nullptr);
    EXPECT_EQ(Pixel(Render(), X(0) + 1, Y(0) + 1), QColor(Qt::white));
}

TEST_F(Geometry, ListenersHearKeysChangesAndPaints)
{
    TListener listener;
    memo.AddEditorListener(&listener);
    Keys("ab");
    Render();
    EXPECT_EQ(listener.Keys, (std::vector<std::uint16_t>{'A', 'B'}));
    EXPECT_EQ(listener.Count(eeTextChanged), 2);
    EXPECT_GE(listener.Count(eeParagraphsPainted), 1);
    memo.RemoveEditorListener(&listener);
}

TEST_F(Geometry, InputMethodCommitsAndPreedit)
{
    memo.SetText(u"ab");
    memo.SetSelStart(1);
    QInputMethodEvent preedit(QStringLiteral("ka"), {});
    QApplication::sendEvent(&memo, &preedit);
    EXPECT_EQ(memo.Text(), "ab"); // pre-edit text is shown, not typed
    EXPECT_GT(memo.inputMethodQuery(Qt::ImCursorRectangle).toRect().height(), 0);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\u304B"));
    QApplication::sendEvent(&memo, &commit);
    EXPECT_EQ(memo.Text(), "a\u304Bb");
    EXPECT_EQ(memo.inputMethodQuery(Qt::ImSurroundingText).toString(), "a\u304Bb");
    EXPECT_EQ(memo.inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);
}

TEST_F(Geometry, AnsiMemoKeepsTheCodePage)
{
    TPlusMemo ansi;
    ansi.resize(200, 100);
    ansi.show();
    ansi.setFocus();
    QTest::keyClicks(&ansi, QStringLiteral("a"));
    QKeyEvent cyrillic(QEvent::KeyPress, 0x416, Qt::NoModifier, QStringLiteral("\u0416"));
    QApplication::sendEvent(&ansi, &cyrillic);
    EXPECT_EQ(ansi.Text(), "a?");
}

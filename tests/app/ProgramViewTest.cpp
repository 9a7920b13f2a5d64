// What the whole program shows beside the text: line numbers in the gutter,
// toggled with the window's own button.

#include "ProgramFixture.h"

#include "app/mainwindow/StatusBarU.h"
#include "editor/EditorPartMakers.h"
#include "editor/BrnPlusGutter.h"
#include "platform/ui/Colors.h"

#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QPlainTextEdit>
#include <QScreen>
#include <QToolBar>

#include <cstdlib>

namespace {

using ProgramViewTest = ProgramTest;

bool WriteLines(const QString& path, int count)
{
    QByteArray text;
    text.reserve(count * 8);
    for (int line = 1; line <= count; ++line)
        text += "line " + QByteArray::number(line) + '\n';
    text.chop(1);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

QRect GlobalRect(const QWidget& widget)
{
    return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}

} // namespace

TEST_F(ProgramViewTest, LineNumbersStandBesideTheTextAndFitTheirDigits)
{
    for (const int lines : {9, 10, 100000}) {
        SCOPED_TRACE(lines);
        const QString path = Folders().Path(QStringLiteral("lines%1.txt").arg(lines));
        ASSERT_TRUE(WriteLines(path, lines));
        TBrnCustomMemo* editor = Open(path);
        ASSERT_TRUE(editor);
        TBrnCustomPlusGutter* gutter = GutterOf(*editor);
        ASSERT_TRUE(gutter);
        if (!gutter->isVisible())
            Window->Bars().Click(QStringLiteral("LineNoToolBtn"));
        QCoreApplication::processEvents();
        ASSERT_TRUE(gutter->isVisible());

        TCustomPlusMemo& memo = editor->Memo();
        const QWidget& text = *memo.viewport();
        // The gutter covers the strip the text keeps free at its left: it
        // touches the text and covers none of it, from its top to its bottom.
        const QRect strip = GlobalRect(*gutter);
        const QRect area = GlobalRect(text);
        EXPECT_EQ(strip.right() + 1, area.left());
        EXPECT_EQ(strip.top(), area.top());
        EXPECT_EQ(strip.height(), area.height());
        EXPECT_EQ(memo.GutterInset(), gutter->width());

        // The highest number fits, however many digits it has.
        const int digits = int(QString::number(lines).size());
        EXPECT_GE(gutter->width(), digits * gutter->fontMetrics().horizontalAdvance(u'0') + 2);

        // Every visible line has its label, from the top.
        const std::vector<TPlusGutterItem> items = gutter->VisibleItems(0, gutter->height() - 1);
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items.front().Line, 0);
        EXPECT_EQ(items.back().Line, std::min<qsizetype>(lines, memo.LineAtY(text.height() - 1) + 1) - 1);
        EXPECT_EQ(gutter->NumberText(items.front()), u"1");
        // In a colour that stands out from the gutter's face (the stored
        // default is white on a light face).
        const QColor face = ColorToQColor(gutter->Color(), gutter->palette());
        EXPECT_GE(std::abs(gutter->NumberColor().lightness() - face.lightness()), 96);

        // At the end, an edit that adds a digit widens the gutter at once.
        Key(Qt::Key_End, Qt::ControlModifier);
        const int before = gutter->width();
        const int needed = gutter->NumberWidth();
        Key(Qt::Key_Return);
        EXPECT_GE(gutter->width(), gutter->NumberWidth());
        if (lines == 9) {
            EXPECT_GT(gutter->NumberWidth(), needed);
        }
        EXPECT_GE(gutter->width(), before);
        EXPECT_EQ(GlobalRect(*gutter).right() + 1, GlobalRect(text).left());

        // Off again: the text takes the whole width back.
        Window->Bars().Click(QStringLiteral("LineNoToolBtn"));
        QCoreApplication::processEvents();
        EXPECT_FALSE(gutter->isVisible());
        EXPECT_EQ(memo.GutterInset(), 0);
        Window->Bars().Click(QStringLiteral("LineNoToolBtn"));
        QCoreApplication::processEvents();
    }
}

// Both views of a split page show their numbers beside their own text.
// The caret's place and the line count, as a file of tens of millions of
// lines shows them, each fit their panel and stay apart.
TEST_F(ProgramViewTest, TheStatusBarHoldsEightDigitLineNumbers)
{
    auto* bar = Window->findChild<TOvStatusBar*>();
    ASSERT_TRUE(bar);
    Services->Dispatcher().HandleViewEvent(
        nullptr, TEventId::evSetStatusPanels,
        {.S1 = QStringLiteral("10000000:  1"), .S2 = QStringLiteral(" 20372147 Lns")});
    QCoreApplication::processEvents();
    QLabel* position = bar->Label(3);
    QLabel* count = bar->Label(4);
    ASSERT_TRUE(position && count);
    EXPECT_EQ(position->text(), u"10000000:  1");
    for (QLabel* label : {position, count}) {
        SCOPED_TRACE(label->text().toStdString());
        const int text = label->fontMetrics().horizontalAdvance(label->text());
        EXPECT_LE(text, label->contentsRect().width());
    }
    EXPECT_LE(position->geometry().right(), count->geometry().left());
}

TEST_F(ProgramViewTest, LineNumbersStandBesideBothViewsOfASplitPage)
{
    const QString path = Folders().Path(QStringLiteral("split.txt"));
    ASSERT_TRUE(WriteLines(path, 120));
    ASSERT_TRUE(Open(path));
    auto* page = qobject_cast<TEditorParentFrm*>(Services->Pages().CurrentPage());
    ASSERT_TRUE(page);
    if (!GutterOf(*page->MainEditor())->isVisible())
        Window->Bars().Click(QStringLiteral("LineNoToolBtn"));
    for (const int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        page->ToggleSplit(mode);
        QCoreApplication::processEvents();
        ASSERT_TRUE(page->SplitEditor());
        for (TBrnCustomMemo* editor : {page->MainEditor(), page->SplitEditor()}) {
            TBrnCustomPlusGutter* gutter = GutterOf(*editor);
            ASSERT_TRUE(gutter);
            EXPECT_TRUE(gutter->isVisible());
            const QRect strip = GlobalRect(*gutter);
            const QRect area = GlobalRect(*editor->Memo().viewport());
            EXPECT_EQ(strip.right() + 1, area.left());
            EXPECT_EQ(strip.top(), area.top());
            EXPECT_EQ(strip.height(), area.height());
            EXPECT_GE(gutter->width(), gutter->NumberWidth());
        }
        page->ToggleSplit(mode);
        QCoreApplication::processEvents();
    }
}

// The gutter menu's two numbering items switch the active editor's gutter
// between paragraph and line numbers.
TEST_F(ProgramViewTest, TheGutterNumbersParagraphsOrLines)
{
    ASSERT_TRUE(Editor());
    TBrnCustomPlusGutter* gutter = GutterOf(*Editor());
    ASSERT_TRUE(gutter);
    TOvEventHandler& d = Services->Dispatcher();
    EXPECT_EQ(d.HandleEvent(nullptr, TEventId::evShowParagraphNumbers), 0);
    EXPECT_TRUE(gutter->ParagraphNumbers());
    EXPECT_EQ(d.HandleEvent(nullptr, TEventId::evShowLineNumbersInGutter), 0);
    EXPECT_FALSE(gutter->ParagraphNumbers());
    EXPECT_TRUE(gutter->LineNumbers());
}

// The split buttons of the window open the split view with its bar; the
// bar's centre button halves the pages' panel; the second click closes both.
TEST_F(ProgramViewTest, TheSplitButtonBringsItsBarAndTheBarPlacesTheSplitter)
{
    auto* page = qobject_cast<TEditorParentFrm*>(Services->Pages().CurrentPage());
    ASSERT_TRUE(page);
    TBarManager& bars = Window->Bars();
    bars.Click(QStringLiteral("SplitVerToolBtn"));
    QCoreApplication::processEvents();
    EXPECT_EQ(page->SplitMode, 2);
    QToolBar* bar = bars.Bar(QStringLiteral("Split Bar"));
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bars.BarItemNames(QStringLiteral("Split Bar")).size(), 6);

    bars.Click(QStringLiteral("SplitCenterBtn"));
    QCoreApplication::processEvents();
    EXPECT_EQ(page->MainPanel->width(), Window->TopPanel->width() / 2);

    bars.Click(QStringLiteral("SplitVerToolBtn"));
    QCoreApplication::processEvents();
    EXPECT_EQ(page->SplitMode, 0);
    EXPECT_FALSE(bar->isVisible());
}

// The font selector from its button; the window then goes with the panel
// still open, as when the program is closed over it.
TEST_F(ProgramViewTest, TheFontSelectorOpensFromItsButtonAndTheWindowGoesWithIt)
{
    TBarManager& bars = Window->Bars();
    bars.Click(QStringLiteral("FontToolBtn"));
    QCoreApplication::processEvents();
    auto* selector = Window->findChild<QWidget*>(QStringLiteral("FontSelectorForm"));
    ASSERT_TRUE(selector);
    EXPECT_TRUE(selector->isVisible());
    EXPECT_TRUE(bars.IsDown(QStringLiteral("FontToolBtn")));
    // At the editor's right edge, unless the screen ends first.
    const int editorRight = Editor()->Memo().mapToGlobal(QPoint(Editor()->Memo().width(), 0)).x() - 1;
    EXPECT_EQ(selector->geometry().right(),
              std::min(editorRight, selector->screen()->availableGeometry().right()));
    Services->WindowLink().Attach(nullptr);
    if (MessageHandler)
        MessageHandler->Remove();
    Window.reset(); // must not touch the bars being taken down
}

// A size typed into the font selector and confirmed: the lines grow with
// the font, so that no glyph is cut and no line overlaps the next, and the
// selector's line-height box shows the new height.
TEST_F(ProgramViewTest, ASizeTypedIntoTheFontSelectorBringsLinesThatHoldTheFont)
{
    Window->Bars().Click(QStringLiteral("FontToolBtn"));
    QCoreApplication::processEvents();
    auto* selector = Window->findChild<QWidget*>(QStringLiteral("FontSelectorForm"));
    ASSERT_TRUE(selector);
    auto* size = selector->findChild<QComboBox*>(QStringLiteral("FontSizeCB"));
    auto* lineHeight = selector->findChild<QSpinBox*>(QStringLiteral("LineHeightUpDown"));
    ASSERT_TRUE(size && lineHeight);
    TCustomPlusMemo& memo = Editor()->Memo();
    for (const int points : {16, 28}) {
        SCOPED_TRACE(points);
        size->lineEdit()->selectAll();
        QTest::keyClicks(size->lineEdit(), QString::number(points));
        QTest::keyClick(size->lineEdit(), Qt::Key_Return);
        QCoreApplication::processEvents();
        ASSERT_EQ(memo.Font().pointSize(), points);
        EXPECT_GE(memo.LineHeight(), QFontMetrics(memo.Font()).height());
        EXPECT_EQ(lineHeight->value(), memo.LineHeight());
    }
}

TEST_F(ProgramViewTest, ToolOutputReachesTheOutputPanelInOrderOnceTheTurnEnds)
{
    auto* panel = Window->findChild<QPlainTextEdit*>(QStringLiteral("CMDMemo"));
    ASSERT_NE(panel, nullptr);
    Window->AppendOutput(QStringLiteral("left over"));
    Window->ClearOutput();
    for (const char* line : {"first\n", "second\n", "third\n"}) {
        Window->AppendOutput(QString::fromLatin1(line));
        Window->ScrollOutputToEnd();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->toPlainText(), QStringLiteral("first\nsecond\nthird\n"));
}

TEST_F(ProgramViewTest, TheToolStripWithTheMacroButtonsShowsAfterTheStart)
{
    auto* strip = Window->findChild<QWidget*>(QStringLiteral("SeparatorPanel"));
    ASSERT_NE(strip, nullptr);
    // The window asks for it shortly after its first activation.
    for (int i = 0; i < 40 && !strip->isVisible(); ++i)
        QTest::qWait(50);
    ASSERT_TRUE(strip->isVisible());
    auto* record = strip->findChild<QWidget*>(QStringLiteral("MacroRecordBtn"));
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->isVisible());
    // The command switches it.
    Services->Dispatcher().HandleViewEvent(nullptr, TEventId::evToggleSeparatorPanel);
    EXPECT_FALSE(strip->isVisible());
}

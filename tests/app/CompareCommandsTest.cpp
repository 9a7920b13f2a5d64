// Comparing the two sides of a split page through the dispatcher, on real
// pages and editors, the real bars and status bar and a compare frame in the
// window: the compare, its cancel, the restore, and "Compare with".

#include "DocumentsFixture.h"
#include "WindowBarsFixture.h"

#include "app/commands/CompareCommands.h"
#include "app/commands/DocumentRoutines.h"
#include "app/commands/SplitBar.h"
#include "app/mainwindow/StatusBarU.h"
#include "core/settings/PreferencesHandlerU.h"
#include "editor/BrnMemo.h"
#include "editor/EditorPartMakers.h"
#include "platform/ui/BarManager.h"
#include "platform/ui/FakeDialogService.h"
#include "tools/compare/CompareFrameU.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>
#include <QtTest/QTest>

#include <algorithm>
#include <array>
#include <functional>
#include <tuple>
#include <vector>

namespace {

using enum TEventId;

class CompareCommandsTest : public DocumentsTest
{
protected:
    CompareCommandsTest()
    {
        InstallEditorParts();
        Ui = BuildWindowBars(Window, *D, Fakes);
        Fakes.MainWindow.WindowWidget = &Window;
        Frame = new TCompareFrame(&Window);
        Frame->hide();
        Frame->OverviewHeight = 600;
        SplitOnRequest();
        BuildSplitBar(*D);
        // The progress is another command's: here it is only recorded.
        RealShowProgress =
            D->Commands().ReplaceMain(evShowProgress, [this](TOvEventHandler&, QObject*, TEventId, TMainArgs& a) {
                Progress << a.S;
                return 0;
            });
    }
    ~CompareCommandsTest() override { RemoveEditorParts(); }

    // A page (Unicode unless told) whose two sides hold the lines.
    void SplitPage(const QStringList& left, const QStringList& right, int kind = pkUnicode)
    {
        ASSERT_EQ(NewDocument(kind), 0);
        Main()->Memo().Lines().Assign(left);
        D->HandleViewEvent(nullptr, evSplitVertical);
        ASSERT_TRUE(Split());
        Split()->Memo().Lines().Assign(right);
    }
    TBrnCustomMemo* Split() const { return Pages.GetSplitMemo(); }
    int Compare() { return D->HandleEvent(nullptr, evCompareDocuments); }
    QString CompareButton() const { return Ui->Bars().Caption(QString::fromLatin1(SplitCompareBtn)); }

    QMainWindow Window;
    std::unique_ptr<TMainUi> Ui;
    TCompareFrame* Frame = nullptr;
    QStringList Progress;
    TMainHandler RealShowProgress;
};

QStringList Numbered(const QString& prefix, int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << prefix + QString::number(i);
    return lines;
}

// What an editor shows of a comparison: its rows, their colours, and their
// marks with their notes written out.
struct TShownRows
{
    QStringList Lines;
    std::vector<std::tuple<TPlusColor, TPlusColor>> Colours;
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::int32_t, QString>> Marks;

    friend bool operator==(const TShownRows&, const TShownRows&) = default;
};

TShownRows ShownRows(const TBrnCustomMemo& editor)
{
    TShownRows shown{.Lines = editor.Memo().Lines().ToStringList()};
    const TPlusDocument& document = editor.Memo().Document();
    for (qsizetype row = 0; row < document.ParagraphCount(); ++row)
        shown.Colours.emplace_back(document.ParBackground(row), document.ParForeground(row));
    for (const TLineObj& mark : editor.ParseItems)
        shown.Marks.emplace_back(mark.MarkColor, mark.KindColor, mark.LineNumber, mark.Notes.Text());
    return shown;
}

// The same lines the other way round: the search for the few that stay in
// step runs long enough to hand the event loop many turns.
QStringList Reversed(QStringList lines)
{
    std::reverse(lines.begin(), lines.end());
    return lines;
}

} // namespace

TEST_F(CompareCommandsTest, EqualHalvesEnterCompareModeWithTheBar)
{
    SplitPage({"one", "two"}, {"one", "two"});
    EXPECT_EQ(Compare(), 0);
    EXPECT_TRUE(Main()->CompareMode);
    EXPECT_TRUE(Split()->CompareMode);
    EXPECT_FALSE(Frame->isHidden());
    EXPECT_EQ(CompareButton(), QStringLiteral("Restore Previous Documents"));
    EXPECT_TRUE(Ui->Bars().IsDown(QString::fromLatin1(SplitLineCompareBtn)));
    EXPECT_EQ(Progress, (QStringList{"Comparing the two sides, Please Wait!", ""}));
    EXPECT_FALSE(D->State().CancelCallback);
    for (TBrnCustomMemo* editor : {Main(), Split()}) {
        ASSERT_EQ(editor->ParseItems.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(editor->ParseItems[std::size_t(i)].LineNumber, i + 1);
            EXPECT_TRUE(PlusIsNoColor(editor->Memo().ParBackground(i)));
        }
    }
}

TEST_F(CompareCommandsTest, DifferencesAreAlignedAndColoured)
{
    SplitPage({"a", "b", "c"}, {"a", "X", "b", "c"});
    Compare();
    EXPECT_EQ(Main()->Memo().Lines().ToStringList(), (QStringList{"a", "", "b", "c"}));
    EXPECT_EQ(Split()->Memo().Lines().ToStringList(), (QStringList{"a", "X", "b", "c"}));
    EXPECT_EQ(Main()->Memo().ParBackground(1), TPlusColor(CompareAddColor));
    EXPECT_EQ(Main()->Memo().Document().ParForeground(1), TPlusColor(CompareOverviewBlue));
    EXPECT_EQ(Split()->Memo().ParBackground(1), TPlusColor(CompareDeleteColor));
    EXPECT_TRUE(PlusIsNoColor(Split()->Memo().ParBackground(2)));
    // Stepping goes to the difference in both editors.
    D->HandleEvent(nullptr, evNextDifference);
    ASSERT_TRUE(Pages.GetActiveMemo());
    EXPECT_EQ(Pages.GetActiveMemo()->Memo().CaretPar(), 1);

    // One line for another is coloured too.
    D->HandleEvent(nullptr, evRestoreCompare);
    Main()->Memo().Lines().Assign({"one"});
    Split()->Memo().Lines().Assign({"two"});
    Compare();
    ASSERT_TRUE(Main()->CompareMode);
    for (TBrnCustomMemo* editor : {Main(), Split()}) {
        EXPECT_EQ(editor->Memo().ParBackground(0), TPlusColor(CompareModifyColor));
        EXPECT_EQ(editor->Memo().Document().ParForeground(0), TPlusColor(CompareOverviewRed));
    }
}

TEST_F(CompareCommandsTest, LockedViewsShowTheSameRowsAfterTheCompare)
{
    QStringList right = Numbered("line ", 300);
    right.insert(150, QStringLiteral("added"));
    SplitPage(Numbered("line ", 300), right);
    for (TBrnCustomMemo* editor : {Main(), Split()})
        editor->ScrollSync = true;
    // The main view's caret at its end and shown, the split view's at its
    // start.
    Main()->Memo().SetCaretPar(Main()->Memo().ParagraphCount() - 1);
    Main()->Memo().ScrollInView();
    Split()->Memo().SetCaretPar(0);
    Split()->Memo().SetTopLine(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(Compare(), 0);
    ASSERT_TRUE(Main()->CompareMode);
    QCoreApplication::processEvents();
    EXPECT_GT(Main()->Memo().TopLine(), 0);
    EXPECT_EQ(Split()->Memo().TopLine(), Main()->Memo().TopLine());
}

// Long texts: the rows go into room made ready while the search ran, on
// threads of its own (marks, and regions for the text, three of them here).
// They are the rows written without it, in both kinds of editor: every line
// in order, the fillers, the colours (the ANSI editor colours the text of a
// row with notes only) and the notes.
TEST_F(CompareCommandsTest, RowsWrittenIntoRoomMadeReadyAreTheRowsWrittenWithout)
{
    const QString tail = QStringLiteral(" of a text long enough to fill three regions; abcdefghijklmnopqrstuvw");
    QStringList left;
    QStringList right;
    for (int i = 0; i < 30000; ++i) {
        const QString line = QStringLiteral("line %1").arg(i) + tail;
        left << line;
        if (i % 997 == 5)
            continue; // deleted
        if (i % 3 == 0)
            right << line + QStringLiteral(" changed");
        else if (i % 5 == 1)
            right << line.toUpper(); // changed but for the case of ASCII letters: no note
        else
            right << line;
        if (i % 1009 == 7)
            right << QStringLiteral("added %1").arg(i);
    }
    for (const int kind : {int(pkUnicode), int(pkAnsi)}) {
        SCOPED_TRACE(kind);
        SplitPage(left, right, kind);
        std::vector<std::array<TShownRows, 2>> runs;
        // With room and without; the texts taken in parts of many lines and
        // of a few.
        for (const auto& [fromLines, partLines] :
             {std::pair{qsizetype(1), qsizetype(4096)}, std::pair{qsizetype(1) << 30, qsizetype(4096)},
              std::pair{qsizetype(1), qsizetype(7)}}) {
            Frame->RoomFromLines = fromLines;
            Frame->PartLines = partLines;
            ASSERT_EQ(Compare(), 0);
            ASSERT_TRUE(Main()->CompareMode);
            runs.push_back({ShownRows(*Main()), ShownRows(*Split())});
            D->HandleEvent(nullptr, evRestoreCompare);
            ASSERT_FALSE(Main()->CompareMode);
            ASSERT_EQ(Main()->Memo().Lines().ToStringList(), left);
        }
        // The rows written in one go under the editors' locks, from the
        // lines taken in one go.
        ASSERT_TRUE(Frame->CompareLists(Main()->Memo().Lines().ToStringList(), Split()->Memo().Lines().ToStringList()));
        Main()->SetCompareMode(true, &Frame->LeftLines());
        Split()->SetCompareMode(true, &Frame->RightLines());
        {
            TMemoCompareEditor e1(*Main());
            TMemoCompareEditor e2(*Split());
            Frame->ShowDifferences(e1, e2);
        }
        runs.push_back({ShownRows(*Main()), ShownRows(*Split())});
        D->HandleEvent(nullptr, evRestoreCompare);
        ASSERT_EQ(Main()->Memo().Lines().ToStringList(), left);
        const TShownRows& main = runs[0][0];
        ASSERT_GT(main.Lines.size(), left.size());
        EXPECT_EQ(main.Lines.size(), runs[0][1].Lines.size());
        for (std::size_t run = 1; run < runs.size(); ++run) {
            EXPECT_TRUE(runs[0][0] == runs[run][0]) << run;
            EXPECT_TRUE(runs[0][1] == runs[run][1]) << run;
        }
        // What the rows must show, whichever way they were written.
        EXPECT_EQ(main.Lines[2], left[2]);
        EXPECT_EQ(main.Colours[2], std::tuple(pcNoColor, pcNoColor));
        EXPECT_EQ(std::get<3>(main.Marks[3]), left[3] + QStringLiteral(" <> ") + left[3] +
                                                  QStringLiteral(" changed, "));
        const qsizetype caseOnly = main.Lines.indexOf(left[11]);
        ASSERT_GE(caseOnly, 0);
        EXPECT_EQ(std::get<0>(main.Colours[caseOnly]), TPlusColor(CompareModifyColor));
        EXPECT_EQ(std::get<1>(main.Colours[caseOnly]),
                  kind == pkAnsi ? pcNoColor : TPlusColor(CompareOverviewRed));
        EXPECT_TRUE(std::get<3>(main.Marks[std::size_t(caseOnly)]).isEmpty());
    }
}

TEST_F(CompareCommandsTest, CancelKeepsBothTextsAndTheNextCompareShowsTheBar)
{
    const QStringList left = Numbered("line ", 300);
    const QStringList right = Reversed(left);
    SplitPage(left, right);
    // Room for the rows is being made ready meanwhile: the cancel lets it go.
    Frame->RoomFromLines = 1;
    int pumps = 0;
    Frame->Pump = [&] {
        // The status bar's Cancel, as the user presses it meanwhile.
        if (++pumps == 2)
            D->HandleEvent(nullptr, evReloadQueryCancel);
    };
    EXPECT_EQ(Compare(), 0);
    EXPECT_TRUE(D->State().CompareCancelled);
    EXPECT_FALSE(Main()->CompareMode);
    EXPECT_FALSE(Split()->CompareMode);
    EXPECT_TRUE(Frame->isHidden());
    EXPECT_EQ(CompareButton(), QStringLiteral("Compare Documents"));
    EXPECT_EQ(Main()->Memo().Lines().ToStringList(), left);
    EXPECT_EQ(Split()->Memo().Lines().ToStringList(), right);
    EXPECT_FALSE(D->State().CancelCallback);
    EXPECT_EQ(Progress.last(), QString());

    Frame->Pump = nullptr;
    EXPECT_EQ(Compare(), 0);
    EXPECT_FALSE(D->State().CompareCancelled);
    EXPECT_TRUE(Main()->CompareMode);
    EXPECT_FALSE(Frame->isHidden());
}

// The comparison lets the events run all along, also where every
// difference is a line of one side only (the search has nothing left to
// walk): the texts are taken, hashed, numbered, set aside and turned into
// runs a part at a time, each part followed by a turn, and the rows are
// written aside while the turns go on. The status bar's Cancel at any of
// those turns stops it: no result is drawn, and both texts, their colours,
// their history and their state are as they were.
TEST_F(CompareCommandsTest, ACancelAtAnyTurnLeavesBothTextsAsTheyWere)
{
    QStringList right = Numbered("line ", 400);
    for (qsizetype i = 3; i < right.size(); i += 10)
        right[i] += QStringLiteral(" /*c*/");
    SplitPage(Numbered("line ", 400), right);
    Main()->Memo().SetSelStart(0);
    Main()->Memo().TypeText(u"x");
    const QStringList left = Main()->Memo().Lines().ToStringList();
    Frame->PartLines = 16;
    Frame->RoomFromLines = 1;
    std::vector<TCompareFrame::TRunPhase> phases;
    Frame->Pump = [&] { phases.push_back(Frame->RunPhase()); };
    ASSERT_EQ(Compare(), 0);
    ASSERT_TRUE(Main()->CompareMode);
    D->HandleEvent(nullptr, evRestoreCompare);
    ASSERT_EQ(Main()->Memo().Lines().ToStringList(), left);
    // Each side's lines taken, hashed and numbered in parts of 16, and the
    // rows written with a turn at least.
    const qsizetype beforeRows = std::find(phases.begin(), phases.end(), TCompareFrame::rpWritingRows) - phases.begin();
    ASSERT_LT(beforeRows, qsizetype(phases.size()));
    EXPECT_GE(beforeRows, 3 * 2 * 400 / 16);

    TOvStatusBar& status = Ui->StatusBar();
    for (qsizetype cancelAt = 1; cancelAt <= beforeRows + 1; ++cancelAt) {
        SCOPED_TRACE(cancelAt);
        qsizetype turn = 0;
        Frame->Pump = [&] {
            if (++turn == cancelAt)
                status.ClickButton(7);
        };
        ASSERT_EQ(Compare(), 0);
        EXPECT_EQ(turn, cancelAt);
        EXPECT_TRUE(D->State().CompareCancelled);
        EXPECT_FALSE(Frame->Comparing());
        EXPECT_TRUE(Frame->isHidden());
        EXPECT_EQ(CompareButton(), QStringLiteral("Compare Documents"));
        EXPECT_FALSE(status.ButtonVisible(7));
        for (TBrnCustomMemo* editor : {Main(), Split()}) {
            EXPECT_FALSE(editor->CompareMode);
            EXPECT_FALSE(editor->CompareRunning);
            EXPECT_FALSE(editor->Memo().DisplayOnly());
            EXPECT_TRUE(editor->ParseItems.empty());
            const TShownRows shown = ShownRows(*editor);
            EXPECT_EQ(shown.Lines, editor == Main() ? left : right);
            EXPECT_TRUE(std::all_of(shown.Colours.begin(), shown.Colours.end(),
                                    [](const auto& colours) { return colours == std::tuple(pcNoColor, pcNoColor); }));
        }
        EXPECT_TRUE(Main()->Memo().CanUndo());
    }
    Main()->Memo().Undo();
    EXPECT_EQ(Main()->Memo().Lines().ToStringList(), Numbered("line ", 400));
}

// Every comparison looks the same in the status bar as it runs, the one
// after a cancelled one too: the Cancel with its glyph and caption, the
// message, which stays however long the comparison takes (the events run
// meanwhile, with them the timer that empties a message), and the progress.
TEST_F(CompareCommandsTest, EveryComparisonLooksTheSameInTheStatusBar)
{
    D->Commands().ReplaceMain(evShowProgress, RealShowProgress);
    SplitPage(Numbered("line ", 300), Reversed(Numbered("line ", 300)));
    TOvStatusBar& status = Ui->StatusBar();
    QToolButton* cancel = status.Button(7);
    ASSERT_TRUE(cancel);
    struct TLook
    {
        bool Shown;
        QString Caption;
        bool Glyph;
        Qt::ToolButtonStyle Style;
        QString Message;
        bool Progress;
    };
    const auto look = [&] {
        return TLook{status.ButtonVisible(7),     cancel->text(),           !cancel->icon().isNull(),
                     cancel->toolButtonStyle(),   status.PanelText(6),      !status.CircularProgress()->isHidden()};
    };
    std::vector<TLook> looks;
    for (const bool cancelIt : {true, true, false}) {
        int pumps = 0;
        Frame->Pump = [&] {
            if (++pumps != 2)
                return;
            // Well over a second into the comparison.
            Fakes.Timers.Advance(1500);
            looks.push_back(look());
            if (cancelIt)
                status.ClickButton(7);
        };
        EXPECT_EQ(Compare(), 0);
        EXPECT_EQ(D->State().CompareCancelled, cancelIt);
        EXPECT_FALSE(status.ButtonVisible(7));
        EXPECT_TRUE(status.PanelText(6).isEmpty());
        EXPECT_TRUE(status.CircularProgress()->isHidden());
    }
    ASSERT_EQ(looks.size(), 3u);
    const TLook expected{true,  QStringLiteral("Cancel"), true, Qt::ToolButtonTextBesideIcon,
                         QStringLiteral("Comparing the two sides, Please Wait!"), true};
    for (const TLook& shown : looks) {
        EXPECT_EQ(shown.Shown, expected.Shown);
        EXPECT_EQ(shown.Caption, expected.Caption);
        EXPECT_EQ(shown.Glyph, expected.Glyph);
        EXPECT_EQ(shown.Style, expected.Style);
        EXPECT_EQ(shown.Message, expected.Message);
        EXPECT_EQ(shown.Progress, expected.Progress);
    }
}

TEST_F(CompareCommandsTest, RestoreGivesBothTextsBackAndTheModifiedState)
{
    struct Case
    {
        bool modifiedBefore;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        const QStringList left{"same", "left only", "Tail \u0416"};
        const QStringList right{"same", "right only", "tail \u0417", "more"};
        SplitPage(left, right);
        if (c.modifiedBefore)
            Main()->MarkModified();
        else
            Main()->MarkSaved();
        Main()->ModifiedMarkShown = c.modifiedBefore;
        const QString leftText = Main()->Memo().Text();
        const QString rightText = Split()->Memo().Text();

        Compare();
        ASSERT_TRUE(Main()->CompareMode);
        EXPECT_NE(Main()->Memo().Text(), leftText);
        EXPECT_EQ(D->HandleEvent(nullptr, evRestoreCompare), 0);
        EXPECT_FALSE(Main()->CompareMode);
        EXPECT_EQ(Main()->Memo().Text(), leftText);
        EXPECT_EQ(Split()->Memo().Text(), rightText);
        EXPECT_EQ(Main()->IsModified(), c.modifiedBefore);
        EXPECT_EQ(DocumentModified(*Main()), c.modifiedBefore);
        EXPECT_EQ(CompareButton(), QStringLiteral("Compare Documents"));
        EXPECT_FALSE(Main()->LeavingCompare);
    }
}

// "Compare with" puts a text into the split view: an undo there neither
// empties the view nor, after the comparison, brings its lines back, while
// both sides keep the history of the user's own edits.
TEST_F(CompareCommandsTest, UndoInTheSplitViewNeverTakesTheComparedTextAway)
{
    ASSERT_EQ(NewDocument(pkUnicode), 0);
    Main()->Memo().Lines().Assign({"same", "other", "more"});
    ASSERT_EQ(NewDocument(pkUnicode), 0);
    TCustomPlusMemo& left = Main()->Memo();
    left.Lines().Assign({"same", "left"});
    left.ClearUndo();
    left.SetSelStart(left.TextLength());
    left.TypeText(u"!");
    const QString leftText = left.Text();
    CompareItemClick(*D, 0);
    ASSERT_TRUE(Split());
    TCustomPlusMemo& right = Split()->Memo();
    const QString rightText = right.Text();
    ASSERT_EQ(rightText, Pages.GetMemoAt(0)->Memo().Text());
    right.Undo();
    EXPECT_EQ(right.Text(), rightText) << "before the comparison";
    right.SetSelStart(right.TextLength());
    right.TypeText(u"?");

    Compare();
    ASSERT_TRUE(Main()->CompareMode);
    D->HandleEvent(nullptr, evRestoreCompare);
    ASSERT_EQ(right.Text(), rightText + u'?');
    for (int undo = 0; undo < 3; ++undo) {
        right.Undo();
        EXPECT_EQ(right.Text(), rightText) << "after the comparison, undo " << undo + 1;
    }
    ASSERT_EQ(left.Text(), leftText);
    left.Undo();
    EXPECT_EQ(left.Lines().ToStringList(), (QStringList{"same", "left"})) << "the typed text is undone";
}

// After Restore the page is as it was before the compare: the highlighting
// level and the split side's class come back, and the bar goes.
TEST_F(CompareCommandsTest, RestoreLeavesNothingOfTheCompareBehind)
{
    SplitPage({"a", "b", "c"}, {"a", "X", "c"});
    Main()->SetDocClass(QStringLiteral("CPP"));
    Split()->SetDocClass(QStringLiteral("TXT"));
    D->HandleEvent(MainSender(), evSetHighlightLevel, {.J1 = 3});
    ASSERT_EQ(Main()->HighlightLevel, 3);
    const int splitLevel = Split()->HighlightLevel;

    Compare();
    ASSERT_TRUE(Main()->CompareMode);
    EXPECT_EQ(Main()->HighlightLevel, 1);
    EXPECT_EQ(Split()->DocClass, QStringLiteral("CPP"));
    EXPECT_FALSE(Frame->isHidden());

    D->HandleEvent(nullptr, evRestoreCompare);
    EXPECT_EQ(Main()->HighlightLevel, 3);
    EXPECT_EQ(Split()->HighlightLevel, splitLevel);
    EXPECT_EQ(Split()->DocClass, QStringLiteral("TXT"));
    EXPECT_TRUE(Frame->isHidden());
    EXPECT_FALSE(Ui->Bars().IsDown(QString::fromLatin1(SplitLineCompareBtn)));
    // A page that left the compare has no bar to come back to.
    FollowComparePage(*D);
    EXPECT_TRUE(Frame->isHidden());
}

// The bar shows the rows of the current difference, only on its own page,
// and closes by its own button.
TEST_F(CompareCommandsTest, TheBarFollowsTheDifferenceAndItsPage)
{
    SplitPage({"same", "left 1", "same 2", "left 3"}, {"same", "right 1", "same 2", "right 3"});
    const int comparedTag = Pages.GetPageTagAt(0);
    Compare();
    ASSERT_TRUE(Main()->CompareMode);
    Main()->Memo().SetCaretPar(0);
    for (const auto& [id, left, right] : {std::tuple{evNextDifference, "left 1", "right 1"},
                                          std::tuple{evNextDifference, "left 3", "right 3"},
                                          std::tuple{evPreviousDifference, "left 1", "right 1"}}) {
        D->HandleEvent(nullptr, id);
        EXPECT_EQ(Frame->LeftText(), QString::fromLatin1(left));
        EXPECT_EQ(Frame->RightText(), QString::fromLatin1(right));
    }
    // So do the keys, in either pane: the page hands the row to the window's bar.
    ASSERT_TRUE(Main()->ScrollSync);
    std::vector<TFakePagesWindow::TCompareLine>& shown = PageFakes.Window.CompareLines;
    for (const auto& [editor, key, row, left, right] : {std::tuple{Split(), Qt::Key_Home, 0, "same", "same"},
                                                        std::tuple{Main(), Qt::Key_End, 3, "left 3", "right 3"}}) {
        shown.clear();
        QTest::keyClick(&editor->Memo(), key, Qt::ControlModifier);
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_TRUE(shown[0].Left);
        EXPECT_EQ(shown[0].Text, QString::fromLatin1(left));
        EXPECT_EQ(shown[0].Paragraph, row);
        EXPECT_FALSE(shown[1].Left);
        EXPECT_EQ(shown[1].Text, QString::fromLatin1(right));
        EXPECT_EQ(shown[1].Paragraph, row);
    }

    // Another page: no bar, and the compare button offers Compare there.
    // The command states follow the editor that takes the focus, which runs
    // ahead of the current page while the tabs change.
    QObject* compared = MainSender();
    ASSERT_EQ(NewDocument(pkUnicode), 0);
    QObject* other = MainSender();
    Pages.SelectPageByTag(comparedTag);
    D->HandleViewEvent(other, evUpdateCommandStates);
    EXPECT_TRUE(Frame->isHidden());
    EXPECT_EQ(CompareButton(), QStringLiteral("Compare Documents"));
    EXPECT_FALSE(Ui->Bars().IsDown(QString::fromLatin1(SplitLineCompareBtn)));
    EXPECT_FALSE(Ui->Bars().Bar(QStringLiteral("Split Bar"))->isVisibleTo(&Window));
    D->HandleViewEvent(compared, evUpdateCommandStates);
    EXPECT_FALSE(Frame->isHidden());
    EXPECT_EQ(CompareButton(), QStringLiteral("Restore Previous Documents"));
    EXPECT_TRUE(Ui->Bars().IsDown(QString::fromLatin1(SplitLineCompareBtn)));
    EXPECT_TRUE(Ui->Bars().Bar(QStringLiteral("Split Bar"))->isVisibleTo(&Window));

    // Its own close button, for when the Split Bar is hidden.
    Frame->CloseBarBtn->click();
    EXPECT_TRUE(Frame->isHidden());
    FollowComparePage(*D);
    EXPECT_TRUE(Frame->isHidden());
}

// The synchronized-scrolling button says how the views of the page in front
// scroll, whichever page that is, and a click locks or frees both views of
// the page together: after "Compare with", through a compare and its
// Restore, and when the pages change.
TEST_F(CompareCommandsTest, TheLockButtonShowsTheLockOfThePageInFront)
{
    TBarManager& bars = Ui->Bars();
    const QString lock = QString::fromLatin1(SplitScrollLockBtn);
    const auto both = [this] { return std::pair{Main()->ScrollSync, Split()->ScrollSync}; };

    ASSERT_EQ(NewDocument(pkUnicode), 0);
    Main()->Memo().Lines().Assign(Numbered("first ", 50));
    QObject* first = MainSender();
    ASSERT_EQ(NewDocument(pkUnicode), 0);
    Main()->Memo().Lines().Assign(Numbered("second ", 50));
    QObject* second = MainSender();
    CompareItemClick(*D, 0);
    ASSERT_TRUE(Split());
    D->HandleViewEvent(second, evUpdateCommandStates);
    EXPECT_EQ(both(), std::pair(true, true));
    EXPECT_TRUE(bars.IsDown(lock));

    Compare();
    ASSERT_TRUE(Main()->CompareMode);
    D->HandleEvent(nullptr, evRestoreCompare);
    D->HandleViewEvent(second, evUpdateCommandStates);
    EXPECT_EQ(both(), std::pair(true, true));
    EXPECT_TRUE(bars.IsDown(lock));

    bars.Click(lock);
    EXPECT_EQ(both(), std::pair(false, false));
    EXPECT_FALSE(bars.IsDown(lock));

    // The first page's views, split now, scroll together: the button says so
    // there, and says the second page's again when it comes back.
    Pages.SelectPageByTag(Pages.GetPageTagAt(0));
    D->HandleViewEvent(nullptr, evSplitVertical);
    ASSERT_TRUE(Split());
    D->HandleViewEvent(first, evUpdateCommandStates);
    EXPECT_EQ(both(), std::pair(true, true));
    EXPECT_TRUE(bars.IsDown(lock));
    Pages.SelectPageByTag(Pages.GetPageTagAt(1));
    D->HandleViewEvent(second, evUpdateCommandStates);
    EXPECT_FALSE(bars.IsDown(lock));

    // Two views out of step are brought into one state by the click.
    Split()->ScrollSync = true;
    bars.Click(lock);
    EXPECT_EQ(both(), std::pair(true, true));
    EXPECT_TRUE(bars.IsDown(lock));
}

TEST_F(CompareCommandsTest, WithoutASplitViewNothingHappens)
{
    ASSERT_EQ(NewDocument(pkUnicode), 0);
    Main()->Memo().Lines().Assign({"a", "b"});
    EXPECT_EQ(Compare(), 0);
    EXPECT_FALSE(Main()->CompareMode);
    EXPECT_TRUE(Frame->isHidden());
    EXPECT_TRUE(Progress.isEmpty());
    EXPECT_FALSE(Frame->Initialized());
}

TEST_F(CompareCommandsTest, CompareWithListsEveryPageAndTheMenuTheOthers)
{
    ASSERT_EQ(NewDocument(pkUnicode), 0);
    Main()->DisplayName = QStringLiteral("d1");
    NewPage(pkExtension, QStringLiteral("extension"));
    ASSERT_EQ(NewDocument(pkAnsi), 0);
    Main()->DisplayName = QStringLiteral("d3");
    QStringList names;
    EXPECT_EQ(D->HandleEvent(nullptr, evCompareWith, {.I4 = &names}), 0);
    EXPECT_EQ(names, (QStringList{"d1", "", "d3"}));

    // The menu: "From File..." disabled, a separator, the other document.
    QMenu menu;
    FillCompareWithMenu(*D, menu);
    const QList<QAction*> items = menu.actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), QStringLiteral("From File..."));
    EXPECT_FALSE(items[0]->isEnabled());
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), QStringLiteral("d1"));
    EXPECT_EQ(items[2]->data().toInt(), 0);
}

TEST_F(CompareCommandsTest, ChoosingADocumentFillsTheSplitViewThroughTheCodePage)
{
    ASSERT_EQ(NewDocument(pkUnicode), 0);
    Main()->Memo().Lines().Assign({"x\u0416y", "z"});
    ASSERT_EQ(NewDocument(pkAnsi), 0);
    QStringList status;
    D->Commands().ReplaceView(evSetStatusText, [&](TOvEventHandler&, QObject*, TEventId, TViewArgs& a) {
        status << a.S1;
        return 0;
    });
    TFakeDialogService dialogs;
    TScopedDialogService scoped(&dialogs);
    CompareItemClick(*D, 0);
    EXPECT_EQ(Pages.GetSplitMode(), 2);
    ASSERT_TRUE(Split());
    EXPECT_EQ(Split()->Memo().Lines().ToStringList(), (QStringList{"x?y", "z"}));
    // The one replaced character is counted in the status text.
    EXPECT_EQ(status.filter(QRegularExpression(QStringLiteral("^1 .*code page"))).size(), 1);
    EXPECT_TRUE(dialogs.Shown().empty());

    // A split view with text asks first; No leaves it.
    dialogs.QueueMessageAnswer(mrNo);
    Pages.GetMemoAt(0)->Memo().Lines().Assign({"other"});
    CompareItemClick(*D, 0);
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].Message.Message,
              QStringLiteral("The current split document contains text that will be erased if you continue! Continue?"));
    EXPECT_EQ(MessageDlgDefaultButton(dialogs.Shown()[0].Message), mbNo) << "Enter keeps the text";
    EXPECT_EQ(Split()->Memo().Lines().ToStringList(), (QStringList{"x?y", "z"}));

    // A split view closed keeps its text out of sight: it is asked about all
    // the same.
    TBrnCustomMemo* hidden = Split();
    D->HandleViewEvent(nullptr, evSplitVertical);
    ASSERT_EQ(Pages.GetSplitMode(), 0);
    dialogs.Clear();
    dialogs.QueueMessageAnswer(mrNo);
    CompareItemClick(*D, 0);
    EXPECT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(hidden->Memo().Lines().ToStringList(), (QStringList{"x?y", "z"}));
}

TEST_F(CompareCommandsTest, ACloseAskedDuringTheCompareRunsAfterItWithItsQuestion)
{
    SplitPage(Numbered("line ", 300), Reversed(Numbered("line ", 300)));
    int questions = 0;
    D->Commands().ReplaceMain(evQuerySaveDocument, [&](TOvEventHandler&, QObject*, TEventId, TMainArgs&) {
        ++questions;
        return 0;
    });
    int pumps = 0;
    QList<int> closeResults;
    Frame->Pump = [&] {
        // The tab's close button, pressed twice while the comparison runs.
        if (++pumps == 2 || pumps == 3)
            closeResults << D->HandleEvent(nullptr, evClosePage, {.J1 = -1});
    };
    EXPECT_EQ(Compare(), 0);
    EXPECT_EQ(closeResults, (QList<int>{2, 2}));
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(Pages.Count(), 1);
    EXPECT_TRUE(Dialogs.Shown().empty());

    // The split view's own text is asked about as well, after the document.
    Dialogs.QueueTaskAnswer(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(questions, 1);
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Shown()[0].Task.Instruction, u"Save the split window?");
    EXPECT_EQ(Pages.Count(), 0);
}


// While the search runs, the event loop has its turns: what the user does
// to either text meanwhile is refused, as while the result shows, so that
// the rows shown are the texts' own; a change that comes another way
// cancels the comparison and leaves both views editable.
TEST_F(CompareCommandsTest, EditsWhileTheSearchRunsAreRefusedOrCancelIt)
{
    const auto focusMain = [this] {
        Main()->Memo().setFocus();
        QCoreApplication::processEvents();
    };
    struct Row
    {
        const char* what;
        std::function<void()> act;
        bool cancels;
    };
    const Row rows[] = {
        {"typed into the main view", [&] { QTest::keyClicks(&Main()->Memo(), QStringLiteral("TOP ")); }, false},
        {"typed into the split view", [&] { QTest::keyClicks(&Split()->Memo(), QStringLiteral("x")); }, false},
        {"undone by the main view's keys", [&] { D->HandleEvent(MainSender(), evUndo); }, false},
        {"undone from the menu",
         [&] {
             focusMain();
             D->HandleEvent(nullptr, evUndo);
         },
         false},
        {"pasted",
         [&] {
             QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
             focusMain();
             D->HandleEvent(nullptr, evPaste);
         },
         false},
        {"saved", [&] { EXPECT_EQ(D->HandleEvent(nullptr, evSaveDocument), 2); }, false},
        {"a line deleted",
         [&] {
             focusMain();
             D->HandleEvent(nullptr, evCut, {.I3 = 1});
         },
         true},
    };
    int serial = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QStringList lines = Numbered("line ", 300);
        const QByteArray bytes = lines.join(u'\n').toUtf8();
        const QString path = WriteFile(QStringLiteral("doc%1.txt").arg(serial++), bytes);
        ASSERT_EQ(Open(path), 0);
        D->HandleViewEvent(nullptr, evSplitVertical);
        ASSERT_TRUE(Split());
        Split()->Memo().Lines().Assign(Reversed(lines));
        const QStringList right = Split()->Memo().Lines().ToStringList();
        Main()->Memo().SetSelStart(0);
        Main()->Memo().TypeText(u"new ");
        const QStringList left = Main()->Memo().Lines().ToStringList();

        int pumps = 0;
        Frame->Pump = [&] {
            if (++pumps == 2)
                row.act();
        };
        EXPECT_EQ(Compare(), 0);
        Frame->Pump = nullptr;
        ASSERT_GE(pumps, 2);
        if (row.cancels) {
            EXPECT_TRUE(D->State().CompareCancelled);
            EXPECT_FALSE(Main()->CompareMode);
            EXPECT_EQ(CompareButton(), QStringLiteral("Compare Documents"));
            EXPECT_NE(Main()->Memo().Lines().ToStringList(), left);
        } else {
            ASSERT_TRUE(Main()->CompareMode);
            // The rows are the lines of the texts each view gets back.
            for (TBrnCustomMemo* editor : {Main(), Split()}) {
                QStringList rowsShown;
                for (std::size_t i = 0; i < editor->ParseItems.size(); ++i)
                    if (editor->ParseItems[i].LineNumber > 0)
                        rowsShown << editor->Memo().Paragraph(qsizetype(i));
                EXPECT_EQ(rowsShown, editor->CompareBackup);
            }
            EXPECT_EQ(Main()->CompareBackup, left);
            EXPECT_EQ(Split()->CompareBackup, right);
            D->HandleEvent(nullptr, evRestoreCompare);
            EXPECT_EQ(Main()->Memo().Lines().ToStringList(), left);
            EXPECT_EQ(Split()->Memo().Lines().ToStringList(), right);
        }
        EXPECT_EQ(ReadFile(path), bytes);
        for (TBrnCustomMemo* editor : {Main(), Split()}) {
            EXPECT_FALSE(editor->Memo().DisplayOnly());
            EXPECT_FALSE(editor->CompareRunning);
        }
        D->HandleEvent(nullptr, evClosePage, {.J1 = Main()->Tag});
    }
}

// After Restore the tab and the caption show whether the document differs
// from its file: the texts put back are no change of the user's.
TEST_F(CompareCommandsTest, AfterRestoreTheTabShowsWhetherTheDocumentIsModified)
{
    int serial = 0;
    for (const bool modified : {false, true}) {
        SCOPED_TRACE(modified ? "modified" : "saved");
        ASSERT_EQ(Open(WriteFile(QStringLiteral("other%1.txt").arg(serial), "a\nX\nc")), 0);
        ASSERT_EQ(Open(WriteFile(QStringLiteral("mine%1.txt").arg(serial++), "a\nb\nc")), 0);
        CompareItemClick(*D, Pages.Count() - 2);
        ASSERT_TRUE(Split());
        if (modified)
            Type(QStringLiteral("!"));
        const auto marked = [this] {
            const bool tab = Bar.tabText(Tabs.GetTabIndex_via_Tag(Main()->Tag)).endsWith(QStringLiteral(" *"));
            EXPECT_EQ(Fakes.MainWindow.CaptionText.contains(QStringLiteral(" * }")), tab);
            EXPECT_EQ(DocumentModified(*Main()), tab);
            return tab;
        };
        D->HandleViewEvent(MainSender(), evUpdateCaption);
        EXPECT_EQ(marked(), modified);
        Compare();
        ASSERT_TRUE(Main()->CompareMode);
        D->HandleEvent(nullptr, evRestoreCompare);
        EXPECT_EQ(marked(), modified);
    }
}

// While the search runs, the status bar's button is its Cancel on every
// page: a page whose own button would be a Reload does not take it away,
// and afterwards that page's button is its own again.
TEST_F(CompareCommandsTest, TheCancelStaysWhileTheSearchRunsWhicheverPageShows)
{
    ASSERT_EQ(Open(WriteFile(QStringLiteral("changed.txt"), "on disk")), 0);
    const int changedTag = Main()->Tag;
    Main()->ChangedOnDisk = true;
    SplitPage(Numbered("line ", 300), Reversed(Numbered("line ", 300)));
    const int comparedTag = Main()->Tag;
    TOvStatusBar& status = Ui->StatusBar();
    const auto button = [&status] { return status.ButtonVisible(7) ? status.ButtonCaption(7) : QString(); };
    // A tab switch: the page comes to the front and its editor is entered.
    const auto show = [this](int tag) {
        BringPageToFront(*D, tag);
        D->HandleViewEvent(MainSender(), evUpdateCommandStates);
    };
    QStringList shown;
    int pumps = 0;
    Frame->Pump = [&] {
        if (++pumps != 2)
            return;
        for (const int tag : {changedTag, comparedTag, changedTag}) {
            show(tag);
            shown << button();
        }
        status.ClickButton(7);
    };
    EXPECT_EQ(Compare(), 0);
    EXPECT_EQ(shown, (QStringList{"Cancel", "Cancel", "Cancel"}));
    EXPECT_TRUE(D->State().CompareCancelled);
    EXPECT_EQ(button(), QStringLiteral("Reload"));
    show(comparedTag);
    EXPECT_EQ(button(), QString());
}

// A reload of a compared document, whichever way it comes, leaves the
// comparison first: the view shows the file's text, unmodified, the button
// offers the comparison again, and a Restore brings back nothing older.
TEST_F(CompareCommandsTest, AReloadWhileTheResultShowsLeavesTheComparisonFirst)
{
    TGeneralPersistent& prefs = *GeneralPrefs;
    struct Row
    {
        const char* what;
        std::function<void()> reload;
    };
    const Row rows[] = {
        {"asked by the disk check, Yes",
         [&] {
             prefs.AutoReloadAnswer = false;
             Dialogs.QueueTaskAnswer(0);
             D->HandleEvent(nullptr, evCheckFileChanged);
             ASSERT_EQ(Dialogs.Shown().size(), 1u);
             EXPECT_EQ(Dialogs.Shown()[0].Task.Instruction, u"File was updated!");
         }},
        {"the disk check's remembered answer",
         [&] {
             prefs.AutoReloadAnswer = true;
             prefs.AutoReloadSetting = 0;
             D->HandleEvent(nullptr, evCheckFileChanged);
             EXPECT_TRUE(Dialogs.Shown().empty());
         }},
        {"the Reload button",
         [&] {
             Main()->ChangedOnDisk = true;
             D->HandleViewEvent(nullptr, evShowReloadButton, {.J1 = 1});
             Ui->StatusBar().ClickButton(7);
         }},
    };
    int serial = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(Open(WriteFile(QStringLiteral("other%1.txt").arg(serial), "a\nX\nc\nd")), 0);
        const QString path = WriteFile(QStringLiteral("reloaded%1.txt").arg(serial++), "a\nb\nc");
        ASSERT_EQ(Open(path), 0);
        CompareItemClick(*D, Pages.Count() - 2);
        ASSERT_TRUE(Split());
        ASSERT_FALSE(Bar.tabText(Tabs.GetTabIndex_via_Tag(Main()->Tag)).endsWith(QStringLiteral(" *")));
        Compare();
        ASSERT_TRUE(Main()->CompareMode);
        WriteFile(QFileInfo(path).fileName(), "a\nb\nc\nappended");
        --Main()->DiskStamp.ModifiedNs;
        Dialogs.Clear();

        row.reload();
        const QStringList fromDisk{"a", "b", "c", "appended"};
        EXPECT_FALSE(Main()->CompareMode);
        EXPECT_FALSE(Split()->CompareMode);
        EXPECT_EQ(Main()->Memo().Lines().ToStringList(), fromDisk);
        EXPECT_EQ(Split()->Memo().Lines().ToStringList(), (QStringList{"a", "X", "c", "d"}));
        EXPECT_FALSE(DocumentModified(*Main()));
        EXPECT_FALSE(Bar.tabText(Tabs.GetTabIndex_via_Tag(Main()->Tag)).endsWith(QStringLiteral(" *")));
        EXPECT_EQ(CompareButton(), QStringLiteral("Compare Documents"));
        EXPECT_TRUE(Frame->isHidden());
        D->HandleEvent(nullptr, evRestoreCompare);
        EXPECT_EQ(Main()->Memo().Lines().ToStringList(), fromDisk);
        EXPECT_FALSE(DocumentModified(*Main()));
        for (int page = 0; page < 2; ++page)
            D->HandleEvent(nullptr, evClosePage, {.J1 = Main()->Tag});
    }
    prefs.AutoReloadAnswer = false;
}

// A reload asked for while the search runs waits for it: the search ends
// with its result, which the reload then leaves.
TEST_F(CompareCommandsTest, AReloadWhileTheSearchRunsWaitsForIt)
{
    const QStringList lines = Numbered("line ", 300);
    const QString path = WriteFile(QStringLiteral("searched.txt"), lines.join(u'\n').toUtf8());
    ASSERT_EQ(Open(path), 0);
    D->HandleViewEvent(nullptr, evSplitVertical);
    ASSERT_TRUE(Split());
    Split()->Memo().Lines().Assign(Reversed(lines));
    WriteFile(QStringLiteral("searched.txt"), "replaced on disk");
    int pumps = 0;
    Frame->Pump = [&] {
        if (++pumps == 2)
            D->HandleEvent(nullptr, evReloadDocument);
    };
    EXPECT_EQ(Compare(), 0);
    Frame->Pump = nullptr;
    EXPECT_FALSE(D->State().CompareCancelled);
    ASSERT_TRUE(Main()->CompareMode);
    EXPECT_EQ(Main()->CompareBackup, lines);
    for (int wait = 0; wait < 100 && Main()->CompareMode; ++wait)
        QTest::qWait(10);
    EXPECT_FALSE(Main()->CompareMode);
    EXPECT_EQ(Main()->Memo().Lines().ToStringList(), QStringList{"replaced on disk"});
    EXPECT_FALSE(DocumentModified(*Main()));
}

// After Restore the status bar counts the document's lines at once, not
// the rows of the comparison.
TEST_F(CompareCommandsTest, AfterRestoreTheStatusBarCountsTheDocumentsLines)
{
    // Three rows for two lines on either side: one added, one kept, one
    // deleted.
    SplitPage({"a", "x"}, {"y", "a"});
    Compare();
    ASSERT_TRUE(Main()->CompareMode);
    ASSERT_EQ(Main()->Memo().ParagraphCount(), 3);
    Main()->SetLineCounts();
    ASSERT_EQ(Ui->StatusBar().PanelText(4), QStringLiteral(" 3 Lines"));
    D->HandleEvent(nullptr, evRestoreCompare);
    EXPECT_EQ(Ui->StatusBar().PanelText(4), QStringLiteral(" 2 Lines"));
}

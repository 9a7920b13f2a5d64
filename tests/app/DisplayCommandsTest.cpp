// The editor display commands and the split view, on real pages and editors
// and the real named controls and bars of a main window.

#include "DocumentsFixture.h"
#include "WindowBarsFixture.h"

#include "app/commands/DisplayCommands.h"
#include "app/commands/DocumentRoutines.h"
#include "app/shared/MainImages.h"
#include "app/commands/SplitBar.h"
#include "core/settings/RegistryHandlerU.h"
#include "editor/EditorPartMakers.h"
#include "editor/EditorParts.h"
#include "platform/ui/UpdateLock.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QMainWindow>
#include <QSplitter>
#include <QToolBar>
#include <QWheelEvent>

namespace {

using enum TEventId;

// A fixture for the display commands: the documents fixture plus a main window with its named
// bars. The tests send a command through View and then look at the page, the editors or the bars.
// Where the order or the arguments of further commands matter, Watch or WatchMain is set up
// beforehand and Seen is read afterwards.
class DisplayCommandsTest : public DocumentsTest
{
protected:
    DisplayCommandsTest()
    {
        // Paired with RemoveEditorParts in the destructor, whose body runs before the members and
        // the base fixture are destroyed.
        InstallEditorParts();
        Ui = BuildWindowBars(Window, *D, Fakes);
        Fakes.MainWindow.WindowWidget = &Window;
    }
    ~DisplayCommandsTest() override { RemoveEditorParts(); }

    // Returns the command's own result, which several tests check. The sender picks the target
    // where it matters: an editor's widget for a command on that editor, or an object with a tag
    // for evAlignSplitter.
    int View(TEventId id, TViewArgs args = {}, QObject* sender = nullptr)
    {
        return D->HandleViewEvent(sender, id, std::move(args));
    }
    // Null when there is no current page or it is of another kind, so a caller that may run
    // without a page has to test it, as the two watchers do.
    TEditorParentFrm* Page() const { return qobject_cast<TEditorParentFrm*>(Pages.CurrentPage()); }
    // Looked up again on each call, because the bar does not exist until the first evShowSplitBar;
    // until then this is null.
    QToolBar* SplitBar() const { return Ui->Bars().Bar(QString::fromLatin1(SplitBarName)); }
    // Records what reaches the view command id: its I1 and the page's split
    // mode at that moment; the command itself still runs.
    void Watch(TEventId id)
    {
        // Taking the handler out with a null replacement is how the real one is obtained. The
        // wrapper then keeps its own copy and calls it after recording, so the noted split mode is
        // the one from before the command ran. A second Watch on the same id would wrap the
        // wrapper and record each event twice.
        TViewHandler real = D->Commands().ReplaceView(id, nullptr);
        D->Commands().ReplaceView(id, [this, id, real](TOvEventHandler& d, QObject* s, TEventId i, TViewArgs& a) {
            Seen.push_back({id, a.I1, Page() ? Page()->SplitMode : -1});
            return real ? real(d, s, i, a) : 0;
        });
    }
    // Unlike Watch, this puts a stub in place of the main command: the event is recorded, 0 is
    // returned and the real work does not happen. Nothing is chained, so it may be called again
    // for the same id, as the reformat test does for each case.
    void WatchMain(TEventId id)
    {
        D->Commands().ReplaceMain(id, [this, id](TOvEventHandler&, QObject*, TEventId, TMainArgs& a) {
            Seen.push_back({id, a.I3, Page() ? Page()->SplitMode : -1, a.J1});
            return 0;
        });
    }

    // One recorded event. The defaulted comparison lets a test compare a whole vector of these at
    // once. SplitMode is -1 when no page was open, and J1 keeps its -1 for view events because
    // Watch does not fill it.
    struct TSeen
    {
        TEventId Id{};
        int I = 0; // I1 of a view event, I3 of a main one
        int SplitMode = 0;
        int J1 = -1;
        bool operator==(const TSeen&) const = default;
    };
    // Both watchers append here, so the order of view and main events relative to each other is
    // kept. It is not emptied by itself; tests that loop clear it after their setup.
    std::vector<TSeen> Seen;
    // Declared before Ui so that it is destroyed after it: the bars built on this window go first.
    QMainWindow Window;
    std::unique_ptr<TMainUi> Ui;
};

TEST_F(DisplayCommandsTest, TheSplitCommandsShowTheBarOnlyWhenAViewOpensOrCloses)
{
    // Start and End are split modes: 0 is no split view, 1 one below, 2 one beside. Sending the
    // command of the mode already shown closes the view, and sending the other one switches it,
    // which must not ask for the bar at all.
    struct TCase
    {
        const char* Name;
        int Start;
        TEventId Id;
        std::vector<int> BarRequests; // I1 of each evShowSplitBar
        int End;
    } cases[] = {
        {"none to below", 0, evSplitHorizontal, {1}, 1},
        {"none to beside", 0, evSplitVertical, {1}, 2},
        {"below closes", 1, evSplitHorizontal, {0}, 0},
        {"beside closes", 2, evSplitVertical, {0}, 0},
        {"below switches", 1, evSplitVertical, {}, 2},
        {"beside switches", 2, evSplitHorizontal, {}, 1},
    };
    // Without a page nothing happens.
    EXPECT_EQ(View(evSplitHorizontal), 0);
    // The command without a page must not build the bar as a side effect either.
    EXPECT_FALSE(SplitBar());

    // Set up once, outside the loop, since each further Watch would add another wrapper and double
    // the requests counted.
    Watch(evShowSplitBar);
    Spy(evUpdateCommandStates);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new page for each case starts without a split view, so only the cases with a nonzero
        // Start have to toggle one.
        ASSERT_EQ(NewDocument(pkUnicode), 0);
        if (c.Start)
            Page()->ToggleSplit(c.Start);
        // Cleared after the starting split is made, so that only what the command under test sends
        // is counted.
        Seen.clear();
        ClearCalls();
        EXPECT_EQ(View(c.Id), 0);
        std::vector<int> requests;
        for (const TSeen& seen : Seen)
            requests.push_back(seen.I);
        EXPECT_EQ(requests, c.BarRequests);
        EXPECT_EQ(Page()->SplitMode, c.End);
        // The command states follow the new view last (the editors the
        // split view gives the focus ask for them too).
        ASSERT_FALSE(CalledIds().empty());
        EXPECT_EQ(CalledIds().back(), evUpdateCommandStates);
        ASSERT_TRUE(SplitBar());
        // The bar was hidden at the end of the previous round, so it shows here only if this
        // command asked for it. For "below switches" (1 to 2) no request comes and it stays
        // hidden, although a split view is open. isHidden tells the bar's own state, whether or
        // not the window is on the screen.
        EXPECT_EQ(!SplitBar()->isHidden(), c.End != 0 && c.Start == 0) << "shown only by an opening view";
        SplitBar()->hide();
    }
}

TEST_F(DisplayCommandsTest, ClosingAComparingSplitViewLeavesTheCompareFirst)
{
    ASSERT_EQ(NewDocument(pkUnicode), 0);
    ASSERT_EQ(View(evSplitHorizontal), 0);
    TBrnCustomMemo* active = Pages.GetActiveMemo();
    ASSERT_TRUE(active);
    // The flag alone makes the editor count as comparing; no real compare is started.
    active->CompareMode = true;
    WatchMain(evRestoreCompare);
    Watch(evShowSplitBar);
    // The same command again closes the view it opened above.
    EXPECT_EQ(View(evSplitHorizontal), 0);
    // The stub for evRestoreCompare does not end the compare, so the flag set by hand is also
    // reset by hand.
    active->CompareMode = false;
    // Both came while the view still showed, the compare first.
    ASSERT_EQ(Seen.size(), 2u);
    EXPECT_EQ(Seen[0].Id, evRestoreCompare);
    // Split mode 1 shows that the compare was left while both editors were still there; a 0 would
    // mean that the view had been closed first.
    EXPECT_EQ(Seen[0].SplitMode, 1);
    EXPECT_EQ(Seen[1].Id, evShowSplitBar);
    EXPECT_EQ(Seen[1].I, 0);
    EXPECT_EQ(Page()->SplitMode, 0);
    EXPECT_TRUE(SplitBar()->isHidden());
}

TEST_F(DisplayCommandsTest, TheSplitBarIsBuiltOnceWithItsSixButtons)
{
    // Building the window's bars does not build this one; the first evShowSplitBar does, even when
    // no page is open.
    EXPECT_FALSE(SplitBarBuilt(*D));
    View(evShowSplitBar, {.I1 = 1});
    ASSERT_TRUE(SplitBar());
    EXPECT_FALSE(SplitBar()->isHidden());
    View(evShowSplitBar, {.I1 = 0});
    EXPECT_TRUE(SplitBar()->isHidden());
    // A stored layout that put it on a row of its own: shown, it shares the row.
    if (QMainWindow* window = qobject_cast<QMainWindow*>(SplitBar()->parentWidget()))
        window->insertToolBarBreak(SplitBar());
    View(evShowSplitBar, {.I1 = 1});
    if (QMainWindow* window = qobject_cast<QMainWindow*>(SplitBar()->parentWidget())) {
        EXPECT_FALSE(window->toolBarBreak(SplitBar()));
    }
    // The order counts as well as the names: this is the sequence of the buttons on the bar.
    const QStringList expected = {SplitCompareBtn,      SplitLineCompareBtn, SplitScrollLockBtn,
                                  SplitMaximizeLeftBtn, SplitCenterBtn,      SplitMaximizeRightBtn};
    EXPECT_EQ(Ui->Bars().BarItemNames(QString::fromLatin1(SplitBarName)), expected);

    TBarManager& bars = Ui->Bars();
    // The tags of the last three buttons are what evAlignSplitter reads from its sender: 2 gives
    // the main pane nearly all the room, 1 half and 0 almost none. Changing a tag here without
    // that command would swap what the buttons do.
    struct TRow
    {
        const char* Name;
        const char* Caption;
        int Tag;
        int HelpContext;
        bool Checked;
    } rows[] = {
        {SplitCompareBtn, "Compare Documents", 0, 1035, false},
        {SplitLineCompareBtn, "Toggle Line Comparison Mode", 0, 1037, false},
        {SplitScrollLockBtn, "Synchronized Scrolling", 0, 1041, true},
        {SplitMaximizeLeftBtn, "Maximize Left side", 2, 0, false},
        {SplitCenterBtn, "Center Splitter", 1, 0, false},
        {SplitMaximizeRightBtn, "Maximize Right side", 0, 0, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        QAction* action = bars.Item(QString::fromLatin1(row.Name));
        ASSERT_TRUE(action);
        EXPECT_EQ(TBarManager::PlainCaption(action->text()), QString::fromLatin1(row.Caption));
        EXPECT_EQ(action->property("tag").toInt(), row.Tag);
        EXPECT_EQ(action->property("helpContext").toInt(), row.HelpContext);
        EXPECT_EQ(action->isChecked(), row.Checked);
        EXPECT_TRUE(action->isEnabled());
        EXPECT_FALSE(action->icon().isNull());
        // Every button has its screen tip's text below the caption.
        EXPECT_TRUE(action->toolTip().contains(QStringLiteral("<p style"))) << action->toolTip().toStdString();
    }
}

TEST_F(DisplayCommandsTest, TheCompareButtonSendsTheCommandOfItsForm)
{
    View(evShowSplitBar, {.I1 = 1});
    // Both ids are spied on, so that the final list shows which command each click sent and that
    // no click sent both.
    Spy(evCompareDocuments);
    Spy(evRestoreCompare);
    TBarManager& bars = Ui->Bars();
    const QString name = QString::fromLatin1(SplitCompareBtn);
    bars.Click(name);
    // False puts the button into its restore form and true back into its compare form. Caption,
    // help context, screen tip and the command sent must all change together.
    SetCompareButtonMode(*D, false);
    EXPECT_EQ(bars.Caption(name), QStringLiteral("Restore Previous Documents"));
    EXPECT_EQ(bars.Item(name)->property("helpContext").toInt(), 1036);
    EXPECT_TRUE(bars.Item(name)->toolTip().contains(QStringLiteral("Restore to normal editing mode")));
    bars.Click(name);
    SetCompareButtonMode(*D, true);
    EXPECT_EQ(bars.Caption(name), QStringLiteral("Compare Documents"));
    EXPECT_TRUE(bars.Item(name)->toolTip().contains(QStringLiteral("Make a comparison report")));
    bars.Click(name);
    // Three clicks, one in each state: the form it is built with, the restore form, and the
    // compare form again.
    EXPECT_EQ(CalledIds(), (std::vector<TEventId>{evCompareDocuments, evRestoreCompare, evCompareDocuments}));
}

TEST_F(DisplayCommandsTest, TheSplitterButtonsPlaceTheMainPane)
{
    // The expected sizes below rest on this size. Split 1 divides the height of 301: half is 150,
    // and tag 2 leaves 291, which is 10 less than the whole. Split 2 divides the width of 800: 400
    // and 790 in the same way.
    Container.resize(800, 301);
    QCoreApplication::processEvents();
    ASSERT_EQ(NewDocument(pkUnicode), 0);
    struct TCase
    {
        int Split; // 0: no split view
        QVariant Tag;
        int Expected; // the main pane's height (split 1) or width (split 2); -1 unchanged
    } cases[] = {
        {1, 1, 150}, {1, 2, 291}, {1, 0, 7}, {2, 1, 400}, {2, 2, 790}, {1, 3, -1}, {1, QVariant(), -1}, {0, 1, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "split " << c.Split << " tag " << c.Tag.toString().toStdString());
        // ToggleSplit with the mode already shown closes the view, which is how a case with split
        // 0 gets there: after a case with split 1 it calls ToggleSplit(1). With another mode it
        // opens or switches the view.
        if (Page()->SplitMode != c.Split)
            Page()->ToggleSplit(c.Split ? c.Split : Page()->SplitMode);
        // Lets the splitter lay out its panes first; otherwise the sizes taken as "before" could
        // still change without the command.
        QCoreApplication::processEvents();
        ASSERT_EQ(Page()->SplitMode, c.Split);
        // Without a split view there may be no splitter; an empty list then stands for its sizes
        // both before and after.
        const QList<int> before = Page()->PageSplitter ? Page()->PageSplitter->sizes() : QList<int>();
        // A plain object is enough as the sender, since only its "tag" property matters. For the
        // invalid variant no property is set, which tests a sender that has no tag at all.
        QObject button;
        if (c.Tag.isValid())
            button.setProperty("tag", c.Tag);
        EXPECT_EQ(View(evAlignSplitter, {}, &button), 0);
        QCoreApplication::processEvents();
        // An unknown tag (3), a missing tag or a page without a split view must leave the panes as
        // they were, and the command still returns 0.
        if (c.Expected < 0) {
            EXPECT_EQ(Page()->PageSplitter ? Page()->PageSplitter->sizes() : QList<int>(), before);
            continue;
        }
        QWidget* pane = Page()->MainPanel;
        EXPECT_EQ(c.Split == 1 ? pane->height() : pane->width(), c.Expected);
    }
}

// A file of that many bytes that takes no room on the disk.
QString SparseFile(const QString& path, qint64 size)
{
    // Resizing the new, empty file extends it without writing data. ADD_FAILURE is used because
    // the ASSERT macros cannot be used in a function that returns a value; the path is returned
    // even after a failure.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        ADD_FAILURE() << "cannot make " << path.toStdString();
    return path;
}

TEST_F(DisplayCommandsTest, LargeInformationFilesAreReformattedOnlyWhenTheUserAgrees)
{
    // The two sizes lie on either side of the limit for asking. The upper-case extension of the
    // large file must count like the lower-case one, and the text file is just as large but must
    // be turned down for its extension.
    const QString small = SparseFile(Folders().Path(QStringLiteral("small.nfo")), 4'000'000);
    const QString large = SparseFile(Folders().Path(QStringLiteral("large.NFO")), 6'000'000);
    const QString text = SparseFile(Folders().Path(QStringLiteral("large.txt")), 6'000'000);
    struct TCase
    {
        const char* Name;
        QString File;
        // -1 lets the command ask; 99 makes it format without asking or looking at the stored
        // answer. The value is also handed on to evApplyStaticFormat.
        int J1;
        // When true, StoredSetting decides without a dialog: 0 formats and 1 skips. When false,
        // the setting has no say, as "large, yes, remembered" shows: it starts with 1 and still
        // asks.
        bool StoredAnswer;
        int StoredSetting;
        std::optional<int> Answer; // the dialog's answer; none: no dialog expected
        bool Ticked;
        // 0 when the file was formatted, 2 when it was not. Closing the dialog without an answer
        // counts as No.
        int Result;
        bool StoredAfter; // the answer and setting remembered afterwards
        int SettingAfter;
    } cases[] = {
        {"small file, no question", small, -1, false, 0, {}, false, 0, false, 0},
        {"large, yes", large, -1, false, 0, 0, false, 0, false, 0},
        {"large, no", large, -1, false, 0, 1, false, 2, false, 1},
        {"large, closed", large, -1, false, 0, TaskDialogDismissed, false, 2, false, 1},
        {"large, no, remembered", large, -1, false, 0, 1, true, 2, true, 1},
        {"large, yes, remembered", large, -1, false, 1, 0, true, 0, true, 0},
        {"stored skip", large, -1, true, 1, {}, false, 2, true, 1},
        {"stored format", large, -1, true, 0, {}, false, 0, true, 0},
        {"loader asks never", large, 99, false, 0, {}, false, 0, false, 0},
        {"no information file", text, -1, false, 0, {}, false, 2, false, 0},
        {"no file name", QString(), -1, false, 0, {}, false, 2, false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The preferences live in memory and in the registry. Both are set for each case, because
        // an earlier case may have changed either of them.
        TGeneralPersistent& prefs = ::General();
        prefs.AutoReformatAnswer = c.StoredAnswer;
        prefs.AutoReformatSetting = c.StoredSetting;
        {
            // The inner block ends this use of the registry before the command runs.
            TRegistryUse registry;
            registry->WriteAutoReformatAnswer(c.StoredAnswer);
            registry->WriteAutoReformatSetting(c.StoredSetting);
        }
        Dialogs.Clear();
        if (c.Answer)
            Dialogs.QueueTaskAnswer(*c.Answer, c.Ticked);
        WatchMain(evApplyStaticFormat);
        Spy(evShowProgress);
        Seen.clear();
        ClearCalls();

        EXPECT_EQ(View(evQueryReformat, {.S1 = c.File, .J1 = c.J1}), c.Result);

        ASSERT_EQ(Dialogs.Shown().size(), c.Answer ? 1u : 0u);
        if (c.Answer) {
            const TTaskDialogRequest& task = Dialogs.Shown().front().Task;
            EXPECT_EQ(task.Caption, QStringLiteral("Visual Formatting Query..."));
            EXPECT_EQ(task.Instruction, QStringLiteral("Re-Format the Current File?"));
            EXPECT_TRUE(task.Content.contains(QStringLiteral("re-formatted (Visually only).")));
            EXPECT_EQ(task.Buttons.mid(0, 2), (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
            EXPECT_EQ(task.VerificationText, QStringLiteral("Do not ask for this setting next time"));
        }
        // The cases that get past the extension, the size and the 99. Each sends evShowProgress
        // exactly once, even when the answer or the stored setting then skips the formatting.
        const bool large6 = c.File == large && c.J1 != 99;
        EXPECT_EQ(CalledIds(), large6 ? std::vector<TEventId>{evShowProgress} : std::vector<TEventId>{});
        // I3 is 1, the split mode is -1 because this test opens no page, and J1 comes through
        // unchanged, so the 99 case expects 99 here.
        const std::vector<TSeen> formatted = {{evApplyStaticFormat, 1, -1, c.J1}};
        EXPECT_EQ(Seen, c.Result == 0 ? formatted : std::vector<TSeen>{});
        // An answer without the tick still changes the setting in memory: "large, no" ends with 1
        // there, while the answer flag stays false and the next large file asks again.
        if (large6) {
            EXPECT_EQ(prefs.AutoReformatAnswer, c.StoredAfter);
            EXPECT_EQ(prefs.AutoReformatSetting, c.SettingAfter);
        }
        TRegistryUse registry;
        EXPECT_EQ(registry->ReadAutoReformatAnswer(), c.StoredAfter || c.StoredAnswer);
        // The setting in the registry is checked only where it is to be remembered; elsewhere just
        // the answer flag must be unchanged.
        if (c.StoredAfter) {
            EXPECT_EQ(registry->ReadAutoReformatSetting(), c.SettingAfter);
        }
    }
}

TEST_F(DisplayCommandsTest, TheRulerTogglesWithItsButtons)
{
    ASSERT_EQ(NewDocument(pkUnicode), 0);
    TBarManager& bars = Ui->Bars();
    // The wrap button must come up pressed when the ruler shows it, so the preference is turned on
    // first.
    EditorPrefs().RightMarginWrap = true;
    const char* buttons[] = {"ColSelCB", "ColSelBtn", "cxWrapAtRightMarginBtn"};
    // The result tells the new state: 0 when the ruler is now shown, 2 when it is now hidden.
    EXPECT_EQ(View(evToggleRuler), 0);
    EXPECT_TRUE(Main()->RulerVisible);
    for (const char* name : buttons)
        EXPECT_TRUE(bars.IsVisible(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(bars.IsDown(QStringLiteral("cxWrapAtRightMarginBtn")));
    EXPECT_EQ(View(evToggleRuler), 2);
    EXPECT_FALSE(Main()->RulerVisible);
    for (const char* name : buttons)
        EXPECT_FALSE(bars.IsVisible(QString::fromLatin1(name))) << name;
    // Both toggles must have released every update lock they took; one left over would keep the
    // count above zero.
    EXPECT_EQ(UpdateLockCount(), 0);

    // A compare hides the rulers of both editors of the page.
    EXPECT_EQ(View(evToggleRuler), 0);
    ASSERT_EQ(View(evSplitVertical), 0);
    TBrnCustomMemo* split = Pages.GetSplitMemo();
    ASSERT_TRUE(split);
    // The split editor's widget as the sender makes the toggle act on that editor, so both rulers
    // are showing before the refresh.
    EXPECT_EQ(View(evToggleRuler, {}, Widget(split)), 0);
    View(evRefreshRulers);
    EXPECT_FALSE(Main()->RulerVisible);
    EXPECT_FALSE(split->RulerVisible);
}

TEST_F(DisplayCommandsTest, TheCurrentLineMarkFollowsTheCaretAndGoesWithSelectAll)
{
    ASSERT_EQ(NewDocument(pkUnicode), 0);
    Type(QStringLiteral("one\ntwo\nthree"));
    TCustomPlusMemo& memo = Main()->Memo();
    const TPlusColor mark = Main()->GetCurrentLineColor();
    // A paragraph given the clear-line colour has no colour of its own.
    memo.SetParBackground(2, Main()->GetClearLineColor());
    // Read back rather than taken from GetClearLineColor, since the stored value is what a cleared
    // paragraph reports.
    const TPlusColor clear = memo.ParBackground(2);
    // If the two colours were equal, the checks below could not tell a marked paragraph from a
    // cleared one.
    ASSERT_NE(mark, clear);
    memo.SetCaretPar(1);
    View(evUpdateCurrentLineHighlight);
    EXPECT_EQ(Main()->MarkedParagraph, 1);
    EXPECT_EQ(memo.ParBackground(1), mark);
    memo.SetCaretPar(0);
    // Moving the mark has two halves: paragraph 0 gets the colour and paragraph 1, remembered in
    // MarkedParagraph, loses it.
    View(evUpdateCurrentLineHighlight);
    EXPECT_EQ(memo.ParBackground(0), mark);
    EXPECT_EQ(memo.ParBackground(1), clear);

    // A jump's line colour; -1 colours nothing.
    memo.SetCaretPar(2);
    const bool lineMarked = Main()->LineMarked;
    // The caret is already in paragraph 2, yet the mark stays on paragraph 0 and LineMarked keeps
    // its value: -1 must not even move the old mark.
    View(evGotoLine, {.J1 = -1});
    EXPECT_EQ(memo.ParBackground(0), mark);
    EXPECT_EQ(memo.ParBackground(2), clear);
    EXPECT_EQ(Main()->MarkedParagraph, 0);
    EXPECT_EQ(Main()->LineMarked, lineMarked);
    // J1 is the colour itself, given to the caret's paragraph, and LineMarked then records that a
    // jump has coloured a line.
    View(evGotoLine, {.J1 = 0xB1AFFE});
    EXPECT_EQ(memo.ParBackground(2), 0xB1AFFE);
    EXPECT_TRUE(Main()->LineMarked);

    memo.SetCaretPar(1);
    View(evUpdateCurrentLineHighlight);
    D->HandleEvent(nullptr, evSelectAll);
    // All three paragraphs are checked, so neither the caret's mark nor the colour left by the
    // jump may survive.
    for (qsizetype par = 0; par < 3; ++par)
        EXPECT_EQ(memo.ParBackground(par), clear) << par;
}

TEST_F(DisplayCommandsTest, WhiteSpaceFollowsThePreferenceInBothEditors)
{
    ASSERT_EQ(NewDocument(pkUnicode), 0);
    ASSERT_EQ(View(evSplitVertical), 0);
    TBrnCustomMemo* split = Pages.GetSplitMemo();
    ASSERT_TRUE(split);
    // Two different sets show that the split editor follows the main one only in whether white
    // space shows; which characters it shows stays its own choice.
    Main()->NonPrintChars = npSpace | npTab;
    split->NonPrintChars = npReturn;
    for (const bool show : {true, false}) {
        EditorPrefs().ShowWhiteSpace = show;
        // For the main editor: the page's split view follows it.
        View(evApplyShowWhiteSpace, {}, Widget(Main()));
        EXPECT_EQ(Main()->ShowWhiteSpace, show);
        EXPECT_EQ(split->ShowWhiteSpace, show);
        // Turning it off gives the memo an empty set but leaves NonPrintChars alone, so the choice
        // is there when it is turned on again.
        EXPECT_EQ(Main()->Memo().ShowNonPrintChars(), show ? Main()->NonPrintChars : TPlusNonPrintChars());
        EXPECT_EQ(split->Memo().ShowNonPrintChars(), show ? split->NonPrintChars : TPlusNonPrintChars());
    }
}

TEST_F(DisplayCommandsTest, InformationFilesShowInTheTerminalFont)
{
    struct TCase
    {
        const char* File;
        bool Terminal;
    } cases[] = {{"a.nfo", true}, {"b.DIZ", true}, {"c.1st", true}, {"d.reg", false}, {"e.txt", false}, {"", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        // A new page each time, so the Terminal font of one case cannot be the starting font of
        // the next.
        ASSERT_EQ(NewDocument(pkUnicode), 0);
        const QFont before = Main()->Memo().Font();
        View(evUseTerminalFont, {.S1 = QString::fromLatin1(c.File)});
        const QFont after = Main()->Memo().Font();
        if (c.Terminal) {
            EXPECT_EQ(after.family(), QStringLiteral("Terminal"));
            EXPECT_EQ(after.pointSize(), 9);
            EXPECT_EQ(Main()->Memo().LineHeight(), 12);
        } else {
            EXPECT_EQ(after, before);
        }
    }
}

TEST_F(DisplayCommandsTest, AlignmentKeepsTheCaretAndTheSelection)
{
    ASSERT_EQ(NewDocument(pkUnicode), 0);
    Type(QStringLiteral("one\ntwo"));
    TCustomPlusMemo& memo = Main()->Memo();
    // 0, 1 and 2 are left, centre and right. 7 and -1 come straight after 2 and must find the text
    // still aligned to the right; the closing 0 shows that the alignment can still be changed.
    struct TCase
    {
        int J1;
        TPlusAlignment Alignment;
    } cases[] = {{1, taCenter}, {2, taRightJustify}, {7, taRightJustify}, {-1, taRightJustify}, {0, taLeftJustify}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.J1);
        memo.SetSelStart(5);
        View(evSetAlignment, {.J1 = c.J1});
        EXPECT_EQ(memo.Alignment(), c.Alignment);
        EXPECT_EQ(memo.SelStart(), 5);
    }
    // The command states send it whenever an editor takes the focus.
    memo.SetSelStart(6);
    // A negative length is a selection made backwards, from 6 to 2. Losing the sign would select
    // the same text but put the caret at its other end.
    memo.SetSelLength(-4);
    View(evSetAlignment, {.J1 = 1});
    EXPECT_EQ(memo.SelStart(), 6);
    EXPECT_EQ(memo.SelLength(), -4);
}

} // namespace

namespace {

TEST_F(DisplayCommandsTest, TheCommandStatesShowTheSplitBarWithTheSplitView)
{
    ASSERT_EQ(NewDocument(pkUnicode), 0);
    View(evShowSplitBar, {.I1 = 1});
    ASSERT_TRUE(SplitBar());
    View(evUpdateCommandStates);
    EXPECT_TRUE(SplitBar()->isHidden());
    // The page is split directly, not by a split command, so the bar has to follow the page's
    // actual state when the command states are updated.
    Page()->ToggleSplit(2);
    View(evUpdateCommandStates);
    EXPECT_FALSE(SplitBar()->isHidden());
}

} // namespace

namespace {

TEST_F(DisplayCommandsTest, TheEditorTakesTheFontSelectorsNameAndSize)
{
    ASSERT_EQ(NewDocument(pkUnicode), 0);
    TCustomPlusMemo& memo = Main()->Memo();
    const QFont start = memo.Font();
    // The selector sends both commands with its name in S1 and its size in I1.
    const TViewArgs chosen = {.I1 = 17, .S1 = QStringLiteral("Noto Mono")};
    // The size of 17 travels along in I1, and this command must ignore it.
    View(evSetFontName, chosen);
    EXPECT_EQ(memo.Font().family(), QStringLiteral("Noto Mono"));
    EXPECT_EQ(memo.Font().pointSize(), start.pointSize()) << "the name command leaves the size";
    View(evSetFontSize, chosen);
    EXPECT_EQ(memo.Font().pointSize(), 17);
    // No name and no size leave the font.
    View(evSetFontName, {.I1 = 0, .S1 = QStringLiteral(" ")});
    View(evSetFontSize, {.I1 = 0});
    EXPECT_EQ(memo.Font().family(), QStringLiteral("Noto Mono"));
    EXPECT_EQ(memo.Font().pointSize(), 17);
}

// Whichever way an editor gets a new font (the selector's name or size, the
// preferences, zooming with the wheel), in either editor kind and in the
// split view, its lines take the height the font needs: lines left at the
// old font's height cut a larger font's glyphs and overlap.
TEST_F(DisplayCommandsTest, EveryNewFontBringsLinesThatHoldIt)
{
    // Each way of changing the font is tried on each editor, twelve rounds in all.
    enum TPath { Size, Name, Preferences, Zoom };
    enum TWhich { UnicodeMain, AnsiMain, SplitView };
    for (const TPath path : {Size, Name, Preferences, Zoom}) {
        for (const TWhich which : {UnicodeMain, AnsiMain, SplitView}) {
            SCOPED_TRACE(testing::Message() << "path " << path << ", editor " << which);
            // Set again in every round, because the Preferences path changes these values and each
            // round relies on the starting font.
            EditorPrefs().DefaultFont = QStringLiteral("Courier New");
            EditorPrefs().DefaultFontSize = 10;
            EditorPrefs().DefaultSplitFontName = QStringLiteral("Courier New");
            EditorPrefs().DefaultSplitFontSize = 10;
            ASSERT_EQ(NewDocument(which == AnsiMain ? pkAnsi : pkUnicode), 0);
            if (which == SplitView)
                Page()->ToggleSplit(2);
            TBrnCustomMemo* editor = which == SplitView ? Pages.GetSplitMemo() : Main();
            ASSERT_TRUE(editor);
            TCustomPlusMemo& memo = editor->Memo();
            // The known starting height. A line height that is not updated would stay at this 14,
            // too small for a font of 20 points.
            ASSERT_EQ(memo.LineHeight(), 14);
            const QFont before = memo.Font();
            switch (path) {
            case Size:
                View(evSetFontSize, {.I1 = 20}, Widget(editor));
                break;
            case Name:
                // At the same size: the special height of the default font
                // is no height for another.
                View(evSetFontName, {.I1 = 10, .S1 = QStringLiteral("DejaVu Sans Mono")}, Widget(editor));
                break;
            case Preferences:
                EditorPrefs().DefaultFontSize = 20;
                // A split font that keeps the line height it finds.
                EditorPrefs().DefaultSplitFontName = QStringLiteral("Terminal");
                EditorPrefs().DefaultSplitFontSize = 20;
                D->HandleEvent(Widget(editor), evApplyEditorLook);
                break;
            case Zoom:
                // Eight separate wheel events of one notch each (120 in Qt's units), sent straight
                // to the viewport with Shift and Ctrl held, which makes them zoom instead of
                // scroll.
                for (int notch = 0; notch < 8; ++notch) {
                    const QPointF at(10, 10);
                    QWheelEvent wheel(at, memo.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                                      Qt::ShiftModifier | Qt::ControlModifier, Qt::NoScrollPhase, false);
                    QCoreApplication::sendEvent(memo.viewport(), &wheel);
                }
                break;
            }
            // Guards the next check: if the path had not changed the font at all, the old line
            // height would pass.
            ASSERT_NE(memo.Font(), before);
            EXPECT_GE(memo.LineHeight(), QFontMetrics(memo.Font()).height());
            D->HandleEvent(nullptr, evCloseAllPages);
        }
    }
}

TEST_F(DisplayCommandsTest, TheTerminalFontIsAFixedWidthOne)
{
    ASSERT_EQ(NewDocument(pkUnicode), 0);
    View(evUseTerminalFont, {.S1 = QStringLiteral("x.nfo")});
    // QFontInfo describes the font really used for drawing, which may be a substitute where no
    // font named Terminal is installed. The columns of an information file need that one to have a
    // fixed width.
    const QFontInfo shown(Main()->Memo().Font());
    EXPECT_TRUE(shown.fixedPitch()) << shown.family().toStdString();
}

} // namespace

TEST_F(DisplayCommandsTest, BarsMadeAtRunTimeDockAtTheTop)
{
    // I1 asks for a row of its own and I2 for the bar to be visible; S1 is the caption and also
    // the name when S2 is empty.
    View(evSetupToolbar, {.I1 = 0, .I2 = 1, .S1 = QStringLiteral("Tool Bar"), .J1 = 250, .J2 = 0});
    QToolBar* tools = Ui->Bars().Bar(QStringLiteral("Tool Bar"));
    ASSERT_TRUE(tools);
    auto* window = qobject_cast<QMainWindow*>(tools->parentWidget());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->toolBarArea(tools), Qt::TopToolBarArea);
    EXPECT_FALSE(window->toolBarBreak(tools));
    EXPECT_FALSE(tools->isHidden());
    EXPECT_EQ(tools->windowTitle(), QStringLiteral("Tool Bar"));
    // Asked again, the bar stays the one made first.
    View(evSetupToolbar, {.I1 = 1, .I2 = 0, .S1 = QStringLiteral("Tool Bar")});
    // The second request had the opposite flags, so the same pointer and the bar still showing
    // prove that it changed nothing.
    EXPECT_EQ(Ui->Bars().Bar(QStringLiteral("Tool Bar")), tools);
    EXPECT_FALSE(tools->isHidden());
    // A whole row, hidden, named apart from its caption.
    View(evSetupToolbar, {.I1 = 1, .I2 = 0, .S1 = QStringLiteral("Extension Bar"), .S2 = QStringLiteral("ExtBar")});
    QToolBar* extensions = Ui->Bars().Bar(QStringLiteral("ExtBar"));
    ASSERT_TRUE(extensions);
    EXPECT_TRUE(window->toolBarBreak(extensions));
    EXPECT_TRUE(extensions->isHidden());
}

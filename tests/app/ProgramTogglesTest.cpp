// The program's switches, each reached every way the window offers it: its
// key, its menu item, its tool or status-bar button. Whichever way is taken,
// the switch flips once, and every item and button that shows it agrees.

#include "ProgramFixture.h"

#include "app/mainwindow/MainBindings.h"
#include "app/mainwindow/MainUi.h"
#include "app/mainwindow/StatusBarU.h"
#include "app/shared/StatusPanelEdges.h"
#include "core/settings/BrnMemoPrefsU.h"
#include "tools/mail/MailFrameU.h"

#include <QFile>
#include <QMenu>
#include <QToolButton>

#include <functional>
#include <optional>
#include <vector>

namespace {

using ProgramTogglesTest = ProgramTest;

// One way to reach a switch.
struct TToggleWay
{
    const char* Name;
    // The menu, tool and status-bar ways end by processing events, so that whatever the click
    // posted is done before the switch's state is read again.
    std::function<void()> Run;
};

// One switch as a row of the table below. An empty Ticks or an unset Indicator leaves out that
// check, and the flip itself is still checked.
struct TToggleCase
{
    const char* Name;
    // Called anew for each reading. Where a switch is held in two places, as white space is in the
    // preferences and the editor, the row joins both with &&, so from off a way that sets just one
    // of them counts as not switched.
    std::function<bool()> State;
    std::vector<TToggleWay> Ways;
    // The items and buttons that are down exactly when the switch is on.
    std::vector<const char*> Ticks;
    // The status-bar button whose look says on or off.
    std::optional<int> Indicator;
};

} // namespace

// One window and one document serve all the rows, so each way has to leave its switch as it found
// it for the ways and rows after it.
TEST_F(ProgramTogglesTest, EverySwitchFlipsOnceWhicheverWayItIsReachedAndItsItemsAgree)
{
    // A named document (its read-only state is its file's) of a class with
    // a procedure list.
    const QString file = Folders().Path(QStringLiteral("switches.pas"));
    {
        // The inner block closes the file, which flushes what was written, before the program
        // opens it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("unit Switches;\ninterface\nprocedure One;\nimplementation\nprocedure One;\nbegin\nend;\nend.\n");
    }
    ASSERT_TRUE(Open(file));
    // The rows' State functions dereference this pointer, so the test stops here if it is null.
    ASSERT_TRUE(MemoPrefs);

    TBarManager& bars = Window->Bars();
    TOvStatusBar& status = Window->Ui().StatusBar();
    TOvEventHandler& d = Services->Dispatcher();
    const auto key = [this](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The key and modifiers are captured by value, because the way runs long after this call
        // has returned.
        return TToggleWay{"key", [this, k, modifiers] { Key(k, modifiers); }};
    };
    // An item of a menu: the menu opens first, as it does for a click, and
    // sets its items' state.
    const auto menuItem = [&bars](const char* menu, const char* name) {
        return TToggleWay{name, [&bars, menu, name] {
                              QMenu* popup = bars.Popup(QString::fromLatin1(menu));
                              // A failed ASSERT leaves just this lambda. The loop below goes on,
                              // finds the state unchanged and reports that too.
                              ASSERT_TRUE(popup);
                              emit popup->aboutToShow();
                              EXPECT_TRUE(bars.IsEnabled(QString::fromLatin1(name)));
                              bars.Click(QString::fromLatin1(name));
                              emit popup->aboutToHide();
                              QCoreApplication::processEvents();
                          }};
    };
    const auto toolButton = [&bars](const char* name) {
        // No menu opens first here, so the button has to be enabled already, without the update
        // that showing a menu brings.
        return TToggleWay{name, [&bars, name] {
                              EXPECT_TRUE(bars.IsEnabled(QString::fromLatin1(name)));
                              bars.Click(QString::fromLatin1(name));
                              QCoreApplication::processEvents();
                          }};
    };
    const auto statusButton = [&status](int panel) {
        return TToggleWay{"status-bar button", [&status, panel] {
                              // The button is looked up when the way runs, not when the table is
                              // built.
                              ASSERT_TRUE(status.Button(panel));
                              status.Button(panel)->click();
                              QCoreApplication::processEvents();
                          }};
    };

    // The State functions ask for Editor() at each call instead of keeping a pointer to it. Rows
    // that stop after their ways or ticks leave Indicator unset.
    const std::vector<TToggleCase> cases = {
        {"show white space",
         [&] { return MemoPrefs->ShowWhiteSpace && Editor()->ShowWhiteSpace; },
         {key(Qt::Key_W, Qt::ControlModifier), menuItem("MainPopupMenu", "ShowWhiteSpacePopupItem")},
         {"ShowWhiteSpacePopupItem"}},
        {"mail panel",
         [&] { return Window->MailStrip() && !Window->MailStrip()->isHidden(); },
         {key(Qt::Key_M, Qt::ControlModifier), menuItem("FileMenu", "EMailMenuItem"),
          toolButton("EMailToolBtn")},
         {"EMailMenuItem", "EMailToolBtn"}},
        {"overwrite",
         [&] { return d.State().Overwrite && Editor()->Memo().Overwrite(); },
         {key(Qt::Key_Insert), statusButton(spOverwrite)},
         {},
         spOverwrite},
        {"Paste+",
         [] { return MemoPrefs->SpecialPaste; },
         {key(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier), menuItem("ToolsMenu", "PastePlusMenuItem"),
          statusButton(spPastePlus)},
         {"PastePlusMenuItem"},
         spPastePlus},
        {"match brackets",
         [] { return MemoPrefs->MatchBrackets; },
         {key(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier), menuItem("ToolsMenu", "MatchBracketsMenuItem")},
         {"MatchBracketsMenuItem"}},
        {"word wrap",
         [&] { return Editor()->Memo().WordWrap(); },
         {menuItem("EditMenu", "WrapToolBtn"), toolButton("WrapToolBtn")},
         {"WrapToolBtn"}},
        {"line numbers", [&] { return Editor()->ShowGutterFlag; }, {toolButton("LineNoToolBtn")}, {"LineNoToolBtn"}},
        {"marker mode",
         [&] { return Editor()->MarkerMode; },
         {toolButton("dxMarkerToggleBtn")},
         {"dxMarkerToggleBtn"}},
        {"bullets",
         [&] { return Editor()->BulletActive; },
         {toolButton("dxBulletToggleBtn")},
         {"dxBulletToggleBtn"}},
        {"snapshot bar", [&] { return Window->SnipletBarShown(); }, {menuItem("ViewMenu", "ScreenShotsMenuItem")},
         {"ScreenShotsMenuItem"}},
        {"procedure bar",
         [&] { return Editor()->ProcedureBarShown; },
         {key(Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier), menuItem("ViewMenu", "ProcedureBarMenuItem")},
         {"ProcedureBarMenuItem"}},
        {"read-only", [&] { return Editor()->Memo().ReadOnly(); }, {statusButton(spReadWrite)}, {}},
        {"live spelling", [&] { return Editor()->LiveSpelling; }, {statusButton(spSpellChecker)}, {}},
        {"ruler",
         [&] { return Editor()->RulerVisible; },
         {menuItem("ViewMenu", "ToggleRulerBtn"), toolButton("ToggleRulerBtn")},
         {"ToggleRulerBtn"}},
    };

    for (const TToggleCase& c : cases) {
        for (const TToggleWay& way : c.Ways) {
            SCOPED_TRACE(std::string(c.Name) + " by " + way.Name);
            // Two rounds take the switch there and back: from off, the first must read on and the
            // second off again. A way that fired twice would end where it began and fail as not
            // switched.
            for (int round = 0; round < 2; ++round) {
                const bool before = c.State();
                way.Run();
                if (c.State() == before) {
                    // This records a failure without ending the test. The break drops this way's
                    // second round, and the remaining ways and rows still run.
                    ADD_FAILURE() << "did not switch";
                    break;
                }
                // After a key or a button no menu is opened again, so a menu item's tick must have
                // followed the switch by itself.
                for (const char* tick : c.Ticks)
                    EXPECT_EQ(bars.IsDown(QString::fromLatin1(tick)), c.State()) << tick;
                // This asks whether a panel was given, not whether its number is nonzero, so panel
                // 0 would be checked as well.
                if (c.Indicator) {
                    EXPECT_EQ(status.ButtonTextColor(*c.Indicator),
                              c.State() ? d.State().StatusOnColor : d.State().StatusOffColor);
                }
            }
        }
    }
}

// The highlight level goes round (minimum, medium, maximum) one step a time
// by Alt+Z and by its status-bar button, and a level item sets its level;
// the item that is down is the editor's level.
TEST_F(ProgramTogglesTest, TheHighlightLevelStepsOnceWhicheverWayAndItsItemFollows)
{
    // No file is opened here; the test uses the editor that is there once the program has started.
    ASSERT_TRUE(Editor());
    Editor()->Memo().setFocus();
    QCoreApplication::processEvents();
    TBarManager& bars = Window->Bars();
    TOvStatusBar& status = Window->Ui().StatusBar();
    const auto downLevel = [&bars] { return HighlightLevelItemDown(bars); };
    // Levels run from 1 to 3 and wrap: 1 gives 2, 2 gives 3, and 3 gives 3 % 3 + 1 = 1.
    const auto next = [](int level) { return level % 3 + 1; };

    const std::vector<TToggleWay> steps = {
        {"Alt+Z", [this] { Key(Qt::Key_Z, Qt::AltModifier); }},
        {"status-bar button", [&status] {
             status.Button(spHighlightLevel)->click();
             QCoreApplication::processEvents();
         }},
    };
    for (const TToggleWay& step : steps) {
        SCOPED_TRACE(step.Name);
        // Three steps make a full circle, so each way is seen to wrap from 3 to 1 wherever it
        // starts.
        for (int round = 0; round < 3; ++round) {
            const int before = Editor()->HighlightLevel;
            // A level of 0 counts as 1: the item for 1 is down, and the next step leads to 2.
            ASSERT_EQ(downLevel(), std::max(before, 1));
            step.Run();
            EXPECT_EQ(Editor()->HighlightLevel, next(std::max(before, 1)));
            EXPECT_EQ(downLevel(), Editor()->HighlightLevel);
        }
    }
    // No level follows itself in this order, so the second and third clicks must each really
    // change the level.
    for (const char* item : {"HighlightLevelMaxItem", "HighlightLevelMinItem", "HighlightLevelMedItem"}) {
        SCOPED_TRACE(item);
        QMenu* menu = bars.Popup(QStringLiteral("SyntaxHighlightingToolBtn"));
        ASSERT_TRUE(menu);
        emit menu->aboutToShow();
        bars.Click(QString::fromLatin1(item));
        emit menu->aboutToHide();
        QCoreApplication::processEvents();
        // The wanted level comes from the item's own tag, so the test need not repeat which number
        // belongs to which item.
        EXPECT_EQ(Editor()->HighlightLevel, bars.Item(QString::fromLatin1(item))->property("tag").toInt());
        EXPECT_EQ(downLevel(), Editor()->HighlightLevel);
    }
}

/*
 * Drives a real TBarManager over a real Qt main window and checks what a program or user would
 * notice: texts, keys, click order, buttons, menus, tool tips, bar contents and stored layouts.
 * TWindow builds the whole set from the kItems table, and the tests then act on it by name and
 * read back the Qt objects or the Log. The setup order matters: items come before the popup links
 * and bars that name them. Two tests go through the registry under kLayoutPath, and the last one
 * works a modal dialog from a queued timer.
 */
#include "platform/ui/BarManager.h"

#include "platform/registry/Registry.h"

#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <QtTest/QTest>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Ends in a separator, so a bar's own key is made by appending its name, as the damaged-layout
// test does with "Standard".
const QString kLayoutPath = QStringLiteral("\\Software\\OrvantaTest\\Application\\ToolbarLayout\\");

using enum TKeyOwner;
using enum TBarItemKind;

// Rows are picked so that each differs in key owner, kind, flags or group, and the tests depend on
// their order and start states. ItemNames("Edit") must give Paste, PastePlain, Search as listed
// here, and Wrap and ViewHex start down. "Extras" is left out of the list TWindow passes to
// SetCategories, yet the customize dialog must still offer it.
const std::vector<TBarItemDef> kItems = {
    {.Name = "FileMenu", .Category = "Menus", .Caption = "&File", .Kind = SubItem},
    {.Name = "ViewMenu", .Category = "Menus", .Caption = "&View", .Kind = SubItem},
    {.Name = "FileNew", .Category = "File", .Caption = "&New", .Shortcut = "Ctrl+N", .KeyOwner = Action, .Tag = 63,
     .Image = 0, .ScreenTip = "NewTip", .HelpContext = 1001},
    {.Name = "FileSave", .Category = "File", .Caption = "&Save", .Hint = "Save the document", .Shortcut = "Ctrl+S",
     .KeyOwner = Filter},
    {.Name = "Bold", .Category = "Format", .Caption = "Bold            Ctrl+B", .Shortcut = "Ctrl+B",
     .KeyOwner = Display, .ScreenTip = "BoldTip"},
    {.Name = "Paste", .Category = "Edit", .Caption = "&Paste", .Shortcut = "Ctrl+V", .KeyOwner = Filter,
     .DropDown = "PastePopup"},
    {.Name = "PastePlain", .Category = "Edit", .Caption = "Paste as plain text"},
    {.Name = "Search", .Category = "Edit", .Caption = "Search", .Kind = Edit, .Width = 120},
    {.Name = "Wrap", .Category = "View", .Caption = "&Wrap", .Flags = bfToggle | bfDown},
    {.Name = "ViewText", .Category = "View", .Caption = "Text", .Group = 1},
    {.Name = "ViewHex", .Category = "View", .Caption = "Hex", .Flags = bfDown, .Group = 1},
    {.Name = "PanelLeft", .Category = "View", .Caption = "Left panel", .Flags = bfAllUp, .Group = 2},
    {.Name = "PanelRight", .Category = "View", .Caption = "Right panel", .Group = 2},
    {.Name = "Capture", .Category = "View", .Caption = "Capture", .Group = 3},
    {.Name = "Locked", .Category = "File", .Caption = "Locked", .Flags = bfDisabled},
    {.Name = "Secret", .Category = "File", .Caption = "Secret", .Flags = bfHidden},
    {.Name = "Extra", .Category = "Extras", .Caption = "E&xtra", .Flags = bfNeverShown},
};

// The bar made at run time rather than by TWindow. Only the floating flag varies, so a test can
// save it floating, design it docked the next time and tell which of the two won.
TBarDef SplitBar(bool floating)
{
    return {.Name = "Split", .Caption = "Split Bar", .Area = Qt::BottomToolBarArea, .Floating = floating,
            .Links = {{"PanelLeft"}, {"PanelRight"}}};
}

// A window with its items, popups and bars, built as a program builds them
// from its tables. Every click is noted in Log.
struct TWindow
{
    QMainWindow Window;
    // Declared after Window because members are built in that order and this one takes the
    // window's address. Destruction runs in reverse, so the manager goes while the window still
    // exists.
    TBarManager Bars{&Window};
    QStringList Log;

    // Handlers and the hook capture this, so they write to the Log of the very object they were
    // made in.
    TWindow()
    {
        Bars.SetCategories({"Menus", "File", "Edit", "View"});
        Bars.AddScreenTip({"NewTip", "Makes a new document.", "Press F1 for more help."});
        // FileNew is the row that sets an Image, index 0, which gives it a red picture. The pixmap
        // is filled so that the icon is not null when a test asks.
        Bars.SetImages([](int index) {
            QPixmap picture(16, 16);
            picture.fill(index == 0 ? Qt::red : Qt::blue);
            return QIcon(picture);
        });
        for (const TBarItemDef& row : kItems) {
            Bars.AddItem(row);
            // Every row gets the same handler, so a "cmd" entry in the log tells which item's
            // command ran.
            Bars.SetItemHandler(row.Name, [this](QAction* item) { Log << "cmd " + item->objectName(); });
        }
        Bars.OnClickItem = [this](QAction* item) { Log << "hook " + TBarManager::ItemName(item); };
        Bars.AddPopup("PastePopup");
        Bars.SetPopupLinks("PastePopup", {{"PastePlain"}});
        // The true after Paste is its group mark, which becomes a separator in front of it. Locked
        // and Secret are linked too: flags change how an item shows, not whether it is listed.
        Bars.SetPopupLinks("FileMenu",
                           {{"FileNew"}, {"FileSave"}, {"Paste", true}, {"Search"}, {"Locked"}, {"Secret"}});
        Bars.SetPopupLinks("ViewMenu", {{"Wrap"}, {"ViewText", true}, {"ViewHex"}, {"Capture"}});
        Bars.AddBar(&Window, {.Name = "MainMenu", .Kind = TBarKind::MainMenu, .Links = {{"FileMenu"}, {"ViewMenu"}}});
        // FileMenu is linked here as well as on the main menu, so one SubItem is tested both as a
        // tool button and as a menu bar entry.
        Bars.AddBar(&Window, {.Name = "Standard", .Caption = "Standard",
                              .Links = {{"FileNew"}, {"FileSave"}, {"Paste", true}, {"Wrap"}, {"FileMenu"}}});
        Bars.AddBar(&Window, {.Name = "Format", .Caption = "Formatting", .BreakBefore = true,
                              .Links = {{"Bold"}, {"ViewText"}, {"ViewHex"}}});
    }
};

// The action that shows an item on a bar: the item's own or a button holding it.
QAction* LinkAction(QWidget* bar, const QString& item)
{
    // Compares names rather than action pointers, because an item with a drop-down stands on a bar
    // as a wrapper action that is not the item's own.
    for (QAction* action : bar->actions())
        if (TBarManager::ItemName(action) == item)
            return action;
    return nullptr;
}

// The tool button that shows an item on a bar (ours or the bar's own).
QToolButton* ButtonOf(QToolBar* bar, const QString& item)
{
    for (QAction* action : bar->actions()) {
        if (TBarManager::ItemName(action) != item)
            continue;
        // The wrapper's own button is tried first. A plain action has none, so its button is the
        // one the tool bar made for it. Either way the result is null if the widget is not a
        // QToolButton.
        if (auto* wrapper = qobject_cast<QWidgetAction*>(action))
            if (auto* button = qobject_cast<QToolButton*>(wrapper->defaultWidget()))
                return button;
        return qobject_cast<QToolButton*>(bar->widgetForAction(action));
    }
    return nullptr;
}

// Whether a separator stands right before the item on the widget.
bool GroupBefore(QWidget* widget, QAction* item)
{
    const QList<QAction*> actions = widget->actions();
    const auto at = actions.indexOf(item);
    // indexOf gives -1 for an absent item and 0 for the first one. Both fail at > 0, so the index
    // at - 1 is read only when it exists.
    return at > 0 && actions[at - 1]->isSeparator();
}

int SeparatorCount(QWidget* widget)
{
    int count = 0;
    // isSeparator() is a bool and adds 0 or 1.
    for (const QAction* action : widget->actions())
        count += action->isSeparator();
    return count;
}

// Looks among visible windows only, so a hidden window of the same name does not count as open.
QWidget* TopLevel(const QString& name)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == name && widget->isVisible())
            return widget;
    return nullptr;
}

// Matches the name kept in the user data or the text shown, first row first. That is how "Format"
// finds the bar whose caption is "Formatting".
QListWidgetItem* Entry(QListWidget* list, const QString& text)
{
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->data(Qt::UserRole).toString() == text || list->item(row)->text() == text)
            return list->item(row);
    return nullptr;
}

} // namespace

// Adds nothing to its base. Each test builds its own TWindow, so items, bars and logs do not pass
// from one test to the next.
class BarManager : public TempFoldersTest
{
};

// Goes from the row's fields on the QAction, through the text and shortcut each key owner gives,
// to real key presses in a focused window.
TEST_F(BarManager, ItemsCarryTheirRowAndTheirKeysGoToTheirOwners)
{
    TWindow w;
    QAction* item = w.Bars.Item("FileNew");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->objectName(), "FileNew");
    EXPECT_EQ(item->parent(), &w.Window);
    // A window shortcut works only for an action that has been added to a widget. Being on the
    // window itself keeps the key alive whatever the bars and menus show.
    EXPECT_TRUE(w.Window.actions().contains(item));
    EXPECT_EQ(item->property("tag").toInt(), 63);
    EXPECT_EQ(item->property("helpContext").toInt(), 1001);
    EXPECT_FALSE(item->icon().isNull());
    EXPECT_EQ(w.Bars.ItemNames("Edit"), QStringList({"Paste", "PastePlain", "Search"}));
    EXPECT_STREQ(w.Bars.ItemDef("Paste")->DropDown, "PastePopup");

    // Menus show every key; only action-owned keys are bound.
    const struct
    {
        const char* Item;
        const char* Text;
        QKeySequence Shortcut;
    } cases[] = {
        {"FileNew", "&New", QKeySequence("Ctrl+N")},
        {"FileSave", "&Save\tCtrl+S", {}},
        {"Paste", "&Paste\tCtrl+V", {}},
        {"Bold", "Bold            Ctrl+B", {}},
        {"Wrap", "&Wrap", {}},
    };
    // Text after a tab is what Qt menus draw in the key column, so FileSave shows Ctrl+S while its
    // shortcut stays empty. FileNew needs no tab, as Qt draws a bound shortcut by itself. Bold
    // carries the key inside its caption, and nothing is appended.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Item);
        EXPECT_EQ(w.Bars.Item(c.Item)->text(), c.Text);
        EXPECT_EQ(w.Bars.Item(c.Item)->shortcut(), c.Shortcut);
    }
    EXPECT_EQ(item->shortcutContext(), Qt::WindowShortcut);

    // The keys as the user presses them, with the focus on some other widget.
    auto* field = new QLineEdit(&w.Window);
    w.Window.setCentralWidget(field);
    w.Window.show();
    w.Window.activateWindow();
    // Window shortcuts fire only in the active window, so the test stops here if activation fails
    // instead of blaming the keys below.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.Window));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_B, Qt::ControlModifier);
    // All three items have handlers, so the absence of FileSave and Bold shows that their keys
    // reached no action.
    EXPECT_EQ(w.Log, QStringList({"hook FileNew", "cmd FileNew"}));
}

// Clicks by three routes: the manager's Click, the action's trigger and a bar's button. The same
// hook and command pair each time means the dispatch hangs on the action, not on Click.
TEST_F(BarManager, AClickRunsTheHookBeforeTheCommand)
{
    TWindow w;
    w.Bars.Click("FileNew");
    w.Bars.Item("FileSave")->trigger(); // as a menu does
    ButtonOf(w.Bars.Bar("Standard"), "Wrap")->click(); // as a tool bar does
    EXPECT_EQ(w.Log, QStringList({"hook FileNew", "cmd FileNew", "hook FileSave", "cmd FileSave", "hook Wrap",
                                  "cmd Wrap"}));

    // A toggle has changed before anything sees the click.
    bool downSeen = true;
    w.Bars.OnClickItem = [&](QAction* item) { downSeen = item->isChecked(); };
    // Wrap starts down, the button click above put it up, and this one puts it down again, so the
    // hook must read it as checked.
    w.Bars.Click("Wrap");
    EXPECT_TRUE(downSeen);
    EXPECT_TRUE(w.Bars.IsDown("Wrap"));

    // Disabled and unknown items do nothing; a new handler replaces the old.
    w.Log.clear();
    // With the hook gone, the log can only receive what the commands write.
    w.Bars.OnClickItem = nullptr;
    w.Bars.Click("Locked");
    w.Bars.Click("NoSuchItem");
    w.Bars.SetItemHandler("FileNew", [&](QAction*) { w.Log << "second"; });
    w.Bars.Click("FileNew");
    EXPECT_EQ(w.Log, QStringList({"second"}));

    // A failing command stays inside the slot; the handler may replace itself.
    w.Bars.SetItemHandler("FileNew", [](QAction*) { throw std::runtime_error("broken"); });
    // Qt does not support exceptions that leave a slot through signal delivery, so the manager has
    // to catch them before control returns to Qt.
    EXPECT_NO_THROW(w.Bars.Click("FileNew"));
    // The lambda drops its own registration and then still uses its captured w. The function being
    // run must therefore stay alive until it returns, even though it is no longer the registered
    // one.
    w.Bars.SetItemHandler("FileSave", [&](QAction*) {
        w.Bars.SetItemHandler("FileSave", nullptr);
        w.Log << "once";
    });
    w.Bars.Click("FileSave");
    w.Bars.Click("FileSave");
    // "second" is left from the earlier click. "once" appears a single time because the second
    // click on FileSave finds no handler.
    EXPECT_EQ(w.Log, QStringList({"second", "once"}));
}

TEST_F(BarManager, TogglesAndGroupsKeepTheirDownState)
{
    const struct
    {
        // Shown by SCOPED_TRACE, so a failure tells which row it came from. Clicks run in order;
        // Down and Up list only the items the case is about.
        const char* Case;
        QStringList Clicks;
        QStringList Down;
        QStringList Up;
    } cases[] = {
        {"a toggle", {"Wrap"}, {}, {"Wrap"}},
        {"a toggle twice", {"Wrap", "Wrap"}, {"Wrap"}, {}},
        {"exclusive", {"ViewText"}, {"ViewText"}, {"ViewHex"}},
        {"exclusive, the down one again", {"ViewHex"}, {"ViewHex"}, {"ViewText"}},
        {"all up allowed", {"PanelLeft"}, {"PanelLeft"}, {"PanelRight"}},
        {"all up allowed, up again", {"PanelLeft", "PanelLeft"}, {}, {"PanelLeft", "PanelRight"}},
        {"all up allowed, the other", {"PanelLeft", "PanelRight"}, {"PanelRight"}, {"PanelLeft"}},
        {"a one-item group stays down", {"Capture", "Capture"}, {"Capture"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // A new window for each case, because clicks change the down state and the cases count on
        // the start state. For example, "a toggle" expects Wrap to go up since its row has bfDown.
        TWindow w;
        for (const QString& name : c.Clicks)
            w.Bars.Click(name);
        // Group 2 has bfAllUp on PanelLeft, so its second click leaves both panels up. Group 3
        // lacks the flag, so a second click on Capture keeps it down.
        for (const QString& name : c.Down)
            EXPECT_TRUE(w.Bars.IsDown(name)) << qPrintable(name);
        for (const QString& name : c.Up)
            EXPECT_FALSE(w.Bars.IsDown(name)) << qPrintable(name);
    }

    // A command may still put the one item of a group up.
    TWindow w;
    // Puts Capture down first. A click could not raise it again, as the table above shows, so the
    // SetDown that follows has to get round the click rule.
    w.Bars.Click("Capture");
    ASSERT_TRUE(w.Bars.SetDown("Capture", false));
    EXPECT_FALSE(w.Bars.IsDown("Capture"));
    // Setting by name keeps the group exclusive as well: ViewHex, down by design, goes up without
    // being named.
    EXPECT_TRUE(w.Bars.SetDown("ViewText", true));
    EXPECT_FALSE(w.Bars.IsDown("ViewHex"));
}

// Runs the same calls over items, popups and ordinary widgets, since callers use one set of names
// for all of them. Setters report by their result whether the name could take the change.
TEST_F(BarManager, NamedControlsAnswerByName)
{
    TWindow w;
    auto* button = new QPushButton("Ins", &w.Window);
    // The object name is what the manager's calls look the control up by, so it is set before the
    // control is registered.
    button->setObjectName("StatusInsert");
    // Qt ignores setChecked on a button that is not checkable, so SetDown could not work on this
    // one without it.
    button->setCheckable(true);
    auto* label = new QLabel("Ln 1", &w.Window);
    label->setObjectName("StatusLine");
    auto* progress = new QProgressBar(&w.Window);
    progress->setObjectName("StatusProgress");
    // The casts give the braced list a single element type; three different pointer types would
    // not compile here.
    for (QWidget* control : {static_cast<QWidget*>(button), static_cast<QWidget*>(label),
                             static_cast<QWidget*>(progress)})
        w.Bars.RegisterControl(control);

    // The window is never shown: visibility is each control's own.
    for (const char* name : {"FileNew", "PastePopup", "FileMenu", "StatusInsert", "StatusLine", "StatusProgress"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(w.Bars.Exists(name));
        // QWidget::isVisible is false for a child of a window that is not shown, so the answer has
        // to come from the control's own hidden state.
        EXPECT_TRUE(w.Bars.IsVisible(name));
        EXPECT_TRUE(w.Bars.SetVisible(name, false));
        EXPECT_FALSE(w.Bars.IsVisible(name));
        EXPECT_TRUE(w.Bars.SetVisible(name, true));
        EXPECT_TRUE(w.Bars.IsVisible(name));
        // Visibility is put back above, but these names stay disabled and keep "a hint", which the
        // check on PastePopup after the loop reads.
        EXPECT_TRUE(w.Bars.SetEnabled(name, false));
        EXPECT_FALSE(w.Bars.IsEnabled(name));
        EXPECT_TRUE(w.Bars.SetHint(name, "a hint"));
        EXPECT_EQ(w.Bars.Hint(name), "a hint");
    }
    // Secret and Locked take these states from bfHidden and bfDisabled in their rows; the loop
    // above does not touch them.
    EXPECT_FALSE(w.Bars.IsVisible("Secret"));
    EXPECT_FALSE(w.Bars.IsEnabled("Locked"));
    EXPECT_TRUE(w.Bars.Popup("PastePopup")->menuAction()->toolTip() == "a hint");

    // An item hidden by name leaves every bar that shows it, its button too.
    w.Bars.SetVisible("Paste", false);
    w.Bars.SetVisible("FileNew", false);
    w.Bars.Bar("Standard")->show();
    // The buttons are now asked through QWidget::isVisible, which needs the window and the bar on
    // screen.
    w.Window.show();
    EXPECT_FALSE(ButtonOf(w.Bars.Bar("Standard"), "Paste")->isVisible());
    EXPECT_FALSE(ButtonOf(w.Bars.Bar("Standard"), "FileNew")->isVisible());
    EXPECT_TRUE(ButtonOf(w.Bars.Bar("Standard"), "FileSave")->isVisible());
    w.Window.hide();

    EXPECT_TRUE(w.Bars.SetDown("StatusInsert", true));
    EXPECT_TRUE(w.Bars.IsDown("StatusInsert"));
    EXPECT_TRUE(button->isChecked());
    // A label has no down state, so the answer is false although the name is known.
    EXPECT_FALSE(w.Bars.IsDown("StatusLine"));

    // Captions: a filter-owned key stays shown; a hint taken from the caption follows it.
    EXPECT_TRUE(w.Bars.SetCaption("FileSave", "Save &All"));
    // The caption is read back without the key, while the action's text carries it after a tab.
    // Code that needs the plain caption must therefore not use the action's text.
    EXPECT_EQ(w.Bars.Caption("FileSave"), "Save &All");
    EXPECT_EQ(w.Bars.Item("FileSave")->text(), "Save &All\tCtrl+S");
    // FileSave's row gives its own hint, so a new caption leaves it alone. Wrap's row has none:
    // its hint is the caption without the mnemonic mark, "Word &wrap" giving "Word wrap", and the
    // tool tip follows.
    EXPECT_EQ(w.Bars.Hint("FileSave"), "Save the document");
    EXPECT_TRUE(w.Bars.SetCaption("Wrap", "Word &wrap"));
    EXPECT_EQ(w.Bars.Hint("Wrap"), "Word wrap");
    EXPECT_EQ(w.Bars.Item("Wrap")->toolTip(), "Word wrap");
    EXPECT_TRUE(w.Bars.SetCaption("PastePopup", "Paste special"));
    EXPECT_EQ(w.Bars.Popup("PastePopup")->title(), "Paste special");
    EXPECT_TRUE(w.Bars.SetCaption("StatusInsert", "Ovr"));
    EXPECT_EQ(button->text(), "Ovr");
    EXPECT_TRUE(w.Bars.SetCaption("StatusLine", "Ln 9"));
    EXPECT_EQ(w.Bars.Caption("StatusLine"), "Ln 9");
    // The progress bar takes visibility, enabling and hints but no caption, and the call says so
    // by returning false. SetGlyph below refuses it likewise.
    EXPECT_FALSE(w.Bars.SetCaption("StatusProgress", "x"));

    QPixmap picture(8, 8);
    picture.fill(Qt::green);
    EXPECT_TRUE(w.Bars.SetGlyph("Capture", QIcon(picture)));
    EXPECT_FALSE(w.Bars.Item("Capture")->icon().isNull());
    EXPECT_TRUE(w.Bars.SetGlyph("StatusInsert", QIcon(picture)));
    EXPECT_FALSE(w.Bars.SetGlyph("StatusProgress", QIcon(picture)));

    // Unknown names, and a control that has gone, answer nothing.
    delete label;
    // The deleted label must be dropped from the lookup, or StatusLine would lead to a freed
    // widget. A failed lookup makes every setter return false and the text getters return an empty
    // string, so callers need no check of their own.
    for (const char* name : {"NoSuchName", "StatusLine", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(w.Bars.Exists(name));
        EXPECT_FALSE(w.Bars.SetEnabled(name, true));
        EXPECT_FALSE(w.Bars.IsEnabled(name));
        EXPECT_FALSE(w.Bars.SetVisible(name, true));
        EXPECT_FALSE(w.Bars.IsVisible(name));
        EXPECT_FALSE(w.Bars.SetDown(name, true));
        EXPECT_FALSE(w.Bars.IsDown(name));
        EXPECT_FALSE(w.Bars.SetCaption(name, "x"));
        EXPECT_EQ(w.Bars.Caption(name), QString());
        EXPECT_FALSE(w.Bars.SetHint(name, "x"));
        EXPECT_EQ(w.Bars.Hint(name), QString());
        EXPECT_FALSE(w.Bars.SetGlyph(name, QIcon()));
    }
}

// Tests the text builder alone first, then how items choose between a screen tip and their hint.
TEST_F(BarManager, ScreenTipsAreRichToolTips)
{
    // The caption, the key and both texts arrive as plain text. Markup characters must be escaped,
    // so <all> becomes &lt;all&gt;, and a newline turns into <br>.
    const QString full = TBarManager::ScreenTipText("Save <all>", "Ctrl+S", "Writes every\ndocument.", "F1 & more");
    // Qt decides by this same test whether a tool tip is drawn as rich text; if it failed, the
    // user would see the tags.
    EXPECT_TRUE(Qt::mightBeRichText(full));
    const auto header = full.indexOf("<b>Save &lt;all&gt; (Ctrl+S)</b>");
    const auto description = full.indexOf("Writes every<br>document.");
    const auto footer = full.indexOf("<b>F1 &amp; more</b>");
    // The positions are asserted, not just expected, because the slices below are cut with them
    // and a -1 would make those counts meaningless.
    ASSERT_GE(header, 0);
    ASSERT_GT(description, header);
    ASSERT_GT(footer, description);
    // Each slice ends where a part begins, so the colour found in it belongs to the part that
    // follows: #4C4C4C for the header and footer, #484848 for the description.
    EXPECT_EQ(full.left(header).count("color:#4C4C4C"), 1);
    EXPECT_EQ(full.mid(header, description - header).count("color:#484848"), 1);
    EXPECT_EQ(full.mid(description, footer - description).count("color:#4C4C4C"), 1);

    // An empty key leaves out the brackets, and a null description or footer leaves out its whole
    // paragraph, so one <p remains.
    const QString bare = TBarManager::ScreenTipText("Save", {}, nullptr, nullptr);
    EXPECT_TRUE(bare.contains("<b>Save</b>"));
    EXPECT_FALSE(bare.contains("#484848"));
    EXPECT_EQ(bare.count("<p"), 1);

    TWindow w;
    // Bold names BoldTip, but a name in a row is not a tip; only NewTip has been added so far.
    EXPECT_EQ(w.Bars.ScreenTipCount(), 1);
    // The caption "&New" enters the tip as "New", without the mnemonic mark.
    EXPECT_EQ(w.Bars.Item("FileNew")->toolTip(),
              TBarManager::ScreenTipText("New", "Ctrl+N", "Makes a new document.", "Press F1 for more help."));
    // Without a tip, the tool tip is the hint.
    EXPECT_EQ(w.Bars.Item("FileSave")->toolTip(), "Save the document");
    // A tip added after its item reaches it.
    EXPECT_EQ(w.Bars.Item("Bold")->toolTip(), "Bold            Ctrl+B");
    w.Bars.AddScreenTip({"BoldTip", "Makes the selection bold.", nullptr});
    EXPECT_EQ(w.Bars.Item("Bold")->toolTip(),
              TBarManager::ScreenTipText("Bold            Ctrl+B", "Ctrl+B", "Makes the selection bold.", nullptr));
    // Tips are numbered in the order they were added, so the new one comes after NewTip at 0.
    EXPECT_STREQ(w.Bars.ScreenTip(1).Name, "BoldTip");
}

TEST_F(BarManager, ADropDownItemIsASplitButtonOnABarAndAPlainItemInAMenu)
{
    TWindow w;
    QToolBar* standard = w.Bars.Bar("Standard");
    ASSERT_TRUE(standard);
    EXPECT_EQ(w.Bars.BarItemNames("Standard"), QStringList({"FileNew", "FileSave", "Paste", "Wrap", "FileMenu"}));

    QToolButton* paste = ButtonOf(standard, "Paste");
    ASSERT_TRUE(paste);
    // In this mode the arrow opens the menu and the rest of the button runs the command. The
    // button's default action is the item itself, which is why the click below logs both hook and
    // command.
    EXPECT_EQ(paste->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(paste->menu(), w.Bars.Popup("PastePopup"));
    EXPECT_EQ(paste->defaultAction(), w.Bars.Item("Paste"));
    paste->click();
    EXPECT_EQ(w.Log, QStringList({"hook Paste", "cmd Paste"}));

    // In a menu the same action is a plain item, not a submenu.
    EXPECT_EQ(w.Bars.Item("Paste")->menu(), nullptr);
    // One action serves both places. If the popup were attached to the action rather than to the
    // bar's button, this menu would show Paste as a submenu and lose its command.
    EXPECT_TRUE(w.Bars.Popup("FileMenu")->actions().contains(w.Bars.Item("Paste")));

    // A SubItem opens its popup: at once on a tool bar, as a submenu elsewhere.
    QToolButton* file = ButtonOf(standard, "FileMenu");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(file->defaultAction()->menu(), w.Bars.Popup("FileMenu"));
    // A SubItem has no separate action: looking it up as an item gives its popup's menu action, so
    // a change by either route reaches the same object.
    EXPECT_EQ(w.Bars.Item("FileMenu"), w.Bars.Popup("FileMenu")->menuAction());
    EXPECT_EQ(w.Window.menuBar(), w.Bars.MainMenu());
    EXPECT_EQ(w.Bars.BarItemNames("MainMenu"), QStringList({"FileMenu", "ViewMenu"}));
    EXPECT_EQ(w.Bars.MainMenu()->actions().first()->menu(), w.Bars.Popup("FileMenu"));
    // Bar answers for tool bars only. The menu bar is reached through MainMenu, although
    // BarItemNames accepts its name.
    EXPECT_EQ(w.Bars.Bar("MainMenu"), nullptr);
    EXPECT_EQ(w.Bars.Popup("FileMenu")->title(), "&File");

    // A group mark is a separator before the item.
    EXPECT_TRUE(GroupBefore(standard, LinkAction(standard, "Paste")));
    EXPECT_FALSE(GroupBefore(standard, LinkAction(standard, "Wrap")));
}

TEST_F(BarManager, PopupsHoldTheirLinksAndRunTheirHooks)
{
    TWindow w;
    // TWindow calls AddPopup for PastePopup only. The two menus come first because adding a
    // SubItem makes its popup at once, and the items were added earlier.
    EXPECT_EQ(w.Bars.PopupNames(), QStringList({"FileMenu", "ViewMenu", "PastePopup"}));
    EXPECT_EQ(w.Bars.PopupItemNames("FileMenu"), QStringList({"FileNew", "FileSave", "Paste", "Search", "Locked",
                                                              "Secret"}));
    EXPECT_TRUE(GroupBefore(w.Bars.Popup("FileMenu"), w.Bars.Item("Paste")));

    // An edit item is a line edit inside the menu.
    QLineEdit* edit = w.Bars.EditOf("Search");
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->width(), 120);
    // The item is itself the widget action that holds the line edit, so EditOf and the action must
    // lead to the same widget.
    auto* holder = qobject_cast<QWidgetAction*>(w.Bars.Item("Search"));
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->defaultWidget(), edit);
    EXPECT_EQ(w.Bars.EditOf("FileNew"), nullptr);

    // New links replace the old ones, unknown names are left out.
    w.Bars.SetPopupLinks("FileMenu", {{"FileSave"}, {"NoSuchItem"}, {"ViewMenu", true}});
    EXPECT_EQ(w.Bars.PopupItemNames("FileMenu"), QStringList({"FileSave", "ViewMenu"}));
    // The old mark before Paste went with the old links, and the one counted here is the new mark
    // before ViewMenu.
    EXPECT_EQ(SeparatorCount(w.Bars.Popup("FileMenu")), 1);
    // Clearing a popup must not delete the actions it showed; the window owns them and the bars
    // still use them.
    EXPECT_EQ(w.Bars.Item("FileNew")->parent(), &w.Window); // still there

    QStringList hooks;
    w.Bars.SetOpenHook("ViewMenu", [&](QMenu* menu) { hooks << "open " + menu->objectName(); });
    w.Bars.SetCloseHook("ViewMenu", [&](QMenu* menu) { hooks << "close " + menu->objectName(); });
    QMenu* view = w.Bars.Popup("ViewMenu");
    // popup returns at once, unlike exec, so the test can hide the menu itself and both hooks have
    // run before the check.
    view->popup(QPoint(10, 10));
    view->hide();
    EXPECT_EQ(hooks, QStringList({"open ViewMenu", "close ViewMenu"}));

    // Repeated and empty names throw at set-up, while unknown names in later calls just return
    // false. AddPopup("FileMenu") fails because its SubItem has already made that popup.
    EXPECT_THROW(w.Bars.AddPopup("PastePopup"), std::logic_error);
    EXPECT_THROW(w.Bars.AddPopup("FileMenu"), std::logic_error);
    EXPECT_THROW(w.Bars.AddItem({.Name = "FileNew"}), std::logic_error);
    EXPECT_THROW(w.Bars.AddItem({.Name = ""}), std::logic_error);
}

// A menu's shortcut hook runs for the keys bound to the items it shows, in
// its submenus too and whether or not the item is enabled, and for no other
// key; while a menu is open, not at all.
TEST_F(BarManager, AShortcutHookRunsForTheKeysOfItsMenusItemsOnly)
{
    TWindow w;
    // Disabled on purpose: Qt would not trigger this action for its key, but the hook still has to
    // run.
    w.Bars.AddItem({.Name = "Zoom", .Category = "View", .Caption = "Zoom", .Shortcut = "Ctrl+Shift+Z",
                    .KeyOwner = Action, .Flags = bfDisabled});
    w.Bars.AddItem({.Name = "Elsewhere", .Category = "View", .Caption = "Elsewhere", .Shortcut = "Ctrl+E",
                    .KeyOwner = Action});
    w.Bars.SetPopupLinks("ViewMenu", {{"Wrap"}, {"Zoom"}});
    // Puts ViewMenu, and Zoom with it, inside FileMenu. Elsewhere is linked nowhere, so its bound
    // key belongs to no menu of the hook.
    w.Bars.SetPopupLinks("FileMenu", {{"FileNew"}, {"FileSave"}, {"Bold"}, {"ViewMenu"}});
    int runs = 0;
    w.Bars.SetShortcutHook("FileMenu", [&] { ++runs; });
    const struct
    {
        const char* Key;
        int Runs;
    } cases[] = {
        {"Ctrl+N", 1}, // its own item
        {"Ctrl+Shift+Z", 1}, // a submenu's item, disabled
        {"Ctrl+S", 0}, // the key filter's key: no action binds it
        {"Ctrl+B", 0}, // shown in the caption only
        {"Ctrl+E", 0}, // an item of no menu of the hook
        {"N", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key);
        runs = 0;
        // Read as portable text so that "Ctrl" and "Shift" mean the same in every language
        // setting.
        w.Bars.BeforeShortcut(QKeySequence::fromString(QString::fromLatin1(c.Key), QKeySequence::PortableText));
        EXPECT_EQ(runs, c.Runs);
    }

    QMenu* file = w.Bars.Popup("FileMenu");
    file->popup(QPoint(10, 10));
    // Reset once the menu is open, so that only the BeforeShortcut call below can count. Ctrl+N
    // gave 1 with the menu closed and must give 0 now.
    runs = 0;
    w.Bars.BeforeShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_EQ(runs, 0);
    file->hide();
}

TEST_F(BarManager, ItemsGoOnAndOffToolBarsAndTheMenuBar)
{
    TWindow w;
    QToolBar* standard = w.Bars.Bar("Standard");
    // Taken as a base because the design already has a mark before Paste; the later checks compare
    // with it instead of a fixed number.
    const int separators = SeparatorCount(standard);
    ASSERT_TRUE(w.Bars.AddItemToBar("Standard", "Bold", 1, true));
    EXPECT_EQ(w.Bars.BarItemNames("Standard"),
              QStringList({"FileNew", "Bold", "FileSave", "Paste", "Wrap", "FileMenu"}));
    EXPECT_TRUE(GroupBefore(standard, w.Bars.Item("Bold")));
    // Put on again, it moves; taken off, its group mark goes with it.
    ASSERT_TRUE(w.Bars.AddItemToBar("Standard", "Bold"));
    // Without a position the item goes to the end. It appears once, not twice, and the mark it had
    // at position 1 is gone, which brings the separator count back to the base.
    EXPECT_EQ(w.Bars.BarItemNames("Standard").last(), "Bold");
    EXPECT_EQ(SeparatorCount(standard), separators);
    ASSERT_TRUE(w.Bars.RemoveItemFromBar("Standard", "Paste"));
    EXPECT_EQ(SeparatorCount(standard), separators - 1);
    // Taking off an item that is not on the bar reports false and changes nothing.
    EXPECT_FALSE(w.Bars.RemoveItemFromBar("Standard", "Paste"));

    // Positions work on the menu bar as on a tool bar: 1 puts Wrap between FileMenu and ViewMenu.
    ASSERT_TRUE(w.Bars.AddItemToBar("MainMenu", "Wrap", 1));
    EXPECT_EQ(w.Bars.BarItemNames("MainMenu"), QStringList({"FileMenu", "Wrap", "ViewMenu"}));
    EXPECT_TRUE(w.Bars.MainMenu()->actions().contains(w.Bars.Item("Wrap")));
    EXPECT_TRUE(w.Bars.RemoveItemFromBar("MainMenu", "Wrap"));
    EXPECT_FALSE(w.Bars.AddItemToBar("NoSuchBar", "Wrap"));
    EXPECT_FALSE(w.Bars.AddItemToBar("Standard", "NoSuchItem"));

    // An item no design shows appears once the user puts it on a bar.
    EXPECT_FALSE(w.Bars.IsVisible("Extra"));
    // Putting the item on a bar lifts its bfNeverShown state, so no SetVisible call is needed.
    ASSERT_TRUE(w.Bars.AddItemToBar("Format", "Extra", 0));
    EXPECT_TRUE(w.Bars.IsVisible("Extra"));

    // A bar made at run time, freed and made again, keeps what the user did to it.
    w.Bars.AddBar(&w.Window, SplitBar(false));
    ASSERT_TRUE(w.Bars.Bar("Split"));
    EXPECT_EQ(w.Window.toolBarArea(w.Bars.Bar("Split")), Qt::BottomToolBarArea);
    w.Bars.AddItemToBar("Split", "Capture", 0);
    w.Bars.Bar("Split")->hide();
    // No layout is saved in this test, so the manager must keep the bar's items and hidden state
    // itself while the bar is gone. The design has PanelLeft and PanelRight; Capture at 0 comes
    // back in front of them.
    w.Bars.RemoveBar("Split");
    EXPECT_EQ(w.Bars.Bar("Split"), nullptr);
    EXPECT_FALSE(w.Bars.BarNames().contains("Split"));
    w.Bars.AddBar(&w.Window, SplitBar(false));
    EXPECT_EQ(w.Bars.BarItemNames("Split"), QStringList({"Capture", "PanelLeft", "PanelRight"}));
    EXPECT_TRUE(w.Bars.Bar("Split")->isHidden());
    EXPECT_EQ(w.Bars.BarNames(), QStringList({"MainMenu", "Standard", "Format", "Split"}));
    EXPECT_EQ(w.Bars.BarCaption("Split"), "Split Bar");
    EXPECT_EQ(w.Bars.Bar("Split")->windowTitle(), "Split Bar");
}

TEST_F(BarManager, TheLayoutComesBackInANewWindow)
{
    {
        // This window is destroyed at the end of the block, so the second one can learn of the
        // changes only from the registry.
        TWindow w;
        EXPECT_FALSE(w.Bars.LoadLayout(&w.Window)); // nothing stored yet
        // Known to this window alone. It is saved on Standard at position 0, and the second
        // window, which has no such item, must skip it and keep the rest.
        w.Bars.AddItem({.Name = "Gone", .Caption = "Gone"});
        w.Bars.AddBar(&w.Window, SplitBar(true));
        // Asserted because the last check of the test means something only if the bar was floating
        // when it was saved.
        ASSERT_TRUE(w.Bars.Bar("Split")->isFloating());
        w.Bars.RemoveItemFromBar("Split", "PanelLeft");
        w.Bars.AddItemToBar("Split", "Capture");
        w.Bars.RemoveItemFromBar("Standard", "Paste");
        w.Bars.AddItemToBar("Standard", "Gone", 0);
        w.Bars.AddItemToBar("Format", "Paste", 1, true);
        w.Bars.AddItemToBar("MainMenu", "Wrap");
        // Adding a bar the window already has moves it to the given area.
        w.Window.addToolBar(Qt::LeftToolBarArea, w.Bars.Bar("Format"));
        w.Bars.Bar("Format")->hide();
        w.Bars.RegistryPath = kLayoutPath;
        // Setting the path is not enough: SaveLayout refuses until StoreInRegistry is on, and the
        // next line checks that no key was made.
        EXPECT_FALSE(w.Bars.SaveLayout(&w.Window)); // not while the store is off
        EXPECT_FALSE(TRegistry().KeyExists(kLayoutPath));
        w.Bars.StoreInRegistry = true;
        ASSERT_TRUE(w.Bars.SaveLayout(&w.Window));
    }
    TWindow w;
    w.Bars.RegistryPath = kLayoutPath;
    // The switch is not set on this window, so it governs saving, and loading needs only the path.
    ASSERT_TRUE(w.Bars.LoadLayout(&w.Window));
    EXPECT_EQ(w.Bars.BarItemNames("Standard"), QStringList({"FileNew", "FileSave", "Wrap", "FileMenu"}));
    EXPECT_EQ(w.Bars.BarItemNames("Format"), QStringList({"Bold", "Paste", "ViewText", "ViewHex"}));
    EXPECT_TRUE(GroupBefore(w.Bars.Bar("Format"), LinkAction(w.Bars.Bar("Format"), "Paste")));
    // A loaded Paste must be built as a split button again, as on the bar it was designed for.
    EXPECT_EQ(ButtonOf(w.Bars.Bar("Format"), "Paste")->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(w.Bars.BarItemNames("MainMenu"), QStringList({"FileMenu", "ViewMenu", "Wrap"}));
    EXPECT_TRUE(w.Bars.Bar("Format")->isHidden());
    EXPECT_FALSE(w.Bars.Bar("Standard")->isHidden());
    EXPECT_EQ(w.Window.toolBarArea(w.Bars.Bar("Format")), Qt::LeftToolBarArea);

    // Made after the load, the run-time bar takes its stored items and place.
    w.Bars.AddBar(&w.Window, SplitBar(false));
    // The design gives PanelLeft and PanelRight, docked. The stored state had PanelLeft removed
    // and Capture added while floating, and it wins over the design.
    EXPECT_EQ(w.Bars.BarItemNames("Split"), QStringList({"PanelRight", "Capture"}));
    EXPECT_TRUE(w.Bars.Bar("Split")->isFloating());
}

// Each case writes a good layout, spoils one thing and loads it. The result is all or nothing for
// the bar: either the stored state or the untouched design.
TEST_F(BarManager, ADamagedStoredLayoutLeavesTheDesign)
{
    const struct
    {
        const char* Case;
        std::function<void(TRegistry&)> Damage; // on the Standard key; the layout key is its parent
        // Both what LoadLayout must return and whether Standard must follow the store.
        bool Applied;
    } cases[] = {
        {"intact", [](TRegistry&) {}, true},
        {"an area of another type", [](TRegistry& reg) { reg.WriteString("Area", "top"); }, false},
        {"an area out of range", [](TRegistry& reg) { reg.WriteInteger("Area", 3); }, false},
        {"a huge count", [](TRegistry& reg) { reg.WriteInteger("ItemCount", 1 << 30); }, false},
        {"a negative count", [](TRegistry& reg) { reg.WriteInteger("ItemCount", -1); }, false},
        {"an item missing", [](TRegistry& reg) { reg.WriteInteger("ItemCount", 3); }, false},
        {"a group mark of another type", [](TRegistry& reg) { reg.WriteString("Group0", "yes"); }, false},
        {"visibility missing", [](TRegistry& reg) { reg.DeleteValue("Visible"); }, false},
        {"another version",
         [](TRegistry& reg) {
             // Opens the parent key through a second object, since the one passed in stands on the
             // Standard key.
             TRegistry layout;
             layout.OpenKey(kLayoutPath, false);
             layout.WriteInteger("LayoutVersion", 99);
         },
         false},
        {"a damaged window state",
         [](TRegistry&) {
             TRegistry layout;
             layout.OpenKey(kLayoutPath, false);
             // The length is given because the data begins with a zero byte and would otherwise be
             // cut to nothing. This case still applies: the bar's own values are good, and the
             // window state is not needed for them.
             layout.WriteBinary("WindowState", QByteArray("\x00\x00\x00\xff garbage", 12));
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // Clears what the case before it left, so that its damage cannot decide this one.
        TRegistry().DeleteKey(kLayoutPath);
        {
            TRegistry reg;
            ASSERT_TRUE(reg.OpenKey(kLayoutPath, true));
            reg.WriteInteger("LayoutVersion", 1);
            ASSERT_TRUE(reg.OpenKey(kLayoutPath + "Standard", true));
            reg.WriteInteger("ItemCount", 2);
            reg.WriteString("Item0", "Wrap");
            // Names an item no window has. An unknown item is skipped and leaves just Wrap, unlike
            // an ItemCount of 3, where Item2 has no value at all and the layout is refused.
            reg.WriteString("Item1", "Gone");
            reg.WriteBool("Visible", false);
            reg.WriteInteger("Area", Qt::BottomToolBarArea);
            reg.WriteBool("BreakBefore", false);
            reg.WriteBool("Floating", false);
            // Runs after the good values are written, so it overwrites or deletes just what the
            // case is about.
            c.Damage(reg);
        }
        TWindow w;
        w.Bars.RegistryPath = kLayoutPath;
        EXPECT_EQ(w.Bars.LoadLayout(&w.Window), c.Applied);
        if (c.Applied) {
            EXPECT_EQ(w.Bars.BarItemNames("Standard"), QStringList({"Wrap"}));
            EXPECT_TRUE(w.Bars.Bar("Standard")->isHidden());
            EXPECT_EQ(w.Window.toolBarArea(w.Bars.Bar("Standard")), Qt::BottomToolBarArea);
        } else {
            // Also shows that nothing was applied halfway: the stored state says hidden and at the
            // bottom, yet the bar is shown at the top with its designed items.
            EXPECT_EQ(w.Bars.BarItemNames("Standard"),
                      QStringList({"FileNew", "FileSave", "Paste", "Wrap", "FileMenu"}));
            EXPECT_FALSE(w.Bars.Bar("Standard")->isHidden());
            EXPECT_EQ(w.Window.toolBarArea(w.Bars.Bar("Standard")), Qt::TopToolBarArea);
        }
    }
}

TEST_F(BarManager, TheCustomizeDialogPutsItemsOnBarsAndHidesBars)
{
    TWindow w;
    QStringList added;
    int closed = 0;
    w.Bars.OnItemAddedToBar = [&](const QString& bar, const QString& item) { added << bar + ":" + item; };
    w.Bars.OnHideCustomizingForm = [&] { ++closed; };

    // A failed ASSERT in the lambda leaves only the lambda, so this flag tells the test whether
    // the steps ran to their end.
    bool driven = false;
    // Queued before the dialog opens, because ShowCustomizeDialog does not return until it closes.
    // The timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(TopLevel("BarCustomizeDialog"));
        if (!dialog) {
            // Closes whatever window is modal instead, or ShowCustomizeDialog would wait forever.
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
            FAIL() << "no customisation dialog";
        }
        // Whatever fails below, the dialog closes and the test goes on.
        std::unique_ptr<QDialog, void (*)(QDialog*)> closer(dialog, [](QDialog* d) { d->reject(); });
        auto* bars = dialog->findChild<QListWidget*>("barList");
        auto* categories = dialog->findChild<QListWidget*>("categoryList");
        auto* items = dialog->findChild<QListWidget*>("itemList");
        auto* barItems = dialog->findChild<QListWidget*>("barItemList");
        auto* add = dialog->findChild<QPushButton*>("addButton");
        auto* remove = dialog->findChild<QPushButton*>("removeButton");
        auto* close = dialog->findChild<QPushButton*>("closeButton");
        ASSERT_TRUE(bars && categories && items && barItems && add && remove && close);

        // The never-shown item, before the second item of Formatting.
        bars->setCurrentItem(Entry(bars, "Format"));
        // Bold, ViewText and ViewHex, the designed links of the bar.
        ASSERT_EQ(barItems->count(), 3);
        categories->setCurrentItem(Entry(categories, "Extras"));
        ASSERT_EQ(items->count(), 1);
        EXPECT_EQ(items->item(0)->text(), "Extra");
        items->setCurrentRow(0);
        // Row 1 is ViewText, and the add button inserts before the current row, so Extra lands
        // between Bold and ViewText.
        barItems->setCurrentRow(1);
        add->click();
        EXPECT_EQ(w.Bars.BarItemNames("Format"), QStringList({"Bold", "Extra", "ViewText", "ViewHex"}));
        EXPECT_TRUE(w.Bars.IsVisible("Extra"));
        EXPECT_EQ(barItems->count(), 4);
        // The same row stays current after the list is filled again; it now holds Extra.
        EXPECT_EQ(barItems->currentRow(), 1);

        // Items go on the menu bar too, and come off.
        bars->setCurrentItem(Entry(bars, "MainMenu"));
        categories->setCurrentItem(Entry(categories, "View"));
        items->setCurrentItem(Entry(items, "Capture"));
        // With no current row there is nothing to insert before, so Capture goes to the end.
        barItems->setCurrentRow(-1);
        add->click();
        EXPECT_EQ(w.Bars.BarItemNames("MainMenu"), QStringList({"FileMenu", "ViewMenu", "Capture"}));
        barItems->setCurrentRow(0);
        remove->click();
        EXPECT_EQ(w.Bars.BarItemNames("MainMenu"), QStringList({"ViewMenu", "Capture"}));

        // A tool bar is hidden by its check box; the menu bar has none.
        Entry(bars, "Standard")->setCheckState(Qt::Unchecked);
        EXPECT_TRUE(w.Bars.Bar("Standard")->isHidden());
        EXPECT_FALSE(Entry(bars, "MainMenu")->flags() & Qt::ItemIsUserCheckable);
        driven = true;
        // Gives up the guard first, so that the close button alone ends the dialog and the guard
        // does not reject it a second time.
        closer.release();
        close->click();
    });
    w.Bars.ShowCustomizeDialog(&w.Window);
    EXPECT_TRUE(driven);
    // Only additions are reported: removing FileMenu and hiding Standard leave no entry.
    EXPECT_EQ(added, QStringList({"Format:Extra", "MainMenu:Capture"}));
    EXPECT_EQ(closed, 1);
}

#pragma once

// The main window's menus, bars and popups as one table: every item with its
// caption, shortcut, flags and the command its click sends, the lists of the
// menus, popups and bars, the screen tips in their order and the item
// categories. TMainBindings builds them into a bar manager and carries the
// clicks out: nearly every item sends one event id with fixed arguments; the
// few that do more name a handler of their own.

#include "core/dispatch/EventIds.h"
#include "platform/ui/BarManager.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;
class QObject;
class QWidget;
class TOvEventHandler;

// Which entry point an item's command goes to.
enum class TCommandTarget : unsigned char {
    None, // the item sends nothing
    Main, // HandleEvent
    View, // HandleViewEvent
    Ext, // HandleExtensionEvent
    Search, // HandleSearchEvent
    Custom, // a handler of its own, named in the row
};

// What an item's command passes as Sender.
enum class TSenderKind : unsigned char {
    None,
    Item, // the clicked item
    Form, // the main window
    TopPanel, // the panel that holds the pages
};

// How a toggle item follows its command's result.
enum class TAfterRule : unsigned char {
    None,
    DownWhenOne, // down exactly when the command answered 1
    DownWhenZero, // down exactly when the command answered 0
};

struct TItemCommand
{
    TCommandTarget Target = TCommandTarget::None;
    TEventId Id{};
    TSenderKind Sender = TSenderKind::None;
    // The arguments that differ from the entry point's usual values. Main:
    // S, I2, I3, J1, J2; View: I1, I2, S (as S1), J1, J2; Ext: S, I1, I2, J1.
    const char* S = nullptr;
    int I1 = 0;
    int I2 = 0;
    int I3 = 0;
    int J1 = -1;
    int J2 = -1;
    TAfterRule After = TAfterRule::None;
    const char* Custom = nullptr; // the handler of a Custom command
};

struct TMainItemRow
{
    TBarItemDef Item;
    TItemCommand Command;
};

// A popup or a submenu and its entries.
struct TMainPopupRow
{
    const char* Name = "";
    std::vector<TBarLinkDef> Links;
    // Whether opening and closing it sets and clears the window's
    // MenuIsOpen (MenuOpen and MenuClosed).
    bool MenuOpen = false;
};

// The tables.
const std::vector<TMainItemRow>& MainItemRows();
const std::vector<TMainPopupRow>& MainPopupRows();
const std::vector<TBarDef>& MainBarDefs();
const std::vector<TScreenTipDef>& MainScreenTips();
QStringList MainItemCategories();
// The names of the custom handlers the rows may name.
QStringList MainCustomHandlerNames();

// The highlight level whose item is down: 1, 2, 3, or 0 when none is.
int HighlightLevelItemDown(const TBarManager& bars);

// Pastes into a widget that can paste itself (a line edit, also the one of an
// editable combo or spin box, a text box); false when it cannot.
bool PasteIntoWidget(QWidget* widget);

// The keys the application's key filter owns, as portable key-sequence text:
// no item may bind one of them as its action's shortcut.
QStringList FilterOwnedKeys();

// What the bindings need of the window around them.
struct TBindingContext
{
    TOvEventHandler* Dispatcher = nullptr;
    QWidget* Form = nullptr; // Sender "form"
    QObject* TopPanel = nullptr; // Sender "TopPanel"
    // Whether the procedure bar exists and its search box has the focus.
    std::function<bool()> ProcSearchFocused;
    // What the window does itself for some items, by name: "SearchAgain"
    // (F3's search again), "ToggleDock" (the three dock items),
    // "ShowClipboardPanel", "Minimize", "StayOnTop". An item whose action the
    // window lacks does nothing.
    std::map<QString, std::function<void(QAction* item)>> WindowActions;
};

class TMainBindings
{
public:
    // Makes every item and popup in bars; the bars themselves come with
    // BuildBars, so that a test can work on the items without a window.
    TMainBindings(TBarManager& bars, TBindingContext context);
    ~TMainBindings();

    // Makes the design bars of the table in the window.
    void BuildBars(QMainWindow* window);

    // Carries the click of an item out (the bar manager calls it after its
    // any-item hook).
    void Run(QAction* item);

    TBarManager& Bars() const { return m_bars; }
    const TBindingContext& Context() const { return m_context; }
    // The panel that is Sender "TopPanel" (made after the bindings).
    void SetTopPanel(QObject* panel) { m_context.TopPanel = panel; }
    // The row of an item; nullptr for an item of no row (those made at run time).
    const TMainItemRow* Row(const QString& item) const;

    // The custom handlers by name; the table names them.
    using THandler = std::function<void(TMainBindings&, QAction* item)>;
    const std::map<QString, THandler>& CustomHandlers() const { return m_custom; }

    // Sends an item's command as the table says and returns its result (0
    // for items without a command).
    int Send(const TItemCommand& command, QAction* item);

private:
    void MakeCustomHandlers();
    QObject* SenderFor(TSenderKind kind, QAction* item) const;

    TBarManager& m_bars;
    TBindingContext m_context;
    std::map<QString, const TMainItemRow*> m_rows;
    std::map<QString, THandler> m_custom;
};

#pragma once

// The bar manager of a window: every menu, tool-bar and popup item is one
// named action, shared by all menus and bars that show it, so that enabling,
// hiding or pressing it by name shows everywhere at once. The manager also
// knows the window's other named controls (status buttons, labels), keeps
// the toggle groups, the screen tips, the open and close hooks of the menus,
// one hook that sees every item click first, the bars made at run time, the
// layout the user gave the bars (kept in the registry) and a small dialog in
// which the user puts items on bars.
//
// Items are described by rows (TBarItemDef) and menus, popups and bars by
// lists of links to items (TBarLinkDef); a window builds them once from its
// tables. Every string of a row is used as it stands.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <Qt>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QIcon;
class QKeySequence;
class QLineEdit;
class QMainWindow;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

// Who takes an item's shortcut.
enum class TKeyOwner : unsigned char {
    None, // the item has no shortcut
    Action, // the item's action binds it for the whole window
    Filter, // the application's key filter acts on it, whatever has the focus;
            // menus show the key, no action binds it
    Display, // the caption itself shows the key; nothing binds it
};

enum class TBarItemKind : unsigned char {
    Button, // a command; a toggle when bfToggle is set
    SubItem, // opens the popup of the same name (a submenu, or a drop-down
             // button on a tool bar)
    Edit, // a line edit, in a popup
};

enum TBarItemFlag : unsigned {
    bfToggle = 0x01, // the item switches its own down state when clicked
    bfAllUp = 0x02, // in its group every item may be up at once
    bfDown = 0x04, // down at the start
    bfDisabled = 0x08, // disabled at the start
    bfHidden = 0x10, // not shown until a command shows it
    bfNeverShown = 0x20, // never shown; offered by the customisation dialog only
};

struct TBarItemDef
{
    const char* Name = "";
    const char* Category = "Default";
    const char* Caption = "";
    // The tool tip's text and the screen tip's header; null takes the caption
    // without "&" and without a tab and what follows it.
    const char* Hint = nullptr;
    // Portable QKeySequence text ("Ctrl+Shift+S"); null for none.
    const char* Shortcut = nullptr;
    TKeyOwner KeyOwner = TKeyOwner::None;
    TBarItemKind Kind = TBarItemKind::Button;
    unsigned Flags = 0;
    int Group = 0; // toggle group; 0 for none
    int Tag = 0;
    int Image = -1; // index in the manager's image list; -1 none
    const char* ScreenTip = nullptr; // name of a screen tip
    const char* DropDown = nullptr; // popup shown by the arrow of the item's tool button
    int HelpContext = 0;
    int Width = 0; // of an edit item; 0 the default
};

// One entry of a menu, popup or bar.
struct TBarLinkDef
{
    const char* Item = "";
    bool BeginGroup = false; // a separator before the item
};

enum class TBarKind : unsigned char {
    MainMenu, // the window's menu bar
    ToolBar,
};

struct TBarDef
{
    const char* Name = ""; // the object name (the layout is kept under it)
    const char* Caption = "";
    TBarKind Kind = TBarKind::ToolBar;
    Qt::ToolBarArea Area = Qt::TopToolBarArea;
    bool BreakBefore = false; // starts a new row of its area
    bool Visible = true;
    bool Floating = false;
    std::vector<TBarLinkDef> Links;
};

struct TScreenTipDef
{
    const char* Name = "";
    const char* Description = nullptr; // null: none
    const char* Footer = nullptr; // null: none
};

class TBarManager : public QObject
{
    Q_OBJECT

public:
    // The actions belong to window, so that their shortcuts work wherever the
    // focus is in it (floating bars and docks included).
    explicit TBarManager(QWidget* window);
    ~TBarManager() override;

    // --- Items ---------------------------------------------------------------
    void SetCategories(const QStringList& categories);
    QStringList Categories() const { return m_categories; }

    // Makes the item's action (and, for a SubItem, its popup). Throws
    // std::logic_error for a name made before, or an empty one.
    QAction* AddItem(const TBarItemDef& def);
    QAction* Item(const QString& name) const;
    const TBarItemDef* ItemDef(const QString& name) const;
    // The name of an item's action (its object name); empty for others.
    static QString ItemName(const QAction* action);
    // A caption as plain text: up to a tab, "&&" as "&", other "&" left out.
    static QString PlainCaption(const QString& caption);
    // Names in the order they were made; of one category when given.
    QStringList ItemNames(const QString& category = {}) const;
    // The line edit of an Edit item.
    QLineEdit* EditOf(const QString& name) const;

    // Runs when the item is clicked, after OnClickItem. Replaces an earlier one.
    void SetItemHandler(const QString& name, std::function<void(QAction* item)> handler);
    // Sees every item click first (the macro recorder notes it).
    std::function<void(QAction* item)> OnClickItem;
    // Clicks the item as the user would: a toggle changes its down state,
    // then the hooks run. Nothing for a disabled or unknown item.
    void Click(const QString& name);

    // --- Popups and menus ----------------------------------------------------
    // A popup that belongs to no item (context menus); a SubItem's popup is
    // made with the item and has its name. Throws for a name made before.
    QMenu* AddPopup(const QString& name);
    QMenu* Popup(const QString& name) const;
    QStringList PopupNames() const;
    // Fills a popup with links, replacing what it held.
    void SetPopupLinks(const QString& popup, const std::vector<TBarLinkDef>& links);
    // Names of the items a popup shows, in order.
    QStringList PopupItemNames(const QString& popup) const;
    // Run when the popup opens or closes.
    void SetOpenHook(const QString& popup, std::function<void(QMenu*)> hook);
    void SetCloseHook(const QString& popup, std::function<void(QMenu*)> hook);
    // Run when a key bound to an item that the popup or one of its submenus
    // shows is about to be matched to it, so that the key finds the item
    // enabled and shown as opening the menu would make it at that moment.
    // Replaces an earlier one.
    void SetShortcutHook(const QString& popup, std::function<void()> hook);
    // Runs the shortcut hooks of the popups that show an item bound to key
    // (an action's shortcut), before the window's shortcuts are matched.
    // Nothing while a menu is open: its items keep the state its opening
    // gave them.
    void BeforeShortcut(const QKeySequence& key);

    // --- Bars ----------------------------------------------------------------
    // Makes a bar in the window: the menu bar or a tool bar. A bar made later
    // than LoadLayout (made at run time) takes its stored place and items.
    void AddBar(QMainWindow* window, const TBarDef& def);
    // The tool bar of that name; nullptr for the menu bar and unknown names.
    QToolBar* Bar(const QString& name) const;
    QMenuBar* MainMenu() const { return m_mainMenu; }
    QStringList BarNames() const;
    QString BarCaption(const QString& bar) const;
    QStringList BarItemNames(const QString& bar) const;
    // Puts an item on a bar at a position (-1 the end), or takes it off.
    bool AddItemToBar(const QString& bar, const QString& item, int position = -1, bool beginGroup = false);
    bool RemoveItemFromBar(const QString& bar, const QString& item);
    // Frees a bar made at run time (its stored layout stays).
    void RemoveBar(const QString& bar);

    // --- Named controls ------------------------------------------------------
    // Another control of the window, found by its object name.
    void RegisterControl(QWidget* control);
    bool Exists(const QString& name) const;
    // By name, on an item (its action), a popup (its menu action) or a
    // registered control; false for an unknown name. Visible reads the
    // control's own state, whether or not its window is shown.
    bool SetEnabled(const QString& name, bool enabled);
    bool IsEnabled(const QString& name) const;
    bool SetVisible(const QString& name, bool visible);
    bool IsVisible(const QString& name) const;
    bool SetDown(const QString& name, bool down);
    bool IsDown(const QString& name) const;
    bool SetCaption(const QString& name, const QString& caption);
    QString Caption(const QString& name) const;
    bool SetHint(const QString& name, const QString& hint);
    QString Hint(const QString& name) const;
    bool SetGlyph(const QString& name, const QIcon& glyph);
    // An item's screen tip by the tip's name (null for none); false for a name
    // that is no item.
    bool SetScreenTip(const QString& name, const char* tip);

    // --- Pictures and screen tips -------------------------------------------
    // Enabled and disabled pictures by index.
    void SetImages(std::function<QIcon(int index)> images);
    void AddScreenTip(const TScreenTipDef& tip);
    int ScreenTipCount() const { return int(m_tips.size()); }
    const TScreenTipDef& ScreenTip(int index) const { return m_tips.at(size_t(index)); }
    // The rich tool tip: the hint as a bold header, the description, a bold
    // footer (the parts that are null are left out), and the shortcut after
    // the hint.
    static QString ScreenTipText(const QString& hint, const QString& shortcut, const char* description,
                                 const char* footer);

    // --- Layout --------------------------------------------------------------
    // Where the layout is kept, below HKEY_CURRENT_USER ("\Software\...\").
    QString RegistryPath;
    // Whether the layout is kept: SaveLayout writes nothing while it is off.
    bool StoreInRegistry = false;
    // Each bar's items, visibility, place and floating state, and the
    // window's own state. False when nothing could be written.
    bool SaveLayout(QMainWindow* window) const;
    // Puts the stored layout on the bars that exist and keeps it for those
    // made later. False when none is stored (the bars keep their design).
    bool LoadLayout(QMainWindow* window);

    // --- Customisation -------------------------------------------------------
    // The dialog in which the user shows and hides bars and puts the items of
    // any category on any bar. Modal; returns when it closes.
    void ShowCustomizeDialog(QWidget* parent);
    // An item was put on a bar through the dialog.
    std::function<void(const QString& bar, const QString& item)> OnItemAddedToBar;
    // The dialog closed.
    std::function<void()> OnHideCustomizingForm;

    // --- Paint style ---------------------------------------------------------
    // The style of every bar, the menu bar and those made later included
    // (TBarManagerStyle of ThemeLooks.h; bmsStandard until set).
    void SetStyle(int style);
    int Style() const { return m_style; }

private:
    struct TItem;
    struct TBarRecord;
    struct TStoredBar;
    struct TLinkPos;

    TItem* Find(const QString& name) const;
    TBarRecord* FindBar(const QString& name) const;
    QAction* ActionOf(const QString& name) const;
    QWidget* ControlOf(const QString& name) const;
    const char* Keep(const char* text);
    QMenu* NewPopup(const QString& name);
    void RunMenuHook(bool open, const QString& popup);
    void ItemTriggered(QAction* action);
    void RefreshTexts(TItem& item) const;
    QString HintOf(const TItem& item) const;
    const TScreenTipDef* FindTip(const char* name) const;
    std::vector<TLinkPos> BarLinks(const TBarRecord& bar) const;
    QAction* BarActionFor(TBarRecord& bar, TItem& item);
    bool InsertLink(TBarRecord& bar, TItem& item, int position, bool beginGroup);
    bool TakeLink(TBarRecord& bar, const QString& item);
    void ClearBar(TBarRecord& bar);
    void FillBar(TBarRecord& bar, const std::vector<TBarLinkDef>& links);
    TStoredBar Capture(const TBarRecord& bar) const;
    void ApplyStoredBar(TBarRecord& bar, const TStoredBar& stored);
    QString LayoutPath() const;

    QPointer<QWidget> m_window;
    QStringList m_categories;
    std::vector<std::unique_ptr<TItem>> m_items;
    std::map<QString, TItem*> m_byName; // exact names
    std::map<QString, QPointer<QMenu>> m_popups;
    QStringList m_popupOrder;
    std::map<QString, std::function<void(QMenu*)>> m_openHooks;
    std::map<QString, std::function<void(QMenu*)>> m_closeHooks;
    std::map<QString, std::function<void()>> m_shortcutHooks;
    std::map<int, QActionGroup*> m_groups;
    std::vector<std::unique_ptr<TBarRecord>> m_bars;
    QPointer<QMenuBar> m_mainMenu;
    std::map<QString, QPointer<QWidget>> m_controls;
    std::function<QIcon(int)> m_images;
    std::vector<TScreenTipDef> m_tips;
    // Copies of the rows' strings, so that a row built at run time may go.
    std::deque<QByteArray> m_strings;
    // The stored layout of bars that do not exist (yet or any more).
    std::map<QString, std::shared_ptr<TStoredBar>> m_stored;
    int m_style = 0;
};

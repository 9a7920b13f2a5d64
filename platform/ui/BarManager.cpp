/*
 * Turns plain definition records into the actions, popup menus, tool bars and main menu of a
 * window, and keeps the user's arrangement in the registry. Items have to exist before popups and
 * bars link to them, because a link to an unknown name is logged and skipped. An item is one
 * shared action, or on a tool bar a wrapping button when it has a menu; both carry the item's name
 * as a property. No separate list of links is kept for a living bar: its order is read back from
 * the widget's actions, which is what saving, moving and removing work from. A stored layout whose
 * bar does not exist yet waits in m_stored until the bar is made, and is saved along with the
 * living ones.
 */
#include "platform/ui/BarManager.h"

#include "platform/registry/Registry.h"
#include "platform/ui/BarCustomizeDialog.h"
#include "platform/ui/ThemeLooks.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {

// The property that marks an action as showing an item, holding the item's
// name; tool-bar buttons that wrap an item carry it too.
constexpr char kItemProperty[] = "barItemName";

// Versions of the stored layout and of the window state inside it; a layout
// of another version is not ours to read.
constexpr int kLayoutVersion = 1;
// Given to both saveState and restoreState, which must agree. Raising it alone drops old window
// states, while the per-bar keys still load under kLayoutVersion.
constexpr int kStateVersion = 1;
// More links than any bar could hold: a count above it is a damaged record.
constexpr int kMaxStoredLinks = 4096;

// Null gives a null string, so optional text columns can be passed without a check at each call.
QString FromRow(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}


QString HtmlParagraph(const char* text)
{
    // Escaping has to come before the line breaks are put in, or the tags would be escaped too.
    // "a<b", a newline and "c" become "a&lt;b<br>c".
    return QString::fromUtf8(text).toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
}

// Takes an int so that a number read from the registry can be checked before it is cast. Zero
// fails, and so does a combination such as left and right together.
bool IsSingleArea(int area)
{
    return area == Qt::LeftToolBarArea || area == Qt::RightToolBarArea || area == Qt::TopToolBarArea ||
           area == Qt::BottomToolBarArea;
}

// QToolBar has no public call to float it; these are the window flags and the
// visibility it takes when the user tears it off, which is also what
// QMainWindow::saveState records as floating. Docking again goes through
// QMainWindow::addToolBar.
void FloatToolBar(QToolBar* bar, const QPoint& position, bool hasPosition)
{
    // Read first, because setWindowFlags hides the widget. isHidden asks about the bar's own flag;
    // isVisible would also be false while the main window is not shown yet, and the bar would then
    // stay hidden.
    const bool visible = !bar->isHidden();
    bar->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    if (hasPosition)
        bar->move(position);
    bar->setVisible(visible);
}

// Runs a callback that may be empty and turns an exception into a warning. The callers are reached
// from Qt signals, and an exception must not travel back through Qt's signal delivery.
template <class Function, class... Args>
void RunGuarded(const char* what, const Function& function, Args&&... args)
{
    if (!function)
        return;
    // A copy: the function may replace itself while it runs.
    const Function call = function;
    try {
        call(std::forward<Args>(args)...);
    } catch (const std::exception& error) {
        qWarning("%s failed: %s", what, error.what());
    } catch (...) {
        qWarning("%s failed", what);
    }
}

} // namespace

// What the manager knows of one item. The widgets and actions are held by guarded pointers because
// the window may own and free them before the manager goes; Find then treats the record as
// missing.
struct TBarManager::TItem
{
    QString Name;
    TBarItemDef Def; // its strings point into m_strings
    // The current caption, with its & marks and without an appended key. SetCaption changes it and
    // leaves Def.Caption as designed.
    QString Caption;
    QString Hint; // set by SetHint
    // Tells a hint set to empty on purpose from one that was never set; in the second case HintOf
    // falls back on the definition and then the caption.
    bool HintSet = false;
    // Empty when the item has no shortcut or its KeyOwner is None. With an owner other than Action
    // it is used for texts and not bound to the action.
    QKeySequence Key;
    QPointer<QAction> Action;
    QPointer<QMenu> Popup; // of a SubItem
    QPointer<QLineEdit> Edit; // of an Edit item
    // Runs after OnClickItem, from ItemTriggered.
    std::function<void(QAction*)> Handler;
};

// One bar made by AddBar. The record can outlive its widget when the window is destroyed, so code
// that walks m_bars has to test Widget first.
struct TBarManager::TBarRecord
{
    QString Name;
    QString Caption;
    TBarKind Kind = TBarKind::ToolBar;
    QPointer<QMainWindow> Window;
    QPointer<QWidget> Widget; // the QToolBar or the QMenuBar
    // The buttons of this bar that hold an item with a menu; one per item.
    std::map<QString, QPointer<QWidgetAction>> Wrappers;

    // Null for the main menu as well as for a tool bar that is gone, so one test covers both
    // cases.
    QToolBar* ToolBar() const { return Kind == TBarKind::ToolBar ? qobject_cast<QToolBar*>(Widget.data()) : nullptr; }
};

// A bar's arrangement without any pointers to widgets or actions. Items are held by name, so it
// can wait in m_stored or go to the registry while neither the bar nor its items exist.
struct TBarManager::TStoredBar
{
    struct TLink
    {
        QString Item;
        bool BeginGroup = false;
    };
    std::vector<TLink> Links;
    bool Visible = true;
    Qt::ToolBarArea Area = Qt::TopToolBarArea;
    bool BreakBefore = false;
    bool Floating = false;
    // Set when the bar floated at capture, or when both coordinates were found in the registry.
    // Without it Position means nothing and the bar is floated without being moved.
    bool HasPosition = false;
    QPoint Position;
};

// A snapshot entry made by BarLinks. Its pointers hold only until the bar is changed: TakeLink,
// for one, deletes the separator.
struct TBarManager::TLinkPos
{
    QAction* Action = nullptr; // the item's action or its button on this bar
    QString Name;
    QAction* Separator = nullptr; // the group mark before it
};

// The window may be null. The manager then owns the button and edit actions itself, and AddItem
// puts no action on a window, so shortcuts are not live through it.
TBarManager::TBarManager(QWidget* window) : m_window(window)
{
}

// Defined here because the nested record types are complete only in this file, and the records
// held by the manager need that to be destroyed.
TBarManager::~TBarManager() = default;

// --- Items -------------------------------------------------------------------

void TBarManager::SetCategories(const QStringList& categories)
{
    m_categories = categories;
}

// Copies a text into m_strings and returns a pointer to the copy, so a definition may be built
// from temporary memory. Null stays null, which keeps "none" apart from "empty".
const char* TBarManager::Keep(const char* text)
{
    if (!text)
        return nullptr;
    m_strings.emplace_back(text);
    return m_strings.back().constData();
}

// Makes the action for one definition and registers it under its name. The checks throw before
// anything is made, so a refused definition leaves no trace in the manager.
QAction* TBarManager::AddItem(const TBarItemDef& def)
{
    const QString name = FromRow(def.Name);
    if (name.isEmpty())
        throw std::logic_error("a bar item needs a name");
    // Asks the map directly and not Find, so a name stays taken even after its action has been
    // destroyed.
    if (m_byName.count(name))
        throw std::logic_error("bar item made twice: " + name.toStdString());

    auto item = std::make_unique<TItem>();
    item->Name = name;
    // The copy still points at the caller's strings until the lines below replace each pointer by
    // a kept one.
    item->Def = def;
    item->Def.Name = Keep(def.Name);
    // Category and Caption become empty strings when null, so later code can use them freely. The
    // other texts keep null, which HintOf, FindTip and BarActionFor read as "none".
    item->Def.Category = Keep(def.Category ? def.Category : "");
    item->Def.Caption = Keep(def.Caption ? def.Caption : "");
    item->Def.Hint = Keep(def.Hint);
    item->Def.Shortcut = Keep(def.Shortcut);
    item->Def.ScreenTip = Keep(def.ScreenTip);
    item->Def.DropDown = Keep(def.DropDown);
    item->Caption = FromRow(def.Caption);

    // With a window the actions die with it, which is why the records guard their pointers.
    QObject* owner = m_window ? static_cast<QObject*>(m_window.data()) : this;
    QAction* action = nullptr;
    switch (def.Kind) {
    case TBarItemKind::SubItem: {
        // A popup added earlier under the item's name is taken over; otherwise one is made now.
        // Either way the sub-item and its popup share one name.
        QMenu* popup = Popup(name);
        if (!popup)
            popup = NewPopup(name);
        item->Popup = popup;
        // The menu's own action opens it wherever it is placed, so menus and the menu bar need no
        // wrapper for a sub-item.
        action = popup->menuAction();
        break;
    }
    case TBarItemKind::Edit: {
        auto* widgetAction = new QWidgetAction(owner);
        auto* edit = new QLineEdit;
        edit->setObjectName(name);
        if (def.Width > 0)
            edit->setFixedWidth(def.Width);
        // The action now owns the edit. A default widget can be shown in one container at a time,
        // so the same edit cannot appear on two bars at once.
        widgetAction->setDefaultWidget(edit);
        item->Edit = edit;
        action = widgetAction;
        break;
    }
    case TBarItemKind::Button:
        action = new QAction(owner);
        break;
    }
    item->Action = action;
    action->setObjectName(name);
    // ItemName reads this back. BarLinks and PopupItemNames pass over an action without it.
    action->setProperty(kItemProperty, name);
    action->setProperty("tag", def.Tag);
    action->setProperty("helpContext", def.HelpContext);

    if (def.Shortcut && def.KeyOwner != TKeyOwner::None) {
        // Portable text reads "Ctrl+S" the same way in every user language; the native form is
        // used only for showing it.
        item->Key = QKeySequence::fromString(FromRow(def.Shortcut), QKeySequence::PortableText);
        if (item->Key.isEmpty())
            qWarning("bar item %s: unknown shortcut \"%s\"", def.Name, def.Shortcut);
    }
    // Only this owner binds the key to the action. For Filter and Display, RefreshTexts merely
    // writes the key into the text.
    if (def.KeyOwner == TKeyOwner::Action && !item->Key.isEmpty()) {
        action->setShortcut(item->Key);
        action->setShortcutContext(Qt::WindowShortcut);
    }

    // A group member has to be checkable even without bfToggle, since exclusion works on the
    // checked state.
    if ((def.Flags & bfToggle) || def.Group != 0)
        action->setCheckable(true);
    if (def.Group != 0) {
        // A reference into the map: the first member of a group creates the entry, and the new
        // group is stored through it.
        QActionGroup*& group = m_groups[def.Group];
        if (!group) {
            group = new QActionGroup(this);
            group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
        }
        // One member that may be up with the others is enough for the group.
        if (def.Flags & bfAllUp)
            group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        group->addAction(action);
    }
    // Done after joining the group, so that exclusion applies. If two members of one group have
    // bfDown, the one added later ends up down and the earlier one is released.
    if (def.Flags & bfDown)
        action->setChecked(true);
    if (def.Flags & bfDisabled)
        action->setEnabled(false);
    // An item with bfNeverShown stays hidden until AddItemToBar or a stored layout puts it on a
    // bar.
    if (def.Flags & (bfHidden | bfNeverShown))
        action->setVisible(false);
    // A negative index means no image. Without an image source yet, SetImages gives the icon
    // later.
    if (m_images && def.Image >= 0)
        action->setIcon(m_images(def.Image));

    // Has to follow the parsing of the key, because both the text and the screen tip may show it.
    RefreshTexts(*item);
    // An action's shortcut is live only while the action is on a widget.
    if (m_window)
        m_window->addAction(action);
    connect(action, &QAction::triggered, this, [this, action] { ItemTriggered(action); });

    // A plain pointer to the record. The record lives on the heap, so the pointer stays good when
    // m_items grows.
    m_byName[name] = item.get();
    m_items.push_back(std::move(item));
    return action;
}

QAction* TBarManager::Item(const QString& name) const
{
    const TItem* item = Find(name);
    return item ? item->Action.data() : nullptr;
}

// Points into the item's record, so a later SetScreenTip shows through it. Null for an unknown
// item and for one whose action is gone.
const TBarItemDef* TBarManager::ItemDef(const QString& name) const
{
    const TItem* item = Find(name);
    return item ? &item->Def : nullptr;
}

// Works for an item's action and for its tool-bar button alike, as both carry the property.
// Separators and foreign actions give an empty string.
QString TBarManager::ItemName(const QAction* action)
{
    return action ? action->property(kItemProperty).toString() : QString();
}

// Cuts the caption at the first tab and takes out the mnemonic marks: "&Save && Close", a tab and
// "Ctrl+S" give "Save & Close".
QString TBarManager::PlainCaption(const QString& caption)
{
    const QString head = caption.section(u'\t', 0, 0);
    QString plain;
    plain.reserve(head.size());
    for (qsizetype i = 0; i < head.size(); ++i) {
        if (head[i] == u'&') {
            // A doubled sign stands for one literal sign, and the extra step skips its second
            // half. In "&&&File" the first two give "&" and the third is dropped as a mark,
            // leaving "&File".
            if (i + 1 < head.size() && head[i + 1] == u'&')
                plain += u'&', ++i;
            continue;
        }
        plain += head[i];
    }
    return plain;
}

// Walks m_items, so the names come in the order the items were added. An empty category selects
// all of them.
QStringList TBarManager::ItemNames(const QString& category) const
{
    QStringList names;
    for (const auto& item : m_items)
        if (category.isEmpty() || FromRow(item->Def.Category) == category)
            names << item->Name;
    return names;
}

QLineEdit* TBarManager::EditOf(const QString& name) const
{
    const TItem* item = Find(name);
    return item ? item->Edit.data() : nullptr;
}

// Replaces any earlier handler. An empty function takes the command away, since RunGuarded skips
// it.
void TBarManager::SetItemHandler(const QString& name, std::function<void(QAction* item)> handler)
{
    if (TItem* item = Find(name))
        item->Handler = std::move(handler);
    else
        qWarning("no bar item %s for a handler", qPrintable(name));
}

void TBarManager::Click(const QString& name)
{
    // The record is not touched after trigger returns, because the command may have closed the
    // window and freed the item.
    const TItem* item = Find(name);
    if (item && item->Action && item->Action->isEnabled())
        item->Action->trigger(); // toggles, then reaches ItemTriggered
}

// Runs the general hook first and then the item's own handler. The name is read before either, as
// the action may be gone afterwards.
void TBarManager::ItemTriggered(QAction* action)
{
    const QPointer<TBarManager> self(this);
    const QPointer<QAction> alive(action);
    const QString name = ItemName(action);
    RunGuarded("the item click hook", OnClickItem, action);
    // The hook may have closed the window and freed everything.
    if (!self || !alive)
        return;
    // Looked up only after the hook, so a handler that the hook has just replaced is the one that
    // runs.
    if (const TItem* item = Find(name))
        RunGuarded("a bar item command", item->Handler, action);
}

// An item whose action was destroyed counts as unknown. Callers may therefore use Action straight
// after a successful call.
TBarManager::TItem* TBarManager::Find(const QString& name) const
{
    const auto it = m_byName.find(name);
    return it != m_byName.end() && it->second->Action ? it->second : nullptr;
}

// --- Texts -------------------------------------------------------------------

const TScreenTipDef* TBarManager::FindTip(const char* name) const
{
    if (!name)
        return nullptr;
    // The first tip with the name wins, and case matters. A second tip of the same name is stored
    // but not used.
    for (const TScreenTipDef& tip : m_tips)
        if (qstrcmp(tip.Name, name) == 0)
            return &tip;
    return nullptr;
}

// The order is: a hint set at run time, the hint of the definition, the caption without marks. A
// definition hint that is empty but not null gives an empty hint and does not fall back.
QString TBarManager::HintOf(const TItem& item) const
{
    if (item.HintSet)
        return item.Hint;
    return item.Def.Hint ? FromRow(item.Def.Hint) : PlainCaption(item.Caption);
}

// Rebuilds text and tool tip from the record. Whatever changes a caption, hint or tip calls it; a
// text set directly on the action is lost at the next call.
void TBarManager::RefreshTexts(TItem& item) const
{
    QAction* action = item.Action;
    if (!action)
        return;
    const QString keyText = item.Key.toString(QKeySequence::NativeText);
    QString text = item.Caption;
    // Keys that no action binds are shown as text; Qt shows an action's own
    // shortcut by itself. A caption that spells out its key already is left.
    const TKeyOwner owner = item.Def.KeyOwner;
    // Filter always appends the key, Display only when the caption lacks it. With Ctrl+S and
    // Display, "Save" becomes "Save", a tab and "Ctrl+S", while "Save (Ctrl+S)" stays as it is.
    if (!keyText.isEmpty() &&
        (owner == TKeyOwner::Filter || (owner == TKeyOwner::Display && !text.contains(keyText))))
        text += u'\t' + keyText;
    action->setText(text);

    // Without a matching tip the tool tip is the bare hint. With one, the same hint becomes the
    // heading and the key is added to it.
    const QString hint = HintOf(item);
    if (const TScreenTipDef* tip = FindTip(item.Def.ScreenTip))
        action->setToolTip(ScreenTipText(hint, keyText, tip->Description, tip->Footer));
    else
        action->setToolTip(hint);
}

// Builds the rich text of a screen tip: hint "Save" and shortcut "Ctrl+S" give the heading "Save
// (Ctrl+S)". A null description or footer leaves its paragraph out. The texts are escaped, so
// markup in them shows as plain characters.
QString TBarManager::ScreenTipText(const QString& hint, const QString& shortcut, const char* description,
                                   const char* footer)
{
    QString header = hint.toHtmlEscaped();
    if (!shortcut.isEmpty())
        header += QStringLiteral(" (") + shortcut.toHtmlEscaped() + u')';
    QString text = QStringLiteral("<qt>");
    if (!header.isEmpty())
        text += QStringLiteral("<p style=\"color:#4C4C4C\"><b>") + header + QStringLiteral("</b></p>");
    if (description)
        text += QStringLiteral("<p style=\"color:#484848\">") + HtmlParagraph(description) + QStringLiteral("</p>");
    if (footer)
        text += QStringLiteral("<p style=\"color:#4C4C4C\"><b>") + HtmlParagraph(footer) + QStringLiteral("</b></p>");
    return text + QStringLiteral("</qt>");
}

// Keeps the source for items added later and gives icons to those that exist. An item with an
// image index loses an icon set by SetGlyph here. An empty source leaves the present icons alone.
void TBarManager::SetImages(std::function<QIcon(int index)> images)
{
    m_images = std::move(images);
    if (!m_images)
        return;
    for (const auto& item : m_items)
        if (item->Action && item->Def.Image >= 0)
            item->Action->setIcon(m_images(item->Def.Image));
}

void TBarManager::AddScreenTip(const TScreenTipDef& tip)
{
    TScreenTipDef copy;
    // Never null in the stored tip, so that the comparisons by name have a string to work on.
    copy.Name = Keep(tip.Name ? tip.Name : "");
    copy.Description = Keep(tip.Description);
    copy.Footer = Keep(tip.Footer);
    m_tips.push_back(copy);
    // Items made before their tip take it now.
    for (const auto& item : m_items)
        if (item->Def.ScreenTip && qstrcmp(item->Def.ScreenTip, copy.Name) == 0)
            RefreshTexts(*item);
}

// --- Popups ------------------------------------------------------------------

QMenu* TBarManager::NewPopup(const QString& name)
{
    // Makes and registers a menu without checking the name; AddItem and AddPopup do that before
    // they call it. The window is the parent and frees the menu.
    auto* menu = new QMenu(m_window);
    menu->setObjectName(name);
    m_popups[name] = menu;
    m_popupOrder << name;
    // The hooks are looked up when the menu opens, so they may be set later.
    connect(menu, &QMenu::aboutToShow, this, [this, name] { RunMenuHook(true, name); });
    connect(menu, &QMenu::aboutToHide, this, [this, name] { RunMenuHook(false, name); });
    return menu;
}

QMenu* TBarManager::AddPopup(const QString& name)
{
    if (name.isEmpty())
        throw std::logic_error("a popup needs a name");
    // A sub-item registers its popup too. Adding the popup first and the sub-item second shares
    // one menu; the other way round throws here.
    if (m_popups.count(name))
        throw std::logic_error("popup made twice: " + name.toStdString());
    return NewPopup(name);
}

// Null both for a name that was never registered and for a menu that was destroyed.
QMenu* TBarManager::Popup(const QString& name) const
{
    const auto it = m_popups.find(name);
    return it != m_popups.end() ? it->second.data() : nullptr;
}

QStringList TBarManager::PopupNames() const
{
    return m_popupOrder;
}

// Replaces the whole content of a popup by the given links, so calling it again does not add up.
// The linked items must have been added before.
void TBarManager::SetPopupLinks(const QString& popup, const std::vector<TBarLinkDef>& links)
{
    QMenu* menu = Popup(popup);
    if (!menu) {
        qWarning("no popup %s to fill", qPrintable(popup));
        return;
    }
    // Takes the items off and frees the menu's own separators; the items'
    // actions belong to the window.
    menu->clear();
    for (const TBarLinkDef& link : links) {
        const TItem* item = Find(FromRow(link.Item));
        if (!item) {
            qWarning("popup %s links the unknown item %s", qPrintable(popup), link.Item);
            continue;
        }
        if (item->Popup == menu)
            continue; // a menu inside itself
        // Comes after the checks above, so a link that is skipped leaves no stray separator
        // behind.
        if (link.BeginGroup)
            menu->addSeparator();
        // Menus take the item's own action, never the tool-bar button, so a drop-down item appears
        // as a plain entry.
        menu->addAction(item->Action);
    }
}

QStringList TBarManager::PopupItemNames(const QString& popup) const
{
    QStringList names;
    if (const QMenu* menu = Popup(popup))
        for (const QAction* action : menu->actions())
            if (!action->isSeparator() && !ItemName(action).isEmpty())
                names << ItemName(action);
    return names;
}

// Kept by name, whether or not the popup exists yet. A later call replaces the hook, and an empty
// function switches it off.
void TBarManager::SetOpenHook(const QString& popup, std::function<void(QMenu*)> hook)
{
    m_openHooks[popup] = std::move(hook);
}

void TBarManager::SetCloseHook(const QString& popup, std::function<void(QMenu*)> hook)
{
    m_closeHooks[popup] = std::move(hook);
}

// Run by BeforeShortcut and not by the menu itself, so it gets no menu passed.
void TBarManager::SetShortcutHook(const QString& popup, std::function<void()> hook)
{
    m_shortcutHooks[popup] = std::move(hook);
}

namespace {

// Searches a menu and its submenus for an action bound to the key; a key shown only as text is not
// found. The key must not be empty, since it would match actions without a shortcut. Depth 0 to 8
// is searched, nine levels in all.
bool MenuShowsKeyOf(const QMenu& menu, const QKeySequence& key, int depth = 0)
{
    // A menu that holds itself through a submenu would never end.
    if (depth > 8)
        return false;
    for (const QAction* action : menu.actions()) {
        if (action->shortcut() == key)
            return true;
        if (const QMenu* sub = action->menu<QMenu*>(); sub && sub != &menu && MenuShowsKeyOf(*sub, key, depth + 1))
            return true;
    }
    return false;
}

} // namespace

// Pressing a shortcut does not open the menu, so its open hook does not run. This runs the
// shortcut hook of each popup that holds an action bound to the key, at any searched depth. It
// does nothing while a popup is open.
void TBarManager::BeforeShortcut(const QKeySequence& key)
{
    if (m_shortcutHooks.empty() || key.isEmpty() || QApplication::activePopupWidget())
        return;
    for (const auto& [popup, hook] : m_shortcutHooks)
        if (const QMenu* menu = Popup(popup); menu && MenuShowsKeyOf(*menu, key))
            RunGuarded("a shortcut hook", hook);
}

// The hook gets the menu itself and can refill it before it shows. A popup without a hook is
// passed over.
void TBarManager::RunMenuHook(bool open, const QString& popup)
{
    const auto& hooks = open ? m_openHooks : m_closeHooks;
    const auto it = hooks.find(popup);
    if (it != hooks.end())
        RunGuarded(open ? "a menu open hook" : "a menu close hook", it->second, Popup(popup));
}

// --- Bars --------------------------------------------------------------------

TBarManager::TBarRecord* TBarManager::FindBar(const QString& name) const
{
    // Names are compared exactly. A record whose widget is gone is skipped, which lets a bar of
    // that name be made again.
    for (const auto& bar : m_bars)
        if (bar->Name == name && bar->Widget)
            return bar.get();
    return nullptr;
}

// Makes the widget, fills it, applies the style and last of all any layout waiting for the bar, so
// the user's arrangement wins over the design. A bad or repeated name is only logged here, whereas
// AddItem throws.
void TBarManager::AddBar(QMainWindow* window, const TBarDef& def)
{
    const QString name = FromRow(def.Name);
    if (!window || name.isEmpty() || FindBar(name)) {
        qWarning("bar \"%s\" not made: no window, no name or made before", def.Name);
        return;
    }
    auto bar = std::make_unique<TBarRecord>();
    bar->Name = name;
    bar->Caption = FromRow(def.Caption);
    bar->Kind = def.Kind;
    bar->Window = window;
    if (def.Kind == TBarKind::MainMenu) {
        // setMenuBar frees the menu bar it replaces.
        std::erase_if(m_bars, [](const auto& other) { return other->Kind == TBarKind::MainMenu; });
        auto* menuBar = new QMenuBar(window);
        menuBar->setObjectName(name);
        window->setMenuBar(menuBar);
        m_mainMenu = menuBar;
        bar->Widget = menuBar;
        FillBar(*bar, def.Links);
        if (!def.Visible)
            menuBar->hide();
    } else {
        auto* toolBar = new QToolBar(bar->Caption, window);
        toolBar->setObjectName(name);
        toolBar->setWindowTitle(bar->Caption);
        // Anything other than exactly one of the four areas falls back to the top.
        const Qt::ToolBarArea area = IsSingleArea(def.Area) ? def.Area : Qt::TopToolBarArea;
        // The break has to be added before the bar, so that the bar starts the new row.
        if (def.BreakBefore)
            window->addToolBarBreak(area);
        window->addToolBar(area, toolBar);
        // Needed before FillBar, because InsertLink refuses a record without a widget.
        bar->Widget = toolBar;
        FillBar(*bar, def.Links);
        toolBar->setVisible(def.Visible);
        // Comes after setVisible, as FloatToolBar keeps whatever visibility it finds.
        if (def.Floating)
            FloatToolBar(toolBar, {}, false);
    }
    // Refers to the record on the heap, so it stays good after the owning pointer is moved into
    // m_bars.
    TBarRecord& made = *bar;
    m_bars.push_back(std::move(bar));
    if (m_style != bmsStandard)
        ApplyBarStyle(made.Widget, TBarManagerStyle(m_style));

    // A bar made after the layout was loaded (or made again after it was
    // freed) takes what is stored for it.
    const auto stored = m_stored.find(name);
    if (stored != m_stored.end()) {
        // Holds the layout alive past the erase. The entry goes because the bar now exists; left
        // in m_stored, SaveLayout would write the same bar a second time with old contents.
        const std::shared_ptr<TStoredBar> layout = stored->second;
        m_stored.erase(stored);
        ApplyStoredBar(made, *layout);
    }
}

void TBarManager::SetStyle(int style)
{
    // Remembered, so that AddBar can give the style to bars made later.
    m_style = style;
    for (const auto& bar : m_bars)
        if (bar->Widget)
            ApplyBarStyle(bar->Widget, TBarManagerStyle(style));
}

QToolBar* TBarManager::Bar(const QString& name) const
{
    const TBarRecord* bar = FindBar(name);
    return bar ? bar->ToolBar() : nullptr;
}

QStringList TBarManager::BarNames() const
{
    QStringList names;
    for (const auto& bar : m_bars)
        if (bar->Widget)
            names << bar->Name;
    return names;
}

QString TBarManager::BarCaption(const QString& bar) const
{
    const TBarRecord* record = FindBar(bar);
    return record ? record->Caption : QString();
}

// Reads the items of a bar from its widget, each with the separator directly before it. Actions A,
// separator, B, C give A without a mark, B with one and C without. Of two separators in a row the
// later counts, and one at the end belongs to no item.
std::vector<TBarManager::TLinkPos> TBarManager::BarLinks(const TBarRecord& bar) const
{
    std::vector<TLinkPos> links;
    if (!bar.Widget)
        return links;
    QAction* separator = nullptr;
    for (QAction* action : bar.Widget->actions()) {
        if (action->isSeparator()) {
            separator = action;
            continue;
        }
        const QString name = ItemName(action);
        if (!name.isEmpty())
            links.push_back({action, name, separator});
        // Reset after an action without an item name too, so its group mark is not passed on to
        // the item behind it.
        separator = nullptr;
    }
    return links;
}

QStringList TBarManager::BarItemNames(const QString& bar) const
{
    QStringList names;
    if (const TBarRecord* record = FindBar(bar))
        for (const TLinkPos& link : BarLinks(*record))
            names << link.Name;
    return names;
}

// Gives the action that stands for the item on this bar, making its button at first use. A menu
// bar takes the item's own action.
QAction* TBarManager::BarActionFor(TBarRecord& bar, TItem& item)
{
    QToolBar* toolBar = bar.ToolBar();
    if (!toolBar)
        return item.Action;
    // On a tool bar an item with a menu is a button of our own: a SubItem
    // opens its popup at once; a drop-down item runs itself, its arrow opens
    // the popup. The item's action gets no menu, so menus show it plainly.
    QMenu* menu = nullptr;
    QToolButton::ToolButtonPopupMode mode = QToolButton::InstantPopup;
    if (item.Def.Kind == TBarItemKind::SubItem) {
        menu = item.Popup;
    } else if (item.Def.DropDown && *item.Def.DropDown) {
        // Looked up when the link is made. If the popup does not exist by then, the bar gets the
        // plain action, and a popup added later appears only once the item is linked again.
        menu = Popup(FromRow(item.Def.DropDown));
        mode = QToolButton::MenuButtonPopup;
    }
    if (!menu)
        return item.Action;

    // The entry stays when the item is taken off the bar, so moving the item reuses its button.
    // The pointer becomes null when the tool bar is destroyed.
    QPointer<QWidgetAction>& wrapper = bar.Wrappers[item.Name];
    if (!wrapper) {
        wrapper = new QWidgetAction(toolBar);
        // Without the name BarLinks would not see the button as an item, and it would be missing
        // from the saved layout.
        wrapper->setProperty(kItemProperty, item.Name);
        auto* button = new QToolButton;
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIconSize(toolBar->iconSize());
        button->setToolButtonStyle(toolBar->toolButtonStyle());
        // A tool bar passes its icon size and style on to buttons it makes itself, not to a widget
        // supplied through an action, so this button has to follow by signal.
        connect(toolBar, &QToolBar::iconSizeChanged, button, &QToolButton::setIconSize);
        connect(toolBar, &QToolBar::toolButtonStyleChanged, button, &QToolButton::setToolButtonStyle);
        // Text, icon, enabled and checked state now follow the item's action, and a click triggers
        // that action.
        button->setDefaultAction(item.Action);
        if (mode == QToolButton::MenuButtonPopup)
            button->setMenu(menu);
        // Has to come after setDefaultAction, which switches to MenuButtonPopup when the action
        // has a menu, as a sub-item's action does.
        button->setPopupMode(mode);
        wrapper->setDefaultWidget(button);
        // The bar shows the button while the item is visible.
        QWidgetAction* self = wrapper;
        QAction* action = item.Action;
        wrapper->setVisible(action->isVisible());
        // The wrapper is the receiver, so the connection ends with it and cannot reach a button
        // that is gone.
        connect(action, &QAction::visibleChanged, self, [self, action] { self->setVisible(action->isVisible()); });
    }
    return wrapper;
}

// Puts an item at a position counted in items, not separators; a negative or too large one
// appends. The item is taken off first, so the position refers to what remains: on A, B, C, moving
// A to 1 gives B, A, C and moving it to 2 gives B, C, A.
bool TBarManager::InsertLink(TBarRecord& bar, TItem& item, int position, bool beginGroup)
{
    if (!bar.Widget || !item.Action)
        return false;
    // An item shows once per bar: putting it on again moves it.
    TakeLink(bar, item.Name);
    QAction* action = BarActionFor(bar, item);
    const std::vector<TLinkPos> links = BarLinks(bar);
    QAction* before = nullptr;
    // Goes before the target's separator, so the target keeps its group mark: X put at 1 on A,
    // separator, B gives A, X, separator, B. A null "before" appends.
    if (position >= 0 && size_t(position) < links.size())
        before = links[size_t(position)].Separator ? links[size_t(position)].Separator : links[size_t(position)].Action;
    if (beginGroup) {
        // The bar is the parent, and ClearBar checks for that before it deletes a separator.
        auto* separator = new QAction(bar.Widget);
        separator->setSeparator(true);
        bar.Widget->insertAction(before, separator);
    }
    bar.Widget->insertAction(before, action);
    return true;
}

// Takes the item off the bar without freeing its action, which menus and other bars may show as
// well. Returns false when the item is not on this bar.
bool TBarManager::TakeLink(TBarRecord& bar, const QString& item)
{
    for (const TLinkPos& link : BarLinks(bar)) {
        if (link.Name != item)
            continue;
        bar.Widget->removeAction(link.Action);
        // The group mark goes with the item it stood before.
        if (link.Separator) {
            bar.Widget->removeAction(link.Separator);
            delete link.Separator;
        }
        return true;
    }
    return false;
}

// Empties the bar completely, including actions that are not items. The loop runs over a copy of
// the action list, so removing while walking is fine. Separators parented to the bar are deleted,
// and item actions and buttons are kept.
void TBarManager::ClearBar(TBarRecord& bar)
{
    if (!bar.Widget)
        return;
    for (QAction* action : bar.Widget->actions()) {
        bar.Widget->removeAction(action);
        if (action->isSeparator() && action->parent() == bar.Widget)
            delete action;
    }
}

// Appends the links in order. An item listed twice ends up at its later place, because InsertLink
// moves it.
void TBarManager::FillBar(TBarRecord& bar, const std::vector<TBarLinkDef>& links)
{
    for (const TBarLinkDef& link : links) {
        if (TItem* item = Find(FromRow(link.Item)))
            InsertLink(bar, *item, -1, link.BeginGroup);
        else
            qWarning("bar %s links the unknown item %s", qPrintable(bar.Name), link.Item);
    }
}

bool TBarManager::AddItemToBar(const QString& bar, const QString& item, int position, bool beginGroup)
{
    TBarRecord* record = FindBar(bar);
    TItem* found = Find(item);
    if (!record || !found || !InsertLink(*record, *found, position, beginGroup))
        return false;
    // An item that no design shows is shown once the user puts it on a bar.
    if (found->Def.Flags & bfNeverShown)
        found->Action->setVisible(true);
    return true;
}

// Takes the item off this one bar and leaves its visibility alone, even for an item with
// bfNeverShown.
bool TBarManager::RemoveItemFromBar(const QString& bar, const QString& item)
{
    TBarRecord* record = FindBar(bar);
    return record && TakeLink(*record, item);
}

// Removes a tool bar; the main menu and unknown names are ignored. The arrangement is captured
// first, because area, break and floating state can be asked only while the window still holds the
// bar.
void TBarManager::RemoveBar(const QString& bar)
{
    const auto it = std::find_if(m_bars.begin(), m_bars.end(),
                                 [&](const auto& record) { return record->Name == bar && record->Widget; });
    if (it == m_bars.end() || (*it)->Kind != TBarKind::ToolBar)
        return;
    // What the user made of the bar comes back when it is made again, and is
    // saved with the layout meanwhile.
    m_stored[bar] = std::make_shared<TStoredBar>(Capture(**it));
    QToolBar* toolBar = (*it)->ToolBar();
    if (QMainWindow* window = (*it)->Window)
        window->removeToolBar(toolBar);
    toolBar->hide();
    // Its own name goes now, so that a bar made again at once is the only one.
    toolBar->setObjectName(QString());
    // Deferred, since the call may come from a command started by a button on this very bar.
    toolBar->deleteLater();
    // The record's wrapper buttons need no cleaning up; they are children of the tool bar and go
    // with it.
    m_bars.erase(it);
}

// --- Named controls ----------------------------------------------------------

void TBarManager::RegisterControl(QWidget* control)
{
    if (!control || control->objectName().isEmpty()) {
        qWarning("a control without a name cannot be registered");
        return;
    }
    // Filed under the object name it has now; a later change of that name is not followed. Another
    // control with the same name takes its place.
    m_controls[control->objectName()] = control;
}

// The common lookup behind the calls by name below. An item comes before a popup of the same name,
// and a popup is represented by its menu action, so enabling or hiding it affects its entry.
QAction* TBarManager::ActionOf(const QString& name) const
{
    if (const TItem* item = Find(name))
        return item->Action;
    if (const QMenu* menu = Popup(name))
        return menu->menuAction();
    return nullptr;
}

QWidget* TBarManager::ControlOf(const QString& name) const
{
    const auto it = m_controls.find(name);
    return it != m_controls.end() ? it->second.data() : nullptr;
}

bool TBarManager::Exists(const QString& name) const
{
    return ActionOf(name) || ControlOf(name);
}

// Actions come before controls, as in the other calls by name, so an item hides a registered
// control of the same name. The result is false only when nothing has the name.
bool TBarManager::SetEnabled(const QString& name, bool enabled)
{
    if (QAction* action = ActionOf(name))
        action->setEnabled(enabled);
    else if (QWidget* control = ControlOf(name))
        control->setEnabled(enabled);
    else
        return false;
    return true;
}

bool TBarManager::IsEnabled(const QString& name) const
{
    if (const QAction* action = ActionOf(name))
        return action->isEnabled();
    if (const QWidget* control = ControlOf(name))
        return control->isEnabled();
    return false;
}

bool TBarManager::SetVisible(const QString& name, bool visible)
{
    if (QAction* action = ActionOf(name))
        action->setVisible(visible);
    else if (QWidget* control = ControlOf(name))
        control->setVisible(visible);
    else
        return false;
    return true;
}

bool TBarManager::IsVisible(const QString& name) const
{
    if (const QAction* action = ActionOf(name))
        return action->isVisible();
    // Asks for the control's own flag, the counterpart of SetVisible; isVisible would be false
    // whenever a parent is not shown.
    if (const QWidget* control = ControlOf(name))
        return !control->isHidden();
    return false;
}

// Changes the state without running a command: setChecked emits toggled but not triggered, and
// ItemTriggered listens to the latter. Click is the call that does both.
bool TBarManager::SetDown(const QString& name, bool down)
{
    // Only what can be down takes it; other known controls are left as they are.
    if (QAction* action = ActionOf(name))
        action->setChecked(down);
    else if (QWidget* control = ControlOf(name)) {
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            button->setChecked(down);
    } else
        return false;
    return true;
}

bool TBarManager::IsDown(const QString& name) const
{
    if (const QAction* action = ActionOf(name))
        return action->isChecked();
    if (const auto* button = qobject_cast<const QAbstractButton*>(ControlOf(name)))
        return button->isChecked();
    return false;
}

// For an item the record is changed and the text rebuilt, so a shown key is added again. A bare
// popup, button or label gets the text directly, and other controls give false.
bool TBarManager::SetCaption(const QString& name, const QString& caption)
{
    if (TItem* item = Find(name)) {
        item->Caption = caption;
        RefreshTexts(*item);
        return true;
    }
    if (QAction* action = ActionOf(name)) {
        action->setText(caption);
        return true;
    }
    QWidget* control = ControlOf(name);
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(caption);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(caption);
    else
        return false;
    return true;
}

QString TBarManager::Caption(const QString& name) const
{
    // From the record and not the action, whose text may have a tab and a key appended.
    if (const TItem* item = Find(name))
        return item->Caption;
    if (const QAction* action = ActionOf(name))
        return action->text();
    const QWidget* control = ControlOf(name);
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    return {};
}

// An empty hint counts as set and does not bring back the hint of the definition.
bool TBarManager::SetHint(const QString& name, const QString& hint)
{
    if (TItem* item = Find(name)) {
        item->Hint = hint;
        item->HintSet = true;
        RefreshTexts(*item);
    } else if (QAction* action = ActionOf(name))
        action->setToolTip(hint);
    else if (QWidget* control = ControlOf(name))
        control->setToolTip(hint);
    else
        return false;
    return true;
}

QString TBarManager::Hint(const QString& name) const
{
    // Not read from the tool tip, which may hold the markup of a screen tip.
    if (const TItem* item = Find(name))
        return HintOf(*item);
    if (const QAction* action = ActionOf(name))
        return action->toolTip();
    if (const QWidget* control = ControlOf(name))
        return control->toolTip();
    return {};
}

// Null takes the screen tip off and leaves the plain hint. A tip name that is not known yet shows
// the plain hint until AddScreenTip brings it and refreshes the item.
bool TBarManager::SetScreenTip(const QString& name, const char* tip)
{
    TItem* item = Find(name);
    if (!item)
        return false;
    item->Def.ScreenTip = Keep(tip);
    RefreshTexts(*item);
    return true;
}

bool TBarManager::SetGlyph(const QString& name, const QIcon& glyph)
{
    if (QAction* action = ActionOf(name))
        action->setIcon(glyph);
    else if (auto* button = qobject_cast<QAbstractButton*>(ControlOf(name)))
        button->setIcon(glyph);
    else
        return false;
    return true;
}

// --- Layout ------------------------------------------------------------------
//
// Below RegistryPath:
//   LayoutVersion   DWORD   kLayoutVersion
//   WindowState     binary  QMainWindow::saveState(kStateVersion)
//   <bar name>\     one key per bar:
//     ItemCount DWORD, Item0.. string (item names in order), Group<i> DWORD 1
//     where a group begins before item i, Visible, Area (a Qt::ToolBarArea),
//     BreakBefore, Floating, and Left and Top of a floating bar.

QString TBarManager::LayoutPath() const
{
    // Brings the path to one leading and no trailing backslash, so bar names can be joined with
    // one more. "Software\Demo\" becomes "\Software\Demo". An empty path, or one of backslashes
    // only, ends as empty, and then nothing is saved or loaded.
    QString path = RegistryPath;
    while (path.endsWith(u'\\'))
        path.chop(1);
    if (!path.startsWith(u'\\'))
        path.prepend(u'\\');
    return path.size() > 1 ? path : QString();
}

// Reads the present arrangement from the widgets. For the main menu only links and visibility are
// taken, and the other fields keep their defaults.
TBarManager::TStoredBar TBarManager::Capture(const TBarRecord& bar) const
{
    TStoredBar stored;
    for (const TLinkPos& link : BarLinks(bar))
        stored.Links.push_back({link.Name, link.Separator != nullptr});
    // Goes by the bar's own flag, so saving while the window is closed does not record all bars as
    // hidden.
    stored.Visible = bar.Widget && !bar.Widget->isHidden();
    if (QToolBar* toolBar = bar.ToolBar(); toolBar && bar.Window) {
        const Qt::ToolBarArea area = bar.Window->toolBarArea(toolBar);
        // A bar that is not docked may have no single area. The top is stored instead, because
        // ReadStoredBar rejects a record with any other value.
        stored.Area = IsSingleArea(area) ? area : Qt::TopToolBarArea;
        stored.BreakBefore = bar.Window->toolBarBreak(toolBar);
        // A bar laid over the window as a child of it floats as well.
        stored.Floating =
            toolBar->isFloating() || (toolBar->property("floatingOverlay").toBool() && !IsSingleArea(area));
        if (stored.Floating) {
            stored.HasPosition = true;
            // Both forms give screen coordinates, which is what FloatToolBar needs, since it makes
            // the bar a window of its own.
            stored.Position = toolBar->isWindow() ? toolBar->pos() : toolBar->mapToGlobal(QPoint(0, 0));
        }
    }
    return stored;
}

namespace {

// Writes one bar into the key that is open. A failed write clears ok but does not stop the others.
// Group marks are written only where set, as the reader takes a missing one as false; a null
// position leaves out Left and Top.
void WriteStoredBar(TRegistry& reg, bool& ok, const QStringList& items, const std::vector<bool>& groups,
                    bool visible, int area, bool breakBefore, bool floating, const QPoint* position)
{
    ok &= reg.WriteInteger(QStringLiteral("ItemCount"), int(items.size()));
    for (int i = 0; i < items.size(); ++i) {
        ok &= reg.WriteString(QStringLiteral("Item%1").arg(i), items[i]);
        if (groups[size_t(i)])
            ok &= reg.WriteBool(QStringLiteral("Group%1").arg(i), true);
    }
    ok &= reg.WriteBool(QStringLiteral("Visible"), visible);
    ok &= reg.WriteInteger(QStringLiteral("Area"), area);
    ok &= reg.WriteBool(QStringLiteral("BreakBefore"), breakBefore);
    ok &= reg.WriteBool(QStringLiteral("Floating"), floating);
    if (position) {
        ok &= reg.WriteInteger(QStringLiteral("Left"), position->x());
        ok &= reg.WriteInteger(QStringLiteral("Top"), position->y());
    }
}

} // namespace

// Writes the living bars and the layouts still waiting for their bar, so a bar not made in this
// run does not lose its arrangement. Returns false when storing is off, there is no path or a
// write fails.
bool TBarManager::SaveLayout(QMainWindow* window) const
{
    const QString path = LayoutPath();
    if (!StoreInRegistry || path.isEmpty())
        return false;

    std::vector<std::pair<QString, TStoredBar>> bars;
    for (const auto& bar : m_bars)
        if (bar->Widget)
            bars.emplace_back(bar->Name, Capture(*bar));
    for (const auto& [name, stored] : m_stored)
        bars.emplace_back(name, *stored);

    // One rewrite of the file for the whole layout.
    TRegistryStore::TBatch batch(TRegistryStore::Process(), HKEY_CURRENT_USER);
    TRegistry reg;
    if (!reg.OpenKey(path, true))
        return false;
    bool ok = reg.WriteInteger(QStringLiteral("LayoutVersion"), kLayoutVersion);
    if (window)
        ok &= reg.WriteBinary(QStringLiteral("WindowState"), window->saveState(kStateVersion));
    for (const auto& [name, stored] : bars) {
        if (!TRegistryStore::IsValidKeyName(name)) {
            qWarning("the layout of bar \"%s\" cannot be stored under its name", qPrintable(name));
            continue;
        }
        // Bars not known in this run keep their keys.
        const QString key = path + u'\\' + name;
        // Removes what an earlier, longer list left behind. An old Group2 would otherwise be read
        // as a mark on the new third item.
        reg.DeleteKey(key);
        if (!reg.OpenKey(key, true)) {
            ok = false;
            continue;
        }
        QStringList items;
        std::vector<bool> groups;
        for (const auto& link : stored.Links) {
            items << link.Item;
            groups.push_back(link.BeginGroup);
        }
        WriteStoredBar(reg, ok, items, groups, stored.Visible, int(stored.Area), stored.BreakBefore, stored.Floating,
                       stored.HasPosition ? &stored.Position : nullptr);
    }
    // End stands first so that the batch is closed even when an earlier write has failed.
    return batch.End() && ok;
}

namespace {

// A bar's stored record, or nothing when any part of it is missing or of
// the wrong kind.
template <class TStored>
std::optional<TStored> ReadStoredBar(TRegistry& reg)
{
    const auto count = reg.ReadInteger(QStringLiteral("ItemCount"));
    const auto visible = reg.ReadBool(QStringLiteral("Visible"));
    const auto area = reg.ReadInteger(QStringLiteral("Area"));
    const auto breakBefore = reg.ReadBool(QStringLiteral("BreakBefore"));
    const auto floating = reg.ReadBool(QStringLiteral("Floating"));
    if (!count || !visible || !area || !breakBefore || !floating)
        return std::nullopt;
    // Checked before the loop and the cast below rely on them: a count of 4096 passes, 4097 or -1
    // does not.
    if (*count < 0 || *count > kMaxStoredLinks || !IsSingleArea(*area))
        return std::nullopt;
    TStored stored;
    for (int i = 0; i < *count; ++i) {
        const auto item = reg.ReadString(QStringLiteral("Item%1").arg(i));
        if (!item)
            return std::nullopt;
        bool group = false;
        const QString groupName = QStringLiteral("Group%1").arg(i);
        // A missing mark means no group, but one of the wrong kind rejects the whole record.
        if (reg.ValueExists(groupName)) {
            const auto mark = reg.ReadBool(groupName);
            if (!mark)
                return std::nullopt;
            group = *mark;
        }
        stored.Links.push_back({*item, group});
    }
    stored.Visible = *visible;
    stored.Area = Qt::ToolBarArea(*area);
    stored.BreakBefore = *breakBefore;
    stored.Floating = *floating;
    const auto left = reg.ReadInteger(QStringLiteral("Left"));
    const auto top = reg.ReadInteger(QStringLiteral("Top"));
    // Half a position is ignored; the bar can still float, only without being moved.
    if (left && top) {
        stored.HasPosition = true;
        stored.Position = QPoint(*left, *top);
    }
    return stored;
}

} // namespace

// Applies the stored layout to the bars that exist and keeps the rest for AddBar, so it may be
// called before or after the bars are made. StoreInRegistry is not asked here, only by SaveLayout.
// Returns true when at least one bar record or the window state was taken.
bool TBarManager::LoadLayout(QMainWindow* window)
{
    const QString path = LayoutPath();
    if (path.isEmpty())
        return false;
    TRegistry reg;
    // A missing version compares unequal as well, so a key without one is not read.
    if (!reg.OpenKeyReadOnly(path) || reg.ReadInteger(QStringLiteral("LayoutVersion")) != kLayoutVersion)
        return false;
    const std::optional<QByteArray> state = reg.ReadBinary(QStringLiteral("WindowState"));

    bool found = false;
    for (const QString& name : reg.GetKeyNames()) {
        TRegistry barKey;
        if (!barKey.OpenKeyReadOnly(path + u'\\' + name))
            continue;
        std::optional<TStoredBar> stored = ReadStoredBar<TStoredBar>(barKey);
        if (!stored) {
            qWarning("the stored layout of bar \"%s\" is damaged and was left out", qPrintable(name));
            continue;
        }
        found = true;
        // Registry names are matched without case; bar names exactly.
        QString barName = name;
        // Takes the spelling of the known bar: a key "MAINBAR" is matched to a bar "MainBar".
        // Without a match the key's own spelling is kept.
        for (const auto& bar : m_bars)
            if (bar->Name.compare(name, Qt::CaseInsensitive) == 0)
                barName = bar->Name;
        if (TBarRecord* bar = FindBar(barName))
            ApplyStoredBar(*bar, *stored);
        else
            m_stored[barName] = std::make_shared<TStoredBar>(std::move(*stored));
    }
    // The window state puts the bars that exist in their exact places; Qt
    // checks it and changes nothing when it is damaged or of another version.
    if (window && state && window->restoreState(*state, kStateVersion))
        found = true;
    return found;
}

// Replaces the bar's links and place by the stored ones. Items the design has but the record lacks
// are left off, and stored names with no item are skipped silently. The links come first, then
// area, break and visibility, and floating last.
void TBarManager::ApplyStoredBar(TBarRecord& bar, const TStoredBar& stored)
{
    ClearBar(bar);
    for (const auto& link : stored.Links)
        if (TItem* item = Find(link.Item))
            if (InsertLink(bar, *item, -1, link.BeginGroup) && (item->Def.Flags & bfNeverShown))
                item->Action->setVisible(true);

    QToolBar* toolBar = bar.ToolBar();
    QMainWindow* window = bar.Window;
    // The main menu has no area or break to restore, so its visibility is all that remains.
    if (!toolBar || !window) {
        if (bar.Widget)
            bar.Widget->setVisible(stored.Visible);
        return;
    }
    // Adding it again docks a floating bar and moves it to the area.
    if (toolBar->isFloating() || window->toolBarArea(toolBar) != stored.Area)
        window->addToolBar(stored.Area, toolBar);
    // Follows the docking, because a break belongs to the bar's place in its area.
    if (stored.BreakBefore != window->toolBarBreak(toolBar)) {
        if (stored.BreakBefore)
            window->insertToolBarBreak(toolBar);
        else
            window->removeToolBarBreak(toolBar);
    }
    // Set before floating, since FloatToolBar carries the visibility over to the floating bar.
    toolBar->setVisible(stored.Visible);
    if (stored.Floating)
        FloatToolBar(toolBar, stored.Position, stored.HasPosition);
}

// --- Customisation -----------------------------------------------------------

void TBarManager::ShowCustomizeDialog(QWidget* parent)
{
    {
        // The inner block destroys the dialog before the close hook runs, so the hook finds it
        // gone. Without a parent the manager's window is used, which may itself be null.
        TBarCustomizeDialog dialog(*this, parent ? parent : m_window.data());
        dialog.exec();
    }
    RunGuarded("the customisation close hook", OnHideCustomizingForm);
}

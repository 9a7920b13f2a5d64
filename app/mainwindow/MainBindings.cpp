/*
 * Builds the main window's items, popups and bars from tables and turns clicks into commands for
 * the dispatcher. The constructor makes the custom handlers first, then registers items and popups
 * with the bar manager, and last sets the hooks that refresh menus as they open. A click arrives
 * in Run, which finds the item's row and either calls the custom handler it names or lets Send
 * pass the event to the entry point for its target. The dispatcher is used throughout without a
 * further check, so it must outlive these bindings.
 */
#include "app/mainwindow/MainBindings.h"

#include "app/pages/ActiveEditor.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "app/shared/MainImages.h"
#include "core/settings/PreferencesHandlerU.h"
#include "core/settings/RegistryHandlerU.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QWidget>
#include <QWindow>

#include <stdexcept>

namespace {

using enum TEventId;

// The main menu's submenus, the menus of the window's own bars and popups
// whose opening marks a menu as open.
void MarkMenuOpen(TOvEventHandler& d, bool open)
{
    d.MainWindow().Flags().MenuIsOpen = open;
}

// A null item and an item without the property both give 0, because an invalid QVariant converts
// to 0.
int TagOf(const QAction* item)
{
    return item ? item->property("tag").toInt() : 0;
}

bool HasPage(TOvEventHandler& d)
{
    return d.Pages().CurrentPageKind() != pkNone;
}

} // namespace

// ---------------------------------------------------------------------------
// Building

TMainBindings::TMainBindings(TBarManager& bars, TBindingContext context)
    : m_bars(bars), m_context(std::move(context))
{
    if (!m_context.Dispatcher)
        throw std::logic_error("The bindings need a dispatcher.");
    // Must come before the loop over the rows, which checks every Custom row against m_custom.
    MakeCustomHandlers();

    m_bars.SetCategories(MainItemCategories());
    m_bars.SetImages([](int index) { return MainIcon(index); });
    for (const TScreenTipDef& tip : MainScreenTips())
        m_bars.AddScreenTip(tip);

    for (const TMainItemRow& row : MainItemRows()) {
        const QString name = QString::fromLatin1(row.Item.Name);
        // A row that names an unknown handler stops the construction here, instead of failing only
        // when somebody clicks the item. Run relies on this check.
        if (row.Command.Target == TCommandTarget::Custom && !m_custom.count(QString::fromLatin1(row.Command.Custom)))
            throw std::logic_error("No handler " + std::string(row.Command.Custom) + " for " + row.Item.Name);
        m_bars.AddItem(row.Item);
        // Keeps the address of the row in the table, not a copy, so the table must stay unchanged
        // for as long as the bindings live.
        m_rows[name] = &row;
        // The handler holds this, as do some of the hooks below, and the destructor does not take
        // them back. The bar manager must therefore deliver no click or menu opening after the
        // bindings are gone.
        m_bars.SetItemHandler(name, [this](QAction* item) { Run(item); });
    }

    TOvEventHandler& d = *m_context.Dispatcher;
    for (const TMainPopupRow& row : MainPopupRows()) {
        const QString name = QString::fromLatin1(row.Name);
        if (!m_bars.Popup(name))
            m_bars.AddPopup(name);
        m_bars.SetPopupLinks(name, row.Links);
        if (row.MenuOpen)
            m_bars.SetCloseHook(name, [&d](QMenu*) { MarkMenuOpen(d, false); });
    }

    // What opening the menus does, besides marking a menu as open.
    const auto open = [&](const char* popup, std::function<void()> step, bool markOpen = true) {
        // The step is moved into the hook because the hook runs long after this constructor has
        // returned; the dispatcher is held by reference. The mark is set before the step, so it is
        // in place even when the step throws.
        m_bars.SetOpenHook(QString::fromLatin1(popup), [&d, step = std::move(step), markOpen](QMenu*) {
            d.RunGuarded("TBrnMainForm", "MenuOpen", [&] {
                if (markOpen)
                    MarkMenuOpen(d, true);
                if (step)
                    step();
            });
        });
    };
    // Gives the marking menus a hook with an empty step. The calls below for menus that need a
    // refresh pass their step and, unless the last argument is false, do the marking themselves.
    for (const TMainPopupRow& row : MainPopupRows())
        if (row.MenuOpen)
            open(row.Name, {});
    open("FileMenu", [&d] { d.HandleViewEvent(nullptr, evUpdateFileMenu); });
    open("EditMenu", [&d] { d.HandleViewEvent(nullptr, evUpdateEditMenu); });
    // The Edit menu's keys (cut, copy, case, undo, the inserts) find their
    // items as the menu would show them now: whether there is a selection, a
    // page, something to undo. Its refresh reads a few values of the editor
    // in front and runs only for those keys. The other menus' keys depend on
    // no state their opening sets (the File menu rebuilds its recent lists;
    // the editor's menu opens the spelling suggestions and hides the items it
    // does not offer).
    m_bars.SetShortcutHook(QStringLiteral("EditMenu"), [&d] {
        d.RunGuarded("TBrnMainForm", "EditMenuShortcut", [&] { d.HandleViewEvent(nullptr, evUpdateEditMenu); });
    });
    open("FormatMenu", [&d] {
        d.HandleViewEvent(nullptr, evUpdateEncodingMenu);
        d.HandleViewEvent(nullptr, evUpdateLineBreakMenu);
    });
    open("dxRecentFilePopupMenu", [&d] { d.HandleEvent(nullptr, evFillRecentFilesMenu); });
    open("MainPopupMenu", [&d] { d.HandleViewEvent(nullptr, evUpdateEditorPopup); });
    open("TabPopup", [&d] { d.HandleViewEvent(nullptr, evUpdateTabPopup); });
    // With false the hook only runs its step and leaves MenuIsOpen as it is.
    open("GutterPopupMenu", [&d] { d.HandleEvent(nullptr, evBuildBookmarkPopup); }, false);
    open("dxBulletDropDown", [&d] { d.HandleEvent(nullptr, evFillBulletMenu); }, false);
    const auto projects = [this, &d] {
        // Counted anew at each opening: with one project or none the item is disabled, from two on
        // it is enabled.
        m_bars.SetEnabled(QStringLiteral("CloseAllProjectsMenuItem"), d.Projects().ProjectCount() > 1);
    };
    open("ProjectPopup", projects, false);
    open("ProjectFilePopup", projects, false);
    m_bars.SetOpenHook(QStringLiteral("CompareWithPopupItem"), [&d](QMenu* menu) {
        if (menu)
            d.RunGuarded("TBrnMainForm", "CompareWithPopupItemClick", [&] {
                // The fill step is optional; while none is set, the popup opens with what it
                // already holds.
                if (const auto& fill = d.Commands().Window.FillCompareWithMenu)
                    fill(d, *menu);
            });
    });
}

TMainBindings::~TMainBindings() = default;

void TMainBindings::BuildBars(QMainWindow* window)
{
    for (const TBarDef& bar : MainBarDefs())
        m_bars.AddBar(window, bar);
}

const TMainItemRow* TMainBindings::Row(const QString& item) const
{
    const auto it = m_rows.find(item);
    return it == m_rows.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------
// Running

void TMainBindings::Run(QAction* item)
{
    // Items made at run time may have no row; their clicks end here without a command.
    const TMainItemRow* row = Row(TBarManager::ItemName(item));
    if (!row)
        return;
    m_context.Dispatcher->RunGuarded("TBrnMainForm", row->Item.Name, [&] {
        if (row->Command.Target == TCommandTarget::Custom) {
            // The constructor has checked the name, so at() finds it. The return also means that
            // the After rule does not apply to custom commands; such a handler sets any check
            // state itself.
            m_custom.at(QString::fromLatin1(row->Command.Custom))(*this, item);
            return;
        }
        const int result = Send(row->Command, item);
        // The check state follows the answer, not the click: with DownWhenOne, an answer of 2
        // leaves the item up just as 0 does. If the command throws, this is not reached and the
        // state stays as the click left it.
        if (row->Command.After == TAfterRule::DownWhenOne)
            item->setChecked(result == 1);
        else if (row->Command.After == TAfterRule::DownWhenZero)
            item->setChecked(result == 0);
    });
}

// Looked up at each click, because the top panel is set only after the bindings are made; until
// then its sender is null.
QObject* TMainBindings::SenderFor(TSenderKind kind, QAction* item) const
{
    switch (kind) {
    case TSenderKind::Item:
        return item;
    case TSenderKind::Form:
        return m_context.Form;
    case TSenderKind::TopPanel:
        return m_context.TopPanel;
    default:
        return nullptr;
    }
}

int TMainBindings::Send(const TItemCommand& c, QAction* item)
{
    TOvEventHandler& d = *m_context.Dispatcher;
    QObject* sender = SenderFor(c.Sender, item);
    const QString s = c.S ? QString::fromUtf8(c.S) : QString();
    // Each entry point takes its own selection of the row's arguments, and a value in a field that
    // the target does not pass on is dropped without notice. Main ignores I1, View ignores I3, Ext
    // ignores I3 and J2, and Search sends only the sender and the id.
    switch (c.Target) {
    case TCommandTarget::Main:
        return d.HandleEvent(sender, c.Id, {.S = s, .I2 = c.I2, .I3 = c.I3, .J1 = c.J1, .J2 = c.J2});
    case TCommandTarget::View:
        return d.HandleViewEvent(sender, c.Id, {.I1 = c.I1, .I2 = c.I2, .S1 = s, .J1 = c.J1, .J2 = c.J2});
    case TCommandTarget::Ext:
        return d.HandleExtensionEvent(sender, c.Id, {.S = s, .I1 = c.I1, .I2 = c.I2, .J1 = c.J1});
    case TCommandTarget::Search:
        return d.HandleSearchEvent(sender, c.Id);
    default:
        // None and Custom end here. The 0 still counts as an answer in Run, so a None row with
        // DownWhenZero would put its item down.
        return 0;
    }
}

int HighlightLevelItemDown(const TBarManager& bars)
{
    static const char* const levels[] = {"HighlightLevelMinItem", "HighlightLevelMedItem", "HighlightLevelMaxItem"};
    // The lowest level wins if several items are down. With only the Med item down, i is 1 and the
    // result is 2.
    for (int i = 0; i < 3; ++i)
        if (bars.IsDown(QString::fromLatin1(levels[i])))
            return i + 1;
    return 0;
}

bool PasteIntoWidget(QWidget* widget)
{
    // A combo or spin box keeps the focus itself; its line edit pastes.
    if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->lineEdit())
        widget = combo->lineEdit();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
        widget = spin->findChild<QLineEdit*>();
    // Covers a null focus widget, a spin box without a line edit and controls with no paste
    // method, such as a combo box that is not editable. Looking the method up first avoids a
    // failed invokeMethod call.
    if (!widget || widget->metaObject()->indexOfMethod("paste()") < 0)
        return false;
    return QMetaObject::invokeMethod(widget, "paste");
}

// ---------------------------------------------------------------------------
// The items that do more than send one command

namespace {

// The caller changes the field in GeneralPrefs first, since this saves from that object. Without a
// registry handler the change lasts only as long as the object in memory.
void StoreGeneralPreference(const QString& name)
{
    if (RegistryHandler && GeneralPrefs)
        RegistryHandler->SaveGeneralPreference(*GeneralPrefs, name);
}

} // namespace

// Has to list the same names as the keys set in MakeCustomHandlers. The constructor checks rows
// against m_custom and not against this list, so a new handler must be added in both places.
QStringList MainCustomHandlerNames()
{
    return {QStringLiteral("BottomPanel"),      QStringLiteral("BulletSelect"),       QStringLiteral("CatchClipboard"),
            QStringLiteral("CloseAllProjects"), QStringLiteral("CloseCurrentProject"), QStringLiteral("ExitTrayItem"),
            QStringLiteral("FontToolBtn"),      QStringLiteral("GoToBookmark"),       QStringLiteral("HighlightLevel"),
            QStringLiteral("OpenProjectFile"),  QStringLiteral("PasteMenuItem"),      QStringLiteral("ProcedureBar"),
            QStringLiteral("QuickSearch"),      QStringLiteral("SaveSplitWindow"),    QStringLiteral("SearchAgain"),
            QStringLiteral("SearchToolBtnClick"), QStringLiteral("ShowClipboardPanel"), QStringLiteral("ShowFullFileNames"),
            QStringLiteral("ShowFullPaths"),    QStringLiteral("StayOnTop"),          QStringLiteral("TaskBarMinimize"),
            QStringLiteral("TaskBarMove"),      QStringLiteral("TaskBarSize"),        QStringLiteral("ToggleDock")};
}

void TMainBindings::MakeCustomHandlers()
{
    // Makes a handler that passes the click to the window's action of the given name. A missing or
    // empty action is skipped, since calling an empty std::function throws. The name is copied
    // into the handler, which outlives this call.
    const auto window = [](const char* name) {
        return [name = QString::fromLatin1(name)](TMainBindings& b, QAction* item) {
            const auto it = b.m_context.WindowActions.find(name);
            if (it != b.m_context.WindowActions.end() && it->second)
                it->second(item);
        };
    };
    auto& h = m_custom;

    h[QStringLiteral("SaveSplitWindow")] = [](TMainBindings& b, QAction*) {
        TOvEventHandler& d = *b.m_context.Dispatcher;
        // The split editor goes along as the sender of the save command; without a split nothing
        // is sent.
        if (IEditorAccess* split = d.Pages().SplitEditor())
            d.HandleEvent(split->Object(), evSaveDocumentAs);
    };
    h[QStringLiteral("ExitTrayItem")] = [](TMainBindings& b, QAction*) {
        TOvEventHandler& d = *b.m_context.Dispatcher;
        // Set before the event, so that whatever runs during the exit already sees that it came
        // from the tray.
        d.MainWindow().Flags().ExitFromTray = true;
        d.HandleEvent(nullptr, evExit);
    };
    // In an editor the editor pastes through the command; any other control
    // that can paste (a line edit, a combo's edit, a text box) pastes itself.
    h[QStringLiteral("PasteMenuItem")] = [](TMainBindings& b, QAction*) {
        TOvEventHandler& d = *b.m_context.Dispatcher;
        if (FocusedMemo()) {
            d.HandleEvent(nullptr, evPaste);
            return;
        }
        PasteIntoWidget(QApplication::focusWidget());
    };
    h[QStringLiteral("SearchAgain")] = window("SearchAgain");
    h[QStringLiteral("GoToBookmark")] = [](TMainBindings& b, QAction*) {
        // The bookmark switch is put down before the page opens. Page 2 is the bookmarks page, as
        // the position of BookMarksMenuItem in the BottomPanel handler shows.
        b.m_bars.SetDown(QStringLiteral("ShowCurrentBookmarksPopupItem"), true);
        b.m_context.Dispatcher->HandleViewEvent(nullptr, evShowBottomPanel, {.J1 = 2});
    };
    h[QStringLiteral("HighlightLevel")] = [](TMainBindings& b, QAction* item) {
        TOvEventHandler& d = *b.m_context.Dispatcher;
        // Leaves before the wait message is made, so nothing flashes up when there is no page or
        // the window is streaming. The message object then lives until the handler returns, which
        // is after the command has finished.
        if (!HasPage(d) || d.MainWindow().Flags().Streaming)
            return;
        TWaitMessage wait(QStringLiteral("Applying Changes..."), QStringLiteral("Applying Syntax Changes,\r\nPlease Wait..."));
        d.HandleEvent(nullptr, evSetHighlightLevel, {.J1 = TagOf(item)});
    };
    // Which of the four items was clicked, not their tags, picks the page.
    h[QStringLiteral("BottomPanel")] = [](TMainBindings& b, QAction* item) {
        // The order of this list is the page numbering: OutputResultsMenuItem gives page 1. An
        // item that is not in it gives -1 and sends nothing.
        static const QStringList items = {QStringLiteral("SearchResultsMenuItem"), QStringLiteral("OutputResultsMenuItem"),
                                          QStringLiteral("BookMarksMenuItem"), QStringLiteral("ScreenShotsMenuItem")};
        const int page = int(items.indexOf(TBarManager::ItemName(item)));
        if (page >= 0)
            b.m_context.Dispatcher->HandleViewEvent(nullptr, evShowBottomPanel, {.J1 = page});
    };
    h[QStringLiteral("ProcedureBar")] = [](TMainBindings& b, QAction*) {
        // ProcSearchFocused may be empty, which counts as not focused. I1 is 0 only when the
        // search box has the focus.
        const bool focused = b.m_context.ProcSearchFocused && b.m_context.ProcSearchFocused();
        b.m_context.Dispatcher->HandleViewEvent(nullptr, evToggleProcedureBar, {.I1 = focused ? 0 : 1, .I2 = 1});
    };
    // The tab menu's two switches are the preferences of the same names: what
    // they set is stored at once, so that the preferences dialog (which reads
    // the store) and the next start show it, and the dialog's OK keeps it.
    h[QStringLiteral("ShowFullFileNames")] = [](TMainBindings& b, QAction* item) {
        if (GeneralPrefs) {
            // The item and the preference are opposites: a checked "full names" item stores
            // ShortenTabNames as false.
            GeneralPrefs->ShortenTabNames = !item->isChecked();
            StoreGeneralPreference(QStringLiteral("ShortenTabNames"));
        }
        b.m_context.Dispatcher->HandleEvent(b.m_context.Form, evUpdateTabNames);
    };
    h[QStringLiteral("ShowFullPaths")] = [](TMainBindings& b, QAction* item) {
        if (GeneralPrefs) {
            GeneralPrefs->ShowFullTabPath = item->isChecked();
            StoreGeneralPreference(QStringLiteral("ShowFullTabPath"));
        }
        // Read back after the change, so the event carries both switches as they now stand. With
        // shortening on and this item just checked, I2 and I3 are both 1; without preferences both
        // are 0.
        const bool shorten = GeneralPrefs && GeneralPrefs->ShortenTabNames;
        const bool full = GeneralPrefs && GeneralPrefs->ShowFullTabPath;
        b.m_context.Dispatcher->HandleEvent(b.m_context.Form, evUpdateTabNames, {.I2 = shorten ? 1 : 0, .I3 = full ? 1 : 0});
    };
    h[QStringLiteral("ToggleDock")] = window("ToggleDock");
    h[QStringLiteral("ShowClipboardPanel")] = window("ShowClipboardPanel");
    h[QStringLiteral("QuickSearch")] = [](TMainBindings& b, QAction*) {
        TSearchRequest request;
        request.FileMask = QStringLiteral("*.*");
        request.Reserved13 = true;
        request.ShowMessages = true;
        b.m_context.Dispatcher->HandleSearchEvent(nullptr, evQuickSearch, request);
    };
    h[QStringLiteral("CloseAllProjects")] = [](TMainBindings& b, QAction*) {
        b.m_context.Dispatcher->Projects().CloseAllProjects();
    };
    h[QStringLiteral("CloseCurrentProject")] = [](TMainBindings& b, QAction*) {
        IProjectAccess& projects = b.m_context.Dispatcher->Projects();
        // Held by value, so the name stays valid while its project is being closed. An empty name
        // means that no project is selected.
        const QString file = projects.SelectedProjectFile();
        if (!file.isEmpty())
            projects.CloseProject(file);
    };
    h[QStringLiteral("OpenProjectFile")] = [](TMainBindings& b, QAction*) {
        TOvEventHandler& d = *b.m_context.Dispatcher;
        const QString file = d.Projects().SelectedProjectFile();
        if (!file.isEmpty())
            d.HandleEvent(nullptr, evOpenFile, {.S = file, .J2 = -102});
    };
    // The window system moves or sizes the window with the mouse where it
    // lets a program ask for that; elsewhere nothing happens.
    h[QStringLiteral("TaskBarMove")] = [](TMainBindings& b, QAction*) {
        // A widget has no window handle until its native window exists, so the handle is checked
        // as well as the form.
        if (b.m_context.Form && b.m_context.Form->windowHandle())
            b.m_context.Form->windowHandle()->startSystemMove();
    };
    h[QStringLiteral("TaskBarSize")] = [](TMainBindings& b, QAction*) {
        // Both edges together drag the bottom right corner, while the top left corner stays where
        // it is.
        if (b.m_context.Form && b.m_context.Form->windowHandle())
            b.m_context.Form->windowHandle()->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
    };
    // The window's action is called "Minimize" here, unlike the handler; the lookup uses the
    // action's name.
    h[QStringLiteral("TaskBarMinimize")] = window("Minimize");
    h[QStringLiteral("StayOnTop")] = window("StayOnTop");
    h[QStringLiteral("FontToolBtn")] = [](TMainBindings& b, QAction* item) {
        b.m_context.Dispatcher->HandleViewEvent(nullptr, evShowFontSelector, {.I1 = item->isChecked() ? 1 : 0});
    };
    // The search page by the name of the item: search in files, replace, or
    // the plain search.
    h[QStringLiteral("SearchToolBtnClick")] = [](TMainBindings& b, QAction* item) {
        const QString name = TBarManager::ItemName(item);
        // For example, ReplaceMenuItem gives page 2. Any name other than the two tested falls to
        // -1, so renaming either item in the table would quietly turn it into the plain search.
        const int page = name == u"SearchFilesMenuItem" ? 1 : name == u"ReplaceMenuItem" ? 2 : -1;
        b.m_context.Dispatcher->HandleEvent(item, evShowSearchPage, {.J1 = page});
    };
    // The clipboard button's two items are the preferences of the same
    // names, stored at once like the tab menu's switches.
    h[QStringLiteral("CatchClipboard")] = [](TMainBindings& b, QAction* item) {
        if (GeneralPrefs) {
            // Only the outer clipboard item is tested by name; every other item that uses this
            // handler switches the preference for the program's own copies.
            if (TBarManager::ItemName(item) == u"dxCatchOuterClipboardPopupItem") {
                GeneralPrefs->WebOutsideCLipboard = item->isChecked();
                StoreGeneralPreference(QStringLiteral("WebOutsideCLipboard"));
            } else {
                GeneralPrefs->WebOwnCLipboard = item->isChecked();
                StoreGeneralPreference(QStringLiteral("WebOwnCLipboard"));
            }
        }
        // Sent after the preferences are set and stored, and also when there are none.
        b.m_context.Dispatcher->HandleEvent(nullptr, evToggleCatchClipboard, {.I2 = 1});
    };
    // The bullet items are made when their menu opens; their tag is the
    // bullet's number.
    h[QStringLiteral("BulletSelect")] = [](TMainBindings& b, QAction* item) {
        // Only records the choice and sends no event. An item without a tag would select 0.
        b.m_context.Dispatcher->State().BulletIndex = TagOf(item);
    };
}

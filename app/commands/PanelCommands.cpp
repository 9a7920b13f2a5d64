// The panel commands: the pages of the bottom dock (the search results, the
// tool output, the bookmarks and the snapshots), the panels of the right
// dock, the font selector, the syntax menu and bars made at run time.

#include "app/commands/PanelCommands.h"

#include "app/commands/Commands.h"
#include "app/commands/DocumentRoutines.h"
#include "app/commands/SnapshotCommands.h"
#include "app/commands/XmlViewCommands.h"
#include "app/dispatch/CommandTable.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "app/shared/MainFormParts.h"
#include "app/shared/DockSites.h"
#include "app/shared/MainImages.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "core/docclasses/FileExtManagerU.h"
#include "tools/explorer/FileExplorerPanel.h"
#include "platform/ui/BarManager.h"
#include "platform/ui/UpdateLock.h"
#include "tools/dialogs/FontSelectorU.h"
#include "tools/extensions/ExtensionManagerU.h"

#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QMenu>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QToolBar>

#include <array>
#include <functional>

using enum TEventId;

namespace {

// Releases the "Font Selector" button when the panel hides itself (a click
// elsewhere closes a popup). The release waits for the event loop and is
// dropped with the main window: a panel closed while the window is being
// destroyed must not reach its half-destroyed bars.
class TFontSelectorHideWatch : public QObject
{
public:
    TFontSelectorHideWatch(QWidget* window, std::function<void(bool)> press, QObject* parent)
        : QObject(parent), m_window(window), m_press(std::move(press))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && m_window)
            QTimer::singleShot(0, m_window.data(), [press = m_press] { press(false); });
        return false;
    }

private:
    QPointer<QWidget> m_window;
    std::function<void(bool)> m_press;
};

// The page the bottom panel showed last: a request to close a panel that
// is already closed opens it there.
QPointer<TDockPanel> LastBottomPage;

// 229: the dialog library's about box, through the extension manager.
int ShowAbout(TOvEventHandler&, QObject*, TEventId, TViewArgs&)
{
    if (TExtensionManagerFrm* manager = ExtensionManagerFrm())
        manager->ShowGUIForm(1, -1);
    return 0;
}

// 206: J1 -2 closes the bottom panel, -1 and 0 show the search results, 1
// the tool output, 2 the bookmarks, 3 the snapshots. Releases one level of
// the window update lock on every way out (early, normal and by an
// exception), which callers that took one rely on.
int ShowBottomPanel(TOvEventHandler& d, QObject*, TEventId, TViewArgs& a)
{
    struct TRelease {
        ~TRelease() { EndUpdateLock(); }
    } release;
    QMainWindow* window = d.MainWindow().Widget();
    TDockSite* site = FindDockSite(window, QStringLiteral("dxBottomDockSite"));
    if (!site)
        return 0;
    TBarManager* bars = d.MainWindow().Bars();
    IMainFormParts* form = MainFormParts(window);
    const auto press = [bars](bool down) {
        if (bars)
            bars->SetDown(QStringLiteral("ToggleBottomDockMenuItem"), down);
    };
    if (site->IsShown() && a.J1 == -2) {
        site->SetShown(false);
        press(false);
        return 0;
    }
    const int page = a.J1 == -1 ? 0 : a.J1;
    site->SetShown(true);
    press(true);
    const auto panel = [site](const char* name) { return site->Panel(QLatin1String(name)); };
    TDockPanel* shown = nullptr;
    switch (page) {
    case 0:
        shown = panel("SearchDP");
        break;
    case 1:
        shown = panel("OutputDP");
        if (shown)
            shown->setWindowTitle(QStringLiteral("Output Results:"));
        break;
    case 2:
        shown = panel("BookMarksDP");
        if (shown) {
            shown->SetOpen(true);
            d.HandleViewEvent(nullptr, evShowBookmarks);
            shown->setWindowTitle(QStringLiteral("Bookmarks"));
        }
        break;
    case 3:
        shown = panel("SnapShotsDP");
        // The menu item toggles the bar; a page the user closed comes back
        // with it, else the site would show with no page in it.
        if (a.I1 || (shown && !shown->IsOpen())) {
            if (shown)
                shown->SetOpen(true);
            d.HandleViewEvent(nullptr, evToggleSnapshotBar, {.I1 = 1, .I2 = 1});
            if (a.J2 == 3 && bars)
                bars->SetDown(QStringLiteral("ScreenShotsMenuItem"), true);
            if (ISnapshotHost* host = SnapshotHostFor(d))
                host->ShowSnapshotPanel();
        } else {
            d.HandleViewEvent(nullptr, evToggleSnapshotBar);
            QToolBar* bar = bars ? bars->Bar(QStringLiteral("Sniplet Bar")) : nullptr;
            const bool barShown = form ? form->SnipletBarShown() : bar && !bar->isHidden();
            if (shown && barShown) {
                shown->SetOpen(true);
                if (ISnapshotHost* host = SnapshotHostFor(d))
                    host->ShowSnapshotPanel();
            }
        }
        break;
    default:
        // Closing a closed panel opens it on its last page.
        shown = LastBottomPage ? LastBottomPage.data() : site->ActivePanel();
        if (!shown)
            shown = panel("SearchDP");
        break;
    }
    if (shown && (page != 3 || shown->IsOpen())) {
        shown->Activate();
        LastBottomPage = shown;
    }
    d.HandleEvent(nullptr, evFocusEditor);
    return 0;
}

// 241: I1 set gives the right site the visibility I2, else it toggles; a
// site that now shows with none of its panels open shows the Projects panel.
int UpdateRightDock(TOvEventHandler& d, QObject*, TEventId, TViewArgs& a)
{
    TDockSite* site = FindDockSite(d.MainWindow().Widget(), QStringLiteral("dxRightDockSite"));
    if (!site)
        return 0;
    site->SetShown(a.I1 ? a.I2 != 0 : !site->IsShown());
    TPageCollectionManager* pages = PageList(d);
    if (!pages || pages->Count() == 0)
        d.HandleViewEvent(nullptr, evPlaceLogo);
    else
        d.HandleEvent(nullptr, evFocusEditor);
    if (site->IsShown() && !site->AnyOpen())
        if (TDockPanel* projects = site->Panel(QStringLiteral("dxProjectDockPanel")))
            projects->SetOpen(true);
    return 0;
}

// 256: the file explorer, made on first use.
int ShowFileExplorer(TOvEventHandler& d, QObject*, TEventId, TViewArgs& a)
{
    return ShowRightDockPanel(d, QStringLiteral("dxExplorerDockPanel"), a.I1 != 0, [&d](TDockPanel& panel) {
        auto* explorer = new TFileExplorerPanel;
        explorer->OnOpenFile = [&d](const QString& file) { d.HandleEvent(nullptr, evOpenFile, {.S = file}); };
        panel.SetContent(explorer);
    });
}

// 233: the parsed XML panel, made on first use; showing it loads the current
// document. The site is decided before the panel changes, so hiding the XML
// panel that it showed alone leaves the site up.
int ToggleXMLPanel(TOvEventHandler& d, QObject*, TEventId, TViewArgs& a)
{
    const bool show = a.I1 != 0;
    ShowRightDockPanel(
        d, QStringLiteral("dxXMLDockPanel"), show,
        [&d](TDockPanel& panel) { EnsureXMLViewFrame(d, &panel); }, true);
    if (show)
        d.HandleEvent(nullptr, evRefreshXMLTree);
    return 0;
}

// 227: the syntax menu keeps its 16 built-in types and lists the user's
// document classes after them, each choosing its class as the built-in
// entries do (the entry's Tag is the class's index + 16).
int FillSyntaxMenu(TOvEventHandler& d, QObject*, TEventId, TViewArgs&)
{
    TBarManager* bars = d.MainWindow().Bars();
    QMenu* menu = bars ? bars->Popup(QStringLiteral("SyntaxDropDown")) : nullptr;
    if (!menu)
        return 0;
    QObject* owner = d.MainWindow().Widget() ? static_cast<QObject*>(d.MainWindow().Widget()) : menu;
    for (QAction* old : owner->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly))
        if (old->property("ovSyntaxClassItem").toBool())
            delete old;
    if (!FileExtManager)
        return 0;
    QAction* first = bars->Item(QStringLiteral("N1"));
    QActionGroup* group = first ? first->actionGroup() : nullptr;
    const QStringList classes = FileExtManager->UserClasses;
    for (int i = 0; i < classes.size(); ++i) {
        auto* item = new QAction(classes.at(i), owner);
        item->setProperty("ovSyntaxClassItem", true);
        item->setObjectName(QStringLiteral("SyntaxClassItem%1").arg(i));
        item->setToolTip(classes.at(i));
        item->setProperty("tag", i + 16);
        item->setCheckable(true);
        if (group)
            group->addAction(item);
        QObject::connect(item, &QAction::triggered, item, [&d, item] {
            d.RunGuarded("TBrnMainForm", "OnSyntaxSelectClick",
                         [&] { d.HandleEvent(item, evSetDocumentClass, {.J1 = item->property("tag").toInt()}); });
        });
        menu->addAction(item);
    }
    return 0;
}

// 240: the 16 built-in New items take the built-in types' pictures.
int SetNewMenuIcons(TOvEventHandler& d, QObject*, TEventId, TViewArgs&)
{
    TBarManager* bars = d.MainWindow().Bars();
    if (!bars)
        return 0;
    for (int i = 0; i < 16; ++i)
        if (QAction* item = bars->Item(QStringLiteral("N%1").arg(i + 1)))
            item->setIcon(SyntaxIcon(i));
    return 0;
}

// The font selector: made on first use, kept until the program ends.
QPointer<TFontSelectorForm> FontSelector;

// 232: I1 set shows the font selector over the editor, I1 clear hides it;
// the "Font Selector" button follows.
int ShowFontSelector(TOvEventHandler& d, QObject* sender, TEventId, TViewArgs& a)
{
    TBarManager* bars = d.MainWindow().Bars();
    const auto press = [bars](bool down) {
        if (bars)
            bars->SetDown(QStringLiteral("FontToolBtn"), down);
    };
    if (!a.I1) {
        if (FontSelector)
            FontSelector->hide();
        press(false);
        return 2;
    }
    // One panel for the main window it was made for (the program has one;
    // a new window gets a panel of its own).
    if (FontSelector && FontSelector->parentWidget() != d.MainWindow().Widget())
        delete FontSelector.data();
    if (!FontSelector) {
        IStatusBar* bar = d.MainWindow().StatusBar();
        const QString kept = bar ? bar->PanelText(6) : QString();
        d.HandleViewEvent(nullptr, evSetStatusText, {.S1 = QStringLiteral("First Time Creation: Font Selector")});
        // It goes with the main window, which a panel without an owner
        // would outlive.
        FontSelector = new TFontSelectorForm(d.MainWindow().Widget());
        FontSelector->OnMainEvent = [&d](TEventId id, const TMainArgs& args) {
            TMainArgs copy = args;
            return d.HandleEvent(nullptr, id, copy);
        };
        FontSelector->OnViewEvent = [&d](TEventId id, const TViewArgs& args) {
            return d.HandleViewEvent(nullptr, id, args);
        };
        FontSelector->ActiveEditor = [&d] { return ActiveMemo(d); };
        // A click elsewhere closes the panel by itself: the button follows.
        FontSelector->installEventFilter(new TFontSelectorHideWatch(d.MainWindow().Widget(), press, FontSelector));
        d.HandleViewEvent(nullptr, evSetStatusText, {.S1 = kept});
    }
    if (TBrnCustomMemo* editor = SenderOrActiveMemo(d, sender)) {
        FontSelector->TakeEditor(*editor);
        FontSelector->PlaceOver(*editor);
        FontSelector->show();
        press(true);
    }
    return 0;
}

// 238: a new bar docked at the top, named S2 (else S1) with caption S1; I1
// gives it a row of its own, I2 shows it. J1 and J2 (its place in pixels)
// only order it: Qt docks bars in the order they come.
int SetupToolbar(TOvEventHandler& d, QObject*, TEventId, TViewArgs& a)
{
    TBarManager* bars = d.MainWindow().Bars();
    QMainWindow* window = d.MainWindow().Widget();
    const QString name = a.S2.isEmpty() ? a.S1 : a.S2;
    if (!bars || !window || name.isEmpty() || bars->Bar(name))
        return 0;
    const QByteArray nameText = name.toUtf8();
    const QByteArray captionText = a.S1.toUtf8();
    bars->AddBar(window, {.Name = nameText.constData(), .Caption = captionText.constData(),
                          .Area = Qt::TopToolBarArea, .BreakBefore = a.I1 != 0, .Visible = a.I2 != 0});
    return 0;
}

// A panel of the last run shown again at a start, as its command shows it;
// the XML panel's tree waits for its command to parse a document (the one
// open at the start need not be XML).
void OpenToolPanel(TOvEventHandler& d, const QString& name)
{
    static const QStringList bottomPages = {QStringLiteral("SearchDP"), QStringLiteral("OutputDP"),
                                            QStringLiteral("BookMarksDP"), QStringLiteral("SnapShotsDP")};
    if (const qsizetype page = bottomPages.indexOf(name); page >= 0)
        d.HandleViewEvent(nullptr, evShowBottomPanel, {.I1 = page == 3 ? 1 : 0, .J1 = int(page)});
    else if (name == u"dxProjectDockPanel")
        d.HandleViewEvent(nullptr, evShowProjectPanel, {.I1 = 1});
    else if (name == u"dxExplorerDockPanel")
        d.HandleViewEvent(nullptr, evShowFileExplorer, {.I1 = 1});
    else if (name == u"dxXMLDockPanel")
        ShowRightDockPanel(
            d, name, true, [&d](TDockPanel& panel) { EnsureXMLViewFrame(d, &panel); }, true);
}

} // namespace

int ShowRightDockPanel(TOvEventHandler& d, const QString& panelName, bool show,
                       const std::function<void(TDockPanel& panel)>& createContent, bool siteRuleFirst)
{
    TDockPanel* panel = FindDockPanel(d.MainWindow().Widget(), panelName);
    TDockSite* site = SiteOf(panel);
    if (!panel || !site)
        return 0;
    d.HandleViewEvent(nullptr, evUpdateRightDock, {.I1 = show ? 1 : 0, .I2 = show ? 1 : 0});
    if (show && !panel->HasContent() && createContent)
        createContent(*panel);
    const auto change = [&] {
        if (show)
            panel->Activate();
        else
            panel->SetOpen(false);
    };
    const auto siteRule = [&] {
        if (!site->IsShown())
            site->SetShown(site->AnyOpen());
    };
    if (siteRuleFirst) {
        siteRule();
        change();
    } else {
        change();
        siteRule();
    }
    if (TBarManager* bars = d.MainWindow().Bars())
        bars->SetDown(QStringLiteral("ToggleRightDockMenuItem"), site->IsShown());
    return 0;
}

void RegisterPanelCommands(TCommandTable& table)
{
    table.AddView(evShowBottomPanel, ShowBottomPanel);
    table.AddView(evUpdateRightDock, UpdateRightDock);
    table.AddView(evShowFileExplorer, ShowFileExplorer);
    table.AddView(evToggleXMLPanel, ToggleXMLPanel);
    table.AddView(evFillSyntaxMenu, FillSyntaxMenu);
    table.AddView(evSetNewMenuIcons, SetNewMenuIcons);
    table.AddView(evShowAbout, ShowAbout);
    table.AddView(evShowFontSelector, ShowFontSelector);
    table.AddView(evSetupToolbar, SetupToolbar);
    table.Window.OpenToolPanel = OpenToolPanel;
    // 250: the tool strip beside the tabs (navigation and macro buttons)
    // shows or hides.
    table.AddView(evToggleSeparatorPanel, [](TOvEventHandler& d, QObject*, TEventId, TViewArgs&) {
        if (TBarManager* bars = d.MainWindow().Bars())
            bars->SetVisible(QStringLiteral("SeparatorPanel"), !bars->IsVisible(QStringLiteral("SeparatorPanel")));
        return 0;
    });
}

// The panel commands: the pages of the bottom dock (the search results, the
// tool output and the bookmarks), the font selector and bars made at run time.

#include "app/commands/Commands.h"
#include "app/commands/DocumentRoutines.h"
#include "app/commands/SnapshotCommands.h"
#include "app/dispatch/CommandTable.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "platform/ui/BarManager.h"
#include "platform/ui/UpdateLock.h"
#include "tools/dialogs/FontSelectorU.h"
#include "tools/extensions/ExtensionManagerU.h"

#include <QDockWidget>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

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
QPointer<QDockWidget> LastBottomPage;

// 206: J1 -2 closes the bottom panel, -1 and 0 show the search results, 1
// the tool output, 2 the bookmarks. Releases one level of the window update
// lock on every way out, which callers that took one rely on.
// 229: the dialog library's about box, through the extension manager.
int ShowAbout(TOvEventHandler&, QObject*, TEventId, TViewArgs&)
{
    if (TExtensionManagerFrm* manager = ExtensionManagerFrm())
        manager->ShowGUIForm(1, -1);
    return 0;
}

int ShowBottomPanel(TOvEventHandler& d, QObject*, TEventId, TViewArgs& a)
{
    struct TRelease {
        ~TRelease() { EndUpdateLock(); }
    } release;
    QMainWindow* window = d.MainWindow().Widget();
    if (!window)
        return 0;
    const auto dock = [window](const char* name) { return window->findChild<QDockWidget*>(QLatin1String(name)); };
    QDockWidget* search = dock("SearchDP");
    QDockWidget* output = dock("dxBottomDockSite");
    QDockWidget* bookmarks = dock("BookMarksDP");
    // The snapshot panel is made with the first capture or the first time it is asked for.
    const std::array<QDockWidget*, 4> pages = {search, output, bookmarks, dock("SnapShotsDP")};
    TBarManager* bars = d.MainWindow().Bars();
    bool visible = false;
    for (QDockWidget* page : pages)
        visible = visible || (page && page->isVisible());

    int page = a.J1;
    if (page == -2 && visible) {
        for (QDockWidget* each : pages)
            if (each)
                each->hide();
        if (bars)
            bars->SetDown(QStringLiteral("ToggleBottomDockMenuItem"), false);
        return 0;
    }
    if (page == -1)
        page = 0;
    if (bars)
        bars->SetDown(QStringLiteral("ToggleBottomDockMenuItem"), true);
    QDockWidget* shown = nullptr;
    switch (page) {
    case 0:
        shown = search;
        break;
    case 1:
        shown = output;
        if (output)
            output->setWindowTitle(QStringLiteral("Output Results:"));
        break;
    case 2:
        shown = bookmarks;
        if (bookmarks) {
            d.HandleViewEvent(nullptr, evShowBookmarks);
            bookmarks->setWindowTitle(QStringLiteral("Bookmarks"));
        }
        break;
    case 3:
        if (ISnapshotHost* host = SnapshotHostFor(d))
            host->ShowSnapshotPanel();
        shown = dock("SnapShotsDP");
        break;
    default:
        // Closing a closed panel opens it on its last page.
        shown = LastBottomPage ? LastBottomPage.data() : search;
        break;
    }
    if (shown) {
        shown->show();
        shown->raise();
        LastBottomPage = shown;
    }
    d.HandleEvent(nullptr, evFocusEditor);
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

} // namespace

void RegisterPanelCommands(TCommandTable& table)
{
    table.AddView(evShowBottomPanel, ShowBottomPanel);
    table.AddView(evShowAbout, ShowAbout);
    table.AddView(evShowFontSelector, ShowFontSelector);
    table.AddView(evSetupToolbar, SetupToolbar);
    // 250: the tool strip beside the tabs (navigation and macro buttons)
    // shows or hides.
    table.AddView(evToggleSeparatorPanel, [](TOvEventHandler& d, QObject*, TEventId, TViewArgs&) {
        if (TBarManager* bars = d.MainWindow().Bars())
            bars->SetVisible(QStringLiteral("SeparatorPanel"), !bars->IsVisible(QStringLiteral("SeparatorPanel")));
        return 0;
    });
}

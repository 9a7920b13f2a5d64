/*
 * Runs a real main window against a dispatcher whose watched commands are replaced by recorders,
 * so a test checks what the window sent rather than what the commands would have done. The
 * constructor builds the dispatcher and its spies; a test then calls Make for the window and
 * Activate for its activation. A spy appends one TEvent to Events and returns the number stored by
 * Answer. Link, Pages and Tabs belong to the fixture, so they stay in place when a test replaces
 * the window.
 */
#pragma once

#include "DispatcherFixture.h"

#include "app/entry/WindowLinks.h"
#include "app/mainwindow/BrnMainFormU.h"
#include "app/pages/FakePageServices.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "app/pages/TabSetHandlerU.h"

#include <QApplication>
#include <QElapsedTimer>

#include <memory>

// The main window on a dispatcher whose commands are spies that record every
// event the window sends, with all its arguments.
class MainFormTest : public DispatcherTest
{
protected:
    // One shape serves three kinds of entry point; what a kind lacks keeps a filler: I1 is 0 for
    // main events, List is empty for view and ext events, and J3 is -1 for view events.
    struct TEvent
    {
        TEventId Id{};
        QObject* Sender = nullptr;
        QString S;
        int I1 = 0; // view events
        int I2 = 0;
        QStringList List; // I4 of the main entry point
        int J1 = -1;
        int J2 = -1;
        int J3 = -1;
    };

    MainFormTest()
    {
        TDispatchServices services = Fakes.Services();
        services.MainWindow = &Link;
        services.Pages = &Pages;
        D = std::make_unique<TOvEventHandler>(services);
        // Pages and the dispatcher refer to each other, so Pages gets its pointer only once the
        // dispatcher exists.
        Pages.SetDispatcher(D.get());
        for (TEventId id : kWatched)
            Watch(id);
    }

    ~MainFormTest() override
    {
        // The link drops its pointer while the window still exists, so it is not left holding a
        // destroyed one.
        Link.Attach(nullptr);
        Form.reset();
    }

    // Makes the window with the command line given.
    TBrnMainForm& Make(const QStringList& arguments = {})
    {
        TMainFormContext context;
        context.Dispatcher = D.get();
        context.Tabs = &Tabs;
        context.Pages = &Pages;
        context.Flags = &Link.Flags();
        context.Arguments = arguments;
        // The new window is built before the assignment destroys an old one; a test that wants
        // them strictly one after the other resets Form first.
        Form = std::make_unique<TBrnMainForm>(context);
        Link.Attach(Form.get());
        return *Form;
    }

    // The window system's activation, delivered at once.
    void Activate()
    {
        QEvent event(QEvent::WindowActivate);
        QApplication::sendEvent(Form.get(), &event);
    }

    // Makes the command of id answer result (and still be recorded).
    void Answer(TEventId id, int result) { m_results[static_cast<size_t>(id)] = result; }

    std::vector<TEventId> Ids() const
    {
        std::vector<TEventId> ids;
        for (const TEvent& event : Events)
            ids.push_back(event.Id);
        return ids;
    }

    // Polls the condition while running the event loop. A condition that is never true turns this
    // into a plain wait of ms milliseconds.
    template <class F>
    static bool WaitFor(F condition, int ms = 2000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition() && clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return condition();
    }

    std::vector<TEvent> Events;
    TMainWindowLink Link;
    TFakePageServices PageFakes;
    // The declaration order matters: PageFakes feeds Pages, and Pages feeds Tabs, during
    // construction.
    TPageCollectionManager Pages{PageFakes.Services()};
    TTabSetHandler Tabs{Pages};
    std::unique_ptr<TBrnMainForm> Form;

private:
    // An event missing here keeps its own command and leaves no record in Events.
    static constexpr TEventId kWatched[] = {
        TEventId::evNewDocument,         TEventId::evOpenFile,          TEventId::evOpenFiles,
        TEventId::evCheckFileChangedDeferred, TEventId::evHookSpellChecker, TEventId::evCreateCaptureFrame,
        TEventId::evFocusEditor,         TEventId::evLoadToolbarLayout, TEventId::evDeferEvent,
        TEventId::evLoadResourceLibrary, TEventId::evRestoreWindowBounds, TEventId::evUpdateFileMenu,
        TEventId::evMaximize,            TEventId::evRestoreWindow,     TEventId::evBringToFront,
        TEventId::evShowBottomPanel,     TEventId::evPlaceLogo,         TEventId::evFillSyntaxMenu,
        TEventId::evUpdateTrayIcon,      TEventId::evShowFontSelector,  TEventId::evApplyLayoutStyle,
        TEventId::evSetNewMenuIcons,     TEventId::evApplyTheme,        TEventId::evLoadExtensionsDeferred,
        TEventId::evMainFormClose,       TEventId::evMainFormCloseQuery,
    };

    void Watch(TEventId id)
    {
        // Looks the answer up when the command runs, so Answer also works after the spies are
        // installed.
        auto result = [this, id] { return m_results[static_cast<size_t>(id)]; };
        switch (EventEntry(id)) {
        case TEventEntry::Main:
            D->Commands().ReplaceMain(id, [this, result](TOvEventHandler&, QObject* s, TEventId i, TMainArgs& a) {
                Events.push_back({i, s, a.S, 0, a.I2, a.I4 ? *a.I4 : QStringList(), a.J1, a.J2, a.J3});
                return result();
            });
            break;
        case TEventEntry::View:
            D->Commands().ReplaceView(id, [this, result](TOvEventHandler&, QObject* s, TEventId i, TViewArgs& a) {
                Events.push_back({i, s, a.S1, a.I1, a.I2, {}, a.J1, a.J2, -1});
                return result();
            });
            break;
        case TEventEntry::Ext:
            D->Commands().ReplaceExt(id,
                                     [this, result](TOvEventHandler&, QObject* s, TEventId i, QString&, TExtArgs& a) {
                                         Events.push_back({i, s, a.S, a.I1, a.I2, {}, a.J1, a.J2, a.J3});
                                         return result();
                                     });
            break;
        default:
            break;
        }
    }

    // Starts at zero, so a watched event answers 0 until a test says otherwise.
    std::array<int, EventIdCount> m_results{};
};

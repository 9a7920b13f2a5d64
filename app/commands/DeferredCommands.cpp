// The commands that have another command run a moment later, after the
// current event has been handled, through the dispatcher's one-shot timers.
// A request made while its timer runs starts the countdown again, so a burst
// of requests runs the command once.

#include "app/commands/Commands.h"
#include "app/dispatch/OvEventHandlerU.h"

namespace {

using enum TEventId;

// While the circular progress shows a long operation, these requests are
// dropped, not postponed.
bool Locked(const TOvEventHandler& d)
{
    return d.State().StatusLock;
}

// A command that only starts its timer, unless the progress is shown.
TMainHandler UnlessLocked(TDispatcherTimer timer, int milliseconds)
{
    return [timer, milliseconds](TOvEventHandler& d, QObject*, TEventId, TMainArgs&) {
        if (!Locked(d))
            d.RequestTimer(timer, milliseconds);
        return 0;
    };
}

} // namespace

void RegisterDeferredCommands(TCommandTable& table)
{
    table.AddMain(evFocusEditorDeferred, [](TOvEventHandler& d, QObject*, TEventId, TMainArgs&) {
        d.RequestTimer(TDispatcherTimer::Focus, 10);
        return 0;
    });

    table.AddMain(evCheckFileChangedDeferred, [](TOvEventHandler& d, QObject*, TEventId, TMainArgs&) {
        TDispatcherState& state = d.State();
        if (Locked(d) || state.FileCheckRunning) {
            // A check that is still running (its questions are open) lets
            // the next request start a new one.
            state.FileCheckRunning = false;
            return 0;
        }
        d.RequestTimer(TDispatcherTimer::FileCheck, 300);
        return 0;
    });

    table.AddMain(evTabPopupDeferred, UnlessLocked(TDispatcherTimer::TabPopup, 100));
    table.AddMain(evParseProceduresDeferred, UnlessLocked(TDispatcherTimer::ProcParse, 200));
    table.AddMain(evPageTimerDeferred, UnlessLocked(TDispatcherTimer::Page, 100));

    // J1: the colour evGotoLine gives the caret's line; the last request's
    // colour is the one used.
    table.AddMain(evGotoLineDeferred, [](TOvEventHandler& d, QObject*, TEventId, TMainArgs& a) {
        if (Locked(d))
            return 0;
        d.SetStoredLineColor(a.J1);
        d.RequestTimer(TDispatcherTimer::GotoLine, 100);
        return 0;
    });

    // Sender: the control to focus; the last request's control is the one
    // focused.
    table.AddMain(evFocusControlDeferred, [](TOvEventHandler& d, QObject* sender, TEventId, TMainArgs&) {
        if (Locked(d))
            return 0;
        d.SetControlToFocus(sender);
        d.RequestTimer(TDispatcherTimer::FocusControl, 100);
        return 0;
    });

    // J1 delay in milliseconds, J2 entry point (0 HandleEvent, 1
    // HandleViewEvent, 2 HandleExtensionEvent), J3 the id to fire. One slot:
    // a newer request replaces the one waiting.
    table.AddMain(evDeferEvent, [](TOvEventHandler& d, QObject*, TEventId, TMainArgs& a) {
        d.DeferEvent(a.J2, a.J3, a.J1);
        return 0;
    });

    // J1 delay in milliseconds; then the status text is emptied.
    table.AddView(evSetStatusTextDeferred, [](TOvEventHandler& d, QObject*, TEventId, TViewArgs& a) {
        d.RequestTimer(TDispatcherTimer::Status, a.J1);
        return 0;
    });

    table.AddExt(evLoadExtensionsDeferred, [](TOvEventHandler& d, QObject*, TEventId, QString&, TExtArgs&) {
        d.RequestTimer(TDispatcherTimer::ExtensionLoad, 800);
        return 0;
    });
}

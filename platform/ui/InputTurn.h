#pragma once

// Whether the user's input may go on now, or waits for its turn: one rule
// for every key and click, whoever holds them back (the input gate on X11,
// the window filter elsewhere) and for the keys a macro plays.
//
// Input waits
//  - while work that lets the events run and holds the input back is on the
//    stack (TLoopGuard), unless it goes to a window that came up since that
//    work began: a question the work asks takes its answer. A progress
//    window takes nothing but its cancel keys and clicks, which the holder
//    lets through at once, before anything that waits; input waiting from
//    before never goes to it. A click on a control that cancels the work
//    (the status bar's Cancel of a comparison) acts at once as well;
//  - while a button clicks itself after a short show of being pressed (a
//    dialog's Alt+letter, a message box's letter): the dialog closes only
//    then;
//  - while something the program registered says so (a file loads, a macro
//    plays).
// Input that waits goes on in the order it came, once nothing holds it.
//
// A click, a drag or a turn of the wheel on a window that a dialog blocks
// never waits: the toolkit drops it, as it always does, and holding it would
// make a wall in front of the dialog's own input (a question the work asks,
// whose answer the work waits for). Only while a progress window is the
// dialog in front does it wait, to run where it was made once the work is
// over.
//
//   TInputTurn::Install();                    // once, before windows show
//   if (TInputTurn::MustWait({.Kind = TInputEvent::KeyPress, .Window = w, .Key = Qt::Key_A})) ...

#include <QPointF>
#include <Qt>

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;
class QWindow;

struct TInputEvent
{
    enum TKind : unsigned char { KeyPress, KeyRelease, ButtonPress, ButtonRelease, Motion, Wheel };
    TKind Kind = KeyPress;
    // The window it goes to: the window with the keyboard for a key, the
    // window under the pointer for the mouse.
    QWindow* Window = nullptr;
    int Key = 0; // the toolkit's key code, for a key
    // Where the mouse is, in the window's own coordinates (for the mouse).
    std::optional<QPointF> Position;
    Qt::KeyboardModifiers Modifiers;
    // Played by a macro, not typed or clicked by the user now.
    bool Played = false;

    bool IsKey() const { return Kind == KeyPress || Kind == KeyRelease; }
};

class TInputTurn
{
public:
    // Puts the watch on the application that notes when each window shows
    // and which buttons click themselves. Once; again does nothing.
    static void Install();

    // Answers true while input like this must wait.
    using THolder = std::function<bool(const TInputEvent&)>;
    static int AddHolder(THolder holder);
    static void RemoveHolder(int id);

    static bool MustWait(const TInputEvent& event);
    // The part of the rule that the work on the stack and a button that
    // clicks itself make: input going to the window waits.
    static bool WorkHolds(const QWindow* window);

    // The progress window (or a window within it) that the event goes to.
    static bool ForAProgressWindow(const QWindow* window);
    // The event is the work's own, which acts at once: a progress window's
    // cancel keys and clicks, a click on a control that cancels the work
    // that holds the input.
    static bool WorksOwn(const TInputEvent& event);
    // The control cancels the work under way while it shows (the status
    // bar's Cancel during a comparison or a tool's run): its clicks are the
    // work's own.
    static void SetCancelsWork(QWidget* control, bool cancels);
    // The point of the window is on such a control, shown and enabled.
    static bool OnAWorkCancel(const QWindow* window, QPointF position);
    // The user has seen the progress window since it last showed: the X
    // server said it has been painted (where none can say so, nothing is
    // noted).
    static void NoteSeen(QWindow* window, bool seen);
    static bool Seen(const QWindow* window);
    // How long after a progress window is painted a key is taken for an
    // answer to it: sooner, nobody can have seen it (the key was typed
    // ahead, for the window under it). Dialogs of web browsers hold their
    // buttons for the same reason. (Tests set another.)
    static inline int AnswerMs = 500;
    // How long ago it was seen; -1 while it is not.
    static qint64 SeenFor(const QWindow* window);
    // A key that cancels a progress window (without Ctrl or Alt).
    static bool CancelKey(const TInputEvent& event);
    // The toolkit takes the window (or the window it is in) for blocked by a
    // dialog, and the dialog in front is not a progress window: what the
    // mouse does there is dropped.
    static bool BlockedByADialog(const QWindow* window);

    // A button clicks itself after its short show of being pressed.
    static bool ClickOnItsWay();

    // The window came up since the innermost work that holds the input began.
    static bool CameUpDuringTheWork(const QWindow* window);

    // Where a key goes now in the toolkit's eyes: a menu that is up, a
    // dialog (its focused window), the window with the focus; fallback when
    // none has it (the main window, where no window manager gives the focus
    // back after a dialog closed). None while a dialog that came up has not
    // got the keyboard yet (for a moment at most).
    static QWindow* KeyboardWindow(QWindow* fallback, bool* settling = nullptr);
};

#include "platform/ui/InputTurn.h"

#include "platform/ui/CancelDlgU.h"
#include "platform/ui/LoopGuard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>

#include <map>

namespace {

// The property that holds the moment a window last came up.
const char* const kShownAt = "ovShownAt";
// The property of a control that cancels the work under way.
const char* const kCancelsWork = "ovCancelsWork";
// The property of a progress window the user has seen since it showed.
const char* const kSeen = "ovSeen";
// The property of a window that a dialog blocks, in the toolkit's eyes.
const char* const kBlocked = "ovBlocked";
// How long a button may take to click itself, and a dialog to get the
// keyboard, before input goes on all the same.
constexpr qint64 kClickWaitMs = 1000;
constexpr qint64 kDialogWaitMs = 1000;

std::map<int, TInputTurn::THolder>& Holders()
{
    static std::map<int, TInputTurn::THolder> holders;
    return holders;
}

// The button (or the message box whose buttons) a key asked to click, and
// since when.
struct TPendingClick
{
    QPointer<QWidget> Widget;
    QElapsedTimer Since;
};

TPendingClick& PendingClick()
{
    static TPendingClick pending;
    return pending;
}

struct TDialogWait
{
    QPointer<QWindow> Dialog;
    QElapsedTimer Since;
    bool Asked = false;
};

TDialogWait& DialogWait()
{
    static TDialogWait wait;
    return wait;
}

QElapsedTimer& SeenClock()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock;
}

bool WindowWithin(const QWindow* outer, const QWindow* window)
{
    for (; window; window = window->parent(QWindow::IncludeTransients))
        if (window == outer)
            return true;
    return false;
}

QWindow* TopOf(const QWindow* window)
{
    auto* top = const_cast<QWindow*>(window);
    while (top && top->parent())
        top = top->parent();
    return top;
}

QWidget* WidgetOf(const QWindow* window)
{
    const QWindow* top = TopOf(window);
    if (!top)
        return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() == top)
            return widget;
    return nullptr;
}

// Notes each window's coming up, and the keys that make a button click
// itself a moment later: an Alt+letter (a shortcut event to the button), a
// letter that a message box takes for one of its buttons.
class TInputWatch : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            if (watched->isWindowType())
                watched->setProperty(kShownAt, QVariant::fromValue<quint64>(UiMoment()));
            break;
        // The toolkit says so to each window as a dialog comes or goes.
        case QEvent::WindowBlocked:
        case QEvent::WindowUnblocked:
            if (watched->isWindowType())
                watched->setProperty(kBlocked, event->type() == QEvent::WindowBlocked ? QVariant(true) : QVariant());
            break;
        case QEvent::Shortcut:
            if (auto* button = qobject_cast<QAbstractButton*>(watched))
                Note(button);
            break;
        case QEvent::KeyPress:
            if (auto* box = qobject_cast<QMessageBox*>(watched))
                Note(box);
            break;
        default:
            break;
        }
        return false;
    }

private:
    static void Note(QWidget* widget)
    {
        PendingClick().Widget = widget;
        PendingClick().Since.start();
    }
};

bool ButtonDownIn(QWidget* widget)
{
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->isVisible() && button->isDown();
    for (const QAbstractButton* button : widget->findChildren<QAbstractButton*>())
        if (button->isVisible() && button->isDown())
            return true;
    return false;
}

} // namespace

void TInputTurn::Install()
{
    static QPointer<QObject> watch;
    if (watch || !QCoreApplication::instance())
        return;
    watch = new TInputWatch;
    watch->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watch);
}

int TInputTurn::AddHolder(THolder holder)
{
    static int next = 0;
    Holders().emplace(++next, std::move(holder));
    return next;
}

void TInputTurn::RemoveHolder(int id)
{
    Holders().erase(id);
}

bool TInputTurn::ClickOnItsWay()
{
    TPendingClick& pending = PendingClick();
    if (!pending.Widget)
        return false;
    if (pending.Since.elapsed() > kClickWaitMs || !ButtonDownIn(pending.Widget)) {
        pending.Widget = nullptr;
        return false;
    }
    return true;
}

bool TInputTurn::CameUpDuringTheWork(const QWindow* window)
{
    const TLoopGuard* work = InnermostInputHold();
    const QWindow* top = TopOf(window);
    if (!work || !top)
        return false;
    const QVariant shown = top->property(kShownAt);
    return shown.isValid() && shown.value<quint64>() > work->Began();
}

bool TInputTurn::ForAProgressWindow(const QWindow* window)
{
    return qobject_cast<TCancelDlg*>(WidgetOf(window)) != nullptr;
}

bool TInputTurn::WorksOwn(const TInputEvent& event)
{
    if (!event.Window || !event.Window->isVisible())
        return false;
    if (ForAProgressWindow(event.Window))
        return !event.IsKey() || CancelKey(event);
    // A press on the control's Cancel while the work holds the rest back;
    // the clicks on it while nothing holds keep their place in the line.
    return event.Kind == TInputEvent::ButtonPress && event.Position && InnermostInputHold() &&
           OnAWorkCancel(event.Window, *event.Position);
}

void TInputTurn::NoteSeen(QWindow* window, bool seen)
{
    if (window)
        window->setProperty(kSeen, seen ? QVariant::fromValue<qint64>(SeenClock().elapsed()) : QVariant());
}

bool TInputTurn::Seen(const QWindow* window)
{
    return SeenFor(window) >= 0;
}

qint64 TInputTurn::SeenFor(const QWindow* window)
{
    const QWindow* top = TopOf(window);
    const QVariant seen = top ? top->property(kSeen) : QVariant();
    return seen.isValid() ? SeenClock().elapsed() - seen.value<qint64>() : -1;
}

void TInputTurn::SetCancelsWork(QWidget* control, bool cancels)
{
    if (control)
        control->setProperty(kCancelsWork, cancels ? QVariant(true) : QVariant());
}

bool TInputTurn::OnAWorkCancel(const QWindow* window, QPointF position)
{
    QWidget* top = WidgetOf(window);
    if (!top || TopOf(window) != window)
        return false;
    for (QWidget* widget = top->childAt(position.toPoint()); widget && widget != top;
         widget = widget->parentWidget()) {
        if (widget->property(kCancelsWork).toBool())
            return widget->isVisible() && widget->isEnabled();
    }
    return false;
}

bool TInputTurn::CancelKey(const TInputEvent& event)
{
    return event.IsKey() && TCancelDlg::IsCancelKey(event.Key) &&
           !(event.Modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

bool TInputTurn::BlockedByADialog(const QWindow* window)
{
    const QWindow* top = TopOf(window);
    if (!top || !top->property(kBlocked).toBool())
        return false;
    QWindow* dialog = QGuiApplication::modalWindow();
    return dialog && !ForAProgressWindow(dialog);
}

bool TInputTurn::MustWait(const TInputEvent& event)
{
    // The mouse on a window behind a dialog: the toolkit drops it.
    if (!event.IsKey() && BlockedByADialog(event.Window))
        return false;
    for (const auto& [id, holder] : Holders())
        if (holder && holder(event))
            return true;
    return WorkHolds(event.Window);
}

bool TInputTurn::WorkHolds(const QWindow* window)
{
    if (ClickOnItsWay())
        return true;
    if (!InnermostInputHold())
        return false;
    // What came up since the work began is the work's own (a question it
    // asks); a progress window takes only its own keys, which do not wait.
    return !window || ForAProgressWindow(window) || !CameUpDuringTheWork(window);
}

QWindow* TInputTurn::KeyboardWindow(QWindow* fallback, bool* settling)
{
    if (settling)
        *settling = false;
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->window()->windowHandle();
    QWindow* focus = QGuiApplication::focusWindow();
    if (focus && !focus->isVisible())
        focus = nullptr;
    TDialogWait& wait = DialogWait();
    if (QWindow* dialog = QGuiApplication::modalWindow()) {
        if (focus && WindowWithin(dialog, focus))
            return focus;
        if (dialog != wait.Dialog) {
            wait.Dialog = dialog;
            wait.Since.start();
            wait.Asked = false;
        }
        // It asks for the keyboard where nobody gives it; the keys go to it
        // after a while all the same.
        if (!wait.Asked) {
            wait.Asked = true;
            dialog->requestActivate();
        }
        if (settling && wait.Since.elapsed() < kDialogWaitMs)
            *settling = true;
        return dialog;
    }
    if (focus)
        return focus;
    return fallback && fallback->isVisible() ? fallback : nullptr;
}

#include "platform/ui/HeldInput.h"

#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QThread>

// The window system's own entry for keys (QTest takes it too).
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);

namespace {
// The event-loop level a held key is being given back at; -1 while none is.
int HeldInputReplayLevel = -1;
} // namespace

THeldKey HeldKeyOf(const QKeyEvent& event)
{
    return {event.type(), event.key(), event.modifiers(), event.text(), event.isAutoRepeat(), ushort(event.count())};
}

void ReplayHeldKey(QWindow* window, const THeldKey& key)
{
    if (!window)
        return;
    const QScopedValueRollback<int> replaying(HeldInputReplayLevel, QThread::currentThread()->loopLevel());
    qt_handleKeyEvent(window, key.Type, key.Key, key.Modifiers, key.Text, key.AutoRepeat, key.Count);
}

bool ReplayingHeldInput()
{
    // Only at the level the key is given back at: a dialog or a menu that it
    // opens runs an event loop of its own, and what comes in there is typed
    // by the user now.
    return HeldInputReplayLevel >= 0 && HeldInputReplayLevel == QThread::currentThread()->loopLevel();
}

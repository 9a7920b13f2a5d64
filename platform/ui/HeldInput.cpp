#include "platform/ui/HeldInput.h"

#include <QKeyEvent>
#include <QScopedValueRollback>

// The window system's own entry for keys (QTest takes it too).
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);

namespace {
bool HeldInputReplaying = false;
} // namespace

THeldKey HeldKeyOf(const QKeyEvent& event)
{
    return {event.type(), event.key(), event.modifiers(), event.text(), event.isAutoRepeat(), ushort(event.count())};
}

void ReplayHeldKey(QWindow* window, const THeldKey& key)
{
    if (!window)
        return;
    const QScopedValueRollback<bool> replaying(HeldInputReplaying, true);
    qt_handleKeyEvent(window, key.Type, key.Key, key.Modifiers, key.Text, key.AutoRepeat, key.Count);
}

bool ReplayingHeldInput()
{
    return HeldInputReplaying;
}

/*
 * Counts nested requests to stop drawing and touches windows only at the outermost level: the
 * first begin fills g_locked, the last end or a reset empties it. Events are let through only
 * while the count is zero.
 */
#include "platform/ui/UpdateLock.h"

#include "platform/ui/LoopGuard.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace {

int g_count = 0;
// The windows the outermost lock stopped; a window whose drawing was stopped
// by someone else already is not ours to start again.
QList<QPointer<QWidget>> g_locked;

void Lock(QWidget* window)
{
    if (window && window->updatesEnabled()) {
        window->setUpdatesEnabled(false);
        g_locked << window;
    }
}

void Unlock()
{
    for (const QPointer<QWidget>& window : std::as_const(g_locked))
        if (window)
            window->setUpdatesEnabled(true);
    g_locked.clear();
}

} // namespace

void BeginUpdateLock(QWidget* window, bool useWindow)
{
    if (g_count == 0) {
        if (useWindow) {
            Lock(window);
        } else if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            for (QWidget* topLevel : QApplication::topLevelWidgets())
                Lock(topLevel);
        }
    }
    // Nested calls only count: a window first named at level two is not stopped by that call.
    ++g_count;
}

void EndUpdateLock()
{
    if (g_count == 1)
        Unlock();
    // Ends still to come after ResetUpdateLock find 0 here and must not drive the count negative.
    if (g_count > 0)
        --g_count;
}

void ResetUpdateLock()
{
    Unlock();
    g_count = 0;
}

int UpdateLockCount()
{
    return g_count;
}

void SafeProcessMessages()
{
    if (g_count == 0) {
        const TLoopGuard guard(QStringLiteral("Events let through"));
        QCoreApplication::processEvents();
    }
}

#pragma once

// The editor's waits on a worker: a local event loop that the worker ends.

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>

#include <functional>
#include <memory>

// A call any thread may make to end the loop: the loop is quit on the
// user-interface thread, and only while it still exists.
inline std::function<void()> QuitLoopFromAnyThread(QEventLoop& loop)
{
    const auto loopRef = std::make_shared<QPointer<QEventLoop>>(&loop);
    return [loopRef] {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [loopRef] {
                    if (*loopRef)
                        (*loopRef)->quit();
                },
                Qt::QueuedConnection);
    };
}

#pragma once

// Requests of later starts (files to open, the open command of the file
// associations) wait here until the window may act on them: after its first
// activation, while no modal dialog is up and while no command runs. Socket
// events are also delivered inside the local event loops of dialogs and
// waits, and a file must not open under an open dialog or halfway through
// another command. A request is never dropped: it waits.

#include "platform/ipc/InstanceFrame.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>

class TInstanceRequestQueue : public QObject
{
    Q_OBJECT

public:
    // canRun: whether a request may run now; run: carries one out.
    TInstanceRequestQueue(std::function<bool()> canRun, std::function<void(const TInstanceRequest&)> run,
                          QObject* parent = nullptr);

    // Queues the request; it runs after the current event at the earliest.
    void Add(const TInstanceRequest& request);
    int Count() const { return int(m_waiting.size()); }
    // Runs what may run now (the timer calls it).
    void Drain();

private:
    std::function<bool()> m_canRun;
    std::function<void(const TInstanceRequest&)> m_run;
    QList<TInstanceRequest> m_waiting;
    QTimer m_timer;
    bool m_draining = false;
};

#pragma once

// The end of the desktop session and the request to terminate, as the main
// window hears them.

#include <QObject>

class QSessionManager;
class QSocketNotifier;

// The session manager's side of a log-off or shutdown.
class ISessionEnd
{
public:
    virtual ~ISessionEnd() = default;
    // Whether the program may ask the user now.
    virtual bool AllowsInteraction() = 0;
    // Stops the log-off or shutdown.
    virtual void Cancel() = 0;
};

class TQtSessionEnd : public ISessionEnd
{
public:
    explicit TQtSessionEnd(QSessionManager& manager) : m_manager(manager) {}
    bool AllowsInteraction() override;
    void Cancel() override;

private:
    QSessionManager& m_manager;
};

// Turns SIGTERM into a call on the user-interface thread, so that a
// terminated program still closes in order (bounds and preferences written).
// A second SIGTERM while that runs ends the process at once.
class TTerminateWatcher : public QObject
{
    Q_OBJECT

public:
    explicit TTerminateWatcher(QObject* parent = nullptr);
    ~TTerminateWatcher() override;

signals:
    void Terminate();

private:
    QSocketNotifier* m_notifier = nullptr;
};

#pragma once

// The progress window of a change of the text that goes on long enough to
// need one (case, sorting, indent, undo and redo), as Replace All shows it:
// from half a second on, with its gauge and Cancel. Meanwhile only that
// window takes input, and the editor refuses keys and clicks; before it
// shows, the screen repaints but keys and clicks wait. The end of the
// session stops it as its Cancel does; a close of the window waits for it.

#include "app/commands/SmallCommandRoutines.h"
#include "platform/ui/LoopGuard.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>

class QWidget;
class TCancelDlg;

class TChangeProgress
{
public:
    TChangeProgress(TOvEventHandler& d, TBrnCustomMemo& editor, QString caption, QString label);
    ~TChangeProgress();
    TLongRun* Run() { return &m_run; }
    bool Cancelled() const { return m_run.Cancelled; }

    // Milliseconds on a steady clock; tests put a fake in its place.
    static std::function<qint64()> Clock;

private:
    static constexpr qint64 kDelayMs = 500;
    static constexpr qint64 kIntervalMs = 40;

    bool CarryOn(qint64 done, qint64 total);

    QWidget* m_owner;
    TBrnCustomMemo* m_editor;
    QString m_caption;
    QString m_label;
    qint64 Now() const;

    QElapsedTimer m_clock;
    qint64 m_started = 0;
    qint64 m_shownAt = 0;
    std::unique_ptr<TCancelDlg> m_dialog;
    TLongRun m_run;
    bool m_ended = false;
    TLoopGuard m_guard;
};

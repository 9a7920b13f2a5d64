#pragma once

// The progress window of a change of the text that goes on long enough to
// need one (case, sorting, indent, undo and redo), as Replace All shows it:
// from half a second on, with its gauge and Cancel. Meanwhile only that
// window takes input, and the editor refuses keys and clicks; before it
// shows, the screen repaints but keys and clicks wait.

#include "app/commands/SmallCommandRoutines.h"

#include <QElapsedTimer>
#include <QString>

#include <memory>

class QWidget;
class TCancelDlg;

// When the window shows, and how often the screen is let through meanwhile.
struct TChangeProgressTiming
{
    qint64 ShowAfterMs = 500;
    qint64 EveryMs = 40;
};

class TChangeProgress
{
public:
    TChangeProgress(TOvEventHandler& d, TBrnCustomMemo& editor, QString caption, QString label);
    ~TChangeProgress();
    TLongRun* Run() { return &m_run; }
    bool Cancelled() const { return m_run.Cancelled; }

    // Tests show the window at once.
    using TTiming = TChangeProgressTiming;
    static inline TTiming Timing;

private:
    bool CarryOn(qint64 done, qint64 total);

    QWidget* m_owner;
    TBrnCustomMemo* m_editor;
    QString m_caption;
    QString m_label;
    QElapsedTimer m_clock;
    qint64 m_shownAt = 0;
    std::unique_ptr<TCancelDlg> m_dialog;
    TLongRun m_run;
};

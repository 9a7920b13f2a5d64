/*
 * Paces a long change through the CarryOn callback of its TLongRun, whose result tells the change
 * whether to go on. Each call compares the time with the last update, then either returns at once,
 * lets events through, or also moves the gauge. Cancel and the session's end are both read there,
 * so a change stops only when it calls.
 */
#include "app/commands/ChangeProgress.h"

#include "app/dispatch/OvEventHandlerU.h"
#include "editor/BrnCustomMemo.h"
#include "platform/ui/CancelDlgU.h"

#include <QLabel>
#include <QProgressBar>

// The callbacks capture this, so the object must stay in place while the change runs.
TChangeProgress::TChangeProgress(TOvEventHandler& d, TBrnCustomMemo& editor, QString caption, QString label)
    : m_owner(d.MainWindow().Widget()), m_editor(&editor), m_caption(std::move(caption)),
      m_label(std::move(label)), m_guard(m_caption, [this] { m_ended = true; })
{
    m_clock.start();
    m_started = Clock ? Clock() : 0;
    m_run.CarryOn = [this](qint64 done, qint64 total) { return CarryOn(done, total); };
}

std::function<qint64()> TChangeProgress::Clock;

// TCancelDlg is complete only here, as unique_ptr needs to delete it.
TChangeProgress::~TChangeProgress() = default;

qint64 TChangeProgress::Now() const
{
    return Clock ? Clock() - m_started : m_clock.elapsed();
}

bool TChangeProgress::CarryOn(qint64 done, qint64 total)
{
    // The session ends: the change stops as at its Cancel, before its
    // window has shown too.
    if (m_ended)
        return false;
    const qint64 now = Now();
    if (now - m_shownAt < kIntervalMs)
        return !m_dialog || !m_dialog->Cancelled;
    m_shownAt = now;
    if (now < kDelayMs) {
        // Until the window shows, the screen still repaints and the window
        // system hears the program answer; keys and clicks wait for later.
        m_editor->LetEventsThroughBusy(QEventLoop::ExcludeUserInputEvents);
        return !m_ended;
    }
    if (!m_dialog) {
        m_dialog = std::make_unique<TCancelDlg>(m_owner);
        m_dialog->setObjectName(QStringLiteral("ChangeProgressDlg"));
        m_dialog->setWindowTitle(m_caption);
        m_dialog->Label1->setText(m_label);
        m_dialog->SetGaugeRange(0, 1000);
        m_dialog->ParseGauge->show();
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->show();
    }
    // A total of 0 counts as 1, which avoids dividing by zero; 50 of 200 gives gauge 250 and "25%
    // done".
    const qint64 whole = std::max<qint64>(total, 1);
    const qint64 part = std::clamp<qint64>(done, 0, whole);
    m_dialog->ParseGauge->setValue(int(part * 1000 / whole));
    m_dialog->TxtLabel->setText(QStringLiteral("%1% done").arg(part * 100 / whole));
    m_editor->LetEventsThroughBusy();
    return !m_dialog->Cancelled && !m_ended;
}

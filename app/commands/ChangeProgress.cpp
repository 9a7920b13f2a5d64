#include "app/commands/ChangeProgress.h"

#include "app/dispatch/OvEventHandlerU.h"
#include "editor/BrnCustomMemo.h"
#include "platform/ui/CancelDlgU.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

TChangeProgress::TChangeProgress(TOvEventHandler& d, TBrnCustomMemo& editor, QString caption, QString label)
    : m_owner(d.MainWindow().Widget()), m_editor(&editor), m_memo(&editor.Memo()), m_caption(std::move(caption)),
      m_label(std::move(label))
{
    m_clock.start();
    m_run.CarryOn = [this](qint64 done, qint64 total) { return CarryOn(done, total); };
}

TChangeProgress::~TChangeProgress() = default;

bool TChangeProgress::CarryOn(qint64 done, qint64 total)
{
    const qint64 now = m_clock.elapsed();
    if (now < kDelayMs || (m_dialog && now - m_shownAt < kIntervalMs))
        return !m_dialog || !m_dialog->Cancelled;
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
    m_shownAt = now;
    const qint64 whole = std::max<qint64>(total, 1);
    const qint64 part = std::clamp<qint64>(done, 0, whole);
    m_dialog->ParseGauge->setValue(int(part * 1000 / whole));
    m_dialog->TxtLabel->setText(QStringLiteral("%1% done").arg(part * 100 / whole));
    const bool busy = std::exchange(m_editor->Busy, true);
    QCoreApplication::processEvents();
    if (m_memo)
        m_editor->Busy = busy;
    return !m_dialog->Cancelled;
}

/*
 * Append and ScrollToEnd only note what is wanted and arm a zero-delay timer; Flush then does both
 * jobs in one go.
 */
#include "tools/externaltools/OutputAppender.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>

TOutputAppender::TOutputAppender(QPlainTextEdit* panel) : QObject(panel), m_panel(panel) {}

void TOutputAppender::Clear()
{
    // A timer already armed still fires, but finds only what came after the clearing.
    m_pending.clear();
    m_scroll = false;
    if (m_panel)
        m_panel->clear();
}

void TOutputAppender::Append(const QString& text)
{
    if (text.isEmpty())
        return;
    m_pending += text;
    Arm();
}

void TOutputAppender::ScrollToEnd()
{
    m_scroll = true;
    Arm();
}

void TOutputAppender::Arm()
{
    if (m_armed)
        return;
    m_armed = true;
    QTimer::singleShot(0, this, &TOutputAppender::Flush);
}

void TOutputAppender::Flush()
{
    m_armed = false;
    if (!m_panel)
        return;
    if (!m_pending.isEmpty()) {
        // This cursor is a copy, so the user's own selection stays.
        QTextCursor cursor = m_panel->textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(m_pending);
        m_pending.clear();
    }
    if (m_scroll) {
        m_scroll = false;
        // Read after the insertion, so the maximum covers the new text.
        m_panel->verticalScrollBar()->setValue(m_panel->verticalScrollBar()->maximum());
    }
}

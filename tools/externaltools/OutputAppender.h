#pragma once

// Feeds a tool's output into a read-only text panel. A tool writing many
// megabytes arrives in thousands of small records; inserting each at once
// makes the panel lay out and scroll thousands of times. The records of one
// turn of the event loop go in together instead, and the scroll to the end
// follows them.

#include <QObject>
#include <QPointer>
#include <QString>

class QPlainTextEdit;

class TOutputAppender : public QObject
{
    Q_OBJECT

public:
    explicit TOutputAppender(QPlainTextEdit* panel);

    void Clear();
    void Append(const QString& text);
    void ScrollToEnd();
    // Puts what waits into the panel now.
    void Flush();

private:
    void Arm();

    QPointer<QPlainTextEdit> m_panel;
    QString m_pending;
    bool m_scroll = false;
    bool m_armed = false;
};

#pragma once

// Answers the modal windows a call opens, in order, while the call runs its
// own event loops: each step waits for the window it is meant for, fills it in
// and presses a button. Presses are posted, so that a window a press opens in
// turn is answered by the next step.

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>

class TModalDriver
{
public:
    TModalDriver()
    {
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start(5);
    }

    // The key dialog: type a password or path and press OK. Where the dialog
    // asks for the password a second time, it is typed there too.
    TModalDriver& Key(const QString& text) { return KeyTwice(text, text); }
    // The same, typing again in the second edit where there is one.
    TModalDriver& KeyTwice(const QString& text, const QString& again)
    {
        return Step(IsKeyDialog, [this, text, again](QWidget* w) {
            w->findChild<QLineEdit*>(QStringLiteral("KeyFileEdit"))->setText(text);
            auto* confirm = w->findChild<QLineEdit*>(QStringLiteral("ConfirmEdit"));
            const bool asked = confirm && confirm->isVisible() && confirm->isEnabled();
            m_confirmAsked << asked;
            if (asked)
                confirm->setText(again);
            Press(w->findChild<QAbstractButton*>(QStringLiteral("OkBtn")));
        });
    }
    // The key dialog: press a button without touching the edit.
    TModalDriver& Press(const char* button)
    {
        const QString name = QString::fromLatin1(button);
        return Step(IsKeyDialog, [name](QWidget* w) { Press(w->findChild<QAbstractButton*>(name)); });
    }
    // The key dialog: pick a file through the browse button, then press OK.
    TModalDriver& Browse(const QString& file)
    {
        Press("BrowseKeyFileBtn");
        // The file dialog takes its file at the first tick that finds it
        // (later, its directory's loading can undo the choice).
        Step([](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; },
             [file](QWidget* w) {
                 auto* dialog = static_cast<QFileDialog*>(w);
                 dialog->selectFile(file);
                 QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
             },
             true);
        return Press("OkBtn");
    }
    // A message box: remember its text and press the button.
    TModalDriver& Answer(QMessageBox::StandardButton button = QMessageBox::Ok)
    {
        return Step([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                    [this, button](QWidget* w) {
                        auto* box = static_cast<QMessageBox*>(w);
                        m_messages << box->text();
                        Press(box->button(button));
                    });
    }

    bool Done() const { return m_steps.empty() && !m_timedOut; }
    QStringList Messages() const { return m_messages; }
    // For each Key step: whether the dialog asked for the password again.
    QList<bool> ConfirmAsked() const { return m_confirmAsked; }

private:
    struct TStep
    {
        std::function<bool(QWidget*)> Matches;
        std::function<void(QWidget*)> Act;
        bool AtOnce = false;
    };

    static bool IsKeyDialog(QWidget* w) { return w->objectName() == QLatin1String("EncoderFrm"); }

    static void Press(QAbstractButton* button)
    {
        if (button)
            QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
    }

    TModalDriver& Step(std::function<bool(QWidget*)> matches, std::function<void(QWidget*)> act, bool atOnce = false)
    {
        m_steps.push_back({std::move(matches), std::move(act), atOnce});
        return *this;
    }

    void Tick()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == m_lastActedOn || m_steps.empty() ||
            !m_steps.front().Matches(modal)) {
            m_seen = nullptr;
            return Watchdog(modal);
        }
        // A window is acted on at the second tick that finds it: a tick can
        // come while a window over it closes, before the code that opened
        // that one goes on (and, say, clears the edits the step would fill);
        // the next tick comes from the event loop that runs the window.
        if (m_seen != modal && !m_steps.front().AtOnce) {
            m_seen = modal;
            return;
        }
        m_seen = nullptr;
        TStep step = std::move(m_steps.front());
        m_steps.pop_front();
        // The window stays up until the posted press arrives: it is not acted
        // on again until another window has come up in between.
        m_lastActedOn = modal;
        step.Act(modal);
    }

    // A window nobody expects, or a step that never comes: close it rather
    // than hang the test.
    void Watchdog(QWidget* modal)
    {
        if (m_clock.elapsed() < 20000 || !modal)
            return;
        m_timedOut = true;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    std::deque<TStep> m_steps;
    QStringList m_messages;
    QList<bool> m_confirmAsked;
    QPointer<QWidget> m_lastActedOn;
    QPointer<QWidget> m_seen; // found by the last tick, to be acted on at the next
    bool m_timedOut = false;
};

/*
 * Carries each dialog request to the user-interface thread, looks up the current service there and
 * hands its answer back to the caller. The requests are captured by reference, which holds because
 * the caller blocks until the call has returned. Message boxes and task dialogs also raise
 * MessageDlgShowing while they are open; file, folder and colour dialogs and the wait window leave
 * it alone.
 */
#include "platform/ui/Dialogs.h"

#include "platform/ui/DialogServiceHolder.h"
#include "platform/ui/QtDialogService.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <bit>

bool MessageDlgShowing = false;

namespace {

// Sets MessageDlgShowing for one dialog and puts back what was there, so a
// dialog opened from within another keeps the flag up for the outer one.
class TShowingGuard
{
public:
    TShowingGuard() : m_previous(MessageDlgShowing) { MessageDlgShowing = true; }
    ~TShowingGuard() { MessageDlgShowing = m_previous; }

private:
    bool m_previous;
};

// Runs the call on the user-interface thread, waiting for it when the caller
// is a worker.
template <typename T, typename F>
T OnUiThread(F call)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application there is no thread to hop to, so the call runs where it is. On the
    // user-interface thread it must run directly too: a blocking queued call to one's own thread
    // would deadlock.
    if (!app || QThread::currentThread() == app->thread())
        return call();
    T result{};
    QMetaObject::invokeMethod(app, [&] { result = call(); }, Qt::BlockingQueuedConnection);
    return result;
}

} // namespace

QString MessageDlgTitle(int dlgType)
{
    switch (dlgType) {
    case mtWarning:
        return QStringLiteral("Warning");
    case mtError:
        return QStringLiteral("Error");
    case mtConfirmation:
        return QStringLiteral("Confirm");
    default:
        return QStringLiteral("Information");
    }
}

int MessageDlgDefaultButton(const TMessageRequest& request)
{
    // With Yes and No shown (3), a default of 2 gives No; 4 is not shown and 3 is two bits, so
    // both fall through to the loop, which gives Yes.
    if (request.DefaultButton && (request.Buttons & request.DefaultButton) == request.DefaultButton &&
        std::has_single_bit(unsigned(request.DefaultButton)))
        return request.DefaultButton;
    for (const int button : {mbYes, mbNo, mbOK, mbCancel})
        if (request.Buttons & button)
            return button;
    return mbOK;
}

int MessageDlgDismissResult(int buttons)
{
    if (buttons & mbCancel)
        return mrCancel;
    if (buttons & mbNo)
        return mrNo;
    return mrOk;
}

IDialogService& Dialogs()
{
    if (IDialogService* service = CurrentDialogService())
        return *service;
    // Built on first use, so a run that has a service set for every dialog does not create the
    // widget dialogs.
    static TQtDialogService widgets;
    return widgets;
}

int ShowMessageDlg(const QString& message, int dlgType, int buttons, int helpContext, const QString& caption,
                   int defaultButton)
{
    return OnUiThread<int>([&] {
        // Raised inside the call, so a worker does not set the flag before its turn on the
        // user-interface thread.
        TShowingGuard showing;
        return Dialogs().MessageDlg({message, dlgType, buttons, helpContext, caption, defaultButton});
    });
}

TTaskDialogAnswer ShowTaskDialog(const TTaskDialogRequest& request)
{
    return OnUiThread<TTaskDialogAnswer>([&] {
        TShowingGuard showing;
        return Dialogs().TaskDialog(request);
    });
}

TFileDialogAnswer ShowFileDialog(const TFileDialogRequest& request)
{
    return OnUiThread<TFileDialogAnswer>([&] { return Dialogs().FileDialog(request); });
}

std::optional<QColor> ShowColorDialog(QWidget* owner, const QColor& initial)
{
    return OnUiThread<std::optional<QColor>>([&] { return Dialogs().ColorDialog(owner, initial); });
}

bool BrowseForFolder(QWidget* owner, QString& folder, const QString& title, const QString& root, int extraFlags)
{
    const std::optional<QString> chosen = OnUiThread<std::optional<QString>>(
        [&] { return Dialogs().BrowseForFolder({owner, folder, title, root, extraFlags}); });
    if (!chosen)
        return false;
    folder = *chosen;
    return true;
}

TWaitMessage::TWaitMessage(const QString& caption, const QString& text)
{
    OnUiThread<int>([&] {
        Dialogs().ShowWaitMessage(caption, text);
        return 0;
    });
}

TWaitMessage::~TWaitMessage()
{
    try {
        OnUiThread<int>([] {
            Dialogs().CloseWaitMessage();
            return 0;
        });
    } catch (...) {
        // Closing a window cannot be allowed to throw out of a destructor.
    }
}

TScopedDialogService::TScopedDialogService(IDialogService* service) : m_previous(SetDialogService(service)) {}

TScopedDialogService::~TScopedDialogService()
{
    // Guards must end in the reverse order of their making, as nested locals do; otherwise the
    // service of a guard already gone could become current again.
    SetDialogService(m_previous);
}

/*
 * Plays the user's part without opening a window. Message, task, file and folder requests are
 * first recorded with the state of MessageDlgShowing, then answered from the front of their own
 * queue; an empty queue gives the answer of a dismissed dialog and raises the unscripted count.
 * Colour dialogs are counted rather than recorded, and wait messages are kept as text. Answers
 * must be queued before the command under test runs, as no call waits for one.
 */
#include "platform/ui/FakeDialogService.h"

#include "platform/ui/Dialogs.h"

namespace {

// Takes the oldest answer off the queue; nothing when the queue is empty, which the callers count
// as unscripted.
template <typename T>
std::optional<T> Take(std::deque<T>& queue)
{
    if (queue.empty())
        return std::nullopt;
    T answer = std::move(queue.front());
    queue.pop_front();
    return answer;
}

} // namespace

void TFakeDialogService::QueueMessageAnswer(int result)
{
    m_messageAnswers.push_back(result);
}

void TFakeDialogService::QueueTaskAnswer(int result, bool verified)
{
    m_taskAnswers.push_back({result, verified});
}

void TFakeDialogService::QueueFileAnswer(const QStringList& files, int filterIndex, const QStringList& comboChoices)
{
    m_fileAnswers.push_back({true, files, filterIndex, comboChoices});
}

void TFakeDialogService::QueueFileCancel(const QStringList& comboChoices)
{
    m_fileAnswers.push_back({false, {}, 0, comboChoices});
}

void TFakeDialogService::QueueFolderAnswer(const QString& folder)
{
    m_folderAnswers.push_back(folder);
}

void TFakeDialogService::QueueFolderCancel()
{
    m_folderAnswers.push_back(std::nullopt);
}

size_t TFakeDialogService::Pending() const
{
    return m_messageAnswers.size() + m_taskAnswers.size() + m_fileAnswers.size() + m_folderAnswers.size();
}

void TFakeDialogService::Clear()
{
    m_shown.clear();
    m_messageAnswers.clear();
    m_taskAnswers.clear();
    m_fileAnswers.clear();
    m_folderAnswers.clear();
    m_unscripted = 0;
}

// The reference points into the vector and holds only until the next record is added, so callers
// fill in their request at once.
TFakeDialogService::TShown& TFakeDialogService::Record(TKind kind)
{
    TShown& shown = m_shown.emplace_back();
    shown.Kind = kind;
    shown.MessageDlgShowing = MessageDlgShowing;
    return shown;
}

int TFakeDialogService::MessageDlg(const TMessageRequest& request)
{
    Record(dkMessage).Message = request;
    if (std::optional<int> answer = Take(m_messageAnswers))
        return *answer;
    ++m_unscripted;
    return MessageDlgDismissResult(request.Buttons);
}

TTaskDialogAnswer TFakeDialogService::TaskDialog(const TTaskDialogRequest& request)
{
    Record(dkTask).Task = request;
    if (std::optional<TTaskDialogAnswer> answer = Take(m_taskAnswers))
        return *answer;
    ++m_unscripted;
    // The check box comes back as the request set it, as if the user had not touched it.
    return {TaskDialogDismissed, request.Verified};
}

TFileDialogAnswer TFakeDialogService::FileDialog(const TFileDialogRequest& request)
{
    Record(dkFile).File = request;
    if (std::optional<TFileDialogAnswer> answer = Take(m_fileAnswers))
        return *answer;
    ++m_unscripted;
    return {};
}

std::optional<QString> TFakeDialogService::BrowseForFolder(const TBrowseFolderRequest& request)
{
    Record(dkFolder).Folder = request;
    // Two layers: the outer one tells whether an answer was queued, the inner one whether it names
    // a folder. A queued cancel therefore returns nothing without counting as unscripted.
    if (std::optional<std::optional<QString>> answer = Take(m_folderAnswers))
        return *answer;
    ++m_unscripted;
    return std::nullopt;
}

void TFakeDialogService::ShowWaitMessage(const QString& caption, const QString& text)
{
    m_waitMessages << caption + u'|' + text;
    m_waitShown = true;
}

void TFakeDialogService::CloseWaitMessage()
{
    m_waitShown = false;
}

void TFakeDialogService::QueueColorAnswer(std::optional<QColor> color)
{
    m_colorAnswers.push_back(color);
}

std::optional<QColor> TFakeDialogService::ColorDialog(QWidget*, const QColor&)
{
    ++m_colorDialogs;
    // Tested by hand rather than with Take, but to the same effect: a queued empty colour is a
    // planned cancel, and only an empty queue is counted.
    if (m_colorAnswers.empty()) {
        ++m_unscripted;
        return std::nullopt;
    }
    std::optional<QColor> answer = m_colorAnswers.front();
    m_colorAnswers.pop_front();
    return answer;
}

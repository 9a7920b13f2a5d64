#pragma once

#include "platform/ui/DialogService.h"

#include <QStringList>

#include <deque>
#include <vector>

// A dialogs service for tests: it records every dialog it is asked to show
// and gives the answers queued for it, in order, one queue per kind of dialog.
// A dialog without a queued answer is answered as if the user had closed it
// (and counted in Unscripted(), so a test can see that it was not planned).
//
//   TFakeDialogService dialogs;
//   TScopedDialogService use(&dialogs);
//   dialogs.QueueMessageAnswer(mrYes);
//   ... run the command ...
//   EXPECT_EQ(dialogs.Shown().at(0).Message.Message, "Save changes?");
class TFakeDialogService : public IDialogService
{
public:
    enum TKind { dkMessage, dkTask, dkFile, dkFolder };

    struct TShown
    {
        TKind Kind = dkMessage;
        TMessageRequest Message; // for dkMessage
        TTaskDialogRequest Task; // for dkTask
        TFileDialogRequest File; // for dkFile
        TBrowseFolderRequest Folder; // for dkFolder
        bool MessageDlgShowing = false; // the flag while the dialog was open
    };

    void QueueMessageAnswer(int result);
    void QueueTaskAnswer(int result, bool verified = false);
    void QueueFileAnswer(const QStringList& files, int filterIndex = 1, const QStringList& comboChoices = {});
    void QueueFileCancel(const QStringList& comboChoices = {});
    void QueueFolderAnswer(const QString& folder);
    void QueueFolderCancel();
    // Colour dialogs: the colour chosen, or nothing for a cancel.
    void QueueColorAnswer(std::optional<QColor> color);
    int ColorDialogs() const { return m_colorDialogs; }

    const std::vector<TShown>& Shown() const { return m_shown; }
    int Unscripted() const { return m_unscripted; }
    // Answers queued but never asked for.
    size_t Pending() const;
    void Clear();

    int MessageDlg(const TMessageRequest& request) override;
    TTaskDialogAnswer TaskDialog(const TTaskDialogRequest& request) override;
    TFileDialogAnswer FileDialog(const TFileDialogRequest& request) override;
    std::optional<QString> BrowseForFolder(const TBrowseFolderRequest& request) override;
    void ShowWaitMessage(const QString& caption, const QString& text) override;
    void CloseWaitMessage() override;
    std::optional<QColor> ColorDialog(QWidget* owner, const QColor& initial) override;

    // The wait messages shown so far ("caption|text"), and whether one shows.
    const QStringList& WaitMessages() const { return m_waitMessages; }
    bool WaitMessageShown() const { return m_waitShown; }

private:
    TShown& Record(TKind kind);

    std::vector<TShown> m_shown;
    std::deque<int> m_messageAnswers;
    std::deque<TTaskDialogAnswer> m_taskAnswers;
    std::deque<TFileDialogAnswer> m_fileAnswers;
    std::deque<std::optional<QString>> m_folderAnswers;
    std::deque<std::optional<QColor>> m_colorAnswers;
    int m_colorDialogs = 0;
    int m_unscripted = 0;
    QStringList m_waitMessages;
    bool m_waitShown = false;
};

#pragma once

// The mail strip at the top of the main window. From it the current
// document (as the body or as a file), captures or any files go out as a
// mail: handed to the desktop's mail program as a filled-in new mail, or
// sent through the user's SMTP server with the outcome in the Output panel.
// Its controls are made the first time it is shown; what the fields hold
// stays while it is hidden.

#include "tools/mail/SmtpMail.h"

#include <QDateTime>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class IMailHost;
class TInternetPersistent;
struct TMailDocument;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class QPushButton;

// The strip's glyphs: 0 hand-over, 1 SMTP, 2 attach, 3 clear, 4 expand,
// 5 collapse.
const QList<QIcon>& MailFrameImageList();

// The "Attach other..." choices.
enum TMailChoice : int {
    mcDocumentAsText = 0,
    mcDocumentAsFile = 1,
    mcCurrentSnapshot = 2,
    mcAllDocuments = 3,
    mcAllSnapshots = 4,
};

// The name of the temporary copy of an unsaved document: the temporary
// folder, the tab caption without the " *" of a modified document (with
// "/", "\", control characters and a leading "." made "_"), "_", the
// minutes, seconds and milliseconds of now, and the extension.
QString MailCopyName(const QString& tempFolder, const QString& caption, bool modified, const QDateTime& now,
                     const QString& ext);

// Creates the file exclusively under that name, or under the name with
// "_1" to "_9" before the extension when it exists; the name used, or empty
// when none could be created.
QString CreateMailCopyFile(const QString& name);

class TMailFrame : public QWidget
{
    Q_OBJECT

public:
    explicit TMailFrame(QWidget* parent = nullptr);
    ~TMailFrame() override;

    // The program around the strip; nothing happens in the handlers that
    // need it until it is set.
    void SetHost(IMailHost* host) { m_host = host; }
    IMailHost* Host() const { return m_host; }

    // Shows the strip (when hidden or force is set) or hides it.
    void TogglePanel(bool force);
    void UpdateLayout();
    // Makes the controls once, then clears the fields.
    void BuildControls();
    bool ControlsBuilt() const { return m_built; }

    void ExpandBtnClick();
    void OutlookMailBtnClick();
    void SMTPMailBtnClick();
    void attachBtnClick();
    void clearBtnClick();
    void AttachChoiceClick(int item);

    // The theme's colours for the four command buttons: the face they paint
    // and their default colour (invalid: the palette's own), and whether the
    // "Attach other" button takes the Office 11 look. Kept for controls made
    // later.
    void SetThemeColors(const QColor& face, const QColor& defaultColour, bool office11);

    // Appends a file name to the attachment field ("; " between names).
    void AppendAttachment(const QString& item);

    bool Expanded = false;
    QString LastAttachedFiles;

    // The "Attach other..." choices by item (TMailChoice).
    bool Choice(int item) const;
    void SetChoice(int item, bool checked);

    // Lets a caller add to the SMTP request before it goes (a file of
    // trusted certificates of its own).
    std::function<void(TSmtpRequest&)> PrepareRequest;
    // Shows the "SMTP Settings" dialog; the program's own unless replaced.
    // True when the user stored the settings (OK).
    std::function<bool(QWidget* owner)> ShowSmtpSettings;
    // Told when an SMTP send has finished, after the strip showed its outcome.
    std::function<void(const TSmtpResult&)> SendFinished;
    bool Sending() const { return m_sender.Running(); }

    // The controls, made by BuildControls.
    QToolButton* ExpandBtn = nullptr;
    QToolButton* OutlookMailBtn = nullptr;
    QToolButton* SMTPMailBtn = nullptr;
    QToolButton* attachBtn = nullptr;
    QToolButton* AttachOtherCombo = nullptr;
    QToolButton* clearBtn = nullptr;
    QLineEdit* ToEdit = nullptr;
    QLineEdit* CCEdit = nullptr;
    QLineEdit* BCCEdit = nullptr;
    QLineEdit* SubjectEdit = nullptr;
    QLineEdit* AttachmentsEdit = nullptr;

private:
    // The mail program's button and hint name the desktop's mail program.
    void NameMailProgram();
    // Item 0 makes the body the document's text; item 1 adds the document's
    // file, or a copy of it written to the temporary folder, to the
    // attachments, and item 3 does so for every document. Throws when a copy
    // cannot be written.
    void ApplyDocumentChoices(QString& body);
    // The document's file, or a copy of it that save writes into the
    // temporary folder, to the attachments. Throws when the copy cannot be
    // written.
    void AttachDocument(const TMailDocument& doc, const std::function<bool(const QString&, QString&)>& save);
    // Items 2 and 4: the captures added to the attachments by the program;
    // false when the strip went away meanwhile.
    bool ApplySnapshotChoices();
    // A body too long for one command-line argument goes as an attachment.
    void MoveLongBodyToFile(QString& body, QStringList& attachments);
    void SmtpFinished(const TSmtpResult& result);
    // What keeps the settings from an SMTP send, with the caption to say it
    // under; empty when nothing does.
    static QString SmtpSettingsProblem(const TInternetPersistent& settings, QString& caption);
    void ApplyTheme();

    IMailHost* m_host = nullptr;
    bool m_built = false;
    QFrame* m_group = nullptr;
    QMenu* m_choiceMenu = nullptr;
    QList<QAction*> m_choices;
    QList<QLabel*> m_labels;
    QLabel* m_attachmentsLabel = nullptr;
    QLabel* m_subjectLabel = nullptr;
    TSmtpSender m_sender;
    bool m_themed = false;
    QColor m_face;
    QColor m_defaultColour;
    bool m_office11 = false;
    // The servers whose missing encryption the user was told of this run,
    // and the server of the send under way.
    QStringList m_plainWarned;
    QString m_sendingHost;
};

// The number of UTF-8 bytes above which the hand-over sends the body as a
// file: the desktop's mail command passes it inside one argument, which the
// system limits.
inline constexpr qsizetype MaxHandOverBodyBytes = 32 * 1024;

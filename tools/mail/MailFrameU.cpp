#include "tools/mail/MailFrameU.h"

#include "core/settings/PreferencesHandlerU.h"
#include "platform/posix/WholeFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/LoopGuard.h"
#include "platform/ui/ThemeIcons.h"
#include "platform/ui/ToolTips.h"
#include "platform/ui/UpdateLock.h"
#include "tools/mail/MailHost.h"
#include "tools/mail/OutLookMail.h"
#include "tools/mail/SmtpSettingsDlg.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

const char* const kChoiceTexts[] = {"Current Document as Text", "Current Document as File", "Current Snapshot",
                                    "All Documents", "All SnapShots"};

QIcon PaintedIcon(const std::function<void(QPainter&)>& paint)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    return QIcon(pixmap);
}

} // namespace

const QList<QIcon>& MailFrameImageList()
{
    static const QList<QIcon> images = [] {
        QList<QIcon> list;
        // Send with the mail program, send by SMTP, attach, clear.
        for (const char* name : {"mail-message-new", "mail-send", "mail-attachment", "edit-clear"})
            list << ThemeIcon(QString::fromLatin1(name));
        // The strip's expand and collapse boxes, drawn like a tree's.
        const auto box = [](QPainter& p, bool plus) {
            p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(2.5, 2.5, 11, 11));
            p.drawLine(QPointF(5, 8), QPointF(11, 8));
            if (plus)
                p.drawLine(QPointF(8, 5), QPointF(8, 11));
        };
        list << PaintedIcon([box](QPainter& p) { box(p, true); });
        list << PaintedIcon([box](QPainter& p) { box(p, false); });
        return list;
    }();
    return images;
}

QString MailCopyName(const QString& tempFolder, const QString& caption, bool modified, const QDateTime& now,
                     const QString& ext)
{
    QString name = caption;
    if (modified && name.endsWith(QStringLiteral(" *")))
        name.chop(2);
    // The caption can come from an extension: it must not lead out of the
    // folder or hide the file.
    for (QChar& c : name)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            c = u'_';
    if (name.startsWith(u'.'))
        name[0] = u'_';
    if (name.isEmpty())
        name = QStringLiteral("_");
    // Room for the stamp and the extension within a file name's limit.
    if (name.size() > 120)
        name.truncate(120);
    return tempFolder + name + u'_' + now.toString(QStringLiteral("mmsszzz")) + ext;
}

QString CreateMailCopyFile(const QString& name)
{
    const QFileInfo info(name);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    const QString stem = name.left(name.size() - suffix.size());
    for (int i = 0; i < 10; ++i) {
        const QString candidate = i == 0 ? name : stem + u'_' + QString::number(i) + suffix;
        QFile file(candidate);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return candidate;
        if (!file.exists())
            return {};
    }
    return {};
}

TMailFrame::TMailFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MailFrame_"));
    connect(&m_sender, &TSmtpSender::Finished, this, &TMailFrame::SmtpFinished);
    ShowSmtpSettings = [](QWidget* owner) {
        TSmtpSettingsDlg dialog(owner);
        return dialog.exec() == QDialog::Accepted;
    };
}

TMailFrame::~TMailFrame() = default;

void TMailFrame::BuildControls()
{
    if (m_built)
        return;
    m_built = true;
    const QList<QIcon>& images = MailFrameImageList();
    // The strip is laid out by the font it is shown in: with a larger font
    // or a narrow window nothing is cut or overlaps.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_group = new QFrame(this);
    m_group->setObjectName(QStringLiteral("MailGroupBox"));
    m_group->setFrameShape(QFrame::NoFrame);
    m_group->setAutoFillBackground(true);
    outer->addWidget(m_group);
    auto* column = new QVBoxLayout(m_group);
    column->setContentsMargins(6, 2, 8, 3);
    column->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    column->addLayout(row);

    const auto button = [this, &images, row](const char* name, const QString& text, const QString& hint, int image) {
        auto* b = new QToolButton(m_group);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(hint);
        b->setIcon(images.value(image));
        b->setIconSize(QSize(16, 16));
        b->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        row->addWidget(b);
        return b;
    };
    const auto separator = [this, row] {
        auto* bevel = new QFrame(m_group);
        bevel->setFrameShape(QFrame::VLine);
        bevel->setFrameShadow(QFrame::Sunken);
        row->addWidget(bevel);
    };

    ExpandBtn = button("ExpandBtn", QString(), QStringLiteral("Toggle Expand/Collapse"), 4);
    ExpandBtn->setIconSize(QSize(11, 11));
    // It names the desktop's mail program (a long name is cut, the hint has
    // it whole).
    OutlookMailBtn = button("OutlookMailBtn", QStringLiteral("Send via"), QString(), 0);
    NameMailProgram();
    separator();
    SMTPMailBtn = button("SMTPMailBtn", QStringLiteral("Send via SMTP"), QStringLiteral("Sending an email via SMTP server"), 1);
    // The settings the SMTP send needs are set here; the button's menu
    // reaches them at any time.
    SMTPMailBtn->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SMTPMailBtn, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        QMenu menu(this);
        QAction* settings = menu.addAction(QStringLiteral("SMTP Settings..."));
        if (menu.exec(SMTPMailBtn->mapToGlobal(at)) == settings && ShowSmtpSettings)
            ShowSmtpSettings(window());
    });
    separator();
    attachBtn = button("attachBtn", QStringLiteral("Attach Files..."), QStringLiteral("Attach Files"), 2);
    separator();
    AttachOtherCombo = new QToolButton(m_group);
    AttachOtherCombo->setObjectName(QStringLiteral("AttachOtherCombo"));
    AttachOtherCombo->setText(QStringLiteral("Attach other..."));
    AttachOtherCombo->setPopupMode(QToolButton::InstantPopup);
    row->addWidget(AttachOtherCombo);
    m_choiceMenu = new QMenu(AttachOtherCombo);
    for (int i = 0; i < 5; ++i) {
        QAction* item = m_choiceMenu->addAction(QString::fromLatin1(kChoiceTexts[i]));
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, i] { AttachChoiceClick(i); });
        m_choices << item;
    }
    AttachOtherCombo->setMenu(m_choiceMenu);
    separator();
    clearBtn = button("clearBtn", QStringLiteral("Clear All..."), QStringLiteral("Clear all fields..."), 3);
    row->addStretch(1);

    // One column of labels, the edits beside them reaching to the right.
    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(6);
    fields->setVerticalSpacing(2);
    fields->setColumnStretch(1, 1);
    column->addLayout(fields);
    const auto field = [this, fields](const char* name, const QString& label, QLabel** labelOut) {
        const int line = fields->rowCount();
        auto* l = new QLabel(label, m_group);
        m_labels << l;
        if (labelOut)
            *labelOut = l;
        auto* e = new QLineEdit(m_group);
        e->setObjectName(QLatin1String(name));
        l->setBuddy(e);
        fields->addWidget(l, line, 0);
        fields->addWidget(e, line, 1);
        return e;
    };
    ToEdit = field("ToEdit", QStringLiteral("To:"), nullptr);
    CCEdit = field("CCEdit", QStringLiteral("CC:"), nullptr);
    BCCEdit = field("BCCEdit", QStringLiteral("BCC:"), nullptr);
    SubjectEdit = field("SubjectEdit", QStringLiteral("Mail Subject:"), &m_subjectLabel);
    AttachmentsEdit = field("AttachmentsEdit", QStringLiteral("Attachments:"), &m_attachmentsLabel);
    setTabOrder(ToEdit, CCEdit);
    setTabOrder(CCEdit, SubjectEdit);
    setTabOrder(SubjectEdit, BCCEdit);
    setTabOrder(BCCEdit, AttachmentsEdit);
    setTabOrder(AttachmentsEdit, AttachOtherCombo);

    connect(ExpandBtn, &QToolButton::clicked, this, &TMailFrame::ExpandBtnClick);
    connect(OutlookMailBtn, &QToolButton::clicked, this, &TMailFrame::OutlookMailBtnClick);
    connect(SMTPMailBtn, &QToolButton::clicked, this, &TMailFrame::SMTPMailBtnClick);
    connect(attachBtn, &QToolButton::clicked, this, &TMailFrame::attachBtnClick);
    connect(clearBtn, &QToolButton::clicked, this, &TMailFrame::clearBtnClick);
    ApplyTheme();
    clearBtnClick();
}

void TMailFrame::ApplyTheme()
{
    // The strip's buttons take the window's current colours, also when a
    // theme was applied before they existed.
    const QPalette colours = parentWidget() ? parentWidget()->palette() : palette();
    m_group->setPalette(colours);
    m_group->setBackgroundRole(QPalette::Button);
    for (QToolButton* b : {ExpandBtn, OutlookMailBtn, SMTPMailBtn, attachBtn, AttachOtherCombo, clearBtn}) {
        QPalette p = b->palette();
        p.setColor(QPalette::Button, colours.color(QPalette::Button));
        p.setColor(QPalette::ButtonText, colours.color(QPalette::ButtonText));
        p.setBrush(QPalette::Window, colours.brush(QPalette::Window));
        b->setPalette(p);
        b->setBackgroundRole(QPalette::Window);
        b->setAutoFillBackground(false);
    }
    if (!m_themed)
        return;
    for (QToolButton* b : {OutlookMailBtn, SMTPMailBtn, attachBtn, clearBtn}) {
        if (!m_face.isValid())
            continue;
        // The button shades from its default colour down to its face. The
        // style draws the hover and press panels from the button colour
        // alone, which a gradient brush does not have (they came out
        // black): that stays the solid face, and the shade fills the
        // background behind the panel.
        QPalette p = b->palette();
        p.setColor(QPalette::Button, m_face);
        if (m_defaultColour.isValid()) {
            QLinearGradient shade(0, 0, 0, 1);
            shade.setCoordinateMode(QGradient::ObjectMode);
            shade.setColorAt(0, m_defaultColour);
            shade.setColorAt(1, m_face);
            p.setBrush(QPalette::Window, QBrush(shade));
        } else {
            p.setColor(QPalette::Window, m_face);
        }
        b->setPalette(p);
        b->setBackgroundRole(QPalette::Window);
        b->setAutoFillBackground(true);
    }
    // The Office 11 look is flat until the mouse is over the button.
    AttachOtherCombo->setProperty("lookAndFeel", m_office11 ? "lfOffice11" : "lfStandard");
    AttachOtherCombo->setAutoRaise(m_office11);
}

void TMailFrame::SetThemeColors(const QColor& face, const QColor& defaultColour, bool office11)
{
    m_themed = true;
    m_face = face;
    m_defaultColour = defaultColour;
    m_office11 = office11;
    if (m_built)
        ApplyTheme();
}

void TMailFrame::NameMailProgram()
{
    // A long program name is cut to about thirty letters; the hint has it whole.
    const QString name = MailProgramName();
    const QFontMetrics metrics = OutlookMailBtn->fontMetrics();
    OutlookMailBtn->setText(
        metrics.elidedText(QStringLiteral("Send via %1").arg(name), Qt::ElideRight, metrics.averageCharWidth() * 30));
    OutlookMailBtn->setToolTip(QStringLiteral("Sending email via %1").arg(name));
}

void TMailFrame::TogglePanel(bool force)
{
    BuildControls();
    if (isHidden() || force) {
        // The desktop's mail program may have changed since the last showing.
        NameMailProgram();
        UpdateLayout();
        show();
    } else {
        hide();
        setFixedHeight(0);
    }
}

void TMailFrame::UpdateLayout()
{
    if (!m_built)
        return;
    for (QLabel* l : m_labels)
        l->setVisible(Expanded);
    for (QLineEdit* e : {ToEdit, CCEdit, BCCEdit, SubjectEdit, AttachmentsEdit})
        e->setVisible(Expanded);
    // Collapsed, the attachments stay in sight while there are any.
    if (!Expanded && !AttachmentsEdit->text().isEmpty()) {
        m_attachmentsLabel->setVisible(true);
        AttachmentsEdit->setVisible(true);
    }
    // The strip is as tall as what it shows needs; the field grid measures
    // its rows anew only when its layout is activated.
    m_group->layout()->invalidate();
    m_group->layout()->activate();
    setFixedHeight(m_group->sizeHint().height());
}

void TMailFrame::ExpandBtnClick()
{
    BuildControls();
    BeginUpdateLock(m_host && m_host->Window() ? m_host->Window() : window(), true);
    struct TRelease {
        ~TRelease() { EndUpdateLock(); }
    } release;
    Expanded = !Expanded;
    ExpandBtn->setIcon(MailFrameImageList().value(Expanded ? 5 : 4));
    UpdateLayout();
}

void TMailFrame::clearBtnClick()
{
    if (!m_built)
        return;
    for (QLineEdit* e : {ToEdit, CCEdit, BCCEdit, SubjectEdit, AttachmentsEdit})
        e->clear();
    UpdateLayout();
}

bool TMailFrame::Choice(int item) const
{
    return item >= 0 && item < m_choices.size() && m_choices[item]->isChecked();
}

void TMailFrame::SetChoice(int item, bool checked)
{
    BuildControls();
    if (item >= 0 && item < m_choices.size())
        m_choices[item]->setChecked(checked);
}

void TMailFrame::AttachChoiceClick(int item)
{
    // The document goes once, and the captures once: as the current one or
    // as all of them.
    const int other = item == mcDocumentAsFile   ? mcAllDocuments
                      : item == mcAllDocuments   ? mcDocumentAsFile
                      : item == mcCurrentSnapshot ? mcAllSnapshots
                      : item == mcAllSnapshots   ? mcCurrentSnapshot
                                                 : -1;
    if (other >= 0 && other < m_choices.size())
        m_choices[other]->setChecked(false);
    if (m_choiceMenu)
        m_choiceMenu->update();
}

void TMailFrame::AppendAttachment(const QString& item)
{
    BuildControls();
    const QString text = AttachmentsEdit->text();
    AttachmentsEdit->setText(text.isEmpty() ? item : text + QStringLiteral("; ") + item);
}

void TMailFrame::attachBtnClick()
{
    if (!m_host)
        return;
    BuildControls();
    try {
        const QStringList files = m_host->ChooseAttachments();
        if (files.isEmpty()) {
            if (m_host->HasPages())
                m_host->FocusEditor();
            return;
        }
        QString joined = files.join(u';');
        joined.remove(u'"');
        LastAttachedFiles = joined;
        attachBtn->setToolTip(CappedToolTip(joined));
        AppendAttachment(joined);
        UpdateLayout();
    } catch (const std::exception& e) {
        m_host->LogError(QStringLiteral("attachBtnClick"), QString::fromUtf8(e.what()));
    }
}

void TMailFrame::AttachDocument(const TMailDocument& doc,
                                const std::function<bool(const QString&, QString&)>& save)
{
    if (!doc.FileName.isEmpty()) {
        AppendAttachment(doc.FileName);
        return;
    }
    const QString folder = m_host->TempFolder();
    if (folder.isEmpty())
        throw std::runtime_error("The temporary folder could not be made.");
    const QString name =
        CreateMailCopyFile(MailCopyName(folder, doc.Caption, doc.Modified, m_host->Now(), doc.DefaultExt));
    if (name.isEmpty())
        throw std::runtime_error("The copy of the document could not be created in the temporary folder.");
    m_host->AddTempFile(name);
    const QPointer<TMailFrame> self(this);
    QString reason;
    const bool saved = save(name, reason);
    // The wait for the editor let other events run: the strip may be gone.
    if (!self)
        throw std::runtime_error("The mail panel was closed.");
    if (!saved)
        throw std::runtime_error(
            QString(QStringLiteral("The document could not be written to %1.").arg(name) +
                    (reason.isEmpty() ? QString() : u' ' + reason))
                .toStdString());
    AppendAttachment(name);
}

void TMailFrame::ApplyDocumentChoices(QString& body)
{
    if (const std::optional<TMailDocument> doc = m_host->CurrentDocument()) {
        if (Choice(mcDocumentAsText))
            body = doc->Text;
        if (Choice(mcDocumentAsFile))
            AttachDocument(*doc, [this](const QString& name, QString& reason) {
                return m_host->SaveDocumentCopy(name, reason);
            });
    }
    if (!Choice(mcAllDocuments))
        return;
    const QPointer<TMailFrame> self(this);
    for (const TMailDocument& doc : m_host->AllDocuments()) {
        if (!self)
            throw std::runtime_error("The mail panel was closed.");
        const int index = doc.Index;
        AttachDocument(doc, [this, index](const QString& name, QString& reason) {
            return m_host->SaveDocumentCopyAt(index, name, reason);
        });
    }
}

bool TMailFrame::ApplySnapshotChoices()
{
    const QPointer<TMailFrame> self(this);
    if (Choice(mcCurrentSnapshot))
        m_host->MailImage();
    if (self && Choice(mcAllSnapshots))
        m_host->MailImages();
    return self;
}

void TMailFrame::MoveLongBodyToFile(QString& body, QStringList& attachments)
{
    if (body.toUtf8().size() <= MaxHandOverBodyBytes)
        return;
    const QString folder = m_host->TempFolder();
    if (folder.isEmpty())
        throw std::runtime_error("The temporary folder could not be made.");
    const std::optional<TMailDocument> doc = m_host->CurrentDocument();
    const QString name = CreateMailCopyFile(
        MailCopyName(folder, doc ? doc->Caption : QStringLiteral("Mail"), doc && doc->Modified, m_host->Now(),
                     QStringLiteral(".txt")));
    if (name.isEmpty())
        throw std::runtime_error("The text could not be written to the temporary folder.");
    m_host->AddTempFile(name);
    // The empty file made keeps the name; the text takes its place whole.
    QString reason;
    if (!WriteWholeFile(name, body.toUtf8(), &reason))
        throw std::runtime_error(
            QStringLiteral("The text could not be written to %1: %2").arg(name, reason).toStdString());
    attachments << name;
    body.clear();
    m_host->SetStatusText(
        QStringLiteral("The text is too long for the mail program's command line: it goes as the attachment %1")
            .arg(QFileInfo(name).fileName()));
}

void TMailFrame::OutlookMailBtnClick()
{
    if (!m_host)
        return;
    // Its messages let the events through, and it goes on here once they
    // return: the window stays meanwhile.
    const TLoopGuard guard(QStringLiteral("Mail"));
    BuildControls();
    m_host->SetStatusText(QStringLiteral("Opening %1...").arg(MailProgramName()));
    bool failed = false;
    if (m_host->HasPages()) {
        try {
            if (m_host->CurrentDocument()) {
                TMailRecord record;
                QString body;
                ApplyDocumentChoices(body);
                record.SendTo = ToEdit->text();
                record.CopyTo = CCEdit->text();
                record.BlindCopyTo = BCCEdit->text();
                record.Subject = SubjectEdit->text();
                record.Body = body;
                if (!ApplySnapshotChoices())
                    return;
                record.Attachments = SplitHandOverAttachments(AttachmentsEdit->text());
                MoveLongBodyToFile(record.Body, record.Attachments);
                SendOutlookMail(record, this);
            }
        } catch (const std::exception& e) {
            failed = true;
            ShowMessageDlg(QString::fromUtf8(e.what()) + QStringLiteral("\n\r") + MailProgramErrorText(), mtWarning,
                           mbOK, 0, MailProgramErrorCaption);
        }
    }
    if (!failed) {
        AttachmentsEdit->clear();
        UpdateLayout();
    }
    m_host->SetStatusText(QString());
}

QString TMailFrame::SmtpSettingsProblem(const TInternetPersistent& settings, QString& caption)
{
    caption = QStringLiteral("SMTP Server Setup!");
    if (settings.SenderAddress.trimmed().isEmpty()) {
        caption = QStringLiteral("SMTP Data Entry!");
        return QStringLiteral("Please enter the sender's address in the SMTP Settings.");
    }
    if (settings.SmtpHost.trimmed().isEmpty())
        return QStringLiteral("You have not set up your SMTP server settings.\r\nPlease go to the SMTP "
                              "Settings, and set up your SMTP server.");
    // A setting stored before the settings checked their host.
    if (SmtpUrlOfHost(settings.SmtpHost).isEmpty())
        return QStringLiteral("\"%1\" is not a server name; write it as host or host:port.")
            .arg(settings.SmtpHost.trimmed());
    return {};
}

void TMailFrame::SMTPMailBtnClick()
{
    if (!m_host || !m_host->HasPages())
        return;
    // Its questions and the settings dialog let the events through, and it
    // goes on here once they return: the window stays meanwhile.
    const TLoopGuard guard(QStringLiteral("Mail"));
    BuildControls();
    if (m_sender.Running()) {
        m_host->SetStatusText(QStringLiteral("A mail is being sent."));
        return;
    }
    const QPointer<TMailFrame> self(this);
    TInternetPersistent settings;
    // The settings a send lacks are asked for, and once the user has given
    // them (OK) the send goes on; Cancel stops it.
    for (;;) {
        settings = InternetPrefs ? *InternetPrefs : TInternetPersistent();
        QString caption;
        const QString problem = SmtpSettingsProblem(settings, caption);
        if (problem.isEmpty())
            break;
        ShowMessageDlg(problem, mtWarning, mbOK, 0, caption);
        if (!self || !ShowSmtpSettings || !ShowSmtpSettings(window()) || !self)
            return;
        if (m_sender.Running())
            return;
    }
    // A mail without a recipient cannot go whatever the answers: said
    // before any question about what it holds.
    if (SplitMailAddresses(ToEdit->text()).isEmpty() && SplitMailAddresses(CCEdit->text()).isEmpty() &&
        SplitMailAddresses(BCCEdit->text()).isEmpty()) {
        m_host->ShowOutput(QStringLiteral(" Mail sending... "), QStringLiteral("Status..."));
        m_host->AppendOutput(QStringLiteral("Mail not sent: ") + NoRecipientMessage());
        if (Expanded)
            ToEdit->setFocus();
        return;
    }
    if (SubjectEdit->text().trimmed().isEmpty() &&
        ShowMessageDlg(QStringLiteral("The mail has no subject.\r\nSend it anyway?"), mtConfirmation, mbYes | mbNo, 0,
                       QStringLiteral("Send via SMTP")) != mrYes) {
        if (self && Expanded)
            SubjectEdit->setFocus();
        return;
    }
    if (!self)
        return;
    for (QLineEdit* e : {ToEdit, CCEdit, BCCEdit})
        e->setText(e->text().replace(u';', u','));

    TSmtpRequest request;
    request.Url = SmtpUrlOfHost(settings.SmtpHost);
    request.From = HeaderSafe(settings.SenderAddress).trimmed();
    request.To = SplitMailAddresses(ToEdit->text());
    request.Cc = SplitMailAddresses(CCEdit->text());
    request.Bcc = SplitMailAddresses(BCCEdit->text());
    request.Subject = HeaderSafe(SubjectEdit->text());
    request.Login = settings.SmtpLogin;
    request.Password = settings.SmtpPassword;
    // A login never crosses a network in the clear: with one, only a server
    // on this computer may go without encryption, and only when the user
    // allowed it. Without one the mail takes encryption where the server
    // offers it (a server on a trusted network may offer none).
    request.Tls = request.Login.isEmpty() || (settings.SmtpAllowPlainLocal && IsLoopbackSmtpUrl(request.Url))
                      ? TSmtpTls::WhenOffered
                      : TSmtpTls::Required;
    try {
        ApplyDocumentChoices(request.Body);
    } catch (const std::exception& e) {
        if (self) {
            m_host->ShowOutput(QStringLiteral(" Mail sending... "), QStringLiteral("Status..."));
            m_host->AppendOutput(QStringLiteral("Mail not sent: ") + QString::fromUtf8(e.what()));
        }
        return;
    }
    if (!self || !ApplySnapshotChoices())
        return;
    request.Attachments = ExistingAttachments(AttachmentsEdit->text());
    // Nothing to read and nothing attached: a slip more often than a wish,
    // so the answer that Enter gives keeps it.
    if (request.Body.trimmed().isEmpty() && request.Attachments.isEmpty() &&
        ShowMessageDlg(QStringLiteral("The mail has no text and no attachment.\r\nSend it anyway?"), mtConfirmation,
                       mbYes | mbNo, 0, QStringLiteral("Send via SMTP"), mbNo) != mrYes)
        return;
    if (!self || m_sender.Running())
        return;
    m_host->ShowOutput(QStringLiteral(" Mail sending... "), QStringLiteral("Status..."));
    if (PrepareRequest)
        PrepareRequest(request);
    SMTPMailBtn->setEnabled(false);
    m_sendingHost = QUrl(request.Url).host();
    m_sender.Start(std::move(request));
}

void TMailFrame::SmtpFinished(const TSmtpResult& result)
{
    SMTPMailBtn->setEnabled(true);
    if (m_host) {
        if (result.Ok) {
            m_host->AppendOutput(result.Encrypted ? QStringLiteral("Mail sent.")
                                                  : QStringLiteral("Mail sent, without encryption."));
            AttachmentsEdit->clear();
            UpdateLayout();
            // Once a run for each server: the user knows, and may ask the
            // server's keeper for encryption.
            if (!result.Encrypted && !m_plainWarned.contains(m_sendingHost, Qt::CaseInsensitive)) {
                m_plainWarned << m_sendingHost;
                ShowMessageDlg(QStringLiteral("The mail went to %1 without encryption: the server offers none "
                                              "(STARTTLS).\r\nAnyone on the way could read it.")
                                   .arg(m_sendingHost),
                               mtWarning, mbOK, 0, QStringLiteral("Send via SMTP"));
            }
        } else {
            m_host->AppendOutput(QStringLiteral("Mail not sent: ") + result.Error);
        }
    }
    if (SendFinished)
        SendFinished(result);
}

// The mail commands: the mail strip shown and hidden, and files added to its
// attachments from elsewhere (the captures). The strip itself is the mail
// tool's; this file joins it to the dispatcher and the main window.

#include "app/commands/Commands.h"
#include "app/commands/DocumentRoutines.h"
#include "app/dialogs/DialogHandlerU.h"
#include "app/dispatch/CommandTable.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "app/shared/MainFormParts.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "app/pages/TabSetHandlerU.h"
#include "core/docclasses/FileExtManagerU.h"
#include "core/log/BrnLoggerU.h"
#include "editor/BrnCustomMemo.h"
#include "editor/EditorParts.h"
#include "platform/ui/BarManager.h"
#include "platform/ui/UpdateLock.h"
#include "tools/mail/MailFrameU.h"
#include "tools/mail/MailHost.h"

#include <QDockWidget>
#include <QEventLoop>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>
#include <QTimer>

using enum TEventId;

namespace {

// The mail strip's view of the program.
class TDispatcherMailHost : public QObject, public IMailHost
{
public:
    // The dispatcher as QObject parent owns the host, so the host cannot outlive the reference in
    // m_d. HostOf also relies on this parent, as it looks for the host among the dispatcher's
    // children.
    explicit TDispatcherMailHost(TOvEventHandler& d) : QObject(&d), m_d(d)
    {
        setObjectName(QStringLiteral("MailHost"));
    }

    bool HasPages() override { return m_d.Pages().CurrentPageKind() != pkNone; }

    std::optional<TMailDocument> CurrentDocument() override
    {
        TBrnCustomMemo* editor = MainMemo(m_d);
        if (!editor)
            return std::nullopt;
        return DocumentOf(editor);
    }

    // Without a main editor this gives false and leaves reason as it came, so a false result need
    // not carry a text.
    bool SaveDocumentCopy(const QString& fileName, QString& reason) override
    {
        TBrnCustomMemo* editor = MainMemo(m_d);
        return editor && SaveEditorCopy(editor, fileName, &reason);
    }

    // Pages without a main editor are left out, but Index keeps the page's place in the
    // collection. With editors on pages 0 and 2 only, the list has two entries, with Index 0 and
    // 2.
    QList<TMailDocument> AllDocuments() override
    {
        QList<TMailDocument> docs;
        TPageCollectionManager* pages = PageList(m_d);
        for (int i = 0; pages && i < pages->Count(); ++i)
            if (TBrnCustomMemo* editor = EditorAt(i)) {
                docs << DocumentOf(editor);
                docs.last().Index = i;
            }
        return docs;
    }

    // The index is a page's place, as AllDocuments stores it in Index, not a position in that
    // list. It fits only while the pages keep their order.
    bool SaveDocumentCopyAt(int index, const QString& fileName, QString& reason) override
    {
        TBrnCustomMemo* editor = EditorAt(index);
        return editor && SaveEditorCopy(editor, fileName, &reason);
    }

    QString TempFolder() override { return EnsuredTempFolder(m_d); }
    // The leading :: is needed: inside the class the plain name finds this member, not the free
    // routine.
    void AddTempFile(const QString& fileName) override { ::AddTempFile(m_d, fileName); }
    QDateTime Now() override { return m_d.Clock().Now(); }
    void SetStatusText(const QString& text) override { m_d.HandleViewEvent(nullptr, evSetStatusText, {.S1 = text}); }
    void MailImage() override { m_d.HandleEvent(nullptr, evMailImage); }
    void MailImages() override { m_d.HandleEvent(nullptr, evMailImages); }

    // A cancelled dialog gives an empty list.
    QStringList ChooseAttachments() override
    {
        TDialogHandler& dialogs = m_d.GetDialogHandler();
        dialogs.PrepareFileDialog(fdkOpenDocuments, 0, 3);
        dialogs.OpenDialog()->FilterIndex = FilterAllFiles;
        if (!dialogs.ExecuteOpenDialog())
            return {};
        return dialogs.OpenDialog()->Files;
    }

    void FocusEditor() override { m_d.HandleEvent(nullptr, evFocusEditor); }

    void ShowOutput(const QString& caption, const QString& text) override
    {
        QMainWindow* window = m_d.MainWindow().Widget();
        if (!window)
            return;
        // The bottom panel's command releases the lock.
        BeginUpdateLock(window, true);
        // J1 = 1 picks the tool output page, and its command sets the title to "Output Results:".
        // The caption therefore has to be set after this call, or it would be overwritten.
        m_d.HandleViewEvent(nullptr, evShowBottomPanel, {.J1 = 1});
        if (auto* dock = window->findChild<QDockWidget*>(QStringLiteral("OutputDP")))
            dock->setWindowTitle(caption);
        if (auto* memo = window->findChild<QPlainTextEdit*>(QStringLiteral("CMDMemo")))
            memo->setPlainText(text);
    }

    // Adds to the text that ShowOutput put there, without opening the panel or changing its title.
    // With no main window or no memo the text is dropped.
    void AppendOutput(const QString& text) override
    {
        QMainWindow* window = m_d.MainWindow().Widget();
        if (auto* memo = window ? window->findChild<QPlainTextEdit*>(QStringLiteral("CMDMemo")) : nullptr)
            memo->appendPlainText(text);
    }

    void LogError(const QString& method, const QString& message) override
    {
        if (BrnLogger)
            BrnLogger->LogError(message, QStringLiteral("Exception"), QStringLiteral("TMailFrame"), method);
    }

    QWidget* Window() override { return m_d.MainWindow().Widget(); }

private:
    // The main editor of the page at index; nullptr for a page without one.
    TBrnCustomMemo* EditorAt(int index) const
    {
        TPageCollectionManager* pages = PageList(m_d);
        TPageManager* page = pages ? pages->Page(index) : nullptr;
        // qobject_cast passes a null page through, so a missing page list and a page of another
        // type both end in nullptr below.
        auto* editorPage = qobject_cast<TEditorParentFrm*>(page);
        return editorPage ? editorPage->MainEditor() : nullptr;
    }

    static TMailDocument DocumentOf(TBrnCustomMemo* editor)
    {
        TMailDocument doc;
        doc.FileName = editor->FileName;
        doc.Text = editor->OwnText();
        doc.Modified = editor->OwnModifiedMarkShown();
        doc.DefaultExt = TFileExtManager::GetDefaultExt(editor->DocClass);
        if (TTabSetHandler* tabs = TabStrip(); tabs && tabs->TabSet()) {
            // The tab is found by the editor's Tag, because the document need not be the one in
            // front. A negative result falls back to the current tab, and an empty caption or a
            // missing tab strip to DisplayName.
            const int index = tabs->GetTabIndex_via_Tag(editor->Tag);
            doc.Caption = tabs->TabSet()->tabText(index >= 0 ? index : tabs->TabSet()->currentIndex());
        }
        if (doc.Caption.isEmpty())
            doc.Caption = editor->DisplayName;
        return doc;
    }

    TOvEventHandler& m_d;
};

// One host serves each dispatcher: the first call makes it, later calls find it among the
// children. The object made by new is not leaked, since its constructor hands it to the
// dispatcher. The search uses dynamic_cast because the class has no Q_OBJECT macro, which
// qobject_cast would need.
TDispatcherMailHost& HostOf(TOvEventHandler& d)
{
    for (QObject* child : d.children())
        if (auto* host = dynamic_cast<TDispatcherMailHost*>(child))
            return *host;
    return *new TDispatcherMailHost(d);
}

// The main window's mail strip, joined to the dispatcher; nullptr without a
// main window.
TMailFrame* MailFrameOf(TOvEventHandler& d)
{
    IMainFormParts* window = MainFormParts(d.MainWindow().Widget());
    TMailFrame* frame = window ? window->MailStrip() : nullptr;
    // The host is joined once, on the first command that reaches the strip; a strip that already
    // has one keeps it.
    if (frame && !frame->Host())
        frame->SetHost(&HostOf(d));
    return frame;
}

// 154: S, or every name of the list in I4, appended to the attachments;
// I2 empties the field first.
int SetMailAttachments(TOvEventHandler& d, QObject*, TEventId, TMainArgs& a)
{
    TMailFrame* frame = MailFrameOf(d);
    if (!frame)
        return 0;
    // This comes before the field is touched, as the command can arrive when the strip has never
    // been toggled.
    frame->BuildControls();
    // Clearing comes before appending, so I2 decides between replacing and adding. With a.txt in
    // the field and b.txt in the list, I2 = 1 leaves b.txt alone, while I2 = 0 keeps both.
    if (a.I2 != 0)
        frame->AttachmentsEdit->clear();
    // A list in I4 takes precedence over S even when it is empty; then nothing is appended.
    if (a.I4)
        for (const QString& name : *a.I4)
            frame->AppendAttachment(name);
    else
        frame->AppendAttachment(a.S);
    frame->UpdateLayout();
    return 0;
}

// 226: the strip toggles, or shows when I1 is set; the menu item and the
// tool button are down while it shows.
int ToggleMailPanel(TOvEventHandler& d, QObject*, TEventId, TViewArgs& a)
{
    QMainWindow* window = d.MainWindow().Widget();
    if (ICodeCompletionPopup* popup = EditorServices().CCPopup; popup && popup->IsShown())
        popup->Hide();
    TMailFrame* frame = MailFrameOf(d);
    if (!frame)
        return 0;
    // The lock is taken only after the test for the strip, so the early return above has none to
    // give back.
    BeginUpdateLock(window, true);
    // The destructor releases the lock on every way out, an exception included. Unlike the bottom
    // panel's command used in ShowOutput, nothing called here is counted on to release it.
    struct TRelease {
        ~TRelease() { EndUpdateLock(); }
    } release;
    frame->TogglePanel(a.I1 != 0);
    if (TBarManager* bars = d.MainWindow().Bars()) {
        // Read after the toggle, since with I1 clear the result depends on the state before.
        // isHidden looks at the strip's own state, so a strip inside a window not yet on screen
        // still counts as shown.
        const bool shown = !frame->isHidden();
        bars->SetDown(QStringLiteral("EMailMenuItem"), shown);
        bars->SetDown(QStringLiteral("EMailToolBtn"), shown);
    }
    return 0;
}

} // namespace

void RegisterMailCommands(TCommandTable& table)
{
    // AddMain takes the handler with TMainArgs, AddView the one with TViewArgs. Both handlers are
    // local to this file and are reached through the table.
    table.AddMain(evSetMailAttachments, SetMailAttachments);
    table.AddView(evToggleMailPanel, ToggleMailPanel);
}

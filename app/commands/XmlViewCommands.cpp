// The XML view's event: the current document written to a temporary file
// and shown as a tree. The frame itself is the XML view tool's; the panel
// that holds it is the main window's.

#include "app/commands/XmlViewCommands.h"

#include "app/commands/Commands.h"
#include "app/commands/DocumentRoutines.h"
#include "app/dispatch/CommandTable.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "app/shared/DockSites.h"
#include "app/shared/MainImages.h"
#include "app/pages/PageManagerU.h"
#include "core/log/BrnLoggerU.h"
#include "editor/BrnCustomMemo.h"
#include "platform/codepage/CodePage.h"
#include "platform/ui/Dialogs.h"
#include "tools/xmlview/XMLViewFrameU.h"

#include <QDir>
#include <QDockWidget>
#include <QEventLoop>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

using enum TEventId;

namespace {

// The frame's view of the program.
class TDispatcherXMLHost : public QObject, public IXMLViewHost
{
public:
    explicit TDispatcherXMLHost(TOvEventHandler& d) : QObject(&d), m_d(d)
    {
        setObjectName(QStringLiteral("XMLViewHost"));
    }

    void SetStatusText(const QString& text) override { m_d.HandleViewEvent(nullptr, evSetStatusText, {.S1 = text}); }
    void RefreshXMLTree() override { m_d.HandleEvent(nullptr, evRefreshXMLTree); }
    bool ShuttingDown() override { return m_d.State().ShuttingDown; }

    QIcon RefreshGlyph() override
    {
        const QList<QPixmap>& images = StatusBarImageList();
        return images.size() > StatusImage::Reload ? QIcon(images[StatusImage::Reload]) : QIcon();
    }

    QIcon SaveGlyph() override
    {
        return MainIcon(MainImage::Save);
    }

    // The view is about to show this editor's text.
    void ShowsDocument(TBrnCustomMemo& editor)
    {
        m_editor = EditorWidget(editor);
        m_changeCount = editor.Memo().ChangeCount();
    }

    // The document the tree was read from takes the text, as one undoable
    // change, when it is still there and may be changed.
    bool ReplaceDocumentText(const QString& xml) override
    {
        TBrnCustomMemo* editor = MemoOf(m_editor);
        if (!editor) {
            ShowMessageDlg(QStringLiteral("The document the XML view was read from is closed: the tree was not "
                                          "saved."),
                           mtError, mbOK);
            return false;
        }
        TCustomPlusMemo& memo = editor->Memo();
        if (memo.ReadOnly() || memo.DisplayOnly() || editor->CompareMode) {
            ShowMessageDlg(QStringLiteral("The document \"%1\" cannot be changed now: the tree was not saved into "
                                          "it.")
                               .arg(editor->DisplayName),
                           mtWarning, mbOK);
            return false;
        }
        if (memo.ChangeCount() != m_changeCount &&
            ShowMessageDlg(QStringLiteral("The document \"%1\" has changed since the XML view read it.\r\nReplace "
                                          "its text with the tree anyway?")
                               .arg(editor->DisplayName),
                           mtConfirmation, mbYes | mbNo, 0, QString(), mbNo) != mrYes)
            return false;
        // The question let the user close the document meanwhile.
        if (!m_editor)
            return false;
        // The ANSI editor holds only what its code page can: nothing is
        // turned into "?" on the way in.
        if (editor->MemoKind == mkAnsi) {
            qsizetype replaced = 0;
            TCodePage::System().Encode(xml, &replaced);
            if (replaced > 0) {
                ShowMessageDlg(QStringLiteral("%1 characters of the tree cannot be held by the document's code page: "
                                              "the tree was not saved into it.")
                                   .arg(replaced),
                               mtWarning, mbOK);
                return false;
            }
        }
        memo.BeginUpdate();
        memo.SelectAll();
        memo.SetSelText(xml);
        memo.SetSelStart(0);
        memo.EndUpdate();
        m_changeCount = memo.ChangeCount();
        m_d.HandleViewEvent(m_editor, evDocumentChanged);
        return true;
    }

private:
    TOvEventHandler& m_d;
    QPointer<QWidget> m_editor;
    qint64 m_changeCount = -1;
};

TDispatcherXMLHost& HostOf(TOvEventHandler& d)
{
    for (QObject* child : d.children())
        if (auto* host = dynamic_cast<TDispatcherXMLHost*>(child))
            return *host;
    return *new TDispatcherXMLHost(d);
}

// 85: the current document goes to Temp/<hhnnssddmmyyyy>.xml, which is
// deleted at shutdown, and the XML view shows that file. Nothing happens
// without the frame or a document.
int RefreshXMLTree(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    TXMLViewFrame* frame = XMLViewFrameOf(d);
    TBrnCustomMemo* editor = MainMemo(d);
    if (!frame || !editor)
        return 0;
    const QPointer<TXMLViewFrame> alive(frame);
    const QString folder = EnsuredTempFolder(d);
    if (folder.isEmpty())
        return 0;
    const QString fileName =
        QDir(folder).filePath(d.Clock().Now().toString(QStringLiteral("hhmmssddMMyyyy")) + QStringLiteral(".xml"));
    AddTempFile(d, fileName);
    if (QString reason; !SaveEditorCopy(editor, fileName, &reason)) {
        if (BrnLogger)
            BrnLogger->LogError(QStringLiteral("The document could not be written to %1: %2").arg(fileName, reason),
                                QStringLiteral("Exception"), QStringLiteral("TXMLViewFrame"),
                                QStringLiteral("RefreshXMLTree"));
        return 0;
    }
    if (!alive)
        return 0;
    HostOf(d).ShowsDocument(*editor);
    alive->LoadXML(fileName);
    return 0;
}

} // namespace

TXMLViewFrame* XMLViewFrameOf(TOvEventHandler& d)
{
    QMainWindow* window = d.MainWindow().Widget();
    return window ? window->findChild<TXMLViewFrame*>() : nullptr;
}

TXMLViewFrame* EnsureXMLViewFrame(TOvEventHandler& d, QWidget* panel)
{
    if (!panel)
        return nullptr;
    if (auto* existing = panel->findChild<TXMLViewFrame*>())
        return existing;
    auto* frame = new TXMLViewFrame(&HostOf(d));
    if (auto* dockPanel = qobject_cast<TDockPanel*>(panel)) {
        dockPanel->SetContent(frame);
    } else if (auto* dock = qobject_cast<QDockWidget*>(panel)) {
        dock->setWidget(frame);
    } else {
        auto* layout = panel->layout();
        if (!layout) {
            layout = new QVBoxLayout(panel);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        frame->setParent(panel);
        layout->addWidget(frame);
    }
    frame->Init();
    return frame;
}

void RegisterXmlViewCommands(TCommandTable& table)
{
    table.AddMain(evRefreshXMLTree, RefreshXMLTree);
}

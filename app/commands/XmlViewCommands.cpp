// The XML view's event: the current document written to a temporary file
// and shown as a tree. The frame itself is the XML view tool's; the panel
// that holds it is the main window's.

#include "app/commands/XmlViewCommands.h"

#include "app/commands/Commands.h"
#include "app/commands/DocumentRoutines.h"
#include "app/dispatch/CommandTable.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "app/mainwindow/DockSites.h"
#include "app/mainwindow/MainImages.h"
#include "core/log/BrnLoggerU.h"
#include "editor/BrnCustomMemo.h"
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

private:
    TOvEventHandler& m_d;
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
    if (!SaveEditorCopy(editor, fileName)) {
        if (BrnLogger)
            BrnLogger->LogError(QStringLiteral("The document could not be written to %1").arg(fileName),
                                QStringLiteral("Exception"), QStringLiteral("TXMLViewFrame"),
                                QStringLiteral("RefreshXMLTree"));
        return 0;
    }
    if (alive)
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

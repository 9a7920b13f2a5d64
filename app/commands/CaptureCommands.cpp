// The screen-capture commands: grabs, the "SnapShots" panel and its
// captures, the "Sniplet Bar", and attaching captures to a mail. The work is
// the snapshot handler's; this file joins it to the dispatcher and the main
// window.

#include "app/shared/DockSites.h"
#include "app/commands/CaptureCommands.h"

#include "app/commands/Commands.h"
#include "app/commands/DocumentRoutines.h"
#include "app/commands/SnapshotCommands.h"
#include "app/dispatch/CommandTable.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "app/shared/MainFormParts.h"
#include "app/shared/MainImages.h"
#include "core/routines/OpenWith.h"
#include "platform/ui/BarManager.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/UpdateLock.h"
#include "tools/sniplets/SnipletFrameU.h"
#include "tools/sniplets/SnipletHandlerU.h"
#include "tools/sniplets/SnipletHost.h"
#include "tools/sniplets/SnipletMeasurementExU.h"

#include <QClipboard>
#include <QDockWidget>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QToolBar>
#include <QVariant>

using enum TEventId;

namespace {

const QString SnipletBarName = QStringLiteral("Sniplet Bar");

// The window's own picture for a bar button, by the command it raises: the
// window's picture list has no places 43 to 52 for captures.
int ProgramImage(int event)
{
    using namespace MainImage;
    switch (event) {
    case 53:
        return GrabSelection;
    case 54:
        return GrabFullScreen;
    case 55:
        return GrabClientArea;
    case 56:
        return Paste;
    case 57:
        return Thumbnails;
    case 58:
        return Run;
    case 59:
        return Save;
    case 60:
        return SaveAll;
    case 61:
        return DeleteImage;
    case 62:
        return FullView;
    default:
        return Snapshot;
    }
}

// The panel, the bar and the dispatcher's events for the snapshot handler.
class TDispatcherSnipletHost : public ISnipletHost
{
public:
    explicit TDispatcherSnipletHost(TOvEventHandler& d) : m_d(d) {}

    QString TempFolder() override { return EnsuredTempFolder(m_d); }
    void AddTempFile(const QString& fileName) override { ::AddTempFile(m_d, fileName); }
    QDateTime Now() override { return m_d.Clock().Now(); }
    int ZipFiles(QString& files, const QString& baseName) override
    {
        return m_d.HandleExtensionEvent(nullptr, evZipFiles, files,
                                        {.S = baseName, .I1 = 0, .I2 = 0, .J1 = -1, .J2 = -1, .J3 = 0});
    }
    void SetMailAttachments(const QString& fileName) override
    {
        m_d.HandleEvent(nullptr, evSetMailAttachments, {.S = fileName});
    }
    void OpenWith(const QString& fileName) override
    {
        QString error;
        if (!ShowOpenWithDialog(fileName, &error) && !error.isEmpty())
            ShowMessageDlg(error, mtWarning, mbOK, 0, QStringLiteral("Open With"));
    }
    bool SnipletBarExists() override
    {
        TBarManager* bars = m_d.MainWindow().Bars();
        return bars && bars->Bar(SnipletBarName);
    }
    void MakeSnipletBar(const std::vector<TSnipletButton>& buttons) override
    {
        TBarManager* bars = m_d.MainWindow().Bars();
        QMainWindow* window = m_d.MainWindow().Widget();
        if (!bars || !window)
            return;
        // Set up the way every bar made at run time is, on a row of its own.
        m_d.HandleViewEvent(nullptr, evSetupToolbar,
                            {.I1 = 1, .I2 = 0, .S1 = SnipletBarName, .S2 = SnipletBarName, .J1 = 1, .J2 = 52});
        if (!bars->Bar(SnipletBarName))
            bars->AddBar(window, {.Name = "Sniplet Bar", .Caption = "Sniplet Bar", .Area = Qt::TopToolBarArea,
                                  .BreakBefore = true, .Visible = false});
        for (const TSnipletButton& button : buttons) {
            const QString name = QString::fromLatin1(button.Name);
            if (!bars->Item(name))
                bars->AddItem({.Name = button.Name, .Category = "Sniplet Bar", .Caption = button.Caption,
                               .Hint = button.Caption, .Image = ProgramImage(button.Event),
                               .ScreenTip = button.ScreenTip, .HelpContext = button.HelpContext});
            const QPointer<TOvEventHandler> dispatcher(&m_d);
            const TEventId event = TEventId(button.Event);
            const char* handler = button.Name;
            bars->SetItemHandler(name, [dispatcher, event, handler](QAction* item) {
                if (dispatcher)
                    dispatcher->RunGuarded("TBrnMainForm", handler, [&] { dispatcher->HandleEvent(item, event); });
            });
        }
        // A stored layout may have given the bar its items already.
        if (bars->BarItemNames(SnipletBarName).isEmpty())
            for (const TSnipletButton& button : buttons)
                bars->AddItemToBar(SnipletBarName, QString::fromLatin1(button.Name), -1, button.BeginGroup);
        for (const TSnipletButton& button : buttons)
            bars->SetEnabled(QString::fromLatin1(button.Name), button.Enabled);
        UpdatePasteButton();
    }
    void SetBarButtonEnabled(const QString& name, bool enabled) override
    {
        TBarManager* bars = m_d.MainWindow().Bars();
        if (!bars)
            return;
        bars->SetEnabled(name, enabled);
        // The image's menu offers what the bar offers.
        static const std::pair<const char*, const char*> followers[] = {
            {"SnipletSaveBtn", "SaveImagePopupItem"},        {"SnipletSaveBtn", "PrintImagePopupItem"},
            {"SnipletSaveBtn", "eMailImagePopupItem"},       {"SnipletSaveAllBtn", "SaveAllImagesPopupItem"},
            {"SnipletSaveAllBtn", "eMailImagesPopupItem"},   {"SnipletOpenWithBtn", "OpenWith2PopupItem"},
            {"SnipletDeleteBtn", "DeleteImagePopupItem"},
        };
        for (const auto& [button, item] : followers)
            if (name == QLatin1String(button))
                bars->SetEnabled(QString::fromLatin1(item), enabled);
    }
    void ActivateSnapshotPanel() override
    {
        QDockWidget* dock = SnapshotDock();
        if (auto* panel = qobject_cast<TDockPanel*>(dock)) {
            // The bottom site shows with it.
            if (TDockSite* site = SiteOf(panel); site && !site->IsShown()) {
                site->SetShown(true);
                if (TBarManager* bars = m_d.MainWindow().Bars())
                    bars->SetDown(QStringLiteral("ToggleBottomDockMenuItem"), true);
            }
            panel->Activate();
        } else if (dock) {
            dock->show();
            dock->raise();
        }
    }
    void ShowPreview(const QImage& picture) override
    {
        QObject sender;
        sender.setProperty("picture", picture);
        m_d.HandleEvent(&sender, evShowImagePreview);
    }
    void HidePreview() override { m_d.HandleEvent(nullptr, evHideImagePreview); }
    void ShowFullView() override { m_d.HandleEvent(nullptr, evSnapshotFullView); }
    void PopupImageMenu(QPoint at) override
    {
        TBarManager* bars = m_d.MainWindow().Bars();
        if (QMenu* menu = bars ? bars->Popup(QStringLiteral("SnipletImagePopup")) : nullptr)
            menu->popup(at);
    }
    bool MainWindowClosing() override { return m_d.MainWindow().Flags().Closing; }
    void RestoreMainWindow() override { m_d.MainWindow().BringToFront(); }

    // The "SnapShots" dock beside the bottom panel's pages, made with the
    // panel in it when the window has none yet.
    QDockWidget* SnapshotDock();
    // "Paste Image from Clipboard" is on while the clipboard holds a picture.
    void UpdatePasteButton()
    {
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        SetBarButtonEnabled(QStringLiteral("SnipletPasteBtn"), mime && mime->hasImage());
    }

    TSnipletHandler* Handler = nullptr;

private:
    TOvEventHandler& m_d;
};

// The program's "Open With" chooser: the applications by name.
int ChooseApplication(const QList<TDesktopApp>& apps, const QString& fileName)
{
    QStringList names;
    for (const TDesktopApp& app : apps)
        names << app.Name;
    bool ok = false;
    const QString chosen = QInputDialog::getItem(nullptr, QStringLiteral("Open With"),
                                                 QStringLiteral("Open %1 with:").arg(fileName), names, 0, false, &ok);
    return ok ? int(names.indexOf(chosen)) : -1;
}

// The handler and its host, a child of the dispatcher; it also answers the
// dispatcher's picture commands (30, 91 to 93).
class TCaptureTool : public QObject, public ISnapshotHost
{
public:
    explicit TCaptureTool(TOvEventHandler& d) : QObject(&d), Host(d), Handler(Host)
    {
        setObjectName(QStringLiteral("CaptureTool"));
        Host.Handler = &Handler;
        connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { Host.UpdatePasteButton(); });
        // Pictures dropped on the window become captures.
        if (IMainFormParts* window = MainFormParts(d.MainWindow().Widget()))
            window->SetPictureDrop([guard = QPointer<QObject>(this), this](const QImage& picture) {
                if (guard)
                    Handler.Frame().AddPicture(picture);
            });
        // Headless runs (the tests) never open a window of their own.
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            SetOpenWithChooser(&ChooseApplication);
    }

    void AddPicture(const QImage& picture) override { Handler.Frame().AddPicture(picture); }
    void ShowSnapshotPanel() override { Host.ActivateSnapshotPanel(); }
    void ShowPreview(const QImage& picture) override { Handler.ShowPreview(picture); }
    void HidePreview() override { Handler.HidePreview(); }
    void CreateCaptureFrame() override { Handler.CaptureFrame(); }

    TDispatcherSnipletHost Host;
    TSnipletHandler Handler;
};

QDockWidget* TDispatcherSnipletHost::SnapshotDock()
{
    QMainWindow* window = m_d.MainWindow().Widget();
    if (!window || !Handler)
        return nullptr;
    // The main window's panel of the bottom site gets the frame on first use.
    if (TDockPanel* panel = FindDockPanel(window, QStringLiteral("SnapShotsDP"))) {
        if (!panel->HasContent())
            panel->SetContent(&Handler->Frame());
        return panel;
    }
    if (auto* dock = window->findChild<QDockWidget*>(QStringLiteral("SnapShotsDP")))
        return dock;
    // A window without dock sites gets a dock of its own.
    auto* dock = new QDockWidget(QStringLiteral("SnapShots"), window);
    dock->setObjectName(QStringLiteral("SnapShotsDP"));
    dock->setWidget(&Handler->Frame());
    window->addDockWidget(Qt::BottomDockWidgetArea, dock);
    return dock;
}

TCaptureTool* ExistingTool(TOvEventHandler& d)
{
    for (QObject* child : d.children())
        if (auto* tool = dynamic_cast<TCaptureTool*>(child))
            return tool;
    return nullptr;
}

TCaptureTool& ToolOf(TOvEventHandler& d)
{
    if (TCaptureTool* tool = ExistingTool(d))
        return *tool;
    return *new TCaptureTool(d);
}

ISnapshotHost* CaptureToolOf(TOvEventHandler& d)
{
    return &ToolOf(d);
}

// Runs an operation of the handler; its errors (a clipboard without a
// picture) are reported by the dispatcher.
template <void (TSnipletHandler::*Operation)()>
int Run(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    d.RunGuarded("TSnipletHandler", "HandleEvent", [&d] { (SnipletHandlerOf(d).*Operation)(); });
    return 0;
}

// 53: the panel comes forward, then the capture frame waits for the user.
int SnapshotSelection(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    TSnipletHandler& handler = SnipletHandlerOf(d);
    // The bottom panel's command releases the lock taken for it, whatever
    // happens in it.
    BeginUpdateLock(d.MainWindow().Widget(), true);
    d.HandleViewEvent(nullptr, evShowBottomPanel, {.I1 = 1, .J1 = 3, .J2 = 3});
    ToolOf(d).Host.ActivateSnapshotPanel();
    // The frame's wait runs with the window drawing again.
    handler.GrabSelection();
    return 0;
}

// 152 and 153: the captures go to the mail panel as a zip file.
int MailImages(TOvEventHandler& d, QObject*, TEventId id, TMainArgs&)
{
    TSnipletHandler& handler = SnipletHandlerOf(d);
    if (!handler.ExistingFrame() || !handler.ExistingFrame()->Current())
        return 0;
    d.HandleViewEvent(nullptr, evToggleMailPanel, {.I1 = 1});
    if (id == evMailImage)
        handler.AttachCurrentImage();
    else
        handler.AttachAllImages();
    return 0;
}

// 207: I2 set makes the bar's visibility I1, else it toggles.
int ToggleSnapshotBar(TOvEventHandler& d, QObject*, TEventId, TViewArgs& a)
{
    TSnipletHandler& handler = SnipletHandlerOf(d);
    handler.BuildSnipletBar();
    TBarManager* bars = d.MainWindow().Bars();
    if (!bars || !bars->Bar(SnipletBarName))
        return 0;
    const bool visible = a.I2 ? a.I1 != 0 : bars->Bar(SnipletBarName)->isHidden();
    SetSnipletBarVisible(d, visible);
    bars->SetDown(QStringLiteral("ScreenShotsMenuItem"), visible);
    return 0;
}

} // namespace

TSnipletHandler& SnipletHandlerOf(TOvEventHandler& d)
{
    return ToolOf(d).Handler;
}

TSnipletHandler* ExistingSnipletHandler(TOvEventHandler& d)
{
    TCaptureTool* tool = ExistingTool(d);
    return tool ? &tool->Handler : nullptr;
}

void SetSnipletBarVisible(TOvEventHandler& d, bool visible)
{
    QMainWindow* window = d.MainWindow().Widget();
    BeginUpdateLock(window, true);
    struct TRelease {
        ~TRelease() { EndUpdateLock(); }
    } release;
    if (IMainFormParts* main = MainFormParts(window))
        main->SetSnipletBarShown(visible);
    if (TBarManager* bars = d.MainWindow().Bars())
        if (QToolBar* bar = bars->Bar(SnipletBarName))
            bar->setVisible(visible);
}

void RegisterCaptureCommands(TCommandTable& table)
{
    SetSnapshotHostProvider(&CaptureToolOf);
    table.AddMain(evSnapshotSelection, SnapshotSelection);
    table.AddMain(evSnapshotFullScreen, Run<&TSnipletHandler::GrabFullScreen>);
    table.AddMain(evSnapshotClientArea, Run<&TSnipletHandler::GrabClientArea>);
    table.AddMain(evSnapshotPasteClipboard, Run<&TSnipletHandler::PasteImage>);
    table.AddMain(evSnapshotThumbnails, Run<&TSnipletHandler::ShowThumbnails>);
    table.AddMain(evSnapshotOpenWith, Run<&TSnipletHandler::OpenImageWith>);
    table.AddMain(evSnapshotSave, Run<&TSnipletHandler::SaveImage>);
    table.AddMain(evSnapshotSaveAll, Run<&TSnipletHandler::SaveAllImages>);
    table.AddMain(evSnapshotDelete, Run<&TSnipletHandler::DeleteCurrentImage>);
    table.AddMain(evSnapshotFullView, Run<&TSnipletHandler::ShowFullView>);
    table.AddMain(evMailImage, MailImages);
    table.AddMain(evMailImages, MailImages);
    table.AddMain(evPrintImage, Run<&TSnipletHandler::PrintImage>);
    table.AddView(evToggleSnapshotBar, ToggleSnapshotBar);
}

#include "app/entry/ProgramEntry.h"

#include "app/dispatch/OvEventHandlerU.h"
#include "app/entry/AppServices.h"
#include "app/entry/CommandLineU.h"
#include "app/entry/ContextFormU.h"
#include "app/mainwindow/BrnMainFormU.h"
#include "app/mainwindow/SessionEnd.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "platform/ipc/InstanceClient.h"
#include "platform/ipc/InstanceFolder.h"
#include "platform/ipc/InstanceLock.h"
#include "platform/ipc/InstanceServer.h"
#include "platform/registry/RegistryStore.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ThemeIcons.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSessionManager>

#include <cstdio>

namespace {

void Warn(const QString& text)
{
    std::fprintf(stderr, "orvanta: %s\n", text.toLocal8Bit().constData());
}

QStringList RawArguments(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

int Register(TAutomationSwitch which)
{
    const bool ok = which == TAutomationSwitch::RegServer
                        ? RegisterAutomationServer(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
                        : UnregisterAutomationServer();
    if (!ok)
        Warn(QStringLiteral("the automation class could not be %1.")
                 .arg(which == TAutomationSwitch::RegServer ? QStringLiteral("registered")
                                                            : QStringLiteral("unregistered")));
    return ok ? 0 : 1;
}

} // namespace

int OrvantaMain(int argc, char* argv[], const TProgramHooks& hooks)
{
    const TCommandLine line = ParseProgramArguments(RawArguments(argc, argv));
    // Before the instance test: with another instance running the switches
    // would otherwise be handed over as file names.
    if (line.Registration != TAutomationSwitch::None)
        return Register(line.Registration);

    const TInstanceFolder folder = PrepareInstanceFolder();
    if (!folder.Ok())
        Warn(folder.Error + QStringLiteral(" Later starts will open windows of their own."));
    TInstanceLock lock;
    bool otherRuns = false;
    if (folder.Ok()) {
        otherRuns = lock.Acquire(folder.Path, QString::fromLatin1(InstanceName)) == TInstanceState::OtherRuns;
        if (!lock.Error().isEmpty())
            Warn(lock.Error());
    }
    if (otherRuns) {
        if (DecideStart(true, int(line.Arguments.size()), ReadAllowMultipleInstances()) == TStartDecision::HandOff) {
            TInstanceRequest request;
            request.Args = AbsoluteArguments(line.Arguments, QDir::currentPath());
            request.ActivationToken = ActivationTokenFromEnvironment();
            if (HandOff(folder.Path, request, hooks.HandOffRetryMs) == TSendResult::Delivered)
                return 0;
            // Nobody took the files: they are opened here rather than lost.
            Warn(QStringLiteral("the running instance did not answer; starting on its own."));
        }
        lock.HoldShared();
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    // Every window and dialog carries the program's icon; desktops that
    // match a window to its desktop entry (Wayland's) find it by this name.
    QApplication::setWindowIcon(ProgramIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("orvanta"));
    // A window hidden in the tray, or a dialog closed last, does not end the
    // program; the main window's close does.
    QApplication::setQuitOnLastWindowClosed(false);

    TAppServices services;
    if (!services.SeedProblem().isEmpty())
        ShowMessageDlg(services.SeedProblem(), mtWarning, mbOK);
    // What the settings files held that could not be taken (a line that is no
    // setting, a key nested past any setting), and settings the start could
    // not store (a full disk), the user hears of at the start, with the file
    // named and where it was kept.
    if (const QStringList problems = TRegistryStore::Process().Diagnostics(); !problems.isEmpty())
        ShowMessageDlg(QStringLiteral("Some settings could not be read or written:\r\n\r\n") +
                           problems.join(QStringLiteral("\r\n")),
                       mtWarning, mbOK);
    if (hooks.ServicesReady)
        hooks.ServicesReady(services);

    TMainFormContext context;
    context.Dispatcher = &services.Dispatcher();
    context.Tabs = &services.Tabs();
    context.Pages = &services.Pages();
    context.Flags = &services.WindowLink().Flags();
    context.Arguments = WithoutAutomationSwitches(QApplication::arguments().mid(1));
    // The window is the pages' window too while it lives.
    context.Attach = [&services](TBrnMainForm* window) {
        services.WindowLink().Attach(window);
        services.PagesWindowLink().SetTarget(window);
    };
    TBrnMainForm window(context);
    if (window.CreationFailed())
        return 1;
    window.SetMessageWindow(&services.MessageWindow());
    services.MessageWindow().SetOutputPanel(&window);
    services.MessageWindow().BringBackMainWindow = [&window] {
        if (window.isMinimized() || window.isHidden())
            window.BringAppToFront();
    };
    window.OnClosed = [] { QCoreApplication::quit(); };
    if (hooks.WindowReady)
        hooks.WindowReady(window);

    QObject::connect(&application, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager& manager) {
                         TQtSessionEnd session(manager);
                         window.EndSession(&session);
                     },
                     Qt::DirectConnection);
    TTerminateWatcher terminate;
    QObject::connect(&terminate, &TTerminateWatcher::Terminate, &window, [&window] { window.EndSession(nullptr); });

    window.show();
    window.activateWindow();

    TInstanceServer server;
    server.OnRequest = [&window](const TInstanceRequest& request) {
        if (request.Kind == TRequestKind::Execute && !AcceptsDdeConnection(request.Service, request.Topic))
            return false;
        window.EnqueueRequest(request);
        return true;
    };
    server.OnRefused = [](const QString& reason) { Warn(QStringLiteral("a request was refused: ") + reason); };
    if (folder.Ok() && !server.Listen(folder.Path))
        Warn(QStringLiteral("no socket for later starts in %1.").arg(folder.Path));

    const int result = QApplication::exec();
    server.Close();
    services.MessageWindow().SetOutputPanel(nullptr);
    services.WindowLink().Attach(nullptr);
    services.PagesWindowLink().SetTarget(nullptr);
    return result;
}

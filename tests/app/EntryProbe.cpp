// The program as it starts for real, with the commands that open files and
// bring the window forward replaced by entries in a log, for the tests that
// run several starts side by side. The log is the file named by
// ORVANTA_PROBE_LOG: one line per command, the id, a tab and its file or
// files ("|" between them).

#include "app/dispatch/OvEventHandlerU.h"
#include "app/entry/AppServices.h"
#include "app/entry/ProgramEntry.h"

#include <QFile>

namespace {

void Log(const QString& line)
{
    QFile file(qEnvironmentVariable("ORVANTA_PROBE_LOG"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write((line + u'\n').toUtf8());
}

} // namespace

int main(int argc, char* argv[])
{
    TProgramHooks hooks;
    bool ok = false;
    const int retry = qEnvironmentVariableIntValue("ORVANTA_PROBE_RETRY_MS", &ok);
    if (ok)
        hooks.HandOffRetryMs = retry;
    hooks.ServicesReady = [](TAppServices& services) {
        TCommandTable& table = services.Dispatcher().Commands();
        table.ReplaceMain(TEventId::evNewDocument, [](TOvEventHandler&, QObject*, TEventId, TMainArgs&) {
            Log(QStringLiteral("0"));
            return 0;
        });
        table.ReplaceMain(TEventId::evOpenFile, [](TOvEventHandler&, QObject*, TEventId, TMainArgs& a) {
            Log(QStringLiteral("8\t") + a.S);
            return 0;
        });
        table.ReplaceMain(TEventId::evOpenFiles, [](TOvEventHandler&, QObject*, TEventId, TMainArgs& a) {
            Log(QStringLiteral("9\t") + (a.I4 ? a.I4->join(u'|') : QString()));
            return 0;
        });
        table.ReplaceView(TEventId::evBringToFront, [](TOvEventHandler&, QObject*, TEventId, TViewArgs&) {
            Log(QStringLiteral("199"));
            return 0;
        });
    };
    return OrvantaMain(argc, argv, hooks);
}

// Associating every family of the preferences page and taking them away
// again, as one Apply of a page with every box changed does: the record in
// the classes root and the desktop's files, without and with the desktop's
// database tools (which dominate when they run).

#include "BenchFolders.h"

#include "core/settings/FileAssociationsU.h"
#include "core/settings/PreferencesHandlerU.h"
#include "core/settings/RegistryHandlerU.h"
#include "core/settings/SecretStoreU.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

void AllFamilies(TRegistryHandler& handler, bool doRegister)
{
    const TAssociationBatch batch;
    for (const QString& family : AssociationFamilies())
        handler.SetFamilyAssociation(family, doRegister);
}

void BM_AllFamiliesRoundTrip(benchmark::State& state)
{
    QTemporaryDir folders;
    UseBenchFolders(folders);
    qputenv("XDG_DATA_HOME", QFile::encodeName(folders.filePath(QStringLiteral("xdg-data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folders.filePath(QStringLiteral("xdg-config"))));
    qunsetenv("XDG_CURRENT_DESKTOP");
    SetDesktopDatabaseUpdates(state.range(0) != 0);
    TPreferencesHandler holders;
    TMemorySecretStore secrets;
    TRegistryHandler handler(nullptr, &secrets);
    for (auto _ : state) {
        AllFamilies(handler, true);
        AllFamilies(handler, false);
    }
    state.counters["extensions"] = 35;
}
BENCHMARK(BM_AllFamiliesRoundTrip)->Arg(0)->Arg(1)->ArgName("tools")->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

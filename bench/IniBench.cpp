// The INI engine on the files the program keeps: the bookmark file of a heavy
// user (5,000 documents with ten bookmarks each, in the in-memory form), one
// section with many keys, and a settings file read through the form that
// reads the file for every call.

#include "BenchFolders.h"
#include "BookmarkFile.h"

#include "platform/ini/IniFiles.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr int kBookmarkedFiles = 5000;
QString g_folder;
QString g_bookmarks;

TIniOptions ExactSections()
{
    return TIniOptions{.CaseSensitiveSections = true};
}

// Every index once, in an order no cache or scan direction favours.
std::vector<int> Shuffled(int count)
{
    std::vector<int> order(size_t(count), 0);
    for (int i = 0; i < count; ++i)
        order[size_t(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(51));
    return order;
}

void BM_IniReadBookmarkFile(benchmark::State& state)
{
    for (auto _ : state) {
        TMemIniFile ini(g_bookmarks, ExactSections());
        benchmark::DoNotOptimize(ini.SectionExists(BookmarkedFileName(0)));
    }
}

// What a fill of the whole bookmark panel asks: the section list, then every
// section's lines.
void BM_IniEverySectionsLines(benchmark::State& state)
{
    TMemIniFile ini(g_bookmarks, ExactSections());
    qsizetype lines = 0;
    for (auto _ : state) {
        QStringList sections;
        ini.ReadSections(sections);
        for (const QString& section : sections) {
            QStringList values;
            ini.ReadSectionValues(section, values);
            lines += values.size();
        }
    }
    if (lines != qsizetype(state.iterations()) * kBookmarkedFiles * 10)
        state.SkipWithError("lines were lost");
}

// Every bookmark read on its own, documents in a random order, as the
// restores of many documents do.
void BM_IniReadEveryBookmark(benchmark::State& state)
{
    TMemIniFile ini(g_bookmarks, ExactSections());
    const std::vector<int> order = Shuffled(kBookmarkedFiles);
    std::vector<QString> names;
    for (int i = 0; i < kBookmarkedFiles; ++i)
        names.push_back(BookmarkedFileName(i));
    const QString keys[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    for (auto _ : state)
        for (const int i : order)
            for (const QString& key : keys)
                benchmark::DoNotOptimize(ini.ReadString(names[size_t(i)], key, QString()));
    state.SetItemsProcessed(state.iterations() * kBookmarkedFiles * 10);
}

// A bookmark set and removed again in a document new to the file, as a
// toggle changes the in-memory file (without the write).
void BM_IniToggleNewSection(benchmark::State& state)
{
    TMemIniFile ini(g_bookmarks, ExactSections());
    const QString section = QStringLiteral("/home/user/new/document.txt");
    for (auto _ : state) {
        ini.WriteString(section, QStringLiteral("3"), QStringLiteral("30:1264:4:05032024;statement_30();"));
        ini.EraseSection(section);
        benchmark::DoNotOptimize(ini.SectionExists(BookmarkedFileName(7)));
    }
}

// One section of state.range(0) keys, each read and then changed, in a
// random order.
void BM_IniWideSection(benchmark::State& state)
{
    const int count = int(state.range(0));
    QByteArray bytes = "[Words]\n";
    for (int i = 0; i < count; ++i)
        bytes += "Word" + QByteArray::number(i) + "=value " + QByteArray::number(i) + '\n';
    TIniData data;
    data.Parse(bytes);
    const std::vector<int> order = Shuffled(count);
    std::vector<QString> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back(QStringLiteral("WORD%1").arg(i));
    const QString section = QStringLiteral("words");
    const QString value = QStringLiteral("changed");
    for (auto _ : state) {
        for (const int i : order)
            benchmark::DoNotOptimize(data.Value(section, keys[size_t(i)]));
        for (const int i : order)
            data.SetValue(section, keys[size_t(i)], value);
    }
    state.SetItemsProcessed(state.iterations() * count * 2);
}

// A settings file of 40 sections with twelve keys each, every key read once
// through the form that reads the file for each call.
void BM_IniSettingsReads(benchmark::State& state)
{
    const QString path = g_folder + QStringLiteral("/Settings.ini");
    QByteArray bytes;
    for (int s = 0; s < 40; ++s) {
        bytes += "[Class" + QByteArray::number(s) + "]\n";
        for (int k = 0; k < 12; ++k)
            bytes += "Setting" + QByteArray::number(k) + '=' + QByteArray::number(s * k) + "\n";
        bytes += '\n';
    }
    WriteBenchFile(path, bytes);
    TIniFile ini(path);
    for (auto _ : state)
        for (int s = 0; s < 40; ++s)
            for (int k = 0; k < 12; ++k)
                benchmark::DoNotOptimize(ini.ReadInteger(QStringLiteral("class%1").arg(s), QStringLiteral("SETTING%1").arg(k), -1));
    state.SetItemsProcessed(state.iterations() * 40 * 12);
}

} // namespace

BENCHMARK(BM_IniReadBookmarkFile)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_IniEverySectionsLines)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_IniReadEveryBookmark)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_IniToggleNewSection)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_IniWideSection)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_IniSettingsReads)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

int main(int argc, char** argv)
{
    const QTemporaryDir folders;
    UseBenchFolders(folders);
    QCoreApplication app(argc, argv);
    g_folder = folders.path();
    g_bookmarks = folders.filePath(QStringLiteral("BookMarks.ini"));
    WriteBenchFile(g_bookmarks, BookmarkFileBytes(kBookmarkedFiles));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The XML view on a 20 MB document of 200,000 elements: LoadXML until the
// tree has been drawn, beside libxml2 parsing the same bytes alone, so the
// cost of the view itself shows as the difference.
//
// On a machine where fresh memory is slow to come by (a virtual machine whose
// host backs pages on first touch), the first loads in a process cost several
// times the later ones: "first_ms" gives the first iteration apart.

#include "BenchFolders.h"
#include "tools/xmlview/XMLSupport.h"
#include "tools/xmlview/XMLViewFrameU.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <libxml/parser.h>

namespace {

QTemporaryDir& Folders()
{
    static QTemporaryDir folders;
    return folders;
}

// 2,000 groups of 99 items under one root: 200,001 elements, about 20 MB,
// each item with two attributes and a text, indented as files usually are.
const QByteArray& Document()
{
    static const QByteArray bytes = [] {
        QByteArray out;
        out.reserve(21 * 1024 * 1024);
        out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalog>\n";
        int n = 0;
        for (int g = 0; g < 2000; ++g) {
            out += "  <group id=\"g" + QByteArray::number(g) + "\">\n";
            for (int i = 0; i < 99; ++i, ++n)
                out += "    <item id=\"" + QByteArray::number(n) + "\" kind=\"k" + QByteArray::number(n % 7) +
                       "\">A description of item " + QByteArray::number(n) +
                       " that pads the line out to about a hundred bytes.</item>\n";
            out += "  </group>\n";
        }
        out += "</catalog>\n";
        return out;
    }();
    return bytes;
}

const QString& DocumentFile()
{
    static const QString path = [] {
        const QString name = Folders().filePath(QStringLiteral("large.xml"));
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly) || file.write(Document()) != Document().size())
            qFatal("cannot write the benchmark document");
        return name;
    }();
    return path;
}

void BM_LoadXMLUntilTreeShows(benchmark::State& state)
{
    TXMLViewFrame frame;
    frame.Init();
    frame.resize(900, 600);
    frame.show();
    const QString file = DocumentFile();
    double first = -1;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        if (!frame.LoadXML(file))
            state.SkipWithError("LoadXML failed");
        frame.repaint();
        QApplication::processEvents();
        benchmark::DoNotOptimize(frame.tvXML->topLevelItemCount());
        if (first < 0)
            first = double(clock.nsecsElapsed()) / 1e6;
    }
    state.counters["first_ms"] = first;
    state.counters["MB"] = double(Document().size()) / (1024 * 1024);
    state.counters["elements"] = 200001;
}
BENCHMARK(BM_LoadXMLUntilTreeShows)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Libxml2ParseAlone(benchmark::State& state)
{
    const QByteArray& bytes = Document();
    double first = -1;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        xmlDoc* doc = xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        if (!doc)
            state.SkipWithError("the parse failed");
        xmlFreeDoc(doc);
        if (first < 0)
            first = double(clock.nsecsElapsed()) / 1e6;
    }
    state.counters["first_ms"] = first;
}
BENCHMARK(BM_Libxml2ParseAlone)->Unit(benchmark::kMillisecond)->Iterations(5);

// The view's own safe parse of the same bytes, without the tree.
void BM_SafeParseAlone(benchmark::State& state)
{
    const QByteArray& bytes = Document();
    for (auto _ : state) {
        TXmlParseError error;
        TXmlDocPtr doc = ParseXMLSafely(bytes, error);
        if (!doc)
            state.SkipWithError("the parse failed");
    }
}
BENCHMARK(BM_SafeParseAlone)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    UseBenchFolders(Folders());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The procedure list on large documents: a 100,000-line C++ file and a
// 50,000-line Pascal unit, from the scan to the filled list (scan, sort by
// line, filter, rows into the list's model), and the refill of a typed
// search text.

#include "tools/procedures/ProcListModel.h"
#include "tools/procedures/ProcParserU.h"
#include "tools/projects/ProjectClassU.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

// Builds whole five-line routines after a two-line head and stops before a routine would pass the
// limit. For 100,000 lines that is 19,999 routines and 99,997 lines.
QString CppFile(int lines)
{
    QString text;
    text.reserve(lines * 24);
    text += QStringLiteral("#include <vector>\n// generated\n");
    int n = 2;
    for (int i = 0; n + 5 <= lines; ++i, n += 5) {
        // Odd turns give methods whose class numbers repeat after 97, so many rows share a name;
        // even turns give a new function name each time.
        if (i % 2)
            text += QStringLiteral("void CWidget%1::Run(int a, const char* s) const {\n").arg(i % 97);
        else
            text += QStringLiteral("static int Compute%1(void) {\n").arg(i);
        // The string holds an opening brace and the comment a closing one, neither of them code,
        // while the if nests a real pair. These four lines and the header make the five that n
        // counts.
        text += QStringLiteral("  const char* t = \"{ not a brace\"; // }\n  if (a) { return; }\n  return;\n}\n");
    }
    return text;
}

// Three head lines, then five a routine: 50,000 lines give 9,999 routines, 3,333 of them functions
// (i divisible by 3) and 6,666 click procedures.
QString PascalUnit(int lines)
{
    QString text = QStringLiteral("unit Big;\ninterface\nimplementation\n");
    int n = 3;
    for (int i = 0; n + 5 <= lines; ++i, n += 5) {
        text += i % 3 ? QStringLiteral("procedure TForm%1.Button%2Click(Sender: TObject);\n").arg(i % 31).arg(i)
                      : QStringLiteral("function Helper%1(A: Integer; B: string): Boolean;\n").arg(i);
        text += QStringLiteral("begin\n  { comment }\n  Inc(X);\nend;\n");
    }
    return text + QStringLiteral("end.\n");
}

// The program's list model behind the bar's box, without the box.
class TModelView : public IProcListView
{
public:
    void BeginUpdate() override { m_model.BeginUpdate(); }
    void EndUpdate() override { m_model.EndUpdate(); }
    void ClearRows() override { m_model.ClearRows(); }
    void AddRow(int entry, int picture, const QString& name, const QString& kind, const QString& line) override
    {
        m_model.AddRow(entry, picture, name, kind, line);
    }
    int RowCount() const override { return m_model.rowCount(); }
    int SelectedEntry() const override { return -1; }
    bool HasSelection() const override { return false; }
    void SelectRow(int) override {}
    QString SearchText() const override { return Search; }
    // Public so that a benchmark can change the search text between two fills.
    QString Search = QStringLiteral("Search...");

private:
    TProcListModel m_model;
};

// Constructing the parser does all the timed work, filling the view it is given. Both are new on
// each pass, so no rows carry over, and the view is declared first so that it outlives the parser.
void RunParse(benchmark::State& state, const QString& text, const QString& ext)
{
    size_t rows = 0;
    for (auto _ : state) {
        TModelView view;
        TProcParser parser(text, ext, &view);
        rows = size_t(view.RowCount());
        benchmark::DoNotOptimize(rows);
    }
    state.counters["routines"] = double(rows);
}

void BM_ParseCpp100kLines(benchmark::State& state)
{
    // Static, so the text is built once, outside the timed loop, even when the library calls this
    // function again to settle its iteration count.
    static const QString text = CppFile(100000);
    RunParse(state, text, QStringLiteral(".CPP"));
}

void BM_ParsePascal50kLines(benchmark::State& state)
{
    static const QString text = PascalUnit(50000);
    RunParse(state, text, QStringLiteral(".PAS"));
}

// The scan and the sort and filter alone, without a list to fill.
void BM_ScanAndFilterCpp100kLines(benchmark::State& state)
{
    static const QString text = CppFile(100000);
    for (auto _ : state) {
        const std::vector<TProcInfo> entries = ScanProcedures(text, QStringLiteral(".CPP"));
        benchmark::DoNotOptimize(TProcParser::Filter(entries, 1, true, QString(), nullptr).size());
    }
}

// The scan happens in the constructor, before timing starts; each pass only refills the list.
void BM_FilterPascal50kLines(benchmark::State& state)
{
    static const QString text = PascalUnit(50000);
    TModelView view;
    TProcParser parser(text, QStringLiteral(".PAS"), &view);
    // Set after the constructor's own fill. The word occurs, as "Click", in two names out of
    // three.
    view.Search = QStringLiteral("click");
    for (auto _ : state) {
        parser.FillProcBox();
        benchmark::DoNotOptimize(view.RowCount());
    }
}

} // namespace

BENCHMARK(BM_ParseCpp100kLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParsePascal50kLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanAndFilterCpp100kLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FilterPascal50kLines)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TProjectClass::SetParseTimeoutForTests(600);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

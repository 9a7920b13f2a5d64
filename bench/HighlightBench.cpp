// The highlighter framework on a large C source with a keyword and
// start-stop definition (keywords, block and line comments, strings and
// characters, each in plain text and inside comments, as the program's
// keyword highlighter lays them out): the whole file at once as print and
// export walk it, the states alone, the first screen after a load, a jump to
// the end, and typing "/*" at the top with the visible paragraphs restyled;
// then the first screen and the keystroke once more, painted through the
// memo widget (layouts with their formats, and the pixels), as a user sees them.
//
// ORVANTA_BENCH_MB sets the file size (default 100); the file is generated
// once into the temporary folder and reused. Screens and keystrokes run on
// the whole document and on a tenth of it, so that their independence of the
// size shows.

#include "platform/memo/ParagraphBuilder.h"
#include "platform/memo/PlusExtHighlighter.h"
#include "platform/memo/PlusHighlightEngine.h"
#include "platform/memo/PlusMemo.h"
#include "platform/memo/PlusMemoCore.h"
#include "platform/memo/PlusNumberHighlighter.h"
#include "platform/memo/PlusUrlHighlighter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <memory>

namespace {

constexpr qsizetype kScreen = 60; // paragraphs on a screen

QString g_path;
qint64 g_bytes = 0;

struct TSetup {
    std::unique_ptr<TPlusMemoCore> Memo;
    std::unique_ptr<TPlusHighlightEngine> Engine;
    TCustomExtHighlighterU Hilit;
    TNumberHighlighterU Numbers;
    TUrlHighlighterU Urls;
    qint64 Bytes = 0;
};
std::unique_ptr<TSetup> g_setup[2]; // the whole document and a tenth of it

void Generate(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    static const char* const unit =
        "/* Computes the total of function %1 for the report,\n"
        " * with the limit %2 and a note on its value.\n"
        " */\n"
        "static int function_%1(int value, const char* name)\n"
        "{\n"
        "    // check the value against the limit %2\n"
        "    if (value > %2 && name != NULL) {\n"
        "        return printf(\"value %d is \\\"big\\\"\\n\", value) + 'x';\n"
        "    }\n"
        "    for (int index = 0; index < %2; ++index) total += index * 0x1F;\n"
        "    return 0;\n"
        "}\n"
        "\n";
    QByteArray chunk;
    qint64 written = 0;
    for (qint64 n = 0; written < size; ++n) {
        chunk.append(QByteArray(unit).replace("%1", QByteArray::number(n)).replace("%2", QByteArray::number(n % 97)));
        if (chunk.size() >= (1 << 20) || written + chunk.size() >= size) {
            const qint64 take = std::min<qint64>(chunk.size(), size - written);
            file.write(chunk.constData(), take);
            written += take;
            chunk.clear();
        }
    }
}

// The program's keyword highlighter lays a class out in two passes, scope 0
// and scope 1 (the kind of its comments), keywords first.
void Define(TCustomExtHighlighterU& h)
{
    static const char* const keywords[] = {
        "auto",   "break",  "case",    "char",   "const",    "continue", "default", "do",     "double",
        "else",   "enum",   "extern",  "float",  "for",      "goto",     "if",      "inline", "int",
        "long",   "register", "restrict", "return", "short",  "signed",   "sizeof",  "static", "struct",
        "switch", "typedef", "union",  "unsigned", "void",   "volatile", "while",   "NULL",   "printf",
    };
    h.BeginUpdate();
    for (int scope : {0, 1})
        for (const char* word : keywords)
            h.Keywords().Add(QString::fromLatin1(word), woMatchCase | woWholeWordsOnly, psBold, 1, scope, 0, 0,
                             pcClNone, 0x800000);
    for (int scope : {0, 1}) {
        h.StartStopKeys().Add(QStringLiteral("/*"), QStringLiteral("*/"), woMatchCase, psItalic, 1, scope, 0, 0,
                              pcClNone, 0x8000, ssoCollapsible);
        h.StartStopKeys().Add(QStringLiteral("//"), {}, woMatchCase, psItalic, 1, scope, 0, 0, pcClNone, 0x8000,
                              ssoParStop);
        h.StartStopKeys().Add(QStringLiteral("\""), QStringLiteral("\""), woMatchCase, 0, 2, scope, 0, 0, pcClNone,
                              0x80, ssoParStop);
        h.StartStopKeys().Add(QStringLiteral("'"), QStringLiteral("'"), woMatchCase, 0, 2, scope, 0, 0, pcClNone,
                              0x80, ssoParStop);
    }
    h.EndUpdate();
}

void Prepare()
{
    const qint64 mb =
        qEnvironmentVariableIsSet("ORVANTA_BENCH_MB") ? qEnvironmentVariableIntValue("ORVANTA_BENCH_MB") : 100;
    g_path = QDir::temp().filePath(QStringLiteral("orvanta-bench-hilite-%1mb.c").arg(mb));
    if (QFileInfo(g_path).size() != mb << 20)
        Generate(g_path, mb << 20);
    QFile file(g_path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(g_path));
    const QByteArray bytes = file.readAll();
    g_bytes = bytes.size();
    for (int i = 0; i < 2; ++i) {
        const QByteArray part = i == 0 ? bytes : bytes.left(bytes.size() / 10);
        auto setup = std::make_unique<TSetup>();
        setup->Memo = std::make_unique<TPlusMemoCore>();
        setup->Memo->Document().SetUndoMaxSpace(0);
        setup->Memo->Document().AdoptParagraphs(TParagraphBuilder::Build(QString::fromLatin1(part)));
        setup->Engine = std::make_unique<TPlusHighlightEngine>(*setup->Memo);
        setup->Engine->RequestIdle = [] {}; // idle time is the benchmark's to spend
        Define(setup->Hilit);
        setup->Numbers.SetContextNum(5);
        setup->Numbers.OnQueryHilit = [](TPlusHighlighter*, int scope, bool& doHilit) {
            doHilit = scope == 0 || scope == 1;
        };
        setup->Urls.SetPriority(true);
        setup->Engine->SetHighlighter(&setup->Hilit);
        setup->Bytes = part.size();
        g_setup[i] = std::move(setup);
    }
}

TSetup& Setup(const benchmark::State& state)
{
    return *g_setup[state.range(0)];
}

void UseChain(TSetup& s, bool members)
{
    s.Hilit.SetSubHighlighter(members ? &s.Numbers : nullptr);
    s.Numbers.SetSubHighlighter(members ? &s.Urls : nullptr);
}

// Every run of every paragraph, states included, from a fresh start.
// Argument: 0 keywords and blocks, 1 with the number and link members too.
void BM_WholeFileAsPrintAndExportWalkIt(benchmark::State& state)
{
    TSetup& s = *g_setup[0];
    UseChain(s, state.range(0) == 1);
    qint64 runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.Engine->ReHighlightAll();
        runs = 0;
        state.ResumeTiming();
        s.Engine->VisitRuns(0, s.Memo->ParagraphCount() - 1, [&](qsizetype, const std::vector<TPlusRun>& r) {
            runs += qint64(r.size());
            return true;
        });
    }
    UseChain(s, false);
    state.SetBytesProcessed(int64_t(state.iterations()) * s.Bytes);
    state.counters["runs"] = double(runs);
    state.counters["paragraphs"] = double(s.Memo->ParagraphCount());
}

// The states alone, as a first jump to the end or a query there needs them.
void BM_AllStates(benchmark::State& state)
{
    TSetup& s = *g_setup[0];
    for (auto _ : state) {
        state.PauseTiming();
        s.Engine->ReHighlightAll();
        state.ResumeTiming();
        s.Engine->EnsureHighlighted();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * s.Bytes);
    state.counters["states"] = double(s.Engine->States().Size());
}

void PaintScreen(TSetup& s, qsizetype first, std::vector<TPlusStyleRun>& runs)
{
    const qsizetype last = std::min(first + kScreen, s.Memo->ParagraphCount());
    for (qsizetype par = first; par < last; ++par) {
        s.Engine->StyleRuns(par, runs);
        benchmark::DoNotOptimize(runs.data());
    }
}

// A load leaves every state unknown: the first screen is painted.
void BM_FirstScreenAfterLoad(benchmark::State& state)
{
    TSetup& s = Setup(state);
    std::vector<TPlusStyleRun> runs;
    for (auto _ : state) {
        s.Engine->ReHighlightAll();
        PaintScreen(s, 0, runs);
    }
}

// The last screen right after a load: painted from what is stored, then
// again once idle time has scanned the states there; exact_ms is how long
// that idle time takes in all.
void BM_JumpToTheEnd(benchmark::State& state)
{
    TSetup& s = Setup(state);
    std::vector<TPlusStyleRun> runs;
    const qsizetype last = s.Memo->ParagraphCount() - kScreen;
    double idleMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.Engine->ReHighlightAll();
        state.ResumeTiming();
        PaintScreen(s, last, runs);
        state.PauseTiming();
        QElapsedTimer clock;
        clock.start();
        while (s.Engine->IdleWork())
            ;
        idleMs = double(clock.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
    }
    state.counters["exact_ms"] = idleMs;
}

// The same jump answered exactly at once, as a query there does.
void BM_QueryAtTheEndAfterLoad(benchmark::State& state)
{
    TSetup& s = Setup(state);
    for (auto _ : state) {
        state.PauseTiming();
        s.Engine->ReHighlightAll();
        state.ResumeTiming();
        benchmark::DoNotOptimize(s.Engine->ContextAt(s.Memo->TextLength()));
    }
}

// Arguments: document (0 whole, 1 a tenth), update mode. One keystroke types
// "/*" at the top (or takes it away again), and the first screen is painted.
void BM_TypeCommentOpenerAtTheTop(benchmark::State& state)
{
    TSetup& s = Setup(state);
    s.Engine->SetUpdateMode(int(state.range(1)));
    s.Engine->ReHighlightAll();
    s.Engine->EnsureHighlighted();
    std::vector<TPlusStyleRun> runs;
    PaintScreen(s, 0, runs);
    TPlusDocument& document = s.Memo->Document();
    bool open = false;
    for (auto _ : state) {
        if (open)
            document.Replace({0, 0}, {0, 2}, {});
        else
            document.Replace({0, 0}, {0, 0}, u"/*");
        open = !open;
        PaintScreen(s, 0, runs);
    }
    if (open)
        document.Replace({0, 0}, {0, 2}, {});
    s.Engine->SetUpdateMode(umOnNeed);
    state.counters["paragraphs"] = double(s.Memo->ParagraphCount());
}

// The memo widget over the same document, with an engine of its own as its
// style source, painted into an image.
struct TDrawn {
    explicit TDrawn(const TSetup& source)
    {
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPointSize(10);
        Memo.SetFont(font);
        Memo.SetLineHeight(16);
        Memo.resize(1200, 900);
        Memo.show();
        Memo.Document().SetUndoMaxSpace(0);
        Buffer = source.Memo->Document().Buffer(); // shares the blocks
        Engine = std::make_unique<TPlusHighlightEngine>(Memo);
        Engine->RequestIdle = [] {};
        Define(Hilit);
        Engine->SetHighlighter(&Hilit);
        Engine->SetStyleSink(&Memo);
        Memo.SetStyleSource(Engine.get());
        Image = QImage(Memo.viewport()->size(), QImage::Format_RGB32);
    }
    ~TDrawn()
    {
        Memo.SetStyleSource(nullptr);
        Engine->SetStyleSink(nullptr);
        Engine->SetHighlighter(nullptr);
        Engine.reset();
    }
    // A load as the editor makes it: a built buffer adopted whole.
    void Load()
    {
        TParagraphBuffer copy = Buffer;
        Memo.Document().AdoptParagraphs(std::move(copy));
    }
    void Draw() { Memo.viewport()->render(&Image); }

    TPlusMemoU Memo;
    TParagraphBuffer Buffer;
    TCustomExtHighlighterU Hilit;
    std::unique_ptr<TPlusHighlightEngine> Engine;
    QImage Image;
};
std::unique_ptr<TDrawn> g_drawn[2];

TDrawn& Drawn(const benchmark::State& state)
{
    auto& drawn = g_drawn[state.range(0)];
    if (!drawn)
        drawn = std::make_unique<TDrawn>(Setup(state));
    return *drawn;
}

// A load, then its first screen highlighted and drawn.
void BM_FirstScreenAfterLoadDrawn(benchmark::State& state)
{
    TDrawn& d = Drawn(state);
    for (auto _ : state) {
        d.Load();
        d.Draw();
    }
    // Pixels in a colour: what shows that the highlighting was drawn.
    qint64 coloured = 0;
    for (int y = 0; y < d.Image.height(); ++y)
        for (int x = 0; x < d.Image.width(); ++x) {
            const QRgb pixel = d.Image.pixel(x, y);
            coloured += qRed(pixel) != qGreen(pixel) || qGreen(pixel) != qBlue(pixel) ? 1 : 0;
        }
    state.counters["coloured_pixels"] = double(coloured);
    state.counters["paragraphs"] = double(d.Memo.ParagraphCount());
}

// "/*" typed at the top (or taken away again) and the screen drawn, in the
// update mode the editor uses.
void BM_TypeCommentOpenerAtTheTopDrawn(benchmark::State& state)
{
    TDrawn& d = Drawn(state);
    d.Load();
    d.Draw();
    d.Memo.SetSelStart(0);
    bool open = false;
    for (auto _ : state) {
        if (open) {
            d.Memo.SetSelLength(2);
            d.Memo.SetSelText({});
        } else {
            d.Memo.SetSelText(u"/*");
            d.Memo.SetSelStart(0);
        }
        open = !open;
        d.Draw();
    }
}

} // namespace

BENCHMARK(BM_WholeFileAsPrintAndExportWalkIt)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->Iterations(3);
BENCHMARK(BM_AllStates)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstScreenAfterLoad)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(1);
BENCHMARK(BM_JumpToTheEnd)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(1)->Iterations(3);
BENCHMARK(BM_QueryAtTheEndAfterLoad)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->Iterations(3);
BENCHMARK(BM_TypeCommentOpenerAtTheTop)
    ->Unit(benchmark::kMicrosecond)
    ->ArgsProduct({{0, 1}, {umImmediate, umOnNeed, umBackground}});
BENCHMARK(BM_FirstScreenAfterLoadDrawn)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->Iterations(20);
BENCHMARK(BM_TypeCommentOpenerAtTheTopDrawn)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->Iterations(50);

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_drawn[0].reset();
    g_drawn[1].reset();
    g_setup[0].reset();
    g_setup[1].reset();
    return 0;
}

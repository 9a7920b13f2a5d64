// The memo widget on a large document: the first screen after a document is
// adopted, a jump to the end and back with a paint after each, and typing at
// the middle with a paint after every character. Each runs on the whole
// document and on a tenth of it, so that their independence of the size
// shows; the aim is under 16 ms for each paint.
//
// ORVANTA_BENCH_MB sets the document size (default 100 MB of UTF-8-like
// text, about 2 million lines). The text is made in memory.

#include "platform/memo/ParagraphBuilder.h"
#include "platform/memo/PlusMemo.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>

#include <memory>

namespace {

TParagraphBuffer g_buffer[2]; // the whole document and a tenth of it
QImage g_image;

// Lines of 10 to 90 characters in a few shapes, some with tabs, one in
// eleven with an inline bold code pair.
QString MakeText(qint64 units)
{
    static const char16_t* const words[] = {u"value", u"count", u"index", u"return", u"total", u"\tif", u"name",
                                            u"caf\u00E9", u"\u65E5\u672C", u"for"};
    QString text;
    text.reserve(units + 128);
    for (qint64 line = 0; text.size() < units; ++line) {
        const int length = 10 + int(line * 7919 % 61);
        const qsizetype start = text.size();
        if (line % 11 == 0)
            text.append(u"\x02" "bold\x02 ");
        for (int w = int(line % 10); text.size() - start < length; w = (w + 3) % 10) {
            text.append(QStringView(words[w]));
            text.append(u' ');
        }
        text.append(QString::number(line));
        text.append(u"\r\n");
    }
    return text;
}

void Prepare()
{
    const qint64 mb =
        qEnvironmentVariableIsSet("ORVANTA_BENCH_MB") ? qEnvironmentVariableIntValue("ORVANTA_BENCH_MB") : 100;
    // About one UTF-16 unit per byte of the file this stands for.
    const QString text = MakeText(mb << 20);
    g_buffer[0] = TParagraphBuilder::Build(text);
    g_buffer[1] = TParagraphBuilder::Build(QStringView(text).left(text.size() / 10));
}

// A memo as an editor sets it up: a monospaced font, static formats on.
std::unique_ptr<TPlusMemoU> MakeMemo(bool wrap)
{
    auto memo = std::make_unique<TPlusMemoU>();
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPointSize(10);
    memo->SetFont(font);
    memo->SetLineHeight(16);
    memo->SetStaticFormat(true);
    memo->SetWordWrap(wrap);
    memo->SetOptions(pmoAutoIndent | pmoAutoScrollBars);
    memo->resize(1200, 900);
    memo->show();
    memo->setFocus();
    g_image = QImage(memo->viewport()->size(), QImage::Format_RGB32);
    return memo;
}

void Draw(TPlusMemoU& memo)
{
    memo.viewport()->render(&g_image);
}

void Adopt(TPlusMemoU& memo, int which)
{
    TParagraphBuffer copy = g_buffer[which]; // shares the blocks: O(blocks)
    memo.Document().AdoptParagraphs(std::move(copy));
}

// Arguments: document (0 whole, 1 a tenth), word wrap (0 off, 1 on).
void BM_AdoptAndDrawFirstScreen(benchmark::State& state)
{
    auto memo = MakeMemo(state.range(1));
    for (auto _ : state) {
        Adopt(*memo, int(state.range(0)));
        Draw(*memo);
    }
    state.counters["paragraphs"] = double(memo->ParagraphCount());
}

// One iteration: caret to the end with a paint, then back to the start with a paint.
void BM_JumpToEndAndBackAndDraw(benchmark::State& state)
{
    auto memo = MakeMemo(state.range(1));
    Adopt(*memo, int(state.range(0)));
    Draw(*memo);
    for (auto _ : state) {
        memo->SetSelStart(memo->TextLength());
        memo->ScrollInView();
        Draw(*memo);
        memo->SetSelStart(0);
        memo->ScrollInView();
        Draw(*memo);
    }
    state.counters["paints_per_iteration"] = 2;
}

// 100 characters typed at the middle, each a key event and a paint; the
// figure is per character.
void BM_TypeAtMiddleAndDraw(benchmark::State& state)
{
    auto memo = MakeMemo(state.range(1));
    Adopt(*memo, int(state.range(0)));
    const qsizetype middle = memo->ParagraphCount() / 2;
    memo->SetSelStart(memo->Document().OffsetOf({middle, 5}));
    memo->ScrollCaretToMiddle();
    Draw(*memo);
    int typed = 0;
    for (auto _ : state) {
        const QChar c(u'a' + typed++ % 26);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c.unicode() - u'a'), Qt::NoModifier, QString(c));
        QApplication::sendEvent(memo.get(), &press);
        Draw(*memo);
    }
}

// One paragraph of range(0) units (a minified file, up to 50 MB of it): set
// it, draw its start, then its end.
void BM_LongParagraphSetAndDraw(benchmark::State& state)
{
    auto memo = MakeMemo(state.range(1));
    QString text;
    text.reserve(state.range(0));
    while (text.size() < state.range(0))
        text.append(u"var x=f(a,b);if(x){y+=x;}");
    text.truncate(state.range(0));
    for (auto _ : state) {
        memo->SetText(text);
        memo->SetSelStart(0);
        memo->ScrollInView();
        Draw(*memo);
        memo->SetSelStart(memo->TextLength());
        memo->ScrollInView();
        Draw(*memo);
    }
}

// A minified JSON file of about `units` characters on one line.
QString MinifiedJson(qsizetype units)
{
    QString text;
    text.reserve(units + 256);
    text.append(u'[');
    for (qint64 i = 0; text.size() < units; ++i)
        text.append(QStringLiteral("{\"id\":%1,\"name\":\"item%2\",\"tags\":[\"a\",\"b%3\"],\"price\":%4.5,"
                                   "\"ok\":%5},")
                        .arg(i)
                        .arg(i * 7919 % 100000)
                        .arg(i % 13)
                        .arg(i % 997)
                        .arg(i % 2 ? QStringLiteral("true") : QStringLiteral("false")));
    text.append(u']');
    return text;
}

TParagraphBuffer g_json; // one paragraph, built once
qsizetype g_jsonUnits = 0;

void AdoptJson(TPlusMemoU& memo, qsizetype units)
{
    if (g_jsonUnits != units) {
        g_json = TParagraphBuilder::Build(MinifiedJson(units));
        g_jsonUnits = units;
    }
    TParagraphBuffer copy = g_json;
    memo.Document().AdoptParagraphs(std::move(copy));
}

// A one-line file as the editor opens it (the paragraphs adopted, as a
// load does) to its first screen. Arguments: size, word wrap (0 off, 1 on).
void BM_LongParagraphOpenAndDraw(benchmark::State& state)
{
    auto memo = MakeMemo(state.range(1));
    AdoptJson(*memo, state.range(0)); // builds the text outside the figure
    for (auto _ : state) {
        AdoptJson(*memo, state.range(0));
        Draw(*memo);
    }
}

// A character typed at the middle of that line and drawn; the first draw of
// the middle and the first keystroke are outside the figure.
void BM_LongParagraphTypeAtMiddle(benchmark::State& state)
{
    auto memo = MakeMemo(state.range(1));
    AdoptJson(*memo, state.range(0));
    Draw(*memo);
    memo->SetSelStart(memo->TextLength() / 2);
    memo->ScrollCaretToMiddle();
    Draw(*memo);
    // The first edit copies the block the loaded text shares with g_json.
    QKeyEvent first(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
    QApplication::sendEvent(memo.get(), &first);
    Draw(*memo);
    int typed = 0;
    for (auto _ : state) {
        const QChar c(u'a' + typed++ % 26);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c.unicode() - u'a'), Qt::NoModifier, QString(c));
        QApplication::sendEvent(memo.get(), &press);
        Draw(*memo);
    }
}

} // namespace

BENCHMARK(BM_LongParagraphOpenAndDraw)->Unit(benchmark::kMillisecond)->ArgsProduct({{50 << 20}, {0, 1}})->Iterations(3);
BENCHMARK(BM_LongParagraphTypeAtMiddle)->Unit(benchmark::kMillisecond)->ArgsProduct({{50 << 20}, {0, 1}})->Iterations(50);
BENCHMARK(BM_LongParagraphSetAndDraw)->Unit(benchmark::kMillisecond)->ArgsProduct({{100000, 1000000}, {0, 1}})->Iterations(3);
// Once each: setting 50 MB as one edit (undo included), then both ends drawn.
BENCHMARK(BM_LongParagraphSetAndDraw)->Unit(benchmark::kMillisecond)->ArgsProduct({{50 << 20}, {0, 1}})->Iterations(1);
BENCHMARK(BM_AdoptAndDrawFirstScreen)->Unit(benchmark::kMillisecond)->ArgsProduct({{0, 1}, {0, 1}})->Iterations(20);
BENCHMARK(BM_JumpToEndAndBackAndDraw)->Unit(benchmark::kMillisecond)->ArgsProduct({{0, 1}, {0, 1}})->Iterations(20);
BENCHMARK(BM_TypeAtMiddleAndDraw)->Unit(benchmark::kMillisecond)->ArgsProduct({{0, 1}, {0, 1}})->Iterations(100);

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

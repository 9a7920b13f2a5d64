// The syntax editor form over a generated definition of 20 keyword sections,
// one of them 20,000 keywords long, shown in the keyword editor: a keystroke
// there (the keyword list taken into the working document included), and a
// section colour change until the "Try it out:" preview has repainted.

#include "bench/BenchFolders.h"

#include "libs/syntaxedit/SyntaxClass.h"

#include "core/docclasses/FileHandlerU.h"
#include "core/settings/BrnMemoPrefsU.h"
#include "editor/BrnMemo.h"
#include "platform/ui/ColorPicker.h"
#include "syntax/manager/BrnMemoHilitManager.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

namespace {

// Builds one syntax editor form over a generated definition file and times two interactions with
// it. Both benchmarks reach the form through Bench(), which makes the shared TBenchForm on first
// use, so its set-up is not timed and the second benchmark gets the form as the first left it.
// Events are sent straight to the widgets and repaint() draws at once, which keeps the handling
// and the painting inside the timed loop. The form needs a living QApplication, so nothing may
// call Bench() before main has made one.
class TNoProgram : public ISyntaxBackChannel
{
    void ApplySyntaxChanges(const QString&, const QString&) override {}
};

struct TBenchForm
{
    TBenchForm()
    {
        UseBenchFolders(Folders);
        const QString docs = Folders.filePath(QStringLiteral("data/SyntaxDocs/"));
        QDir().mkpath(docs);
        QFile source(QStringLiteral(OV_SOURCE_DIR "/data/SyntaxDocs/PAS_Syntax.xml"));
        source.open(QIODevice::ReadOnly);
        QString xml = QString::fromUtf8(source.readAll());
        // Seventeen more sections after the three shipped ones; the last holds
        // the long list.
        const QRegularExpression section(QStringLiteral("  <Keywords ItemIndex=\"0\".*?</Keywords>\\n"),
                                         QRegularExpression::DotMatchesEverythingOption);
        // The lazy pattern stops at the first closing tag, so this is a single section, used as
        // the template for the added ones.
        const QString first = section.match(xml).captured(0);
        QString more;
        for (int i = 3; i < 20; ++i) {
            QString copy = first;
            QStringList words;
            const int count = i == 19 ? 20000 : 50;
            for (int w = 0; w < count; ++w)
                words << QStringLiteral("kw%1x%2").arg(i).arg(w);
            // Here the dot does not match a line break, so the greedy pattern stays within one
            // line of the copy.
            copy.replace(QRegularExpression(QStringLiteral("<Entries>.*</Entries>")),
                         QStringLiteral("<Entries>") + words.join(u',') + QStringLiteral("</Entries>"));
            // Each copy gets its own index and name: the last, i = 19, becomes ItemIndex="19"
            // ItemName="Section19".
            copy.replace(QStringLiteral("ItemIndex=\"0\" ItemName=\"Keywords\""),
                         QStringLiteral("ItemIndex=\"%1\" ItemName=\"Section%1\"").arg(i));
            more += copy;
        }
        xml.insert(xml.indexOf(QStringLiteral("  <StartStopKeys")), more);
        QFile target(docs + QStringLiteral("PAS_Syntax.xml"));
        target.open(QIODevice::WriteOnly);
        target.write(xml.toUtf8());
        target.close();

        Store = std::make_unique<TFileHandler>();
        Prefs = std::make_unique<TBrnMemoPrefs>(TPrefsBuild::SyntaxEditorLibrary);
        Highlighting = &InstallBrnHighlighting();
        Form = std::make_unique<TSyntaxForm>(*Store, *Prefs, Highlighting, [] { return std::make_unique<TNoProgram>(); });
        Form->resize(535, 421);
        // The model is given the same text that was just written to the file, so the two agree.
        Form->Model().SyntaxXML = xml;
        Form->Model().CurrentSyntax = QStringLiteral("PAS");
        Form->Model().ExtensionList = QStringLiteral("PAS");
        Form->FormShow();
        Form->show();
        // Section 19 is the one with 20,000 keywords; the keystroke benchmark depends on it being
        // selected.
        Form->SelectSectionButton(19);
        // Both kw19 words are in the selected section's list, kw19x19999 being its last entry.
        Form->PreviewMemo->SetText(QStringLiteral("begin kw19x100 kw19x19999 end;\r\nprocedure P; var i: integer;\r\n"));
        QApplication::processEvents();
    }
    ~TBenchForm()
    {
        // The form was handed the highlighting manager, so it goes before the manager is
        // uninstalled.
        Form.reset();
        UninstallBrnHighlighting();
    }

    // Declared first and so destroyed last, after the objects that were set up over these folders.
    QTemporaryDir Folders;
    std::unique_ptr<TFileHandler> Store;
    std::unique_ptr<TBrnMemoPrefs> Prefs;
    TBrnMemoHilitManager* Highlighting = nullptr;
    std::unique_ptr<TSyntaxForm> Form;
};

// Made by the first benchmark that needs it, and gone before the application
// object: widgets must not outlive it into the program's exit handlers.
std::unique_ptr<TBenchForm> g_bench;

TBenchForm& Bench()
{
    if (!g_bench)
        g_bench = std::make_unique<TBenchForm>();
    return *g_bench;
}

void Key(QWidget* target, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void BM_KeywordKeystroke(benchmark::State& state)
{
    TBenchForm& bench = Bench();
    TBrnMemo* memo = bench.Form->KeywordMemo;
    memo->setFocus();
    // Typing and deleting take turns, so the list never grows by more than one character, however
    // many iterations run.
    bool typed = false;
    for (auto _ : state) {
        if (typed)
            Key(memo, Qt::Key_Backspace, QString());
        else
            Key(memo, Qt::Key_A, QStringLiteral("a"));
        typed = !typed;
        memo->viewport()->repaint();
    }
    state.counters["keywords"] = 20000;
}

void BM_SectionColourChange(benchmark::State& state)
{
    TBenchForm& bench = Bench();
    // The colour alternates, 0x008000 first and then 0x0000FF, so each pass picks a different one
    // from the pass before.
    bool flip = false;
    for (auto _ : state) {
        bench.Form->FGColorBtn->ChooseColor(flip ? 0x0000FF : 0x008000);
        flip = !flip;
        bench.Form->PreviewMemo->viewport()->repaint();
    }
}

} // namespace

BENCHMARK(BM_KeywordKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SectionColourChange)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Folders for the time until TBenchForm's constructor switches to its own.
    QTemporaryDir early;
    UseBenchFolders(early);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_bench.reset();
    benchmark::Shutdown();
    return 0;
}

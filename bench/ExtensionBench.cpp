// Encrypting and decrypting a large document the way the extension commands
// do it (the editor's text through the encoder library, with its key dialog
// answered, and the result back into the editor), beside libsodium's own
// Argon2id key derivation and XChaCha20-Poly1305 seal and open of the same
// bytes in the same run (the yardstick); and the extension port's
// GetDocLines and SetDocLines of that document.
//
// The document: ORVANTA_BENCH_MB megabytes of text (default 20), lines of
// words with some accented letters. The key dialog is answered by polling
// every 5 ms, which adds a few milliseconds to each encoder call.

#include "app/extport/BrnExtensionPort.h"
#include "app/extport/ExtensionHost.h"
#include "editor/BrnMemo.h"
#include "tests/libs/encoder/ModalDriver.h"
#include "platform/codepage/CodePage.h"
#include "platform/memo/PlusMemo.h"
#include "tools/extensions/ExtensionManagerU.h"

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <QApplication>
#include <QRandomGenerator>

namespace {

// The one document the benchmarks share, with plain line feeds as line breaks. Nothing changes it
// after it is filled, so it also serves as the reference for the round trip.
QString g_text;

// Fills the text on the first call and returns at once later. Each benchmark calls it before its
// timed loop, so whichever runs first pays for it outside the measurement.
void Prepare()
{
    if (!g_text.isEmpty())
        return;
    const qsizetype megabytes =
        qEnvironmentVariableIsSet("ORVANTA_BENCH_MB") ? qEnvironmentVariableIntValue("ORVANTA_BENCH_MB") : 20;
    // Counts UTF-16 units, not bytes: the default 20 gives 20,971,520 characters, about twice that
    // in memory.
    const qsizetype size = megabytes * 1024 * 1024;
    static const char16_t letters[] = u"abcdefghijklmnopqrstuvwxyzäöüéABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // The fixed seed gives the same text in every process, so runs can be compared.
    QRandomGenerator random(7);
    // The loop can pass the size by the last word and its separator: from size - 1, ten letters
    // and a space end at size + 10. The spare 100 keeps that from reallocating.
    g_text.reserve(size + 100);
    qsizetype lineLength = 0;
    while (g_text.size() < size) {
        // bounded(9) yields 0 to 8, so words have 2 to 10 letters.
        const int length = 2 + int(random.bounded(9));
        // The array ends with a null, which std::size counts; taking one off keeps it out of the
        // text.
        for (int i = 0; i < length; ++i)
            g_text += QChar(letters[random.bounded(int(std::size(letters) - 1))]);
        lineLength += length + 1;
        // The count includes separators. A line goes on while it is at most 70, so the longest is
        // 70 + 11 = 81 with its line feed.
        if (lineLength > 70) {
            g_text += u'\n';
            lineLength = 0;
        } else {
            g_text += u' ';
        }
    }
}

class TBenchManagerHost : public IExtensionManagerHost
{
public:
    int HandleViewEvent(QObject*, TEventId, TViewArgs) override { return 0; }
    int HandleExtensionEvent(QObject*, TEventId, QString&, TExtArgs) override { return 0; }
};

// The port's host over one editor, reading and replacing its text as the
// program's host does.
class TBenchPortHost : public IExtensionHost
{
public:
    explicit TBenchPortHost(TBrnMemo& editor) : m_editor(editor) {}
    int HandleEvent(QObject*, TEventId, const TMainArgs&) override { return 0; }
    int HandleViewEvent(QObject*, TEventId, const TViewArgs&) override { return 0; }
    int HandleExtensionEvent(QObject*, TEventId, QString&, const TExtArgs&) override { return 0; }
    // Hands out the text with line feeds only, whatever break the editor uses. An empty break must
    // not reach replace(), which would insert a line feed around every character.
    std::optional<QString> EditorText() override
    {
        QString text = m_editor.Memo().Text();
        const QString lineBreak = m_editor.Memo().LineBreakText();
        if (!lineBreak.isEmpty() && lineBreak != QStringLiteral("\n"))
            text.replace(lineBreak, QStringLiteral("\n"));
        return text;
    }
    // Decodes the bytes by the system code page and builds the paragraphs before the update
    // starts, then moves them in whole. The returned object belongs to this host and lives no
    // longer than it.
    QObject* ReplaceEditorText(QByteArrayView lines) override
    {
        TCustomPlusMemo& memo = m_editor.Memo();
        TPlusDocument& document = memo.Document();
        TParagraphBuffer text = TParagraphBuilder::Build(lines, TCodePage::System(), document.TextBuildOptions());
        memo.BeginUpdate();
        document.SetText(std::move(text));
        memo.EndUpdate();
        m_editor.MarkSaved();
        return &m_object;
    }

private:
    // Not owned: the editor must outlive the host, so the benchmarks declare it first.
    TBrnMemo& m_editor;
    QObject m_object;
};

std::unique_ptr<TBrnMemo> LoadedEditor()
{
    auto editor = std::make_unique<TBrnMemo>();
    editor->Memo().SetText(g_text);
    editor->Memo().ClearUndo();
    return editor;
}

// Each round encrypts the editor's text, puts the result in the editor, then decrypts that and
// puts it back, so a round starts from the text the last one restored.
void BM_EncryptThenDecryptDocument(benchmark::State& state)
{
    Prepare();
    TBenchManagerHost host;
    TExtensionManagerFrm manager(host);
    auto editor = LoadedEditor();
    TCustomPlusMemo& memo = editor->Memo();
    bool same = true;
    for (auto _ : state) {
        TModalDriver driver;
        // Two answers are queued for the two encoder calls; Done() later tells whether both were
        // used.
        driver.Key(QStringLiteral("bench secret")).Key(QStringLiteral("bench secret"));
        // As the commands pass the document: the editor's text written into
        // the library's string, the answer read where it lies.
        auto documentText = [&memo] {
            // The string is allocated at the document's full length and filled in place, with no
            // QString in between. The lambda reads the memo at each call, so the second call gets
            // the sealed text.
            TBstr text = TBstr::Allocate(uint32_t(memo.Document().TextLength()));
            memo.Document().CopyText(text.Get());
            return text;
        };
        TBstr sealed;
        manager.EncodeString(documentText(), sealed);
        memo.SetText(sealed.View());
        TBstr opened;
        manager.DecodeString(documentText(), opened);
        memo.SetText(opened.View());
        if (!driver.Done() || sealed.View().isEmpty() || opened.View().isEmpty()) {
            state.SkipWithError("the key dialog was not answered");
            break; // no timing call after a failed check
        }
        state.PauseTiming();
        // Compared with the timer stopped. The memo may give CRLF breaks while the reference has
        // line feeds, so they are converted first.
        same = same && memo.Text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")) == g_text;
        state.ResumeTiming();
    }
    if (!same)
        state.SkipWithError("the round trip changed the text");
    // Counted in characters, while the libsodium benchmark counts UTF-8 bytes, where an accented
    // letter takes two; the two figures differ slightly.
    state.counters["MB"] = double(g_text.size()) / (1024 * 1024);
}

// The key is derived twice per round from the same salt, once to seal and once to open, as two
// separate operations would have to.
void BM_SodiumSealAndOpen(benchmark::State& state)
{
    Prepare();
    const QByteArray plain = g_text.toUtf8();
    const QByteArray password("bench secret");
    for (auto _ : state) {
        unsigned char salt[crypto_pwhash_SALTBYTES];
        unsigned char nonce[crypto_aead_xchacha20poly1305_ietf_NPUBBYTES];
        unsigned char key[crypto_aead_xchacha20poly1305_ietf_KEYBYTES];
        randombytes_buf(salt, sizeof salt);
        randombytes_buf(nonce, sizeof nonce);
        if (crypto_pwhash(key, sizeof key, password.constData(), password.size(), salt,
                          crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE, crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE,
                          crypto_pwhash_ALG_ARGON2ID13) != 0)
            state.SkipWithError("out of memory");
        // The sealed data is longer than the plain text by the authentication tag.
        QByteArray sealed(plain.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES, Qt::Uninitialized);
        unsigned long long sealedLength = 0;
        crypto_aead_xchacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char*>(sealed.data()), &sealedLength,
                                                   reinterpret_cast<const unsigned char*>(plain.constData()),
                                                   plain.size(), nullptr, 0, nullptr, nonce, key);
        if (crypto_pwhash(key, sizeof key, password.constData(), password.size(), salt,
                          crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE, crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE,
                          crypto_pwhash_ALG_ARGON2ID13) != 0)
            state.SkipWithError("out of memory");
        QByteArray opened(plain.size(), Qt::Uninitialized);
        unsigned long long openedLength = 0;
        // A non-zero result means the tag did not match.
        if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(opened.data()), &openedLength,
                                                       nullptr, reinterpret_cast<const unsigned char*>(sealed.constData()),
                                                       sealedLength, nullptr, 0, nonce, key) != 0)
            state.SkipWithError("open failed");
        benchmark::DoNotOptimize(opened.data());
    }
    state.counters["MB"] = double(plain.size()) / (1024 * 1024);
}

void BM_GetDocLines(benchmark::State& state)
{
    Prepare();
    auto editor = LoadedEditor();
    TBenchPortHost host(*editor);
    // The port is made without a host argument, so the host is registered globally first and
    // cleared before it goes out of scope.
    SetExtensionHost(&host);
    ComPtr<IBrnExtensionPort> port = MakeComObject<TBrnExtensionPort, IBrnExtensionPort>();
    qsizetype bytes = 0;
    for (auto _ : state) {
        TVariant lines;
        if (FAILED(port->GetDocLines(lines.Receive())))
            state.SkipWithError("GetDocLines failed");
        // The array holds one byte per element, so its element count is the size.
        bytes = qsizetype(lines.Get()->parray->rgsabound[0].cElements);
    }
    SetExtensionHost(nullptr);
    state.counters["MB"] = double(bytes) / (1024 * 1024);
}

void BM_SetDocLines(benchmark::State& state)
{
    Prepare();
    auto editor = LoadedEditor();
    TBenchPortHost host(*editor);
    SetExtensionHost(&host);
    ComPtr<IBrnExtensionPort> port = MakeComObject<TBrnExtensionPort, IBrnExtensionPort>();
    TVariant lines;
    // Fetched once before the loop, so only the storing is timed, and each round sets the same
    // content.
    port->GetDocLines(lines.Receive());
    for (auto _ : state) {
        int32_t value = 0;
        if (FAILED(port->SetDocLines(lines.Get(), &value)))
            state.SkipWithError("SetDocLines failed");
    }
    SetExtensionHost(nullptr);
    state.counters["MB"] = double(lines.ToBytes().size()) / (1024 * 1024);
}

} // namespace

// Wall-clock time, because waiting for the dialog's answer uses little processor time.
BENCHMARK(BM_EncryptThenDecryptDocument)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SodiumSealAndOpen)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_GetDocLines)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_SetDocLines)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

int main(int argc, char** argv)
{
    // Must precede QApplication, which reads the variable when constructed. A value already set is
    // kept; otherwise no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("ORVANTA_PROGRAM_DIR"))
        qputenv("ORVANTA_PROGRAM_DIR", OV_PROGRAM_BIN_DIR);
    QApplication app(argc, argv);
    // Negative means failure; 1 only says the library was already initialised.
    if (sodium_init() < 0)
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

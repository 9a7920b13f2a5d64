/*
 * Turns COM calls into program commands. The document and preference methods wrap their bodies in
 * Serve, which checks the thread and runs the body through SafeCall; the body then reaches the
 * program through the host that SetExtensionHost put in place. Strings arrive as BSTR, travel as
 * QString and go back as newly allocated BSTR, while whole documents travel as code-page bytes.
 * The host pointer and the class cookie belong to the process, not to one port object, so the host
 * must be set before the first call is served.
 */
#include "app/extport/BrnExtensionPort.h"

#include "app/extport/ExtensionHost.h"
#include "core/log/BrnLoggerU.h"
#include "platform/codepage/CodePage.h"

#include <QCoreApplication>
#include <QThread>

#include <cstring>

using enum TEventId;

namespace {

// Not owned: whoever sets a host keeps it alive, and takes it out again before destroying it.
IExtensionHost* g_host = nullptr;
// Zero stands for "not registered"; Register and Revoke both decide by it.
uint32_t g_classCookie = 0;

// Looked up afresh by each call, so a port object that a client still holds fails with
// E_UNEXPECTED once the host is taken out, instead of using a stale pointer.
IExtensionHost& Host()
{
    if (!g_host)
        throw EOleSysError(E_UNEXPECTED, QStringLiteral("The program does not serve its extensions at the moment."));
    return *g_host;
}

// Bodies call this before their command, so a null out pointer ends the call with E_POINTER before
// the program has changed anything.
void Require(const void* pointer)
{
    if (!pointer)
        throw EOleSysError(E_POINTER);
}

// An [in, out] or [out] string takes the new text; the old one is the
// callee's to free.
void PutString(BSTR* slot, const QString& text)
{
    // The new string is made before the old one is freed: if making it throws, the slot still
    // holds a valid string. SysFreeString accepts a null slot value.
    BSTR fresh = BstrFromQString(text);
    SysFreeString(*slot);
    *slot = fresh;
}

// The usual values for the arguments a port call does not name.
int Extension(TEventId id, QString& out, const TExtArgs& args = {})
{
    return Host().HandleExtensionEvent(nullptr, id, out, args);
}

// A call that hands no text of its own gives the command an empty one.
int Extension(TEventId id, const TExtArgs& args = {})
{
    // The event takes its text by reference and may write to it; whatever it writes here is
    // dropped.
    QString none;
    return Extension(id, none, args);
}

} // namespace

IExtensionHost* ExtensionHost()
{
    return g_host;
}

void SetExtensionHost(IExtensionHost* host)
{
    g_host = host;
}

QByteArray DocLinesBytes(const QString& text, qsizetype* replaced)
{
    // Set before the early return, so that empty text reports 0 and not the caller's old value.
    if (replaced)
        *replaced = 0;
    if (text.isEmpty())
        return {};
    // One pass through the code page, then the line breaks widened to CR LF
    // in the bytes: a large document is copied twice, not converted twice.
    QByteArray narrow(text.size(), Qt::Uninitialized);
    qsizetype lost = 0;
    narrow.resize(TCodePage::System().Encode(text, narrow.data(), lost));
    if (replaced)
        *replaced = lost;
    const qsizetype breaks = narrow.count('\n') + 1;
    QByteArray bytes(narrow.size() + breaks, Qt::Uninitialized);
    char* to = bytes.data();
    const char* from = narrow.constData();
    const char* end = from + narrow.size();
    // Each round copies the run up to the next LF as one block. With "a\nb" the first round copies
    // "a" and writes CR LF, the second finds no LF, copies "b" and leaves. Text that ends in LF
    // stops at the loop condition instead, as from then equals end.
    while (from < end) {
        const char* stop = static_cast<const char*>(std::memchr(from, '\n', size_t(end - from)));
        const char* last = stop ? stop : end;
        std::memcpy(to, from, size_t(last - from));
        to += last - from;
        if (!stop)
            break;
        *to++ = '\r';
        *to++ = '\n';
        from = stop + 1;
    }
    *to++ = '\r';
    *to++ = '\n';
    bytes.resize(to - bytes.constData());
    return bytes;
}

// CR LF is tested first; testing LF alone would leave a CR behind that counts as another break.
// Only one break goes: "a\r\n\r\n" becomes "a\r\n", so a blank last line survives.
QByteArrayView DocLinesContent(QByteArrayView bytes)
{
    // The editor takes CR LF, LF and CR alike as line breaks.
    if (bytes.endsWith("\r\n"))
        bytes.chop(2);
    else if (bytes.endsWith('\n') || bytes.endsWith('\r'))
        bytes.chop(1);
    return bytes;
}

QString DocLinesText(QByteArrayView bytes)
{
    return TCodePage::System().Decode(DocLinesContent(bytes));
}

// ---------------------------------------------------------------------------

TBrnExtensionPort::TBrnExtensionPort()
{
    Initialize();
}

void TBrnExtensionPort::Initialize()
{
    // One point for the event interface that takes a single sink; no event
    // is ever fired through it.
    m_connectionPoint = std::make_unique<TSingleSinkConnectionPoint>(
        this, IBrnExtensionPortEvents::Iid, [this](IUnknown* sink) { EventSinkChanged(sink); });
}

void TBrnExtensionPort::EventSinkChanged(IUnknown* sink)
{
    // Dropped first, so a disconnect (null sink) or a sink without the event interface leaves no
    // old sink behind.
    m_events.Reset();
    if (sink)
        sink->QueryInterface(IBrnExtensionPortEvents::Iid, m_events.ReceiveVoid());
}

HRESULT TBrnExtensionPort::EnumConnectionPoints(void** enumerator)
{
    return NoConnectionPointEnumerator(enumerator);
}

HRESULT TBrnExtensionPort::FindConnectionPoint(const IID& iid, IConnectionPoint** point)
{
    return FindSingleConnectionPoint(m_connectionPoint.get(), iid, point);
}

// The function is noexcept, so the exceptions that Require, Host and OleCheck style helpers throw
// have to end in SafeCall; one that escaped would terminate the program.
template <class Body>
HRESULT TBrnExtensionPort::Serve(Body&& body) noexcept
{
    // The commands touch windows and editors: they run on the application's
    // thread, whichever thread made the object.
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no thread to compare with, and the body runs on the
    // calling one.
    if (app && QThread::currentThread() != app->thread())
        return RPC_E_WRONG_THREAD;
    return SafeCall(std::forward<Body>(body));
}

HRESULT TBrnExtensionPort::GetDocFilename(BSTR* aFilename, int32_t* Value)
{
    return Serve([&] {
        Require(aFilename);
        Require(Value);
        QString name = BstrToQString(*aFilename);
        // Kept for the comparison below, which replaces the caller's BSTR only when the command
        // delivered a different name.
        const QString before = name;
        Extension(evGetDocFileName, name);
        // Without an editor the caller's string stays as it came.
        if (name != before)
            PutString(aFilename, name);
        *Value = 0;
    });
}

HRESULT TBrnExtensionPort::GetDocLines(VARIANT* Value)
{
    return Serve([&] {
        Require(Value);
        // Frees what the caller's variant held, since the assignment at the end overwrites it
        // without a release. A call that fails in between leaves the variant empty.
        VariantClear(Value);
        QByteArray bytes;
        // No editor and an editor without text give the same answer: an empty byte array.
        if (const std::optional<QString> text = Host().EditorText()) {
            qsizetype replaced = 0;
            bytes = DocLinesBytes(*text, &replaced);
            if (replaced > 0 && BrnLogger)
                BrnLogger->LogDebug(
                    QStringLiteral("%1 characters the code page cannot hold became \"?\"").arg(replaced),
                    QStringLiteral("GetDocLines"), QStringLiteral("TBrnExtensionPort"));
        }
        *Value = TVariant::FromBytes(bytes).Detach();
    });
}

HRESULT TBrnExtensionPort::SetDocLines(const VARIANT* aOleVar, int32_t* Value)
{
    return Serve([&]() -> HRESULT {
        Require(Value);
        // Only the form GetDocLines hands out; anything else changes nothing.
        // The caller's array is read where it lies, for the length of the call.
        QByteArrayView bytes;
        if (!aOleVar || !VariantBytesView(*aOleVar, &bytes))
            throw EOleSysError(E_INVALIDARG,
                               QStringLiteral("SetDocLines takes a one-dimensional byte array starting at 0."));
        *Value = 0;
        IExtensionHost& host = Host();
        // The closing break is cut off first, so lines taken from GetDocLines and set again do not
        // gain an empty line each time. Without an editor neither event is sent, and the call
        // still succeeds.
        if (QObject* editor = host.ReplaceEditorText(DocLinesContent(bytes))) {
            host.HandleViewEvent(nullptr, evDocumentChanged, {});
            host.HandleViewEvent(editor, evUpdateCommandStates, {});
        }
        return S_OK;
    });
}

HRESULT TBrnExtensionPort::DocLoadFile(BSTR aFilename, int32_t* Value)
{
    return Serve([&] {
        Require(Value);
        Host().HandleEvent(nullptr, evOpenFile, {.S = BstrToQString(aFilename)});
        *Value = 0;
    });
}

HRESULT TBrnExtensionPort::NewDocUnicode(BSTR aDocName, int32_t* Value)
{
    return Serve([&] {
        Require(Value);
        // J1 is all that separates the two kinds of new document: 1 here, 2 in NewDocAnsi.
        Host().HandleEvent(nullptr, evNewDocument, {.S = BstrToQString(aDocName), .J1 = 1});
        *Value = 0;
    });
}

HRESULT TBrnExtensionPort::NewDocAnsi(BSTR aDocName, int32_t* Value)
{
    return Serve([&] {
        Require(Value);
        Host().HandleEvent(nullptr, evNewDocument, {.S = BstrToQString(aDocName), .J1 = 2});
        *Value = 0;
    });
}

HRESULT TBrnExtensionPort::IsDocDirty(int32_t* Value)
{
    return Serve([&] {
        // The command's own result is the answer, passed on unchanged.
        Require(Value);
        *Value = Extension(evIsDocModified);
    });
}

HRESULT TBrnExtensionPort::GetStatusbarText(BSTR* Value)
{
    return Serve([&] {
        Require(Value);
        QString text;
        Extension(evGetStatusText, text);
        *Value = BstrFromQString(text);
    });
}

HRESULT TBrnExtensionPort::SetStatusbarText(BSTR aStatusbarText, BSTR* aPrevStatusbarText, int32_t* Value)
{
    return Serve([&] {
        Require(aPrevStatusbarText);
        Require(Value);
        IExtensionHost& host = Host();
        QString previous = BstrToQString(*aPrevStatusbarText);
        // Read before the new text is set, or the caller would get its own text back as the
        // previous one.
        host.HandleExtensionEvent(nullptr, evGetStatusText, previous, {});
        PutString(aPrevStatusbarText, previous);
        host.HandleViewEvent(nullptr, evSetStatusText, {.S1 = BstrToQString(aStatusbarText)});
        *Value = 0;
    });
}

HRESULT TBrnExtensionPort::SetCaptionName(BSTR aCaption, int32_t aParentTag)
{
    return Serve([&] {
        m_buffer = BstrToQString(aCaption);
        Extension(evSetPageCaption, m_buffer, {.J1 = aParentTag});
    });
}

// This method and the three after it only raise their event; its result is dropped, so a caller
// learns of a failure only through an exception that SafeCall handles.
HRESULT TBrnExtensionPort::ReloadGeneralPreferences()
{
    return Serve([&] { Extension(evReloadGeneralPrefs); });
}

HRESULT TBrnExtensionPort::ReloadMemoPreferences()
{
    return Serve([&] { Extension(evReloadEditorPrefs); });
}

HRESULT TBrnExtensionPort::ApplyMemoPreferences()
{
    return Serve([&] { Extension(evApplyEditorPrefs); });
}

HRESULT TBrnExtensionPort::ApplyGeneralPreferences()
{
    return Serve([&] { Extension(evApplyGeneralPrefs); });
}

HRESULT TBrnExtensionPort::RemoveDocClass(BSTR aDocClassName, int32_t aRemoveSystemFiles, int32_t* Value)
{
    return Serve([&] {
        Require(Value);
        *Value = 0;
        // Any nonzero flag becomes 1, so a COM-style true of -1 arrives as 1.
        Extension(evRemoveDocClass,
                  {.S = BstrToQString(aDocClassName), .I1 = aRemoveSystemFiles != 0 ? 1 : 0});
    });
}

HRESULT TBrnExtensionPort::AddDocClass()
{
    return Serve([&] { Extension(evAddDocClass); });
}

HRESULT TBrnExtensionPort::ApplySyntaxChanges(BSTR aSyntaxXML, BSTR aCCTriggers)
{
    return Serve([&] {
        m_buffer = BstrToQString(aSyntaxXML);
        // Empties the buffer when the body ends, also when the command throws, so the syntax text
        // is not held until the next call. SetCaptionName leaves its text in place.
        struct TEmpty
        {
            QString& Buffer;
            ~TEmpty() { Buffer.clear(); }
        } empty{m_buffer};
        Extension(evApplySyntaxChanges, m_buffer, {.S = BstrToQString(aCCTriggers)});
    });
}

// ---------------------------------------------------------------------------

void RegisterExtensionPortClass()
{
    // A second call keeps the first registration; another would overwrite the cookie needed to
    // revoke it.
    if (g_classCookie)
        return;
    // The local reference ends with this function; COM holds its own on the factory until the
    // class is revoked.
    const ComPtr<IClassFactory> factory(new TComClassFactory<TBrnExtensionPort>());
    uint32_t cookie = 0;
    OleCheck(CoRegisterClassObject(CLASS_BrnExtensionPort, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                   &cookie));
    // Stored only after OleCheck passed: a failed registration throws, leaves 0 and can be tried
    // again.
    g_classCookie = cookie;
}

void RevokeExtensionPortClass()
{
    if (!g_classCookie)
        return;
    // The cookie is zeroed before the call, so the class already counts as unregistered while COM
    // lets go of the factory.
    CoRevokeClassObject(std::exchange(g_classCookie, 0u));
}

bool ExtensionPortClassRegistered()
{
    return g_classCookie != 0;
}

// The extension port against a fake host: what each method asks of the
// program and what it answers, errors, the byte form of the document, the
// apartment rule, the connection point, and a real extension that reaches
// the port by class id.

#include "tests/app/extport/PortProbeIntf.h"
#include "support/TempFolders.h"

#include "app/extport/BrnExtensionPort.h"
#include "app/extport/ExtensionHost.h"
#include "platform/codepage/CodePage.h"
#include "platform/com/ComServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using enum TEventId;

// One call the port made of the program.
struct TCall
{
    // Tells which of the three host entries took the call, so a command sent through the wrong
    // entry fails the comparison even when its id and arguments match.
    char Entry; // 'M' HandleEvent, 'V' HandleViewEvent, 'X' HandleExtensionEvent
    TEventId Id;
    // Only whether a sender came is kept, not which object it was.
    bool WithSender;
    QString S; // S, or S1 of a view event
    // Stays empty for the 'M' and 'V' entries, which have no Out parameter.
    QString Out; // the text handed in as Out
    int I1;
    int J1;

    // Compares all seven fields, so an expected row must also spell out the ones its method leaves
    // at their usual values, such as I1 = 0 and J1 = -1.
    bool operator==(const TCall&) const = default;
};

// GoogleTest picks this up to print calls when a comparison fails. The id is cast to int, so it
// shows as a number.
std::ostream& operator<<(std::ostream& os, const TCall& c)
{
    return os << c.Entry << int(c.Id) << (c.WithSender ? " sender" : "") << " S=" << c.S.toStdString()
              << " Out=" << c.Out.toStdString() << " I1=" << c.I1 << " J1=" << c.J1;
}

// Stands in for the program: it logs the events it receives in Calls and answers from plain fields
// that a test can set beforehand. Reading and replacing the editor text bypass the log, so those
// two show only through Text and Replacements.
class TFakeHost : public IExtensionHost
{
public:
    int HandleEvent(QObject* sender, TEventId id, const TMainArgs& a) override
    {
        // The 0 is a filler for I1, which is not taken from the arguments here; expected 'M' rows
        // therefore carry 0 in that place.
        Record({'M', id, sender != nullptr, a.S, {}, 0, a.J1});
        return 0;
    }
    int HandleViewEvent(QObject* sender, TEventId id, const TViewArgs& a) override
    {
        Record({'V', id, sender != nullptr, a.S1, {}, a.I1, a.J1});
        return 0;
    }
    int HandleExtensionEvent(QObject* sender, TEventId id, QString& out, const TExtArgs& a) override
    {
        // Logged before the switch writes to out, so the entry keeps the text the port handed in
        // and not the answer.
        Record({'X', id, sender != nullptr, a.S, out, a.I1, a.J1});
        switch (id) {
        case evGetDocFileName:
            // With no editor out is left untouched, which is how a caller's own file name can
            // survive the call.
            if (Editor)
                out = FileName;
            return 0;
        case evGetStatusText:
            out = Status;
            return 0;
        case evIsDocModified:
            // Reads as (Editor && Modified) ? 2 : 0. The value 2 rather than 1 lets a test see
            // that the number reaches the caller unchanged.
            return Editor && Modified ? 2 : 0;
        default:
            return 0;
        }
    }
    // No value means there is no editor, which is different from an editor holding an empty text.
    std::optional<QString> EditorText() override
    {
        if (!Editor)
            return std::nullopt;
        return Text;
    }
    QObject* ReplaceEditorText(QByteArrayView lines) override
    {
        if (!Editor)
            return nullptr;
        // The decoded text is stored as it comes, with no change to line ends, so CR LF pairs
        // handed in by the port stay visible to the tests.
        Text = TCodePage::System().Decode(lines);
        ++Replacements;
        // A non-null result tells the port that an editor took the text. The fixture expects two
        // events after it, the second with a sender, and none after a null result.
        return &EditorObject;
    }

    // Logs first and throws afterwards, so a failing call still leaves its entry in Calls. An
    // empty Failure means the call succeeds.
    void Record(const TCall& call)
    {
        Calls.push_back(call);
        if (!Failure.empty())
            throw std::runtime_error(Failure);
    }

    std::vector<TCall> Calls;
    bool Editor = true;
    bool Modified = true;
    QString FileName = QStringLiteral("/home/u/notes.txt");
    QString Status = QStringLiteral("Ready");
    QString Text;
    int Replacements = 0;
    std::string Failure;
    // Never used for its content; it only provides a non-null address to hand out as the editor.
    QObject EditorObject;
};

// Gives each test a fresh fake host and a fresh port. The host is installed globally through
// SetExtensionHost, so the port finds it without being handed a pointer.
class ExtensionPort : public ::testing::Test
{
protected:
    ExtensionPort()
    {
        SetExtensionHost(&Host);
        Port = MakeComObject<TBrnExtensionPort, IBrnExtensionPort>();
    }
    // The body runs before the members are destroyed, so the global pointer is cleared while Host
    // is still alive. Port then goes before Host, because it is declared after it.
    ~ExtensionPort() override { SetExtensionHost(nullptr); }

    TFakeHost Host;
    ComPtr<IBrnExtensionPort> Port;
};

// ---------------------------------------------------------------------------

// Every method: what it asks of the program (no sender, usual values) and
// what it hands back.
TEST_F(ExtensionPort, EachMethodForwardsItsCommandAndAnswers)
{
    struct TRow
    {
        const char* Method;
        // The callable checks the result code itself and joins the out values with '|', so methods
        // with different signatures fit in one table.
        std::function<QString(IBrnExtensionPort&)> Call; // the answers, as one text
        std::vector<TCall> Expected;
    };
    auto str = [](BSTR b) { return BstrToQString(b); };
    const std::vector<TRow> rows = {
        {"GetDocFilename",
         [&](IBrnExtensionPort& p) -> QString {
             // An [in, out] string: "given" must show up as Out in the logged call, and the port
             // then puts the file name in its place. The test frees whatever string is left in the
             // variable.
             BSTR name = BstrFromQString(u"given");
             // Starts at -1 so that the expected 0 proves the port wrote the result.
             int32_t v = -1;
             EXPECT_EQ(p.GetDocFilename(&name, &v), S_OK);
             const QString r = str(name) + u'|' + QString::number(v);
             SysFreeString(name);
             return r;
         },
         {{'X', evGetDocFileName, false, {}, QStringLiteral("given"), 0, -1}}},
        {"GetDocLines",
         [&](IBrnExtensionPort& p) -> QString {
             // No event is expected here, since the text is fetched through EditorText, which
             // leaves no log entry. The loop clears Host.Text first, so the answer is empty.
             TVariant v;
             EXPECT_EQ(p.GetDocLines(v.Receive()), S_OK);
             return QString::fromLatin1(v.ToBytes());
         },
         {}},
        {"SetDocLines",
         [&](IBrnExtensionPort& p) -> QString {
             const TVariant bytes = TVariant::FromBytes("x\r\ny\r\n");
             int32_t v = -1;
             EXPECT_EQ(p.SetDocLines(bytes.Get(), &v), S_OK);
             // The bytes "x\r\ny\r\n" reach the host as "x\r\ny": the CR LF that closes the last
             // line is not part of the text. After the replacement here that reads "x\ny".
             return QString(Host.Text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) + u'|' + QString::number(v);
         },
         {{'V', evDocumentChanged, false, {}, {}, 0, -1}, {'V', evUpdateCommandStates, true, {}, {}, 0, -1}}},
        {"DocLoadFile",
         [&](IBrnExtensionPort& p) -> QString {
             int32_t v = -1;
             EXPECT_EQ(p.DocLoadFile(TBstr(u"/tmp/a.txt").Get(), &v), S_OK);
             return QString::number(v);
         },
         {{'M', evOpenFile, false, QStringLiteral("/tmp/a.txt"), {}, 0, -1}}},
        {"NewDocUnicode",
         [&](IBrnExtensionPort& p) -> QString {
             int32_t v = -1;
             EXPECT_EQ(p.NewDocUnicode(TBstr(u"Doc").Get(), &v), S_OK);
             return QString::number(v);
         },
         {{'M', evNewDocument, false, QStringLiteral("Doc"), {}, 0, 1}}},
        {"NewDocAnsi",
         [&](IBrnExtensionPort& p) -> QString {
             // Sends the same event as NewDocUnicode; only J1 tells them apart, 1 there and 2
             // here.
             int32_t v = -1;
             EXPECT_EQ(p.NewDocAnsi(TBstr(u"Doc").Get(), &v), S_OK);
             return QString::number(v);
         },
         {{'M', evNewDocument, false, QStringLiteral("Doc"), {}, 0, 2}}},
        {"IsDocDirty",
         [&](IBrnExtensionPort& p) -> QString {
             int32_t v = -1;
             EXPECT_EQ(p.IsDocDirty(&v), S_OK);
             return QString::number(v);
         },
         {{'X', evIsDocModified, false, {}, {}, 0, -1}}},
        {"GetStatusbarText",
         [&](IBrnExtensionPort& p) -> QString {
             // Starts as a null string, so the logged Out is empty, unlike in the methods that
             // take an [in, out] text.
             BSTR v = nullptr;
             EXPECT_EQ(p.GetStatusbarText(&v), S_OK);
             const QString r = str(v);
             SysFreeString(v);
             return r;
         },
         {{'X', evGetStatusText, false, {}, {}, 0, -1}}},
        {"SetStatusbarText",
         [&](IBrnExtensionPort& p) -> QString {
             // Two events are expected in this order: the current status is read into the caller's
             // string first, then the new one is set. "old" travels in as Out and comes back as
             // "Ready".
             BSTR previous = BstrFromQString(u"old");
             int32_t v = -1;
             EXPECT_EQ(p.SetStatusbarText(TBstr(u"New").Get(), &previous, &v), S_OK);
             const QString r = str(previous) + u'|' + QString::number(v);
             SysFreeString(previous);
             return r;
         },
         {{'X', evGetStatusText, false, {}, QStringLiteral("old"), 0, -1},
          {'V', evSetStatusText, false, QStringLiteral("New"), {}, 0, -1}}},
        {"SetCaptionName",
         [&](IBrnExtensionPort& p) -> QString {
             // The caption travels in Out, not in S, and the number 7 arrives as J1.
             EXPECT_EQ(p.SetCaptionName(TBstr(u"FTP 1").Get(), 7), S_OK);
             return QString();
         },
         {{'X', evSetPageCaption, false, {}, QStringLiteral("FTP 1"), 0, 7}}},
        {"ReloadGeneralPreferences", [&](IBrnExtensionPort& p) -> QString { EXPECT_EQ(p.ReloadGeneralPreferences(), S_OK); return QString(); },
         {{'X', evReloadGeneralPrefs, false, {}, {}, 0, -1}}},
        {"ReloadMemoPreferences", [&](IBrnExtensionPort& p) -> QString { EXPECT_EQ(p.ReloadMemoPreferences(), S_OK); return QString(); },
         {{'X', evReloadEditorPrefs, false, {}, {}, 0, -1}}},
        {"ApplyMemoPreferences", [&](IBrnExtensionPort& p) -> QString { EXPECT_EQ(p.ApplyMemoPreferences(), S_OK); return QString(); },
         {{'X', evApplyEditorPrefs, false, {}, {}, 0, -1}}},
        {"ApplyGeneralPreferences", [&](IBrnExtensionPort& p) -> QString { EXPECT_EQ(p.ApplyGeneralPreferences(), S_OK); return QString(); },
         {{'X', evApplyGeneralPrefs, false, {}, {}, 0, -1}}},
        {"RemoveDocClass",
         [&](IBrnExtensionPort& p) -> QString {
             // The 5 reaches the host as I1 = 1, so the argument works as a flag and its exact
             // value is not passed on.
             int32_t v = -1;
             EXPECT_EQ(p.RemoveDocClass(TBstr(u"Mine").Get(), 5, &v), S_OK);
             return QString::number(v);
         },
         {{'X', evRemoveDocClass, false, QStringLiteral("Mine"), {}, 1, -1}}},
        {"AddDocClass", [&](IBrnExtensionPort& p) -> QString { EXPECT_EQ(p.AddDocClass(), S_OK); return QString(); },
         {{'X', evAddDocClass, false, {}, {}, 0, -1}}},
        {"ApplySyntaxChanges",
         [&](IBrnExtensionPort& p) -> QString {
             // The two texts swap places on the way: the first argument arrives as Out and the
             // second as S.
             EXPECT_EQ(p.ApplySyntaxChanges(TBstr(u"<SyntaxDoc/>").Get(), TBstr(u".,->").Get()), S_OK);
             return QString();
         },
         {{'X', evApplySyntaxChanges, false, QStringLiteral(".,->"), QStringLiteral("<SyntaxDoc/>"), 0, -1}}},
    };
    // Matched to rows by position, so a new row needs its answer at the same index. An empty
    // string stands for a method that gives nothing back.
    const std::vector<QString> answers = {
        QStringLiteral("/home/u/notes.txt|0"), QString(), QStringLiteral("x\ny|0"), QStringLiteral("0"),
        QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("Ready"),
        QStringLiteral("Ready|0"), QString(), QString(), QString(), QString(), QString(), QStringLiteral("0"),
        QString(), QString()};
    // Must stop the test on a mismatch, because the loop indexes answers with the row number.
    ASSERT_EQ(rows.size(), answers.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].Method);
        // Both are reset for each row: the whole call list is compared, and SetDocLines leaves
        // text behind in the host.
        Host.Calls.clear();
        Host.Text.clear();
        // Runs the method, so it has to come before the check of the calls it caused.
        EXPECT_EQ(rows[i].Call(*Port.Get()), answers[i]);
        EXPECT_EQ(Host.Calls, rows[i].Expected);
    }
}

// Without an editor the caller's file name stays and the lines are an empty
// array; nothing is replaced.
TEST_F(ExtensionPort, WithoutAnEditorNothingChanges)
{
    Host.Editor = false;
    BSTR name = BstrFromQString(u"kept");
    int32_t v = -1;
    EXPECT_EQ(Port->GetDocFilename(&name, &v), S_OK);
    EXPECT_EQ(BstrToQString(name), QStringLiteral("kept"));
    SysFreeString(name);

    TVariant lines;
    ASSERT_EQ(Port->GetDocLines(lines.Receive()), S_OK);
    // The caller gets a real byte array with no elements, not an empty variant, so it can read the
    // bounds without a special case.
    EXPECT_EQ(lines.Type(), VT_ARRAY | VT_UI1);
    EXPECT_EQ(lines.Get()->parray->rgsabound[0].cElements, 0u);

    // GetDocFilename has logged a call by now; clearing the list makes the last check speak for
    // SetDocLines alone.
    Host.Calls.clear();
    EXPECT_EQ(Port->SetDocLines(TVariant::FromBytes("new").Get(), &v), S_OK);
    EXPECT_EQ(Host.Replacements, 0);
    EXPECT_TRUE(Host.Calls.empty());
}

// The byte form: code-page bytes, CR LF after every line; a character the
// code page cannot hold becomes "?". The bytes come back as the same text.
TEST_F(ExtensionPort, DocumentLinesTravelAsCodePageBytes)
{
    struct TCase
    {
        const char* Name;
        QString Text;
        QByteArray Bytes;
    };
    const QString euro = QString(QChar(0x20AC));
    // Taken from the system code page, so the expected bytes follow the page in use instead of a
    // fixed value.
    const QByteArray euroByte = TCodePage::System().Encode(euro);
    // An empty text gives no bytes at all, not a lone CR LF. A text ending in a line feed has an
    // empty last line, so "a\n" counts as two lines and gives "a\r\n\r\n".
    const std::vector<TCase> cases = {
        {"empty", QString(), QByteArray()},
        {"one line", QStringLiteral("abc"), "abc\r\n"},
        {"two lines", QStringLiteral("a\nb"), "a\r\nb\r\n"},
        {"closing empty line", QStringLiteral("a\n"), "a\r\n\r\n"},
        {"code page character", QStringLiteral("1 ") + euro, "1 " + euroByte + "\r\n"},
        {"outside the code page", QStringLiteral("x\u4E2Dy"), "x?y\r\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Host.Text = c.Text;
        TVariant lines;
        ASSERT_EQ(Port->GetDocLines(lines.Receive()), S_OK);
        EXPECT_EQ(lines.ToBytes(), c.Bytes);
    }
    // Read back, the bytes give the text (with "?" where a character was lost).
    Host.Text = QStringLiteral("one\ntwo ") + euro;
    TVariant lines;
    ASSERT_EQ(Port->GetDocLines(lines.Receive()), S_OK);
    int32_t v = -1;
    ASSERT_EQ(Port->SetDocLines(lines.Get(), &v), S_OK);
    // The text goes out as "one\r\ntwo €\r\n" and loses its closing CR LF on the way back. The
    // inner line end remains CR LF because the fake host stores the decoded text as it is.
    EXPECT_EQ(Host.Text, QStringLiteral("one\r\ntwo ") + euro);
}

// Only a one-dimensional byte array from 0 is taken; anything else fails
// with E_INVALIDARG and the document stays as it was.
TEST_F(ExtensionPort, SetDocLinesRefusesAnythingButAByteArrayFromZero)
{
    Host.Text = QStringLiteral("kept");
    TVariant shifted = TVariant::FromBytes("abc");
    // The headers of valid arrays are patched by hand, so each of these two cases differs from an
    // accepted value in a single property.
    shifted.Get()->parray->rgsabound[0].lLbound = 1;
    TVariant twoDims = TVariant::FromBytes("abc");
    twoDims.Get()->parray->cDims = 2;
    const TVariant empty;
    const TVariant text(QStringLiteral("abc"));
    const TVariant number(int32_t(3));
    // Holds bare pointers into the variants above, which must outlive the loop.
    const std::vector<std::pair<const char*, const VARIANT*>> cases = {
        {"empty", empty.Get()},
        {"text", text.Get()},
        {"number", number.Get()},
        {"lower bound 1", shifted.Get()},
        {"two dimensions", twoDims.Get()},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        int32_t v = -1;
        EXPECT_EQ(Port->SetDocLines(value, &v), E_INVALIDARG);
    }
    int32_t v = -1;
    // A null pointer is refused with the same code as a value of the wrong type.
    EXPECT_EQ(Port->SetDocLines(nullptr, &v), E_INVALIDARG);
    EXPECT_EQ(Host.Text, QStringLiteral("kept"));
    EXPECT_EQ(Host.Replacements, 0);
    // Puts the true dimension count back before the variant is destroyed, so the array is freed
    // with the header it was created with.
    twoDims.Get()->parray->cDims = 1;
}

// An exception in the program becomes an error result with its message in
// the error record; without a host every call fails the same way.
TEST_F(ExtensionPort, ProgramErrorsBecomeErrorResults)
{
    // Makes the fake throw from its next logged event, as a failing command of the program would.
    Host.Failure = "the class cannot be removed";
    int32_t v = -1;
    EXPECT_EQ(Port->RemoveDocClass(TBstr(u"X").Get(), 0, &v), E_UNEXPECTED);
    QString message;
    // The result code alone carries no text; the message of the exception travels separately in
    // the error record.
    ASSERT_TRUE(ComTakeErrorInfo(E_UNEXPECTED, &message));
    EXPECT_EQ(message, QStringLiteral("the class cannot be removed"));

    SetExtensionHost(nullptr);
    EXPECT_EQ(Port->ReloadGeneralPreferences(), E_UNEXPECTED);
    EXPECT_TRUE(ComTakeErrorInfo(E_UNEXPECTED, &message));
    EXPECT_FALSE(message.isEmpty());
}

// Late binding gives what the table of functions gives, for an [in, out]
// string, a result and a byte array; names are matched without case.
TEST_F(ExtensionPort, CallsByNameMatchTheTable)
{
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(Port->QueryInterface(IDispatch::Iid, dispatch.ReceiveVoid()), S_OK);
    // The numbers are the dispatch ids of the interface. A caller may keep an id once it has
    // looked it up, so changing one breaks such callers.
    EXPECT_EQ(DispGetId(dispatch.Get(), u"setstatusbartext"), 209);
    EXPECT_EQ(DispGetId(dispatch.Get(), u"GETDOCLINES"), 202);

    BSTR previous = BstrFromQString(u"x");
    // Arguments are given in declaration order. The second is passed by reference, so the callee
    // can replace the string "x" with the previous status text.
    EXPECT_EQ(DispCall(dispatch.Get(), u"SetStatusBarText", {QStringLiteral("Busy"), TVariant::Ref(&previous)}).ToInt(),
              0);
    EXPECT_EQ(BstrToQString(previous), QStringLiteral("Ready"));
    SysFreeString(previous);

    EXPECT_EQ(DispCall(dispatch.Get(), u"isdocdirty").ToInt(), 2);

    Host.Text = QStringLiteral("a\nb");
    EXPECT_EQ(DispCall(dispatch.Get(), u"GetDocLines").ToBytes(), QByteArray("a\r\nb\r\n"));

    // The helper reports an unknown name by throwing, not through a result code.
    EXPECT_THROW(DispGetId(dispatch.Get(), u"NoSuchMethod"), EOleSysError);
}

// Calls are served on the application's thread only.
TEST_F(ExtensionPort, OtherThreadsAreRefused)
{
    HRESULT hr = S_OK;
    int32_t v = -1;
    // Calls the port's pointer directly from a second thread. The join finishes before hr is read,
    // so the two threads do not race on it.
    std::thread([&] { hr = Port->IsDocDirty(&v); }).join();
    EXPECT_EQ(hr, RPC_E_WRONG_THREAD);
    // The refusal must come before the host is reached, since the program would otherwise run a
    // command on a foreign thread.
    EXPECT_TRUE(Host.Calls.empty());
}

// One connection point for the event interface that takes one sink.
TEST_F(ExtensionPort, OneSinkConnects)
{
    // A sink with the least a connection needs: it reports no type information and refuses each
    // Invoke, as the test never fires an event.
    struct TSink final : TComRefCounted<IBrnExtensionPortEvents>
    {
        HRESULT GetTypeInfoCount(uint32_t* c) override { *c = 0; return S_OK; }
        HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
        HRESULT GetIDsOfNames(const IID&, char16_t**, uint32_t, LCID, DISPID*) override { return E_NOTIMPL; }
        HRESULT Invoke(DISPID, const IID&, LCID, uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*, uint32_t*) override
        {
            return E_NOTIMPL;
        }
    };
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(Port->QueryInterface(IConnectionPointContainer::Iid, container.ReceiveVoid()), S_OK);
    ComPtr<IConnectionPoint> point;
    // Asking for the port's own interface must fail, because only the event interface is a source
    // of events.
    EXPECT_EQ(container->FindConnectionPoint(IBrnExtensionPort::Iid, point.Receive()), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(container->FindConnectionPoint(IBrnExtensionPortEvents::Iid, point.Receive()), S_OK);
    ComPtr<IUnknown> first(new TSink);
    ComPtr<IUnknown> second(new TSink);
    uint32_t cookie = 0;
    uint32_t other = 0;
    ASSERT_EQ(point->Advise(first.Get(), &cookie), S_OK);
    // The limit is one sink at a time, not one for good: once the first cookie is given back, the
    // same second sink is accepted.
    EXPECT_EQ(point->Advise(second.Get(), &other), CONNECT_E_ADVISELIMIT);
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    EXPECT_EQ(point->Advise(second.Get(), &other), S_OK);
    EXPECT_EQ(point->Unadvise(other), S_OK);
}

// The class is served from the class-object table while it is registered.
TEST_F(ExtensionPort, TheClassIsServedWhileRegistered)
{
    ComPtr<IBrnExtensionPort> port;
    // Expects the class to be unknown at the start, so a test that registers it has to revoke it
    // before it ends.
    EXPECT_NE(CoCreateInstance(CLASS_BrnExtensionPort, &port), S_OK);
    RegisterExtensionPortClass();
    RegisterExtensionPortClass(); // once only
    ASSERT_EQ(CoCreateInstance(CLASS_BrnExtensionPort, &port), S_OK);
    int32_t v = -1;
    EXPECT_EQ(port->IsDocDirty(&v), S_OK);
    // The 2 comes from this fixture's fake, which shows that an instance made by class id uses the
    // same global host as Port.
    EXPECT_EQ(v, 2);
    // One revoke is enough after two registrations, so the calls are not counted.
    RevokeExtensionPortClass();
    ComPtr<IBrnExtensionPort> after;
    EXPECT_NE(CoCreateInstance(CLASS_BrnExtensionPort, &after), S_OK);
}

// A real extension in the program's Extensions/ folder, registered through
// its own entry, gets the port by class id and swaps the status text.
TEST_F(ExtensionPort, AnExtensionReachesThePortByClassId)
{
    QTemporaryDir program;
    // The folder has to exist before the copy, as QFile::copy does not create directories.
    QDir(program.path()).mkpath(QStringLiteral("Extensions"));
    const QString library = program.filePath(QStringLiteral("Extensions/PortProbe.so"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(OV_PORT_PROBE_MODULE), library));
    // Set before the library is registered, so the temporary folder counts as the program's folder
    // from then on. Declared after the folder, it also goes out of scope first.
    const TScopedEnv programDir("ORVANTA_PROGRAM_DIR", QFile::encodeName(program.path()));
    ASSERT_EQ(CoRegisterServer(library), S_OK);
    RegisterExtensionPortClass();

    ComPtr<IDispatch> probe = CreateOleObject(u"OrvantaTest.PortProbe");
    ASSERT_TRUE(probe);
    // The answer is the status from before the swap, which has passed from the host through the
    // port and the extension back to the test.
    EXPECT_EQ(DispCall(probe.Get(), u"SwapStatusText", {QStringLiteral("Extension at work")}).ToString(),
              QStringLiteral("Ready"));
    // Guards the next line, since back() on an empty vector is undefined.
    ASSERT_FALSE(Host.Calls.empty());
    EXPECT_EQ(Host.Calls.back(), (TCall{'V', evSetStatusText, false, QStringLiteral("Extension at work"), {}, 0, -1}));

    // The object's code lives in the library, so it is released before the class and the library
    // are taken out of use.
    probe.Reset();
    RevokeExtensionPortClass();
    CoUnregisterServer(library);
}

} // namespace

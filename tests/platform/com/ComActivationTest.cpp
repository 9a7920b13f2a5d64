// The component layer through a real library: activation by class id, calls by
// table and by name, errors, reference counts and the folder rule.

#include "tests/platform/com/OvComTestIntf.h"

#include "platform/com/ComRuntime.h"
#include "platform/com/ComServer.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <dlfcn.h>

#include <thread>

namespace {

// A program folder with the test library in Extensions/ and a copy of it in a
// folder beside it, where nothing may be loaded from.
class TProgramFolder
{
public:
    TProgramFolder()
    {
        QDir root(m_dir.path());
        root.mkpath(QStringLiteral("Extensions"));
        root.mkpath(QStringLiteral("Elsewhere"));
        QFile::copy(QStringLiteral(OV_COM_TEST_MODULE), Extension());
        QFile::copy(QStringLiteral(OV_COM_TEST_MODULE), Outside());
        QFile::link(Outside(), root.filePath(QStringLiteral("Extensions/Link.so")));
        qputenv("ORVANTA_PROGRAM_DIR", QFile::encodeName(m_dir.path()));
    }
    ~TProgramFolder() { qunsetenv("ORVANTA_PROGRAM_DIR"); }

    QString Root() const { return m_dir.path(); }
    QString Extension() const { return m_dir.filePath(QStringLiteral("Extensions/OvComTest.so")); }
    QString Outside() const { return m_dir.filePath(QStringLiteral("Elsewhere/OvComTest.so")); }

private:
    QTemporaryDir m_dir;
};

bool IsLoaded(const QString& path)
{
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

HRESULT LibraryCanUnloadNow(const QString& path)
{
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return E_FAIL;
    auto canUnload = reinterpret_cast<TDllCanUnloadNow>(dlsym(handle, "DllCanUnloadNow"));
    const HRESULT hr = canUnload ? canUnload() : E_FAIL;
    dlclose(handle);
    return hr;
}

// The object the program serves from its class-object table.
class THost final : public TComObject<IOvComTestHost>
{
public:
    HRESULT Echo(BSTR text, BSTR* Value) override
    {
        return SafeCall([&] { *Value = BstrFromQString(QString(QStringLiteral("host: ") + BstrToQString(text))); });
    }
};

class ComActivation : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = new TProgramFolder;
        ASSERT_EQ(CoRegisterServer(s_folder->Extension()), S_OK);
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }

    ComPtr<IOvComTest> Create()
    {
        ComPtr<IOvComTest> object;
        EXPECT_EQ(CoCreateInstance(CLSID_OvComTest, &object), S_OK);
        return object;
    }

    static TProgramFolder* s_folder;
};

TProgramFolder* ComActivation::s_folder = nullptr;

// A library works on the program's settings through the one registry store of
// the process: what either side writes, the other reads at once, with no file
// to reload in between.
TEST_F(ComActivation, TheLibrarySharesTheProcessRegistry)
{
    ComPtr<IOvComTest> object = Create();
    ASSERT_TRUE(object);
    uint64_t address = 0;
    EXPECT_EQ(object->RegistryStoreAddress(&address), S_OK);
    EXPECT_EQ(address, reinterpret_cast<uintptr_t>(&TRegistryStore::Process()));

    const TBstr key(u"Software\\Orvanta\\ComTest");
    // Inside one batch the process's store writes nothing to the file, so the
    // value can only come through the store itself.
    TRegistryStore::TBatch batch(TRegistryStore::Process(), HKEY_CURRENT_USER);
    EXPECT_EQ(object->WriteSetting(key, TBstr(u"FromLibrary"), TBstr(u"one")), S_OK);
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("Software\\Orvanta\\ComTest"), false));
    EXPECT_EQ(registry.ReadString(QStringLiteral("FromLibrary")), std::optional<QString>(QStringLiteral("one")));
    EXPECT_TRUE(registry.WriteString(QStringLiteral("FromProgram"), QStringLiteral("two")));
    TBstr read;
    EXPECT_EQ(object->ReadSetting(key, TBstr(u"FromProgram"), read.Receive()), S_OK);
    EXPECT_EQ(read.ToQString(), QStringLiteral("two"));
    EXPECT_TRUE(batch.End());
    EXPECT_EQ(TRegistryStore().ReadValue(HKEY_CURRENT_USER, {"Software", "Orvanta", "ComTest"}, "FromLibrary"),
              std::optional<TRegValueData>(TRegValueData::String(QStringLiteral("one"))));
}

TEST_F(ComActivation, CreatesByClassIdAndCallsThroughTheTable)
{
    ComPtr<IOvComTest> object = Create();
    ASSERT_TRUE(object);
    int32_t sum = 0;
    EXPECT_EQ(object->Add(2, 40, &sum), S_OK);
    EXPECT_EQ(sum, 42);

    // [in, out] string: the callee frees what it gets and hands back its own.
    TBstr greeting(u"old");
    int32_t length = 0;
    EXPECT_EQ(object->Greet(TBstr(u"Ada"), -1, greeting.InOut(), &length), S_OK);
    EXPECT_EQ(greeting.ToQString(), QStringLiteral("HELLO, ADA / old"));
    EXPECT_EQ(length, 3);

    // The same object through its ProgID, as an outside extension is created.
    ComPtr<IDispatch> byProgId = CreateOleObject(u"ovcomtest.object");
    EXPECT_EQ(DispCall(byProgId.Get(), u"Add", {TVariant(1), TVariant(2)}).ToInt(), 3);
}

TEST_F(ComActivation, CallsByNameAndByIdMatchTheTable)
{
    ComPtr<IDispatch> object = Create().As<IDispatch>();
    ASSERT_TRUE(object);
    EXPECT_EQ(DispGetId(object.Get(), u"greet"), 202);
    EXPECT_EQ(DispCall(object.Get(), u"ADD", {TVariant(20), TVariant(22)}).ToInt(), 42);
    EXPECT_EQ(DispInvoke(object.Get(), 201, DISPATCH_METHOD, {TVariant(1), TVariant(-1)}).ToInt(), 0);

    // By reference, both as a string reference and as a variant holding one;
    // a boolean true arrives as -1.
    TBstr greeting(u"first");
    TVariant length = DispCall(object.Get(), u"Greet", {TVariant(u"Bo"), TVariant(true), TVariant::Ref(greeting.InOut())});
    EXPECT_EQ(greeting.ToQString(), QStringLiteral("HELLO, BO / first"));
    EXPECT_EQ(length.ToInt(), 2);
    TVariant held(QStringLiteral("second"));
    DispCall(object.Get(), u"Greet", {TVariant(u"Bo"), TVariant(false), TVariant::Ref(held.Get())});
    EXPECT_EQ(held.ToString(), QStringLiteral("Hello, Bo / second"));

    // The [out, retval] passed by reference as well: then nothing is the result.
    int32_t lengthOut = 0;
    TBstr third(u"third");
    TVariant none = DispCall(object.Get(), u"Greet",
                             {TVariant(u"Cy"), TVariant(false), TVariant::Ref(third.InOut()), TVariant::Ref(&lengthOut)});
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(lengthOut, 2);

    TVariant reversed = DispCall(object.Get(), u"Reverse", {TVariant::FromBytes(QByteArray("abc"))});
    EXPECT_EQ(reversed.ToBytes(), QByteArray("cba"));

    // A property, read and written by name and by id.
    DispSetProperty(object.Get(), 207, TVariant(7));
    EXPECT_EQ(DispGetProperty(object.Get(), u"level").ToInt(), 7);

    struct Case
    {
        const char16_t* Name;
        QList<TVariant> Arguments;
        HRESULT Code;
    };
    const Case failures[] = {
        {u"Add", {TVariant(1)}, DISP_E_BADPARAMCOUNT},
        {u"Add", {TVariant(1), TVariant(2), TVariant(3), TVariant(4)}, DISP_E_BADPARAMCOUNT},
        {u"Add", {TVariant(u"1"), TVariant(2)}, DISP_E_TYPEMISMATCH},
        {u"Reverse", {TVariant(5)}, E_INVALIDARG},
        {u"NoSuchMethod", {}, DISP_E_UNKNOWNNAME},
    };
    for (const Case& c : failures) {
        try {
            DispCall(object.Get(), QStringView(c.Name), c.Arguments);
            ADD_FAILURE() << "no failure for " << QString::fromUtf16(c.Name).toStdString();
        } catch (const EOleSysError& e) {
            EXPECT_EQ(e.ErrorCode(), c.Code) << QString::fromUtf16(c.Name).toStdString();
        }
    }
}

TEST_F(ComActivation, AnExceptionInAMethodArrivesAsAnErrorWithItsMessage)
{
    ComPtr<IOvComTest> object = Create();
    const HRESULT codes[] = {0, E_ACCESSDENIED};
    for (HRESULT code : codes) {
        const HRESULT expected = code ? code : E_UNEXPECTED;
        // Through the table: the result code and the error record.
        EXPECT_EQ(object->Fail(TBstr(u"it broke"), code), expected);
        try {
            OleCheck(expected);
            ADD_FAILURE();
        } catch (const EOleSysError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("it broke"));
        }
        // By name: the same, through the exception record of Invoke.
        try {
            DispCall(object.As<IDispatch>().Get(), u"Fail", {TVariant(u"named break"), TVariant(int32_t(code))});
            ADD_FAILURE();
        } catch (const EOleSysError& e) {
            EXPECT_EQ(e.ErrorCode(), expected);
            EXPECT_EQ(e.Message(), QStringLiteral("named break"));
        }
    }
}

TEST_F(ComActivation, ReferenceCountsReturnToZero)
{
    const QString file = QFileInfo(s_folder->Extension()).canonicalFilePath();
    ComPtr<IOvComTest> object = Create();
    ASSERT_TRUE(object);
    EXPECT_EQ(LibraryCanUnloadNow(file), S_FALSE);

    ComPtr<IDispatch> dispatch = object.As<IDispatch>();
    ComPtr<IConnectionPointContainer> container = object.As<IConnectionPointContainer>();
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(IOvComTestEvents::Iid, point.Receive()), S_OK);
    // The point shares its object's count: 4 references now, one more for AddRef.
    EXPECT_EQ(object->AddRef(), 5u);
    EXPECT_EQ(object->Release(), 4u);

    // A sink must speak the event interface to be accepted.
    ComPtr<IOvComTestHost> host = MakeComObject<THost, IOvComTestHost>();
    uint32_t cookie = 0;
    EXPECT_EQ(point->Advise(host.Get(), &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(point->Unadvise(1), CONNECT_E_NOCONNECTION);

    point.Reset();
    container.Reset();
    dispatch.Reset();
    EXPECT_EQ(object.Detach()->Release(), 0u);
    EXPECT_EQ(LibraryCanUnloadNow(file), S_OK);

    // A locked server stays loaded without objects.
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(CLSID_OvComTest, CLSCTX_ALL, nullptr, IClassFactory::Iid, factory.ReceiveVoid()), S_OK);
    factory->LockServer(1);
    EXPECT_EQ(LibraryCanUnloadNow(file), S_FALSE);
    factory->LockServer(0);
    EXPECT_EQ(LibraryCanUnloadNow(file), S_OK);
}

TEST_F(ComActivation, TheProgramsClassTableIsSharedWithTheLibrary)
{
    ComPtr<IOvComTest> object = Create();
    ComPtr<IClassFactory> factory;
    factory.Attach(OvNewClassFactory<THost>());
    factory->AddRef();
    uint32_t cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_OvComTestHost, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
    EXPECT_EQ(CoRegisterClassObject(CLSID_OvComTestHost, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              CO_E_OBJISREG);

    TBstr answer;
    EXPECT_EQ(object->AskHost(TBstr(u"ping"), answer.Receive()), S_OK);
    EXPECT_EQ(answer.ToQString(), QStringLiteral("host: ping"));

    ASSERT_EQ(CoRevokeClassObject(cookie), S_OK);
    EXPECT_EQ(object->AskHost(TBstr(u"ping"), answer.Receive()), REGDB_E_CLASSNOTREG);
    QString message;
    ASSERT_TRUE(ComTakeErrorInfo(REGDB_E_CLASSNOTREG, &message));
    EXPECT_TRUE(message.contains(GuidToString(CLSID_OvComTestHost))) << message.toStdString();
}

TEST_F(ComActivation, ObjectsAnswerOnlyTheirOwnThread)
{
    ComPtr<IOvComTest> object = Create();
    int32_t sum = 0;
    HRESULT hr = S_OK;
    std::thread([&] { hr = object->Add(1, 1, &sum); }).join();
    EXPECT_EQ(hr, RPC_E_WRONG_THREAD);
}

TEST_F(ComActivation, LibrariesOutsideTheExtensionsFolderAreRefused)
{
    const QString root = s_folder->Root();
    struct Case
    {
        const char* Why;
        QString Path;
        HRESULT Code;
    };
    const Case cases[] = {
        {"outside", s_folder->Outside(), E_ACCESSDENIED},
        {"climbs out", root + QStringLiteral("/Extensions/../Elsewhere/OvComTest.so"), E_ACCESSDENIED},
        {"link leading out", root + QStringLiteral("/Extensions/Link.so"), E_ACCESSDENIED},
        {"relative", QStringLiteral("Extensions/OvComTest.so"), E_ACCESSDENIED},
        {"missing", root + QStringLiteral("/Extensions/Missing.so"), CO_E_DLLNOTFOUND},
    };
    uint32_t n = 0;
    for (const Case& c : cases) {
        CLSID clsid = OvGuid("{6B1E2C40-3D7A-4F0B-9E55-1C2D3E4F5B00}");
        clsid.Data1 += ++n;
        ASSERT_EQ(CoClassStore()->Register({clsid, {}, {}, c.Path, QStringLiteral("Apartment")}), S_OK);
        ComPtr<IUnknown> object;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::Iid, object.ReceiveVoid()), c.Code) << c.Why;
        QString message;
        EXPECT_TRUE(ComTakeErrorInfo(c.Code, &message)) << c.Why;
        EXPECT_FALSE(object) << c.Why;
        CoClassStore()->Unregister(clsid);
    }
    EXPECT_FALSE(IsLoaded(s_folder->Outside()));

    // Registering runs the library's code, so it is held to the same folders.
    EXPECT_EQ(CoRegisterServer(s_folder->Outside()), E_ACCESSDENIED);
    EXPECT_FALSE(IsLoaded(s_folder->Outside()));

    ComPtr<IUnknown> unknown;
    EXPECT_EQ(CoCreateInstance(OvGuid("{00000000-1111-2222-3333-444444444444}"), nullptr, CLSCTX_ALL, IUnknown::Iid,
                               unknown.ReceiveVoid()),
              REGDB_E_CLASSNOTREG);
}

// Last: the shutdown entry runs once, however often the program asks.
TEST_F(ComActivation, ShutdownRunsEachLibraryOnce)
{
    ComPtr<IOvComTest> object = Create();
    CoShutdownLibraries();
    CoShutdownLibraries();
    int32_t calls = 0;
    EXPECT_EQ(object->ShutdownCalls(&calls), S_OK);
    EXPECT_EQ(calls, 1);
}

} // namespace

// Registered classes kept in classes.reg: what one run registers the next run
// finds, and what the file says by hand is held to the same rules.

#include "tests/platform/com/OvComTestIntf.h"

#include "platform/com/ComClassStore.h"
#include "platform/com/ComRuntime.h"
#include "platform/registry/RegistryStore.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <dlfcn.h>

namespace {

constexpr CLSID kOtherClass = OvGuid("{6B1E2C40-3D7A-4F0B-9E55-1C2D3E4F5C00}");

bool IsModuleLoaded(const QString& path)
{
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// Each test has its own config folder (and so its own classes.reg); the
// program folder, with the test library in Extensions/ and a copy of it
// beside, is shared by the suite, as a library stays loaded once it is.
class ComClassStore : public TempFoldersTest
{
protected:
    static void SetUpTestSuite()
    {
        s_program = new QTemporaryDir;
        QDir root(s_program->path());
        root.mkpath(QStringLiteral("Extensions"));
        root.mkpath(QStringLiteral("Elsewhere"));
        QFile::copy(QStringLiteral(OV_COM_TEST_MODULE), Extension());
        QFile::copy(QStringLiteral(OV_COM_TEST_MODULE), Outside());
    }
    static void TearDownTestSuite()
    {
        delete s_program;
        s_program = nullptr;
    }

    void SetUp() override
    {
        m_oldProgramDir = qgetenv("ORVANTA_PROGRAM_DIR");
        qputenv("ORVANTA_PROGRAM_DIR", QFile::encodeName(s_program->path()));
        m_oldStore = CoClassStore();
    }
    void TearDown() override
    {
        CoSetClassStore(m_oldStore);
        if (m_oldProgramDir.isEmpty())
            qunsetenv("ORVANTA_PROGRAM_DIR");
        else
            qputenv("ORVANTA_PROGRAM_DIR", m_oldProgramDir);
    }

    static QString Extension() { return s_program->filePath(QStringLiteral("Extensions/OvComTest.so")); }
    static QString Outside() { return s_program->filePath(QStringLiteral("Elsewhere/OvComTest.so")); }
    QString ClassesFile() const { return Folders().ConfigDir() + QStringLiteral("classes.reg"); }

    // A run of the program: a registry store of its own on the config folder,
    // and the class store over it put in for activation.
    std::shared_ptr<TRegistryClassStore> NewRun()
    {
        m_runs.push_back(std::make_unique<TRegistryStore>(Folders().ConfigDir()));
        auto store = std::make_shared<TRegistryClassStore>(m_runs.back().get());
        CoSetClassStore(store);
        return store;
    }
    TRegistryStore& Registry() { return *m_runs.back(); }

    void WriteClassesFile(const QString& text)
    {
        QDir().mkpath(Folders().ConfigDir());
        QFile file(ClassesFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

    static HRESULT Activate(const CLSID& clsid, QString* message = nullptr)
    {
        ComPtr<IUnknown> object;
        const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::Iid, object.ReceiveVoid());
        if (FAILED(hr) && message)
            ComTakeErrorInfo(hr, message);
        return hr;
    }

    static QTemporaryDir* s_program;

private:
    QByteArray m_oldProgramDir;
    std::shared_ptr<IComClassStore> m_oldStore;
    std::vector<std::unique_ptr<TRegistryStore>> m_runs;
};

QTemporaryDir* ComClassStore::s_program = nullptr;

TEST_F(ComClassStore, ARegisteredClassIsFoundInTheNextRunAndUnregisteringRemovesIt)
{
    NewRun();
    ASSERT_EQ(CoRegisterServer(Extension()), S_OK);

    // The next run finds it, kept the way the Windows registry keeps a class.
    std::shared_ptr<TRegistryClassStore> store = NewRun();
    const QString id = GuidToString(CLSID_OvComTest);
    const QString library = QFileInfo(Extension()).canonicalFilePath();
    EXPECT_EQ(Registry().ReadValue(HKEY_CLASSES_ROOT, {"CLSID", id, "InprocServer32"}, QString()),
              std::optional(TRegValueData::String(library)));
    EXPECT_EQ(Registry().ReadValue(HKEY_CLASSES_ROOT, {"OvComTest.Object", "CLSID"}, QString()),
              std::optional(TRegValueData::String(id)));
    const std::optional<TComClassEntry> entry = store->FindClass(CLSID_OvComTest);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->LibraryPath, library);
    EXPECT_EQ(entry->ProgId, QStringLiteral("OvComTest.Object"));
    EXPECT_EQ(entry->Description, QStringLiteral("Component layer test object"));
    EXPECT_EQ(entry->ThreadingModel, QStringLiteral("Apartment"));

    ComPtr<IOvComTest> object;
    ASSERT_EQ(CoCreateInstance(CLSID_OvComTest, &object), S_OK);
    int32_t sum = 0;
    EXPECT_EQ(object->Add(40, 2, &sum), S_OK);
    EXPECT_EQ(sum, 42);
    object.Reset();
    EXPECT_EQ(DispCall(CreateOleObject(u"ovcomtest.object").Get(), u"Add", {TVariant(1), TVariant(2)}).ToInt(), 3);

    // A file type that shares the ProgID's key, and other keys of the root,
    // stay when the class goes.
    ASSERT_TRUE(Registry().WriteValue(HKEY_CLASSES_ROOT, {"OvComTest.Object", "shell", "open", "command"}, QString(),
                                      TRegValueData::String(QStringLiteral("orvanta \"%1\""))));
    ASSERT_TRUE(Registry().WriteValue(HKEY_CLASSES_ROOT, {".ovt"}, QString(),
                                      TRegValueData::String(QStringLiteral("OvComTest.Object"))));
    ASSERT_EQ(CoUnregisterServer(Extension()), S_OK);

    store = NewRun();
    EXPECT_FALSE(store->FindClass(CLSID_OvComTest));
    EXPECT_FALSE(store->FindProgId(u"OvComTest.Object"));
    EXPECT_FALSE(Registry().KeyExists(HKEY_CLASSES_ROOT, {"CLSID", id}));
    EXPECT_FALSE(Registry().KeyExists(HKEY_CLASSES_ROOT, {"OvComTest.Object", "CLSID"}));
    EXPECT_TRUE(Registry().KeyExists(HKEY_CLASSES_ROOT, {"OvComTest.Object", "shell", "open", "command"}));
    EXPECT_TRUE(Registry().KeyExists(HKEY_CLASSES_ROOT, {".ovt"}));
    EXPECT_EQ(Activate(CLSID_OvComTest), REGDB_E_CLASSNOTREG);
    EXPECT_TRUE(store->Problems().isEmpty()) << store->Problems().join(u'\n').toStdString();
}

TEST_F(ComClassStore, RegisteringChecksTheProgIdAndMovesItWithTheClass)
{
    std::shared_ptr<TRegistryClassStore> store = NewRun();
    const QString library = QFileInfo(Extension()).canonicalFilePath();
    ASSERT_EQ(store->Register({kOtherClass, QStringLiteral("Ov.Old"), {}, library, {}}), S_OK);
    ASSERT_EQ(store->Register({kOtherClass, QStringLiteral("Ov.New"), {}, library, {}}), S_OK);
    store = NewRun();
    EXPECT_FALSE(store->FindProgId(u"Ov.Old"));
    EXPECT_FALSE(Registry().KeyExists(HKEY_CLASSES_ROOT, {"Ov.Old"}));
    EXPECT_EQ(store->FindProgId(u"OV.NEW"), std::optional(kOtherClass));

    // A ProgID becomes a key of the classes root: only a single plain name will do,
    // for a registration and for a look-up alike.
    const QString notNames[] = {QStringLiteral("Ov\\New"), QStringLiteral(".txt"), QStringLiteral("clsid"),
                                QStringLiteral("Ov\nNew")};
    for (const QString& name : notNames) {
        EXPECT_EQ(store->Register({kOtherClass, name, {}, library, {}}), E_INVALIDARG) << name.toStdString();
        EXPECT_FALSE(store->FindProgId(name)) << name.toStdString();
    }
    EXPECT_EQ(store->Register({kOtherClass, {}, {}, QString(), {}}), E_INVALIDARG);
    const std::optional<TComClassEntry> kept = NewRun()->FindClass(kOtherClass);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->ProgId, QStringLiteral("Ov.New"));
}

TEST_F(ComClassStore, ARegistrationThatCannotBeWrittenSaysSo)
{
    // A folder stands where classes.reg would be.
    ASSERT_TRUE(QDir().mkpath(ClassesFile()));
    NewRun();
    EXPECT_EQ(CoRegisterServer(Extension()), E_FAIL);
    QString message;
    ASSERT_TRUE(ComTakeErrorInfo(E_FAIL, &message));
    EXPECT_TRUE(message.contains(GuidToString(CLSID_OvComTest)) && message.contains(ClassesFile()))
        << message.toStdString();
    EXPECT_TRUE(QFileInfo(ClassesFile()).isDir());
    EXPECT_EQ(Activate(CLSID_OvComTest), REGDB_E_CLASSNOTREG);
}

// classes.reg is a file anyone can edit: a library it names outside
// Extensions/ is never loaded, however the path is written.
TEST_F(ComClassStore, AHandEditedLibraryOutsideTheExtensionsFolderIsRefused)
{
    const QString root = s_program->path();
    const QString paths[] = {Outside(), root + QStringLiteral("/Extensions/../Elsewhere/OvComTest.so"),
                             QStringLiteral("Elsewhere/OvComTest.so")};
    for (const QString& path : paths) {
        WriteClassesFile(QStringLiteral("[CLSID\\%1\\InprocServer32]\n@=\"%2\"\n[OvComTest.Object\\CLSID]\n@=\"%1\"\n")
                             .arg(GuidToString(CLSID_OvComTest), path));
        NewRun();
        QString message;
        EXPECT_EQ(Activate(CLSID_OvComTest, &message), E_ACCESSDENIED) << path.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("outside the folder"))) << message.toStdString();
        try {
            CreateOleObject(u"OvComTest.Object");
            ADD_FAILURE() << path.toStdString();
        } catch (const EOleSysError& e) {
            EXPECT_EQ(e.ErrorCode(), E_ACCESSDENIED);
        }
    }
    EXPECT_FALSE(IsModuleLoaded(Outside()));
}

TEST_F(ComClassStore, AMalformedEntryIsIgnoredWithAMessageAndNothingElseIsLost)
{
    const CLSID numberLibrary = OvGuid("{6B1E2C40-3D7A-4F0B-9E55-1C2D3E4F5C01}");
    const CLSID noLibrary = OvGuid("{6B1E2C40-3D7A-4F0B-9E55-1C2D3E4F5C02}");
    const CLSID expandLibrary = OvGuid("{6B1E2C40-3D7A-4F0B-9E55-1C2D3E4F5C03}");
    const QString good = QFileInfo(Extension()).canonicalFilePath();
    // Key names in another case than the program writes them, as a person might.
    WriteClassesFile(QStringLiteral("; edited by hand\n"
                                    "[.ovt]\n@=\"OvComTest.Object\"\n"
                                    "[clsid\\%1]\n@=\"Numbers\"\n[clsid\\%1\\inprocserver32]\n@=dword:00000001\n"
                                    "[CLSID\\%2\\InprocServer32]\n\"ThreadingModel\"=\"Apartment\"\n"
                                    "[CLSID\\%3\\InprocServer32]\n@=expand:\"%HOME%/OvComTest.so\"\n"
                                    "this line is no registry line\n"
                                    "[CLSID\\%4\\InprocServer32]\n@=\"%5\"\n"
                                    "[OvComTest.Object\\CLSID]\n@=\"%4\"\n"
                                    "[Ov.Broken\\CLSID]\n@=\"not a class id\"\n")
                         .arg(GuidToString(numberLibrary), GuidToString(noLibrary), GuidToString(expandLibrary),
                              GuidToString(CLSID_OvComTest), good));
    std::shared_ptr<TRegistryClassStore> store = NewRun();

    // The sound entry works, by class id and by name.
    EXPECT_EQ(Activate(CLSID_OvComTest), S_OK);
    EXPECT_NO_THROW(CreateOleObject(u"OvComTest.Object"));

    struct Case
    {
        CLSID Clsid;
        const char* Says;
    };
    const Case damaged[] = {{numberLibrary, "is a number"}, {noLibrary, "is missing"}, {expandLibrary, "expandable"}};
    for (const Case& c : damaged) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            QString message;
            EXPECT_EQ(Activate(c.Clsid, &message), REGDB_E_CLASSNOTREG);
            EXPECT_TRUE(message.contains(GuidToString(c.Clsid)) && message.contains(ClassesFile()) &&
                        message.contains(QStringLiteral("InprocServer32")) && message.contains(QLatin1String(c.Says)))
                << message.toStdString();
        }
    }
    CLSID clsid;
    EXPECT_EQ(CLSIDFromProgID(u"Ov.Broken", &clsid), CO_E_CLASSSTRING);
    QString message;
    ASSERT_TRUE(ComTakeErrorInfo(CO_E_CLASSSTRING, &message));
    EXPECT_TRUE(message.contains(QStringLiteral("\"not a class id\""))) << message.toStdString();
    // Each damaged entry is told once, however often it is asked for.
    EXPECT_EQ(store->Problems().size(), 4) << store->Problems().join(u'\n').toStdString();

    // A registration rewrites the file: the damaged entries are still in it as
    // they were, and the line that could not be read is kept in a copy.
    ASSERT_EQ(store->Register({kOtherClass, QStringLiteral("Ov.Other"), {}, good, {}}), S_OK);
    TRegistryStore next(Folders().ConfigDir());
    EXPECT_EQ(next.ReadValue(HKEY_CLASSES_ROOT, {"CLSID", GuidToString(numberLibrary), "InprocServer32"}, QString()),
              std::optional(TRegValueData::Integer(1)));
    EXPECT_EQ(next.ReadValue(HKEY_CLASSES_ROOT, {"CLSID", GuidToString(numberLibrary)}, QString()),
              std::optional(TRegValueData::String(QStringLiteral("Numbers"))));
    EXPECT_TRUE(next.ValueNames(HKEY_CLASSES_ROOT, {"CLSID", GuidToString(noLibrary), "InprocServer32"}));
    EXPECT_EQ(next.ReadValue(HKEY_CLASSES_ROOT, {"Ov.Broken", "CLSID"}, QString()),
              std::optional(TRegValueData::String(QStringLiteral("not a class id"))));
    EXPECT_EQ(next.ReadValue(HKEY_CLASSES_ROOT, {".ovt"}, QString()),
              std::optional(TRegValueData::String(QStringLiteral("OvComTest.Object"))));
    QFile copy(ClassesFile() + QStringLiteral(".broken"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copy.readAll().contains("this line is no registry line"));
    EXPECT_TRUE(TRegistryClassStore(&next).FindClass(CLSID_OvComTest));
    EXPECT_TRUE(TRegistryClassStore(&next).FindClass(kOtherClass));
}

} // namespace

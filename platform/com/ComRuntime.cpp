/*
 * Finds the class factory for a class id, creates objects through it and keeps the libraries that
 * serve them. CoGetClassObject asks the table of registered class objects first, then the fixed
 * list of system classes, then the class store, and the last two lead through GetFromLibrary to a
 * loaded library. Class objects, store and libraries each have a lock of their own. Failures found
 * here go through Fail, which leaves a message in the thread's error record for OleCheck. The
 * OvServer functions at the end are the counterpart that a library's own entry points can use.
 */
#include "platform/com/ComRuntime.h"

#include "platform/com/ComServer.h"
#include "platform/paths/OvPaths.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <vector>

namespace {

// The program's own libraries, found by class id in System/.
struct TSystemClass
{
    CLSID Clsid;
    const char16_t* Library;
};

// Searched before the class store, so a store entry with one of these ids does not redirect the
// class to another library.
constexpr TSystemClass kSystemClasses[] = {
    {OvGuid("{CEC9C012-A5DF-4808-82FA-C04607A2A9BB}"), u"brnTools"}, // brnToolsObj
    {OvGuid("{C0F13D49-E18D-41E4-BFF6-20143FA60B7A}"), u"brnGUI"}, // CoGUI
    {OvGuid("{CE30F551-A9F1-4DEB-8654-ADE690DB1CC0}"), u"brnSyntaxEdit"}, // SyntaxEdit
};

// The class-object table.
struct TClassObject
{
    // The key that CoRevokeClassObject looks for.
    uint32_t Cookie;
    CLSID Clsid;
    // Keeps the factory alive until its registration is revoked.
    ComPtr<IUnknown> Factory;
};

std::mutex g_classObjectsLock;
std::vector<TClassObject> g_classObjects;
// Guarded by g_classObjectsLock, like the table.
uint32_t g_nextCookie = 1;

// Classes registered for this run only, until the program puts in its store.
class TMemoryClassStore final : public IComClassStore
{
public:
    // Returns a copy, which stays valid after the lock is released and the map changes.
    std::optional<TComClassEntry> FindClass(const CLSID& clsid) const override
    {
        std::lock_guard lock(m_lock);
        const auto it = m_entries.find(clsid);
        if (it == m_entries.end())
            return std::nullopt;
        return it->second;
    }
    std::optional<CLSID> FindProgId(QStringView progId) const override
    {
        std::lock_guard lock(m_lock);
        // Entries without a ProgId are skipped, so an empty progId finds nothing. If two classes
        // share a ProgId, the one with the lower class id wins, because the map is ordered by it.
        for (const auto& [clsid, entry] : m_entries)
            if (!entry.ProgId.isEmpty() && progId.compare(entry.ProgId, Qt::CaseInsensitive) == 0)
                return clsid;
        return std::nullopt;
    }
    HRESULT Register(const TComClassEntry& entry) override
    {
        std::lock_guard lock(m_lock);
        // Registering a class again replaces its entry.
        m_entries[entry.Clsid] = entry;
        return S_OK;
    }
    HRESULT Unregister(const CLSID& clsid) override
    {
        std::lock_guard lock(m_lock);
        // Removing an unknown class is no error.
        m_entries.erase(clsid);
        return S_OK;
    }

private:
    mutable std::mutex m_lock;
    std::map<CLSID, TComClassEntry> m_entries;
};

// Guards the pointer, not the store behind it; TMemoryClassStore locks its own map.
std::mutex g_storeLock;
std::shared_ptr<IComClassStore> g_store;

// A loaded library. Libraries stay mapped until the process ends (their Qt
// statics would not survive an unload), so a record lives as long as the table.
struct TLibrary
{
    QString Path;
    void* Handle = nullptr;
    // The entry points are null when the library does not export them, so they are tested before
    // use.
    TDllGetClassObject GetClassObject = nullptr;
    TDllRegisterServer RegisterServer = nullptr;
    TDllUnregisterServer UnregisterServer = nullptr;
    TOvDllShutdown Shutdown = nullptr;
    // Set by CoShutdownLibraries and cleared by GetFromLibrary when the library serves a class
    // again.
    bool ShutDown = false;
};

// Recursive: a library's static initialisers may create objects of their own.
std::recursive_mutex g_librariesLock;
// Held by pointer so that a TLibrary* handed out by LoadLibrary stays valid when the vector grows.
// Records are added and not removed.
std::vector<std::unique_ptr<TLibrary>> g_libraries;

// Records the message and gives the code back, so a caller can fail in one return statement.
HRESULT Fail(HRESULT hr, const QString& message)
{
    ComSetErrorInfo(hr, message);
    return hr;
}

QString CanonicalFolder(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // The closing slash makes the prefix test in FileInside stop at a folder boundary:
    // "/app/Extensions/" does not match "/app/ExtensionsOld/a.so". A folder that does not exist
    // gives an empty string, which FileInside skips.
    return canonical.isEmpty() ? QString() : canonical + u'/';
}

// The real file of path when it lies inside one of the folders; empty otherwise.
QString FileInside(const QString& path, std::initializer_list<QString> folders)
{
    // A relative path would depend on the current directory, so it is refused.
    if (path.isEmpty() || QDir::isRelativePath(path))
        return {};
    // Resolves links and ".." before the comparison: "/app/Extensions/../a.so" becomes "/app/a.so"
    // and fails the test. A missing file gives an empty path.
    const QString file = QFileInfo(path).canonicalFilePath();
    if (file.isEmpty())
        return {};
    for (const QString& folder : folders) {
        const QString root = CanonicalFolder(folder);
        if (!root.isEmpty() && file.startsWith(root))
            return file;
    }
    return {};
}

QString SystemFolder() { return OvProgramFolder() + QStringLiteral("System/"); }
QString ExtensionsFolder() { return OvProgramFolder() + QStringLiteral("Extensions/"); }

template <class F>
F Entry(void* handle, const char* name)
{
    return reinterpret_cast<F>(dlsym(handle, name));
}

// Loads the library at the real path file once.
HRESULT LoadLibrary(const QString& file, TLibrary** library)
{
    // Held across dlopen, so two threads that ask for the same file cannot both add a record for
    // it.
    std::lock_guard lock(g_librariesLock);
    // Records are matched by path text, so callers must pass the canonical path; another spelling
    // would get a second record for the same library.
    for (const auto& loaded : g_libraries)
        if (loaded->Path == file) {
            *library = loaded.get();
            return S_OK;
        }
    // Its own symbols stay its own (RTLD_LOCAL), and it is never unmapped.
    void* handle = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        // Read once into a variable, because dlerror clears the error it returns.
        const char* reason = dlerror();
        return Fail(CO_E_DLLNOTFOUND, QStringLiteral("The library %1 cannot be loaded: %2")
                                          .arg(file, QString::fromLocal8Bit(reason ? reason : "unknown error")));
    }
    auto loaded = std::make_unique<TLibrary>();
    loaded->Path = file;
    loaded->Handle = handle;
    // A missing entry point does not fail the load; whoever needs it reports the error.
    loaded->GetClassObject = Entry<TDllGetClassObject>(handle, "DllGetClassObject");
    loaded->RegisterServer = Entry<TDllRegisterServer>(handle, "DllRegisterServer");
    loaded->UnregisterServer = Entry<TDllUnregisterServer>(handle, "DllUnregisterServer");
    loaded->Shutdown = Entry<TOvDllShutdown>(handle, "OvDllShutdown");
    *library = loaded.get();
    g_libraries.push_back(std::move(loaded));
    return S_OK;
}

HRESULT GetFromLibrary(const QString& file, const CLSID& clsid, const IID& iid, void** object)
{
    TLibrary* library = nullptr;
    if (const HRESULT hr = LoadLibrary(file, &library); FAILED(hr))
        return hr;
    if (!library->GetClassObject)
        return Fail(CO_E_ERRORINDLL, QStringLiteral("The library %1 is not a component library.").arg(file));
    // Drops any older message, so that what is taken below comes from this call.
    ComClearErrorInfo();
    const HRESULT hr = library->GetClassObject(&clsid, &iid, object);
    if (FAILED(hr)) {
        QString message;
        // Taking the message empties the record, and Fail then stores it again under the same
        // code. The text made here is used when the library gave no message, as when
        // OvServerGetClassObject does not know the class.
        if (!ComTakeErrorInfo(hr, &message))
            message = QStringLiteral("The library %1 does not serve the class %2.").arg(file, GuidToString(clsid));
        return Fail(hr, message);
    }
    // A library asked again after its shutdown has made its services anew;
    // the next shutdown must free them too.
    library->ShutDown = false;
    return hr;
}

} // namespace

IComClassStore::~IComClassStore() = default;

void CoSetClassStore(std::shared_ptr<IComClassStore> store)
{
    // A null store is allowed: the next CoClassStore call then makes a new, empty memory store.
    std::lock_guard lock(g_storeLock);
    g_store = std::move(store);
}

std::shared_ptr<IComClassStore> CoClassStore()
{
    std::lock_guard lock(g_storeLock);
    if (!g_store)
        g_store = std::make_shared<TMemoryClassStore>();
    // The shared pointer keeps the store alive for a caller even if CoSetClassStore replaces it
    // meanwhile.
    return g_store;
}

HRESULT CoRegisterClassObject(const CLSID& clsid, IUnknown* factory, uint32_t, uint32_t, uint32_t* cookie)
{
    if (!factory || !cookie)
        return E_POINTER;
    std::lock_guard lock(g_classObjectsLock);
    // One factory per class: a second registration fails and leaves *cookie untouched.
    for (const TClassObject& entry : g_classObjects)
        if (entry.Clsid == clsid)
            return CO_E_OBJISREG;
    *cookie = g_nextCookie++;
    g_classObjects.push_back({*cookie, clsid, ComPtr<IUnknown>(factory)});
    return S_OK;
}

HRESULT CoRevokeClassObject(uint32_t cookie)
{
    // Declared before the lock so that it is destroyed after it. The last Release may run the
    // factory's destructor, and g_classObjectsLock is not recursive, so code there that used the
    // table would deadlock.
    ComPtr<IUnknown> factory; // released outside the lock
    std::lock_guard lock(g_classObjectsLock);
    for (auto it = g_classObjects.begin(); it != g_classObjects.end(); ++it)
        if (it->Cookie == cookie) {
            factory = std::move(it->Factory);
            g_classObjects.erase(it);
            return S_OK;
        }
    return E_INVALIDARG;
}

QString CoSystemLibraryPath(QStringView name)
{
    // For "brnTools" this gives System/brnTools.so below the program folder.
    return SystemFolder() + name + QStringLiteral(".so");
}

HRESULT CoGetClassObject(const CLSID& clsid, uint32_t, void*, const IID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;

    // Takes its own reference under the lock, so the factory outlives a revocation on another
    // thread. QueryInterface then runs without the lock and may itself use the table.
    ComPtr<IUnknown> served;
    {
        std::lock_guard lock(g_classObjectsLock);
        for (const TClassObject& entry : g_classObjects)
            if (entry.Clsid == clsid)
                served = entry.Factory;
    }
    if (served)
        return served->QueryInterface(iid, object);

    for (const TSystemClass& system : kSystemClasses)
        if (system.Clsid == clsid) {
            const QString path = CoSystemLibraryPath(QStringView(system.Library));
            if (!QFileInfo(path).isFile())
                return Fail(CO_E_DLLNOTFOUND, QStringLiteral("The library %1 cannot be found.").arg(path));
            // The canonical path is the key LoadLibrary compares.
            return GetFromLibrary(QFileInfo(path).canonicalFilePath(), clsid, iid, object);
        }

    ComClearErrorInfo();
    const std::optional<TComClassEntry> entry = CoClassStore()->FindClass(clsid);
    if (!entry) {
        // A store that found the entry damaged has said why.
        QString why;
        // The result is not needed: if the record is absent or has another code, why stays empty
        // and the message ends after the class id.
        ComTakeErrorInfo(REGDB_E_CLASSNOTREG, &why);
        return Fail(REGDB_E_CLASSNOTREG, QStringLiteral("Class not registered: %1").arg(GuidToString(clsid)) +
                                             (why.isEmpty() ? QString() : u' ' + why));
    }
    // Outside libraries are taken from the Extensions folder only, so that a
    // changed registration cannot make the program run code from anywhere else.
    const QString file = FileInside(entry->LibraryPath, {ExtensionsFolder()});
    if (file.isEmpty()) {
        // Tells a missing file from one in the wrong place. A relative path counts as the latter
        // and gives E_ACCESSDENIED.
        if (QDir::isAbsolutePath(entry->LibraryPath) && !QFileInfo::exists(entry->LibraryPath))
            return Fail(CO_E_DLLNOTFOUND, QStringLiteral("The library %1 cannot be found.").arg(entry->LibraryPath));
        return Fail(E_ACCESSDENIED, QStringLiteral("The library %1 lies outside the folder %2 and is not loaded.")
                                        .arg(entry->LibraryPath, ExtensionsFolder()));
    }
    return GetFromLibrary(file, clsid, iid, object);
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context, const IID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Aggregation is not supported, so an outer object is refused before any library is loaded.
    if (outer)
        return CLASS_E_NOAGGREGATION;
    ComPtr<IClassFactory> factory;
    if (const HRESULT hr = CoGetClassObject(clsid, context, nullptr, IClassFactory::Iid, factory.ReceiveVoid());
        FAILED(hr))
        return hr;
    // Finding the factory may have left a message in the record, which must not be taken for one
    // from CreateInstance.
    ComClearErrorInfo();
    const HRESULT hr = factory->CreateInstance(nullptr, iid, object);
    if (FAILED(hr)) {
        QString message;
        // Ensures a message even if the factory returned a bare code.
        if (!ComTakeErrorInfo(hr, &message))
            message = ComErrorText(hr);
        return Fail(hr, message);
    }
    return hr;
}

HRESULT CLSIDFromProgID(QStringView progId, CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    // Cleared first, so that a reason found below was left by the store during this lookup.
    ComClearErrorInfo();
    const std::optional<CLSID> found = CoClassStore()->FindProgId(progId);
    if (!found) {
        QString why;
        ComTakeErrorInfo(CO_E_CLASSSTRING, &why);
        return Fail(CO_E_CLASSSTRING,
                    QStringLiteral("Invalid class string: %1").arg(progId) + (why.isEmpty() ? QString() : u' ' + why));
    }
    *clsid = *found;
    return S_OK;
}

ComPtr<IDispatch> CreateOleObject(QStringView progId)
{
    CLSID clsid;
    // Throws EOleSysError with the message that CLSIDFromProgID has just recorded, so clsid is not
    // used unless it was filled in.
    OleCheck(CLSIDFromProgID(progId, &clsid));
    return CreateComObject<IDispatch>(clsid);
}

namespace {

HRESULT CallRegistration(const QString& libraryPath, bool registering)
{
    // Registration also accepts System/, while CoGetClassObject loads a class from the store out
    // of Extensions/ alone.
    const QString file = FileInside(libraryPath, {SystemFolder(), ExtensionsFolder()});
    if (file.isEmpty()) {
        if (QDir::isAbsolutePath(libraryPath) && !QFileInfo::exists(libraryPath))
            return Fail(CO_E_DLLNOTFOUND, QStringLiteral("The library %1 cannot be found.").arg(libraryPath));
        return Fail(E_ACCESSDENIED, QStringLiteral("The library %1 lies outside the program's folders and is not loaded.")
                                        .arg(libraryPath));
    }
    TLibrary* library = nullptr;
    if (const HRESULT hr = LoadLibrary(file, &library); FAILED(hr))
        return hr;
    const auto entry = registering ? library->RegisterServer : library->UnregisterServer;
    if (!entry)
        return Fail(CO_E_ERRORINDLL, QStringLiteral("The library %1 is not a component library.").arg(file));
    return entry();
}

} // namespace

HRESULT CoRegisterServer(const QString& libraryPath)
{
    return CallRegistration(libraryPath, true);
}

HRESULT CoUnregisterServer(const QString& libraryPath)
{
    return CallRegistration(libraryPath, false);
}

void CoShutdownLibraries()
{
    // The pointers are copied so that the shutdown functions run without the lock. They stay valid
    // because records are not removed from g_libraries.
    std::vector<TLibrary*> libraries;
    {
        std::lock_guard lock(g_librariesLock);
        for (const auto& library : g_libraries)
            libraries.push_back(library.get());
    }
    // Goes in reverse order of loading: A, B, C are shut down as C, B, A.
    for (auto it = libraries.rbegin(); it != libraries.rend(); ++it) {
        TLibrary* library = *it;
        if (library->ShutDown)
            continue;
        // Set before the call, so a nested CoShutdownLibraries skips this library. If the library
        // serves a class during its shutdown, GetFromLibrary clears the flag again and the next
        // round includes it.
        library->ShutDown = true;
        if (library->Shutdown)
            library->Shutdown();
    }
}

// The library side of registration and activation.

HRESULT OvServerGetClassObject(std::span<const TComClassInfo> classes, const CLSID* clsid, const IID* iid,
                               void** object)
{
    if (!clsid || !iid || !object)
        return E_POINTER;
    *object = nullptr;
    // The lambda runs inside ComSafeCall because making the factory may throw, and an exception
    // must not leave the library.
    for (const TComClassInfo& info : classes)
        if (info.Clsid == *clsid)
            return ComSafeCall([&] {
                IClassFactory* factory = info.NewFactory();
                // Holds the factory during QueryInterface. A TComClassFactory starts at 0 and goes
                // to 1, then 2, and Release leaves 1 for the caller; if iid is refused, it goes
                // from 1 back to 0 and deletes itself.
                factory->AddRef();
                const HRESULT hr = factory->QueryInterface(*iid, object);
                factory->Release();
                return hr;
            });
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT OvServerRegister(std::span<const TComClassInfo> classes, const void* addressInLibrary)
{
    Dl_info info {};
    // dladdr finds the loaded file that contains the address, so addressInLibrary must point into
    // the library being registered.
    if (!dladdr(addressInLibrary, &info) || !info.dli_fname)
        return Fail(E_UNEXPECTED, QStringLiteral("The library cannot find its own file."));
    const QString path = QFileInfo(QFile::decodeName(info.dli_fname)).canonicalFilePath();
    const std::shared_ptr<IComClassStore> store = CoClassStore();
    for (const TComClassInfo& entry : classes) {
        const HRESULT hr = store->Register({entry.Clsid, QString::fromUtf16(entry.ProgId),
                                            QString::fromUtf16(entry.Description), path,
                                            QStringLiteral("Apartment")});
        // Stops at the first failure; classes registered before it stay in the store.
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT OvServerUnregister(std::span<const TComClassInfo> classes)
{
    const std::shared_ptr<IComClassStore> store = CoClassStore();
    HRESULT result = S_OK;
    for (const TComClassInfo& entry : classes)
        if (const HRESULT hr = store->Unregister(entry.Clsid); FAILED(hr))
            result = hr;
    return result;
}

#pragma once

// Activation: how a client gets an object by its class identifier.
//
// CoCreateInstance looks for the class, in this order,
//  1. in the process's class-object table (CoRegisterClassObject), where the
//     program puts the classes it serves itself;
//  2. in the fixed table of the program's own libraries, each at
//     <program folder>/System/<name>.so;
//  3. in the registered classes (IComClassStore), whose library must lie inside
//     <program folder>/Extensions/; an entry that points anywhere else is
//     refused and its library never loaded.
// A library is loaded once, with its own symbols kept to itself, and stays
// loaded until the process ends. Before the application object goes, the program
// calls CoShutdownLibraries, which runs the shutdown entry of every library.
// Everything is in-process; a class is never started in a process of its own.

#include "platform/com/ComError.h"
#include "platform/com/ComPtr.h"

#include <QString>

#include <memory>
#include <optional>

inline constexpr uint32_t CLSCTX_INPROC_SERVER = 0x1;
inline constexpr uint32_t CLSCTX_ALL = 0x17;
inline constexpr uint32_t REGCLS_MULTIPLEUSE = 0x1;

OV_COM_API HRESULT CoGetClassObject(const CLSID& clsid, uint32_t context, void* reserved, const IID& iid,
                                    void** object);
OV_COM_API HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context, const IID& iid,
                                    void** object);

template <class I>
HRESULT CoCreateInstance(const CLSID& clsid, ComPtr<I>* object)
{
    return CoCreateInstance(clsid, nullptr, CLSCTX_ALL, I::Iid, object->ReceiveVoid());
}

// Creates an object and throws EOleSysError, with the reason, when that fails.
template <class I>
ComPtr<I> CreateComObject(const CLSID& clsid)
{
    ComPtr<I> object;
    OleCheck(CoCreateInstance(clsid, &object));
    return object;
}

// The class-object table: a class served by this process. The table holds a
// reference to the factory until the entry is revoked.
OV_COM_API HRESULT CoRegisterClassObject(const CLSID& clsid, IUnknown* factory, uint32_t context,
                                         uint32_t flags, uint32_t* cookie);
OV_COM_API HRESULT CoRevokeClassObject(uint32_t cookie);

// A registered class: what DllRegisterServer writes and activation reads.
struct TComClassEntry
{
    CLSID Clsid;
    QString ProgId;
    QString Description;
    QString LibraryPath;
    QString ThreadingModel;
};

// Where registered classes are kept. The platform starts with a store that
// lives in memory for the run; the program puts in the one that keeps the
// entries in the classes root of its settings (TRegistryClassStore).
// A store that finds an entry damaged answers nullopt and leaves the reason in
// the calling thread's error record (REGDB_E_CLASSNOTREG for a class,
// CO_E_CLASSSTRING for a ProgID), where activation adds it to its message.
class OV_COM_API IComClassStore
{
public:
    virtual ~IComClassStore();
    virtual std::optional<TComClassEntry> FindClass(const CLSID& clsid) const = 0;
    virtual std::optional<CLSID> FindProgId(QStringView progId) const = 0;
    virtual HRESULT Register(const TComClassEntry& entry) = 0;
    virtual HRESULT Unregister(const CLSID& clsid) = 0;
};

// nullptr puts back the store in memory.
OV_COM_API void CoSetClassStore(std::shared_ptr<IComClassStore> store);
OV_COM_API std::shared_ptr<IComClassStore> CoClassStore();

OV_COM_API HRESULT CLSIDFromProgID(QStringView progId, CLSID* clsid);
// The automation object of a registered ProgID; throws EOleSysError.
OV_COM_API ComPtr<IDispatch> CreateOleObject(QStringView progId);

// The file of one of the program's own libraries: <program folder>/System/<name>.so.
OV_COM_API QString CoSystemLibraryPath(QStringView name);

// Registers the classes of a library by calling its DllRegisterServer in this
// process (or removes them). The library must lie in the program's System/ or
// Extensions/ folder.
OV_COM_API HRESULT CoRegisterServer(const QString& libraryPath);
OV_COM_API HRESULT CoUnregisterServer(const QString& libraryPath);

// Runs the shutdown entry of every loaded library, last loaded first, once.
// Called by the program before its application object ends.
OV_COM_API void CoShutdownLibraries();

/*
 * Lets a loadable library describe its classes in one constant table and get its exported entry
 * points from a single macro. The table drives both activation and registration:
 * OvServerGetClassObject, OvServerRegister and OvServerUnregister each receive it as a span, so a
 * class added to the table reaches all three. OV_COM_SERVER generates thin entries that forward to
 * these functions, and the function pointer types give the matching signatures for looking the
 * entries up by name.
 */
#pragma once

// The library side: how a loadable library declares the classes it serves.
//
//   const TComClassInfo kClasses[] = {
//       {CLSID_Thing, u"lib.Thing", u"Thing Object", &OvNewClassFactory<TThing>},
//   };
//   void ShutdownLibrary() { ... }   // what must go before the application ends
//   OV_COM_SERVER(kClasses, ShutdownLibrary)
//
// OV_COM_SERVER defines the library's only exported entries: DllGetClassObject,
// DllCanUnloadNow, DllRegisterServer, DllUnregisterServer and OvDllShutdown.

#include "platform/com/ComObject.h"
#include "platform/com/ComRuntime.h"

#include <span>

// One row of a library's class table. It holds plain pointers, so the strings and the factory
// function must stay valid for as long as the library's entries use the table.
struct TComClassInfo
{
    CLSID Clsid;
    const char16_t* ProgId;
    const char16_t* Description;
    // Makes the factory on demand, so the table itself holds no object. OvNewClassFactory<T> has
    // the matching signature.
    IClassFactory* (*NewFactory)();
};

template <class T>
IClassFactory* OvNewClassFactory()
{
    // Each call makes a new factory; nothing is cached here.
    return new TComClassFactory<T>();
}

OV_COM_API HRESULT OvServerGetClassObject(std::span<const TComClassInfo> classes, const CLSID* clsid,
                                          const IID* iid, void** object);
// addressInLibrary: any address inside the library, which finds its file.
OV_COM_API HRESULT OvServerRegister(std::span<const TComClassInfo> classes, const void* addressInLibrary);
// Takes no address, unlike registration, because IComClassStore::Unregister removes an entry by
// its class identifier alone, while a registered entry also carries the library's path.
OV_COM_API HRESULT OvServerUnregister(std::span<const TComClassInfo> classes);

// The signatures the loader looks the entries up by.
using TDllGetClassObject = HRESULT (*)(const CLSID* clsid, const IID* iid, void** object);
using TDllCanUnloadNow = HRESULT (*)();
using TDllRegisterServer = HRESULT (*)();
using TDllUnregisterServer = HRESULT (*)();
using TOvDllShutdown = void (*)();

// Use it once per library, since a second use would define the same extern "C" functions again.
// DllRegisterServer passes the address of DllCanUnloadNow because that function is compiled into
// the library itself and so lies inside its file. The shutdown argument is called without
// arguments and its result is ignored.
#define OV_COM_SERVER(classes, shutdown)                                                                  \
    extern "C" OV_COM_API HRESULT DllGetClassObject(const CLSID* clsid, const IID* iid, void** object)    \
    {                                                                                                      \
        return OvServerGetClassObject(classes, clsid, iid, object);                                       \
    }                                                                                                      \
    extern "C" OV_COM_API HRESULT DllCanUnloadNow()                                                       \
    {                                                                                                      \
        return OvComModule::CanUnload() ? S_OK : S_FALSE;                                                 \
    }                                                                                                      \
    extern "C" OV_COM_API HRESULT DllRegisterServer()                                                     \
    {                                                                                                      \
        return OvServerRegister(classes, reinterpret_cast<const void*>(&DllCanUnloadNow));                \
    }                                                                                                      \
    extern "C" OV_COM_API HRESULT DllUnregisterServer()                                                   \
    {                                                                                                      \
        return OvServerUnregister(classes);                                                               \
    }                                                                                                      \
    extern "C" OV_COM_API void OvDllShutdown()                                                            \
    {                                                                                                      \
        shutdown();                                                                                        \
    }

// The exported entries of brnSyntaxEdit.so. The library's services are made
// on the first request for a class object, so a log that cannot be written
// fails that request instead of the load.

#include "libs/syntaxedit/SyntaxEditLibrary.h"
#include "libs/syntaxedit/brnSyntaxEditIntf.h"

#include "platform/com/ComServer.h"

namespace {

// Every creation request makes a new object; they share the library's form.
const TComClassInfo kClasses[] = {
    {CLASS_SyntaxEdit, u"brnSyntaxEdit.SyntaxEdit", u"SyntaxEdit Object", &OvNewClassFactory<TSyntaxEdit>},
};

} // namespace

extern "C" OV_COM_API HRESULT DllGetClassObject(const CLSID* clsid, const IID* iid, void** object)
{
    if (object)
        *object = nullptr;
    const HRESULT ready = SyntaxEditLibraryInit();
    if (FAILED(ready))
        return ready;
    return OvServerGetClassObject(kClasses, clsid, iid, object);
}

extern "C" OV_COM_API HRESULT DllCanUnloadNow()
{
    return OvComModule::CanUnload() ? S_OK : S_FALSE;
}

extern "C" OV_COM_API HRESULT DllRegisterServer()
{
    return OvServerRegister(kClasses, reinterpret_cast<const void*>(&DllCanUnloadNow));
}

extern "C" OV_COM_API HRESULT DllUnregisterServer()
{
    return OvServerUnregister(kClasses);
}

// The form and the back channel go before the application ends.
extern "C" OV_COM_API void OvDllShutdown()
{
    SyntaxEditLibraryShutdown();
}

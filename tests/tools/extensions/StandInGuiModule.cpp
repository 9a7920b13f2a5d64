// A stand-in for the dialog library brnGUI that serves its class only once
// its DllRegisterServer has run, as a library that was never registered.

#include "tests/tools/extensions/ExtTestModules.h"

#include "libs/gui/brnGUI_TLB.h"
#include "platform/com/ComServer.h"

namespace {

// Starts false on each load of the library, and only DllRegisterServer sets it.
// DllUnregisterServer leaves it alone, so a library registered once goes on serving its class
// until it is unloaded.
bool g_registered = false;

class TStandInGUI final : public TComDispatchObject<ICoGUI>
{
public:
    HRESULT ShowAsciiForm() override { return Note(QStringLiteral("ShowAsciiForm")); }
    HRESULT ShowAboutForm() override { return Note(QStringLiteral("ShowAboutForm")); }
    // The tab index is the only argument that reaches the journal: index 2 is noted as
    // "gui:ShowPreferenceForm:2".
    HRESULT ShowPreferenceForm(int32_t aTabIndex) override
    {
        return Note(QStringLiteral("ShowPreferenceForm:") + QString::number(aTabIndex));
    }
    HRESULT Init() override { return Note(QStringLiteral("Init")); }
    HRESULT UnInit() override { return Note(QStringLiteral("UnInit")); }
    HRESULT RefreshDocClassList() override { return Note(QStringLiteral("RefreshDocClassList")); }
    HRESULT Zip_Start(BSTR*, int32_t, int32_t* Value) override { return NoteValue(QStringLiteral("Zip_Start"), Value); }
    HRESULT Zip_Add(BSTR, int32_t* Value) override { return NoteValue(QStringLiteral("Zip_Add"), Value); }
    HRESULT Zip_End(int32_t* Value) override { return NoteValue(QStringLiteral("Zip_End"), Value); }
    HRESULT CustomizeBullets(int32_t* Value) override { return NoteValue(QStringLiteral("CustomizeBullets"), Value); }

private:
    static HRESULT Note(const QString& call)
    {
        ExtTestJournal(QStringLiteral("gui:") + call);
        return S_OK;
    }
    // Value is written without a check, so the caller has to pass storage for it. The call
    // succeeds with S_OK and the result is -1.
    static HRESULT NoteValue(const QString& call, int32_t* Value)
    {
        *Value = -1;
        return Note(call);
    }
};

const TComClassInfo kClasses[] = {
    {CLASS_CoGUI, u"brnGUI.CoGUI", u"CoGUI Object", &OvNewClassFactory<TStandInGUI>},
};

} // namespace

extern "C" OV_COM_API HRESULT DllGetClassObject(const CLSID* clsid, const IID* iid, void** object)
{
    // The refusal is noted in the journal, so a test can tell a class that was asked for too early
    // from one never asked for.
    if (!g_registered) {
        ExtTestJournal(QStringLiteral("gui:refused"));
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return OvServerGetClassObject(kClasses, clsid, iid, object);
}

// S_FALSE tells COM to keep the library loaded while the module still counts something in use.
extern "C" OV_COM_API HRESULT DllCanUnloadNow() { return OvComModule::CanUnload() ? S_OK : S_FALSE; }

extern "C" OV_COM_API HRESULT DllRegisterServer()
{
    ExtTestJournal(QStringLiteral("gui:DllRegisterServer"));
    // The flag is set before the registration itself, so the class is served from here on even if
    // OvServerRegister returns an error.
    g_registered = true;
    return OvServerRegister(kClasses, reinterpret_cast<const void*>(&DllCanUnloadNow));
}

extern "C" OV_COM_API HRESULT DllUnregisterServer() { return OvServerUnregister(kClasses); }

extern "C" OV_COM_API void OvDllShutdown() {}

#include "libs/gui/GUIIntfU.h"

#include "app/extport/Orvanta_TLB.h"
#include "core/settings/BrnMemoPrefsU.h"
#include "core/settings/PreferencesHandlerU.h"
#include "core/settings/RegistryHandlerU.h"
#include "libs/gui/PreferenceClass.h"

#include <QApplication>
#include <QPointer>
#include <QThread>

#include <memory>

namespace {

// The library's own build of the settings units: made on first use, so that
// loading the library needs no running application.
struct TGuiState
{
    ComPtr<IBrnExtensionPort> ExtensionPort;
    QPointer<TPreferenceForm> PreferenceForm;
    std::unique_ptr<TPreferencesHandler> Holders;
    std::unique_ptr<TRegistryHandler> Registry;
    std::unique_ptr<TBrnMemoPrefs> MemoPrefs;

    void MakeSettings()
    {
        if (!Holders)
            Holders = std::make_unique<TPreferencesHandler>();
        if (!Registry)
            Registry = std::make_unique<TRegistryHandler>();
        if (!MemoPrefs)
            MemoPrefs = std::make_unique<TBrnMemoPrefs>(TPrefsBuild::DialogLibrary);
    }
};

TGuiState& State()
{
    static TGuiState state;
    return state;
}

void CheckCanShowDialogs()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw EOleSysError(E_UNEXPECTED, QStringLiteral("The dialog library needs a running application."));
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        throw EOleSysError(RPC_E_WRONG_THREAD, QStringLiteral("The dialog library must be called on the application's thread."));
}

HRESULT NotYet()
{
    return ComSafeCall([] { throw EOleSysError(E_NOTIMPL, QStringLiteral("This dialog is not part of this build.")); });
}

} // namespace

IBrnExtensionPort* GuiExtensionPort() { return State().ExtensionPort.Get(); }
TPreferenceForm* GuiPreferenceForm() { return State().PreferenceForm.data(); }

void ShutdownGuiLibrary()
{
    TGuiState& state = State();
    delete state.PreferenceForm.data();
    state.ExtensionPort.Reset();
    state.MemoPrefs.reset();
    state.Registry.reset();
    state.Holders.reset();
}

HRESULT TCoGUI::Init()
{
    return SafeCall([] {
        TGuiState& state = State();
        if (!state.ExtensionPort)
            state.ExtensionPort = CoBrnExtensionPort::Create();
    });
}

HRESULT TCoGUI::UnInit()
{
    return SafeCall([] { State().ExtensionPort.Reset(); });
}

HRESULT TCoGUI::ShowPreferenceForm(int32_t aTabIndex)
{
    return SafeCall([aTabIndex] {
        CheckCanShowDialogs();
        TGuiState& state = State();
        if (state.PreferenceForm)
            throw EOleSysError(E_UNEXPECTED, QStringLiteral("The preferences dialog is already open."));
        state.MakeSettings();
        // A page control always shows a page: any other index opens the first.
        const int page = aTabIndex >= 0 && aTabIndex <= 6 ? aTabIndex : 0;
        std::unique_ptr<TPreferenceForm> form = std::make_unique<TPreferenceForm>(
            *state.Registry, *GeneralPrefs, *InternetPrefs, *state.MemoPrefs, state.ExtensionPort.Get());
        state.PreferenceForm = form.get();
        form->PrefTabs()->setCurrentIndex(page);
        form->exec();
    });
}

HRESULT TCoGUI::ShowAsciiForm() { return NotYet(); }
HRESULT TCoGUI::ShowAboutForm() { return NotYet(); }
HRESULT TCoGUI::RefreshDocClassList() { return SafeCall([] {}); }
HRESULT TCoGUI::Zip_Start(BSTR*, int32_t, int32_t*) { return NotYet(); }
HRESULT TCoGUI::Zip_Add(BSTR, int32_t*) { return NotYet(); }
HRESULT TCoGUI::Zip_End(int32_t*) { return NotYet(); }
HRESULT TCoGUI::CustomizeBullets(int32_t*) { return NotYet(); }

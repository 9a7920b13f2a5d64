#include "libs/gui/GUIIntfU.h"

#include "core/dispatch/Orvanta_TLB.h"
#include "platform/com/ComVariant.h"
#include "core/settings/BrnMemoPrefsU.h"
#include "core/settings/PreferencesHandlerU.h"
#include "core/settings/RegistryHandlerU.h"
#include "libs/gui/AboutClass.h"
#include "libs/gui/AsciiClassU.h"
#include "libs/gui/CustomBulletsU.h"
#include "libs/gui/PreferenceClass.h"
#include "libs/gui/ZipWriterU.h"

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
    // The lookup table deletes itself when closed, which clears this.
    QPointer<TAsciiForm> AsciiForm;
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

} // namespace

IBrnExtensionPort* GuiExtensionPort() { return State().ExtensionPort.Get(); }
TPreferenceForm* GuiPreferenceForm() { return State().PreferenceForm.data(); }
TAsciiForm* GuiAsciiForm() { return State().AsciiForm.data(); }

void ShutdownGuiLibrary()
{
    TGuiState& state = State();
    delete state.PreferenceForm.data();
    delete state.AsciiForm.data();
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

HRESULT TCoGUI::ShowAsciiForm()
{
    return SafeCall([] {
        CheckCanShowDialogs();
        TGuiState& state = State();
        if (!state.AsciiForm) {
            // Owned by the program's window, so that it stays above it.
            auto* form = new TAsciiForm(QString(), QApplication::activeWindow());
            form->setAttribute(Qt::WA_DeleteOnClose);
            state.AsciiForm = form;
        }
        state.AsciiForm->show();
        state.AsciiForm->raise();
        state.AsciiForm->activateWindow();
    });
}

HRESULT TCoGUI::ShowAboutForm()
{
    return SafeCall([] {
        CheckCanShowDialogs();
        TAboutForm form;
        form.exec();
    });
}

HRESULT TCoGUI::RefreshDocClassList()
{
    return SafeCall([] {
        if (TPreferenceForm* form = State().PreferenceForm.data())
            form->LoadDocClassLists();
    });
}

HRESULT TCoGUI::CustomizeBullets(int32_t* Value)
{
    return SafeCall([Value] {
        CheckCanShowDialogs();
        if (Value)
            *Value = VARIANT_TRUE;
        TGuiState& state = State();
        state.MakeSettings();
        TCustomBulletFrm form(*state.Registry);
        form.exec();
    });
}

TCoGUI::TCoGUI() = default;
TCoGUI::~TCoGUI() = default;

HRESULT TCoGUI::Zip_Start(BSTR* aFileName, int32_t aStripPath, int32_t* Value)
{
    return SafeCall([&] {
        if (!aFileName || !Value)
            throw EOleSysError(E_POINTER);
        *Value = VARIANT_FALSE;
        // An archive left open by an earlier start is dropped unwritten; a
        // start that fails leaves no writer, so Add and End then fail.
        Zipper.reset();
        Zipper = std::make_unique<TZipWriter>(BstrToQString(*aFileName), aStripPath != 0);
        *Value = VARIANT_TRUE;
    });
}

HRESULT TCoGUI::Zip_Add(BSTR aFileName, int32_t* Value)
{
    return SafeCall([&] {
        if (!Value)
            throw EOleSysError(E_POINTER);
        if (!Zipper)
            throw EOleSysError(E_UNEXPECTED, QStringLiteral("No zip archive is open."));
        *Value = Zipper->Add(BstrToQString(aFileName)) ? VARIANT_TRUE : VARIANT_FALSE;
    });
}

HRESULT TCoGUI::Zip_End(int32_t* Value)
{
    return SafeCall([&] {
        if (!Value)
            throw EOleSysError(E_POINTER);
        if (!Zipper)
            throw EOleSysError(E_UNEXPECTED, QStringLiteral("No zip archive is open."));
        const std::unique_ptr<TZipWriter> writer = std::move(Zipper);
        *Value = VARIANT_FALSE;
        // A write that failed fails the call with its reason, as an archive
        // that cannot be opened does; the value stays false for a caller that
        // looks at it alone.
        if (!writer->End())
            throw EOleSysError(E_FAIL, QStringLiteral("The archive could not be written: ") + writer->Error());
        *Value = VARIANT_TRUE;
    });
}


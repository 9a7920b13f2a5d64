#pragma once

// The automation object of the dialog library: the program's way to its
// dialogs, and the back channel its preferences dialog calls the program
// through.

#include "libs/gui/brnGUI_TLB.h"

#include <memory>

class TAsciiForm;
class TPreferenceForm;
class TZipWriter;
struct IBrnExtensionPort;

class TCoGUI final : public TComDispatchObject<ICoGUI>
{
public:
    TCoGUI();
    ~TCoGUI() override;
    HRESULT ShowAsciiForm() override;
    HRESULT ShowAboutForm() override;
    HRESULT ShowPreferenceForm(int32_t aTabIndex) override;
    HRESULT Init() override;
    HRESULT UnInit() override;
    HRESULT RefreshDocClassList() override;
    HRESULT Zip_Start(BSTR* aFileName, int32_t aStripPath, int32_t* Value) override;
    HRESULT Zip_Add(BSTR aFileName, int32_t* Value) override;
    HRESULT Zip_End(int32_t* Value) override;
    HRESULT CustomizeBullets(int32_t* Value) override;

private:
    // The archive between Zip_Start and Zip_End; none otherwise.
    std::unique_ptr<TZipWriter> Zipper;
};

// The library's state, shared by its objects: the back channel, the open
// preferences dialog, and its own settings holders over the shared store.
IBrnExtensionPort* GuiExtensionPort();
TPreferenceForm* GuiPreferenceForm();
TAsciiForm* GuiAsciiForm();
// Frees the back channel and the holders; the module's shutdown hook.
void ShutdownGuiLibrary();

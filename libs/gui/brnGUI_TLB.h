#pragma once

// The interfaces of the dialog library brnGUI, for the library and for the
// program that creates its object.

#include "platform/com/ComDispatch.h"
#include "platform/com/ComRuntime.h"

inline constexpr GUID LIBID_brnGUI = OvGuid("{2EB42C78-B265-4A44-B642-EE4282413B38}");
inline constexpr CLSID CLASS_CoGUI = OvGuid("{C0F13D49-E18D-41E4-BFF6-20143FA60B7A}");

// The library's dialogs, the back channel its preferences dialog talks to the
// program through, and zip packaging in three calls. BOOL parameters carry the
// automation boolean: -1 true, 0 false. A result comes back in Value; a
// failure is an error result with its message in the error record.
struct ICoGUI : IDispatch
{
    static constexpr IID Iid = OvGuid("{E0378A6C-F0FF-4754-9CA4-B19E27B2AFBB}");
    using Base = IDispatch;

    // The lookup table, modeless; a second call brings the same window up.
    virtual HRESULT ShowAsciiForm() = 0; // 201
    virtual HRESULT ShowAboutForm() = 0; // 202
    // Modal; aTabIndex 0 general ... 6 performance, anything else no page.
    virtual HRESULT ShowPreferenceForm(int32_t aTabIndex) = 0; // 203
    // Opens the back channel into the program; a second Init keeps it.
    virtual HRESULT Init() = 0; // 204
    virtual HRESULT UnInit() = 0; // 205
    // Has an open preferences dialog reload its document-class lists.
    virtual HRESULT RefreshDocClassList() = 0; // 206
    // aFileName [in, out] is left unchanged.
    virtual HRESULT Zip_Start(BSTR* aFileName, int32_t aStripPath, int32_t* Value) = 0; // 207
    // aFileName: comma text of file names or masks.
    virtual HRESULT Zip_Add(BSTR aFileName, int32_t* Value) = 0; // 208
    virtual HRESULT Zip_End(int32_t* Value) = 0; // 209
    virtual HRESULT CustomizeBullets(int32_t* Value) = 0; // 210

    static const TDispTable& DispTable();
};

// The event interface: it has no events.
struct ICoGUIEvents : IDispatch
{
    static constexpr IID Iid = OvGuid("{F0FF5126-DF6F-426C-8034-BA22BE098AAE}");
    using Base = IDispatch;
};

inline const TDispTable& ICoGUI::DispTable()
{
    static constexpr TDispEntry entries[] = {
        OvDispMethod<&ICoGUI::ShowAsciiForm>(201, u"ShowAsciiForm"),
        OvDispMethod<&ICoGUI::ShowAboutForm>(202, u"ShowAboutForm"),
        OvDispMethod<&ICoGUI::ShowPreferenceForm>(203, u"ShowPreferenceForm"),
        OvDispMethod<&ICoGUI::Init>(204, u"Init"),
        OvDispMethod<&ICoGUI::UnInit>(205, u"UnInit"),
        OvDispMethod<&ICoGUI::RefreshDocClassList>(206, u"RefreshDocClassList"),
        OvDispMethod<&ICoGUI::Zip_Start>(207, u"Zip_Start"),
        OvDispMethod<&ICoGUI::Zip_Add>(208, u"Zip_Add"),
        OvDispMethod<&ICoGUI::Zip_End>(209, u"Zip_End"),
        OvDispMethod<&ICoGUI::CustomizeBullets>(210, u"CustomizeBullets"),
    };
    static const TDispTable table(entries);
    return table;
}

// Creates a brnGUI object; throws EOleSysError with the reason on failure.
struct CoCoGUI
{
    static ComPtr<ICoGUI> Create() { return CreateComObject<ICoGUI>(CLASS_CoGUI); }
};

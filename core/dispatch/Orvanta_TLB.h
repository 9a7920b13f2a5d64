#pragma once

// The program's automation interface, for the program that serves it and for
// the libraries and outside extensions that call back into the program. It
// depends on the component layer alone, so an extension can include it.

#include "platform/com/ComDispatch.h"
#include "platform/com/ComRuntime.h"

inline constexpr GUID LIBID_Orvanta = OvGuid("{0F6D47E4-E684-4636-B421-66D3C39591C2}");
inline constexpr CLSID CLASS_BrnExtensionPort = OvGuid("{DE6B0A2D-5200-443E-B277-F52765DFDC4B}");

// Reads and replaces the current document, opens files, reads and sets the
// status text, renames a page and has the program reload and apply
// preferences, document classes and syntax changes. "The editor" is the
// current page's focused editor; every call reads the current page anew.
// A failure is an error result with its message in the error record; no
// method shows a message.
struct IBrnExtensionPort : IDispatch
{
    static constexpr IID Iid = OvGuid("{C11033E8-D5EA-4C48-A419-897099306F99}");
    using Base = IDispatch;

    // aFilename receives the editor's file name; it keeps its value without
    // an editor. Value 0.
    virtual HRESULT GetDocFilename(BSTR* aFilename, int32_t* Value) = 0; // 201
    // The editor's text as code-page bytes, CR LF after every line, in a
    // one-dimensional byte array from 0; an empty array without an editor.
    virtual HRESULT GetDocLines(VARIANT* Value) = 0; // 202
    // Replaces the editor's text with the bytes (read through the code page)
    // and leaves it unmodified. Only a one-dimensional byte array from 0 is
    // taken: anything else is E_INVALIDARG with nothing changed. Value 0.
    virtual HRESULT SetDocLines(const VARIANT* aOleVar, int32_t* Value) = 0; // 203
    virtual HRESULT DocLoadFile(BSTR aFilename, int32_t* Value) = 0; // 204
    virtual HRESULT NewDocUnicode(BSTR aDocName, int32_t* Value) = 0; // 205
    virtual HRESULT NewDocAnsi(BSTR aDocName, int32_t* Value) = 0; // 206
    // Value 2 when the editor's text is modified, else 0.
    virtual HRESULT IsDocDirty(int32_t* Value) = 0; // 207
    virtual HRESULT GetStatusbarText(BSTR* Value) = 0; // 208
    // aPrevStatusbarText receives the text shown before. Value 0.
    virtual HRESULT SetStatusbarText(BSTR aStatusbarText, BSTR* aPrevStatusbarText, int32_t* Value) = 0; // 209
    // The tab of the page with that tag shows aCaption.
    virtual HRESULT SetCaptionName(BSTR aCaption, int32_t aParentTag) = 0; // 210
    virtual HRESULT ReloadGeneralPreferences() = 0; // 211
    virtual HRESULT ReloadMemoPreferences() = 0; // 212
    virtual HRESULT ApplyMemoPreferences() = 0; // 213
    virtual HRESULT ApplyGeneralPreferences() = 0; // 214
    // Value 0. An unknown class or a name that could reach outside the data
    // folder is an error result.
    virtual HRESULT RemoveDocClass(BSTR aDocClassName, int32_t aRemoveSystemFiles, int32_t* Value) = 0; // 215
    virtual HRESULT AddDocClass() = 0; // 216
    virtual HRESULT ApplySyntaxChanges(BSTR aSyntaxXML, BSTR aCCTriggers) = 0; // 217

    static const TDispTable& DispTable();
};

// The event interface: it has no events.
struct IBrnExtensionPortEvents : IDispatch
{
    static constexpr IID Iid = OvGuid("{589EA28E-1C2C-4330-8B54-BA2F742583B1}");
    using Base = IDispatch;
};

inline const TDispTable& IBrnExtensionPort::DispTable()
{
    static constexpr TDispEntry entries[] = {
        OvDispMethod<&IBrnExtensionPort::GetDocFilename>(201, u"GetDocFilename"),
        OvDispMethod<&IBrnExtensionPort::GetDocLines>(202, u"GetDocLines"),
        OvDispMethod<&IBrnExtensionPort::SetDocLines>(203, u"SetDocLines"),
        OvDispMethod<&IBrnExtensionPort::DocLoadFile>(204, u"DocLoadFile"),
        OvDispMethod<&IBrnExtensionPort::NewDocUnicode>(205, u"NewDocUnicode"),
        OvDispMethod<&IBrnExtensionPort::NewDocAnsi>(206, u"NewDocAnsi"),
        OvDispMethod<&IBrnExtensionPort::IsDocDirty>(207, u"IsDocDirty"),
        OvDispMethod<&IBrnExtensionPort::GetStatusbarText>(208, u"GetStatusbarText"),
        OvDispMethod<&IBrnExtensionPort::SetStatusbarText>(209, u"SetStatusbarText"),
        OvDispMethod<&IBrnExtensionPort::SetCaptionName>(210, u"SetCaptionName"),
        OvDispMethod<&IBrnExtensionPort::ReloadGeneralPreferences>(211, u"ReloadGeneralPreferences"),
        OvDispMethod<&IBrnExtensionPort::ReloadMemoPreferences>(212, u"ReloadMemoPreferences"),
        OvDispMethod<&IBrnExtensionPort::ApplyMemoPreferences>(213, u"ApplyMemoPreferences"),
        OvDispMethod<&IBrnExtensionPort::ApplyGeneralPreferences>(214, u"ApplyGeneralPreferences"),
        OvDispMethod<&IBrnExtensionPort::RemoveDocClass>(215, u"RemoveDocClass"),
        OvDispMethod<&IBrnExtensionPort::AddDocClass>(216, u"AddDocClass"),
        OvDispMethod<&IBrnExtensionPort::ApplySyntaxChanges>(217, u"ApplySyntaxChanges"),
    };
    static const TDispTable table(entries);
    return table;
}

// Creates a port object of the running program; throws EOleSysError with the
// reason when the program serves none.
struct CoBrnExtensionPort
{
    static ComPtr<IBrnExtensionPort> Create()
    {
        return CreateComObject<IBrnExtensionPort>(CLASS_BrnExtensionPort);
    }
};

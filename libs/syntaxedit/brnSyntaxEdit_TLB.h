#pragma once

// The interfaces of the syntax editor library brnSyntaxEdit, for the library
// and for the program that creates its object.

#include "platform/com/ComDispatch.h"
#include "platform/com/ComRuntime.h"

inline constexpr GUID LIBID_brnSyntaxEdit = OvGuid("{2D5B9BC3-568B-4E2F-9ED5-5BB382B38DA3}");
inline constexpr CLSID CLASS_SyntaxEdit = OvGuid("{CE30F551-A9F1-4DEB-8654-ADE690DB1CC0}");

// The document-class and syntax editor, shown modally for one class.
struct ISyntaxEdit : IDispatch
{
    static constexpr IID Iid = OvGuid("{3E7F54CA-C42C-4ACD-89FC-986EAD97C8D6}");
    using Base = IDispatch;

    // aSyntaxXML [in, out]: the class's syntax document; comes back as the
    // form last applied it. aIconVar: the class icon as BMP file bytes (a
    // one-dimensional byte array). aExtensionList: every class name as comma
    // text. aCCTriggers [in, out]: the completion triggers joined without
    // separator; comes back unchanged. Value: 1 OK, 2 any other close. On a
    // failure neither Value nor the two strings are set.
    virtual HRESULT ShowEdit(BSTR* aSyntaxXML, const VARIANT* aIconVar, BSTR aCurrentSyntax,
                             BSTR aExtensionList, BSTR* aCCTriggers, int32_t* Value) = 0; // 201
    // The same, with the form opened on page aPage (TSyntaxEditPage; any
    // other number: the first page), for a caller that comes for one thing,
    // such as making a template.
    virtual HRESULT ShowEditPage(BSTR* aSyntaxXML, const VARIANT* aIconVar, BSTR aCurrentSyntax,
                                 BSTR aExtensionList, BSTR* aCCTriggers, int32_t aPage, int32_t* Value) = 0; // 202

    static const TDispTable& DispTable();
};

// The pages of the form, in their order.
enum TSyntaxEditPage : int32_t {
    sepSyntaxConfiguration = 0,
    sepCodeCompletionAndTemplates = 1,
    sepExecuteTools = 2,
    sepEditorStyling = 3,
};

// The event interface: it has no events.
struct ISyntaxEditEvents : IDispatch
{
    static constexpr IID Iid = OvGuid("{AF2EC9B4-C767-40CF-9562-5BD154C25C55}");
    using Base = IDispatch;
};

inline const TDispTable& ISyntaxEdit::DispTable()
{
    static constexpr TDispEntry entries[] = {
        OvDispMethod<&ISyntaxEdit::ShowEdit>(201, u"ShowEdit"),
        OvDispMethod<&ISyntaxEdit::ShowEditPage>(202, u"ShowEditPage"),
    };
    static const TDispTable table(entries);
    return table;
}

// Creates a brnSyntaxEdit object; throws EOleSysError with the reason on failure.
struct CoSyntaxEdit
{
    static ComPtr<ISyntaxEdit> Create() { return CreateComObject<ISyntaxEdit>(CLASS_SyntaxEdit); }
};

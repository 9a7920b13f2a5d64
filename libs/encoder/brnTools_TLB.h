#pragma once

// The interfaces of the encoder library brnTools, for the library and for the
// program that creates its object.

#include "platform/com/ComDispatch.h"
#include "platform/com/ComRuntime.h"

inline constexpr GUID LIBID_brnTools = OvGuid("{4A1DDBC0-D792-47F5-880F-5624116C2EC8}");
inline constexpr CLSID CLASS_brnToolsObj = OvGuid("{CEC9C012-A5DF-4808-82FA-C04607A2A9BB}");

// Encrypts and decrypts texts and files after asking for a password or a key
// file. Results come back in Value; a failure is an error result with its
// message in the error record.
struct IbrnToolsObj : IDispatch
{
    static constexpr IID Iid = OvGuid("{F025D8DF-C51B-46B0-BB51-1FDB90952A4A}");
    using Base = IDispatch;

    // Writes the encoded text to aFileName; aEncoding and aLineBreak have no
    // effect. Value is -1.
    virtual HRESULT EncodeFile(BSTR aText, int32_t aEncoding, BSTR aFileName, int32_t aLineBreak,
                               int32_t* Value) = 0; // 201
    // aDecodedText [in, out] receives the decoded text and stays as it was when
    // the user cancels or the text cannot be decoded. Value is 0.
    virtual HRESULT DecodeFile(BSTR aFileName, BSTR* aDecodedText, int32_t* Value) = 0; // 202
    // Value: the encoded text, empty when refused or cancelled.
    virtual HRESULT EncodeString(BSTR aString, BSTR* Value) = 0; // 203
    // Value: the decoded text, empty when cancelled or not decodable.
    virtual HRESULT DecodeString(BSTR aString, BSTR* Value) = 0; // 204

    static const TDispTable& DispTable();
};

// The event interface: it has no events.
struct IbrnToolsObjEvents : IDispatch
{
    static constexpr IID Iid = OvGuid("{559B08D7-573C-4F67-B371-B181CFAFCBD9}");
    using Base = IDispatch;
};

inline const TDispTable& IbrnToolsObj::DispTable()
{
    static constexpr TDispEntry entries[] = {
        OvDispMethod<&IbrnToolsObj::EncodeFile>(201, u"EncodeFile"),
        OvDispMethod<&IbrnToolsObj::DecodeFile>(202, u"DecodeFile"),
        OvDispMethod<&IbrnToolsObj::EncodeString>(203, u"EncodeString"),
        OvDispMethod<&IbrnToolsObj::DecodeString>(204, u"DecodeString"),
    };
    static const TDispTable table(entries);
    return table;
}

// Creates a brnTools object; throws EOleSysError with the reason on failure.
struct CobrnToolsObj
{
    static ComPtr<IbrnToolsObj> Create() { return CreateComObject<IbrnToolsObj>(CLASS_brnToolsObj); }
};

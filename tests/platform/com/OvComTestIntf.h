#pragma once

// The interfaces of the small library the component-layer tests load.

#include "platform/com/ComDispatch.h"

inline constexpr CLSID CLSID_OvComTest = OvGuid("{6B1E2C40-3D7A-4F0B-9E55-1C2D3E4F5A01}");
// Served by the test program itself through the class-object table.
inline constexpr CLSID CLSID_OvComTestHost = OvGuid("{6B1E2C40-3D7A-4F0B-9E55-1C2D3E4F5A02}");

struct IOvComTestHost : IUnknown
{
    static constexpr IID Iid = OvGuid("{6B1E2C40-3D7A-4F0B-9E55-1C2D3E4F5A10}");
    using Base = IUnknown;

    virtual HRESULT Echo(BSTR text, BSTR* Value) = 0;
};

struct IOvComTestEvents : IDispatch
{
    static constexpr IID Iid = OvGuid("{6B1E2C40-3D7A-4F0B-9E55-1C2D3E4F5A12}");
    using Base = IDispatch;
};

struct IOvComTest : IDispatch
{
    static constexpr IID Iid = OvGuid("{6B1E2C40-3D7A-4F0B-9E55-1C2D3E4F5A11}");
    using Base = IDispatch;

    virtual HRESULT Add(int32_t a, int32_t b, int32_t* Value) = 0; // 201
    // greeting [in, out] becomes "Hello, <name>" (upper case when shout is
    // true) followed by " / <the greeting it held>"; Value is the length of name.
    virtual HRESULT Greet(BSTR name, int32_t shout, BSTR* greeting, int32_t* Value) = 0; // 202
    // Throws: EOleSysError with code when code is not 0, else a plain exception.
    virtual HRESULT Fail(BSTR message, int32_t code) = 0; // 203
    virtual HRESULT Reverse(const VARIANT* bytes, VARIANT* Value) = 0; // 204
    // Creates the host object through the class table and echoes text through it.
    virtual HRESULT AskHost(BSTR text, BSTR* Value) = 0; // 205
    // How often the library's shutdown entry ran.
    virtual HRESULT ShutdownCalls(int32_t* Value) = 0; // 206
    virtual HRESULT get_Level(int32_t* Value) = 0; // 207
    virtual HRESULT set_Level(int32_t Value) = 0; // 207
    // A string value of the current user's settings, written and read through
    // the library's own use of the registry.
    virtual HRESULT WriteSetting(BSTR key, BSTR name, BSTR value) = 0; // 208
    virtual HRESULT ReadSetting(BSTR key, BSTR name, BSTR* Value) = 0; // 209
    // The address of the registry store the library sees (vtable only).
    virtual HRESULT RegistryStoreAddress(uint64_t* Value) = 0;

    static const TDispTable& DispTable();
};

inline const TDispTable& IOvComTest::DispTable()
{
    static constexpr TDispEntry entries[] = {
        OvDispMethod<&IOvComTest::Add>(201, u"Add"),
        OvDispMethod<&IOvComTest::Greet>(202, u"Greet"),
        OvDispMethod<&IOvComTest::Fail>(203, u"Fail"),
        OvDispMethod<&IOvComTest::Reverse>(204, u"Reverse"),
        OvDispMethod<&IOvComTest::AskHost>(205, u"AskHost"),
        OvDispMethod<&IOvComTest::ShutdownCalls>(206, u"ShutdownCalls"),
        OvDispPropGet<&IOvComTest::get_Level>(207, u"Level"),
        OvDispPropPut<&IOvComTest::set_Level>(207, u"Level"),
        OvDispMethod<&IOvComTest::WriteSetting>(208, u"WriteSetting"),
        OvDispMethod<&IOvComTest::ReadSetting>(209, u"ReadSetting"),
    };
    static const TDispTable table(entries);
    return table;
}

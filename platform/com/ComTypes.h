#pragma once

// The basic types of the component layer: result codes and class and interface
// identifiers. Everything here lives in libovplatform.so, which the program and
// every library it loads share, so that a process has one class table, one
// string allocator and one error record per thread.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <string_view>

// Loadable libraries are built with hidden symbols; what they take from the
// shared platform library keeps its default visibility through this mark.
#define OV_COM_API __attribute__((visibility("default")))

using HRESULT = int32_t;
using DISPID = int32_t;
using LCID = uint32_t;

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

constexpr HRESULT OvHr(uint32_t code) { return static_cast<HRESULT>(code); }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = OvHr(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = OvHr(0x80004002);
inline constexpr HRESULT E_POINTER = OvHr(0x80004003);
inline constexpr HRESULT E_ABORT = OvHr(0x80004004);
inline constexpr HRESULT E_FAIL = OvHr(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = OvHr(0x8000FFFF);
inline constexpr HRESULT E_ACCESSDENIED = OvHr(0x80070005);
inline constexpr HRESULT E_OUTOFMEMORY = OvHr(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = OvHr(0x80070057);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = OvHr(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = OvHr(0x80040111);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = OvHr(0x80040154);
inline constexpr HRESULT CO_E_CLASSSTRING = OvHr(0x800401F3);
inline constexpr HRESULT CO_E_DLLNOTFOUND = OvHr(0x800401F8);
inline constexpr HRESULT CO_E_ERRORINDLL = OvHr(0x800401F9);
inline constexpr HRESULT CO_E_OBJISREG = OvHr(0x800401FC);
inline constexpr HRESULT RPC_E_WRONG_THREAD = OvHr(0x8001010E);
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = OvHr(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = OvHr(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = OvHr(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = OvHr(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = OvHr(0x80020006);
inline constexpr HRESULT DISP_E_NONAMEDARGS = OvHr(0x80020007);
inline constexpr HRESULT DISP_E_BADVARTYPE = OvHr(0x80020008);
inline constexpr HRESULT DISP_E_EXCEPTION = OvHr(0x80020009);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = OvHr(0x8002000E);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = OvHr(0x80040200);
inline constexpr HRESULT CONNECT_E_ADVISELIMIT = OvHr(0x80040201);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = OvHr(0x80040202);

// A 128-bit class or interface identifier in the usual field layout.
struct GUID
{
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};

    friend constexpr bool operator==(const GUID& a, const GUID& b)
    {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
            return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i])
                return false;
        return true;
    }

    friend constexpr bool operator<(const GUID& a, const GUID& b)
    {
        if (a.Data1 != b.Data1)
            return a.Data1 < b.Data1;
        if (a.Data2 != b.Data2)
            return a.Data2 < b.Data2;
        if (a.Data3 != b.Data3)
            return a.Data3 < b.Data3;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i])
                return a.Data4[i] < b.Data4[i];
        return false;
    }
};

using IID = GUID;
using CLSID = GUID;

inline constexpr GUID GUID_NULL {};

namespace OvComDetail {

constexpr int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

constexpr char16_t Unit(char c) { return char16_t(static_cast<unsigned char>(c)); }
constexpr char16_t Unit(QChar c) { return c.unicode(); }

// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (the braces may be left out).
template <class Text>
constexpr bool ParseGuid(Text text, GUID& out)
{
    std::size_t size = text.size();
    std::size_t at = 0;
    if (size == 38) {
        if (Unit(text[0]) != u'{' || Unit(text[37]) != u'}')
            return false;
        at = 1;
    } else if (size != 36) {
        return false;
    }
    // Digits of each field, in order; dashes sit between the fields.
    constexpr int fieldDigits[] = {8, 4, 4, 4, 12};
    uint64_t fields[5] = {};
    for (int f = 0; f < 5; ++f) {
        if (f > 0) {
            if (Unit(text[at]) != u'-')
                return false;
            ++at;
        }
        for (int d = 0; d < fieldDigits[f]; ++d, ++at) {
            const int v = HexValue(Unit(text[at]));
            if (v < 0)
                return false;
            fields[f] = fields[f] * 16 + static_cast<uint64_t>(v);
        }
    }
    out.Data1 = static_cast<uint32_t>(fields[0]);
    out.Data2 = static_cast<uint16_t>(fields[1]);
    out.Data3 = static_cast<uint16_t>(fields[2]);
    out.Data4[0] = static_cast<uint8_t>(fields[3] >> 8);
    out.Data4[1] = static_cast<uint8_t>(fields[3]);
    for (int i = 0; i < 6; ++i)
        out.Data4[2 + i] = static_cast<uint8_t>(fields[4] >> (40 - 8 * i));
    return true;
}

} // namespace OvComDetail

// An identifier written in the source; a malformed one does not compile.
consteval GUID OvGuid(std::string_view text)
{
    GUID guid;
    if (!OvComDetail::ParseGuid(text, guid))
        throw "malformed GUID"; // not a constant expression: stops the build
    return guid;
}

// Reads an identifier from text (settings, registration entries); false when
// the text is not one.
OV_COM_API bool GuidFromString(QStringView text, GUID* guid);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
OV_COM_API QString GuidToString(const GUID& guid);

// Well-known interface identifiers.
inline constexpr IID IID_NULL {};

#pragma once

// The base interfaces. An interface is an abstract class of virtual methods that
// return HRESULT; its table of functions begins with the three IUnknown entries,
// and a dual interface follows them with the four IDispatch entries before its
// own methods. Every interface names its identifier as Iid and its parent as
// Base, which is all QueryInterface and ComPtr need to know of it.

#include "platform/com/ComTypes.h"
#include "platform/com/ComVariant.h"

struct IUnknown
{
    static constexpr IID Iid = OvGuid("{00000000-0000-0000-C000-000000000046}");

    virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default; // objects are freed through Release only
};

struct ITypeInfo; // no type information is served: GetTypeInfo answers E_NOTIMPL

struct DISPPARAMS
{
    VARIANT* rgvarg; // the arguments, last one first
    DISPID* rgdispidNamedArgs;
    uint32_t cArgs;
    uint32_t cNamedArgs;
};

struct EXCEPINFO
{
    uint16_t wCode;
    uint16_t wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    uint32_t dwHelpContext;
    void* pvReserved;
    void* pfnDeferredFillIn;
    HRESULT scode;
};

inline constexpr uint16_t DISPATCH_METHOD = 0x1;
inline constexpr uint16_t DISPATCH_PROPERTYGET = 0x2;
inline constexpr uint16_t DISPATCH_PROPERTYPUT = 0x4;
inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;

struct IDispatch : IUnknown
{
    static constexpr IID Iid = OvGuid("{00020400-0000-0000-C000-000000000046}");
    using Base = IUnknown;

    virtual HRESULT GetTypeInfoCount(uint32_t* count) = 0;
    virtual HRESULT GetTypeInfo(uint32_t index, LCID lcid, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(const IID& iid, char16_t** names, uint32_t count, LCID lcid, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, const IID& iid, LCID lcid, uint16_t flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* exception, uint32_t* argumentError) = 0;
};

struct IClassFactory : IUnknown
{
    static constexpr IID Iid = OvGuid("{00000001-0000-0000-C000-000000000046}");
    using Base = IUnknown;

    virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) = 0;
    virtual HRESULT LockServer(int32_t lock) = 0;
};

struct IConnectionPointContainer;

struct IConnectionPoint : IUnknown
{
    static constexpr IID Iid = OvGuid("{B196B286-BAB4-101A-B69C-00AA00341D07}");
    using Base = IUnknown;

    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    virtual HRESULT Advise(IUnknown* sink, uint32_t* cookie) = 0;
    virtual HRESULT Unadvise(uint32_t cookie) = 0;
    // Enumerating the connections is not served (E_NOTIMPL).
    virtual HRESULT EnumConnections(void** enumerator) = 0;
};

struct IConnectionPointContainer : IUnknown
{
    static constexpr IID Iid = OvGuid("{B196B284-BAB4-101A-B69C-00AA00341D07}");
    using Base = IUnknown;

    // Enumerating the points is not served (E_NOTIMPL).
    virtual HRESULT EnumConnectionPoints(void** enumerator) = 0;
    virtual HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) = 0;
};

// True when the interface I is, or derives from, the interface named by iid.
template <class I>
constexpr bool OvInterfaceIs(const IID& iid)
{
    if (iid == I::Iid)
        return true;
    if constexpr (requires { typename I::Base; })
        return OvInterfaceIs<typename I::Base>(iid);
    else
        return false;
}

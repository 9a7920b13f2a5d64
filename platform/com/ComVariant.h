#pragma once

// Strings and variants as they cross the component interfaces.
//
// A BSTR is a length-prefixed UTF-16 string; nullptr is the empty string. It is
// allocated and freed only by SysAllocString... and SysFreeString of the
// platform library, so that a string made by one library can be freed by
// another. Ownership rules: an [in] string stays the caller's; an [out] string
// is made by the callee and owned by the caller afterwards; for an [in, out]
// string the callee frees the incoming string before it stores a new one.
//
// VARIANT holds the subset the interfaces pass: empty, 32-bit integers, booleans
// (-1 true, 0 false), strings, interface pointers, one-dimensional byte arrays
// and references to any of these.

#include "platform/com/ComTypes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

struct IUnknown;
struct IDispatch;

using BSTR = char16_t*;
using VARIANT_BOOL = int16_t;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

OV_COM_API BSTR SysAllocString(const char16_t* text);
// Without a text, the length units are left unwritten.
OV_COM_API BSTR SysAllocStringLen(const char16_t* text, uint32_t length);
// Gives *slot length units copied from text (which may lie inside *slot), or
// keeps its first length units when text is null. 0 when out of memory, with
// *slot unchanged.
OV_COM_API int SysReAllocStringLen(BSTR* slot, const char16_t* text, uint32_t length);
OV_COM_API void SysFreeString(BSTR text);
OV_COM_API uint32_t SysStringLen(BSTR text);

OV_COM_API BSTR BstrFromQString(QStringView text);
inline QString BstrToQString(BSTR text)
{
    return text ? QString(reinterpret_cast<const QChar*>(text), qsizetype(SysStringLen(text))) : QString();
}

// A BSTR owned by the holder.
class TBstr
{
public:
    TBstr() = default;
    explicit TBstr(QStringView text) : m_text(BstrFromQString(text)) {}
    TBstr(const TBstr& other) : m_text(other.m_text ? SysAllocStringLen(other.m_text, SysStringLen(other.m_text)) : nullptr) {}
    TBstr(TBstr&& other) noexcept : m_text(other.Detach()) {}
    TBstr& operator=(TBstr other) noexcept
    {
        std::swap(m_text, other.m_text);
        return *this;
    }
    ~TBstr() { SysFreeString(m_text); }

    // A string of length units for the caller to write.
    static TBstr Allocate(uint32_t length)
    {
        TBstr text;
        text.m_text = SysAllocStringLen(nullptr, length);
        if (!text.m_text)
            throw std::bad_alloc();
        return text;
    }

    BSTR Get() const { return m_text; }
    operator BSTR() const { return m_text; }
    QString ToQString() const { return BstrToQString(m_text); }
    // The text where it lies, valid while this holds it.
    QStringView View() const
    {
        return QStringView(m_text, qsizetype(SysStringLen(m_text)));
    }

    // For an [out] argument: frees what is held and hands out the slot.
    BSTR* Receive()
    {
        SysFreeString(m_text);
        m_text = nullptr;
        return &m_text;
    }
    // For an [in, out] argument: the callee frees the string and stores another.
    BSTR* InOut() { return &m_text; }

    void Attach(BSTR text)
    {
        SysFreeString(m_text);
        m_text = text;
    }
    BSTR Detach()
    {
        BSTR text = m_text;
        m_text = nullptr;
        return text;
    }

private:
    BSTR m_text = nullptr;
};

enum VARENUM : uint16_t {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_UI1 = 17,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
};
using VARTYPE = uint16_t;

struct SAFEARRAYBOUND
{
    uint32_t cElements;
    int32_t lLbound;
};

// Only one-dimensional arrays of bytes are made and read.
struct SAFEARRAY
{
    uint16_t cDims;
    uint16_t fFeatures;
    uint32_t cbElements;
    uint32_t cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[1];
};

struct VARIANT
{
    VARTYPE vt;
    uint16_t wReserved1;
    uint16_t wReserved2;
    uint16_t wReserved3;
    union {
        int32_t lVal;
        int16_t iVal;
        uint8_t bVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        int32_t* plVal;
        int16_t* piVal;
        uint8_t* pbVal;
        VARIANT_BOOL* pboolVal;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        void* byref;
    };
};

OV_COM_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, int32_t lowerBound, uint32_t count);
OV_COM_API HRESULT SafeArrayDestroy(SAFEARRAY* array);
OV_COM_API HRESULT SafeArrayCopy(const SAFEARRAY* array, SAFEARRAY** copy);

OV_COM_API void VariantInit(VARIANT* v);
// Frees what the variant owns (not what a reference points at) and empties it.
OV_COM_API HRESULT VariantClear(VARIANT* v);
// A deep copy into a cleared destination; a reference is copied as a reference.
OV_COM_API HRESULT VariantCopy(VARIANT* destination, const VARIANT* source);

// The variant behind a chain of VT_VARIANT references.
OV_COM_API const VARIANT* VariantDeref(const VARIANT* v);

// A one-dimensional byte array with lower bound 0 (the form of every byte
// stream that crosses the interfaces); false for anything else.
OV_COM_API bool VariantToBytes(const VARIANT& v, QByteArray* bytes);
// The same bytes seen where the array keeps them, valid while the array
// lives and is not changed: a large array is read without a copy.
OV_COM_API bool VariantBytesView(const VARIANT& v, QByteArrayView* bytes);
// The text of a string variant or a reference to one; false for anything else.
OV_COM_API bool VariantToString(const VARIANT& v, QString* text);
// A 32-bit value from an integer, a byte or a boolean (true gives -1), or a
// reference to one; false for anything else.
OV_COM_API bool VariantToInt(const VARIANT& v, int32_t* value);

// A VARIANT owned by the holder.
class OV_COM_API TVariant
{
public:
    TVariant() { VariantInit(&m_v); }
    TVariant(int32_t value);
    TVariant(bool value);
    TVariant(const QString& text);
    TVariant(const char16_t* text) : TVariant(QString::fromUtf16(text)) {}
    TVariant(IDispatch* object);
    TVariant(IUnknown* object);
    static TVariant FromBytes(const QByteArray& bytes);

    // References to the caller's storage, for [in, out] arguments; clearing the
    // variant leaves the referenced value alone.
    static TVariant Ref(int32_t* value);
    static TVariant Ref(BSTR* text);
    static TVariant Ref(VARIANT* value);

    TVariant(const TVariant& other);
    TVariant(TVariant&& other) noexcept;
    TVariant& operator=(const TVariant& other);
    TVariant& operator=(TVariant&& other) noexcept;
    ~TVariant() { VariantClear(&m_v); }

    VARTYPE Type() const { return m_v.vt; }
    bool IsEmpty() const { return m_v.vt == VT_EMPTY; }

    VARIANT* Get() { return &m_v; }
    const VARIANT* Get() const { return &m_v; }
    // For an [out] argument: clears and hands out the variant.
    VARIANT* Receive()
    {
        VariantClear(&m_v);
        return &m_v;
    }
    VARIANT Detach();

    QString ToString() const;
    int32_t ToInt() const;
    bool ToBool() const { return ToInt() != 0; }
    QByteArray ToBytes() const;

private:
    static TVariant MakeRef(VARTYPE vt, void* target);

    VARIANT m_v;
};

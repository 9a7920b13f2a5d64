/*
 * Manages the memory behind the strings, byte arrays and variants that cross the component
 * interfaces. Strings and arrays come from the C heap here and go back through SysFreeString and
 * SafeArrayDestroy. VariantClear and VariantCopy decide by vt what a variant owns and free or
 * duplicate it with those functions, and TVariant builds its copying, assignment and destruction
 * on them. The reading functions first follow references with VariantDeref and answer false on a
 * mismatch, which the TVariant converters turn into EOleSysError unless the variant is empty.
 */
#include "platform/com/ComVariant.h"

#include "platform/com/ComBase.h"
#include "platform/com/ComError.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

// A BSTR points just past a 32-bit byte count and ends with a 0 unit that the
// count leaves out.

BSTR SysAllocStringLen(const char16_t* text, uint32_t length)
{
    // Keeps the whole block size within 32 bits: the longest length, 2147483643, gives 4294967286
    // bytes of text, and 4 bytes of count plus 2 of terminator make 4294967292.
    if (length > (std::numeric_limits<uint32_t>::max() - 8) / 2)
        return nullptr;
    const uint32_t bytes = length * 2;
    auto* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + bytes + sizeof(char16_t)));
    if (!block)
        return nullptr;
    std::memcpy(block, &bytes, sizeof(bytes));
    auto* chars = reinterpret_cast<char16_t*>(block + sizeof(uint32_t));
    // Without a text the units are left for the caller to write.
    if (text)
        std::memcpy(chars, text, bytes);
    chars[length] = 0;
    return chars;
}

int SysReAllocStringLen(BSTR* slot, const char16_t* text, uint32_t length)
{
    if (!slot || length > (std::numeric_limits<uint32_t>::max() - 8) / 2)
        return 0;
    BSTR old = *slot;
    // realloc may move or cut the block that text points into, so such a text takes its own path.
    // A pointer to the terminator counts as inside too, with nothing available to copy.
    if (old && text && text >= old && text <= old + SysStringLen(old)) {
        // A text inside the old string: a new string, so that a failure
        // leaves the old one as it was.
        const uint32_t available = uint32_t(old + SysStringLen(old) - text);
        BSTR fresh = SysAllocStringLen(nullptr, length);
        if (!fresh)
            return 0;
        // With "abcdef" in the slot, text at its third unit and length 3, available is 4 and "cde"
        // is copied. With length 10 only the 4 available units are copied and the rest stay
        // unwritten. The old string is freed only after this copy.
        std::memcpy(fresh, text, std::size_t(std::min(length, available)) * 2);
        SysFreeString(old);
        *slot = fresh;
        return 1;
    }
    const uint32_t bytes = length * 2;
    // The heap block starts at the byte count, 4 bytes before the characters. Without an old
    // string the null base makes realloc act as malloc.
    void* base = old ? reinterpret_cast<char*>(old) - sizeof(uint32_t) : nullptr;
    auto* block = static_cast<char*>(std::realloc(base, sizeof(uint32_t) + bytes + sizeof(char16_t)));
    // A failed realloc leaves the old block valid, and *slot still points to it.
    if (!block)
        return 0;
    std::memcpy(block, &bytes, sizeof(bytes));
    auto* chars = reinterpret_cast<char16_t*>(block + sizeof(uint32_t));
    // Without a text, realloc has kept the old units up to the shorter length; units gained by
    // growing are unwritten.
    if (text)
        std::memcpy(chars, text, bytes);
    chars[length] = 0;
    *slot = chars;
    return 1;
}

BSTR SysAllocString(const char16_t* text)
{
    if (!text)
        return nullptr;
    return SysAllocStringLen(text, uint32_t(std::char_traits<char16_t>::length(text)));
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(reinterpret_cast<char*>(text) - sizeof(uint32_t));
}

uint32_t SysStringLen(BSTR text)
{
    if (!text)
        return 0;
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<const char*>(text) - sizeof(uint32_t), sizeof(bytes));
    // The prefix counts bytes: "abc" stores 6 and gives 3. Zero units inside the text are counted
    // like any other.
    return bytes / 2;
}

BSTR BstrFromQString(QStringView text)
{
    // A null view becomes a null BSTR, while an empty view that is not null gets a block of its
    // own with length 0.
    if (text.isNull())
        return nullptr;
    BSTR result = SysAllocStringLen(reinterpret_cast<const char16_t*>(text.utf16()), uint32_t(text.size()));
    if (!result)
        throw std::bad_alloc();
    return result;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, int32_t lowerBound, uint32_t count)
{
    if (vt != VT_UI1)
        return nullptr;
    // calloc also zeroes the flags and the lock count, which are not set below.
    auto* array = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
    if (!array)
        return nullptr;
    array->cDims = 1;
    array->cbElements = 1;
    array->rgsabound[0] = {count, lowerBound};
    // malloc(0) may return null, which would look like a failed allocation, so an empty array
    // still gets one byte.
    array->pvData = std::malloc(count ? count : 1);
    if (!array->pvData) {
        std::free(array);
        return nullptr;
    }
    return array;
}

HRESULT SafeArrayDestroy(SAFEARRAY* array)
{
    if (!array)
        return S_OK;
    std::free(array->pvData);
    std::free(array);
    return S_OK;
}

HRESULT SafeArrayCopy(const SAFEARRAY* array, SAFEARRAY** copy)
{
    if (!copy)
        return E_POINTER;
    *copy = nullptr;
    if (!array)
        return S_OK;
    if (array->cDims != 1 || array->cbElements != 1)
        return DISP_E_BADVARTYPE;
    const uint32_t count = array->rgsabound[0].cElements;
    // The copy keeps the lower bound of the source as well as its bytes.
    SAFEARRAY* result = SafeArrayCreateVector(VT_UI1, array->rgsabound[0].lLbound, count);
    if (!result)
        return E_OUTOFMEMORY;
    if (count)
        std::memcpy(result->pvData, array->pvData, count);
    *copy = result;
    return S_OK;
}

void VariantInit(VARIANT* v)
{
    std::memset(v, 0, sizeof(VARIANT));
}

HRESULT VariantClear(VARIANT* v)
{
    if (!v)
        return E_POINTER;
    switch (v->vt) {
    case VT_BSTR:
        SysFreeString(v->bstrVal);
        break;
    case VT_DISPATCH:
        if (v->pdispVal)
            v->pdispVal->Release();
        break;
    case VT_UNKNOWN:
        if (v->punkVal)
            v->punkVal->Release();
        break;
    case VT_ARRAY | VT_UI1:
        SafeArrayDestroy(v->parray);
        break;
    default:
        break; // plain values and references own nothing
    }
    // Resetting to VT_EMPTY means a second clear finds nothing to free.
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* destination, const VARIANT* source)
{
    if (!destination || !source)
        return E_POINTER;
    if (destination == source)
        return S_OK;
    VariantClear(destination);
    // The bitwise copy already carries plain values and references; the cases below only replace
    // or count what the variant owns. *destination is assigned last, so after a failure it stays
    // empty, its former value already released.
    VARIANT copy = *source;
    switch (source->vt) {
    case VT_BSTR:
        copy.bstrVal = source->bstrVal ? SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal)) : nullptr;
        if (source->bstrVal && !copy.bstrVal)
            return E_OUTOFMEMORY;
        break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
        // Both interface pointers share the same union storage, so punkVal serves VT_DISPATCH as
        // well.
        if (source->punkVal)
            source->punkVal->AddRef();
        break;
    case VT_ARRAY | VT_UI1:
        if (const HRESULT hr = SafeArrayCopy(source->parray, &copy.parray); FAILED(hr))
            return hr;
        break;
    default:
        // References of any type pass, since only the pointer is copied. Other types are refused
        // rather than copied without knowing what they own.
        if ((source->vt & VT_BYREF) == 0 && source->vt != VT_EMPTY && source->vt != VT_NULL
            && source->vt != VT_I2 && source->vt != VT_I4 && source->vt != VT_BOOL && source->vt != VT_UI1)
            return DISP_E_BADVARTYPE;
        break;
    }
    *destination = copy;
    return S_OK;
}

// Returns v itself when it is not a reference to a variant. A reference whose target is null, or
// one still unresolved after 8 steps, comes back as a reference, which the readers below reject.
const VARIANT* VariantDeref(const VARIANT* v)
{
    // A chain is at most a few links long; the bound guards against a cycle.
    for (int depth = 0; depth < 8 && v && v->vt == (VT_VARIANT | VT_BYREF) && v->pvarVal; ++depth)
        v = v->pvarVal;
    return v;
}

bool VariantBytesView(const VARIANT& v, QByteArrayView* bytes)
{
    const VARIANT* value = VariantDeref(&v);
    const SAFEARRAY* array = nullptr;
    if (value->vt == (VT_ARRAY | VT_UI1))
        array = value->parray;
    else if (value->vt == (VT_ARRAY | VT_UI1 | VT_BYREF) && value->pparray)
        array = *value->pparray;
    else
        return false;
    // The view starts at index 0, so an array with another lower bound is refused rather than
    // shifted.
    if (!array || array->cDims != 1 || array->cbElements != 1 || array->rgsabound[0].lLbound != 0)
        return false;
    *bytes = QByteArrayView(static_cast<const char*>(array->pvData), qsizetype(array->rgsabound[0].cElements));
    return true;
}

bool VariantToBytes(const VARIANT& v, QByteArray* bytes)
{
    QByteArrayView view;
    if (!VariantBytesView(v, &view))
        return false;
    *bytes = view.toByteArray();
    return true;
}

bool VariantToString(const VARIANT& v, QString* text)
{
    const VARIANT* value = VariantDeref(&v);
    if (value->vt == VT_BSTR)
        *text = BstrToQString(value->bstrVal);
    else if (value->vt == (VT_BSTR | VT_BYREF) && value->pbstrVal)
        *text = BstrToQString(*value->pbstrVal);
    else
        return false;
    return true;
}

bool VariantToInt(const VARIANT& v, int32_t* result)
{
    const VARIANT* value = VariantDeref(&v);
    const bool byRef = value->vt & VT_BYREF;
    if (byRef && !value->byref)
        return false;
    // Removing the flag lets one case serve both forms: 0x4003 (VT_I4 by reference) becomes 3, and
    // byRef then picks the pointer member.
    switch (value->vt & ~VT_BYREF) {
    case VT_I4:
        *result = byRef ? *value->plVal : value->lVal;
        return true;
    case VT_I2:
        *result = byRef ? *value->piVal : value->iVal;
        return true;
    case VT_UI1:
        *result = byRef ? *value->pbVal : value->bVal;
        return true;
    case VT_BOOL:
        *result = (byRef ? *value->pboolVal : value->boolVal) ? -1 : 0;
        return true;
    default:
        return false;
    }
}

TVariant::TVariant(int32_t value)
{
    VariantInit(&m_v);
    m_v.vt = VT_I4;
    m_v.lVal = value;
}

TVariant::TVariant(bool value)
{
    VariantInit(&m_v);
    m_v.vt = VT_BOOL;
    m_v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

TVariant::TVariant(const QString& text)
{
    VariantInit(&m_v);
    m_v.bstrVal = BstrFromQString(text);
    m_v.vt = VT_BSTR;
}

TVariant::TVariant(IDispatch* object)
{
    VariantInit(&m_v);
    m_v.vt = VT_DISPATCH;
    m_v.pdispVal = object;
    if (object)
        object->AddRef();
}

TVariant::TVariant(IUnknown* object)
{
    VariantInit(&m_v);
    m_v.vt = VT_UNKNOWN;
    m_v.punkVal = object;
    if (object)
        object->AddRef();
}

TVariant TVariant::FromBytes(const QByteArray& bytes)
{
    TVariant result;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, uint32_t(bytes.size()));
    if (!array)
        throw std::bad_alloc();
    if (!bytes.isEmpty())
        std::memcpy(array->pvData, bytes.constData(), size_t(bytes.size()));
    // The type is set only once the array is filled; from here the result owns it.
    result.m_v.vt = VT_ARRAY | VT_UI1;
    result.m_v.parray = array;
    return result;
}

TVariant TVariant::MakeRef(VARTYPE vt, void* target)
{
    TVariant result;
    result.m_v.vt = vt | VT_BYREF;
    result.m_v.byref = target;
    return result;
}

TVariant TVariant::Ref(int32_t* value)
{
    return MakeRef(VT_I4, value);
}

TVariant TVariant::Ref(BSTR* text)
{
    return MakeRef(VT_BSTR, text);
}

TVariant TVariant::Ref(VARIANT* value)
{
    return MakeRef(VT_VARIANT, value);
}

TVariant::TVariant(const TVariant& other)
{
    // VariantCopy clears its destination first, so m_v must already hold a valid empty variant.
    VariantInit(&m_v);
    OleCheck(VariantCopy(&m_v, &other.m_v));
}

TVariant::TVariant(TVariant&& other) noexcept : m_v(other.m_v)
{
    // Ownership has moved, so the source is reset without freeing; clearing it would release what
    // this object now holds.
    VariantInit(&other.m_v);
}

TVariant& TVariant::operator=(const TVariant& other)
{
    // If the copy fails, this variant is left empty when the exception is thrown.
    if (this != &other)
        OleCheck(VariantCopy(&m_v, &other.m_v));
    return *this;
}

TVariant& TVariant::operator=(TVariant&& other) noexcept
{
    if (this != &other) {
        VariantClear(&m_v);
        m_v = other.m_v;
        VariantInit(&other.m_v);
    }
    return *this;
}

VARIANT TVariant::Detach()
{
    VARIANT v = m_v;
    // The caller now owns the contents and has to clear them; the destructor finds an empty
    // variant.
    VariantInit(&m_v);
    return v;
}

QString TVariant::ToString() const
{
    QString text;
    // An empty variant reads as a null string. Only the outer type is tested, so a reference to an
    // empty variant throws.
    if (!VariantToString(m_v, &text) && m_v.vt != VT_EMPTY)
        throw EOleSysError(DISP_E_TYPEMISMATCH);
    return text;
}

int32_t TVariant::ToInt() const
{
    int32_t value = 0;
    if (!VariantToInt(m_v, &value) && m_v.vt != VT_EMPTY)
        throw EOleSysError(DISP_E_TYPEMISMATCH);
    return value;
}

QByteArray TVariant::ToBytes() const
{
    QByteArray bytes;
    if (!VariantToBytes(m_v, &bytes) && m_v.vt != VT_EMPTY)
        throw EOleSysError(DISP_E_TYPEMISMATCH);
    return bytes;
}

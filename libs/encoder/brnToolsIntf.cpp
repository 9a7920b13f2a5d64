/*
 * Carries out each encode or decode call as one short dialog session: the call checks its output
 * pointers and the thread, creates a TEncoderFrm on the stack, runs one of its procedures and
 * hands back the result. The checks throw, so that work sits inside SafeCall. For the string
 * calls, TBstrRoom holds the growing result and gives it up only at the end, so a throw on the way
 * leaks nothing.
 */
#include "libs/encoder/brnToolsIntf.h"

#include "libs/encoder/EncoderU.h"
#include "libs/encoder/SealedText.h"

#include <QApplication>
#include <QThread>

#include <limits>
#include <utility>

namespace {

// The key dialog needs the application's window system and its thread.
void CheckCanShowDialogs()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw EOleSysError(E_UNEXPECTED, QStringLiteral("The encoder needs a running application to show its dialog."));
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        throw EOleSysError(RPC_E_WRONG_THREAD, QStringLiteral("The encoder must be called on the application's thread."));
}

// Throws instead of returning a code, so it belongs inside a SafeCall body, ahead of the first
// write through the pointer.
void Require(const void* pointer)
{
    if (!pointer)
        throw EOleSysError(E_POINTER);
}

} // namespace

TbrnToolsObj::TbrnToolsObj()
{
    Initialize();
}

void TbrnToolsObj::Initialize()
{
    // One single-sink point for the event interface; no event is ever fired.
    m_connectionPoint = std::make_unique<TSingleSinkConnectionPoint>(
        this, IbrnToolsObjEvents::Iid, [this](IUnknown* sink) { EventSinkChanged(sink); });
}

void TbrnToolsObj::EventSinkChanged(IUnknown* sink)
{
    // The old sink goes first, so a null sink simply leaves m_events empty.
    m_events.Reset();
    if (sink)
        sink->QueryInterface(IbrnToolsObjEvents::Iid, m_events.ReceiveVoid());
}

HRESULT TbrnToolsObj::EnumConnectionPoints(void** enumerator)
{
    return NoConnectionPointEnumerator(enumerator);
}

HRESULT TbrnToolsObj::FindConnectionPoint(const IID& iid, IConnectionPoint** point)
{
    return FindSingleConnectionPoint(m_connectionPoint.get(), iid, point);
}

HRESULT TbrnToolsObj::EncodeFile(BSTR aText, int32_t, BSTR aFileName, int32_t, int32_t* Value)
{
    return SafeCall([&] {
        Require(Value);
        CheckCanShowDialogs();
        TEncoderFrm form;
        *Value = form.EncodeToFile(BstrToQString(aText), BstrToQString(aFileName));
    });
}

HRESULT TbrnToolsObj::DecodeFile(BSTR aFileName, BSTR* aDecodedText, int32_t* Value)
{
    return SafeCall([&] {
        Require(aDecodedText);
        Require(Value);
        CheckCanShowDialogs();
        TEncoderFrm form;
        // Kept for comparison: the caller's string is replaced only if the dialog really changed
        // the text.
        const QString before = BstrToQString(*aDecodedText);
        QString text = before;
        form.DecodeFromFile(BstrToQString(aFileName), text);
        if (text != before) {
            // Allocated before the old string is freed, so a throw here leaves the caller's string
            // whole.
            BSTR decoded = BstrFromQString(text);
            SysFreeString(*aDecodedText);
            *aDecodedText = decoded;
        }
        *Value = 0;
    });
}

namespace {

// The result written straight into a string for the caller: documents can be
// large. An empty result is the null string.
class TBstrRoom final : public TTextRoom
{
public:
    ~TBstrRoom() { SysFreeString(m_text); }

    char16_t* Reserve(qsizetype size) override
    {
        // A second Reserve drops the first buffer. The pointer is nulled at once, or the
        // destructor would free it again when a check below throws.
        SysFreeString(m_text);
        m_text = nullptr;
        if (size < 0 || size > std::numeric_limits<int32_t>::max())
            throw std::bad_alloc();
        m_text = SysAllocStringLen(nullptr, uint32_t(size));
        if (!m_text)
            throw std::bad_alloc();
        return m_text;
    }
    void Keep(qsizetype size) override
    {
        if (size == 0) {
            SysFreeString(m_text);
            m_text = nullptr;
        } else if (size < qsizetype(SysStringLen(m_text)) && !SysReAllocStringLen(&m_text, nullptr, uint32_t(size))) {
            throw std::bad_alloc();
        }
    }
    // Passes ownership to the caller; the null left behind gives the destructor nothing to free.
    BSTR Detach() { return std::exchange(m_text, nullptr); }

private:
    BSTR m_text = nullptr;
};

} // namespace

HRESULT TbrnToolsObj::RunTextProcedure(BSTR aString, BSTR* Value,
                                       void (TEncoderFrm::*procedure)(QStringView, TTextRoom&))
{
    return SafeCall([&] {
        // Value is nulled before anything else can throw, so a failed call never leaves the caller
        // a stale pointer to free.
        Require(Value);
        *Value = nullptr;
        CheckCanShowDialogs();
        TEncoderFrm form;
        TBstrRoom result;
        // The caller's string is read where it lies.
        (form.*procedure)(QStringView(aString, qsizetype(SysStringLen(aString))), result);
        *Value = result.Detach();
    });
}

HRESULT TbrnToolsObj::EncodeString(BSTR aString, BSTR* Value)
{
    return RunTextProcedure(aString, Value, &TEncoderFrm::EncodeText);
}

HRESULT TbrnToolsObj::DecodeString(BSTR aString, BSTR* Value)
{
    return RunTextProcedure(aString, Value, &TEncoderFrm::DecodeText);
}

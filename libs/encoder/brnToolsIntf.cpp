#include "libs/encoder/brnToolsIntf.h"

#include "libs/encoder/EncoderU.h"

#include <QApplication>
#include <QThread>

namespace {

// The key dialog needs the application's window system and its thread.
void CheckCanShowDialogs()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw EOleSysError(E_UNEXPECTED, QStringLiteral("The encoder needs a running application to show its dialog."));
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        throw EOleSysError(RPC_E_WRONG_THREAD, QStringLiteral("The encoder must be called on the application's thread."));
}

void Require(const void* pointer)
{
    if (!pointer)
        throw EOleSysError(E_POINTER);
}

// Stores text in an [out] string slot; an empty text is the null string.
void PutString(BSTR* slot, const QString& text)
{
    *slot = text.isEmpty() ? nullptr : BstrFromQString(text);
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
        const QString before = BstrToQString(*aDecodedText);
        QString text = before;
        form.DecodeFromFile(BstrToQString(aFileName), text);
        if (text != before) {
            BSTR decoded = BstrFromQString(text);
            SysFreeString(*aDecodedText);
            *aDecodedText = decoded;
        }
        *Value = 0;
    });
}

HRESULT TbrnToolsObj::RunTextProcedure(BSTR aString, BSTR* Value,
                                       void (TEncoderFrm::*procedure)(const QString&, QString&))
{
    return SafeCall([&] {
        Require(Value);
        *Value = nullptr;
        CheckCanShowDialogs();
        TEncoderFrm form;
        QString result;
        (form.*procedure)(BstrToQString(aString), result);
        PutString(Value, result);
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

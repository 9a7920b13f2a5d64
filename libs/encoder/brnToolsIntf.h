#pragma once

// The automation object of the encoder library: each call makes one key
// dialog, runs one of its procedures and frees it.

#include "libs/encoder/brnTools_TLB.h"

#include "platform/com/ComConnection.h"

#include <QStringView>

class QString;
class TEncoderFrm;
class TTextRoom;

class TbrnToolsObj final : public TComDispatchObject<IbrnToolsObj, IConnectionPointContainer>
{
public:
    TbrnToolsObj();

    HRESULT EncodeFile(BSTR aText, int32_t aEncoding, BSTR aFileName, int32_t aLineBreak, int32_t* Value) override;
    HRESULT DecodeFile(BSTR aFileName, BSTR* aDecodedText, int32_t* Value) override;
    HRESULT EncodeString(BSTR aString, BSTR* Value) override;
    HRESULT DecodeString(BSTR aString, BSTR* Value) override;

    HRESULT EnumConnectionPoints(void** enumerator) override;
    HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) override;

private:
    // One dialog, one of its text procedures, the result in Value.
    HRESULT RunTextProcedure(BSTR aString, BSTR* Value, void (TEncoderFrm::*procedure)(QStringView, TTextRoom&));
    void Initialize();
    void EventSinkChanged(IUnknown* sink);

    std::unique_ptr<TSingleSinkConnectionPoint> m_connectionPoint;
    ComPtr<IbrnToolsObjEvents> m_events;
};

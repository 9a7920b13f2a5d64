#pragma once

// The automation object of the syntax editor library: every object shows the
// library's one editor form, modally, for the class it is asked about.

#include "libs/syntaxedit/brnSyntaxEdit_TLB.h"

#include "platform/com/ComConnection.h"

#include <QImage>

class TSyntaxEdit final : public TComDispatchObject<ISyntaxEdit, IConnectionPointContainer>
{
public:
    TSyntaxEdit();
    ~TSyntaxEdit() override;

    HRESULT ShowEdit(BSTR* aSyntaxXML, const VARIANT* aIconVar, BSTR aCurrentSyntax, BSTR aExtensionList,
                     BSTR* aCCTriggers, int32_t* Value) override;
    HRESULT ShowEditPage(BSTR* aSyntaxXML, const VARIANT* aIconVar, BSTR aCurrentSyntax, BSTR aExtensionList,
                         BSTR* aCCTriggers, int32_t aPage, int32_t* Value) override;

    HRESULT EnumConnectionPoints(void** enumerator) override;
    HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) override;

private:
    void Initialize();
    void EventSinkChanged(IUnknown* sink);

    std::unique_ptr<TSingleSinkConnectionPoint> m_connectionPoint;
    ComPtr<ISyntaxEditEvents> m_events;
};

// The caption icon of a class: its BMP bytes with magenta ($FF00FF) made
// transparent. Throws when the bytes hold no readable picture.
QImage BitmapToIcon(const QByteArray& bmpBytes);

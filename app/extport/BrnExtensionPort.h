#pragma once

// The program's automation object: what the libraries and outside extensions
// reach through IBrnExtensionPort. Every method forwards to the program
// through the extension host with no sender; the object keeps no document
// state between calls.

#include "core/dispatch/Orvanta_TLB.h"

#include "platform/com/ComConnection.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

class TBrnExtensionPort final : public TComDispatchObject<IBrnExtensionPort, IConnectionPointContainer>
{
public:
    TBrnExtensionPort();

    HRESULT GetDocFilename(BSTR* aFilename, int32_t* Value) override;
    HRESULT GetDocLines(VARIANT* Value) override;
    HRESULT SetDocLines(const VARIANT* aOleVar, int32_t* Value) override;
    HRESULT DocLoadFile(BSTR aFilename, int32_t* Value) override;
    HRESULT NewDocUnicode(BSTR aDocName, int32_t* Value) override;
    HRESULT NewDocAnsi(BSTR aDocName, int32_t* Value) override;
    HRESULT IsDocDirty(int32_t* Value) override;
    HRESULT GetStatusbarText(BSTR* Value) override;
    HRESULT SetStatusbarText(BSTR aStatusbarText, BSTR* aPrevStatusbarText, int32_t* Value) override;
    HRESULT SetCaptionName(BSTR aCaption, int32_t aParentTag) override;
    HRESULT ReloadGeneralPreferences() override;
    HRESULT ReloadMemoPreferences() override;
    HRESULT ApplyMemoPreferences() override;
    HRESULT ApplyGeneralPreferences() override;
    HRESULT RemoveDocClass(BSTR aDocClassName, int32_t aRemoveSystemFiles, int32_t* Value) override;
    HRESULT AddDocClass() override;
    HRESULT ApplySyntaxChanges(BSTR aSyntaxXML, BSTR aCCTriggers) override;

    HRESULT EnumConnectionPoints(void** enumerator) override;
    HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) override;

    // The sink an extension connected, while it is connected.
    IBrnExtensionPortEvents* EventSink() const { return m_events.Get(); }

private:
    void Initialize();
    void EventSinkChanged(IUnknown* sink);
    // Runs a method body on the user-interface thread only, as the apartment
    // rule asks: any other thread gets RPC_E_WRONG_THREAD and nothing runs.
    template <class Body>
    HRESULT Serve(Body&& body) noexcept;

    std::unique_ptr<TSingleSinkConnectionPoint> m_connectionPoint;
    ComPtr<IBrnExtensionPortEvents> m_events;
    // The caption and the syntax text on their way to the commands.
    QString m_buffer;
};

// The document's text in the byte form of GetDocLines: every line in the
// system code page followed by CR LF; replaced receives how many characters
// the code page could not hold (they became "?").
QByteArray DocLinesBytes(const QString& text, qsizetype* replaced = nullptr);
// What of SetDocLines' bytes becomes the editor's text: all but one closing
// line break, still in the system code page with its breaks (CR LF, LF or
// CR) as they came. A view into bytes.
QByteArrayView DocLinesContent(QByteArrayView bytes);
// That text read through the system code page.
QString DocLinesText(QByteArrayView bytes);

// The port's class in the process's class-object table, from start-up to
// shutdown: Register puts the factory in (once), Revoke takes it out.
void RegisterExtensionPortClass();
void RevokeExtensionPortClass();
bool ExtensionPortClassRegistered();

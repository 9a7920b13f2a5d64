#pragma once

// The extension host of the running program: the dispatcher's entry points
// and the current page's focused editor.

#include "app/extport/ExtensionHost.h"

class TOvEventHandler;

class TDispatcherExtensionHost : public IExtensionHost
{
public:
    explicit TDispatcherExtensionHost(TOvEventHandler& dispatcher) : m_dispatcher(dispatcher) {}

    int HandleEvent(QObject* sender, TEventId id, const TMainArgs& args) override;
    int HandleViewEvent(QObject* sender, TEventId id, const TViewArgs& args) override;
    int HandleExtensionEvent(QObject* sender, TEventId id, QString& out, const TExtArgs& args) override;
    std::optional<QString> EditorText() override;
    QObject* ReplaceEditorText(QByteArrayView lines) override;

private:
    TOvEventHandler& m_dispatcher;
};

#pragma once

// The program's side of the extension manager: its dispatcher, the main
// window's bars, pictures and the dock panel of the hex editor.

#include "tools/extensions/ExtensionManagerU.h"

#include <QImage>
#include <QList>
#include <QPointer>

class QDockWidget;
class TOvEventHandler;

class TExtensionManagerHost : public IExtensionManagerHost
{
public:
    explicit TExtensionManagerHost(TOvEventHandler& dispatcher) : m_dispatcher(dispatcher) {}
    ~TExtensionManagerHost() override;

    int HandleViewEvent(QObject* sender, TEventId id, TViewArgs args) override;
    int HandleExtensionEvent(QObject* sender, TEventId id, QString& out, TExtArgs args) override;
    QMainWindow* MainWindow() override;
    TBarManager* Bars() override;
    int CurrentPageKind() const override;
    qint64 CurrentDocumentLength() const override;
    QImage SyntaxIcon(int index) const override;
    int AddMainIcon(const QImage& image) override;
    void SetHexPanelCaption(const QString& caption, int imageIndex) override;
    void DockHexEditor(QWidget* control) override;
    void RunGuarded(const char* methodName, const std::function<void()>& code) override;

    // The dock panel of the hex editor; nullptr until a hex button was made.
    QDockWidget* HexDocPanel() const { return m_hexPanel; }

private:
    QDockWidget* EnsureHexPanel();

    TOvEventHandler& m_dispatcher;
    // Pictures added to the main window's pictures at run time.
    QList<QImage> m_addedIcons;
    QPointer<QDockWidget> m_hexPanel;
};

// At shutdown: the extensions are unloaded and the manager freed. An error of
// an extension's UnInit is reported; the rest of the shutdown goes on.
void UnloadExtensionManager();

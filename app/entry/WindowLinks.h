#pragma once

// The dispatcher and the page collection are made before the main window
// and live longer than it. They reach the window through these links, which
// answer for it while it does not exist yet or any more. The window's state
// flags live in the link, so they are there from the start to the end.

#include "core/dispatch/Services.h"
#include "core/dispatch/PageServices.h"

#include <QPointer>

class QStackedWidget;
class TBrnMainForm;

class TMainWindowLink : public IMainWindow
{
public:
    void Attach(TBrnMainForm* window);
    TBrnMainForm* Window() const;

    TMainWindowFlags& Flags() override { return m_flags; }
    bool CreationFinished() const override;
    void RequestClose() override;
    void CloseWithoutQuery() override;
    void PopupTabMenu() override;
    // The panel that holds the document pages.
    QStackedWidget* TopPanel() override;
    bool AttachSplitDown() const override;
    void SetAttachSplitDown(bool down) override;
    bool LineNumbersDown() const override;
    bool BookmarkPanelShown() const override;
    void SelectSyntaxItem(int tag) override;
    void ShowSyntaxButton(int classIndex, const QString& className) override;
    TBarManager* Bars() override;
    IStatusBar* StatusBar() override;
    void SetCaption(const QString& caption) override;
    QString Caption() const override;
    void SetTrayTip(const QString& tip) override;
    void SetDropEditor(QObject* editor) override;
    QMainWindow* Widget() override;
    void ReleaseAtShutdown(TShutdownStep step) override;


    // Place, size and state of the window, and the tray icon.
    QRect Bounds() const override;
    void SetBounds(const QRect& bounds) override;
    TWindowShowState ShowState() const override;
    void SetShowState(TWindowShowState state) override;
    void HideWindow() override;
    void BringToFront() override;
    // The one set here, else the window's own; none without either.
    ITrayIcon* TrayIcon() override;
    void SetTrayIcon(ITrayIcon* tray) { m_tray = tray; }

private:
    ITrayIcon* m_tray = nullptr;
    TMainWindowFlags m_flags;
    QPointer<TBrnMainForm> m_window;
};

// The window's side of the pages: menus, buttons and icons that the window's
// bars provide once they are built; until then nothing happens.
class TPagesWindowLink : public IPagesWindow
{
public:
    void SetTarget(IPagesWindow* target) { m_target = target; }
    IPagesWindow* Target() const { return m_target; }

    void PopupEditorMenu(bool compareMenu, QPoint globalPos) override;
    void EnableHistoryButton(THistoryButton button, bool enabled) override;
    void SetBulletButtonDown(bool down) override;
    void SetCancelAltFocus(bool cancel) override;
    void MarkProcedureListStale() override;
    void SetCompareLeftLine(const QString& text, int paragraph) override;
    void SetCompareRightLine(const QString& text, int paragraph) override;
    void RepaintCompareOverview() override;
    QIcon TabIcon(int imageIndex) const override;

private:
    IPagesWindow* m_target = nullptr;
};

#pragma once

// The dispatcher and the page collection are made before the main window
// and live longer than it. They reach the window through these links, which
// answer for it while it does not exist yet or any more. The window's state
// flags live in the link, so they are there from the start to the end.

#include "app/dispatch/Services.h"
#include "app/pages/PageServices.h"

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
    QStackedWidget* TopPanel();

private:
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

/*
 * Passes calls from the program's services on to the main window, so that they can be made before
 * it exists and after it is gone. Without a window, a command does nothing and a query returns a
 * neutral value such as null, false or an empty text. The exceptions are the tray icon, which can
 * be set apart from the window, and two shutdown steps that need no window. OrvantaMain points
 * both links at the same window and clears them once the event loop has ended.
 */
#include "app/entry/WindowLinks.h"

#include "app/commands/SearchCommands.h"
#include "app/entry/ExtensionHostU.h"

#include "app/mainwindow/BrnMainFormU.h"
#include "app/mainwindow/StatusBarU.h"
#include "platform/ui/ScreenFit.h"
#include "platform/ui/BarManager.h"
#include "tools/compare/CompareFrameU.h"

#include <QAction>
#include <QDockWidget>
#include <QMenu>

void TMainWindowLink::Attach(TBrnMainForm* window)
{
    // Null detaches: the methods below then find no window and fall back to their neutral results.
    m_window = window;
}

TBrnMainForm* TMainWindowLink::Window() const
{
    return m_window.data();
}

bool TMainWindowLink::CreationFinished() const
{
    // False without a window too, so a caller cannot tell "not attached" from "still being made".
    return m_window && m_window->CreationFinished();
}

void TMainWindowLink::RequestClose()
{
    if (m_window)
        m_window->RequestClose();
}

void TMainWindowLink::CloseWithoutQuery()
{
    if (m_window)
        m_window->CloseWithoutQuery();
}

void TMainWindowLink::PopupTabMenu()
{
    if (m_window)
        m_window->PopupTabMenu();
}

QStackedWidget* TMainWindowLink::TopPanel()
{
    return m_window ? m_window->TopPanel : nullptr;
}

bool TMainWindowLink::AttachSplitDown() const
{
    // The button itself holds the split state; SetAttachSplitDown must use the same name, or the
    // two would no longer agree.
    return m_window && m_window->Bars().IsDown(QStringLiteral("AttachSplitDocBtn"));
}

void TMainWindowLink::SetAttachSplitDown(bool down)
{
    if (m_window)
        m_window->Bars().SetDown(QStringLiteral("AttachSplitDocBtn"), down);
}

bool TMainWindowLink::LineNumbersDown() const
{
    return m_window && m_window->Bars().IsDown(QStringLiteral("LineNoToolBtn"));
}

bool TMainWindowLink::BookmarkPanelShown() const
{
    // isVisible also depends on the parents, so this is false while the main window is hidden,
    // even if the panel is open in it.
    return m_window && m_window->BookMarksDP && m_window->BookMarksDP->isVisible();
}

void TMainWindowLink::SelectSyntaxItem(int tag)
{
    if (!m_window)
        return;
    // The first item of the syntax menu with the tag; its group releases the
    // others.
    TBarManager& bars = m_window->Bars();
    // An action without a "tag" property reads as 0, so tag 0 also matches a checkable item that
    // has none. A tag that is not found leaves the menu's check marks unchanged.
    if (QMenu* menu = bars.Popup(QStringLiteral("SyntaxDropDown")))
        for (QAction* item : menu->actions())
            if (item->isCheckable() && item->property("tag").toInt() == tag) {
                item->setChecked(true);
                return;
            }
}

void TMainWindowLink::ShowSyntaxButton(int classIndex, const QString& className)
{
    if (!m_window)
        return;
    // A built-in class shows by its picture; a class of the user's by its
    // name beside the picture of user classes.
    TBarManager& bars = m_window->Bars();
    // Classes up to 15 use their own index as the picture; from 16 on they share picture 16, so
    // class 20 shows picture 16.
    bars.SetGlyph(QStringLiteral("SyntaxToolBtn"), m_window->TabIcon(classIndex < 16 ? classIndex : 16));
    bars.SetCaption(QStringLiteral("SyntaxToolBtn"), className.isEmpty() ? QStringLiteral("Syntax") : className);
}

TBarManager* TMainWindowLink::Bars()
{
    // The pointer leads into the window itself and must not be kept beyond its life.
    return m_window ? &m_window->Bars() : nullptr;
}

IStatusBar* TMainWindowLink::StatusBar()
{
    return m_window ? m_window->dxMainStatusBar : nullptr;
}

void TMainWindowLink::SetCaption(const QString& caption)
{
    if (m_window)
        m_window->SetCaption(caption);
}

QString TMainWindowLink::Caption() const
{
    return m_window ? m_window->windowTitle() : QString();
}

void TMainWindowLink::SetTrayTip(const QString& tip)
{
    // The icon cuts the tip to what the notification area shows.
    if (ITrayIcon* tray = TrayIcon())
        tray->SetTip(tip);
}

void TMainWindowLink::SetDropEditor(QObject* editor)
{
    if (m_window)
        m_window->SetDropEditor(editor);
}

QMainWindow* TMainWindowLink::Widget()
{
    return m_window.data();
}

void TMainWindowLink::ReleaseAtShutdown(TShutdownStep step)
{
    // One call carries out one step, and a step not tested here does nothing. The first two work
    // without a window; the compare step needs both the window and its compare frame.
    if (step == TShutdownStep::UnloadExtensions)
        UnloadExtensionManager();
    if (step == TShutdownStep::FreeSearchForm)
        FreeSearchTools();
    if (step == TShutdownStep::DoneCompare && m_window && m_window->CompareFrame_)
        m_window->CompareFrame_->DoneCompare();
}

QRect TMainWindowLink::Bounds() const
{
    // pos() includes the window frame and size() does not. SetBounds uses move and resize, which
    // follow the same split, so storing and restoring bounds does not make the window grow by its
    // title bar.
    return m_window ? QRect(m_window->pos(), m_window->size()) : QRect();
}

void TMainWindowLink::SetBounds(const QRect& bounds)
{
    if (!m_window)
        return;
    // Bounds stored on a larger screen, or drawn for a screen of usual size
    // and scale, keep to the screen's free area, title bar included.
    const QRect fitted = BoundsWithinScreen(*m_window, bounds);
    m_window->move(fitted.topLeft());
    m_window->resize(fitted.size());
}

TWindowShowState TMainWindowLink::ShowState() const
{
    if (!m_window)
        return TWindowShowState::Normal;
    const Qt::WindowStates state = m_window->windowState();
    // Tested first because a minimised window can keep its maximised flag; such a window counts as
    // minimised. Full screen has no value of its own and is reported as Maximized.
    if (state & Qt::WindowMinimized)
        return TWindowShowState::Minimized;
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return TWindowShowState::Maximized;
    return TWindowShowState::Normal;
}

void TMainWindowLink::SetShowState(TWindowShowState state)
{
    if (!m_window)
        return;
    // Starts from the present flags and changes only those the wanted state concerns, so that
    // others, such as the active flag, survive.
    Qt::WindowStates next = m_window->windowState();
    switch (state) {
    case TWindowShowState::Normal:
        next &= ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
        break;
    case TWindowShowState::Maximized:
        // Only the minimised flag is cleared, so a window that was in full screen keeps that flag
        // as well.
        next = (next & ~Qt::WindowMinimized) | Qt::WindowMaximized;
        break;
    case TWindowShowState::Minimized:
        // Keeps the maximised state to come back to.
        next |= Qt::WindowMinimized;
        break;
    }
    // On a hidden window the new state takes effect when it is next shown.
    m_window->setWindowState(next);
}

void TMainWindowLink::HideWindow()
{
    // Hiding does not end the program, since OrvantaMain turns off quitting on the last closed
    // window.
    if (m_window)
        m_window->hide();
}

ITrayIcon* TMainWindowLink::TrayIcon()
{
    // An icon set on the link goes before the window's own and is found even without a window, so
    // SetTrayTip reaches it then too.
    if (m_tray)
        return m_tray;
    return m_window ? m_window->TrayIcon() : nullptr;
}

void TMainWindowLink::BringToFront()
{
    if (m_window)
        m_window->BringAppToFront();
}

void TPagesWindowLink::PopupEditorMenu(bool compareMenu, QPoint globalPos)
{
    // m_target is set separately from the other link's m_window, so each link has to be cleared on
    // its own when the window goes.
    if (m_target)
        m_target->PopupEditorMenu(compareMenu, globalPos);
}

void TPagesWindowLink::EnableHistoryButton(THistoryButton button, bool enabled)
{
    if (m_target)
        m_target->EnableHistoryButton(button, enabled);
}

void TPagesWindowLink::SetBulletButtonDown(bool down)
{
    if (m_target)
        m_target->SetBulletButtonDown(down);
}

void TPagesWindowLink::SetCancelAltFocus(bool cancel)
{
    if (m_target)
        m_target->SetCancelAltFocus(cancel);
}

void TPagesWindowLink::MarkProcedureListStale()
{
    if (m_target)
        m_target->MarkProcedureListStale();
}

void TPagesWindowLink::SetCompareLeftLine(const QString& text, int paragraph)
{
    if (m_target)
        m_target->SetCompareLeftLine(text, paragraph);
}

void TPagesWindowLink::SetCompareRightLine(const QString& text, int paragraph)
{
    if (m_target)
        m_target->SetCompareRightLine(text, paragraph);
}

void TPagesWindowLink::RepaintCompareOverview()
{
    if (m_target)
        m_target->RepaintCompareOverview();
}

QIcon TPagesWindowLink::TabIcon(int imageIndex) const
{
    // Without a target the icon is a null QIcon, which draws nothing.
    return m_target ? m_target->TabIcon(imageIndex) : QIcon();
}

#include "app/entry/WindowLinks.h"

#include "app/mainwindow/BrnMainFormU.h"

void TMainWindowLink::Attach(TBrnMainForm* window)
{
    m_window = window;
}

TBrnMainForm* TMainWindowLink::Window() const
{
    return m_window.data();
}

bool TMainWindowLink::CreationFinished() const
{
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

void TPagesWindowLink::PopupEditorMenu(bool compareMenu, QPoint globalPos)
{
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
    return m_target ? m_target->TabIcon(imageIndex) : QIcon();
}

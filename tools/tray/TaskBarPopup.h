#pragma once

// The window's own menu (Restore, Move, Size, Minimize, Maximize, Stay on
// Top, Exit), offered from the tray icon. There is no portable menu of a
// task-bar button on Linux, so the tray is where it lives. Its items are the
// window's actions themselves, so their state (Restore enabled while the
// window is minimised, the Stay on Top check mark) shows here as it does in
// the window. One instance per program.

#include <QList>
#include <QMenu>

class QAction;

class TTaskBarPopup : public QMenu
{
    Q_OBJECT

public:
    // Throws std::logic_error with "Only one instance of this component can
    // be used per application!" while another instance exists.
    explicit TTaskBarPopup(QWidget* parent = nullptr);
    ~TTaskBarPopup() override;

    // The instance, or nullptr while there is none.
    static TTaskBarPopup* Instance();

    // Fills the menu with the window's items in order; a separator action
    // begins a new group.
    void SetItems(const QList<QAction*>& items);
};

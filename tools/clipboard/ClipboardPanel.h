#pragma once

#include <QWidget>

class QPushButton;
class TCheckboxItemContainer;

// The content of the "Clipboard" dock panel: the history's list and, under
// it, the "Clear All" button that empties it. The list takes the panel's
// size less 10 pixels across and 40 down; the button sits 5 pixels below it.
// The main window puts this into dxClipboardDockPanel and hooks the list's
// events (see TCheckboxItemContainer).
class TClipboardPanel : public QWidget
{
    Q_OBJECT

public:
    explicit TClipboardPanel(QWidget* parent = nullptr);

    TCheckboxItemContainer* CLipboardContainer = nullptr;
    QPushButton* ClearClipboardBtn = nullptr;

    // Places the list and the button for the panel's size.
    void ArrangeControls();

protected:
    void resizeEvent(QResizeEvent* event) override;
};

/*
 * Builds the history list and its clear button as children, wires the click straight to the list,
 * and recomputes both positions on every resize.
 */
#include "tools/clipboard/ClipboardPanel.h"

#include "tools/clipboard/CheckboxItemContainerU.h"

#include <QPushButton>

TClipboardPanel::TClipboardPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ClipboardPanel"));
    CLipboardContainer = new TCheckboxItemContainer(this);
    ClearClipboardBtn = new QPushButton(QStringLiteral("Clear All"), this);
    ClearClipboardBtn->setObjectName(QStringLiteral("ClearClipboardBtn"));
    ClearClipboardBtn->resize(75, 25);
    connect(ClearClipboardBtn, &QPushButton::clicked, CLipboardContainer,
            &TCheckboxItemContainer::ClearItems);
    ArrangeControls();
}

void TClipboardPanel::ArrangeControls()
{
    // Clamped so a tiny panel never gives a negative size; at height 100 the list is 60 high and
    // the button spans 70 to 95.
    CLipboardContainer->setGeometry(5, 5, std::max(0, width() - 10), std::max(0, height() - 40));
    ClearClipboardBtn->move(5, CLipboardContainer->y() + CLipboardContainer->height() + 5);
}

void TClipboardPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ArrangeControls();
}

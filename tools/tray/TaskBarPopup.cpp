/*
 * Keeps the one live menu in a file-wide pointer, set by the constructor and cleared by the
 * destructor.
 */
#include "tools/tray/TaskBarPopup.h"

#include <QAction>

#include <stdexcept>

namespace {

TTaskBarPopup* Current = nullptr;

} // namespace

TTaskBarPopup::TTaskBarPopup(QWidget* parent) : QMenu(parent)
{
    if (Current)
        throw std::logic_error("Only one instance of this component can be used per application!");
    Current = this;
    setObjectName(QStringLiteral("TaskBarPopup"));
}

TTaskBarPopup::~TTaskBarPopup()
{
    if (Current == this)
        Current = nullptr;
}

TTaskBarPopup* TTaskBarPopup::Instance()
{
    return Current;
}

void TTaskBarPopup::SetItems(const QList<QAction*>& items)
{
    // clear() deletes only actions the menu itself owns, so the window's actions survive a refill.
    clear();
    for (QAction* item : items)
        if (item)
            addAction(item);
}

#pragma once

// The routines the panel commands share with the commands of other tools.

#include <QString>

#include <functional>

class QWidget;
class TDockPanel;
class TOvEventHandler;

// How a panel of the right dock site shows or hides; every panel command of
// that site goes through it:
//   1. evUpdateRightDock with I1 and I2 both = show (so hiding toggles the
//      site, as that command does with I1 clear);
//   2. when showing and the panel has no content yet, createContent gives it
//      its content (it calls TDockPanel::SetContent; made once, kept until
//      the program ends);
//   3. the panel opens or closes; when opened it comes to the front;
//   4. a hidden site shows exactly when one of its panels is open;
//   5. "Toggle Right Dock" is down exactly when the site shows.
// siteRuleFirst runs step 4 before step 3, counting the panel as it was
// before the change: the XML panel's command works so, which leaves the site
// showing when the XML panel it showed alone is hidden.
// Nothing happens when the window has no such panel. Always answers 0.
int ShowRightDockPanel(TOvEventHandler& d, const QString& panelName, bool show,
                       const std::function<void(TDockPanel& panel)>& createContent, bool siteRuleFirst = false);

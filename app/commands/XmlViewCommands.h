#pragma once

// The XML view joined to the program: the frame made for a panel, and event
// 85 (evRefreshXMLTree), which shows the current document in it.

class QWidget;
class TOvEventHandler;
class TXMLViewFrame;

// The XML view frame of the panel: made on first use (a QDockWidget panel
// takes it as its widget, any other panel as a child filling it), joined to
// the dispatcher and initialised. The panel keeps it until it goes.
TXMLViewFrame* EnsureXMLViewFrame(TOvEventHandler& d, QWidget* panel);

// The frame in the main window, wherever the panel placed it; nullptr when
// the XML panel was never shown.
TXMLViewFrame* XMLViewFrameOf(TOvEventHandler& d);

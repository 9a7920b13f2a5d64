#pragma once

class IDialogService;

// Which dialogs service is current. One per process: it lives in
// libovplatform.so, so the program and every library it loads show their
// dialogs through the same service (and a test's fake reaches them all).
// Holds no widget type; nullptr means the widget dialogs of platform/ui.

IDialogService* CurrentDialogService();

// Makes the service current and returns the one that was.
IDialogService* SetDialogService(IDialogService* service);

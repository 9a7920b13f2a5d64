#pragma once

// The program's one document-class wizard and the class store it works on,
// shared by the commands that add and remove classes.

class TDocClassWizard;
class TFileHandler;
class TOvEventHandler;

// Made on first use (owned by the application) and kept.
TDocClassWizard& SharedDocClassWizard(TOvEventHandler& d);
// The program's store, or one of the dispatcher's data folder while the
// program holds none.
TFileHandler& SharedClassStore(TOvEventHandler& d);

#pragma once

#include <QString>

// The folders the program keeps its files in. Each comes back with a trailing
// "/"; the environment is read anew on every call, so that a test can point
// it elsewhere.

// Settings: $ORVANTA_CONFIG_DIR, else $XDG_CONFIG_HOME/Orvanta/ (~/.config/Orvanta/).
QString OvConfigFolder();

// The data folder: $ORVANTA_DATA_DIR, else $XDG_DATA_HOME/Orvanta/ (~/.local/share/Orvanta/).
QString OvDataFolder();

// The folder of the running program, which holds System/ with the loadable
// libraries and Extensions/: $ORVANTA_PROGRAM_DIR when set (tests), else the
// folder the executable was started from, worked out once at start-up (the
// file may be replaced while the program runs).
QString OvProgramFolder();

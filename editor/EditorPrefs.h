#pragma once

#include "core/settings/BrnMemoPrefsU.h"

// The editor preferences every editor is made from: the program's single
// instance, loaded from the registry the first time an editor asks.
TBrnMemoPrefs& EditorPrefs();

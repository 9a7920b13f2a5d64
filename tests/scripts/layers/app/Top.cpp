// The program may include every floor.
#include "tools/search/Finder.h"
#include "platform/ui/Dialogs.h"

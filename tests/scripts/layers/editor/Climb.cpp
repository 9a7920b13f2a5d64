// A climb through "../" into the tools is as upward as a direct path.
#include "../tools/search/Finder.h"
#include "core/Upward.h"
#include <QString>

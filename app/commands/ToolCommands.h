#pragma once
// The program's runner of external tools, for the Tools menu's clicks.

#include "app/shared/MessageTools.h"

#include <QColor>
#include <QString>

#include <memory>

class TOvEventHandler;

// A runner for one click: its output goes to the Output panel, the status
// bar's Cancel stops it while it runs.
std::unique_ptr<IToolRunner> CreateExternalToolRunner(TOvEventHandler& d, const TToolRunRequest& request);

// A colour as the colour insert writes it: "$" and red, green, blue in two
// hexadecimal digits each ("$FF0000" for red).
QString FormatColorText(const QColor& color);

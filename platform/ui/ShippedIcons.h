#pragma once

// Where the pictures compiled into the program (platform/ui/icons) are found,
// for code that draws nothing itself, such as the desktop entry's writer.

#include <QString>

// The program's own copy of a picture (":/icons/<name>.svg"), whether or not
// it exists.
inline QString ShippedIconPath(const QString& name)
{
    return QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
}

// The program's own icon: the window's, the tray's and the desktop entry's.
inline const QString kProgramIconName = QStringLiteral("orvanta");

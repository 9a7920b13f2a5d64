#pragma once

// Pictures of commands, panels and the program itself, by freedesktop icon
// name: the desktop's icon theme first, so the program looks like the rest of
// the desktop; otherwise the copy compiled into the program (platform/ui/icons),
// so a bare machine shows the same pictures. Never drawn from font symbols,
// which a fresh machine may lack.

#include <QIcon>
#include <QString>

// The picture of a freedesktop icon name; a null icon when neither the theme
// nor the program has one.
QIcon ThemeIcon(const QString& name);

// The program's own copy of a picture (":/icons/<name>.svg"), whether or not
// it exists.
QString ShippedIconPath(const QString& name);
bool HasShippedIcon(const QString& name);

// The program's own icon: the window's, the tray's and the desktop entry's.
inline const QString kProgramIconName = QStringLiteral("orvanta");
QIcon ProgramIcon();

#pragma once

// Pictures of commands, panels and the program itself, by freedesktop icon
// name: the desktop's icon theme first, so the program looks like the rest of
// the desktop; otherwise the copy compiled into the program (platform/ui/icons),
// so a bare machine shows the same pictures. Never drawn from font symbols,
// which a fresh machine may lack.

#include "platform/ui/ShippedIcons.h"

#include <QIcon>
#include <QString>

// The picture of a freedesktop icon name; a null icon when neither the theme
// nor the program has one.
QIcon ThemeIcon(const QString& name);

// Whether the program carries its own copy of a picture.
bool HasShippedIcon(const QString& name);

// The program's own icon (kProgramIconName).
QIcon ProgramIcon();

/*
 * The shipped copy is handed to the theme lookup as a fallback only after its file is found to
 * exist.
 */
#include "platform/ui/ThemeIcons.h"

#include <QFile>

bool HasShippedIcon(const QString& name)
{
    return !name.isEmpty() && QFile::exists(ShippedIconPath(name));
}

QIcon ThemeIcon(const QString& name)
{
    if (name.isEmpty())
        return {};
    if (!HasShippedIcon(name))
        return QIcon::fromTheme(name);
    return QIcon::fromTheme(name, QIcon(ShippedIconPath(name)));
}

QIcon ProgramIcon()
{
    return ThemeIcon(kProgramIconName);
}

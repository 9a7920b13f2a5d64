#pragma once

// What the extension commands check of the names that extensions hand in.

#include <QDateTime>
#include <QString>

class TOvEventHandler;

// Whether a name can be part of a file name in a folder of ours: not blank,
// no "/", "\", ".." or control characters.
bool IsSafeFileNamePart(const QString& name);

// The document class a name means, as the store spells it (found without
// regard to case); userOnly leaves out the built-in classes. Throws
// EOleSysError (E_INVALIDARG) for an unsafe or unknown name.
QString KnownDocClass(TOvEventHandler& d, const QString& name, bool userOnly);

// The archive name for packing files: <folder><baseName>_<ddmmyyyy_hhnnss>.zip,
// with "_1", "_2"... before ".zip" while a file of that name exists.
QString UniqueArchiveName(const QString& folder, const QString& baseName, const QDateTime& time);

#pragma once

#include "core/routines/StyleFlags.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>

// Free routines that every part of the program uses: document-class and
// extension tests, the program's folders, file sizes and their status texts,
// path shortening, tab captions, small text conversions and the packing of
// style flags. Nothing here touches a widget: the message box, the update lock
// and the folder chooser live in platform/ui.
//
// Extensions are passed with their point (".cpp") and compared without regard
// to case. Paths use "/".

// ---------------------------------------------------------------------------
// Document classes and extensions

// "TXT" 0, "C++" 1, "C#" 2, "PAS" 3, "JAVA" 4, "VB" 5, "ASM" 6, "HTML" 7,
// "XML" 8, "SQL" 9, "JS" 10, "VBS" 11, "PHP" 12, "X" 13, "PYTHON" 14,
// "PERL" 15; any other name 16. Case is ignored.
int DocClassIndex(QStringView className);

// The built-in document class of an extension: ".vcproj" and ".ovp" are XML,
// otherwise the kind whose extension list holds it, else "TXT".
QString ExtToDocClass(QStringView extension);

bool IsProjectFileExt(QStringView extension); // .dpr .vbp .ovp .dsp .vcproj
bool IsShortcutExt(QStringView extension); // .lnk
bool IsInfoFileExt(QStringView extension); // .nfo .diz .1st
bool IsInfoOrRegFileExt(QStringView extension); // the info extensions and .reg

// The target of a shortcut. Shortcut files of the other desktop (".lnk")
// cannot be followed here, so they give an empty name, which the open command
// reports as a link that does not exist; symbolic links need no resolving, and
// every other name comes back unchanged.
QString ResolveShortcut(const QString& fileName);

// ---------------------------------------------------------------------------
// Folders and files

// The data folder with a trailing "/": $ORVANTA_DATA_DIR, else
// $XDG_DATA_HOME/Orvanta/. Worked out on the first call and kept; the start-up
// code calls it before any worker thread exists.
QString GetAppDataFolder();
// Forgets the kept data folder (at program end, and in tests that move it).
void ClearDataFolderCache();

// The system's temporary folder, with a trailing "/".
QString GetTempFolder();

// The login name of the user who runs the program.
QString GetWindowsUserName();

// Adds the folder (without a trailing "/") and then every folder below it,
// depth first, each under its parent as found on disk. Entries whose names
// begin with "." and symbolic links are not followed, so a link loop cannot
// make the walk endless. Returns whether the starting folder exists.
bool ListSubFolders(const QString& folder, QStringList& list);

// The size of a file that can be opened for reading; -1 when it cannot.
qint64 GetFileSize64(const QString& fileName);

// The size of the named file, 0 when there is none.
qint64 GetFileSizeByName(const QString& fileName);

// The file's size in bytes, whatever its encoding (the name is taken for the
// callers' sake); -1 when it cannot be read.
qint64 GetFileTextLength(const QString& fileName, const QString& encodingName);

// The status-bar text of a file: empty when the file does not exist; else its
// size, " bytes", then ",  " and the extra text (a line-break name) when there
// is one, then ",  " and the encoding name when there is one.
QString GetFileSizeText(const QString& fileName, const QString& encodingName, const QString& extra);

// Shortens a path for a menu: the root, the first `left` folders, ".../" and
// the last `right` elements (1 is the file name alone; below 1 counts as 1). A
// path with fewer folders than left + right, or a bare name, comes back whole.
QString ShortenPath(const QString& path, int left, int right);

// A page's tab caption: the file-name part, cut to its first 15 characters and
// "..." when shorten is set and it is longer, " *" behind it when modified, and
// the folder part (with its "/") in front when withFolder is set.
QString MakeTabCaption(const QString& fileName, bool shorten, bool withFolder, bool modified);

// ---------------------------------------------------------------------------
// Text

// Removes the editor's inline style marks, the characters 1, 2, 3, 4 and 21;
// every other character stays as it was.
void StripStyleCodes(QString& text);

// Replaces the prefix followed by decimal digits with the character of that
// code taken modulo 256 (through the ANSI code page); a prefix without digits
// stays. "#13#10" with the prefix "#" gives CR LF.
QString DecodeCharCodes(QStringView text, QChar prefix);

// "F1" to "F12" give the virtual-key codes 112 to 123; any other text gives
// nothing, which callers take as no shortcut.
std::optional<int> FunctionKeyToVK(QStringView text);

// Style flags: core/routines/StyleFlags.h (included above).

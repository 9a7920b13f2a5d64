#pragma once

// The working parts of the small commands (case, sorting, bullets, the
// browser view, the help address), apart from the dispatcher so that each
// can be checked on an editor or a text of its own.

#include <QCollator>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class TBrnCustomMemo;
class TOvEventHandler;

// --- Case -----------------------------------------------------------------

enum class TCaseChange { Upper, Lower, Invert, Capitalize };

// The text with its case changed, character by character, so that it keeps
// its length: offsets and column blocks taken before the change still fit
// after it ("straße" in upper case is "STRAßE", not "STRASSE"). The Unicode
// editor converts every letter by its own case; the ANSI editor only the
// unaccented Latin letters a to z and A to Z. Capitalize raises the first
// character and every character after white space (a blank, a tab, a line
// break), and lowers the rest, so that every line of a selection starts with
// a capital.
QString ChangeCase(QStringView text, TCaseChange change, bool ansi);

// Changes the case of the editor's selection (a column block included) and
// keeps the selection where and as it was. Invert and Capitalize do nothing
// without a selection.
void ChangeEditorCase(TBrnCustomMemo& editor, TCaseChange change);

// --- Sorting --------------------------------------------------------------

enum class TLineOperation { SortAscending, SortDescending, RemoveDuplicates };

// Sorts the editor's selected lines (all its lines without a selection) or
// removes their duplicates, as one undo step; returns the number of lines
// removed. A selection comes back with a line break after every line. The
// empty paragraph after a document's last line break is no line of its own
// and stays last.
qsizetype ProcessEditorLines(TBrnCustomMemo& editor, TLineOperation operation, const QCollator& collator);

// "n Line Removed" for 1, "n Lines Removed" for any other count.
QString LinesRemovedText(qsizetype count);

// --- Bullets --------------------------------------------------------------

// Switches the editor's bullets: on, the selected paragraphs (the caret's
// without a selection) get a tab, the bullet and a blank in front; off, the
// paragraphs that begin with the prefix written when they were switched on
// lose it.
void ToggleEditorBullets(TBrnCustomMemo& editor, const QString& bullet);

// --- Browser view ---------------------------------------------------------

// Where the browser view of a document goes: the document itself when it is
// saved and unchanged; else a time-stamped file (".xml" for the XML class,
// else ".html") in the temporary folder (no file name) or in the document's
// folder (a modified named document, so that relative links still work).
// A stamped name never replaces a file that exists and is not one of the
// program's own temporary files: "_1", "_2" and so on go before the
// extension.
struct TBrowserTarget
{
    QString Path;
    bool Write = false; // the editor's text must be written to Path first
};
TBrowserTarget BrowserTarget(const QString& fileName, bool modified, const QString& docClass,
                             const QString& dataFolder, const QString& stamp, const QStringList& tempFiles);

// --- Help -----------------------------------------------------------------

// The address the help command may open: an http or https URL, or a local
// .htm or .html file that exists (a path or a file: URL). An empty setting
// means the data folder's HelpFiles/index.html. Anything else gives an
// invalid URL and nothing is opened.
QUrl QuickHelpUrl(const QString& setting, const QString& dataFolder);

// --- Resources --------------------------------------------------------------

// Unregisters the resource file that evLoadResourceLibrary registered
// (shutdown); nothing when none is.
void UnloadResourceLibrary(TOvEventHandler& d);

#pragma once

// The working parts of the small commands (case, sorting, bullets, the
// browser view, the help address), apart from the dispatcher so that each
// can be checked on an editor or a text of its own.

#include "core/text/TextCase.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class TBrnCustomMemo;
class TOvEventHandler;

// --- Long runs --------------------------------------------------------------

// What a change of case or of lines tells the one who asked for it while it
// works on other threads (a large text takes seconds).
struct TLongRun
{
    // Called on the calling thread every few hundredths of a second while
    // the work goes on, and once more when it is done, with the work done
    // and the work in all; false stops it, and the text stays as it was.
    std::function<bool(qint64 done, qint64 total)> CarryOn;
    bool Cancelled = false; // out: stopped, nothing changed
};

// --- Case -----------------------------------------------------------------

// The text with its case changed: in the Unicode editor by the locale's case
// rules (an ICU locale id, "" the root locale), where the length may change
// ("straße" in upper case is "STRASSE"); in the ANSI editor only the
// unaccented Latin letters a to z and A to Z, one for one. Capitalize raises
// the first character and every character after white space (a blank, a
// tab, a line break), and lowers the rest, so that every line of a selection
// starts with a capital.
QString ChangeCase(QStringView text, TCaseChange change, bool ansi, const QByteArray& locale);

// Changes the case of the editor's selection (a column block included), as
// one undo step, and keeps the selection over the changed text, in the
// direction it had; what follows it moves with a change of length. Invert
// and Capitalize do nothing without a selection.
void ChangeEditorCase(TBrnCustomMemo& editor, TCaseChange change, const QByteArray& locale,
                      TLongRun* run = nullptr);

// --- Sorting --------------------------------------------------------------

enum class TLineOperation { SortAscending, SortDescending, RemoveDuplicates };

// Sorts the lines of the editor's selection (all its lines without one) in
// the collation of a locale (an ICU locale id), or removes their duplicates,
// as one undo step; returns the number of lines removed. A selection takes in
// every line it touches, whole, but the line it ends at the start of; the
// lines come back selected. A column block takes in its lines, whole, and
// stays over them. The document's last line keeps its line break or
// its lack of one, whichever line comes to stand there; the empty paragraph
// after a document's last line break is no line of its own and stays last.
qsizetype ProcessEditorLines(TBrnCustomMemo& editor, TLineOperation operation, const QByteArray& locale,
                             TLongRun* run = nullptr);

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

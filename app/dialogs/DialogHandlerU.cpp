/*
 * Prepares and shows the open, save, task and help dialogs of the program. TDialogHandler keeps
 * one open and one save dialog, creates them on demand and reuses them, so a setting made for one
 * use stays until a later one overwrites it. The path of a file dialog is therefore
 * PrepareFileDialog, then any changes by the caller, then ExecuteOpenDialog or ExecuteSaveDialog.
 * The free functions turn extensions, class names and combo texts into the numbers that go with
 * these dialogs, and they depend on the order of the filter list and of the encoding list. The
 * task and help dialogs keep nothing between calls: each fills a request and hands it to the
 * global ShowTaskDialog.
 */
#include "app/dialogs/DialogHandlerU.h"

#include "app/dialogs/FileTypes.h"
#include "core/routines/BrnRoutines.h"
#include "core/settings/PreferencesHandlerU.h"
#include "platform/ui/Dialogs.h"

#include <algorithm>
#include <array>

namespace {

// The order counts: SaveEncodingOfChoice returns a position in this list, and PrepareFileDialog
// sets Combo2Index to one. Default is 0, ANSI 1, UTF-8 2, UTF-16LE 3 and UTF-16BE 4, so a new
// entry belongs at the end unless those places change with it.
const QString kEncodings = QStringLiteral("Default|ANSI|UTF-8|UTF-16LE|UTF-16BE");
// PrepareFileDialog selects an entry by position: 1 is Windows, 2 Unix and 3 Macintosh.
const QString kLineBreaks = QStringLiteral("No change|Windows|Unix|Macintosh");
const QString kMacroFilter = QStringLiteral("Macro (*.mcr)|*.mcr");

// Keeps MessageDlgShowing set while a help window moves from page to page,
// and puts back what was there, also when a dialog throws.
class TShowingScope
{
public:
    // The old value is kept rather than assumed false, so a scope opened while the flag is already
    // set leaves it set when it ends.
    TShowingScope() : m_previous(MessageDlgShowing) { MessageDlgShowing = true; }
    ~TShowingScope() { MessageDlgShowing = m_previous; }
    // Not copyable, because a second object would write the saved value back a second time, at a
    // moment of its own.
    TShowingScope(const TShowingScope&) = delete;
    TShowingScope& operator=(const TShowingScope&) = delete;

private:
    bool m_previous;
};

// The texts are string constants that the page only points to; they are read as UTF-8 when the
// page is shown.
struct THelpPage
{
    const char* Heading;
    const char* Content;
    const char* Examples; // one a line; none for an empty text
};

// The regular-expression syntax of the search, a page a topic.
const std::array<THelpPage, 12> kRegExPages = {{
    {"Introduction:",
     "A regular expression is a pattern that describes a set of texts. The search finds the places of the "
     "document that match the pattern instead of one fixed text.\n\n"
     "Most characters stand for themselves; a few, the metacharacters, have a meaning of their own. The "
     "following pages show them one group at a time.\n\n"
     "Two things work differently here from many other programs: the iterators * + ? and {n,m} are "
     "non-greedy, so a match is as short as it can be (\"<.+>\" finds one tag, not a whole line of tags), "
     "and the dot also matches line breaks, so a match can run over several lines.",
     "colou?r         colour or color\n"
     "\\d+             a number\n"
     "^Total:         \"Total:\" at the start of a line"},
    {"Simple matches:",
     "Any character that is not a metacharacter matches itself. To match a metacharacter itself ( \\ ^ $ . "
     "| ? * + ( ) [ ] { } ), put a backslash in front of it.",
     "foobar          the text foobar\n"
     "\\^FooBarPtr     ^FooBarPtr\n"
     "1\\+1=2          1+1=2"},
    {"Escape sequences:",
     "Characters that cannot be typed are written as escape sequences: \\xnn for the character with the "
     "hexadecimal code nn, \\x{nnnn} for a longer code, \\t tab, \\n newline, \\r carriage return, \\f form "
     "feed, \\a bell and \\e escape.",
     "foo\\x20bar      foo bar (a blank by its code)\n"
     "\\tfoobar        foobar after a tab\n"
     "\\x{263A}        the character U+263A"},
    {"Character classes:",
     "A list of characters in square brackets matches any one of them. A range is written with a minus "
     "sign between its first and last character. A caret right after the opening bracket turns the class "
     "round: it then matches any character that is not listed.",
     "foob[aeiou]r    foobar, foober and so on\n"
     "foob[^aeiou]r   foobbr, foobcr, but not foobar\n"
     "[a-z0-9_]       a lower-case letter, a digit or _"},
    {"Metacharacters:",
     "^ matches at the start of a line and $ at its end; \\A matches only at the start of the text and \\z "
     "only at its end. The dot . matches any character, line breaks included; (?-s) at the start of the "
     "pattern keeps it within a line.",
     "^foobar         foobar at the start of a line\n"
     "foobar$         foobar at the end of a line\n"
     "foob.r          foobar, foobbr, foob1r and so on"},
    {"Metacharacters - predefined classes:",
     "\\w matches a word character (a letter, a digit or _) and \\W any other character; \\d matches a digit "
     "and \\D any other character; \\s matches a blank, a tab or a line break and \\S any other character.",
     "foob\\dr         foob1r, foob6r, but not foobar\n"
     "foob[\\w\\s]r     foobar, foob1r, foob r, but not foob-r\n"
     "\\w+             a whole word"},
    {"Metacharacters - word boundaries:",
     "\\b matches at a word boundary, between a word character and a character that is not one (or the "
     "start or end of the text); \\B matches everywhere else. Neither takes up a character of its own.",
     ""},
    {"Metacharacters - iterators:",
     "An iterator repeats what stands before it: * zero or more times, + one or more times, ? zero or one "
     "time, {n} exactly n times, {n,} at least n times, {n,m} from n to m times.\n\n"
     "The iterators are non-greedy: each takes as little as it can, so a match is as short as it can be. "
     "Followed by ? (*?, +?, ??, {n,m}?) an iterator is greedy and takes as much as it can. (?-U) at the "
     "start of the pattern makes every iterator greedy.",
     "<.+>            one tag: <b> in <b>bold</b>\n"
     "<.+?>           from the first < to the last >: <b>bold</b>\n"
     "foob.{2,4}r     foob, two to four characters, r"},
    {"Metacharacters - alternatives:",
     "A vertical bar separates alternatives: the pattern matches when one of them does. They are tried "
     "from left to right, and the first that matches is taken.",
     "foo(bar|foo)    foobar or foofoo\n"
     "red|green|blue  one of three words"},
    {"Metacharacters - subexpressions:",
     "Parentheses group a part of the pattern, so that an iterator or an alternative applies to the whole "
     "group. The groups are numbered by their opening parenthesis, from the left, starting at 1.",
     "(foobar){8,10}  foobar eight to ten times\n"
     "foob([0-9]|a+)r foob0r, foob1r, foobar, foobaar and so on"},
    {"Metacharacters - backreferences:",
     "\\1 to \\9 match again the text that the group of that number matched.",
     "(.)\\1+         a run of one repeated character\n"
     "(.+)\\1+        abab, 123123 and so on\n"
     "(['\"]?)(\\d+)\\1  a number, quoted or not"},
    {"Perl extensions:",
     "Modifiers switch options inside the pattern: (?i) ignores case, (?-i) stops ignoring it, (?-s) keeps "
     "the dot from matching line breaks, (?-m) makes ^ and $ match only at the start and the end of the "
     "text, (?-U) makes the iterators greedy, (?x) lets blanks and comments stand in the pattern. (?i:...) "
     "applies a modifier to the group only. (?#...) is a comment.",
     "(?i)Saint-Petersburg   the name in any case\n"
     "(?i:s)aint             Saint or saint\n"
     "foo(?#the rest)bar     foobar"},
}};

// The pages count from 0, so the twelve of them end at 11. It follows the array when a page is
// added, but the array's own size must be raised by hand.
constexpr int kLastHelpPage = int(kRegExPages.size()) - 1;

// A row of a lookup table: names separated by commas, and their value.
struct TNamedValue
{
    // No blanks around the commas: the parts are compared as they are, without trimming.
    const char* Names;
    int Value;
};

// The value of the first row that holds the name (case ignored); fallback
// when none does.
template <size_t N>
int ValueOfName(const TNamedValue (&rows)[N], const QString& name, int fallback)
{
    // A name must equal a whole part, so "cp" does not find "c++,cpp,h". The rows are tried from
    // the top, and if two held the same name the upper one would win.
    for (const TNamedValue& row : rows)
        if (QString::fromLatin1(row.Names).split(QLatin1Char(',')).contains(name, Qt::CaseInsensitive))
            return row.Value;
    return fallback;
}

// A dialog for macro files: no lists to choose from.
void PrepareMacroDialog(TOvFileDialog& dialog, const QString& title)
{
    // Works on the common base of both dialogs, so opening and saving a macro share it. It
    // replaces the document filters, which come back when PrepareFileDialog next runs
    // BuildFilterList.
    dialog.Title = title;
    dialog.Combo1String.clear();
    dialog.Combo2String.clear();
    dialog.Combo1Index = -1;
    dialog.Combo2Index = -1;
    dialog.Filter = kMacroFilter;
    dialog.FilterIndex = 0;
    // A macro has no line breaks or encoding to choose, and the name the
    // dialog last held was a document's: proposed here, it would take the
    // dialog to that document's folder.
    dialog.ShowLists = false;
    dialog.FileName.clear();
}

// Puts the heading above the lines. The caller leaves it out for a page without examples, which
// would otherwise show the heading alone.
QString ExamplesText(const char* examples)
{
    return QStringLiteral("Examples:\n") + QString::fromUtf8(examples);
}

} // namespace

// ---------------------------------------------------------------------------
// Tables

const QString& BuiltInFilterList()
{
    // Each entry is a caption and its patterns, separated by a bar. The entries count from 1 (ASM
    // is 1, Text Files 11, All Files 19), and the tables in FilterIndexOfName and
    // FilterIndexOfDocKind hold these positions, so inserting or moving an entry means renumbering
    // both. The text ends without a bar because AddClassFilter begins each further entry with one.
    static const QString list = QStringLiteral(
        "ASM (*.asm, *.s)|*.asm; *.s|"
        "C/C++ (*.cpp, *.h, *.c, *.hpp, *.cxx, *.hxx, *.inl, *.rc, *.vcproj, *.dsp)|"
        "*.c;*.cpp;*.h;*.hpp;*.cxx;*.hxx;*.inl;*.rc;*.vcproj;*.dsp|"
        "C# (*.cs)|*.cs|"
        "Pascal (*.pas, *.inc)|*.pas;*.inc|"
        "Java (*.java, *.jav)|*.java;*.jav|"
        "VB (*.bas, *.bat, *.frm)|*.bas;*.bat;*.frm|"
        "PHP (*.php)|*.php|"
        "JScript (*.js)|*.js|"
        "VBScript (*.vbs, *.vb)|*.vbs;*.vb|"
        "SQL (*.sql)|*.sql|"
        "Text Files (*.txt, *.nfo, *.diz, *.1st, *.log, *.reg)|*.txt;*.nfo;*.diz;*.1st;*.log;*.reg|"
        "Export as RichText (*.rtf)|*.rtf|"
        "HTML (*.html, *.htm, *.asp, *.cfm, *.sgm, *.sgml, *.shtm, *.shtml, *.stm, *.stml, *.wrl, *.css)|"
        "*.html;*.htm;*.asp;*.cfm;*.sgm;*.sgml;*.shtm;*.shtml;*.stm;*.stml;*.wrl;*.css|"
        "XML (*.xml, *.xsd, *.xsl, *.xdb, *.dtd, *.xtr, *.xrp)|*.xml;*.xsd;*.xsl;*.xdb;*.dtd;*.xtr;*.xrp|"
        "X (*.x)|*.x|"
        "Python (*.py)|*.py|"
        "Perl (*.pl)|*.pl|"
        "Orvanta Project File (*.ovp)|*.ovp|"
        "All Files (*.*)|*.*");
    return list;
}

// Gives the filter position for a short name or an extension, with or without its dot and in any
// case: ".CPP" loses the dot, matches "cpp" and gives 2. A name found in no row, the empty one
// included, gives the text filter.
int FilterIndexOfName(QString name)
{
    static const TNamedValue kRows[] = {
        {"asm", 1},  {"c++,cpp,h", 2}, {"c#,cs", 3}, {"pas", 4}, {"java,jav", 5},
        {"vb", 6},   {"php", 7},       {"js", 8},    {"vbs", 9}, {"sql", 10},
        {"txt", 11}, {"rtf", 12},      {"html", 13}, {"xml,xsd,xsl,xdb,dtd,xtr,xrp", 14},
        {"x", 15},   {"py", 16},       {"pl", 17},   {"ovp", 18},
    };
    if (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return ValueOfName(kRows, name, FilterTextFiles);
}

// Goes from the extension to its document class and from there to the filter position, so what
// counts is the class that ExtToDocClass assigns, not the extension itself. Unlike
// FilterIndexOfName it answers -1 when the class has no row, which lets the caller tell an unknown
// kind from a text file. The rich text and project entries, 12 and 18, have no class here and are
// never returned.
int FilterIndexOfDocKind(QString extension)
{
    static const TNamedValue kRows[] = {
        {"ASM", 1},  {"C++", 2},  {"C#", 3},    {"PAS", 4},   {"JAVA", 5}, {"VB", 6},
        {"PHP", 7},  {"JS", 8},   {"VBS", 9},   {"SQL", 10},  {"TXT", 11}, {"HTML", 13},
        {"XML", 14}, {"X", 15},   {"PYTHON", 16}, {"PERL", 17},
    };
    // The lookup is given the extension with its dot, so "py" becomes ".py". An empty one stays
    // empty instead of turning into a lone dot.
    if (!extension.isEmpty() && !extension.startsWith(QLatin1Char('.')))
        extension.prepend(QLatin1Char('.'));
    return ValueOfName(kRows, ExtToDocClass(extension), -1);
}

// These values are not positions in kEncodings: UTF-8 is 0 here but 2 in the list. The first four,
// 0 to 3, are numbered like the encodingKind that PrepareFileDialog takes. An unknown text counts
// as Default, 5.
int OpenEncodingOfChoice(const QString& choice)
{
    static const TNamedValue kRows[] = {{"Default", 5}, {"ANSI", 3}, {"UTF-8", 0}, {"UTF-16LE", 1}, {"UTF-16BE", 2}};
    return ValueOfName(kRows, choice, 5);
}

// The result is the position in kEncodings, so "UTF-16LE" gives 3, where OpenEncodingOfChoice
// gives 1. The two numberings must not be mixed. A text that is not in the list gives 0, the
// position of Default.
int SaveEncodingOfChoice(const QString& choice)
{
    const qsizetype at = SplitComboItems(kEncodings, QLatin1Char('|')).indexOf(choice);
    return at < 0 ? 0 : int(at);
}

// ---------------------------------------------------------------------------
// TDialogHandler

TDialogHandler::TDialogHandler()
{
    EnsureDialogs();
    BuildFilterList();
}

// Defined here, where the dialog classes are complete types, as the owning pointers need for
// deleting them.
TDialogHandler::~TDialogHandler() = default;

// Creates whichever dialog is missing and leaves an existing one untouched, so it may be called
// before every use. A new dialog has only its captions and options: the filters come from
// BuildFilterList and the folder from SetInitialDir.
void TDialogHandler::EnsureDialogs()
{
    if (!m_saveDialog) {
        m_saveDialog = std::make_unique<TOvSaveDialog>();
        m_saveDialog->Label1Caption = QStringLiteral("File Format:");
        m_saveDialog->Label2Caption = QStringLiteral("Encoding:");
        m_saveDialog->Options = ofHideReadOnly | ofPathMustExist | ofFileMustExist | ofCreatePrompt |
                                ofNoTestFileCreate | ofEnableSizing;
    }
    if (!m_openDialog) {
        m_openDialog = std::make_unique<TOvOpenDialog>();
        m_openDialog->Label1Caption = QStringLiteral("File Format:");
        m_openDialog->Label2Caption = QStringLiteral("Encoding:");
        m_openDialog->Options = ofPathMustExist | ofFileMustExist | ofCreatePrompt | ofNoTestFileCreate | ofEnableSizing;
    }
}

// The handler keeps ownership. The pointer holds until FreeDialogs or the end of the handler, so
// it should be fetched anew rather than stored.
TOvOpenDialog* TDialogHandler::OpenDialog()
{
    EnsureDialogs();
    return m_openDialog.get();
}

TOvSaveDialog* TDialogHandler::SaveDialog()
{
    EnsureDialogs();
    return m_saveDialog.get();
}

// Sets up the dialog that belongs to the kind but does not show it. The last two arguments matter
// for fdkSaveAs alone. Since the dialogs are reused, each case has to undo what another kind may
// have left behind.
void TDialogHandler::PrepareFileDialog(int kind, int lineBreakKind, int encodingKind)
{
    // Comes first for two reasons: it creates the dialogs, which the lines below use without a
    // check, and it puts the document filters back after a macro dialog replaced them. Run after
    // the switch, it would overwrite the macro filter.
    BuildFilterList();
    // Every use shows its lists again; one that offers no choice says so
    // after preparing.
    m_saveDialog->ShowLists = true;
    m_openDialog->ShowLists = true;
    switch (kind) {
    case fdkSaveAs: {
        TOvSaveDialog& dialog = *m_saveDialog;
        dialog.Title = QStringLiteral("Save As...");
        dialog.Combo1String = kLineBreaks;
        dialog.Combo2String = kEncodings;
        // A negative line-break kind means that nothing is known of the document: entry 1 is taken
        // in both lists, Windows and ANSI, and encodingKind is not looked at.
        if (lineBreakKind < 0) {
            dialog.Combo1Index = 1;
            dialog.Combo2Index = 1;
            break;
        }
        // The row is the line-break kind, Index its place in kLineBreaks and Choice the text at
        // that place. The two orders differ: kind 1 is Macintosh, which stands at 3 in the list,
        // while kind 2 is Unix, at 2.
        static const struct {
            int Index;
            const char* Choice;
        } kBreaks[] = {{1, "Windows"}, {3, "Macintosh"}, {2, "Unix"}};
        // Only the upper end needs a test, as negative kinds have left the case above. A kind past
        // the last row keeps the selection the dialog already had.
        if (lineBreakKind < int(std::size(kBreaks))) {
            dialog.Combo1Index = kBreaks[lineBreakKind].Index;
            dialog.Combo1Choice = QLatin1String(kBreaks[lineBreakKind].Choice);
        }
        // Again from kind to list position: kind 0 is UTF-8 at place 2 of kEncodings, and kind 3
        // is ANSI at place 1.
        static const struct {
            int Index;
            const char* Choice;
        } kEncodingRows[] = {{2, "UTF-8"}, {3, "UTF-16LE"}, {4, "UTF-16BE"}, {1, "ANSI"}};
        // Both ends are tested here, because encodingKind can still be negative when the
        // line-break kind is known.
        if (encodingKind >= 0 && encodingKind < int(std::size(kEncodingRows))) {
            dialog.Combo2Index = kEncodingRows[encodingKind].Index;
            dialog.Combo2Choice = QLatin1String(kEncodingRows[encodingKind].Choice);
        }
        break;
    }
    case fdkOpenDocuments: {
        TOvOpenDialog& dialog = *m_openDialog;
        dialog.Title = QStringLiteral("Open File(s)");
        // Changes single flags and keeps the rest that EnsureDialogs set. The read-only flag is
        // cleared because it could still be set from an earlier use of the dialog.
        dialog.Options = (dialog.Options & ~unsigned(ofReadOnly)) | ofAllowMultiSelect | ofHideReadOnly;
        dialog.Combo2String = kEncodings;
        dialog.Combo2Index = 0;
        dialog.Combo2Choice = QStringLiteral("Default");
        // A negative OpenFilterIndex stands for no filter chosen, and then all files are listed.
        dialog.FilterIndex = OpenFilterIndex >= 0 ? OpenFilterIndex : FilterAllFiles;
        break;
    }
    case fdkOpenMacro:
        // Takes back the multiple selection that fdkOpenDocuments leaves switched on in this same
        // dialog, so that one macro is picked at a time.
        m_openDialog->Options = (m_openDialog->Options & ~unsigned(ofReadOnly | ofAllowMultiSelect)) | ofHideReadOnly;
        // Without this the dialog would still hold the "Default" encoding chosen for the last
        // document opening.
        m_openDialog->Combo1Choice.clear();
        m_openDialog->Combo2Choice.clear();
        PrepareMacroDialog(*m_openDialog, QStringLiteral("Open Macro"));
        break;
    case fdkSaveMacro:
        PrepareMacroDialog(*m_saveDialog, QStringLiteral("Save Macro..."));
        break;
    // An unknown kind is no error: the filters are rebuilt and the lists shown, and the rest stays
    // as it was.
    default:
        break;
    }
}

// Starts both filters again from the built-in list and adds the document classes behind it. Added
// at the end, they leave the built-in positions 1 to 19 as the lookup tables expect them; the
// first class that has patterns becomes 20.
void TDialogHandler::BuildFilterList()
{
    EnsureDialogs();
    // Assigned, not appended: this runs at every PrepareFileDialog, and the class entries would
    // otherwise pile up with each call.
    m_saveDialog->Filter = BuiltInFilterList();
    m_openDialog->Filter = BuiltInFilterList();
    for (const QString& name : DocTypeNames())
        AddClassFilter(name);
}

// Appends one entry to both filters. A class Foo with the members "*.foo" and " *.bar" gives "|Foo
// (*.foo, *.bar)|*.foo;*.bar". It does not look for an entry already there, so a second call for
// the same class adds it twice until BuildFilterList starts over.
void TDialogHandler::AddClassFilter(const QString& className)
{
    QStringList patterns;
    for (const QString& pattern : DocClassMembers(className))
        if (!pattern.trimmed().isEmpty())
            patterns << pattern.trimmed();
    // A class without patterns gets no entry, as there would be nothing to filter by. The classes
    // after it move up one place, so a class's position is not its index in DocTypeNames.
    if (patterns.isEmpty())
        return;
    const QString entry = QLatin1Char('|') + className + QStringLiteral(" (") + patterns.join(QStringLiteral(", ")) +
                          QStringLiteral(")|") + patterns.join(QLatin1Char(';'));
    EnsureDialogs();
    m_saveDialog->Filter += entry;
    m_openDialog->Filter += entry;
}

// Sets the folder for both dialogs at once. It is lost with them in FreeDialogs and must then be
// set again.
void TDialogHandler::SetInitialDir(const QString& folder)
{
    EnsureDialogs();
    m_openDialog->InitialDir = folder;
    m_saveDialog->InitialDir = folder;
}

// Shows the dialog as it was last prepared. If it was freed in between, a new one is made that has
// no filters yet, so PrepareFileDialog belongs before this call.
bool TDialogHandler::ExecuteOpenDialog()
{
    return OpenDialog()->Execute();
}

bool TDialogHandler::ExecuteSaveDialog()
{
    return SaveDialog()->Execute();
}

// Also drops everything set on the dialogs, and pointers handed out by OpenDialog and SaveDialog
// become invalid. The next use creates new ones through EnsureDialogs.
void TDialogHandler::FreeDialogs()
{
    m_saveDialog.reset();
    m_openDialog.reset();
}

// Gathers the separate arguments into one request and returns the position of the pressed button,
// or TaskDialogDismissed when none was.
int TDialogHandler::ShowTaskDialog(const QString& caption, const QString& instruction, bool& verified,
                                   const QString& verificationText, int defaultButton, const QString& content,
                                   const QString& content2, const QString& content3, const QString& content4,
                                   const QString& button1, const QString& button2, const QString& button3,
                                   const QString& button4, int icon)
{
    TTaskDialogRequest request;
    request.Caption = caption;
    request.Instruction = instruction;
    request.Icon = icon;
    // Empty captions are left out and the rest close up, so positions count only the buttons
    // shown: with "Yes", "" and "Cancel", Cancel is 1, not 2. This holds for the default button as
    // well as for the result.
    for (const QString& button : {button1, button2, button3, button4})
        if (!button.isEmpty())
            request.Buttons << button;
    // -1 asks for the user's preferred button. While no preferences are loaded, the value comes
    // from a freshly constructed settings object, so the built-in default has a single source.
    int position = defaultButton;
    if (defaultButton == -1)
        position = GeneralPrefs ? GeneralPrefs->DefaultTaskButton : TGeneralPersistent().DefaultTaskButton;
    // A default that names no button leaves the first one the default.
    request.DefaultButton = position >= 0 && position < request.Buttons.size() ? position : 0;
    request.Content = content;
    // Each further text starts on a new line; empty ones add no blank line.
    for (const QString& more : {content2, content3, content4})
        if (!more.isEmpty())
            request.Content += QStringLiteral("\r\n") + more;
    request.VerificationText = verificationText;

    // The leading colons are needed: without them the name would mean this member function, not
    // the global one that takes a request.
    const TTaskDialogAnswer answer = ::ShowTaskDialog(request);
    // Written on every call, also when the dialog was dismissed. The value the caller passes in is
    // not used as the starting state of the check box.
    verified = answer.Verified;
    return answer.Result >= 0 && answer.Result < request.Buttons.size() ? answer.Result : TaskDialogDismissed;
}

// Shows the pages in a loop, a new dialog for each, until something other than Previous or Next
// ends it. A page number out of range is moved to the nearest page, so 99 opens the last one. The
// result is 0 in every case.
int TDialogHandler::ShowRegExHelp(int page)
{
    const TShowingScope showing;
    page = std::clamp(page, 0, kLastHelpPage);
    for (;;) {
        const THelpPage& help = kRegExPages[size_t(page)];
        // Made anew for each page, so the examples of one page cannot remain on the next.
        TTaskDialogRequest request;
        request.Caption = QStringLiteral("Regular Expressions");
        request.Icon = tiInformation;
        request.Instruction = QString::fromUtf8(help.Heading);
        request.Content = QString::fromUtf8(help.Content);
        // The page on word boundaries has an empty text here and so gets no button to expand.
        if (*help.Examples) {
            request.ExpandedText = ExamplesText(help.Examples);
            request.ExpandControlText = QStringLiteral("Show Examples");
            request.CollapseControlText = QStringLiteral("Hide Examples");
        }
        // The end pages lack the button that would lead outside. This is what keeps the page
        // number in range, as the steps below do not test it.
        if (page == 0)
            request.Buttons = {QStringLiteral("Next"), QStringLiteral("Close")};
        else if (page == kLastHelpPage)
            request.Buttons = {QStringLiteral("Previous"), QStringLiteral("Close")};
        else
            request.Buttons = {QStringLiteral("Previous"), QStringLiteral("Next"), QStringLiteral("Close")};
        // Makes Next the default wherever there is one: it is button 0 on the first page and 1 on
        // the middle ones. On the last page button 0 is Previous.
        request.DefaultButton = page == 0 || page == kLastHelpPage ? 0 : 1;

        const TTaskDialogAnswer answer = ::ShowTaskDialog(request);
        // The caption decides, not the position, since position 0 is Next on the first page and
        // Previous on the others. A result outside the buttons gives an empty text and closes the
        // help, just as Close does.
        const QString pressed =
            answer.Result >= 0 && answer.Result < request.Buttons.size() ? request.Buttons[answer.Result] : QString();
        if (pressed == u"Previous")
            --page;
        else if (pressed == u"Next")
            ++page;
        else
            return 0;
    }
}

// A single page, so no loop and no TShowingScope are needed, and the answer is ignored because
// every way out just closes it.
void TDialogHandler::ShowComplexExpressionHelp()
{
    TTaskDialogRequest request;
    request.Caption = QStringLiteral("Complex Expressions");
    request.Icon = tiInformation;
    request.Buttons = {QStringLiteral("Close")};
    request.Instruction = QStringLiteral("Construction of Complex Expressions:");
    request.Content = QStringLiteral(
        "\"Complex Expressions\" is ticked from the start, so the text to find is read as a complex expression, "
        "and a complex expression matches whole words: \"print\" finds the word print but not \"printer\" or "
        "\"blueprint\". Write \"print*\" to find every word that begins with print, or untick "
        "\"Complex Expressions\" to find the text as it is, also inside words.\n\n"
        "A complex expression is made of phrases, optionally in parentheses and optionally preceded by NOT, "
        "joined by AND, OR or NEAR (in capitals; in small letters they are words to find). NEAR means within "
        "ten words of each other.\n\n"
        "A phrase is one word, or several words in quotation marks. A one-word phrase may use the wildcards "
        "* (any amount of characters) and ? (any one character), but not as its first character.\n\n"
        "Complex expressions may again be joined by AND or OR, each of them optionally negated with NOT.");
    request.ExpandedText = QStringLiteral("Examples:\n"
                                          "1. print   the word print, not printer\n"
                                          "2. print*   print, printer, printing\n"
                                          "3. editor AND (syntax OR highlight*)\n"
                                          "4. \"open file\" NEAR dialog\n"
                                          "5. NOT draft AND report?\n"
                                          "6. (print* AND preview) OR NOT (spell AND check*)");
    request.ExpandControlText = QStringLiteral("Show Examples");
    request.CollapseControlText = QStringLiteral("Hide Examples");
    ::ShowTaskDialog(request);
}

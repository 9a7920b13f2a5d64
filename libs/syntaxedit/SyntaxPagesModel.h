#pragma once

// The rules of the syntax editor form's pages, apart from their widgets:
// delimiters, misc. styles, triggers, templates, tools and the class's own
// editor styling. The section rules work on the form's model
// (TSyntaxEditModel); the rest are free functions and small classes that the
// page views call and the tests drive directly.

#include "core/syntaxdoc/IXMLSyntax.h"

#include "core/docclasses/FileHandlerU.h"
#include "core/settings/RegistryHandlerU.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// A message for the user that a page rule produced: the view shows it in a
// message box of this type with one OK button.
struct TPageMessage
{
    QString Text;
    int Type = 0; // TMsgDlgType
};
using TPageResult = std::optional<TPageMessage>;

// ---- Sections

// The buttons of a section sub-page: kind 1 per keyword section, or kind 2
// per start-stop section and one kind 5 for HTML elements that have entries.
struct TSectionButtonInfo
{
    int Kind = 0;
    int Index = 0; // among the sections of its kind; for kind 5 the start-stop count
    QString Caption;
};
QList<TSectionButtonInfo> SectionButtonList(const TXMLSyntaxDoc& doc, bool keywordsPage);

// ---- Delimiters

// The default delimiters: "#3#9#10#13#32#35" and 26 punctuation characters.
extern const QString DefaultDelimiterString;
// The items of a delimiter string: a literal character (blanks skipped) or
// "#" with the digits that follow (up to three characters after it).
QStringList FillDelimiterList(const QString& text);
// A single character other than "#", or "#" with one to three decimal digits.
bool IsValidDelimiter(const QString& text);
// True when the text was added (valid and not listed yet, without case).
bool AddDelimiter(QStringList& items, const QString& text);
// True when an item equal to the text (without case) was removed.
bool DeleteDelimiter(QStringList& items, const QString& text);

// ---- Misc. styles, by the style button's tag

struct TMiscStyle
{
    int FGColor = SyntaxNoColor;
    int BGColor = SyntaxNoColor;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool AltFont = false;
};
// Tag 0 Selected Text, 1 Numbers, 2-5 the links, 6 the fold bar, 7 + n the
// HTML colour item n (HTML mode only).
inline bool MiscTagHasFontStyle(int tag) { return tag >= 1 && tag != 6; }
inline bool MiscTagHasBackground(int tag) { return tag != 6; }
extern const char* const MiscButtonCaptions[7];
// Nothing for a tag the document or the mode has no node for.
std::optional<TMiscStyle> LoadMiscStyle(const TXMLSyntaxDoc& doc, int tag, bool htmlMode);
// Writes the colours and, where the node has one, the font style; tag 6
// writes the background it is given (the one loaded, its picker being off).
bool StoreMiscStyle(const TXMLSyntaxDoc& doc, int tag, bool htmlMode, const TMiscStyle& style);

// ---- Completion triggers

// Adds the typed trigger; the warning to show when it is refused.
TPageResult AddTrigger(QStringList& triggers, const QString& text);
// Removes the first trigger equal to the trimmed text.
bool DeleteTrigger(QStringList& triggers, const QString& text);

// ---- Templates

using TTemplateList = QList<TTemplateRow>;
// The section a template is stored under.
QString TemplateSection(const QString& name, const QString& description);
// The template list is changed only after the file was written; a refusal
// or a failed write comes back as the message to show, with list and file
// as they were. index is the template being edited, -1 when adding.
TPageResult SaveTemplate(const QString& templateFile, TTemplateList& list, int index, const QString& name,
                         const QString& description, const QString& text);
TPageResult RemoveTemplate(const QString& templateFile, TTemplateList& list, int index);
// The template text as stored: the lines joined by character 3.
QString TemplateTextToValue(const QString& text);

// ---- Tools

// The F-keys a tool can take, in the shortcut box's order.
extern const QStringList ToolShortcutKeys;

// The tools of one class in the registry store, and the page's memory of
// them. Every change is written at once; a failed write comes back as the
// message to show.
class TToolsPageModel
{
public:
    explicit TToolsPageModel(TRegistryHandler& registry) : m_registry(registry) {}

    QString DocClass;
    QStringList ToolNames;
    QStringList ToolShortcuts; // in the order of ToolNames
    QString Current; // the chosen tool, empty for none
    QString LastShortcut;

    void LoadToolList();
    // Chooses a tool and reads its values; nothing is written.
    TToolSettings Choose(const QString& name);
    TPageResult Store(const TToolSettings& values);

    enum class TShortcutChoice { Unchanged, Taken, Accepted };
    // Taken leaves the values and the store alone; Accepted stores the
    // values with the new shortcut.
    TShortcutChoice ChooseShortcut(const QString& shortcut, TToolSettings& values, TPageResult& failure);

    // A new tool with empty values, chosen afterwards; the warning when the
    // name is taken (in any case) or cannot be a key.
    TPageResult NewTool(const QString& name);
    TPageResult DeleteCurrent();

    TRegistryHandler& Registry() const { return m_registry; }

private:
    TRegistryHandler& m_registry;
};

// ---- Editor styling

// The ten rows of the styling page: seven colour pickers and three fonts
// with their colour, each bound to a value under SyntaxMemoStyling. The
// pickers' tags 2-11 (see StylingDefaultColor) number them.
struct TStylingFont
{
    QString Name;
    int Size = 0;
    int Color = 0;
    bool operator==(const TStylingFont&) const = default;
};
struct TStylingValues
{
    int HighlightFG = 0; // tag 2
    int HighlightBG = 0; // tag 3
    int GutterBG = 0; // tag 4
    int GutterFG = 0; // tag 5
    int MemoBG = 0; // tag 6
    int LineMarkerBG = 0; // tag 7
    int SpellCheckBG = 0; // tag 8
    TStylingFont DefaultFont; // tag 9
    TStylingFont SplitFont; // tag 10
    TStylingFont AltFont; // tag 11
    bool operator==(const TStylingValues&) const = default;
};
// The colour a picker's "Default" gives, by its tag; 12-17 (the section,
// sub-highlighter and misc. pickers) give none.
int StylingDefaultColor(int tag);
// Absent values read as their defaults.
TStylingValues LoadStyling(const TXMLSyntaxDoc& doc);
// Writes only the values that differ from what the document holds, so an
// unchanged page leaves the document as it is.
void StoreStyling(const TXMLSyntaxDoc& doc, const TStylingValues& values);
// The colour of a row by its tag, and the setter.
int& StylingColor(TStylingValues& values, int tag);

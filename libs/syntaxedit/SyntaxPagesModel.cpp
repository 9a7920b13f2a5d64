/*
 * Does the work behind the pages of a syntax editor's settings form: lists, checks and stored
 * values, without touching a control. Free functions build section buttons, edit delimiter,
 * trigger and template lists, and copy colours and fonts between a TXMLSyntaxDoc and plain value
 * structs. TToolsPageModel keeps tool names and shortcuts in step with a registry; Choose has to
 * run before Store, ChooseShortcut or DeleteCurrent, which act on Current. TSyntaxEditModel keeps
 * a selection of kind, index and row, set by SelectSection and SelectRow, and its other section
 * methods read it. An empty TPageResult means there is nothing to report to the user.
 */
#include "libs/syntaxedit/SyntaxPagesModel.h"

#include "libs/syntaxedit/SyntaxEditModel.h"

#include "core/text/CommaText.h"

#include "core/docclasses/FileHandlerU.h"
#include "platform/ini/IniFiles.h"
#include "platform/ui/DialogService.h"

#include <QDir>
#include <QFileInfo>

// ---- Sections

QList<TSectionButtonInfo> SectionButtonList(const TXMLSyntaxDoc& doc, bool keywordsPage)
{
    // The first two numbers of a button are a kind and an index. Kinds 1, 2 and 5 are the same
    // values that TSyntaxEditModel::SelectSection takes, so the two places have to agree.
    QList<TSectionButtonInfo> buttons;
    if (keywordsPage) {
        const TXMLKeywordsList sections = doc.Keywords();
        for (int i = 0; i < sections.Count(); ++i)
            buttons.push_back({1, i, ReadOr([&] { return sections.Item(i).ItemName(); }, QString())});
        return buttons;
    }
    const TXMLStartStopKeysList sections = doc.StartStopKeys();
    for (int i = 0; i < sections.Count(); ++i)
        buttons.push_back({2, i, ReadOr([&] { return sections.Item(i).ItemName(); }, QString())});
    // The HTML elements form one section, not a list. Its button gets the index after the last
    // start/stop section: with three of those at 0 to 2, it gets 3. It appears only when there are
    // entries.
    const TXMLHTML_Elements html = doc.HTML_Elements();
    if (html.Entries().Count() > 0)
        buttons.push_back({5, sections.Count(), ReadOr([&] { return html.ItemName(); }, QString())});
    return buttons;
}

// ---- Delimiters

const QString DefaultDelimiterString = QStringLiteral("#3#9#10#13#32#35?$%\"'()*+,-./:;<=>[\\]`{}&!");

// Splits the text into single characters and "#" codes. "#9#10?$" gives "#9", "#10", "?" and "$".
// Characters up to and including the space are skipped when they stand alone, so blanks and
// control characters have to be written as codes, such as "#32".
QStringList FillDelimiterList(const QString& text)
{
    QStringList items;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != u'#') {
            if (c > u' ')
                items << QString(c);
            ++i;
            continue;
        }
        // The bounds test comes first, so a code cut off by the end of the text stops there
        // instead of reading past it.
        const auto digit = [&](qsizetype at) { return at < text.size() && text[at] >= u'0' && text[at] <= u'9'; };
        qsizetype end = i + 1;
        if (end < text.size())
            ++end; // the character after "#", whatever it is
        // At most two more digits follow the first character, so a code holds three at the most:
        // "#1234" gives "#123" and then "4" as an item of its own. A lone "#" at the end of the
        // text becomes the item "#".
        if (digit(end)) {
            ++end;
            if (digit(end))
                ++end;
        }
        items << text.mid(i, end - i);
        i = end;
    }
    return items;
}

// Accepts the two forms that FillDelimiterList reads back as one item: a single character above
// the space, or "#" with one to three digits. A bare "#" is refused because it would swallow the
// character after it once the list is joined; "#35" stands for it in the default string.
bool IsValidDelimiter(const QString& text)
{
    if (text.size() == 1)
        return text != QStringLiteral("#") && text[0] > u' ';
    // "#" and the code: a sign or a fourth digit would name no character the
    // list can read back.
    if (text.size() < 2 || text.size() > 4 || text[0] != u'#')
        return false;
    for (qsizetype i = 1; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    return true;
}

// Returns false and leaves the list alone for a duplicate or an invalid text. The comparison
// ignores case, so "a" is refused when "A" is present.
bool AddDelimiter(QStringList& items, const QString& text)
{
    if (items.contains(text, Qt::CaseInsensitive) || !IsValidDelimiter(text))
        return false;
    items << text;
    return true;
}

// Removes the first match and ignores case, as AddDelimiter does, so "a" also removes "A". The
// result tells whether the list changed.
bool DeleteDelimiter(QStringList& items, const QString& text)
{
    if (text.isEmpty())
        return false;
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i].compare(text, Qt::CaseInsensitive) == 0) {
            items.removeAt(i);
            return true;
        }
    return false;
}

// ---- Misc. styles

const char* const MiscButtonCaptions[7] = {"Selected Text", "Numbers",    "URL Link",    "FTP Link",
                                           "eMail Link",    "Other Link", "Code Folding"};

namespace {

// The place in the document where one style lives. Style is empty for a node that has colours but
// no font style, and both LoadMiscStyle and StoreMiscStyle then leave the four font flags out.
struct TMiscNode
{
    TXMLColor Color;
    std::optional<TXMLFontStyle> Style;
};

// Turns a button tag into its node. Tags 0 to 6 are fixed and follow the order of
// MiscButtonCaptions. Tags from 7 up are HTML colour items and exist in HTML mode only: with three
// items, tag 7 is item 0, tag 9 is item 2, and tag 10 gives nullopt.
std::optional<TMiscNode> MiscNode(const TXMLSyntaxDoc& doc, int tag, bool htmlMode)
{
    const TXMLMiscStyling misc = doc.MiscStyling();
    switch (tag) {
    case 0: return TMiscNode{misc.SelectedText().Color(), std::nullopt};
    case 1: return TMiscNode{misc.Numbers().Color(), misc.Numbers().FontStyle()};
    case 2: return TMiscNode{misc.Web_URL().Color(), misc.Web_URL().FontStyle()};
    case 3: return TMiscNode{misc.FTP_URL().Color(), misc.FTP_URL().FontStyle()};
    case 4: return TMiscNode{misc.EMail_URL().Color(), misc.EMail_URL().FontStyle()};
    case 5: return TMiscNode{misc.Other_URL().Color(), misc.Other_URL().FontStyle()};
    case 6: return TMiscNode{doc.SyntaxMemoStyling().CodeFolding().Color(), std::nullopt};
    default: break;
    }
    const TXMLHTML_Coloring coloring = doc.HTML_Coloring();
    // This test has to come before Item, as it is what keeps tag - 7 within 0 to Count() - 1,
    // negative tags included.
    if (!htmlMode || tag < 7 || tag - 7 >= coloring.Count())
        return std::nullopt;
    const TXMLHTML_ColorItem item = coloring.Item(tag - 7);
    return TMiscNode{item.Color(), item.FontStyle()};
}

} // namespace

// Returns nullopt when the tag has no node. Otherwise the values are read one by one, each with
// its own fallback, so that one unreadable attribute does not cost the others.
std::optional<TMiscStyle> LoadMiscStyle(const TXMLSyntaxDoc& doc, int tag, bool htmlMode)
{
    const std::optional<TMiscNode> node = MiscNode(doc, tag, htmlMode);
    if (!node)
        return std::nullopt;
    TMiscStyle style;
    style.FGColor = ReadOr([&] { return node->Color.FGColor(); }, SyntaxNoColor);
    style.BGColor = ReadOr([&] { return node->Color.BGColor(); }, SyntaxNoColor);
    if (node->Style) {
        style.Bold = ReadOr([&] { return node->Style->fsBold(); }, false);
        style.Italic = ReadOr([&] { return node->Style->fsItalic(); }, false);
        style.Underline = ReadOr([&] { return node->Style->fsUnderline(); }, false);
        style.AltFont = ReadOr([&] { return node->Style->fsAltFont(); }, false);
    }
    return style;
}

// Finds its node through MiscNode like LoadMiscStyle, so a style goes back to where it was read.
// For tags 0 and 6 the font flags in the argument are ignored and the result is still true; false
// means that the tag has no node.
bool StoreMiscStyle(const TXMLSyntaxDoc& doc, int tag, bool htmlMode, const TMiscStyle& style)
{
    const std::optional<TMiscNode> node = MiscNode(doc, tag, htmlMode);
    if (!node)
        return false;
    node->Color.SetFGColor(style.FGColor);
    node->Color.SetBGColor(style.BGColor);
    if (node->Style) {
        node->Style->SetfsBold(style.Bold);
        node->Style->SetfsItalic(style.Italic);
        node->Style->SetfsUnderline(style.Underline);
        node->Style->SetfsAltFont(style.AltFont);
    }
    return true;
}

// ---- Triggers

TPageResult AddTrigger(QStringList& triggers, const QString& text)
{
    if (text == QStringLiteral(","))
        return TPageMessage{QStringLiteral("Commas are not valid triggers."), mtWarning};
    // Surrounding blanks do not count towards the length, so " ; " is accepted and stored as ";".
    // Unlike delimiters, triggers are compared with case: "a" and "A" can stand side by side.
    const QString trigger = text.trimmed();
    if (trigger.size() >= 2)
        return TPageMessage{QStringLiteral("Use one character per trigger only."), mtWarning};
    // A blank trims to nothing: there is no trigger to add.
    if (!trigger.isEmpty() && !triggers.contains(trigger))
        triggers << trigger;
    return std::nullopt;
}

bool DeleteTrigger(QStringList& triggers, const QString& text)
{
    if (text.isEmpty())
        return false;
    // Trimmed in the same way as in AddTrigger, so the text that added a trigger also finds it
    // again.
    const qsizetype at = triggers.indexOf(text.trimmed());
    if (at < 0)
        return false;
    triggers.removeAt(at);
    return true;
}

// ---- Templates

QString TemplateSection(const QString& name, const QString& description)
{
    // Name "for" with description " loop " gives "for|loop"; an empty description still leaves the
    // bar, as in "for|". Only the description is trimmed, so blanks around the name become part of
    // the key.
    return name + u'|' + description.trimmed();
}

QString TemplateTextToValue(const QString& text)
{
    QString value = text;
    // An ini value has to fit on one line, so line breaks are stored as character 3. The pair is
    // replaced before the single "\r"; the other way round, "\r\n" would turn into two breaks.
    value.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return value.split(u'\n').join(QChar(3));
}

// Adds a template when the index lies outside the list, and otherwise replaces that row. The steps
// run from check to file to list, so a refusal or a failed write returns with the list as it was.
TPageResult SaveTemplate(const QString& templateFile, TTemplateList& list, int index, const QString& name,
                         const QString& description, const QString& text)
{
    const bool editing = index >= 0 && index < list.size();
    // The old template's own section, as the file holds it ("[name]" included).
    const QString oldSection = editing ? list[index].Section : QString();
    // An edit that keeps the name and the description stays in the row's own
    // section: "[a]" beside "[a|]" is rewritten where it is, not onto the other.
    const bool sameKey = editing && list[index].Name == name &&
                         list[index].Description.trimmed() == description.trimmed();
    const QString section = sameKey ? oldSection : TemplateSection(name, description);
    // Section names are compared without case: a template whose key matches
    // another's would replace it.
    for (int i = 0; i < list.size(); ++i)
        if (i != index && list[i].Section.compare(section, Qt::CaseInsensitive) == 0)
            return TPageMessage{QStringLiteral("A template with this name and description already exists."), mtWarning};
    try {
        QDir().mkpath(QFileInfo(templateFile).path());
        // A rename is one write of the whole file: the template is never
        // found twice, nor lost between two writes.
        TMemIniFile ini(templateFile);
        // Both the old and the new section go before the write. The first erase makes a rename
        // leave nothing under the old key; the second clears keys that the file may hold under the
        // new one. With an unchanged key they name the same section.
        if (!oldSection.isEmpty())
            ini.EraseSection(oldSection);
        ini.EraseSection(section);
        // UpdateFile is called only after WriteString has succeeded, so a rejected value does not
        // lead to the erased sections being saved without their replacement.
        if (!ini.WriteString(section, QStringLiteral("Template"), TemplateTextToValue(text)) || !ini.UpdateFile())
            return TPageMessage{QStringLiteral("The template cannot be written to %1: %2")
                                    .arg(QDir::toNativeSeparators(templateFile), ini.LastError()),
                                mtError};
    } catch (const std::exception& error) {
        return TPageMessage{QString::fromUtf8(error.what()), mtError};
    }
    // With an unchanged key the row is kept as it was, its section spelling included, because that
    // spelling is what the file still uses.
    const TTemplateRow row = sameKey ? list[index] : TTemplateRow{name, description.trimmed(), section};
    if (editing)
        list[index] = row;
    else
        list.push_back(row);
    return std::nullopt;
}

// The row leaves the list only after DeleteTemplate has returned without an exception, so a
// failure keeps the template visible. An index outside the list is ignored without a message.
TPageResult RemoveTemplate(const QString& templateFile, TTemplateList& list, int index)
{
    if (index < 0 || index >= list.size())
        return std::nullopt;
    try {
        DeleteTemplate(templateFile, list[index].Section);
    } catch (const std::exception& error) {
        return TPageMessage{QString::fromUtf8(error.what()), mtError};
    }
    list.removeAt(index);
    return std::nullopt;
}

// ---- Tools

const QStringList ToolShortcutKeys = {QStringLiteral("F2"), QStringLiteral("F4"),  QStringLiteral("F5"),
                                      QStringLiteral("F6"), QStringLiteral("F7"),  QStringLiteral("F8"),
                                      QStringLiteral("F10"), QStringLiteral("F11"), QStringLiteral("F12")};

namespace {

TPageResult StoreFailure(const std::exception& error)
{
    return TPageMessage{QString::fromUtf8(error.what()), mtError};
}

} // namespace

// Rebuilds both lists from the registry. They are parallel: ToolShortcuts[i] belongs to
// ToolNames[i], and ChooseShortcut relies on that.
void TToolsPageModel::LoadToolList()
{
    ToolNames.clear();
    ToolShortcuts.clear();
    if (DocClass.isEmpty())
        return;
    m_registry.GetToolNames(DocClass, ToolNames);
    for (const QString& tool : ToolNames) {
        QString shortcut;
        m_registry.GetToolShortcut(DocClass, tool, shortcut);
        // Appended for a tool without a shortcut as well; skipping the empty one would shift the
        // shortcuts of the tools after it.
        ToolShortcuts << shortcut;
    }
}

// Makes a tool current and returns its settings. LastShortcut becomes the value that
// ChooseShortcut compares with, so changing Current without going through here would leave it
// describing another tool. An empty name clears the choice and gives default settings.
TToolSettings TToolsPageModel::Choose(const QString& name)
{
    Current = name;
    if (name.isEmpty()) {
        LastShortcut.clear();
        return {};
    }
    TToolSettings values = m_registry.LoadToolSettings(DocClass, name);
    LastShortcut = values.Shortcut;
    return values;
}

// Writes the values under the current tool and does nothing without one. It does not touch
// ToolShortcuts or LastShortcut, so a changed shortcut has to come through ChooseShortcut.
TPageResult TToolsPageModel::Store(const TToolSettings& values)
{
    if (Current.isEmpty())
        return std::nullopt;
    try {
        m_registry.UpdateTool(DocClass, Current, values);
    } catch (const std::exception& error) {
        return StoreFailure(error);
    }
    return std::nullopt;
}

// Accepted means that the shortcut was free, not that it was stored: a failed write is reported
// through failure alongside it. Values.Shortcut is changed only on that outcome.
TToolsPageModel::TShortcutChoice TToolsPageModel::ChooseShortcut(const QString& shortcut, TToolSettings& values,
                                                                  TPageResult& failure)
{
    failure.reset();
    // Tested before the search for duplicates, since the current tool's own shortcut is in
    // ToolShortcuts too and would otherwise be reported as taken.
    if (shortcut == LastShortcut)
        return TShortcutChoice::Unchanged;
    // The empty shortcut is exempt, so several tools can go without one.
    if (!shortcut.isEmpty() && ToolShortcuts.contains(shortcut))
        return TShortcutChoice::Taken;
    LastShortcut = shortcut;
    // The list's memory follows, so that the shortcut given up is free for
    // the others and the new one is taken.
    const qsizetype at = ToolNames.indexOf(Current);
    if (at >= 0 && at < ToolShortcuts.size())
        ToolShortcuts[at] = shortcut;
    values.Shortcut = shortcut;
    failure = Store(values);
    return TShortcutChoice::Accepted;
}

TPageResult TToolsPageModel::NewTool(const QString& name)
{
    if (name.trimmed().isEmpty())
        return std::nullopt;
    // A backslash separates levels in a registry path, so a name containing one would point to a
    // nested key.
    if (name.contains(u'\\'))
        return TPageMessage{QStringLiteral("A tool name cannot contain a backslash."), mtWarning};
    // Key names are one without case: "foo" beside "Foo" would be Foo's key.
    if (ToolNames.contains(name, Qt::CaseInsensitive))
        return TPageMessage{QStringLiteral("The name chosen for the new Tool is already in use,\r\nPlease choose another name."),
                            mtWarning};
    try {
        m_registry.AddTool(DocClass, name, TToolSettings{});
    } catch (const std::exception& error) {
        // The list is read again after a failure too, so that it shows what the registry now
        // holds, whatever the attempt left behind.
        LoadToolList();
        return StoreFailure(error);
    }
    LoadToolList();
    // Comes after the reload so that the new name is in ToolNames by the time it becomes current.
    // The returned settings are not needed here; the call is for Current and LastShortcut.
    Choose(name);
    return std::nullopt;
}

TPageResult TToolsPageModel::DeleteCurrent()
{
    if (Current.isEmpty())
        return std::nullopt;
    TPageResult result;
    try {
        m_registry.DeleteTool(DocClass, Current);
    } catch (const std::exception& error) {
        result = StoreFailure(error);
    }
    LoadToolList();
    // The reloaded list decides, not the outcome of the call: a tool that is still there after a
    // failed delete stays current, and one that is gone is deselected.
    if (!ToolNames.contains(Current))
        Choose(QString());
    return result;
}

// ---- Styling

int StylingDefaultColor(int tag)
{
    switch (tag) {
    case 2: return 0x000000;
    case 3: return 0x00FFFF;
    // The literal does not fit a signed int, hence the suffix and the cast. The result is
    // negative, -16777201, so a test for colours below zero would catch this one as well.
    case 4: return int(0xFF00000Fu);
    case 5:
    case 6: return 0xFFFFFF;
    case 7: return 0xE8F9FF;
    case 8: return 0x0000FF;
    case 9:
    case 10:
    case 11: return 0x000000;
    default: return SyntaxNoColor;
    }
}

namespace {

// Ties a tag to a colour node and to one side of it. Two tags can share a node: 2 and 3 are the
// foreground and background of the highlight, 5 and 4 those of the gutter.
struct TColorRow
{
    int Tag;
    TXMLColor (*Node)(const TXMLSyntaxDoc&);
    bool Foreground;
};

// LoadStyling and StoreStyling both walk this table, so a row added here is read and written
// alike. Its tag also needs a case in StylingColor and, for a fallback other than SyntaxNoColor,
// one in StylingDefaultColor.
const TColorRow kColorRows[] = {
    {2, [](const TXMLSyntaxDoc& d) { return d.SyntaxMemoStyling().Highlight().Color(); }, true},
    {3, [](const TXMLSyntaxDoc& d) { return d.SyntaxMemoStyling().Highlight().Color(); }, false},
    {4, [](const TXMLSyntaxDoc& d) { return d.SyntaxMemoStyling().GutterColor().Color(); }, false},
    {5, [](const TXMLSyntaxDoc& d) { return d.SyntaxMemoStyling().GutterColor().Color(); }, true},
    {6, [](const TXMLSyntaxDoc& d) { return d.SyntaxMemoStyling().Memo().Color(); }, false},
    {7, [](const TXMLSyntaxDoc& d) { return d.SyntaxMemoStyling().LineMarker().Color(); }, false},
    {8, [](const TXMLSyntaxDoc& d) { return d.SyntaxMemoStyling().SpellCheckColor().Color(); }, false},
    {9, [](const TXMLSyntaxDoc& d) { return d.SyntaxMemoStyling().DefaultFont().Color(); }, true},
    {10, [](const TXMLSyntaxDoc& d) { return d.SyntaxMemoStyling().SplitMemoFont().Color(); }, true},
    {11, [](const TXMLSyntaxDoc& d) { return d.SyntaxMemoStyling().AltFont().Color(); }, true},
};

// Pairs a font node with the member of TStylingValues that holds its name and size. The font's
// colour is not handled here but through tags 9 to 11 of the colour table.
struct TFontRow
{
    TXMLFont (*Node)(const TXMLSyntaxDoc&);
    TStylingFont TStylingValues::*Field;
};

const TFontRow kFontRows[] = {
    {[](const TXMLSyntaxDoc& d) { return d.SyntaxMemoStyling().DefaultFont().Font(); }, &TStylingValues::DefaultFont},
    {[](const TXMLSyntaxDoc& d) { return d.SyntaxMemoStyling().SplitMemoFont().Font(); }, &TStylingValues::SplitFont},
    {[](const TXMLSyntaxDoc& d) { return d.SyntaxMemoStyling().AltFont().Font(); }, &TStylingValues::AltFont},
};

} // namespace

int& StylingColor(TStylingValues& values, int tag)
{
    switch (tag) {
    case 2: return values.HighlightFG;
    case 3: return values.HighlightBG;
    case 4: return values.GutterBG;
    case 5: return values.GutterFG;
    case 6: return values.MemoBG;
    case 7: return values.LineMarkerBG;
    case 8: return values.SpellCheckBG;
    case 9: return values.DefaultFont.Color;
    case 10: return values.SplitFont.Color;
    // Tag 11 arrives here, but so does a tag without a case: a new one that is not listed above
    // would overwrite the alternative font's colour.
    default: return values.AltFont.Color;
    }
}

TStylingValues LoadStyling(const TXMLSyntaxDoc& doc)
{
    TStylingValues values;
    for (const TColorRow& row : kColorRows) {
        const TXMLColor color = row.Node(doc);
        // StylingColor returns a reference, so the assignment lands in the field that belongs to
        // the tag.
        StylingColor(values, row.Tag) = row.Foreground ? ReadOr([&] { return color.FGColor(); }, StylingDefaultColor(row.Tag))
                                                       : ReadOr([&] { return color.BGColor(); }, StylingDefaultColor(row.Tag));
    }
    for (const TFontRow& row : kFontRows) {
        const TXMLFont font = row.Node(doc);
        (values.*row.Field).Name = ReadOr([&] { return font.Name(); }, QString());
        (values.*row.Field).Size = ReadOr([&] { return font.Size(); }, 0);
    }
    return values;
}

// Writes only what differs from the document's present values. An attribute that cannot be read
// loads as its default, so it stays unwritten while the user leaves it alone: a spell check colour
// read as 0x0000FF and handed back as 0x0000FF causes no write.
void StoreStyling(const TXMLSyntaxDoc& doc, const TStylingValues& values)
{
    const TStylingValues held = LoadStyling(doc);
    // StylingColor needs a non-const reference, so the lookups by tag work on copies of both sets.
    TStylingValues wanted = values;
    TStylingValues before = held;
    for (const TColorRow& row : kColorRows) {
        const int value = StylingColor(wanted, row.Tag);
        if (value == StylingColor(before, row.Tag))
            continue;
        if (row.Foreground)
            row.Node(doc).SetFGColor(value);
        else
            row.Node(doc).SetBGColor(value);
    }
    for (const TFontRow& row : kFontRows) {
        const TStylingFont& font = values.*row.Field;
        if (font.Name != (held.*row.Field).Name)
            row.Node(doc).SetName(font.Name);
        // LoadStyling uses 0 for a size that could not be read, so sizes of zero or less are not
        // written to the document.
        if (font.Size != (held.*row.Field).Size && font.Size > 0)
            row.Node(doc).SetSize(font.Size);
    }
}

// ---- The section rules of the form's model

namespace {

QString WithoutLineBreaks(QString text)
{
    return text.remove(u'\r').remove(u'\n');
}

} // namespace

// Kind 0 means no selection, 1 a keyword section, 2 a start/stop section and 5 the HTML elements.
// Kinds 3 and 6 are 2 and 5 with a row selected and come from SelectRow. For kinds 1 and 2 an
// index out of range falls back to 0, so that Item is not called with it later.
void TSyntaxEditModel::SelectSection(int kind, int index)
{
    CurrentKind = kind;
    CurrentSectionIndex = index;
    CurrentRow = -1;
    if (!EditDoc)
        CurrentKind = 0;
    else if (kind == 1 && (index < 0 || index >= EditDoc->Keywords().Count()))
        CurrentKind = 0;
    else if (kind == 2 && (index < 0 || index >= EditDoc->StartStopKeys().Count()))
        CurrentKind = 0;
    if (CurrentKind == 0)
        CurrentSectionIndex = -1;
}

QString TSyntaxEditModel::SectionName() const
{
    if (!EditDoc)
        return {};
    switch (CurrentKind) {
    case 1: return ReadOr([&] { return EditDoc->Keywords().Item(CurrentSectionIndex).ItemName(); }, QString());
    case 2:
    case 3: return ReadOr([&] { return EditDoc->StartStopKeys().Item(CurrentSectionIndex).ItemName(); }, QString());
    case 5:
    case 6: return ReadOr([&] { return EditDoc->HTML_Elements().ItemName(); }, QString());
    default: return {};
    }
}

QString TSyntaxEditModel::KeywordText() const
{
    if (CurrentKind != 1 || !EditDoc)
        return {};
    return FromCommaText(EditDoc->Keywords().Item(CurrentSectionIndex).Entries()).join(QStringLiteral("\r\n"));
}

// The text is stored as given and has to be in the comma form that KeywordText parses.
void TSyntaxEditModel::KeywordListChange(const QString& text)
{
    if (CurrentKind != 1 || !EditDoc)
        return;
    const TXMLKeywords section = EditDoc->Keywords().Item(CurrentSectionIndex);
    // Compared before SetEntries replaces the old text, and without line breaks, so rewrapping
    // alone does not count as a change: "if,\r\nelse" and "if,else" are equal here. The flag is
    // only ever raised, so an earlier change stays pending.
    if (WithoutLineBreaks(section.Entries()) != WithoutLineBreaks(text))
        PendingChanges = true;
    section.SetEntries(text);
}

std::optional<TXMLColor> TSyntaxEditModel::SectionColor() const
{
    if (!EditDoc)
        return std::nullopt;
    switch (CurrentKind) {
    case 1: return EditDoc->Keywords().Item(CurrentSectionIndex).Color();
    case 2:
    case 3: return EditDoc->StartStopKeys().Item(CurrentSectionIndex).Color();
    case 5:
    case 6:
        // The HTML keyword style, item 1 of the colour list.
        if (EditDoc->HTML_Coloring().Count() > 1)
            return EditDoc->HTML_Coloring().Item(1).Color();
        return std::nullopt;
    default: return std::nullopt;
    }
}

// The HTML kinds share one colour item, so a change made there applies to the HTML keyword style
// as a whole. When SectionColor finds no node, nothing is written and no change is marked.
void TSyntaxEditModel::SetSectionColor(bool foreground, int value)
{
    const std::optional<TXMLColor> color = SectionColor();
    if (!color)
        return;
    if (foreground)
        color->SetFGColor(value);
    else
        color->SetBGColor(value);
    PendingChanges = true;
}

// Gives one pair per row: start and stop key for the start/stop kinds, element name and an empty
// second text for HTML. The position in the result is the item's index in the document, which
// SelectRow and DeleteSelectedRow count on.
QList<std::pair<QString, QString>> TSyntaxEditModel::SectionRows() const
{
    QList<std::pair<QString, QString>> rows;
    if (!EditDoc)
        return rows;
    if (CurrentKind == 2 || CurrentKind == 3) {
        const TXMLStartStopItems items = EditDoc->StartStopKeys().Item(CurrentSectionIndex).StartStopItems();
        for (int i = 0; i < items.Count(); ++i)
            rows.push_back({items.Item(i).StartKey(), items.Item(i).StopKey()});
    } else if (CurrentKind == 5 || CurrentKind == 6) {
        const TXMLEntries entries = EditDoc->HTML_Elements().Entries();
        for (int i = 0; i < entries.Count(); ++i)
            rows.push_back({ReadOr([&] { return entries.Item(i).Element(); }, QString()), QString()});
    }
    return rows;
}

// Keeps CurrentKind and CurrentRow in step: a valid row turns kind 2 into 3 or 5 into 6, and a row
// out of range turns it back. With three rows, row 3 clears the selection and leaves kind 2 or 5.
void TSyntaxEditModel::SelectRow(int row)
{
    const bool startStop = CurrentKind == 2 || CurrentKind == 3;
    const bool html = CurrentKind == 5 || CurrentKind == 6;
    if (!startStop && !html)
        return;
    if (row < 0 || row >= SectionRows().size()) {
        CurrentRow = -1;
        CurrentKind = startStop ? 2 : 5;
        return;
    }
    CurrentRow = row;
    CurrentKind = startStop ? 3 : 6;
}

bool TSyntaxEditModel::DeleteSelectedRow()
{
    if (!EditDoc || CurrentRow < 0)
        return false;
    if (CurrentKind == 3)
        EditDoc->StartStopKeys().Item(CurrentSectionIndex).StartStopItems().Delete(CurrentRow);
    else if (CurrentKind == 6)
        EditDoc->HTML_Elements().Entries().Delete(CurrentRow);
    else
        return false;
    // The rows after the deleted one move up, so the old index would now mean its neighbour. Going
    // back to the section without a row prevents a second call from deleting that one as well.
    CurrentKind = CurrentKind == 3 ? 2 : 5;
    CurrentRow = -1;
    return true;
}

// Handles keyword and start/stop sections, with or without a selected row. The HTML elements are
// not a section in a list, so kinds 5 and 6 return false, as does having no selection.
bool TSyntaxEditModel::DeleteSection()
{
    if (!EditDoc)
        return false;
    if (CurrentKind == 1)
        EditDoc->Keywords().Delete(CurrentSectionIndex);
    else if (CurrentKind == 2 || CurrentKind == 3)
        EditDoc->StartStopKeys().Delete(CurrentSectionIndex);
    else
        return false;
    // ItemIndex of the others stays: the file format numbers them once.
    PendingChanges = true;
    // Later sections have moved down by one, so the selection is cleared instead of passing to
    // whichever section now has this index.
    CurrentKind = 0;
    CurrentSectionIndex = -1;
    CurrentRow = -1;
    return true;
}

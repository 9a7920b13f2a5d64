#pragma once

// What the syntax editor form edits and the rules it follows, apart from its
// widgets: the working syntax document of one class, the completion triggers
// and list, the flags of a showing, and the apply step that sends the
// document back to the program. The form (SyntaxClass.h) is a view over it.

#include "core/syntaxdoc/IXMLSyntax.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class TBrnMemoPrefs;
class TFileHandler;

// The way back into the running program: the document as applied, and the
// triggers the form was shown with. Throws when the program refuses.
class ISyntaxBackChannel
{
public:
    virtual ~ISyntaxBackChannel() = default;
    virtual void ApplySyntaxChanges(const QString& syntaxXml, const QString& ccTriggers) = 0;
};

// The back channel through the program's automation object, made when first needed.
std::unique_ptr<ISyntaxBackChannel> NewExtensionPortBackChannel();

// The triggers of a joined trigger text: "->" is one trigger, every other
// character one of its own ("->ab" gives "->", "a", "b").
QStringList SplitCCTriggers(const QString& text);

// The form's caption for a class.
QString SyntaxFormCaption(const QString& className);

class TSyntaxEditModel
{
public:
    // The stores the model reads and writes; they must outlive it.
    TSyntaxEditModel(TFileHandler& fileHandler, TBrnMemoPrefs& prefs,
                     std::function<std::unique_ptr<ISyntaxBackChannel>()> makeBackChannel);
    ~TSyntaxEditModel();

    // What ShowEdit brings.
    QString CurrentSyntax;
    QString SyntaxXML; // as it came, or as last applied
    QString CCTriggers; // as it came; never changed
    QString ExtensionList;

    // Filled by Load.
    QStringList ClassList;
    QStringList TriggerList;
    QString DataPath;
    QString SyntaxFileName;
    QString DelimiterText;
    std::optional<TXMLSyntaxDoc> EditDoc;

    // The controls that only the apply step writes into EditDoc.
    bool CodeFoldingTick = false;
    bool URLHighlightingTick = false;
    bool RegularExpressionsTick = false;
    bool NumberHighlightingTick = false;
    int HighlightLevelIndex = 0; // "Minimum", "Medium", "Maximum"
    bool OverwriteSyntaxSettingsTick = false; // ticked keeps the class's own styling
    // The completion list: the file the class stores, and the list's text.
    QString CCFileName;
    QString CompletionList;
    QString TemplateFileName;

    // Flags of one showing.
    bool PendingChanges = false;
    bool XMLChanged = false;
    bool CompletionListTouched = false;
    bool Loading = false;
    bool Cancelled = false;
    bool Accepted = false;
    bool HTMLMode = false;

    // The view's parts of the apply and close steps: the tools page's Update,
    // the styling page written into EditDoc, the editors repainted after an
    // Apply, the view's own close steps.
    std::function<void()> StoreSelectedTool;
    std::function<void(TXMLSyntaxDoc&)> WriteStylingPage;
    std::function<void()> AfterApply;
    std::function<void()> OnClose;

    // The model's part of showing: reloads the editor preferences, splits the
    // triggers, reads the class's syntax file fresh and the completion list
    // (creating the default one when the class names none). Throws when the
    // syntax file or the completion file cannot be read; the call then fails.
    void Load();

    // Apply (and the first step of OK). Errors are logged, never thrown; the
    // result tells whether every step ran.
    bool ApplySyntax();
    // OK: apply without the back channel, then store the one preference the
    // form owns.
    bool Ok();
    void Cancel() { Cancelled = true; }
    // Any close: the triggers are stored, the working document let go.
    void Close();

    // The triggers as the class store keeps them.
    void SaveCodeCompletionTrigger();

    QString EditDocXml() const;

    // The section selection of the Syntax Configuration page. Sections are
    // selected by kind and position: names may repeat in another case.
    // Kinds: 0 none, 1 a keyword section, 2 a start-stop section, 3 a key of
    // it (CurrentRow), 5 the HTML element list, 6 an element (CurrentRow).
    int CurrentKind = 0;
    int CurrentSectionIndex = -1;
    int CurrentRow = -1;
    void SelectSection(int kind, int index);
    // The selected keyword section's keywords, one a line.
    QString KeywordText() const;
    // The keyword editor's text for the selected keyword section: a change
    // (line breaks aside) raises PendingChanges; the text is taken as it is.
    void KeywordListChange(const QString& text);
    // The colours of the selected section (for kinds 5 and 6 the HTML keyword
    // style); nothing when no section is selected.
    std::optional<TXMLColor> SectionColor() const;
    void SetSectionColor(bool foreground, int value);
    // The rows of the selected start-stop section or HTML element list.
    QList<std::pair<QString, QString>> SectionRows() const;
    // A row of the list: kind 2 becomes 3, 5 becomes 6; -1 selects none.
    void SelectRow(int row);
    bool DeleteSelectedRow();
    // The selected keyword or start-stop section (kind 1 or 2), by position.
    bool DeleteSection();
    QString SectionName() const;

    // Takes another syntax file: the working document, the ticks and the
    // delimiters are read from it. Throws when it cannot be read; the
    // showing is then as it was.
    void SwitchSyntaxFile(const QString& fileName);
    // Edits not yet applied: raised pending changes, or a document that
    // differs from its text as loaded or last applied.
    bool HasUnappliedEdits() const;

private:
    void ReadDocControls();

    TFileHandler& m_fileHandler;
    QString m_baseXml;
    bool m_loadedOverwrite = false;
    TBrnMemoPrefs& m_prefs;
    std::function<std::unique_ptr<ISyntaxBackChannel>()> m_makeBackChannel;
    std::unique_ptr<ISyntaxBackChannel> m_backChannel;
};

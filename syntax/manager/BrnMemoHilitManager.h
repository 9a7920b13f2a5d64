#pragma once
// The highlighting manager: the one service that applies a document class to
// an editor. It fills the editor's highlighter from the class's syntax
// definition, chains the highlighters of the editor's highlight level, switches
// live spelling and refreshes the editor's styling; and it owns what all
// editors share: the parsed definitions by class, the spell checker with the
// live-spelling settings of each editor kind, the thesaurus, printing and
// print preview, and the exporters.
//
// The chain by the editor's HighlightLevel (the engine's head first):
//
//   level  chain
//   1      live spelling
//   2      the keyword highlighter's number highlighter, live spelling
//   3      the class's highlighter (regular-expression, markup or keyword),
//          live spelling, the editor's link highlighter when the class has
//          URLHighlighting
//   other  nothing
//
// Every highlighter of a chain is the editor's own, live spelling included:
// LiveSpell and LiveSpellAnsi hold the settings (on or off, the speller, the
// events) that the live-spelling member of each editor of that kind reads.
//
//   TBrnMemoHilitManager& manager = InstallBrnHighlighting();   // at start-up
//   editor->HighlightingApplied = false;
//   manager.SetMemoHighlight(editor, nullptr);

#include "syntax/manager/BrnSpeller.h"
#include "syntax/manager/BrnSpellDialogs.h"

#include "editor/SyntaxObjectCache.h"
#include "platform/memo/PlusExport.h"
#include "platform/memo/PlusLiveSpell.h"
#include "platform/memo/PlusPrinter.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPrinter;
class QWidget;
class TBrnCustomMemo;
class TBrnMemo;
class TBrnMemoAnsi;

class TBrnMemoHilitManager
{
public:
    // dataFolder with its trailing "/"; the program's data folder when empty.
    explicit TBrnMemoHilitManager(const QString& dataFolder = QString());
    ~TBrnMemoHilitManager();
    TBrnMemoHilitManager(const TBrnMemoHilitManager&) = delete;
    TBrnMemoHilitManager& operator=(const TBrnMemoHilitManager&) = delete;

    QString DataFolder;

    // --- Shared by the editors (the dispatcher reads and sets these) ----------
    std::unique_ptr<TLiveSpellHighlighterU> LiveSpell;
    std::unique_ptr<TLiveSpellHighlighterU> LiveSpellAnsi;
    std::unique_ptr<TBrnSpellChecker> Speller;
    std::unique_ptr<TBrnThesaurus> Thesaurus;

    // --- The parsed syntax definitions ------------------------------------------
    TXMLSyntaxCache& SyntaxObjects() const { return SyntaxCache(); }
    // The first kept definition of the class (name compared without case), or null.
    TXMLSyntaxObjectPtr FindSyntaxObject(const QString& className) const;
    // The kept definition of the class takes doc's place; nothing when the class
    // is not kept. Always 0.
    int ReplaceSyntaxDoc(const QString& className, const TXMLSyntaxDoc& doc);

    // --- Applying a class -----------------------------------------------------------
    // Applies the class of the Unicode editor when it is given, else of the
    // ANSI editor; nothing while the editor's HighlightingApplied is set.
    // What fails is logged with its step; the caller sees no failure.
    void SetMemoHighlight(TBrnMemo* memo, TBrnMemoAnsi* memoAnsi);

    // --- Spelling and thesaurus -------------------------------------------------------
    // Checks the whole text from its start, word by word, through the spelling
    // dialog; the caret goes back where it was (moved by what was replaced
    // before it). A message tells when the check is complete (not after Cancel).
    void CheckSpelling(TBrnMemo& memo);
    void CheckSpellingAnsi(TBrnMemoAnsi& memoAnsi);
    // The words the speller knows changed: every editor's live spelling
    // looks again.
    void RefreshLiveSpelling();
    // The thesaurus for the selection or the word at the caret; the synonym
    // chosen replaces it.
    void ShowThesaurus(TBrnMemo& memo);
    void ShowThesaurusAnsi(TBrnMemoAnsi& memoAnsi);
    // The suggestion menu of a misspelt word (the wide word when it is not
    // empty, else the ANSI word) at a screen point: with OnPopupAddMenuItem
    // set, its items go there (the program builds them into the editor's
    // popup); otherwise the menu is shown and its choice acts on the editor
    // whose misspelt word was clicked last.
    void ShowSpellPopup(QWidget* form, QPoint point, const QString& ansiWord, const QString& wideWord);
    // The items of that menu for a word with these suggestions.
    static std::vector<TBrnSpellPopupItem> SpellPopupItems(const QStringList& suggestions);
    std::function<void()> OnPopupCreateMenu;
    std::function<void(const TBrnSpellPopupItem& item)> OnPopupAddMenuItem;
    // The dialogs of spelling; the program's Qt dialogs unless set.
    IBrnSpellDialogs* SpellDialogs = nullptr;

    // --- Printing and export ----------------------------------------------------------
    // The print preview of the Unicode editor when it is given, else of the
    // ANSI editor; nothing while a print or preview runs. False when nothing
    // was shown. A run, when given, follows a print from the preview as it
    // lays out the pages, and may stop it.
    bool PrintPreview(TBrnMemo* memo, TBrnMemoAnsi* memoAnsi, TPlusPrintRun* run = nullptr);
    // Prints all pages; false when nothing could be printed or the run was
    // stopped. The run learns the printer's name.
    bool Print(TBrnMemo* memo, TBrnMemoAnsi* memoAnsi, TPlusPrintRun* run = nullptr);
    // Whether a print or preview runs.
    bool Printing() const { return m_printer || m_printerAnsi; }
    // Called with the printer before printing (the default printer unless it
    // sets another, a PDF file for one).
    std::function<void(QPrinter& printer)> OnPreparePrinter;
    // Called with the preview dialog before it is shown.
    std::function<void(TPlusPrintPreview& dialog)> OnPreview;

    TPlusHTMLExporter& GetHTMLExporter();
    TPlusHTMLExporter& GetHTMLExporterAnsi();
    TPlusRTFExporter& GetRTFExporter();
    TPlusRTFExporter& GetRTFExporterAnsi();

    // Frees the kept definitions, the spell checker, the thesaurus, the
    // live-spelling settings and the exporters.
    void FreeResources();

private:
    struct TSteps;
    struct TPopupTarget;

    void Apply(TBrnCustomMemo& editor, bool ansi);
    void Load(TBrnCustomMemo& editor, bool markup, int& step, const TSteps& steps);
    void SwitchLiveSpelling(TBrnCustomMemo& editor, bool ansi);
    void BuildChain(TBrnCustomMemo& editor, bool markup);
    void Tail(TBrnCustomMemo& editor, bool ansi, int& step);
    void LogStep(const std::exception& error, int step) const;

    void CheckEditor(TBrnCustomMemo& editor, bool ansi);
    void ThesaurusEditor(TBrnCustomMemo& editor, bool ansi);
    void ReplaceAt(TBrnCustomMemo& editor, qsizetype offset, qsizetype length, const QString& text);
    void ReHighlightIfLive(TBrnCustomMemo& editor, bool ansi);
    IBrnSpellDialogs& Dialogs();
    TLiveSpellHighlighterU& LiveSpellOf(bool ansi) const { return ansi ? *LiveSpellAnsi : *LiveSpell; }

    bool PrintEditor(TBrnCustomMemo& editor, bool ansi, bool preview, TPlusPrintRun* run);

    std::unique_ptr<TPlusRTFExporter> m_rtfExporter;
    std::unique_ptr<TPlusHTMLExporter> m_htmlExporter;
    std::unique_ptr<TPlusRTFExporter> m_rtfExporterAnsi;
    std::unique_ptr<TPlusHTMLExporter> m_htmlExporterAnsi;
    std::unique_ptr<TPlusPrinter> m_printer;
    std::unique_ptr<TPlusPrinter> m_printerAnsi;
    std::unique_ptr<TQtSpellDialogs> m_qtDialogs;
    std::unique_ptr<TPopupTarget> m_popupTarget;
    // Lets handlers that editors keep know whether the manager still exists.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The program's manager while one exists.
extern TBrnMemoHilitManager* BrnHilitManager;

// Creates the program's manager (when there is none) and has every editor made
// from now on get its highlighters (EditorServices().CreateHighlighters).
TBrnMemoHilitManager& InstallBrnHighlighting(const QString& dataFolder = QString());
// Frees the program's manager (FreeResources first) and takes the maker back.
void UninstallBrnHighlighting();

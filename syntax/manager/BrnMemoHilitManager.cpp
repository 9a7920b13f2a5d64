/*
 * Applies a document class to an editor and runs the spelling, thesaurus, print and export
 * services around it. Apply clears the old highlighters, loads the definitions, connects live
 * spelling, links the chain for the editor's level and finishes with the layout, keeping a step
 * number for the log. One speller serves both editor kinds through two shared live-spelling
 * objects, whose settings each editor's own member reads. Changes to the speller's words therefore
 * end in RefreshLiveSpelling. InstallBrnHighlighting makes the program's manager and hooks the
 * maker of highlighters into new editors.
 */
#include "syntax/manager/BrnMemoHilitManager.h"

#include "syntax/hilite/BrnHTMLHilit.h"
#include "syntax/hilite/BrnHilit.h"
#include "syntax/hilite/BrnRegExHilit.h"
#include "syntax/hilite/BrnURLHilit.h"
#include "syntax/manager/BrnEditorHighlighting.h"

#include "core/docclasses/BrnMemoFileHandlerU.h"
#include "core/log/BrnLoggerU.h"
#include "core/routines/BrnRoutines.h"
#include "core/settings/SettingsRowsU.h"
#include "core/settings/SharedUnitsBuild.h"
#include "editor/BrnMemo.h"
#include "editor/EditorPrefs.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/LoopGuard.h"

#include <QCursor>
#include <QFileInfo>
#include <QPointer>
#include <QPrinter>

#include <optional>

// Owned by the install and uninstall functions at the end; the destructor also clears it when the
// manager it points to goes.
TBrnMemoHilitManager* BrnHilitManager = nullptr;

namespace {

bool IsMarkupClass(const QString& docClass)
{
    return docClass.compare(QLatin1String("HTML"), Qt::CaseInsensitive) == 0 ||
           docClass.compare(QLatin1String("XML"), Qt::CaseInsensitive) == 0;
}


// The document-class store the program has, or one of the manager's own.
class TClassStore
{
public:
    // The manager's own store is made only when the program has none, and lives as long as this
    // object, so the pointer from operator-> must not be kept longer.
    explicit TClassStore(const QString& dataFolder)
    {
        if (!MemoFileHandler)
            m_own.emplace(dataFolder);
    }
    const TBrnMemoFileHandler* operator->() const { return m_own ? &*m_own : MemoFileHandler; }

private:
    std::optional<TBrnMemoFileHandler> m_own;
};

const QString kClassName = QStringLiteral("TBrnMemoHilitManager");

} // namespace

// The step numbers of a path, as the log reports them.
struct TBrnMemoHilitManager::TSteps {
    int Start; // the loading begins (0: none of its own)
    int Exists; // the class's file exists
    int Loaded; // it was loaded (0: none of its own)
    int Missing, Created, Made; // the file is missing, the user chose to make it, it was made
    int BeforeSpelling; // before live spelling is switched (0: none of its own)
    int BeforeChain; // before the chain of level 3 (0: none of its own)
    int AfterChain; // after it
    int End;
};

// The word last right-clicked, kept while a menu is open. Memo turns null by itself when the memo
// is destroyed, so it has to be tested before the plain Editor pointer is used.
struct TBrnMemoHilitManager::TPopupTarget {
    QPointer<QObject> Memo;
    TBrnCustomMemo* Editor = nullptr;
    bool Ansi = false;
    qsizetype Offset = 0;
    QString Word;
};

TBrnMemoHilitManager::TBrnMemoHilitManager(const QString& dataFolder)
    : DataFolder(dataFolder.isEmpty() ? GetAppDataFolder() : dataFolder)
{
    // Paths below are made by joining strings, so the folder must end in a slash: "C:/Data"
    // becomes "C:/Data/", and the spelling folder "C:/Data/SpellChecker/".
    if (!DataFolder.endsWith(u'/'))
        DataFolder += u'/';
    const QString spellFolder = DataFolder + QStringLiteral("SpellChecker/");

    Speller = std::make_unique<TBrnSpellChecker>(DataFolder);
    Speller->ConfigID = GetWindowsUserName().trimmed();
    Speller->ConfigRegistryKey = kProductKey + QStringLiteral("SpellChecker\\");
    Speller->ConfigDictionaryDir = {spellFolder};
    Speller->ConfigDefaultMain = QStringLiteral("American.adm");
    // Each user gets a custom dictionary named after the login: user "sam" works with "sam.adu".
    Speller->ConfigDefaultActiveCustom = Speller->ConfigID + QStringLiteral(".adu");
    Speller->SuggestionsLearning = true;
    Speller->SuggestionsLearningDict = spellFolder + QStringLiteral("AI__sp.adl");
    Speller->QuoteChars = QStringLiteral(">");
    Speller->MaxSuggestions = -1;

    Thesaurus = std::make_unique<TBrnThesaurus>(DataFolder);
    Thesaurus->Filename = spellFolder + QStringLiteral("Roget.adt");
    Thesaurus->SortedLists = false;
    Thesaurus->DoubleClickReplaces = true;

    // Both shared objects start switched off; SwitchLiveSpelling turns them on from the editor's
    // setting. They hold a plain pointer to the speller.
    for (auto* slot : {&LiveSpell, &LiveSpellAnsi}) {
        *slot = std::make_unique<TLiveSpellHighlighterU>();
        (*slot)->SetActive(false);
        (*slot)->SetContextNum(2000);
        (*slot)->SetSpeller(Speller.get());
    }
}

TBrnMemoHilitManager::~TBrnMemoHilitManager()
{
    *m_alive = false;
    // The alive flag is lowered before this, so a spelling callback still held by an editor
    // returns at once and does not touch the parts being freed.
    FreeResources();
    if (BrnHilitManager == this)
        BrnHilitManager = nullptr;
}

// The live-spelling objects go before the speller they point to. A second call finds the pointers
// empty and does no harm, so the destructor can follow an earlier call.
void TBrnMemoHilitManager::FreeResources()
{
    SyntaxCache().Clear();
    LiveSpell.reset();
    LiveSpellAnsi.reset();
    Thesaurus.reset();
    Speller.reset();
    m_rtfExporter.reset();
    m_htmlExporter.reset();
    m_rtfExporterAnsi.reset();
    m_htmlExporterAnsi.reset();
}

// --- The parsed definitions ---------------------------------------------------------

TXMLSyntaxObjectPtr TBrnMemoHilitManager::FindSyntaxObject(const QString& className) const
{
    return SyntaxCache().FindSyntaxObject(className);
}

// Replaces the definition inside the cached object, so whoever holds that object sees the new one.
// A class that is not in the cache is passed over, and the result is 0 in both cases.
int TBrnMemoHilitManager::ReplaceSyntaxDoc(const QString& className, const TXMLSyntaxDoc& doc)
{
    if (const TXMLSyntaxObjectPtr object = FindSyntaxObject(className))
        object->Doc = doc;
    return 0;
}

// --- Applying a class -------------------------------------------------------------------

void TBrnMemoHilitManager::SetMemoHighlight(TBrnMemo* memo, TBrnMemoAnsi* memoAnsi)
{
    // The Unicode editor wins when both are given; with neither, nothing happens.
    if (memo)
        Apply(*memo, false);
    else if (memoAnsi)
        Apply(*memoAnsi, true);
}

void TBrnMemoHilitManager::Apply(TBrnCustomMemo& editor, bool ansi)
{
    // An editor is set up once until its flag is lowered again. The flag is raised before the
    // definitions are loaded, so an attempt that fails halfway counts as applied too.
    if (editor.HighlightingApplied)
        return;
    TBrnEditorHighlighting* highlighting = HighlightingOf(editor);
    // The step is moved on ahead of the work it stands for, and Load and Tail change it by
    // reference, so LogStep can tell which stage threw.
    int step = 1;
    TCustomPlusMemo& memo = editor.Memo();
    // Paired with the EndUpdate after the outer catch: a standard exception on the way still lets
    // the memo out of its update.
    memo.BeginUpdate();
    try {
        const bool markup = IsMarkupClass(editor.DocClass);
        const bool library = SyntaxEditorLibraryBuild();
        // The part both kinds of class share. The chain is linked after the highlighters are
        // loaded and the spelling member has its shared settings; ReApplyKeywords follows when the
        // new head is in place. With the markup numbers, level 3 passes through 5, 7 and 11, the
        // other levels through 5 and 11.
        auto path = [&](const TSteps& steps) {
            Load(editor, markup, step, steps);
            if (steps.BeforeSpelling)
                step = steps.BeforeSpelling;
            SwitchLiveSpelling(editor, ansi);
            if (markup)
                step = 5;
            if (editor.HighlightLevel == 3 && steps.BeforeChain)
                step = steps.BeforeChain;
            BuildChain(editor, markup);
            if (editor.HighlightLevel == 3)
                step = steps.AfterChain;
            editor.ApplyMiscStyling();
            editor.ReApplyKeywords();
            step = steps.End;
        };
        if (markup) {
            step = 2;
            editor.HighlightingApplied = true;
            // The old chain leaves the engine here and BuildChain puts the new head in. If the
            // path throws before that, the editor stays without a chain.
            if (highlighting)
                highlighting->Engine.SetHighlighter(nullptr);
            step = 3;
            editor.ClearMainHighlighter();
            step = 4;
            editor.ClearHTMLHighlighter();
            const TSteps steps{0, 0, 0, 18, 19, 20, 0, 0, 7, 11};
            // The program goes on past a markup class that cannot be set up
            // in the ANSI editor; the syntax editor library logs it.
            if (ansi && !library) {
                // An exception caught here still lets Tail run. On the other branch it reaches the
                // outer catch, which logs it and leaves Tail out.
                try {
                    path(steps);
                } catch (const std::exception&) {
                }
            } else {
                path(steps);
            }
        } else {
            step = 12;
            editor.ClearHTMLHighlighter();
            step = 13;
            editor.ClearMainHighlighter();
            step = 14;
            editor.HighlightingApplied = true;
            if (highlighting)
                highlighting->Engine.SetHighlighter(nullptr);
            // The log's step numbers: the library counts both editors alike.
            const TSteps steps = library ? TSteps{15, 16, 17, 18, 19, 20, 21, 0, 22, 23}
                                 : ansi  ? TSteps{21, 23, 0, 24, 25, 26, 0, 22, 27, 28}
                                         : TSteps{15, 16, 17, 18, 19, 20, 0, 0, 22, 23};
            // The numbers name places and need not rise: an ANSI editor outside the library at
            // level 3 goes through 21, 23, 22, 27 and 28.
            try {
                path(steps);
            } catch (const std::exception&) {
                // The class shows as far as it could be applied; the editor's look still follows.
            }
        }
        Tail(editor, ansi && !library, step);
    } catch (const std::exception& error) {
        LogStep(error, step);
    }
    memo.EndUpdate();
    step = 36;
    editor.LoadCodeCompletionTriggers();
}

// The class file is only tested for existence; the definitions come from the editor's SyntaxDoc.
// Load may return with nothing loaded, when the file is missing or the editor has no SyntaxDoc,
// and the caller still goes on to spelling and the chain.
void TBrnMemoHilitManager::Load(TBrnCustomMemo& editor, bool markup, int& step, const TSteps& steps)
{
    if (steps.Start)
        step = steps.Start;
    const TClassStore store(DataFolder);
    const QString className = editor.DocClass;
    if (!QFileInfo::exists(store->GetSyntaxDocFileName(className))) {
        step = steps.Missing;
        const QString question = className + QStringLiteral(" Syntax template was not found.\r\n"
                                                             "Do you want a new template to be created? ");
        if (ShowMessageDlg(question, mtConfirmation, mbYes | mbNo) != mrYes)
            return;
        step = steps.Created;
        // CreateClassFiles is given the class name alone, so the store has to learn the path
        // first. Class "Pascal" gets "SyntaxDocs/Pascal_Syntax.xml" under the data folder.
        store->SetSyntaxDocFileName(className, DataFolder + QStringLiteral("SyntaxDocs/") + className +
                                                   QStringLiteral("_Syntax.xml"));
        store->CreateClassFiles(className);
        // Not loaded now: the class shows when highlighting is applied again.
        step = steps.Made;
        return;
    }
    if (steps.Exists)
        step = steps.Exists;
    if (!editor.SyntaxDoc)
        return;
    const TXMLSyntaxDoc& doc = *editor.SyntaxDoc;
    const TXMLSyntaxDoc* sub = editor.SubSyntaxDoc ? &*editor.SubSyntaxDoc : nullptr;
    // Regular expressions take precedence over markup, so an HTML class that uses them loads the
    // regular-expression highlighter. BuildChain makes the same choice at level 3; the two must
    // stay alike, or the chain would run a highlighter that was not loaded.
    if (editor.UsesRegularExpressions()) {
        if (TBrnRegExHilit* regEx = RegExHilitOf(editor)) {
            regEx->Disabled = false;
            regEx->LoadFromSyntaxDoc(className, doc, editor.HighlightLevel, sub);
        }
    } else if (markup) {
        if (TBrn_HTMLHilit* html = HTMLHilitOf(editor))
            html->LoadFromSyntaxDoc(className, doc, editor.HighlightLevel, sub);
    } else if (TBrnHilit* hilit = HilitOf(editor)) {
        hilit->LoadFromSyntaxDoc(className, doc, editor.HighlightLevel, sub);
    }
    if (steps.Loaded)
        step = steps.Loaded;
}

void TBrnMemoHilitManager::SwitchLiveSpelling(TBrnCustomMemo& editor, bool ansi)
{
    TLiveSpellHighlighterU& shared = LiveSpellOf(ansi);
    // This switch belongs to all editors of the kind: the editor applied last decides whether live
    // spelling is on for them.
    shared.SetActive(editor.LiveSpelling);
    TBrnEditorHighlighting* highlighting = HighlightingOf(editor);
    if (!highlighting)
        return;
    TLiveSpellHighlighterU& member = highlighting->LiveSpell;
    member.SetShared(&shared);
    member.SetPriority(true);
    member.SetPenColor(editor.SpellCheckColor);
    // A right click on a misspelt word: the program's handler first, then,
    // unless it declines, the manager's own menu for this editor's word.
    member.OnSuggestPopup = [this, alive = std::weak_ptr<bool>(m_alive), &editor, ansi](
                                TLiveSpellHighlighterU* sender, const QString& word, bool& show) {
        // The callback lives in the editor's member and may be called after the manager has gone.
        // The lock fails then, and the lowered flag covers the time of its destruction.
        const std::shared_ptr<bool> live = alive.lock();
        if (!live || !*live)
            return;
        // Recorded before the program's handler runs, so a handler that calls ShowSpellPopup
        // itself finds the word's place. There is one target per manager: the next right click on
        // a misspelt word replaces it.
        m_popupTarget = std::make_unique<TPopupTarget>();
        m_popupTarget->Memo = &editor.Memo();
        m_popupTarget->Editor = &editor;
        m_popupTarget->Ansi = ansi;
        m_popupTarget->Offset = editor.Memo().SelStart();
        m_popupTarget->Word = word;
        TLiveSpellHighlighterU& settings = LiveSpellOf(ansi);
        if (settings.OnSuggestPopup)
            settings.OnSuggestPopup(sender, word, show);
        // Just one of the two words is filled in, by the kind of editor; ShowSpellPopup takes the
        // one that is not empty.
        if (show)
            ShowSpellPopup(editor.Memo().window(), QCursor::pos(), ansi ? word : QString(), ansi ? QString() : word);
    };
}

// Links the highlighters from the head down. Level 1 runs spelling alone, level 2 the number
// highlighter and then spelling, level 3 the main highlighter, then spelling, then links if the
// editor wants them. Any other level leaves the engine without a highlighter.
void TBrnMemoHilitManager::BuildChain(TBrnCustomMemo& editor, bool markup)
{
    TBrnEditorHighlighting* highlighting = HighlightingOf(editor);
    if (!highlighting)
        return;
    TLiveSpellHighlighterU& spell = highlighting->LiveSpell;
    // An earlier level 3 may have left the link highlighter below spelling; without this, levels 1
    // and 2 would go on marking links.
    spell.SetSubHighlighter(nullptr);
    TPlusHighlighter* head = nullptr;
    switch (editor.HighlightLevel) {
    case 1:
        head = &spell;
        break;
    case 2:
        if (TBrnHilit* hilit = HilitOf(editor)) {
            hilit->NumHilit().SetSubHighlighter(&spell);
            head = &hilit->NumHilit();
        }
        break;
    case 3: {
        TPlusHighlighter* main = nullptr;
        if (editor.UsesRegularExpressions())
            main = RegExHilitOf(editor);
        else if (markup)
            main = HTMLHilitOf(editor);
        else
            main = HilitOf(editor);
        // Without a main highlighter the head stays null, and then spelling and links do not run
        // either, although they are still linked to each other below.
        if (main) {
            main->SetSubHighlighter(&spell);
            head = main;
        }
        spell.SetSubHighlighter(editor.HasURLHighlighting() ? URLHilitOf(editor) : nullptr);
        break;
    }
    default:
        break;
    }
    highlighting->Engine.SetHighlighter(head);
}

void TBrnMemoHilitManager::Tail(TBrnCustomMemo& editor, bool ansiSteps, int& step)
{
    if (editor.CollapseHandler && editor.SyntaxDoc) {
        const TXMLSyntaxDoc& doc = *editor.SyntaxDoc;
        const int color = ReadOr([&] { return doc.SyntaxMemoStyling().CodeFolding().Color().FGColor(); }, 0x808080);
        editor.CollapseHandler->SetBarPen(10, color);
    }
    step = ansiSteps ? 29 : 24;
    editor.SetDelimiters(QString());
    step = ansiSteps ? 30 : 25;
    editor.UpdateCollapseHandler();
    step = ansiSteps ? 31 : 26;
    // A new layout, as a change of the width would make.
    step = 33;
    TCustomPlusMemo& memo = editor.Memo();
    // Resizing to the size the memo already has would change nothing, so the width goes up by one
    // and back, for instance 800, 801, 800.
    const QSize size = memo.size();
    memo.resize(size.width() + 1, size.height());
    memo.resize(size);
    step = 34;
    if (!EditorPrefs().OverwriteSyntaxSettings)
        editor.ApplySyntaxStyling();
    // Set again because ApplySyntaxStyling has run since SwitchLiveSpelling: a spelling colour
    // changed by it would otherwise not reach the pen.
    if (TBrnEditorHighlighting* highlighting = HighlightingOf(editor))
        highlighting->LiveSpell.SetPenColor(editor.SpellCheckColor);
    step = 35;
}

// Puts the step after the exception's text: "bad value" thrown at step 23 is logged as "bad value,
// Error Index: 23". Without a logger the line goes to Qt's warning output.
void TBrnMemoHilitManager::LogStep(const std::exception& error, int step) const
{
    const QString message = QString::fromLocal8Bit(error.what()) + QStringLiteral(", Error Index: ") +
                            QString::number(step);
    if (BrnLogger)
        BrnLogger->LogError(message, ExceptionClassName(error), kClassName, QStringLiteral("SetMemoHighlight"));
    else
        qWarning("%s.SetMemoHighlight: %s", qPrintable(kClassName), qPrintable(message));
}

// --- Spelling and thesaurus --------------------------------------------------------------

IBrnSpellDialogs& TBrnMemoHilitManager::Dialogs()
{
    // Dialogs set from outside come first; the Qt ones are made on first need and then kept.
    if (SpellDialogs)
        return *SpellDialogs;
    if (!m_qtDialogs)
        m_qtDialogs = std::make_unique<TQtSpellDialogs>();
    return *m_qtDialogs;
}

// Works through the selection, so the user's own selection is lost and the caret moves.
// CheckEditor therefore keeps the caret's place itself. The offset counts from the start of the
// document, not of the paragraph.
void TBrnMemoHilitManager::ReplaceAt(TBrnCustomMemo& editor, qsizetype offset, qsizetype length, const QString& text)
{
    TCustomPlusMemo& memo = editor.Memo();
    memo.SetSelStart(offset);
    memo.SetSelLength(length);
    memo.SetSelText(text);
}

void TBrnMemoHilitManager::ReHighlightIfLive(TBrnCustomMemo& editor, bool ansi)
{
    if (LiveSpellOf(ansi).Active())
        editor.ReApplyKeywords();
}

void TBrnMemoHilitManager::CheckSpelling(TBrnMemo& memo)
{
    CheckEditor(memo, false);
}

void TBrnMemoHilitManager::CheckSpellingAnsi(TBrnMemoAnsi& memoAnsi)
{
    CheckEditor(memoAnsi, true);
}

// Walks the text paragraph by paragraph and handles one word per pass of the inner loop: find the
// next doubtful word from col on, get an answer for it, act, and move col past it.
void TBrnMemoHilitManager::CheckEditor(TBrnCustomMemo& editor, bool ansi)
{
    // Its dialog lets the events through for every word, and the check goes
    // on with the editor once it returns: the window stays meanwhile.
    const TLoopGuard guard(QStringLiteral("Spelling"));
    TCustomPlusMemo& memo = editor.Memo();
    TBrnSpellChecker& speller = *Speller;
    qsizetype caret = memo.SelStart();
    bool cancelled = false;
    for (qsizetype par = 0; par < memo.ParagraphCount() && !cancelled; ++par) {
        qsizetype col = 0;
        while (!cancelled) {
            // Read afresh on every pass, since the last replacement, or events let through by the
            // dialog, may have changed the paragraph.
            const QString text = memo.Paragraph(par);
            const auto words = TLiveSpellHighlighterU::Words(text, col, text.size());
            auto word = words.begin();
            // A word is passed over if its context exempts it, or if it is correct and has no
            // change-all entry. A correctly spelt word that has such an entry therefore still
            // stops here and is replaced.
            while (word != words.end() && (speller.SkippedInContext(text, word->first, word->second) ||
                                           (speller.ChangeAllOf(text.mid(word->first, word->second - word->first)).isEmpty() &&
                                            speller.IsCorrect(QStringView(text).mid(word->first, word->second - word->first)))))
                ++word;
            if (word == words.end())
                break;
            const auto [start, end] = *word;
            const QString misspelt = text.mid(start, end - start);
            const qsizetype offset = memo.Document().OffsetOf({par, start});
            TBrnSpellAnswer answer;
            // A word with a change-all entry is replaced without asking. The answer is a plain
            // change, as the entry exists already and need not be registered again.
            if (const QString change = speller.ChangeAllOf(misspelt); !change.isEmpty()) {
                answer = {saChange, change};
            } else {
                memo.SetSelStart(offset);
                memo.SetSelLength(end - start);
                memo.ScrollInView();
                answer = Dialogs().AskSpelling(&memo, {misspelt, speller.Suggestions(misspelt), text});
            }
            // The next search starts behind this word, so an ignored or added word is not met
            // twice in the same pass through the text.
            col = end;
            switch (answer.Action) {
            case saCancel:
                cancelled = true;
                break;
            case saIgnore:
                break;
            case saIgnoreAll:
                speller.IgnoreAll(misspelt);
                break;
            case saAdd:
                speller.Add(misspelt);
                break;
            case saChangeAll:
                speller.ChangeAll(misspelt, answer.Replacement);
                // Change all also replaces the word at hand; the entry made above then answers for
                // its later occurrences.
                [[fallthrough]];
            case saChange:
                speller.Learn(misspelt, answer.Replacement);
                ReplaceAt(editor, offset, end - start, answer.Replacement);
                // Moves the remembered caret with the text before it. With the caret at 50, a word
                // of 3 characters at 10 replaced by 5 gives 52. A caret inside a word that shrinks
                // is held at the word's start: caret 11, word at 10, 5 characters to 1 would give
                // 7, so 10 is kept.
                if (offset < caret)
                    caret = std::max(offset, caret + answer.Replacement.size() - (end - start));
                // Goes on behind the replacement, so the new text is not checked itself; a
                // change-all text that contains its own word would otherwise be replaced without
                // end.
                col = start + answer.Replacement.size();
                break;
            }
        }
    }
    // The text may have become shorter than the remembered caret, so it is held within the text.
    memo.SetSelStart(std::min(caret, memo.TextLength()));
    memo.SetSelLength(0);
    if (!cancelled)
        ShowMessageDlg(QStringLiteral("The spelling check is complete."), mtInformation, mbOK);
    // Also done after a cancel, because words may have been ignored, added or changed before it.
    // This editor is marked anew first, then the live spelling of the others looks again.
    ReHighlightIfLive(editor, ansi);
    RefreshLiveSpelling();
}

void TBrnMemoHilitManager::ShowThesaurus(TBrnMemo& memo)
{
    ThesaurusEditor(memo, false);
}

void TBrnMemoHilitManager::ShowThesaurusAnsi(TBrnMemoAnsi& memoAnsi)
{
    ThesaurusEditor(memoAnsi, true);
}

void TBrnMemoHilitManager::ThesaurusEditor(TBrnCustomMemo& editor, bool ansi)
{
    TCustomPlusMemo& memo = editor.Memo();
    // A selection made backwards has a negative length: start 20 with length -5 becomes offset 15
    // and length 5.
    qsizetype offset = std::min(memo.SelStart(), memo.SelStart() + memo.SelLength());
    qsizetype length = std::abs(memo.SelLength());
    QString word = memo.SelText();
    if (word.isEmpty()) {
        // The word the caret stands in or beside.
        const TPlusPos caret = memo.Document().Caret();
        const QString text = memo.Paragraph(caret.Par);
        for (const auto& [start, end] : TLiveSpellHighlighterU::Words(text, 0, text.size())) {
            // Both ends count, so a caret directly behind a word still finds it: in "old house",
            // column 3 gives "old". The first word that touches the caret is taken.
            if (start <= caret.Col && caret.Col <= end) {
                word = text.mid(start, end - start);
                offset = memo.Document().OffsetOf({caret.Par, start});
                length = end - start;
                break;
            }
        }
    }
    const TLoopGuard guard(QStringLiteral("Thesaurus"));
    const std::optional<QString> replacement = Dialogs().AskThesaurus(&memo, word, Thesaurus->Lookup(word));
    // With no word under the caret the dialog is shown all the same, but nothing is replaced.
    // Choosing the same word again leaves the text untouched as well.
    if (replacement && !word.isEmpty() && *replacement != word)
        ReplaceAt(editor, offset, length, *replacement);
    ReHighlightIfLive(editor, ansi);
}

// For "their" and "there" the list is both words, a separator, ignore, ignore all, add, change
// all, both words again and the spelling command. The second copies carry the InChangeAll mark,
// which is what tells them from the first. ShowSpellPopup recognises the commands by these exact
// captions, so a caption changed here must be changed there too.
std::vector<TBrnSpellPopupItem> TBrnMemoHilitManager::SpellPopupItems(const QStringList& suggestions)
{
    std::vector<TBrnSpellPopupItem> items;
    for (const QString& suggestion : suggestions)
        items.push_back({suggestion});
    if (suggestions.isEmpty())
        items.push_back({QStringLiteral("(no suggestions)")});
    items.push_back({QStringLiteral("-")});
    items.push_back({QStringLiteral("I&gnore")});
    items.push_back({QStringLiteral("&Ignore All")});
    items.push_back({QStringLiteral("&Add")});
    if (!suggestions.isEmpty()) {
        items.push_back({QStringLiteral("&Change All")});
        for (const QString& suggestion : suggestions)
            items.push_back({suggestion, true});
    }
    items.push_back({QStringLiteral("&Spelling ...")});
    return items;
}

void TBrnMemoHilitManager::ShowSpellPopup(QWidget* form, QPoint point, const QString& ansiWord,
                                          const QString& wideWord)
{
    // The wide word as it is: narrowing it would change what is looked up.
    const QString word = wideWord.isEmpty() ? ansiWord : wideWord;
    if (word.isEmpty() || !Speller)
        return;
    const std::vector<TBrnSpellPopupItem> items = SpellPopupItems(Speller->Suggestions(word));
    // When the program supplies its own menu it only receives the items here; what the user then
    // picks is not handled by this method.
    if (OnPopupAddMenuItem) {
        if (OnPopupCreateMenu)
            OnPopupCreateMenu();
        for (const TBrnSpellPopupItem& item : items)
            OnPopupAddMenuItem(item);
        return;
    }
    const TLoopGuard guard(QStringLiteral("Spelling"));
    const std::optional<TBrnSpellPopupItem> chosen = Dialogs().AskSpellPopup(form, point, items);
    if (!chosen)
        return;
    // What acts on text acts on the word last clicked, when it is still there.
    TBrnCustomMemo* editor = nullptr;
    qsizetype offset = -1;
    bool ansi = false;
    // The menu let events through, so the word is looked for again around the remembered offset.
    // If the memo is gone or the target is another word, editor stays null; if the text has
    // changed there, offset stays -1. Either way a chosen suggestion replaces nothing, but the
    // spelling check needs just the editor.
    if (m_popupTarget && m_popupTarget->Memo && m_popupTarget->Word == word) {
        editor = m_popupTarget->Editor;
        ansi = m_popupTarget->Ansi;
        const TCustomPlusMemo& memo = editor->Memo();
        const TPlusPos pos = memo.Document().PositionOf(m_popupTarget->Offset);
        const QString text = memo.Paragraph(pos.Par);
        for (const auto& [start, end] : TLiveSpellHighlighterU::Words(text, 0, text.size()))
            if (start <= pos.Col && pos.Col <= end && text.mid(start, end - start) == word)
                offset = memo.Document().OffsetOf({pos.Par, start});
    }
    const QString& caption = chosen->Caption;
    if (caption == u"I&gnore" || caption == u"(no suggestions)" || caption == u"-") {
        return;
    } else if (caption == u"&Ignore All") {
        Speller->IgnoreAll(word);
    } else if (caption == u"&Add") {
        Speller->Add(word);
    } else if (caption == u"&Spelling ...") {
        if (editor)
            CheckEditor(*editor, ansi);
        // CheckEditor has refreshed the live spelling already.
        return;
    } else if (editor && offset >= 0) {
        // A suggestion was chosen. From the change-all part it is also registered for later
        // occurrences; this occurrence is replaced in both cases.
        if (chosen->InChangeAll)
            Speller->ChangeAll(word, caption);
        Speller->Learn(word, caption);
        ReplaceAt(*editor, offset, word.size(), caption);
    }
    RefreshLiveSpelling();
}

void TBrnMemoHilitManager::RefreshLiveSpelling()
{
    // The words the speller knows changed: the live spelling of every editor
    // looks again (a change of a shared setting reaches every member).
    for (TLiveSpellHighlighterU* shared : {LiveSpell.get(), LiveSpellAnsi.get()}) {
        if (!shared || !shared->Active())
            continue;
        // The pointer ends up the same, so it is taken away first to make giving it back a change
        // the members are told of.
        shared->SetSpeller(nullptr);
        shared->SetSpeller(Speller.get());
    }
}

// --- Printing and export ---------------------------------------------------------------

bool TBrnMemoHilitManager::PrintPreview(TBrnMemo* memo, TBrnMemoAnsi* memoAnsi, TPlusPrintRun* run)
{
    if (Printing())
        return false;
    if (memo)
        return PrintEditor(*memo, false, true, run);
    if (memoAnsi)
        return PrintEditor(*memoAnsi, true, true, run);
    return false;
}

bool TBrnMemoHilitManager::Print(TBrnMemo* memo, TBrnMemoAnsi* memoAnsi, TPlusPrintRun* run)
{
    if (memo)
        return PrintEditor(*memo, false, false, run);
    if (memoAnsi)
        return PrintEditor(*memoAnsi, true, false, run);
    return false;
}

// Each editor kind has one printer slot, and a filled slot is the sign that a job is running. It
// must be emptied on the way out, or later jobs of that kind would be refused; catching the
// exception below ensures the reset is reached.
bool TBrnMemoHilitManager::PrintEditor(TBrnCustomMemo& editor, bool ansi, bool preview, TPlusPrintRun* run)
{
    std::unique_ptr<TPlusPrinter>& slot = ansi ? m_printerAnsi : m_printer;
    // A print asked for while one of the same kind runs (from its own preview) waits for none.
    if (slot)
        return false;
    slot = std::make_unique<TPlusPrinter>();
    slot->SetMemoToPrint(&editor.Memo());
    slot->Title = editor.FileName.isEmpty() ? editor.DisplayName : QFileInfo(editor.FileName).fileName();
    slot->CaretLineColor = editor.GetCurrentLineColor();
    if (run)
        slot->CarryOn = run->CarryOn;
    bool done = false;
    try {
        if (preview) {
            slot->OnPreview = OnPreview;
            slot->Preview(editor.Memo().window());
            // For a preview, success means that it was shown, not that anything was printed.
            done = true;
        } else {
            QPrinter printer(QPrinter::HighResolution);
            printer.setDocName(slot->Title);
            if (OnPreparePrinter)
                OnPreparePrinter(printer);
            // Read after OnPreparePrinter, which may have chosen another printer.
            if (run)
                run->PrinterName = printer.printerName();
            done = slot->Print(printer);
        }
    } catch (const std::exception& error) {
        if (BrnLogger)
            BrnLogger->LogException(error, kClassName, preview ? QStringLiteral("PrintPreview") : QStringLiteral("Print"));
    }
    // The outcome is held by the printer object, so it is copied to the caller before the slot is
    // emptied.
    if (run) {
        run->Cancelled = slot->Cancelled();
        run->Error = slot->ErrorText();
    }
    slot.reset();
    return done;
}

// Like the three getters below, makes its exporter on the first call and returns that same object
// until FreeResources. What a caller sets on it stays for the next export, and the reference must
// not be kept beyond that point.
TPlusHTMLExporter& TBrnMemoHilitManager::GetHTMLExporter()
{
    if (!m_htmlExporter)
        m_htmlExporter = std::make_unique<TPlusHTMLExporter>();
    return *m_htmlExporter;
}

TPlusHTMLExporter& TBrnMemoHilitManager::GetHTMLExporterAnsi()
{
    if (!m_htmlExporterAnsi)
        m_htmlExporterAnsi = std::make_unique<TPlusHTMLExporter>();
    return *m_htmlExporterAnsi;
}

TPlusRTFExporter& TBrnMemoHilitManager::GetRTFExporter()
{
    if (!m_rtfExporter)
        m_rtfExporter = std::make_unique<TPlusRTFExporter>();
    return *m_rtfExporter;
}

TPlusRTFExporter& TBrnMemoHilitManager::GetRTFExporterAnsi()
{
    if (!m_rtfExporterAnsi)
        m_rtfExporterAnsi = std::make_unique<TPlusRTFExporter>();
    return *m_rtfExporterAnsi;
}

// --- The program's manager ---------------------------------------------------------------

TBrnMemoHilitManager& InstallBrnHighlighting(const QString& dataFolder)
{
    // A second call keeps the existing manager and ignores its data folder. The hook serves
    // editors made from now on.
    if (!BrnHilitManager)
        BrnHilitManager = new TBrnMemoHilitManager(dataFolder);
    EditorServices().CreateHighlighters = CreateBrnHighlighters;
    return *BrnHilitManager;
}

void UninstallBrnHighlighting()
{
    // The hook goes first, so no new editor is given highlighters while the manager is being
    // destroyed.
    EditorServices().CreateHighlighters = nullptr;
    delete BrnHilitManager;
    BrnHilitManager = nullptr;
}

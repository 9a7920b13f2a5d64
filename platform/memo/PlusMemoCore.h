#pragma once
// The memo without its widget: the document with the caret and selection as
// offsets (SelStart, SelLength, SelText), block selection, the plain find, the
// word delimiters, typing with its undo steps, the update lock and the events.
// TPlusMemoU (Unicode) and TPlusMemo (ANSI) are this one implementation with a
// view on top; the kind decides what text the memo may hold and how a
// character counts as a delimiter.

#include "platform/memo/PlusCharSet.h"
#include "platform/memo/PlusDocument.h"
#include "platform/memo/PlusTypes.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

class TCodePage;
class TPlusMemoCore;

enum class TPlusTextKind {
    Unicode,
    // The text is restricted to the process code page: what it cannot hold
    // becomes "?" (see SetCodePageRestricted); a character is a delimiter by
    // its code-page byte.
    Ansi,
};

// Events are plain assignable callbacks, so that callers can save, clear and
// put back a handler. A handler that throws is caught and logged.
using TPlusNotifyEvent = std::function<void(TPlusMemoCore* sender)>;

// A block (column) selection: visual columns FirstCol up to, not including,
// LastCol, on the lines FirstLine to LastLine. Lines are paragraphs here; the
// view maps display lines when it wraps.
struct TPlusBlockBounds {
    qsizetype FirstCol = 0;
    qsizetype FirstLine = 0;
    qsizetype LastCol = 0;
    qsizetype LastLine = 0;

    friend bool operator==(const TPlusBlockBounds&, const TPlusBlockBounds&) = default;
};

// The paragraphs seen as a list of strings (the memo's Lines).
class TPlusLines
{
public:
    explicit TPlusLines(TPlusMemoCore& memo) : m_memo(memo) {}

    qsizetype Count() const;
    QString operator[](qsizetype index) const;
    void Set(qsizetype index, QStringView text);
    // Puts text before the trailing empty paragraph, and makes that paragraph
    // when the text does not end in one: an emptied memo filled by Add keeps
    // its empty last paragraph behind the added lines.
    void Add(QStringView text);
    void Insert(qsizetype index, QStringView text);
    void Delete(qsizetype index);
    void Clear();
    // The paragraphs become exactly these (none: one empty paragraph).
    void Assign(const QStringList& lines);
    QStringList ToStringList() const;

private:
    TPlusMemoCore& m_memo;
};

class TPlusMemoCore : protected IPlusDocumentListener
{
public:
    explicit TPlusMemoCore(TPlusTextKind kind = TPlusTextKind::Unicode, const TBlockLimits& limits = {});
    ~TPlusMemoCore() override;
    TPlusMemoCore(const TPlusMemoCore&) = delete;
    TPlusMemoCore& operator=(const TPlusMemoCore&) = delete;

    TPlusTextKind Kind() const { return m_kind; }
    // The ANSI kind restricts the text put in to the code page until this is
    // turned off (its document then holds what an encoding that holds every
    // character holds); delimiters still count by code-page byte. The
    // Unicode kind is never restricted.
    bool CodePageRestricted() const { return m_document.CodePage() != nullptr; }
    void SetCodePageRestricted(bool value) { m_document.SetCodePage(value ? m_codePage : nullptr); }
    TPlusDocument& Document() { return m_document; }
    const TPlusDocument& Document() const { return m_document; }
    TPlusLines& Lines() { return m_lines; }
    const TPlusLines& Lines() const { return m_lines; }

    // Text.
    QString Text() const { return m_document.Text(); }
    void SetText(QStringView text) { m_document.SetText(text); }
    qsizetype TextLength() const { return m_document.TextLength(); }
    qsizetype ParagraphCount() const { return m_document.ParagraphCount(); }
    QString Paragraph(qsizetype par) const { return m_document.Paragraph(par); }
    TPlusLineBreak LineBreak() const { return m_document.LineBreak(); }
    void SetLineBreak(TPlusLineBreak lineBreak) { m_document.SetLineBreak(lineBreak); }
    QString LineBreakText() const { return m_document.LineBreakText().toString(); }
    // 0: a text set ends at its first NUL. Any other value keeps NULs as they are.
    char16_t NullReplacement() const { return m_document.NullReplacement(); }
    void SetNullReplacement(char16_t value) { m_document.SetNullReplacement(value); }

    // Caret and selection. SelStart is the caret's offset; SelLength is
    // signed, the selection's other end being SelStart + SelLength.
    qsizetype SelStart() const;
    // Clamped to the text; drops the selection.
    void SetSelStart(qsizetype offset);
    qsizetype SelLength() const;
    // Sets the other end, clamped to the text.
    void SetSelLength(qsizetype length);
    // Empty without a selection; breaks as the line-break text.
    QString SelText() const;
    // Replaces the selection (breaks split as SetText's); the caret then
    // stands after the new text, with no selection.
    void SetSelText(QStringView text);
    bool HasSelection() const { return SelLength() != 0; }
    void SelectAll();
    qsizetype CaretPar() const { return m_document.Caret().Par; }
    // May lie past the paragraph end under virtual space.
    qsizetype CaretCol() const { return m_document.Caret().Col; }
    // To the paragraph's start; drops the selection.
    void SetCaretPar(qsizetype par);
    // Drops the selection. Past the paragraph end only with virtual space
    // (pmoKeepColumnPos or pmoPutExtraSpaces), else the end.
    void SetCaretCol(qsizetype col);

    // The user's input: no-ops while ReadOnly or DisplayOnly. Typing replaces
    // the selection (or, overwriting, the characters under it); a run of
    // typing, of Backspace or of Delete is one undo step.
    void TypeText(QStringView text);
    void DeleteBack();
    void DeleteForward();
    // Inserts text as a paste would: one undo step; as a block (its lines at
    // the block's top-left corner) while a block selection exists.
    void PasteText(QStringView text);
    bool Overwrite() const { return m_overwrite; }
    void SetOverwrite(bool value) { m_overwrite = value; }

    // Block selection.
    bool ColumnSelection() const { return m_hasBlock; }
    TPlusBlockBounds BlockBounds() const { return m_block; }
    // Orders the corners; the caret goes to the block's bottom-right corner.
    void SetBlockBounds(const TPlusBlockBounds& bounds);
    void ClearBlock() { m_hasBlock = false; }
    // The text of each line within the block's columns.
    QStringList BlockText() const;
    // Removes the block's columns from its lines; the caret goes to its
    // top-left corner. One undo step.
    void DeleteBlock();
    // Inserts lines[i] on line caret + i at the caret's visual column, padding
    // short lines with blanks and adding paragraphs at the end as needed. The
    // caret goes after the last line's text. One undo step.
    void InsertBlock(const QStringList& lines);
    int TabStops() const { return m_tabStops; }
    void SetTabStops(int tabStops) { m_tabStops = std::max(tabStops, 1); }
    // The replacements ReplaceAllTxt makes between two looks at its
    // progress (more where a paragraph holds more); tests make it small.
    qsizetype ReplacePart() const { return m_replacePart; }
    void SetReplacePart(qsizetype part) { m_replacePart = std::max<qsizetype>(part, 1); }

    // The plain find: from the caret, or with fromStart from the start
    // (forward) or the end (backward). A forward hit is selected with the
    // caret at its end (negative SelLength), a backward hit with the caret at
    // its start. No wrap-around; no hit (or an empty text) changes nothing.
    bool FindTxt(QStringView text, bool forward, bool matchCase, bool wholeWord, bool fromStart);
    // Replaces in one change (one undo step) what FindTxt and SetSelText,
    // taking turns from the same start, would replace: the same text, the
    // first hit selected as FindTxt selects it before the change (undo goes
    // back to it), the caret after the last replacement made. The number of
    // replacements; -1, with nothing changed, for a text or a replacement
    // with a line break, which only the turns can replace.
    struct TReplaceAll {
        // Ends the run before a hit (offsets in the text as it is).
        std::function<bool(qsizetype start, qsizetype end)> Stop;
        // Called now and then while the hits are looked for, with the
        // units searched and the text's length; false cancels the run
        // before anything is replaced.
        std::function<bool(qsizetype searched, qsizetype total)> CarryOn;
        bool Stopped = false;
        bool Cancelled = false;
        qsizetype LastStart = 0; // where the last replacement made begins
    };
    qsizetype ReplaceAllTxt(QStringView text, QStringView replacement, bool forward, bool matchCase, bool wholeWord,
                            bool fromStart, TReplaceAll& run);
    // Whole words, any case, from the caret.
    bool FindWord(QStringView word, bool forward) { return FindTxt(word, forward, false, true, false); }
    // The run of non-delimiters around offset (either side of it).
    QString WordAt(qsizetype offset) const;
    QString WordAtCaret() const { return WordAt(SelStart()); }

    // Delimiters: the Unicode kind treats characters above U+00FF as none;
    // the ANSI kind looks a character up by its code-page byte.
    const TPlusCharSet& Delimiters() const { return m_delimiters; }
    void SetDelimiters(const TPlusCharSet& delimiters) { m_delimiters = delimiters; }
    bool IsDelimiter(QChar c) const;

    // Undo and change count.
    bool CanUndo() const { return m_document.CanUndo(); }
    bool CanRedo() const { return m_document.CanRedo(); }
    void Undo() { m_document.Undo(); }
    void Redo() { m_document.Redo(); }
    // In parts, with carryOn between them, as TPlusDocument::Undo(carryOn)
    // does; the view takes in the change once, at the end.
    bool Undo(const TPlusCarryOn& carryOn) { return StepInParts(true, carryOn); }
    bool Redo(const TPlusCarryOn& carryOn) { return StepInParts(false, carryOn); }
    void ClearUndo() { m_document.ClearUndo(); }
    int UndoMaxLevel() const { return m_document.UndoMaxLevel(); }
    void SetUndoMaxLevel(int level) { m_document.SetUndoMaxLevel(level); }
    qint64 UndoMaxSpace() const { return m_document.UndoMaxSpace(); }
    void SetUndoMaxSpace(qint64 bytes) { m_document.SetUndoMaxSpace(bytes); }
    qint64 ChangeCount() const { return m_document.ChangeCount(); }
    // Whether the document differs from what was last saved: its text is not
    // the saved one (undo and redo that lead back to it make it unmodified
    // again), or it was marked modified for a reason no undo takes back (a
    // new encoding or line break, its file gone).
    bool Modified() const { return m_modifiedApart || TextModified(); }
    // The text alone, against the save point.
    bool TextModified() const { return m_document.TextState() != m_savedTextState; }
    // false: the document as it is now is the saved one; the save point moves
    // here and marks set apart from the text go. true: modified apart from
    // the text, until the next SetModified(false).
    void SetModified(bool modified);

    // Paragraph attributes (see TPlusDocument).
    TPlusColor ParBackground(qsizetype par) const { return m_document.ParBackground(par); }
    void SetParBackground(qsizetype par, TPlusColor color) { m_document.SetParBackground(par, color); }
    void SetParIndents(qsizetype first, qsizetype last, qint32 leftChars, qint32 rightChars)
    {
        m_document.SetParIndents(first, last, leftChars, rightChars);
    }

    // The update lock: a count that never goes below 0. Changes made while it
    // is held undo as one step; when it comes back to 0 (also from 0) the
    // view repaints (UpdateEnded).
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return m_updateCount; }

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }
    // Blocks the user's input while the program still changes the text.
    bool DisplayOnly() const { return m_displayOnly; }
    void SetDisplayOnly(bool value) { m_displayOnly = value; }
    TPlusMemoOptions Options() const { return m_options; }
    void SetOptions(TPlusMemoOptions options) { m_options = options; }

    // Before the first change of an operation; after it; after the caret or
    // the selection moved.
    TPlusNotifyEvent OnBeforeChange;
    TPlusNotifyEvent OnChange;
    TPlusNotifyEvent OnSelMove;
    // Undo and redo asked for by the memo's own keys go here when set (redo
    // true for redo), so that the program can undo a long step as its
    // commands do, with progress; unset, the memo undoes by itself.
    std::function<void(bool redo)> OnUndoKey;

protected:
    // Undo or redo for one of the memo's own keys.
    void UndoByKey(bool redo);

    // The memo's change notification: fires OnChange. The view repaints first.
    virtual void Change();
    // The update count came back to 0.
    virtual void UpdateEnded() {}

    void Fire(const TPlusNotifyEvent& event, const char* name);

    void DocumentBeforeChange(TPlusDocument&) override;
    void DocumentEdited(TPlusDocument&, const TPlusEdit&) override;
    void DocumentReset(TPlusDocument&) override;
    void DocumentChanged(TPlusDocument&) override;
    void DocumentSelectionMoved(TPlusDocument&) override;

private:
    bool InputBlocked() const { return m_readOnly || m_displayOnly; }
    TPlusPos Real(TPlusPos pos) const;
    void SelectedRange(TPlusPos& from, TPlusPos& to) const;
    void ReplaceSelection(QStringView text, TPlusUndoKind kind);
    void DeleteChars(bool forward);
    // InsertBlock at a visual column of the caret's line and those below.
    void InsertBlockAt(const QStringList& lines, qsizetype visual);
    bool AllowsVirtualSpace() const { return m_options & (pmoKeepColumnPos | pmoPutExtraSpaces); }
    bool StepInParts(bool undo, const TPlusCarryOn& carryOn);

    TPlusTextKind m_kind;
    const TCodePage* m_codePage = nullptr;
    TPlusDocument m_document;
    TPlusLines m_lines{*this};
    TPlusCharSet m_delimiters = TPlusCharSet::DefaultDelimiters();
    TPlusBlockBounds m_block;
    bool m_hasBlock = false;
    bool m_inBlockEdit = false; // a block operation's own changes keep the block
    int m_tabStops = 8;
    qsizetype m_replacePart = 65536;
    int m_updateCount = 0;
    bool m_readOnly = false;
    bool m_displayOnly = false;
    bool m_overwrite = false;
    TPlusMemoOptions m_options;
    qint64 m_savedTextState = 0;
    bool m_modifiedApart = false;
};

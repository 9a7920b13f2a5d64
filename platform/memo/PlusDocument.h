#pragma once
// The memo's document: paragraphs, their attributes, the line break, the
// selection, anchors, the change count and the undo history. No widget.
//
// Every change of the text is one Replace(from, to, text): the paragraph
// calls, the whole-text calls, undo and redo are all made of it, and anchors,
// the selection, the undo history, the revision log and the listeners each
// follow that one shape. Public calls that change anything run as one
// operation: listeners hear "before change" once ahead of the first change,
// each replacement as it happens, and "changed" and "selection moved" once at
// the end; BeginOperation/EndOperation make a larger operation of several.
//
// Offsets count UTF-16 units with each paragraph break worth the length of the
// line-break text, so Text()[offset] is the character at offset; an offset
// inside a two-character break is the end of its paragraph.
//
// Belongs to one thread. Snapshot() gives other threads a copy to read;
// AdoptParagraphs() takes over a buffer another thread built.

#include "platform/memo/ParagraphBuffer.h"
#include "platform/memo/ParagraphBuilder.h"
#include "platform/memo/PlusEdit.h"
#include "platform/memo/PlusSnapshot.h"
#include "platform/memo/PlusTypes.h"
#include "platform/memo/PlusUndo.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <vector>

class TCodePage;
class TPlusAnchor;
class TPlusDocument;

// Told how far a long run has come (work done, work in all) between its
// parts; false stops it.
using TPlusCarryOn = std::function<bool(qint64 done, qint64 total)>;

// What the view, the highlighters and the memo's events hang on. Listeners
// are called in the middle of changes and must not throw.
class IPlusDocumentListener
{
public:
    virtual ~IPlusDocumentListener() = default;
    // The first change of an operation is about to be made.
    virtual void DocumentBeforeChange(TPlusDocument&) {}
    // One replacement was made; paragraphs, anchors and selection follow it.
    virtual void DocumentEdited(TPlusDocument&, const TPlusEdit&) {}
    // The text was replaced by an adopted buffer; nothing of the old text is left.
    virtual void DocumentReset(TPlusDocument&) {}
    // The operation that changed the text is over.
    virtual void DocumentChanged(TPlusDocument&) {}
    // The caret or the selection moved (at the end of the operation that moved it).
    virtual void DocumentSelectionMoved(TPlusDocument&) {}
    // Colours, indents or the hidden flag of paragraphs first..last changed.
    virtual void DocumentAttributesChanged(TPlusDocument&, qsizetype, qsizetype) {}
    // LineBreak changed: offsets moved, no paragraph did.
    virtual void DocumentLineBreakChanged(TPlusDocument&) {}
};

class TPlusDocument
{
public:
    explicit TPlusDocument(const TBlockLimits& limits = {});
    ~TPlusDocument();
    TPlusDocument(const TPlusDocument&) = delete;
    TPlusDocument& operator=(const TPlusDocument&) = delete;

    // Paragraphs. An index outside the text throws EPlusRangeError.
    qsizetype ParagraphCount() const { return m_buffer.ParagraphCount(); }
    QString Paragraph(qsizetype par) const { return ParagraphView(par).toString(); }
    // Valid until the next change.
    QStringView ParagraphView(qsizetype par) const;
    qsizetype ParagraphLength(qsizetype par) const;
    // Breaks inside text split it into paragraphs.
    void SetParagraph(qsizetype par, QStringView text);
    // Before paragraph par; par == ParagraphCount() appends.
    void InsertParagraphs(qsizetype par, const QStringList& paragraphs);
    // Deleting every paragraph leaves one empty paragraph.
    void DeleteParagraphs(qsizetype par, qsizetype count);

    // The whole text.
    QString Text() const;
    qsizetype TextLength() const { return m_buffer.TextLength(LineBreakLength()); }
    // Writes the whole text (what Text() gives) into out, which has room for
    // TextLength() units; for large texts that go on without a string.
    void CopyText(char16_t* out) const;
    // Splits at CR LF, CR and LF; a final break leaves an empty last
    // paragraph. With NullReplacement 0 the text ends at its first NUL.
    void SetText(QStringView text);
    // The text between two positions, breaks as the line-break text.
    QString TextRange(TPlusPos from, TPlusPos to) const;
    // SetText for a text already written into a buffer (with
    // TextBuildOptions(), so that it meets the NUL rule and the code page):
    // the same change, events and undo step, but the text never passes
    // through a string, and the old text goes to the undo step as it is.
    // With keepSlots the paragraphs keep the slots the buffer gives them
    // (rows that come coloured), else they start with none.
    void SetText(TParagraphBuffer&& text, bool keepSlots = false);
    // What a buffer for SetText is built with: the document's block limits,
    // NullReplacement 0 as the end at the first NUL, and the code page.
    TBuildOptions TextBuildOptions() const;
    char16_t NullReplacement() const { return m_nullReplacement; }
    void SetNullReplacement(char16_t value) { m_nullReplacement = value; }
    // Takes over a buffer (built on a worker) in O(1). Undo history and
    // revision log start over; anchors and the selection go to the start.
    void AdoptParagraphs(TParagraphBuffer&& buffer);
    const TParagraphBuffer& Buffer() const { return m_buffer; }

    // The one change everything else is made of: the text from `from` to `to`
    // becomes text (split at its breaks). Returns where the new text ends.
    // Positions must lie in the text (EPlusRangeError otherwise).
    TPlusPos Replace(TPlusPos from, TPlusPos to, QStringView text, TPlusUndoKind kind = ukEdit);
    // The same with the new text already split and written into a buffer
    // (with TextBuildOptions(), as SetText takes one; on another thread,
    // say): the same change, events and undo step, but on this thread the
    // text is neither split nor written again, but for the paragraphs at its
    // two ends, so that a large replacement costs little more than its undo
    // record.
    TPlusPos ReplaceWithParagraphs(TPlusPos from, TPlusPos to, TParagraphBuffer&& text, TPlusUndoKind kind = ukEdit);
    TPlusPos EndPos() const;
    // Many replacements within paragraphs as one change: the same text,
    // undo step, anchors and selection as making them one after another
    // from the first, but the text is written once and listeners hear one
    // edit per paragraph changed. Edits go in ascending order, apart, with
    // positions as the text is before the call; their texts hold no break
    // (EPlusRangeError otherwise, before anything changes).
    void ReplaceSpans(std::vector<TPlusSpanEdit> edits);

    // The line break. Changing it changes no paragraph, no change count and
    // fires no change.
    TPlusLineBreak LineBreak() const { return m_lineBreak; }
    void SetLineBreak(TPlusLineBreak lineBreak);
    QStringView LineBreakText() const { return PlusLineBreakText(m_lineBreak); }
    int LineBreakLength() const { return PlusLineBreakLength(m_lineBreak); }

    // Offsets: O(log n) each way. A column past the paragraph end counts as
    // the end; offsets are clamped to the text.
    qsizetype OffsetOf(TPlusPos pos) const;
    qsizetype OffsetOf(qsizetype par, qsizetype col) const { return OffsetOf(TPlusPos{par, col}); }
    TPlusPos PositionOf(qsizetype offset) const;
    bool IsValidPos(TPlusPos pos) const;

    // The selection: its fixed end (anchor) and the caret. The caret's
    // column may lie past its paragraph's end (virtual space).
    const TPlusSelection& Selection() const { return m_selection; }
    TPlusPos Caret() const { return m_selection.Caret; }
    // Paragraphs are clamped into the text and columns to 0 and up. A move
    // by itself (outside an operation) ends the typing step of the undo history.
    void SetSelection(TPlusPos anchor, TPlusPos caret);

    // Paragraph attributes: read back exactly as set; never part of the text,
    // the change count or the undo history.
    TPlusColor ParBackground(qsizetype par) const;
    // pcNoColor (-1) and pcClNone remove the colour; on a paragraph without
    // one they do nothing.
    void SetParBackground(qsizetype par, TPlusColor color);
    TPlusColor ParForeground(qsizetype par) const;
    void SetParForeground(qsizetype par, TPlusColor color);
    void SetParIndents(qsizetype first, qsizetype last, qint32 leftChars, qint32 rightChars);
    qint32 ParLeftIndent(qsizetype par) const;
    qint32 ParRightIndent(qsizetype par) const;
    bool ParHidden(qsizetype par) const;
    void SetParHidden(qsizetype par, bool hidden);
    // Paragraphs first..last at once, with one notification for those that changed.
    void SetParsHidden(qsizetype first, qsizetype last, bool hidden);
    // The highlighter's slots; no notification. 0 means "not known".
    quint32 ParState(qsizetype par) const;
    void SetParState(qsizetype par, quint32 state);
    quint32 ParFoldData(qsizetype par) const;
    void SetParFoldData(qsizetype par, quint32 data);

    // Grows by one with every replacement, undo and redo included; never
    // returns to an earlier value.
    qint64 ChangeCount() const { return m_changeCount; }
    // Names the text the document holds: every change gives it a value it
    // never had, and undo or redo give back the value the text had when it
    // was last as they leave it. So a text state kept at a save is the
    // current one exactly while undo and redo have led back to the saved
    // text; a change made after undoing past it makes it unreachable.
    qint64 TextState() const { return m_textState; }

    bool CanUndo() const { return m_undo.CanUndo(); }
    bool CanRedo() const { return m_undo.CanRedo(); }
    void Undo();
    void Redo();
    // Undo and redo in parts, for a step that takes long to put back (an
    // indent of millions of lines, a replace-all of millions of hits): each
    // part is a change of its own, and carryOn is called between them; it
    // may let the events run. False from it takes the parts made back, in
    // parts too (carryOn hears of those, its answer unheard), leaving the
    // text, the selection and the history as they were; the call then
    // returns false. While the parts go on the history is set aside, so
    // that nothing can be undone, redone or recorded into it; a change made
    // from elsewhere between them ends the run where it is and empties the
    // history, whose steps no longer fit the text (false too). Without
    // carryOn the step goes back as one change, as Undo() and Redo() do.
    bool Undo(const TPlusCarryOn& carryOn);
    bool Redo(const TPlusCarryOn& carryOn);
    void ClearUndo() { m_undo.Clear(); }
    // Room in the step the open undo group records into for actions more
    // replacements and units more text (TPlusUndoHistory::ReserveInGroup).
    void ReserveUndoInGroup(qsizetype actions, qsizetype units) { m_undo.ReserveInGroup(actions, units); }
    // Ends the open typing step: what is typed next is a step of its own.
    void SealUndoStep() { m_undo.Seal(); }
    int UndoMaxLevel() const { return m_undo.MaxLevel(); }
    void SetUndoMaxLevel(int level) { m_undo.SetMaxLevel(level); }
    qint64 UndoMaxSpace() const { return m_undo.MaxSpace(); }
    void SetUndoMaxSpace(qint64 bytes) { m_undo.SetMaxSpace(bytes); }
    // From how many units (removed and inserted, one a break) a replacement
    // keeps the paragraphs it replaced for its undo instead of both texts.
    // Tests make it small to take that way with small texts.
    qsizetype UndoKeepsParagraphsFrom() const { return m_keepParagraphsFrom; }
    void SetUndoKeepsParagraphsFrom(qsizetype units) { m_keepParagraphsFrom = units; }
    // The replacements (or the paragraphs of a stretch kept as paragraphs)
    // undo and redo put back in one pass at most: a part of a run in parts.
    // Tests make it small.
    void SetUndoBatch(size_t replacements) { m_undoBatch = std::max<size_t>(replacements, 1); }
    // Changes between the outermost Begin and End undo as one step.
    void BeginUndoGroup() { m_undo.BeginGroup(); }
    void EndUndoGroup() { m_undo.EndGroup(); }
    const TPlusUndoHistory& UndoHistory() const { return m_undo; }
    // Sets the history aside for a text that is shown for a while and then
    // replaced by exactly the text it was (the compare view): changes go to
    // an empty history with the same limits until PutBackUndoHistory returns
    // the kept one, so that none of them stays undoable, and the text state
    // it had. Not inside a group.
    TPlusUndoHistory TakeUndoHistory();
    void PutBackUndoHistory(TPlusUndoHistory&& history);

    void BeginOperation();
    void EndOperation();

    TPlusSnapshot Snapshot() const;
    // Carries a position computed on the snapshot of that revision over to
    // the text as it is now; false when too many changes were made since.
    bool MapFromRevision(TPlusPos& pos, qint64 revision) const { return m_log.Map(pos, revision); }

    // The display line of a position, for TPlusAnchor::Line(); the view sets
    // it while it wraps words. Unset: the paragraph.
    std::function<qsizetype(TPlusPos)> DisplayLineOf;

    void AddListener(IPlusDocumentListener* listener);
    void RemoveListener(IPlusDocumentListener* listener);

    // The ANSI memo's code page: text put in that it cannot hold becomes "?".
    // None: the document holds any text.
    const TCodePage* CodePage() const { return m_codePage; }
    void SetCodePage(const TCodePage* codePage) { m_codePage = codePage; }
    // Heard before text that the code page cannot hold goes in (by Replace,
    // SetText and ReplaceSpans), with that text and nothing changed yet, so
    // that the user can be asked: a handler that takes the code page away
    // (SetCodePage(nullptr)) lets the text in whole; otherwise its characters
    // become "?". Not heard again while it runs.
    std::function<void(QStringView text)> OnOutsideCodePage;

private:
    friend class TPlusAnchor;

    void CheckPar(qsizetype par) const;
    void CheckPos(TPlusPos pos) const;
    TPlusPos ReplaceNow(TPlusPos from, TPlusPos to, QStringView text, TPlusUndoKind kind, bool record);
    // ReplaceNow with the new text split into paragraphs already.
    TPlusPos ReplacePieces(TPlusPos from, TPlusPos to, const std::vector<QStringView>& pieces, TPlusUndoKind kind,
                           bool record);
    // Undoes (or redoes) an action that keeps part of the text as
    // paragraphs, but for one that keeps whole paragraphs (Lines), which
    // MatchParagraphs puts back.
    void SwapKept(TPlusPos from, TPlusUndoHistory::TKept& kept, bool undo);
    // Paragraphs par.. of the text become those of source (whose paragraph
    // 0 is paragraph sourceFirst here), each changed only from its first
    // difference to its last, as one change; up to paragraph last, and
    // stopping after the paragraph that makes maxEdits changed ones or
    // maxLooked looked at. The anchors of moves go to where they were
    // before the action (toUndone) or after it. Returns the paragraph to go
    // on from.
    qsizetype MatchParagraphs(const TParagraphBuffer& source, qsizetype sourceFirst, qsizetype par, qsizetype last,
                              size_t maxEdits, qsizetype maxLooked,
                              const std::vector<TPlusUndoHistory::TKept::TAnchorMove>& moves, bool toUndone);
    // The whole text becomes text, with no slots; text is left holding the
    // old buffer, which a recorded step takes over.
    TPlusPos ReplaceWhole(TParagraphBuffer& text, TPlusUndoKind kind, bool record, bool keepSlots = false);
    // After a replacement: the change count, the revision log, anchors, the
    // selection and the listeners follow it.
    void Edited(TPlusEdit edit);
    // The change count, the revision log and the listeners follow an edit
    // whose anchors and selection have been placed already.
    void Announce(TPlusEdit edit);
    // ReplaceSpans once its edits are checked; undo and redo apply a step
    // of such replacements this way too.
    void ReplaceSpansNow(const std::vector<TPlusSpanEdit>& edits, bool record);
    // The actions [begin, end) of a step, which lie apart within
    // paragraphs in ascending order, as one batch for ReplaceSpansNow.
    static void SpansFrom(const TPlusUndoHistory::TStep& step, size_t begin, size_t end, bool undo,
                          std::vector<TPlusSpanEdit>& edits);
    // What a replacement of [from, to) keeps for its undo, taken before it
    // is made: the removed text's blocks for a large one, else both texts.
    struct TUndoTake {
        bool Recording = false;
        bool Keep = false;
        qsizetype RemovedUnits = 0;
        TPlusUndoHistory::TKept Kept;
        QString Texts;
        qsizetype RemovedSize = 0;
    };
    TUndoTake TakeUndo(TPlusPos from, TPlusPos to, qsizetype insertedUnits, bool record,
                       const std::function<void(QString&)>& appendInserted);
    // Records what take kept once the replacement is made, ending at newEnd.
    void RecordUndo(TUndoTake&& take, TPlusPos from, TPlusPos newEnd, qsizetype insertedUnits, TPlusUndoKind kind);
    // The removed text followed by the inserted one, each with one unit per
    // break, with insertedUnits units of inserted text that appendInserted
    // adds.
    void TakeUndoTexts(TPlusPos from, TPlusPos to, qsizetype removedUnits, qsizetype insertedUnits,
                       const std::function<void(QString&)>& appendInserted, QString& texts,
                       qsizetype& removedSize) const;
    // Walks the actions of a step, undoing or redoing them, part by part.
    class TStepWalk;
    void ApplyStep(TPlusUndoHistory::TStep& step, bool undo);
    bool StepInParts(bool undo, const TPlusCarryOn& carryOn);
    void ChangeAttributes(qsizetype par, const std::function<void(TParAttributes&)>& change);
    TPlusSelection Clamped(TPlusSelection selection) const;
    // The anchor with that serial; nullptr once it is gone.
    TPlusAnchor* AnchorOfSerial(quint64 serial) const;
    // Whether text can go in as it is: the code page holds it, or the
    // OnOutsideCodePage handler took the code page away.
    bool Admits(QStringView text);
    template <class Call>
    void Notify(Call&& call);

    TParagraphBuffer m_buffer;
    TPlusLineBreak m_lineBreak = pbCRLF;
    char16_t m_nullReplacement = 1;
    const TCodePage* m_codePage = nullptr;
    TPlusSelection m_selection;
    qint64 m_changeCount = 0;
    qint64 m_textState = 0;
    TPlusUndoHistory m_undo;
    TPlusEditLog m_log;
    // In the order they were made, so by ascending serial.
    std::vector<TPlusAnchor*> m_anchors;
    std::vector<IPlusDocumentListener*> m_listeners;
    int m_notifying = 0;
    bool m_askingCodePage = false;
    qsizetype m_keepParagraphsFrom = qsizetype(1) << 20;
    size_t m_undoBatch = 65536;

    int m_opDepth = 0;
    bool m_opChanged = false;
    bool m_opRecorded = false;
    TPlusSelection m_opSelection; // as the outermost operation began
};

// Runs a scope between a Begin and an End call of a document.
template <void (TPlusDocument::*Begin)(), void (TPlusDocument::*End)()>
class TPlusDocumentScope
{
public:
    explicit TPlusDocumentScope(TPlusDocument& document) : m_document(document) { (m_document.*Begin)(); }
    ~TPlusDocumentScope() { (m_document.*End)(); }
    TPlusDocumentScope(const TPlusDocumentScope&) = delete;
    TPlusDocumentScope& operator=(const TPlusDocumentScope&) = delete;

private:
    TPlusDocument& m_document;
};

// One operation (events once) and one undo step.
using TPlusOperationScope = TPlusDocumentScope<&TPlusDocument::BeginOperation, &TPlusDocument::EndOperation>;
using TPlusUndoGroupScope = TPlusDocumentScope<&TPlusDocument::BeginUndoGroup, &TPlusDocument::EndUndoGroup>;

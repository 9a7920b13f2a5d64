#pragma once
// The undo history of a document: steps of recorded replacements.
//
// How changes become steps:
// - Everything recorded between the outermost BeginGroup and EndGroup is one
//   step (the memo's update bracket opens one: indent runs, replace runs).
// - Outside a group, each change is a step of its own, except typing: typed
//   text joins the step before when that step is typing too and the new text
//   continues it (inserted where the last insertion ended); Backspace joins
//   when it deletes just before the last deletion, Delete when it deletes at
//   the same place. A typed line break ends its step. Seal() ends a step
//   early; the document calls it whenever the caret moves by itself, and on
//   undo and redo. A group that records nothing (an update bracket round
//   something that changed no text, an undo that was taken back) leaves the
//   typing step as it was.
//
// Memory: a step keeps its replacements in a compact list and their removed
// and inserted text in one string, line breaks as one "\n" each, so a step
// costs its text plus a few dozen bytes a replacement. A replacement of the
// whole text keeps the paragraph buffer that is not shown instead: the old
// text while the step is done, the new one while it is undone. The document
// hands the buffers over as they are, so a large whole-text change copies no
// text for its undo, and its undo and redo copy none either. A large
// replacement of part of the text keeps the blocks its hidden text lies in
// the same way, shared with the document as it was: the text it replaced
// costs the history no copy, and the text it put in none until it is
// undone. Such a step is counted as if it kept both texts in its string.
//
// Limits: UndoMaxLevel bounds the number of steps and UndoMaxSpace the
// bytes; the oldest whole steps go first, never part of one. The step to
// undo next is never dropped: the change just made can always be undone,
// whatever it costs. A step that alone outgrows the space (a sort of a large text) is
// kept beside the space: the steps after it count without it, so that typing
// on after it does not push it out, and it goes once they fill the space by
// themselves, or when a newer step outgrows the space too, so that at most
// one such step is kept. A group is weighed when it ends, as the one step it
// is. A limit below 0 means no limit; a limit of 0 records nothing, and any
// change made then empties the history, whose steps no longer fit the text.

#include "platform/memo/ParagraphBuffer.h"
#include "platform/memo/PlusTypes.h"

#include <QString>
#include <QStringView>

#include <deque>
#include <vector>

// Where the selection was: its fixed end and the caret.
struct TPlusSelection {
    TPlusPos Anchor;
    TPlusPos Caret;

    friend bool operator==(const TPlusSelection&, const TPlusSelection&) = default;
};

enum TPlusUndoKind : quint8 {
    ukEdit, // a change by the program, a paste, a cut: a step of its own
    ukTyping,
    ukDeleteBack,
    ukDeleteForward,
};

class TPlusUndoHistory
{
public:
    struct TAction {
        TPlusPos From;
        qsizetype RemovedLength; // in Text, "\n" per break
        qsizetype InsertedLength;
        qsizetype TextAt; // removed text, then inserted text; below 0 for an action that keeps paragraphs

        // A replacement of the whole text, or of a large part of it, whose
        // texts are kept as paragraphs, not in Text.
        bool KeepsParagraphs() const { return TextAt < 0; }
        // Its entry in the step's Kept.
        size_t KeptIndex() const { return size_t(-TextAt - 1); }
    };

    // What an action that keeps paragraphs keeps of its two texts.
    struct TKept {
        // The text the document does not show: the removed one while the
        // step is done, the inserted one while it is undone. Undo and redo
        // swap it with the document's.
        TParagraphBuffer Hidden;
        // Where the inserted text ends.
        TPlusPos InsertedEnd;
        // A part of the text: Hidden is the blocks the hidden text lay in
        // when it was shown, shared with the document then, not copied; its
        // paragraph 0 was paragraph FirstPar. Where the removed text ends.
        bool Part = false;
        qsizetype FirstPar = 0;
        TPlusPos RemovedEnd;
        // Whole paragraphs, as many after the action as before it, each
        // changed within itself: undo and redo change back only the part
        // of each from its first difference to its last, so that what is
        // anchored before or after that part stays (what lies inside it
        // goes to one of its ends, but for the anchors below).
        bool Lines = false;
        // Paragraphs kept whole: the anchors in the changed ones as the
        // action was made, where each was and where the action put it. Undo
        // puts one found where the action put it back where it was, and redo
        // the other way round, so that a bookmark between two replacements
        // of a line keeps its column. An anchor is named by its serial
        // (TPlusAnchor::Serial), not its address: once it is gone its record
        // answers to none, not even to a new anchor made at its address
        // where it stood.
        struct TAnchorMove {
            quint64 Anchor;
            TPlusPos Undone;
            TPlusPos Done;
        };
        std::vector<TAnchorMove> Anchors;
    };

    struct TStep {
        std::vector<TAction> Actions;
        QString Text;
        std::vector<TKept> Kept;
        TPlusSelection Before;
        TPlusSelection After;
        // The document's text state (TPlusDocument::TextState) before the
        // step and after it: undo and redo give the document that state back
        // with the text.
        qint64 StateBefore = 0;
        qint64 StateAfter = 0;
        TPlusUndoKind Kind = ukEdit;
        qsizetype Bytes = 0;

        // Empty for an action that keeps paragraphs.
        QStringView Removed(const TAction& a) const
        {
            return a.KeepsParagraphs() ? QStringView() : QStringView(Text).mid(a.TextAt, a.RemovedLength);
        }
        QStringView Inserted(const TAction& a) const
        {
            return a.KeepsParagraphs() ? QStringView()
                                       : QStringView(Text).mid(a.TextAt + a.RemovedLength, a.InsertedLength);
        }
        TPlusPos InsertedEnd(const TAction& a) const;
    };

    int MaxLevel() const { return m_maxLevel; }
    void SetMaxLevel(int level);
    qint64 MaxSpace() const { return m_maxSpace; }
    void SetMaxSpace(qint64 bytes);
    bool Recording() const { return m_maxLevel != 0 && m_maxSpace != 0; }

    void BeginGroup() { ++m_depth; }
    void EndGroup();
    int GroupDepth() const { return m_depth; }
    void Seal();

    // One replacement at from; before is the selection as the step began,
    // stateBefore the text state before this replacement (a new step starts
    // from it).
    void Record(TPlusPos from, QStringView removed, QStringView inserted, TPlusUndoKind kind,
                const TPlusSelection& before, qint64 stateBefore);
    // The same with the removed text followed by the inserted one in texts,
    // which a new step takes over as it is: a whole-text change is kept
    // without copying it once more.
    void Record(TPlusPos from, QString&& texts, qsizetype removedSize, TPlusUndoKind kind,
                const TPlusSelection& before, qint64 stateBefore);
    // A replacement at from whose removed text is kept as paragraphs: the
    // old buffer of a whole-text change, or the blocks of a large part,
    // handed over as they are. The counts are those of the texts with one
    // unit per break.
    void RecordKept(TPlusPos from, TKept&& kept, qsizetype removedUnits, qsizetype insertedUnits,
                    TPlusUndoKind kind, const TPlusSelection& before, qint64 stateBefore);
    // Room, made at once, for actions more replacements and units more text
    // units in the step the open group records into (none before its first
    // replacement): a long run that records one replacement after another
    // then never stands still while the step's list is copied to a larger
    // one. None for a step whose newest replacement keeps paragraphs: one
    // that keeps them rather than a record of each needs no such room.
    void ReserveInGroup(qsizetype actions, qsizetype units);
    // The selection and the text state after the newest step, restored by its redo.
    void SetSelectionAfter(const TPlusSelection& selection);
    void SetStateAfter(qint64 state);
    // The text state of the document a history was set aside from, which it
    // takes back with the history (TPlusDocument::TakeUndoHistory).
    qint64 SetAsideState() const { return m_setAsideState; }
    void SetSetAsideState(qint64 state) { m_setAsideState = state; }
    void Clear();

    bool CanUndo() const { return m_done > 0; }
    bool CanRedo() const { return m_done < m_steps.size(); }
    // The step to undo (it moves to the redo side) or redo; nullptr when none.
    // The caller swaps the paragraphs its actions keep as it applies them.
    TStep* StepBack();
    TStep* StepForward();
    // The step StepBack or StepForward would give, left where it is and
    // nothing sealed: a run that may still be taken back looks at it first.
    TStep* NextBack() { return m_done > 0 ? &m_steps[m_done - 1] : nullptr; }
    TStep* NextForward() { return m_done < m_steps.size() ? &m_steps[m_done] : nullptr; }

    int Levels() const { return int(m_steps.size()); }
    qint64 SpaceUsed() const { return m_space; }
    // The bytes of the step kept beside the space (0 when none is).
    qint64 SpaceBeyondLimit() const;

private:
    void RecordTexts(TPlusPos from, QStringView removed, QStringView inserted, QString* owned, TPlusUndoKind kind,
                     const TPlusSelection& before, qint64 stateBefore);
    // The step a replacement goes to (a new one, or the open one it joins);
    // nullptr when nothing is to be recorded.
    TStep* StepFor(TPlusPos from, TPlusPos removedEnd, bool insertsNothing, TPlusUndoKind kind,
                   const TPlusSelection& before, qint64 stateBefore);
    void Account(TStep& step, qsizetype units, bool typingEndsLine, TPlusUndoKind kind);
    // Whether a replacement at from, whose removed text ends at removedEnd,
    // continues the typing of step.
    bool Continues(const TStep& step, TPlusPos from, TPlusPos removedEnd, bool insertsNothing,
                   TPlusUndoKind kind) const;
    void DropRedo();
    void Enforce();
    bool OverLimits() const;
    // Finds the newest step that alone outgrows the space again.
    void FindOversized();

    std::deque<TStep> m_steps;
    size_t m_done = 0; // steps [0, m_done) can be undone, the rest redone
    qint64 m_space = 0;
    int m_maxLevel = 10000;
    qint64 m_maxSpace = 200000000;
    int m_depth = 0;
    bool m_groupOpen = false; // the outermost group has a step already
    bool m_typingOpen = false; // the newest step may take more typing
    qint64 m_setAsideState = 0;
    // Steps are numbered from the first ever kept, so that a number stays
    // with its step while older ones go: m_steps[k] is step m_firstNumber + k.
    qint64 m_firstNumber = 0;
    qint64 m_oversized = -1; // the number of the step kept beside the space, -1 for none
};

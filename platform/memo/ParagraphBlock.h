#pragma once
// A block of consecutive paragraphs, the unit of storage and of sharing.
//
// The text of the block's paragraphs lies back to back in one array with no
// line breaks; m_starts holds each paragraph's start and one more entry for
// the end. Per-paragraph data is kept small: the dense slots (highlighter
// state, fold data, flags) get an array only once some paragraph of the block
// has a value other than 0, and the rare attributes (colours, indents) live in
// a short sorted list. A block is shared by the document and any snapshots
// taken of it; whoever changes it asks TBlockRef::Mutable() first, which copies
// a block that someone else still holds.

#include "platform/memo/BlockText.h"
#include "platform/memo/PlusTypes.h"

#include <QStringView>

#include <atomic>
#include <memory>
#include <vector>

// One replacement inside a paragraph: Length units at (Par, Col) become
// Text, which holds no line break. Many of them change a text in one pass.
struct TPlusSpanEdit {
    qsizetype Par = 0;
    qsizetype Col = 0;
    qsizetype Length = 0;
    QStringView Text;
};

// The rare per-paragraph attributes.
struct TParAttributes {
    TPlusColor Background = pcNoColor;
    TPlusColor Foreground = pcNoColor;
    qint32 LeftIndent = 0; // in widths of "W"
    qint32 RightIndent = 0;

    bool IsDefault() const
    {
        return Background == pcNoColor && Foreground == pcNoColor && LeftIndent == 0 && RightIndent == 0;
    }
    friend bool operator==(const TParAttributes&, const TParAttributes&) = default;
};

enum TParFlag : quint8 {
    pfHidden = 0x01, // folded away
};

// Everything a paragraph carries besides its text.
struct TParSlots {
    quint32 State = 0; // the highlighter's state at the paragraph start; 0: not known
    quint32 Fold = 0; // the highlighter's fold data
    quint8 Flags = 0; // TParFlag
    TParAttributes Attributes;

    friend bool operator==(const TParSlots&, const TParSlots&) = default;
};

class TParagraphBlock
{
public:
    TParagraphBlock() = default;
    // Copies the content; the copy starts with no holders.
    TParagraphBlock(const TParagraphBlock& other);
    TParagraphBlock& operator=(const TParagraphBlock&) = delete;

    qsizetype Count() const { return qsizetype(m_starts.size()) - 1; }
    qsizetype Units() const { return m_text.Size(); }
    qsizetype Start(qsizetype i) const { return m_starts[size_t(i)]; }
    qsizetype Length(qsizetype i) const { return qsizetype(m_starts[size_t(i) + 1] - m_starts[size_t(i)]); }
    QStringView Paragraph(qsizetype i) const { return QStringView(m_text.Data() + m_starts[size_t(i)], Length(i)); }

    // The paragraph and column at offset local of the block, where each
    // paragraph counts with a break of breakLength after it; an offset inside
    // a break is the end of the paragraph before it.
    TPlusPos PositionAt(qsizetype local, int breakLength) const;

    TParSlots Slots(qsizetype i) const;
    quint32 State(qsizetype i) const { return m_states.empty() ? 0 : m_states[size_t(i)]; }
    quint32 Fold(qsizetype i) const { return m_folds.empty() ? 0 : m_folds[size_t(i)]; }
    quint8 Flags(qsizetype i) const { return m_flags.empty() ? 0 : m_flags[size_t(i)]; }
    // Whether any paragraph of the block has flags (folded ones, say).
    bool HasFlags() const { return !m_flags.empty(); }
    TParAttributes Attributes(qsizetype i) const;
    // The style bits the block's inline format codes toggle an odd number of
    // times (PlusStaticFormat.h): kept up to date with the text, so that the
    // format state at any paragraph costs one pass over the blocks before it.
    quint8 CodeParity() const { return m_codeParity; }

    void SetState(qsizetype i, quint32 value) { SetDense(m_states, i, value); }
    void SetFold(qsizetype i, quint32 value) { SetDense(m_folds, i, value); }
    void SetFlags(qsizetype i, quint8 value) { SetDense(m_flags, i, value); }
    void SetAttributes(qsizetype i, const TParAttributes& attributes);
    void SetSlots(qsizetype i, const TParSlots& data);
    // Whether any paragraph carries a slot other than the default.
    bool HasSlots() const { return !m_states.empty() || !m_folds.empty() || !m_flags.empty() || !m_extras.empty(); }
    // Every paragraph back to default slots, as a freshly written block has.
    void ClearSlots();

    // Replaces count units at column col of paragraph i by text, which holds
    // no line break. Throws std::length_error past the 32-bit block size.
    void ReplaceInParagraph(qsizetype i, qsizetype col, qsizetype count, QStringView text);
    // Makes count replacements at once, in ascending order and apart, in
    // paragraphs of this block (whose first paragraph is firstPar of the
    // text); the text is written once, whatever their number.
    void ReplaceSpans(const TPlusSpanEdit* edits, size_t count, qsizetype firstPar);

    // The block's bytes on the heap, for memory checks.
    qsizetype HeapBytes() const;

    // The invariants stated above; tests check them after every change.
    bool CheckInvariants() const;

private:
    friend class TBlockRef;
    friend class TBlockWriter;

    struct TExtra {
        quint32 Index;
        TParAttributes Attributes;
    };

    template <class T>
    void SetDense(std::vector<T>& values, qsizetype i, T value)
    {
        if (values.empty()) {
            if (value == T{})
                return;
            values.assign(size_t(Count()), T{});
        }
        values[size_t(i)] = value;
    }

    mutable std::atomic<int> m_refs{0};
    TBlockText m_text;
    std::vector<quint32> m_starts{0};
    std::vector<quint32> m_states; // empty, or one per paragraph
    std::vector<quint32> m_folds; // empty, or one per paragraph
    std::vector<quint8> m_flags; // empty, or one per paragraph
    std::vector<TExtra> m_extras; // sorted by Index; no default attributes
    quint8 m_codeParity = 0;
};

// A counted reference to a block. Copies share the block; the count is atomic,
// so a snapshot may be read and dropped on another thread while the document
// goes on changing its own (copied) blocks.
class TBlockRef
{
public:
    TBlockRef() = default;
    explicit TBlockRef(TParagraphBlock* block) : m_block(block)
    {
        if (m_block)
            m_block->m_refs.fetch_add(1, std::memory_order_relaxed);
    }
    TBlockRef(const TBlockRef& other) : TBlockRef(other.m_block) {}
    TBlockRef(TBlockRef&& other) noexcept : m_block(other.m_block) { other.m_block = nullptr; }
    TBlockRef& operator=(const TBlockRef& other)
    {
        TBlockRef copy(other);
        std::swap(m_block, copy.m_block);
        return *this;
    }
    TBlockRef& operator=(TBlockRef&& other) noexcept
    {
        std::swap(m_block, other.m_block);
        return *this;
    }
    ~TBlockRef() { Release(); }

    const TParagraphBlock& operator*() const { return *m_block; }
    const TParagraphBlock* operator->() const { return m_block; }
    const TParagraphBlock* get() const { return m_block; }

    // The block to change in place; a block that a snapshot still holds is
    // copied first. The acquire load pairs with the release of a holder that
    // let go on another thread, so its reads are over before we write.
    TParagraphBlock& Mutable()
    {
        if (m_block->m_refs.load(std::memory_order_acquire) != 1)
            *this = TBlockRef(new TParagraphBlock(*m_block));
        return *m_block;
    }

private:
    void Release()
    {
        if (m_block && m_block->m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete m_block;
        m_block = nullptr;
    }

    TParagraphBlock* m_block = nullptr;
};

// Writes paragraphs into new blocks, closing a block once it holds
// flushUnits of text or flushPars paragraphs, or when the next paragraph
// would not fit in it. The builder of a loaded text and the buffer's edits
// that reach past one paragraph both write this way. The text is written
// once, straight into the storage the block keeps.
class TBlockWriter
{
public:
    // reserveUnits: the room a new block starts with (flushUnits when 0);
    // an edit that writes one block passes the size it will have.
    TBlockWriter(qsizetype flushUnits, qsizetype flushPars, qsizetype reserveUnits = 0);
    ~TBlockWriter();

    // Takes block storage from huge-page regions: for large texts only, as a
    // region is 2 MB however little of it is used. Given an arena (one with
    // regions prepared), before anything is written: that one.
    void UseArena();
    void UseArena(std::unique_ptr<TTextArena> arena);

    // Appends text to the open paragraph (no line breaks in it).
    void Append(QStringView text)
    {
        if (!m_block.m_text.AppendIfRoom(text.utf16(), text.size()))
            AppendElsewhere(text);
    }
    qsizetype OpenLength() const { return Units() - qsizetype(m_block.m_starts.back()); }
    // Closes the open paragraph, which may be empty, with no slots.
    void EndParagraph()
    {
        m_block.m_starts.push_back(quint32(Units()));
        if (!m_block.m_states.empty() || !m_block.m_folds.empty() || !m_block.m_flags.empty())
            PadSlots();
        FlushIfFull();
    }
    // Closes the open paragraph, which may be empty, with its slots.
    void EndParagraph(const TParSlots& data);
    // Appends paragraphs [first, end) of source, slots and all; the open
    // paragraph must be empty.
    void AppendRange(const TParagraphBlock& source, qsizetype first, qsizetype end);
    // Drops everything written so far.
    void Clear();
    // The blocks written; the open paragraph must be empty and is dropped.
    std::vector<TBlockRef> Finish();

private:
    qsizetype Units() const { return m_block.m_text.Size(); }
    void AppendElsewhere(QStringView text);
    void MakeRoom(qsizetype units);
    void PadSlots();
    void FlushIfFull()
    {
        if (Units() >= m_flushUnits || m_block.Count() >= m_flushPars)
            Flush();
    }
    void Flush();
    void ResetBlock();

    qsizetype m_flushUnits;
    qsizetype m_flushPars;
    qsizetype m_reserveUnits;
    std::unique_ptr<TTextArena> m_arena;
    TParagraphBlock m_block; // the block being written
    std::vector<TBlockRef> m_done;
};

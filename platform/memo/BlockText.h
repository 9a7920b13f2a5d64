#pragma once
// Storage for the text of a paragraph block.
//
// A block's text lives on the heap, except for the blocks a builder writes
// for a large text: those are carved one after another out of 2 MB regions
// that the kernel may back with huge pages. Loading a 100 MB file then costs
// a page fault per 2 MB instead of one per 4 KB, which is most of the time the
// load spends outside its own loops, and each block ends exactly where its
// text ends, since the region takes back the unused rest of the newest block.
// A region whose last block goes is kept for the next large text, a few
// dozen megabytes at most, and otherwise returned to the system; a block
// that must grow past its end moves to the heap.

#include <QtGlobal>

#include <atomic>
#include <cstring>
#include <vector>

class TTextRegion;

// Hands out region storage to one builder; not thread-safe. Blocks keep their
// regions alive on their own, so the arena may go before them.
class TTextArena
{
public:
    TTextArena() = default;
    ~TTextArena();
    TTextArena(const TTextArena&) = delete;
    TTextArena& operator=(const TTextArena&) = delete;

    // Storage for units, or nullptr when more than a region asks.
    char16_t* Allocate(qsizetype units, TTextRegion*& region);
    // Resizes the newest allocation in place; false when data is not the
    // newest or the region has no room.
    bool Resize(const char16_t* data, qsizetype oldUnits, qsizetype newUnits);
    // Gets regions for about this many units from the system now, each page
    // touched, for Allocate to hand out before it asks for new ones: the
    // kernel's clearing of fresh pages, most of what writing a large text
    // costs, can so be done ahead on another thread. Stops early once stop
    // reads true. Called before the arena is used, on any thread.
    void Prepare(qsizetype units, const std::atomic<bool>& stop);

    static constexpr qsizetype kRegionUnits = qsizetype(1) << 20; // 2 MB
    // Texts of at least this many units are written into regions.
    static constexpr qsizetype kLargeTextUnits = 4 * kRegionUnits;

private:
    TTextRegion* m_region = nullptr; // the region being filled; one reference
    const char16_t* m_newest = nullptr;
    std::vector<TTextRegion*> m_ready; // prepared and not yet used; one reference each
};

class TBlockText
{
public:
    TBlockText() = default;
    // A copy on the heap of exactly the other's size.
    TBlockText(const TBlockText& other);
    TBlockText(TBlockText&& other) noexcept;
    TBlockText& operator=(TBlockText&& other) noexcept;
    TBlockText& operator=(const TBlockText&) = delete;
    ~TBlockText();

    const char16_t* Data() const { return m_data; }
    char16_t* Data() { return m_data; }
    qsizetype Size() const { return m_size; }
    qsizetype Capacity() const { return m_capacity; }
    bool InRegion() const { return m_region != nullptr; }

    // Empty, with room for units; from the arena when one is given and can.
    void Allocate(qsizetype units, TTextArena* arena);
    // Room for at least units: in place where the arena allows, else on the
    // heap with an eighth more.
    void Reserve(qsizetype units, TTextArena* arena = nullptr);
    void Append(const char16_t* text, qsizetype count);
    // Appends when the room suffices and says whether it did: the loader's
    // path, which must not cost a call per paragraph.
    bool AppendIfRoom(const char16_t* text, qsizetype count)
    {
        if (m_size + count > m_capacity)
            return false;
        if (count)
            std::memcpy(m_data + m_size, text, size_t(count) * sizeof(char16_t));
        m_size += count;
        return true;
    }
    // Replaces count units at `at` by n units of text.
    void Replace(qsizetype at, qsizetype count, const char16_t* text, qsizetype n);
    void Truncate(qsizetype size) { m_size = size; }
    // Gives unused room back: to the arena, but for a thirty-second kept for
    // typing, or by moving to an exact heap copy when more than an eighth of
    // the heap storage is unused.
    void Fit(TTextArena* arena);

    // What the storage takes.
    qsizetype Bytes() const { return m_capacity * qsizetype(sizeof(char16_t)); }

private:
    void Release();
    void MoveToHeap(qsizetype capacity);

    char16_t* m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
    TTextRegion* m_region = nullptr; // nullptr: m_data is the heap's
};

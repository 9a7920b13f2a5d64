#include "platform/memo/BlockText.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr size_t kRegionBytes = size_t(TTextArena::kRegionUnits) * sizeof(char16_t);

// Regions whose blocks are all gone, kept for the next large text (a whole
// text replaced again, the old one dropped from the undo history): a new
// region costs the kernel a fresh page to clear, which is most of what
// writing a large text into it costs. Spare regions are marked free to the
// kernel, which takes them back when memory runs short; at most 64 MB wait.
class TSpareRegions
{
public:
    static TSpareRegions& Instance()
    {
        static TSpareRegions* const spare = new TSpareRegions; // blocks may go after static destructors
        return *spare;
    }

    char16_t* Take()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bases.empty())
            return nullptr;
        char16_t* base = m_bases.back();
        m_bases.pop_back();
        return base;
    }

    // False when enough wait already: the caller unmaps the region.
    bool Keep(char16_t* base)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bases.size() >= kMaxSpare)
            return false;
#ifdef MADV_FREE
        madvise(base, kRegionBytes, MADV_FREE);
#endif
        m_bases.push_back(base);
        return true;
    }

private:
    static constexpr size_t kMaxSpare = 32;
    std::mutex m_mutex;
    std::vector<char16_t*> m_bases;
};

} // namespace

// A 2 MB piece of memory that blocks are carved from, with a count of the
// blocks (and the arena) that still use it.
class TTextRegion
{
public:
    static TTextRegion* Create()
    {
        if (char16_t* base = TSpareRegions::Instance().Take())
            return new TTextRegion(base);
        // Twice the size, trimmed to a 2 MB boundary, so that the kernel can
        // back the region with one huge page.
        const size_t size = kRegionBytes;
        void* raw = mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            return nullptr;
        const uintptr_t begin = reinterpret_cast<uintptr_t>(raw);
        const uintptr_t aligned = (begin + size - 1) & ~uintptr_t(size - 1);
        if (aligned > begin)
            munmap(raw, aligned - begin);
        if (aligned + size < begin + 2 * size)
            munmap(reinterpret_cast<void*>(aligned + size), begin + 2 * size - aligned - size);
#ifdef MADV_HUGEPAGE
        madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
        return new TTextRegion(reinterpret_cast<char16_t*>(aligned));
    }

    char16_t* Base() const { return m_base; }
    qsizetype Used = 0; // changed by the arena's thread only

    void AddRef() { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            if (!TSpareRegions::Instance().Keep(m_base))
                munmap(m_base, kRegionBytes);
            delete this;
        }
    }

private:
    explicit TTextRegion(char16_t* base) : m_base(base) {}

    char16_t* m_base;
    std::atomic<int> m_refs{1};
};

// TTextArena

TTextArena::~TTextArena()
{
    if (m_region)
        m_region->Release();
    for (TTextRegion* region : m_ready)
        region->Release();
}

void TTextArena::Prepare(qsizetype units, const std::atomic<bool>& stop)
{
    constexpr size_t kPage = 4096;
    m_ready.reserve(m_ready.size() + size_t((std::max<qsizetype>(units, 0) + kRegionUnits - 1) / kRegionUnits));
    for (qsizetype room = 0; room < units && !stop.load(std::memory_order_relaxed); room += kRegionUnits) {
        TTextRegion* region = TTextRegion::Create();
        if (!region)
            return;
        m_ready.push_back(region);
        auto* bytes = reinterpret_cast<volatile char*>(region->Base());
        for (size_t at = 0; at < kRegionBytes; at += kPage)
            bytes[at] = 0;
    }
}

char16_t* TTextArena::Allocate(qsizetype units, TTextRegion*& region)
{
    if (units > kRegionUnits)
        return nullptr;
    if (!m_region || m_region->Used + units > kRegionUnits) {
        if (m_region)
            m_region->Release();
        if (!m_ready.empty()) {
            m_region = m_ready.back();
            m_ready.pop_back();
        } else {
            m_region = TTextRegion::Create();
        }
        m_newest = nullptr;
        if (!m_region)
            return nullptr;
    }
    char16_t* data = m_region->Base() + m_region->Used;
    m_region->Used += units;
    m_region->AddRef();
    region = m_region;
    m_newest = data;
    return data;
}

bool TTextArena::Resize(const char16_t* data, qsizetype, qsizetype newUnits)
{
    if (!m_region || data != m_newest)
        return false;
    const qsizetype start = data - m_region->Base();
    if (start + newUnits > kRegionUnits)
        return false;
    m_region->Used = start + newUnits;
    return true;
}

// TBlockText

namespace {

char16_t* HeapUnits(qsizetype units)
{
    if (units == 0)
        return nullptr;
    auto* data = static_cast<char16_t*>(std::malloc(size_t(units) * sizeof(char16_t)));
    if (!data)
        throw std::bad_alloc();
    return data;
}

} // namespace

TBlockText::TBlockText(const TBlockText& other)
    : m_data(HeapUnits(other.m_size)), m_size(other.m_size), m_capacity(other.m_size)
{
    if (m_size)
        std::memcpy(m_data, other.m_data, size_t(m_size) * sizeof(char16_t));
}

TBlockText::TBlockText(TBlockText&& other) noexcept
    : m_data(other.m_data), m_size(other.m_size), m_capacity(other.m_capacity), m_region(other.m_region)
{
    other.m_data = nullptr;
    other.m_size = other.m_capacity = 0;
    other.m_region = nullptr;
}

TBlockText& TBlockText::operator=(TBlockText&& other) noexcept
{
    if (this != &other) {
        Release();
        m_data = other.m_data;
        m_size = other.m_size;
        m_capacity = other.m_capacity;
        m_region = other.m_region;
        other.m_data = nullptr;
        other.m_size = other.m_capacity = 0;
        other.m_region = nullptr;
    }
    return *this;
}

TBlockText::~TBlockText()
{
    Release();
}

void TBlockText::Release()
{
    if (m_region)
        m_region->Release();
    else
        std::free(m_data);
    m_data = nullptr;
    m_size = m_capacity = 0;
    m_region = nullptr;
}

void TBlockText::Allocate(qsizetype units, TTextArena* arena)
{
    Release();
    if (arena)
        m_data = arena->Allocate(units, m_region);
    if (!m_data)
        m_data = HeapUnits(units);
    m_capacity = units;
}

void TBlockText::MoveToHeap(qsizetype capacity)
{
    if (m_region) {
        char16_t* data = HeapUnits(capacity);
        if (m_size)
            std::memcpy(data, m_data, size_t(m_size) * sizeof(char16_t));
        m_region->Release();
        m_region = nullptr;
        m_data = data;
    } else if (capacity == 0) {
        std::free(m_data);
        m_data = nullptr;
    } else {
        auto* data = static_cast<char16_t*>(std::realloc(m_data, size_t(capacity) * sizeof(char16_t)));
        if (!data)
            throw std::bad_alloc();
        m_data = data;
    }
    m_capacity = capacity;
}

void TBlockText::Reserve(qsizetype units, TTextArena* arena)
{
    if (units <= m_capacity)
        return;
    if (m_region && arena && arena->Resize(m_data, m_capacity, units)) {
        m_capacity = units;
        return;
    }
    MoveToHeap(units + units / 8);
}

void TBlockText::Append(const char16_t* text, qsizetype count)
{
    Reserve(m_size + count);
    if (count)
        std::memcpy(m_data + m_size, text, size_t(count) * sizeof(char16_t));
    m_size += count;
}

void TBlockText::Replace(qsizetype at, qsizetype count, const char16_t* text, qsizetype n)
{
    const qsizetype size = m_size - count + n;
    if (size > m_capacity)
        MoveToHeap(size + size / 8 + 64); // typing does not copy the block on every character
    if (n != count)
        std::memmove(m_data + at + n, m_data + at + count, size_t(m_size - at - count) * sizeof(char16_t));
    if (n)
        std::memcpy(m_data + at, text, size_t(n) * sizeof(char16_t));
    m_size = size;
}

void TBlockText::Fit(TTextArena* arena)
{
    if (m_region) {
        // A little room stays, so that typing in a loaded block does not move
        // it out of its region at the first character.
        const qsizetype room = std::min(m_capacity, m_size + m_size / 32 + 64);
        if (arena && arena->Resize(m_data, m_capacity, room))
            m_capacity = room;
    } else if (m_capacity - m_size > m_size / 8 + 64) {
        MoveToHeap(m_size);
    }
}

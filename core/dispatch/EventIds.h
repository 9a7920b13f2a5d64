#pragma once

#include <cstdint>

// The event ids, made from the one list in EventIds.def. An id is a 16-bit
// number; a value above the last id is a valid TEventId that no entry point
// serves.
enum class TEventId : std::uint16_t {
#define OV_EVENT(id, name, entry) name = id,
#include "core/dispatch/EventIds.def"
#undef OV_EVENT
};

// The entry point that carries out an id.
enum class TEventEntry : std::uint8_t { None, Main, View, Ext, Search };

// Ids run from 0 to EventIdCount - 1.
inline constexpr int EventIdCount = 0
#define OV_EVENT(id, name, entry) +1
#include "core/dispatch/EventIds.def"
#undef OV_EVENT
    ;

namespace EventIdsDetail {
inline constexpr TEventEntry Entries[] = {
#define OV_EVENT(id, name, entry) TEventEntry::entry,
#include "core/dispatch/EventIds.def"
#undef OV_EVENT
};
inline constexpr std::uint16_t Ids[] = {
#define OV_EVENT(id, name, entry) id,
#include "core/dispatch/EventIds.def"
#undef OV_EVENT
};
} // namespace EventIdsDetail

// The entry point of an id; None for an id without a command and for any
// number outside the list.
constexpr TEventEntry EventEntry(int id)
{
    return id >= 0 && id < EventIdCount ? EventIdsDetail::Entries[id] : TEventEntry::None;
}
constexpr TEventEntry EventEntry(TEventId id) { return EventEntry(static_cast<int>(id)); }

// The id listed at a position of the list (equal to the position while the
// list has no gaps).
constexpr int ListedEventId(int position) { return EventIdsDetail::Ids[position]; }

// The name of an id ("evOpenFile"); "" for a number outside the list.
const char* EventName(int id);
inline const char* EventName(TEventId id) { return EventName(static_cast<int>(id)); }

// The name of an entry point ("HandleEvent", ...; "none").
const char* EntryName(TEventEntry entry);

constexpr int ToInt(TEventId id) { return static_cast<int>(id); }

/*
 * Gives event ids and entry points their names. The name table is indexed by position, so
 * EventIds.def must list its ids in ascending order from 0 without gaps.
 */
#include "core/dispatch/EventIds.h"

namespace {
constexpr const char* kNames[] = {
#define OV_EVENT(id, name, entry) #name,
#include "core/dispatch/EventIds.def"
#undef OV_EVENT
};
} // namespace

const char* EventName(int id)
{
    return id >= 0 && id < EventIdCount ? kNames[id] : "";
}

const char* EntryName(TEventEntry entry)
{
    switch (entry) {
    case TEventEntry::Main: return "HandleEvent";
    case TEventEntry::View: return "HandleViewEvent";
    case TEventEntry::Ext: return "HandleExtensionEvent";
    case TEventEntry::Search: return "HandleSearchEvent";
    case TEventEntry::None: break;
    }
    return "none";
}

/*
 * Stores command handlers in four arrays, one per entry point, each indexed by the event id's
 * number. The public methods only pair an array with its entry point and pass the work to the Add,
 * Replace and Find templates. Adding and replacing throw on an id of another entry point, while
 * finding answers nullptr. As an id has one entry point, at most one array can hold its handler.
 */
#include "app/dispatch/CommandTable.h"

#include <stdexcept>
#include <string>

namespace {

void CheckEntry(TEventEntry entry, TEventId id)
{
    if (EventEntry(id) == entry)
        return;
    throw std::logic_error(std::string("event ") + std::to_string(ToInt(id)) + " " + EventName(id) +
                           " is not served by " + EntryName(entry));
}

} // namespace

// All checks run before the move, so a throw leaves the slot as it was. An empty handler is
// refused because Find reads an empty slot as no command.
template <typename H>
void TCommandTable::Add(TSlots<H>& entries, TEventEntry entry, TEventId id, H handler)
{
    CheckEntry(entry, id);
    H& slot = entries[static_cast<size_t>(id)];
    if (slot)
        throw std::logic_error(std::string("event ") + std::to_string(ToInt(id)) + " " + EventName(id) +
                               " already has a handler");
    if (!handler)
        throw std::logic_error(std::string("empty handler for event ") + EventName(id));
    slot = std::move(handler);
}

// Unlike Add, this takes an occupied slot and also an empty handler, which removes the command.
// The returned handler can thus be put back by a second call, even when it was empty.
template <typename H>
H TCommandTable::Replace(TSlots<H>& entries, TEventEntry entry, TEventId id, H handler)
{
    CheckEntry(entry, id);
    H& slot = entries[static_cast<size_t>(id)];
    H old = std::move(slot);
    slot = std::move(handler);
    return old;
}

// The result points into the table itself: it must not outlive the table, and after a Replace of
// the same id it refers to the new content.
template <typename H>
const H* TCommandTable::Find(const TSlots<H>& entries, TEventEntry entry, TEventId id)
{
    if (EventEntry(id) != entry)
        return nullptr;
    const H& slot = entries[static_cast<size_t>(id)];
    return slot ? &slot : nullptr;
}

void TCommandTable::AddMain(TEventId id, TMainHandler handler) { Add(m_main, TEventEntry::Main, id, std::move(handler)); }
void TCommandTable::AddView(TEventId id, TViewHandler handler) { Add(m_view, TEventEntry::View, id, std::move(handler)); }
void TCommandTable::AddExt(TEventId id, TExtHandler handler) { Add(m_ext, TEventEntry::Ext, id, std::move(handler)); }
void TCommandTable::AddSearch(TEventId id, TSearchHandler handler)
{
    Add(m_search, TEventEntry::Search, id, std::move(handler));
}

TMainHandler TCommandTable::ReplaceMain(TEventId id, TMainHandler handler)
{
    return Replace(m_main, TEventEntry::Main, id, std::move(handler));
}
TViewHandler TCommandTable::ReplaceView(TEventId id, TViewHandler handler)
{
    return Replace(m_view, TEventEntry::View, id, std::move(handler));
}
TExtHandler TCommandTable::ReplaceExt(TEventId id, TExtHandler handler)
{
    return Replace(m_ext, TEventEntry::Ext, id, std::move(handler));
}
TSearchHandler TCommandTable::ReplaceSearch(TEventId id, TSearchHandler handler)
{
    return Replace(m_search, TEventEntry::Search, id, std::move(handler));
}

const TMainHandler* TCommandTable::FindMain(TEventId id) const { return Find(m_main, TEventEntry::Main, id); }
const TViewHandler* TCommandTable::FindView(TEventId id) const { return Find(m_view, TEventEntry::View, id); }
const TExtHandler* TCommandTable::FindExt(TEventId id) const { return Find(m_ext, TEventEntry::Ext, id); }
const TSearchHandler* TCommandTable::FindSearch(TEventId id) const { return Find(m_search, TEventEntry::Search, id); }

bool TCommandTable::HasHandler(TEventId id) const
{
    // Each Find rejects ids of other entry points, so the order of the four does not affect the
    // answer.
    return FindMain(id) || FindView(id) || FindExt(id) || FindSearch(id);
}

#include "platform/ui/LoopGuard.h"

#include <algorithm>
#include <vector>

namespace {

// The guards held, the outermost first. Most go in the order they came, but
// a guard that is a member of an object may outlive one made after it.
std::vector<TLoopGuard*>& HeldGuards()
{
    static std::vector<TLoopGuard*> held;
    return held;
}

} // namespace

TLoopGuard::TLoopGuard(QString name, std::function<void()> end, TOnClose onClose, TInput input)
    : m_name(std::move(name)), m_end(std::move(end)), m_onClose(onClose), m_input(input), m_began(UiMoment())
{
    HeldGuards().push_back(this);
}

TLoopGuard::~TLoopGuard()
{
    std::vector<TLoopGuard*>& held = HeldGuards();
    held.erase(std::remove(held.begin(), held.end(), this), held.end());
}

int LoopGuardCount()
{
    return int(HeldGuards().size());
}

const TLoopGuard* InnermostInputHold()
{
    const std::vector<TLoopGuard*>& held = HeldGuards();
    for (auto guard = held.rbegin(); guard != held.rend(); ++guard)
        if ((*guard)->HoldsTheInput())
            return *guard;
    return nullptr;
}

std::uint64_t UiMoment()
{
    static std::uint64_t moment = 0;
    return ++moment;
}

QStringList LoopGuardNames()
{
    QStringList names;
    for (const TLoopGuard* guard : HeldGuards())
        names << guard->Name();
    return names;
}

void EndGuardedWork(bool sessionEnds)
{
    // An end may let a guard go (a loop quit at once): each is looked up
    // again before its turn.
    const std::vector<TLoopGuard*> asked(HeldGuards().rbegin(), HeldGuards().rend());
    for (TLoopGuard* guard : asked) {
        const std::vector<TLoopGuard*>& held = HeldGuards();
        if (std::find(held.begin(), held.end(), guard) == held.end() || guard->m_ended)
            continue;
        if (!sessionEnds && guard->m_onClose != TLoopGuard::EndOnClose)
            continue;
        guard->m_ended = true;
        if (guard->m_end) {
            try {
                guard->m_end();
            } catch (...) {
                // The work is let end by itself; the close waits for it.
            }
        }
    }
}

/*
 * Holds the process's current dialogs service in an atomic pointer, without owning the service.
 */
#include "platform/ui/DialogServiceHolder.h"

#include <atomic>

namespace {

std::atomic<IDialogService*> g_service{nullptr};

} // namespace

IDialogService* CurrentDialogService()
{
    return g_service.load();
}

IDialogService* SetDialogService(IDialogService* service)
{
    return g_service.exchange(service);
}

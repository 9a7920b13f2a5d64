/*
 * Keeps one process-wide, non-owning pointer to the message filter's handlers, null until set;
 * each call replaces it.
 */
#include "app/shared/MessageTools.h"

namespace {
IMessageFilterHandlers* g_messageFilterHandlers = nullptr;
} // namespace

IMessageFilterHandlers* MessageFilterHandlers()
{
    return g_messageFilterHandlers;
}

void SetMessageFilterHandlers(IMessageFilterHandlers* handlers)
{
    g_messageFilterHandlers = handlers;
}

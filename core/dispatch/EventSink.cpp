/*
 * Forwards commands to the installed dispatcher, or reports failure without one.
 */
#include "core/dispatch/EventSink.h"

IEventSink* EventSink = nullptr;

int SendEvent(QObject* sender, int id, const TEventArgs& args)
{
    return EventSink ? EventSink->HandleEvent(sender, id, args) : 2;
}

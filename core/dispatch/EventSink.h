#pragma once

#include <QString>

class QObject;

// The arguments of a command sent to the program's dispatcher, with the
// defaults every caller relies on: texts empty, I values 0, J values -1.
struct TEventArgs
{
    QString S;
    int I1 = 0;
    int I2 = 0;
    int I3 = 0;
    int I4 = 0;
    int J1 = -1;
    int J2 = -1;
    int J3 = -1;
};

// What core services need of the dispatcher: carrying out a command by its
// event id. The dispatcher of the running program installs itself in
// EventSink; where none is installed (the libraries, most tests) a command
// asked for is simply not carried out.
class IEventSink
{
public:
    virtual ~IEventSink() = default;
    // 0 done, found or go on; 2 failed, cancelled or not found.
    virtual int HandleEvent(QObject* sender, int id, const TEventArgs& args) = 0;
};

extern IEventSink* EventSink;

// Sends a command to the installed dispatcher; 2 when there is none.
int SendEvent(QObject* sender, int id, const TEventArgs& args = {});

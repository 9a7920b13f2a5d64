#pragma once

// The program's command line before the application object exists: the
// toolkit's own options taken out, the automation server's switches found,
// and what a start does when another instance already runs.

#include <QString>
#include <QStringList>

enum class TAutomationSwitch {
    None,
    RegServer, // register the automation class, then end
    UnregServer, // remove it, then end
    Automation, // started by a client: accepted, nothing more
    Embedding,
};

// The switch an argument is: its name after "-", "--" or "/", without
// regard to case; None for anything else.
TAutomationSwitch AutomationSwitchOf(const QString& argument);

struct TCommandLine
{
    // The arguments that are not the toolkit's options nor automation
    // switches, in order ("-f" included: whoever opens files skips it).
    QStringList Arguments;
    // RegServer or UnregServer when one was given (the last one counts).
    TAutomationSwitch Registration = TAutomationSwitch::None;
};

// Reads the arguments after the program's name.
TCommandLine ParseProgramArguments(const QStringList& arguments);

// The arguments without the toolkit's own options (those the application
// object takes for itself: -platform, -style, -reverse and the like).
QStringList WithoutToolkitOptions(const QStringList& arguments);

// The arguments without the automation switches.
QStringList WithoutAutomationSwitches(const QStringList& arguments);

enum class TStartDecision { Start, HandOff };

// Whether a start runs on its own or hands over to the running instance:
// with arguments it always hands over; without, unless several instances are
// allowed.
TStartDecision DecideStart(bool otherRuns, int argumentCount, bool allowMultipleInstances);

// The general preference "AllowMultipleInstances" as stored; off when it
// cannot be read.
bool ReadAllowMultipleInstances();

// Registers the program's automation class in the classes root (or removes
// it). False when the settings could not be written.
bool RegisterAutomationServer(const QString& programPath);
bool UnregisterAutomationServer();

#pragma once

#include <QString>
#include <QStringList>

// Starts a program with its arguments (each handed over as it is: no shell
// and no command line built from strings) in the current folder, and waits
// for it to end while the user-interface thread goes on processing its events.
// Returns the exit code; -1 when the program cannot be started or does not end
// normally.
int RunAndWait(const QString& program, const QStringList& arguments);

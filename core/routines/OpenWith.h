#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// "Open With": the programs whose desktop entries take a file's type, and
// starting one of them on the file. A program is always started with an
// argument vector, never through a shell.

struct TDesktopApp
{
    QString Id; // the desktop file's name
    QString Name;
    QString Exec;
};

// The applications (visible desktop entries in the data folders'
// "applications" folders) that declare the file's MIME type or one it
// inherits from, under its name or an alias, or that a mimeapps.list gives
// such a type; by name. An entry id found twice counts once, the first (the
// user's) wins.
QList<TDesktopApp> ApplicationsFor(const QString& fileName);

// The desktop's default application for a type or URL scheme handler
// ("x-scheme-handler/mailto"): the first that a mimeapps.list (the user's
// first) names as the default and that is installed, else the first
// application by name that declares the type. Empty when none takes it.
TDesktopApp DefaultApplicationFor(const QString& type);

// The program and its arguments of an Exec line for a file: %f, %F, %u and
// %U become the file (a file URL for the last two), "%%" a "%", every other
// field code goes. Empty when the line cannot be parsed.
QStringList ExpandExec(const QString& exec, const QString& fileName);

// Picks one of the applications for the file: its index, or -1 for none
// (cancelled). Set by the program to its chooser window; without one the
// first application is taken.
using TOpenWithChooser = std::function<int(const QList<TDesktopApp>& apps, const QString& fileName)>;
void SetOpenWithChooser(TOpenWithChooser chooser);
// Starts a program detached; tests replace it. True when it started.
using TProgramStarter = std::function<bool(const QString& program, const QStringList& arguments)>;
void SetProgramStarter(TProgramStarter starter);

// Lets the user choose a program for the file and starts it. False when
// nothing was started; error then says why, for the user (no program takes
// the file's type, or the program could not be started), and stays empty
// when the user cancelled.
bool ShowOpenWithDialog(const QString& fileName, QString* error = nullptr);

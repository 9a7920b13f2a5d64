#pragma once

// The document types as the dialogs and the document commands look them up:
// through the program's file-type manager and document-class store when they
// exist, else through ones made for the call on the data folder (a command
// run before start-up has made them, or in a test).

#include <QString>
#include <QStringList>

// The 16 built-in type names, then the user classes in upper case.
QStringList DocTypeNames();
// The user classes as stored.
QStringList UserDocClasses();
// The member patterns of a class ("*.abc").
QStringList DocClassMembers(const QString& className);
// The class of a file's extension (".abc"): the first type whose member
// patterns hold "*" followed by the extension (case ignored), else the
// built-in kind of the extension.
QString DocClassOfExtension(const QString& extension);
// The extension (without its point) of entry index of the save dialog's
// filter list.
QString ExtensionOfFilterIndex(int index);

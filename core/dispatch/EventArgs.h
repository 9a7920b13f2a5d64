#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QObject;

// The arguments of the dispatcher's entry points. Every field starts at the
// value callers pass when they have nothing to say, so a call names only
// what it means, in declaration order:
//
//   dispatcher.HandleEvent(nullptr, TEventId::evOpenFile, {.S = fileName, .J2 = -107});
//
// Objects travel in typed fields, never as numbers.

// One document for evSaveAllDocuments: the page kind (1 Unicode, 2 ANSI) and
// its editor.
struct TSaveAllEntry
{
    int PageKind = 0;
    QObject* Editor = nullptr;
};
using TSaveAllList = QList<TSaveAllEntry>;

// HandleEvent. Most commands read I2 and I3 as on/off flags and J1 to J3 as
// kinds, tags, levels and option codes. The entry point gets its own copy:
// a command may change S without the caller seeing it.
struct TMainArgs
{
    QString S;
    const TSaveAllList* I1 = nullptr; // the documents to save (evSaveAllDocuments)
    int I2 = 0;
    int I3 = 0;
    QStringList* I4 = nullptr; // a list of names, read or filled by the command
    int J1 = -1;
    int J2 = -1;
    int J3 = -1;
};

// HandleViewEvent.
struct TViewArgs
{
    int I1 = 0;
    int I2 = 0;
    QString S1;
    QString S2;
    int J1 = -1;
    int J2 = -1;
};

// HandleExtensionEvent; its text in and out travels beside these.
struct TExtArgs
{
    QString S;
    int I1 = 0;
    int I2 = 0;
    int J1 = -1;
    int J2 = -1;
    int J3 = 0; // 0 on this entry point, not -1
};

// HandleSearchEvent: one search or replace request, in the order the search
// dialog, type-ahead search and the message filter fill it.
struct TSearchRequest
{
    QString FindText; // Unicode editor; empty: the word at the caret
    QString ReplaceText;
    bool CaseSensitive = false;
    bool WholeWord = false;
    bool RegularExpression = false;
    bool Highlight = false;
    bool Prompt = false; // ask before each replacement
    int Scope = 0; // 0 the whole text, 1 the selection
    int Direction = 0; // 0 forward, anything else backward
    int Origin = 0; // 0 the start of the scope, anything else the caret
    int Reserved11 = 0; // carried, not read
    QString FileMask = QStringLiteral("*.*"); // carried, not read
    bool Reserved13 = true; // carried, not read
    QString Reserved14; // carried, not read
    bool ShowMessages = false;
    QString FindTextAnsi; // ANSI editor; empty: the word at the caret
    QString ReplaceTextAnsi;
};

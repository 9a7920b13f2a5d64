#pragma once
// Editors made in a fresh config and data folder, with the program's editor
// preferences and document-class store, scripted dialogs and fakes of the
// parts that other parts of the program make.

#include "editor/BrnMemo.h"
#include "editor/EditorPrefs.h"

#include "core/docclasses/BrnMemoFileHandlerU.h"
#include "core/routines/BrnRoutines.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FakeDialogService.h"

#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

inline QByteArray ReadBytes(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteBytes(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

inline QStringList Paragraphs(const TBrnCustomMemo& editor)
{
    return editor.Memo().Lines().ToStringList();
}

// The file accesses of an ordinary user while it lives, so that permission
// tests mean something when the tests run as root.
class TAsOrdinaryUser
{
public:
    TAsOrdinaryUser()
    {
        if (geteuid() == 0)
            m_switched = seteuid(65534) == 0;
    }
    ~TAsOrdinaryUser()
    {
        if (m_switched && seteuid(0) != 0)
            std::abort();
    }
    TAsOrdinaryUser(const TAsOrdinaryUser&) = delete;
    TAsOrdinaryUser& operator=(const TAsOrdinaryUser&) = delete;

    // False when the tests run as root and could not give that up.
    bool Active() const { return geteuid() != 0; }

private:
    bool m_switched = false;
};

class EditorTest : public TempFoldersTest
{
protected:
    EditorTest()
    {
        ClearDataFolderCache();
        prefs.LoadFromRegistry();
        // The class's own look, where a test applies one.
        prefs.OverwriteSyntaxSettings = false;
    }

    ~EditorTest() override
    {
        SyntaxCache().Clear();
        EditorServices() = {};
        ClearDataFolderCache();
    }

    QString Path(const QString& name) const { return Folders().Path(name); }
    QString SyntaxFile(const QString& className) const { return classes.GetSyntaxDocFileName(className); }

    // A folder a user other than root may pass through, for the permission tests.
    void OpenFoldersToOtherUsers() const
    {
        for (const QString& folder : {Folders().Root(), Folders().ConfigDir(), Folders().DataDir()})
            ::chmod(QFile::encodeName(folder).constData(), 0755);
    }

    TBrnMemoPrefs prefs;
    TBrnMemoFileHandler classes{Folders().DataDir()};
    TFakeDialogService dialogs;
    TScopedDialogService useDialogs{&dialogs};
};

// Records the events of an editor that the tests look at.
struct TEventLog
{
    explicit TEventLog(TBrnCustomMemo& editor)
    {
        editor.OnEncodingChange = [this](TBrnCustomMemo*) { ++EncodingChanges; };
        editor.OnLineBreakChange = [this](TBrnCustomMemo*) { ++LineBreakChanges; };
        editor.OnStreamStart = [this](TBrnCustomMemo*) { Order << QStringLiteral("start"); };
        editor.OnStreamEnd = [this](TBrnCustomMemo*) { Order << QStringLiteral("end"); };
        editor.OnStreamError = [this](TBrnCustomMemo*, const std::exception& error) {
            Errors << QString::fromLocal8Bit(error.what());
        };
        editor.OnFileProblem = [this](TBrnCustomMemo*, int kind) { Problems.push_back(kind); };
        editor.OnStreamProgress = [this](TBrnCustomMemo*, const QString& text, int, int) { Progress << text; };
        editor.OnDocClassChange = [this](TBrnCustomMemo*) { ++DocClassChanges; };
    }

    int EncodingChanges = 0;
    int LineBreakChanges = 0;
    int DocClassChanges = 0;
    QStringList Order;
    QStringList Errors;
    QStringList Progress;
    std::vector<int> Problems;
};

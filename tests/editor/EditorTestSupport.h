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

#include <array>
#include <vector>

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

// A gutter that keeps what it is told, with ten bookmarks by display line.
class TFakeGutter : public IBrnGutter
{
public:
    explicit TFakeGutter(TCustomPlusMemo* memo = nullptr) : m_memo(memo) { m_lines.fill(-1); }

    bool Visible() const override { return m_visible; }
    void SetVisible(bool visible) override { m_visible = visible; }
    int Width() const override { return m_width; }
    void SetWidth(int pixels) override { m_width = pixels; }
    void SetColors(TPlusColor background, TPlusColor text) override
    {
        Background = background;
        Text = text;
    }
    void Repaint() override { ++Repaints; }
    qsizetype BookmarkLine(int index) const override { return m_lines[size_t(index)]; }
    bool ToggleBookmark(qsizetype line, qsizetype position, int index, qsizetype column) override
    {
        Toggled.push_back(index);
        if (m_lines[size_t(index)] != -1) {
            m_lines[size_t(index)] = -1;
            return false;
        }
        if (RefuseAdding > 0) {
            --RefuseAdding;
            return false;
        }
        m_lines[size_t(index)] = line;
        Positions[size_t(index)] = position;
        Columns[size_t(index)] = column;
        return true;
    }
    void GotoBookmark(int index) override
    {
        if (!m_memo || m_lines[size_t(index)] == -1)
            return;
        m_memo->SetSelStart(Positions[size_t(index)]);
    }

    TPlusColor Background = 0;
    TPlusColor Text = 0;
    int Repaints = 0;
    // Refuses that many bookmarks (as the adding event may).
    int RefuseAdding = 0;
    std::vector<int> Toggled;
    std::array<qsizetype, 10> Positions{};
    std::array<qsizetype, 10> Columns{};

private:
    TCustomPlusMemo* m_memo;
    bool m_visible = false;
    int m_width = 0;
    std::array<qsizetype, 10> m_lines{};
};

// A ruler that keeps its values and hands out its item events.
class TFakeRuler : public IBrnRuler
{
public:
    bool Visible() const override { return m_visible; }
    void SetVisible(bool visible) override { m_visible = visible; }
    void SetInset(int pixels) override { Inset = pixels; }
    double LeftMargin() const override { return Left; }
    void SetLeftMargin(double pixels) override { Left = pixels; }
    double RightMargin() const override { return Right; }
    void SetRightMargin(double pixels) override { Right = pixels; }
    double LeftIndent() const override { return LeftIndentValue; }
    void SetLeftIndent(double pixels) override { LeftIndentValue = pixels; }
    double RightIndent() const override { return RightIndentValue; }
    double PageWidth() const override { return Setup.PageWidth; }
    void SetMarkerLinesVisible(bool visible) override { MarkerLines = visible; }
    void UpdateMarkerLines() override { ++MarkerLineUpdates; }
    void SetItemEvents(TItemEvent select, TItemEvent move, TItemEvent release) override
    {
        OnSelect = std::move(select);
        OnMove = std::move(move);
        OnRelease = std::move(release);
    }

    TBrnRulerSetup Setup;
    int Inset = -1;
    double Left = 0;
    double Right = 0;
    double LeftIndentValue = 0;
    double RightIndentValue = 0;
    bool MarkerLines = false;
    int MarkerLineUpdates = 0;
    TItemEvent OnSelect;
    TItemEvent OnMove;
    TItemEvent OnRelease;

private:
    bool m_visible = false;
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

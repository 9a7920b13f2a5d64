/*
 * Implements the shell, page, highlighting and project services in memory, so callers can run
 * without a desktop or real project files. Calls are recorded in lists or change fields, and
 * answers come from fields set beforehand, such as Result, LoadResult and PageKind.
 */
#include "app/dispatch/FakeServices.h"

#include <QUrl>

#include <algorithm>

bool TFakeShellService::DoOpenUrl(const QUrl& url)
{
    // Recorded whatever Result is, so a call that reports failure appears in the list too.
    m_calls.push_back({skUrl, url.toString()});
    return Result;
}

bool TFakeShellService::OpenFile(const QString& fileName)
{
    m_calls.push_back({skFile, fileName});
    return Result;
}

bool TFakeShellService::OpenFolder(const QString& folder)
{
    m_calls.push_back({skFolder, folder});
    return Result;
}

TFakeEditor::TFakeEditor(int kind, int tag, QObject* parent) : QObject(parent), Kind(kind), PageTag(tag) {}

IEditorAccess* TFakePageAccess::ActiveEditor()
{
    if (PageKind != pkUnicode && PageKind != pkAnsi)
        return nullptr;
    // The focus flag counts only while there is a split editor; otherwise the main one is the
    // answer.
    if (SplitHasFocus && Split)
        return Split;
    return Main;
}

IEditorAccess* TFakePageAccess::MainEditor()
{
    return PageKind == pkUnicode || PageKind == pkAnsi ? Main : nullptr;
}

IEditorAccess* TFakePageAccess::SplitEditor()
{
    return PageKind == pkUnicode || PageKind == pkAnsi ? Split : nullptr;
}

// Unlike the three getters above, this ignores PageKind, so it also finds the editors in
// OtherEditors.
IEditorAccess* TFakePageAccess::EditorOf(QObject* object)
{
    if (!object)
        return nullptr;
    if (Main && object == Main)
        return Main;
    if (Split && object == Split)
        return Split;
    const auto other = std::find(OtherEditors.begin(), OtherEditors.end(), object);
    return other != OtherEditors.end() ? *other : nullptr;
}

void TFakePageAccess::ShowEditorPage(TFakeEditor* main, TFakeEditor* split)
{
    PageKind = main ? main->Kind : pkNone;
    Main = main;
    Split = split;
    if (split)
        split->Split = true;
    // Showing a page resets the focus, so set SplitHasFocus after this call to make the split
    // editor active.
    SplitHasFocus = false;
}

void TFakePageAccess::ShowExtensionPage()
{
    PageKind = pkExtension;
    Main = nullptr;
    Split = nullptr;
    SplitHasFocus = false;
}

void TFakeHighlightingManager::ReplaceSyntaxDoc(const QString& className, const TXMLSyntaxDoc& doc)
{
    m_replaced.push_back({className, doc});
}

void TFakeHighlightingManager::SetMemoHighlight(IEditorAccess& editor)
{
    Applied.push_back(editor.Object());
    editor.SetHighlightingApplied(true);
}

// Only records the call; the applied mark set by SetMemoHighlight stays on the editor.
void TFakeHighlightingManager::RemoveMemoHighlight(IEditorAccess& editor, bool reapply)
{
    Removed.push_back({editor.Object(), reapply});
}

int TFakeProjects::AddProject(const QString& fileName)
{
    // Names are compared exactly, case included. A duplicate gives -1, a new project its position:
    // 2 when two are already there.
    for (const TProject& project : Projects)
        if (project.FileName == fileName)
            return -1;
    Projects.push_back({fileName, {}, false});
    return int(Projects.size()) - 1;
}

bool TFakeProjects::LoadProject(int index)
{
    // Must precede the cast to size_t, which would turn -1 into a huge index.
    if (index < 0 || index >= int(Projects.size()))
        return false;
    // With LoadResult false, a project loaded earlier becomes unloaded again.
    Projects[size_t(index)].Loaded = LoadResult;
    return LoadResult;
}

QObject* TFakeProjects::ProjectObject(int index)
{
    // Every valid index gets the same object, so it cannot tell projects apart.
    return index >= 0 && index < int(Projects.size()) ? &Object : nullptr;
}

void TFakeProjects::CloseProject(const QString& fileName)
{
    // Later projects move down: closing the first of three turns index 2 into 1. An unknown name
    // removes nothing.
    std::erase_if(Projects, [&](const TProject& project) { return project.FileName == fileName; });
}

QStringList TFakeProjects::ProjectFiles(const QString& fileName)
{
    for (const TProject& project : Projects)
        if (project.FileName == fileName)
            return project.Files;
    return {};
}

void TFakeProjects::CloseAllProjects()
{
    // Counted even when no project is open.
    ++ClosedAll;
    Projects.clear();
}

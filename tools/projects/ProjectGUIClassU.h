#pragma once

// The Projects panel's tree: a node per open project with its files under
// it (grouped for C++ projects), the active project, the open paths of a
// double click, the pop-up menus and the closes.

#include "tools/projects/ProjectClassU.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QPoint;
class QTreeWidget;
class QTreeWidgetItem;

// The images of ProjectImgList.
enum TProjectImage { piProject = 0, piFile = 1, piActiveProject = 2 };

// The path a double click on a file node opens: a listed entry is its
// folder and name; a C++ project's entry is relative to the project file's
// folder, its "\" turned into "/".
QString ProjectEntryPath(const TProjectClass& project, int index);
QString ProjectRelativePath(const TProjectClass& project, const QString& relative);
// -107 opens the file as a member of an own project (.ovp), -1 otherwise.
int ProjectOpenMode(const TProjectClass& project);

class TProjectGUIClass : public QObject
{
public:
    TProjectGUIClass(QTreeWidget* tree, TProjectCollectionClass& collection, QObject* parent = nullptr);
    ~TProjectGUIClass() override;

    // Appends the project's node and its files, makes it the active project
    // and expands it one level.
    void FillProject(const TProjectPtr& project);
    void SetActiveProject(QTreeWidgetItem* node);
    TProjectPtr ActiveProject() const;
    QTreeWidgetItem* ActiveNode() const { return m_active; }

    void CloseProject(const QString& fileName);
    void CloseCurrentProject();
    void CloseAllProjects();

    // The project a node stands for (a project node), or null.
    TProjectPtr ProjectOf(QTreeWidgetItem* node) const;
    // The list index a file node directly under a project node stands for; -1 otherwise.
    static int EntryIndexOf(QTreeWidgetItem* node);
    static bool IsGroupNode(QTreeWidgetItem* node);

    // What a double click or a right click on a node does (tests call these
    // directly; the tree's signals call them too).
    void DoubleClickNode(QTreeWidgetItem* node);
    void RightClickNode(QTreeWidgetItem* node, const QPoint& globalPos);

    QTreeWidget* Tree() const { return m_tree; }

    // The active project changed (null: none); the toolbar follows.
    std::function<void(const TProjectPtr& project)> OnActiveProjectChanged;
    // A file to open, with the J2 of the open.
    std::function<void(const QString& path, int openMode)> OnOpenFile;
    // The project menu, with "Add Files to Project" for own projects only.
    std::function<void(const TProjectPtr& project, bool canAddFiles, const QPoint& globalPos)> OnProjectMenu;
    std::function<void(const TProjectPtr& project, const QPoint& globalPos)> OnFileMenu;

private:
    void DeleteNode(QTreeWidgetItem* node);

    QPointer<QTreeWidget> m_tree;
    TProjectCollectionClass& m_collection;
    QTreeWidgetItem* m_active = nullptr;
    std::vector<std::pair<QTreeWidgetItem*, TProjectPtr>> m_nodes;
};

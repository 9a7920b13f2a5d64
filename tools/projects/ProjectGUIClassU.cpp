/*
 * Shows the open projects in a tree and turns clicks into callbacks for opening files and showing
 * menus. FillProject adds a top-level node per project and records the pair in m_nodes, which is
 * how a node is later told to be a project. File nodes lead back to their project through their
 * parent, and to their path through a stored index or, under a group, through their label. A node
 * must leave m_nodes and m_active before it is deleted, so removal goes through DeleteNode.
 */
#include "tools/projects/ProjectGUIClassU.h"

#include "tools/projects/ProjectIntf.h"

#include <QFileInfo>
#include <QStyle>
#include <QTreeWidget>

namespace {

// Position of a file node's entry in NameList and FolderList; set only on files directly under a
// project.
constexpr int kIndexRole = Qt::UserRole + 1;
// Set to true on the group nodes, which have neither a project pair nor an entry index.
constexpr int kGroupRole = Qt::UserRole + 2;

// The image number is stored beside the icon, as an icon cannot be asked which state it stands
// for.
void SetImage(QTreeWidgetItem* node, int image, const QIcon& icon)
{
    node->setData(0, Qt::UserRole + 3, image);
    node->setIcon(0, icon);
}

} // namespace

// An index outside either list gives an empty path. That covers the -1 of EntryIndexOf, so callers
// need only test for empty.
QString ProjectEntryPath(const TProjectClass& project, int index)
{
    if (index < 0 || index >= project.NameList.size() || index >= project.FolderList.size())
        return {};
    return JoinProjectPath(project.FolderList[index], project.NameList[index]);
}

// Group entries are written relative to the project file, so its folder goes in front. Backslashes
// become slashes first: "src\main.cpp" is joined as "src/main.cpp".
QString ProjectRelativePath(const TProjectClass& project, const QString& relative)
{
    QString folder, name;
    SplitProjectPath(project.ProjectFileName, folder, name);
    QString path = relative;
    path.replace(u'\\', u'/');
    return JoinProjectPath(folder, path);
}

int ProjectOpenMode(const TProjectClass& project)
{
    return IsOwnProjectFile(project.ProjectFileName) ? -107 : -1;
}

TProjectGUIClass::TProjectGUIClass(QTreeWidget* tree, TProjectCollectionClass& collection, QObject* parent)
    : QObject(parent), m_tree(tree), m_collection(collection)
{
    // A double click on a project or file label opens or activates without
    // toggling the node; the arrow and group nodes toggle as usual.
    tree->setExpandsOnDoubleClick(false);
    tree->setHeaderHidden(true);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // With this as the context object, Qt drops the connection when this object is destroyed, so
    // the lambda cannot run on a dead one.
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* node, int) { DoubleClickNode(node); });
    connect(tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (!m_tree)
            return;
        // The position is in viewport coordinates, which itemAt expects, so the global position is
        // mapped from the viewport and not from the tree. A click on empty space opens no menu.
        if (QTreeWidgetItem* node = m_tree->itemAt(pos))
            RightClickNode(node, m_tree->viewport()->mapToGlobal(pos));
    });
}

TProjectGUIClass::~TProjectGUIClass() = default;

// Compares pointers without following them, so null is allowed. File and group nodes are not in
// m_nodes and give null, which the click handlers use to tell the kinds apart.
TProjectPtr TProjectGUIClass::ProjectOf(QTreeWidgetItem* node) const
{
    for (const auto& [item, project] : m_nodes)
        if (item == node)
            return project;
    return nullptr;
}

// Gives -1 for null and for nodes without a stored index, since entry 0 is a valid one.
int TProjectGUIClass::EntryIndexOf(QTreeWidgetItem* node)
{
    const QVariant index = node ? node->data(0, kIndexRole) : QVariant();
    return index.isValid() ? index.toInt() : -1;
}

bool TProjectGUIClass::IsGroupNode(QTreeWidgetItem* node)
{
    return node && node->data(0, kGroupRole).toBool();
}

void TProjectGUIClass::FillProject(const TProjectPtr& project)
{
    if (!m_tree || !project)
        return;
    const QIcon fileIcon = m_tree->style()->standardIcon(QStyle::SP_FileIcon);
    auto* node = new QTreeWidgetItem(m_tree, QStringList{QFileInfo(project->ProjectFileName).fileName()});
    SetImage(node, piProject, m_tree->style()->standardIcon(QStyle::SP_DirIcon));
    // Has to come before SetActiveProject below, which looks the project up by its node to report
    // it.
    m_nodes.emplace_back(node, project);
    const QString ext = QFileInfo(project->ProjectFileName).suffix();
    // Goes by the extension because the project kind does not separate these files from .cpp,
    // which shares kind 1 with them.
    if (ext.compare(QLatin1String("vcproj"), Qt::CaseInsensitive) == 0 ||
        ext.compare(QLatin1String("dsp"), Qt::CaseInsensitive) == 0) {
        const std::pair<const char*, const QStringList*> groups[] = {{"Resource Files", &project->ResourceFiles},
                                                                     {"Header Files", &project->HeaderFiles},
                                                                     {"Source Files", &project->SourceFiles}};
        for (const auto& [title, list] : groups) {
            // Groups without entries get no node.
            if (list->isEmpty())
                continue;
            auto* group = new QTreeWidgetItem(node, QStringList{QString::fromLatin1(title)});
            group->setData(0, kGroupRole, true);
            for (const QString& entry : *list)
                SetImage(new QTreeWidgetItem(group, QStringList{entry}), piFile, fileIcon);
        }
    } else {
        for (int i = 0; i < project->NameList.size(); ++i) {
            // The project file itself is not listed as one of its files;
            // the others keep the index of their own entry.
            if (project->NameList[i].compare(node->text(0), Qt::CaseInsensitive) == 0)
                continue;
            auto* file = new QTreeWidgetItem(node, QStringList{project->NameList[i]});
            file->setData(0, kIndexRole, i);
            SetImage(file, piFile, fileIcon);
        }
    }
    SetActiveProject(node);
    node->setExpanded(true);
}

// Null means that no project is active. The callback runs on each call, even when the node was
// active already, and then receives a null project for a null node.
void TProjectGUIClass::SetActiveProject(QTreeWidgetItem* node)
{
    if (!m_tree)
        return;
    const QIcon plain = m_tree->style()->standardIcon(QStyle::SP_DirIcon);
    // All project nodes go back to the plain image first, so at most one shows as active.
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        SetImage(m_tree->topLevelItem(i), piProject, plain);
    // Set before the callback, so that ActiveProject gives the new project when asked from within
    // it.
    m_active = node;
    if (node)
        SetImage(node, piActiveProject, m_tree->style()->standardIcon(QStyle::SP_DirOpenIcon));
    if (OnActiveProjectChanged)
        OnActiveProjectChanged(ProjectOf(node));
}

TProjectPtr TProjectGUIClass::ActiveProject() const
{
    return ProjectOf(m_active);
}

// Takes the project off the collection and its node off the tree. It does not report a change of
// the active project; the closing methods do that through SetActiveProject afterwards.
void TProjectGUIClass::DeleteNode(QTreeWidgetItem* node)
{
    // The local pointer keeps the project, and with it the file name passed by reference, alive
    // while the collection drops its own.
    if (const TProjectPtr project = ProjectOf(node))
        m_collection.RemoveProject(project->ProjectFileName);
    // The pair and m_active go before the node does, so neither is left pointing to freed memory.
    // Deleting the item also deletes its children and takes it out of the tree.
    std::erase_if(m_nodes, [node](const auto& pair) { return pair.first == node; });
    if (m_active == node)
        m_active = nullptr;
    delete node;
}

void TProjectGUIClass::CloseProject(const QString& fileName)
{
    for (const auto& [node, project] : m_nodes)
        if (project->ProjectFileName == fileName) {
            DeleteNode(node);
            // DeleteNode has changed the vector this loop runs over, so going on would use invalid
            // iterators.
            break;
        }
    // Runs whether or not the name was found: after this call no project is active.
    SetActiveProject(nullptr);
}

void TProjectGUIClass::CloseCurrentProject()
{
    if (m_active) {
        DeleteNode(m_active);
        SetActiveProject(nullptr);
    }
}

void TProjectGUIClass::CloseAllProjects()
{
    // Takes the first node each time, as the others move up when it is deleted.
    while (m_tree && m_tree->topLevelItemCount() > 0)
        DeleteNode(m_tree->topLevelItem(0));
    // Projects listed without a node (their fill never came) go as well.
    m_collection.Clear();
    m_nodes.clear();
    SetActiveProject(nullptr);
}

// Project nodes become active, group nodes toggle, and what remains is a file. The toggle is done
// by hand because the constructor switched off the tree's own.
void TProjectGUIClass::DoubleClickNode(QTreeWidgetItem* node)
{
    if (!node)
        return;
    if (ProjectOf(node)) {
        SetActiveProject(node);
        return;
    }
    if (IsGroupNode(node)) {
        node->setExpanded(!node->isExpanded());
        return;
    }
    QTreeWidgetItem* parent = node->parent();
    TProjectPtr project = ProjectOf(parent);
    QString path;
    if (project) {
        // Directly under a project the label is a bare file name, so the path comes from the
        // stored index.
        path = ProjectEntryPath(*project, EntryIndexOf(node));
    } else if (IsGroupNode(parent) && (project = ProjectOf(parent->parent()))) {
        // Under a group the label is the entry itself, a path relative to the project file two
        // levels up.
        path = ProjectRelativePath(*project, node->text(0));
    }
    if (!project || path.isEmpty())
        return;
    if (OnOpenFile)
        OnOpenFile(path, ProjectOpenMode(*project));
}

// The project is made active before its menu is asked for, so menu commands can work on the active
// project. The flag passed on tells whether it is of kind 5.
void TProjectGUIClass::RightClickNode(QTreeWidgetItem* node, const QPoint& globalPos)
{
    if (!node || !m_tree)
        return;
    m_tree->setCurrentItem(node);
    if (const TProjectPtr project = ProjectOf(node)) {
        SetActiveProject(node);
        if (OnProjectMenu)
            OnProjectMenu(project, project->ProjectKind == 5, globalPos);
        return;
    }
    // For a file under a group the parent is no project, so this is null and no menu comes up.
    // File menus exist only for files directly under a project of kind 5.
    const TProjectPtr parent = ProjectOf(node->parent());
    if (parent && parent->ProjectKind == 5) {
        SetActiveProject(node->parent());
        if (OnFileMenu)
            OnFileMenu(parent, globalPos);
    }
}

/*
 * Shows the file system as a one-column tree and turns what the user does there into file
 * operations. Double clicks and the context menu resolve the hit index to a path first. Opening
 * leaves the panel through a callback, while deleting and renaming go through DeleteItem and
 * RenameItem, which check, ask or report before touching the disk. Neither updates the tree
 * itself: the model watches the folders it has loaded and picks up the change.
 */
#include "tools/explorer/FileExplorerPanel.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/NameTypedIconProvider.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QMenu>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// An edited name renames through the panel's checks.
class TRenameDelegate : public QStyledItemDelegate
{
public:
    TRenameDelegate(TFileExplorerPanel& panel, QObject* parent) : QStyledItemDelegate(parent), m_panel(panel) {}

    // The base version is not called, as it would write the text to the model. After a refused
    // name the item therefore still shows its old one.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (line && index.isValid())
            m_panel.RenameItem(m_panel.Model()->filePath(index), line->text());
    }

private:
    TFileExplorerPanel& m_panel;
};

} // namespace

TFileExplorerPanel::TFileExplorerPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ShellTreeView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_model = new QFileSystemModel(this);
    // Types by name: a folder such as /proc holds files that block a read.
    m_model->setIconProvider(NameTypedIconProvider());
    m_model->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::AllDirs | QDir::Hidden);
    // Not read-only, so that items can be edited in place and files dropped
    // on folders; an edited name goes through RenameItem (the delegate
    // below), never straight to the model.
    m_model->setReadOnly(false);
    // The model spans the whole file system, so SetRootFolder only has to move the view; folders
    // are read as they are needed.
    m_model->setRootPath(QDir::rootPath());
    m_tree = new QTreeView(this);
    m_tree->setModel(m_model);
    // Starts at 1 to keep the name column. Within the loop "column" is a number and hides the
    // layout of that name, which is used again below.
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_tree->hideColumn(column);
    m_tree->header()->hide();
    m_tree->setDragEnabled(true);
    m_tree->setAcceptDrops(true);
    m_tree->setDragDropMode(QAbstractItemView::DragDrop);
    // Double click is left out because it opens files.
    m_tree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // The view does not own its delegate, so the tree is given as its parent to delete it.
    m_tree->setItemDelegate(new TRenameDelegate(*this, m_tree));
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    column->addWidget(m_tree);
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { PopupMenu(at); });
    // A folder fails the isFile test and is left to the tree's own expanding.
    connect(m_tree, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        const QString path = PathOf(index);
        if (!path.isEmpty() && QFileInfo(path).isFile() && OnOpenFile)
            OnOpenFile(path);
    });
    SetRootFolder(QDir::homePath());
}

void TFileExplorerPanel::SetRootFolder(const QString& folder)
{
    const QModelIndex index = m_model->index(folder);
    if (!index.isValid())
        return;
    // A view does not draw its root, so the parent is used to make the folder itself a row:
    // "/home/work" roots the tree at "/home", siblings included. "/" has no parent and becomes the
    // root itself.
    m_tree->setRootIndex(index.parent().isValid() ? index.parent() : index);
    m_tree->expand(index);
    m_tree->scrollTo(index);
}

QString TFileExplorerPanel::PathOf(const QModelIndex& index) const
{
    return index.isValid() ? m_model->filePath(index) : QString();
}

bool TFileExplorerPanel::DeleteItem(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return false;
    if (ShowMessageDlg(QStringLiteral("Move \"%1\" to the trash?").arg(info.fileName()), mtConfirmation,
                       mbYes | mbNo, 0, QString(), mbNo) != mrYes)
        return false;
    QFile file(path);
    if (!file.moveToTrash()) {
        // One call fills both places, so a "%2" inside the path is not taken for the error's
        // place.
        ShowMessageDlg(QStringLiteral("\"%1\" could not be moved to the trash: %2").arg(path, file.errorString()),
                       mtError, mbOK);
        return false;
    }
    return true;
}

bool TFileExplorerPanel::RenameItem(const QString& path, const QString& newName)
{
    const QString name = newName.trimmed();
    const QFileInfo info(path);
    // An unchanged name ends quietly, also when only outer spaces were added.
    if (path.isEmpty() || !info.exists() || name == info.fileName())
        return false;
    if (name.isEmpty() || name.contains(u'/') || name == u"." || name == u"..") {
        ShowMessageDlg(QStringLiteral("\"%1\" is not a valid file name.").arg(newName), mtError, mbOK);
        return false;
    }
    // dir() is the containing folder even when the item is a folder: "/a/b" renamed to "c" gives
    // "/a/c".
    const QString target = info.dir().filePath(name);
    if (QFileInfo::exists(target)) {
        ShowMessageDlg(QStringLiteral("\"%1\" already exists.").arg(target), mtError, mbOK);
        return false;
    }
    if (!QFile::rename(path, target)) {
        ShowMessageDlg(QStringLiteral("\"%1\" could not be renamed.").arg(path), mtError, mbOK);
        return false;
    }
    return true;
}

void TFileExplorerPanel::PopupMenu(const QPoint& at)
{
    const QModelIndex index = m_tree->indexAt(at);
    const QString path = PathOf(index);
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    QMenu menu(this);
    QAction* open = menu.addAction(QStringLiteral("Open"));
    open->setEnabled(info.isFile());
    QAction* rename = menu.addAction(QStringLiteral("Rename"));
    QAction* remove = menu.addAction(QStringLiteral("Delete"));
    QAction* folder = menu.addAction(QStringLiteral("Open Containing Folder"));
    // The position is in viewport coordinates, as indexAt expects. A dismissed menu returns null,
    // which matches no branch below.
    QAction* chosen = menu.exec(m_tree->viewport()->mapToGlobal(at));
    if (chosen == open && OnOpenFile) {
        OnOpenFile(path);
    } else if (chosen == rename) {
        // Only starts the in-place editor; the rename follows when the delegate gets the text.
        m_tree->edit(index);
    } else if (chosen == remove) {
        DeleteItem(path);
    } else if (chosen == folder) {
        const QString dir = info.absolutePath();
        if (OnOpenFolder)
            OnOpenFolder(dir);
        else
            QDesktopServices::openUrl(QUrl::fromLocalFile(dir));
    }
}

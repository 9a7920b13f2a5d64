#pragma once

// The file explorer of the right dock: the file system as a tree, files
// included, renamable in place, with drag and drop of files. Its menu offers
// Open, Rename, Delete and Open Containing Folder.
//
// Deleting asks first and moves the item to the trash; a rename stays in
// the item's folder (a name with "/" is refused). Both report failures
// through the dialogs service and change nothing then.

#include <QWidget>

#include <functional>

class QFileSystemModel;
class QMenu;
class QModelIndex;
class QTreeView;

class TFileExplorerPanel : public QWidget
{
    Q_OBJECT

public:
    explicit TFileExplorerPanel(QWidget* parent = nullptr);

    QTreeView* Tree() const { return m_tree; }
    QFileSystemModel* Model() const { return m_model; }
    // The folder the tree starts at, expanded (the home folder by default).
    void SetRootFolder(const QString& folder);

    // Asks "Delete ...?" and moves the file or folder to the trash. True when
    // it went.
    bool DeleteItem(const QString& path);
    // Renames within the same folder. True when renamed.
    bool RenameItem(const QString& path, const QString& newName);

    // Opens a file (a double click or Open); the program's open command.
    std::function<void(const QString& file)> OnOpenFile;
    // Shows a folder in the desktop's file manager; the desktop by default.
    std::function<void(const QString& folder)> OnOpenFolder;

private:
    void PopupMenu(const QPoint& at);
    QString PathOf(const QModelIndex& index) const;

    QFileSystemModel* m_model = nullptr;
    QTreeView* m_tree = nullptr;
};

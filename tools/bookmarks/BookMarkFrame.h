#pragma once
// The "BookMarks" panel: a tree of the stored bookmarks, a node per document
// and under it a node per bookmark. A double click goes to a bookmark
// (opening its document when needed), the Delete key and the panel's menu
// delete all bookmarks of a document. The bookmark handler fills the tree.
//
// The panel remembers the file and bookmark number of the last item pressed,
// never the item itself: the handler clears and refills the tree, and an item
// pointer kept across that would point at freed memory. The item is looked up
// when it is used; when a refill dropped it, nothing happens.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TBookMarkHandler;

class TBookmarker : public QWidget
{
    Q_OBJECT

public:
    // Item data: the image index (0-9 the bookmark number, 10 a document) and
    // a bookmark's Position.
    static constexpr int ImageRole = Qt::UserRole + 1;
    static constexpr int PositionRole = Qt::UserRole + 2;

    explicit TBookmarker(TBookMarkHandler& handler, QWidget* parent = nullptr);
    ~TBookmarker() override;

    QTreeWidget* BookmarkTreeView = nullptr;
    // The panel's menu (the main window's "BookmarkTabPopup"); none: no menu.
    QPointer<QMenu> Popup;
    // Whether the panel's dock shows; ExpandFileNode acts only then.
    std::function<bool()> PanelVisible;
    // The main window's flag that the panel is in use. Nothing sets it, so a
    // fill does not expand the active document's node by itself.
    bool InUse = false;

    QString DataFolder;
    bool Initialized = false;

    // The first time the gutter is shown: reads the bookmark file again.
    void Init();
    void Done() {}

    // Goes to the bookmark of a child node; nothing for another node.
    void OpenBookmarkNode(QTreeWidgetItem* node);
    // The active document's bookmark nodes show the lines and line texts its
    // bookmarks have now: edits move them before the document is saved and
    // they are stored again. The stored bookmarks are left as they are.
    void SyncActiveDocument();
    // Expands the node of the file and collapses the others (only while the
    // panel is in use and shows).
    void ExpandFileNode(const QString& fileName);
    // Removes the first node of the file, with its children.
    void DeleteFileNode(const QString& fileName);
    // The panel menu's delete: asks (Yes, No) and deletes the selected file's bookmarks.
    void DeleteFileBookmarks();

    // The item pressed last, looked up again; nullptr when a refill dropped it.
    QTreeWidgetItem* SelectedNode() const;
    QString SelectedFile() const { return m_selectedFile; }
    int SelectedNumber() const { return m_selectedNumber; }
    // What a mouse press on an item does: remembers and selects it.
    void SelectNode(QTreeWidgetItem* node);

    // The tree's handlers.
    void BookmarkTreeViewMouseDown(QTreeWidgetItem* node, Qt::MouseButton button, const QPoint& globalPos);
    void BookmarkTreeViewDblClick();
    void BookmarkTreeViewKeyDown(int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TBookMarkHandler& m_handler;
    QString m_selectedFile; // empty: nothing selected
    int m_selectedNumber = -1; // -1: the file's own node
};

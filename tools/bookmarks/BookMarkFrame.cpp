/*
 * Shows the stored bookmarks as a tree and turns mouse and key input on it into jumps and
 * deletions. Tree events arrive through eventFilter: a press stores a file name and a bookmark
 * number in SelectNode, and later actions resolve that pair back to an item with SelectedNode.
 * Jumps go through the handler's services to an editor, while deletions change the handler's INI
 * file, which the handler then writes. The constructor registers the panel with the handler and
 * the destructor takes it out again, so the handler must outlive the panel.
 */
#include "tools/bookmarks/BookMarkFrame.h"

#include "core/log/BrnLoggerU.h"
#include "core/routines/BrnRoutines.h"
#include "editor/BrnCustomMemo.h"
#include "editor/BrnPlusGutter.h"
#include "editor/EditorPartMakers.h"
#include "platform/ini/IniFiles.h"
#include "platform/ui/Dialogs.h"
#include "tools/bookmarks/BookMarkHandlerU.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kFrameQueryCaption = QStringLiteral("Bookmark Query!");
// Must match the start of the text that MakeNodeText gives a bookmark node, because
// OpenBookmarkNode refuses a node without it.
const QString kNodeMark = QStringLiteral("Line No. ");

int ImageOf(const QTreeWidgetItem* node)
{
    bool ok = false;
    const int image = node->data(0, TBookmarker::ImageRole).toInt(&ok);
    // A missing or non-numeric value becomes -1, which is no bookmark number, so callers can tell
    // it from bookmark 0.
    return ok ? image : -1;
}

} // namespace

TBookmarker::TBookmarker(TBookMarkHandler& handler, QWidget* parent) : QWidget(parent), m_handler(handler)
{
    setObjectName(QStringLiteral("BookmarkFrame_"));
    resize(422, 125);
    BookmarkTreeView = new QTreeWidget(this);
    BookmarkTreeView->setObjectName(QStringLiteral("BookmarkTreeView"));
    BookmarkTreeView->setHeaderHidden(true);
    BookmarkTreeView->setColumnCount(1);
    BookmarkTreeView->setFrameShape(QFrame::NoFrame);
    BookmarkTreeView->setIndentation(19);
    BookmarkTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BookmarkTreeView->setExpandsOnDoubleClick(false);
    // Both filters are needed: key presses reach the tree itself, while an item view gets its
    // mouse events on the viewport.
    BookmarkTreeView->installEventFilter(this);
    BookmarkTreeView->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(BookmarkTreeView);
    // Comes last, since the handler reaches straight for BookmarkTreeView once it knows the panel.
    m_handler.SetPanel(this);
}

TBookmarker::~TBookmarker()
{
    // Another panel may have registered since; its pointer must stay.
    if (m_handler.Panel() == this)
        m_handler.SetPanel(nullptr);
}

void TBookmarker::Init()
{
    Initialized = true;
    m_selectedFile.clear();
    m_selectedNumber = -1;
    DataFolder = GetAppDataFolder();
    // Rereads the file but leaves the tree's items alone; they change at the handler's next fill.
    m_handler.ReloadIniFile();
}

// ---------------------------------------------------------------------------
// Selection

void TBookmarker::SelectNode(QTreeWidgetItem* node)
{
    if (!node) {
        m_selectedFile.clear();
        m_selectedNumber = -1;
        return;
    }
    // A bookmark is remembered by its parent's text, which is the file name, and its own number.
    // Its own text would not do as a key, because it changes when the line is edited.
    if (QTreeWidgetItem* parent = node->parent()) {
        m_selectedFile = parent->text(0);
        m_selectedNumber = ImageOf(node);
    } else {
        m_selectedFile = node->text(0);
        m_selectedNumber = -1;
    }
    BookmarkTreeView->setCurrentItem(node);
}

QTreeWidgetItem* TBookmarker::SelectedNode() const
{
    // Finds the item from the remembered pair. With bookmark 3 of a file remembered, it takes the
    // file's top-level node and then the child whose ImageRole is 3. If that child is gone the
    // result is null and not the file node, so a stale selection does not turn into an action on
    // something else.
    if (m_selectedFile.isEmpty())
        return nullptr;
    for (int i = 0; i < BookmarkTreeView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* fileNode = BookmarkTreeView->topLevelItem(i);
        if (fileNode->text(0) != m_selectedFile)
            continue;
        if (m_selectedNumber < 0)
            return fileNode;
        for (int c = 0; c < fileNode->childCount(); ++c)
            if (ImageOf(fileNode->child(c)) == m_selectedNumber)
                return fileNode->child(c);
        return nullptr;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Tree handlers

bool TBookmarker::eventFilter(QObject* watched, QEvent* event)
{
    // An exception must not travel through Qt's event dispatch, so it ends here in the log.
    try {
        if (watched == BookmarkTreeView->viewport()) {
            if (event->type() == QEvent::MouseButtonPress) {
                auto* mouse = static_cast<QMouseEvent*>(event);
                BookmarkTreeViewMouseDown(BookmarkTreeView->itemAt(mouse->position().toPoint()), mouse->button(),
                                          mouse->globalPosition().toPoint());
            } else if (event->type() == QEvent::MouseButtonDblClick) {
                BookmarkTreeViewDblClick();
                // Consumes the double click so that the tree does not process it after the jump.
                // The press that came before it has already selected the node.
                return true;
            }
        } else if (watched == BookmarkTreeView && event->type() == QEvent::KeyPress) {
            BookmarkTreeViewKeyDown(static_cast<QKeyEvent*>(event)->key());
        }
    } catch (const std::exception& error) {
        if (BrnLogger)
            BrnLogger->LogError(QString::fromLocal8Bit(error.what()), QStringLiteral("Exception"),
                                QStringLiteral("TBookmarker"), QStringLiteral("eventFilter"));
    }
    return QWidget::eventFilter(watched, event);
}

void TBookmarker::BookmarkTreeViewMouseDown(QTreeWidgetItem* node, Qt::MouseButton button, const QPoint& globalPos)
{
    // A press on empty space keeps the earlier selection, and a right click there still opens the
    // menu, which then acts on that selection.
    if (node)
        SelectNode(node);
    if (button == Qt::RightButton && Popup)
        Popup->popup(globalPos);
}

void TBookmarker::BookmarkTreeViewDblClick()
{
    try {
        // Works on the item of the last press, looked up afresh, and not on the place of the
        // double click.
        if (QTreeWidgetItem* node = SelectedNode())
            OpenBookmarkNode(node);
    } catch (const std::exception& error) {
        if (BrnLogger)
            BrnLogger->LogError(QString::fromLocal8Bit(error.what()), QStringLiteral("Exception"),
                                QStringLiteral("TBookmarker"), QStringLiteral("BookmarkTreeViewDblClick"));
    }
}

void TBookmarker::BookmarkTreeViewKeyDown(int key)
{
    if (key == Qt::Key_Delete)
        m_handler.DeleteSelectedFileBookmarks();
}

// ---------------------------------------------------------------------------
// Operations

void TBookmarker::OpenBookmarkNode(QTreeWidgetItem* node)
{
    if (!node || !node->parent())
        return;
    const int number = ImageOf(node);
    if (number < 0 || number >= 10 || !node->text(0).contains(kNodeMark))
        return;
    // Copied before any service runs: opening a file or deleting the node may destroy the item.
    const QString file = node->parent()->text(0);
    TBookmarkServices& services = m_handler.Services();

    TBrnCustomMemo* editor = m_handler.OpenEditorOf(file);
    if (editor) {
        if (services.BringToFront)
            services.BringToFront(*editor);
    } else if (!QFileInfo::exists(file)) {
        // Reached when no main editor has the file and it is not on disk. No is the default
        // button, and any answer but Yes leaves the bookmarks stored.
        const int answer = ShowMessageDlg(
            QStringLiteral("The File does not exist...\n\rDo you want to Delete the associated bookmarks?"),
            mtConfirmation, mbYes | mbNo, 0, kFrameQueryCaption, mbNo);
        if (answer == mrYes) {
            DeleteFileNode(file);
            // The tree node goes first, then the section in memory; UpdateFile then writes the
            // change to disk.
            m_handler.IniFile().EraseSection(file);
            m_handler.UpdateFile();
        }
        return;
    } else if (services.OpenFile) {
        editor = services.OpenFile(file);
    }
    // Covers both a missing OpenFile service and one that returned no editor.
    if (!editor)
        return;
    // The editor's own jump: the line marks, the middle of the view and the
    // position history.
    editor->OnBookMarkClick(number);
    editor->SetLineCounts();
    if (services.FocusEditor)
        services.FocusEditor(*editor);
}

void TBookmarker::SyncActiveDocument()
{
    const TBookmarkServices& services = m_handler.Services();
    // While a window closes, the current editor is not asked for.
    if (services.WindowClosing && services.WindowClosing())
        return;
    TBrnCustomMemo* editor = services.CurrentMainEditor ? services.CurrentMainEditor() : nullptr;
    if (!editor || editor->FileName.isEmpty())
        return;
    for (int i = 0; i < BookmarkTreeView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* fileNode = BookmarkTreeView->topLevelItem(i);
        if (fileNode->text(0) != editor->FileName)
            continue;
        for (int c = 0; c < fileNode->childCount(); ++c) {
            QTreeWidgetItem* node = fileNode->child(c);
            qint64 position = -1;
            const QString text = m_handler.CurrentNodeText(*editor, ImageOf(node), position);
            // An empty text means that the gutter no longer has this bookmark. The node keeps its
            // stored text, since this method adds and removes no nodes.
            if (text.isEmpty())
                continue;
            // Setting the text makes the view update, so an unchanged text is not set again. The
            // position is not displayed and can be set each time.
            if (node->text(0) != text)
                node->setText(0, text);
            node->setData(0, PositionRole, position);
        }
        break;
    }
}

void TBookmarker::ExpandFileNode(const QString& fileName)
{
    if (!InUse || !PanelVisible || !PanelVisible())
        return;
    for (int i = 0; i < BookmarkTreeView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = BookmarkTreeView->topLevelItem(i);
        // Names are compared exactly. A file that is not listed therefore collapses every node.
        node->setExpanded(node->text(0) == fileName);
    }
}

void TBookmarker::DeleteFileNode(const QString& fileName)
{
    for (int i = 0; i < BookmarkTreeView->topLevelItemCount(); ++i) {
        if (BookmarkTreeView->topLevelItem(i)->text(0) == fileName) {
            // takeTopLevelItem hands over ownership, so the item must be deleted here; its
            // children go with it. The loop has to end, as the indexes have shifted.
            delete BookmarkTreeView->takeTopLevelItem(i);
            return;
        }
    }
}

void TBookmarker::DeleteFileBookmarks()
{
    QTreeWidgetItem* node = SelectedNode();
    if (!node)
        return;
    QTreeWidgetItem* fileNode = node->parent() ? node->parent() : node;
    const QString file = fileNode->text(0);
    // Moves the highlight from a bookmark to its file, so the tree shows what the question is
    // about.
    BookmarkTreeView->setCurrentItem(fileNode);
    const int answer =
        ShowMessageDlg(QStringLiteral("Are you sure you want to delete all the bookmarks for: \n\r%1").arg(file),
                       mtConfirmation, mbYes | mbNo, 0, kFrameQueryCaption, mbNo);
    if (answer != mrYes)
        return;
    m_handler.DeleteFileBookmarks(file);
}

#pragma once

// The XML view: the current document as a tree of its elements, beside it a
// list of the selected element, its attributes and its child elements.
// Elements are renamed in the tree, names and values edited in a small
// dialog, elements moved under others by drag and drop, and the tree is
// put back into the document it was read from as indented XML, as one
// undoable change that keeps what the tree does not show (comments, CDATA,
// text after child elements, processing instructions, the document type,
// attributes whose names differ only in case).
//
// The tree builds each level of nodes when it is first needed (a node
// expanded, selected for the list, a drop target, a save), from the parsed
// document the frame keeps meanwhile: a large document shows at once.
//
// The frame is placed by the program; what it needs of the program goes
// through IXMLViewHost, every call of which may be left as it is.

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <memory>

#include "tools/xmlview/XMLSupport.h"

#include <libxml/tree.h>

class QAction;
class QMenu;
class QSplitter;
class QToolButton;
class TBaseNodeObject;
class TXMLNodeObject;
class TListDataObject;
class TfrmDataDlg;
class TXMLViewFrame;

class IXMLViewHost
{
public:
    virtual ~IXMLViewHost() = default;
    // The status bar's text ("Parsing..." while a document loads, then empty).
    virtual void SetStatusText(const QString& /*text*/) {}
    // The Refresh button: the program writes the current document to a
    // temporary file and calls LoadXML with it (its event 85).
    virtual void RefreshXMLTree() {}
    // True once the program is closing: a load stops after letting pending
    // events run.
    virtual bool ShuttingDown() { return false; }
    // The Refresh and Save buttons' pictures; the toolkit's own when empty.
    virtual QIcon RefreshGlyph() { return {}; }
    virtual QIcon SaveGlyph() { return {}; }
    // Save: the document the view was read from takes the text as one
    // undoable change. False when it did not (the host told the user why).
    virtual bool ReplaceDocumentText(const QString& /*xml*/) { return false; }
};

// The tree: moves an element with its subtree under another by dragging,
// within itself only.
class TXMLTreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TXMLTreeWidget(TXMLViewFrame& frame, QWidget* parent);

    // A label is being edited.
    bool Editing() const { return state() == EditingState; }

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TXMLViewFrame& m_frame;
};

class TXMLViewFrame : public QWidget
{
    Q_OBJECT

public:
    explicit TXMLViewFrame(IXMLViewHost* host = nullptr, QWidget* parent = nullptr);
    ~TXMLViewFrame() override;

    void SetHost(IXMLViewHost* host) { m_host = host; }

    // Empties the state, sets the actions' states and the buttons' pictures.
    void Init();
    // Shows the file as a tree. False, with "Error Reading file!" and the
    // error that stopped the parse shown and the tree cleared (no other
    // document's tree stays beside this one), when it cannot be read or does
    // not parse.
    bool LoadXML(const QString& fileName);
    // Clears the tree and the list.
    void Reset();
    // The tree as the document's new text: the declaration the document had,
    // then the document laid out anew. False, with the build error shown and
    // Yes taking the user to the node at fault, for a name or text XML
    // cannot hold.
    bool BuildXML(QString& xml);
    // Puts BuildXML's text into the document through the host; false when
    // it was not put there (each case with its message).
    bool Save();

    QString SourceFileName;
    bool Modified = false;
    bool Loaded = false;

    // The element a tree node shows; nullptr for none.
    static TXMLNodeObject* NodeOf(QTreeWidgetItem* treeNode);
    // The data of a list row; nullptr for none.
    static TListDataObject* ListDataOf(QTreeWidgetItem* listItem);

    // Builds the child nodes of a node whose children have not been built yet
    // (nothing for one that has them); FetchSubtree builds every level below.
    void FetchChildren(QTreeWidgetItem* node);
    void FetchSubtree(QTreeWidgetItem* node);

    // Whether the dragged node may be dropped on target: not on nothing,
    // itself, its present parent, or anything inside its own subtree.
    static bool AcceptsDrop(QTreeWidgetItem* dragged, QTreeWidgetItem* target);

    // Event handlers (also called by tests in place of the toolkit's events).
    void tvXMLChange();
    void tvXMLStartDrag(QTreeWidgetItem* node);
    bool tvXMLDragOver(QObject* source, QTreeWidgetItem* target);
    // Moves the dragged node under target as its last child, unless its
    // elements would then nest deeper than kMaxXmlDepth: a saved tree has to
    // load again. Such a drop moves nothing, and tvXMLEndDrag tells why.
    void tvXMLDragDrop(QTreeWidgetItem* target);
    void tvXMLEndDrag();
    // A label edit has ended with this text.
    void tvXMLEdited(QTreeWidgetItem* node, const QString& text);
    void lvXMLDblClick(QTreeWidgetItem* item);
    void RefreshBtnClick();
    void SaveBtnClick();
    void CollapseBtnClick();
    void ExpandBtnClick();
    // Updates the enabled states of the pop-up menu's actions.
    void UpdateActions();

    // Runs the data dialog; replaceable so that tests can answer it.
    std::function<bool(TfrmDataDlg& dialog, bool isNew, bool isAttribute)> ExecuteDataDlg;
    TfrmDataDlg& DataDlg();

    QTreeWidgetItem* DraggedNode() const { return m_dragged; }

    QToolButton* RefreshBtn = nullptr;
    QToolButton* SaveBtn = nullptr;
    QToolButton* CollapseBtn = nullptr;
    QToolButton* ExpandBtn = nullptr;
    TXMLTreeWidget* tvXML = nullptr;
    QSplitter* Splitter1 = nullptr;
    QTreeWidget* lvXML = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* axnAddNode = nullptr;
    QAction* axnAddNodeDlg = nullptr;
    QAction* axnAddAttribute = nullptr;
    QAction* AxnEdit = nullptr;
    QAction* axnDelete = nullptr;

private:
    friend class TXMLTreeWidget;

    void ClearList();
    void FillList(TXMLNodeObject* node);
    // One level: a node for each element from first on among its siblings,
    // under parent or, without one, into topLevel.
    void BuildLevel(xmlNode* first, QTreeWidgetItem* parent, QList<QTreeWidgetItem*>& topLevel);
    void ShowTreePopup(const QPoint& pos);
    void ShowListPopup(const QPoint& pos);

    // The name of an element or attribute without a prefix: a document
    // repeats a few names many times, and libxml2 keeps each once, so one
    // shared QString serves every node with that name while a tree is built.
    QString CachedName(const xmlChar* name);

    IXMLViewHost* m_host = nullptr;
    // The document the tree was read from: nodes wait to be built from it,
    // and a save keeps from it what the tree does not show.
    TXmlDocPtr m_doc;
    // Its XML declaration as written; empty for none.
    QString m_declaration;
    QHash<const void*, QString> m_names;
    TfrmDataDlg* m_dataDlg = nullptr;
    QTreeWidgetItem* m_dragged = nullptr;
    // How many levels of elements the dragged node spans with its subtree.
    int m_draggedLevels = 0;
    // Why the last drop moved nothing, told when the drag ends.
    QString m_dropRefusal;
};

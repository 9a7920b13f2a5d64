#include "tools/xmlview/XMLViewFrameU.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/LoopGuard.h"
#include "tools/xmlview/DataDlg.h"
#include "tools/xmlview/XMLNodeClasses.h"
#include "tools/xmlview/XMLSupport.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSet>
#include <QScopeGuard>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <libxml/parser.h>

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

const QString kDragFormat = QStringLiteral("application/x-orvanta-xml-node");

// A tree node owns the object of the element it shows.
class TXMLTreeItem : public QTreeWidgetItem
{
public:
    static constexpr int ItemType = QTreeWidgetItem::UserType + 1;

    explicit TXMLTreeItem(std::unique_ptr<TXMLNodeObject> node) : QTreeWidgetItem(ItemType), Node(std::move(node))
    {
        Node->TreeNode = this;
        setText(0, Node->Name);
        setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
                 Qt::ItemIsDropEnabled);
    }

    std::unique_ptr<TXMLNodeObject> Node;
    // The first of the document's nodes the children are still to be built
    // from; null once they are.
    xmlNode* Pending = nullptr;
    // The element of the document the node was read from, and the text node
    // its value was read from (null for none).
    xmlNode* Source = nullptr;
    const xmlNode* ValueNode = nullptr;
};

// A list row owns its data object.
class TXMLListItem : public QTreeWidgetItem
{
public:
    static constexpr int ItemType = QTreeWidgetItem::UserType + 2;

    TXMLListItem() : QTreeWidgetItem(ItemType), Data(std::make_unique<TListDataObject>()) { Data->ListItem = this; }

    std::unique_ptr<TListDataObject> Data;
};

// A label edit ends through the frame, which keeps the element's name and
// the Modified flag, rather than by writing the text into the tree.
class TLabelDelegate : public QStyledItemDelegate
{
public:
    TLabelDelegate(TXMLViewFrame& frame, QTreeWidget& tree) : QStyledItemDelegate(&tree), m_frame(frame), m_tree(tree)
    {
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        if (auto* edit = qobject_cast<QLineEdit*>(editor))
            m_frame.tvXMLEdited(m_tree.itemFromIndex(index), edit->text());
    }

private:
    TXMLViewFrame& m_frame;
    QTreeWidget& m_tree;
};

QString QualifiedName(const xmlNode* node)
{
    const QString local = XmlString(node->name);
    if (node->ns && node->ns->prefix)
        return XmlString(node->ns->prefix) + QLatin1Char(':') + local;
    return local;
}

QString QualifiedName(const xmlAttr* attr)
{
    const QString local = XmlString(attr->name);
    if (attr->ns && attr->ns->prefix)
        return XmlString(attr->ns->prefix) + QLatin1Char(':') + local;
    return local;
}

// An attribute's text. Entity references are left out: their expansion is
// exactly what a hostile document would use to blow up.
QString AttributeText(const xmlAttr* attr)
{
    QString text;
    for (const xmlNode* child = attr->children; child; child = child->next)
        if (child->type == XML_TEXT_NODE)
            text += XmlString(child->content);
    return text;
}

// A whitespace-only text node stands for indentation, not a value.
bool IsBlankText(const xmlNode* node)
{
    if (node->type != XML_TEXT_NODE || !node->content)
        return false;
    for (const xmlChar* c = node->content; *c; ++c)
        if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r')
            return false;
    return true;
}

const xmlNode* FirstSignificant(const xmlNode* node)
{
    while (node && IsBlankText(node))
        node = node->next;
    return node;
}

bool HasElement(const xmlNode* node)
{
    for (; node; node = node->next)
        if (node->type == XML_ELEMENT_NODE)
            return true;
    return false;
}

// Why the tree cannot become a document, and the node at fault.
struct TBuildError
{
    QTreeWidgetItem* Node = nullptr;
    QString Message;
};

QByteArray Utf8(const QString& text)
{
    return text.toUtf8();
}

const xmlChar* X(const QByteArray& bytes)
{
    return reinterpret_cast<const xmlChar*>(bytes.constData());
}

// A name as a message shows it: a character that shows as nothing or as a
// plain blank (a format or control character, a byte-order mark, a wide or
// no-break space, a lone surrogate) is written as its number, so that the
// user sees why "bc" was refused.
QString XmlNameForMessage(const QString& name)
{
    QString shown;
    for (qsizetype i = 0; i < name.size(); ++i) {
        char32_t code = name[i].unicode();
        qsizetype units = 1;
        if (QChar::isHighSurrogate(code) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(name[i], name[i + 1]);
            units = 2;
        }
        const QChar::Category category = QChar::category(code);
        const bool unseen = QChar::isSurrogate(code) || !QChar::isPrint(code) ||
                            (code != u' ' && (category == QChar::Separator_Space || category == QChar::Separator_Line ||
                                              category == QChar::Separator_Paragraph));
        if (unseen)
            shown += QStringLiteral("[U+%1]").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += name.mid(i, units);
        i += units - 1;
    }
    return shown;
}

void CheckName(const QString& name, QTreeWidgetItem* item, const char* what)
{
    if (!IsValidXMLName(name))
        throw TBuildError{item, QStringLiteral("The %1 name \"%2\" is not a valid XML name.")
                                    .arg(QString::fromLatin1(what), XmlNameForMessage(name))};
}

void CheckText(const QString& text, QTreeWidgetItem* item, const QString& owner)
{
    const qsizetype at = FindNonXmlChar(text);
    if (at >= 0)
        throw TBuildError{item, QStringLiteral("The text of %1 holds the character U+%2, which XML does not allow.")
                                    .arg(owner)
                                    .arg(text[at].unicode(), 4, 16, QLatin1Char('0'))};
}

// An attribute of the document as it stands there: its name as written, its
// text untrimmed, its entity references as references.
void CopyAttribute(xmlDoc* doc, xmlNode* element, const xmlAttr* source)
{
    xmlAttr* attribute = xmlNewProp(element, X(Utf8(QualifiedName(source))), nullptr);
    if (!attribute)
        throw std::bad_alloc();
    for (const xmlNode* child = source->children; child; child = child->next) {
        xmlNode* copy = child->type == XML_ENTITY_REF_NODE ? xmlNewReference(doc, child->name)
                                                           : xmlNewDocText(doc, child->content);
        if (!copy)
            throw std::bad_alloc();
        xmlAddChild(reinterpret_cast<xmlNode*>(attribute), copy);
    }
}

void AddText(xmlDoc* doc, xmlNode* element, const QString& text)
{
    if (text.isEmpty())
        return;
    const QByteArray utf8 = Utf8(text);
    xmlNode* node = xmlNewDocTextLen(doc, X(utf8), int(utf8.size()));
    if (!node)
        throw std::bad_alloc();
    xmlAddChild(element, node);
}

// A node of the document the tree does not show (a comment, CDATA, a
// processing instruction, text after a child element, an entity reference),
// copied as it is.
void CopyUnshown(xmlDoc* doc, xmlNode* parent, const xmlNode* node)
{
    xmlNode* copy = xmlDocCopyNode(const_cast<xmlNode*>(node), doc, 1);
    if (!copy)
        throw std::bad_alloc();
    xmlAddChild(parent, copy);
}

// Whether a reader that drops indentation (as the view reads) would drop
// this whitespace-only text as it stands written out: blanks that open an
// element before its first child markup, or stand between two pieces of
// markup with no text before them in the element. Text next to other text,
// in an element with text first, before an entity reference, or alone in
// its element stays.
bool ReaderDropsBlank(const xmlNode* text)
{
    const xmlNode* next = text->next;
    if (next && (next->type == XML_TEXT_NODE || next->type == XML_ENTITY_REF_NODE))
        return false;
    const xmlNode* previous = text->prev;
    if (!previous)
        return next != nullptr;
    return previous->type != XML_TEXT_NODE && text->parent && text->parent->children &&
           text->parent->children->type != XML_TEXT_NODE;
}

// Whitespace that a reader would drop, written as character references
// instead (a tab as "&#9;"): the text read from "<b/>&#9;<c/>" is kept save
// after save, and not lost on the second read.
void KeepBlanks(xmlDoc* doc, xmlNode* element)
{
    std::vector<xmlNode*> dropped;
    for (xmlNode* child = element->children; child; child = child->next)
        if (IsBlankText(child) && child->content && *child->content && ReaderDropsBlank(child))
            dropped.push_back(child);
    for (xmlNode* text : dropped) {
        for (const xmlChar* c = text->content; *c; ++c) {
            const QByteArray name = "#" + QByteArray::number(int(*c));
            xmlNode* reference = xmlNewCharRef(doc, X(name));
            if (!reference)
                throw std::bad_alloc();
            xmlAddPrevSibling(text, reference);
        }
        xmlUnlinkNode(text);
        xmlFreeNode(text);
    }
}

// One element and, after it, its children, depth first. An element read from
// the document keeps what the tree does not show in its place among its child
// elements; its value stands where its first text stood, or before the child
// elements. Elements moved in by dragging come after the ones that stayed.
void BuildElement(xmlDoc* doc, xmlNode* parent, QTreeWidgetItem* item)
{
    TXMLNodeObject* node = TXMLViewFrame::NodeOf(item);
    if (!node)
        throw TBuildError{item, QStringLiteral("The tree node carries no element.")};
    const auto* treeItem = static_cast<TXMLTreeItem*>(item);
    CheckName(node->Name, item, "element");
    CheckText(node->Value, item, node->Name);
    xmlNode* element = xmlNewDocNode(doc, nullptr, X(Utf8(node->Name)), nullptr);
    if (!element)
        throw std::bad_alloc();
    if (parent) {
        xmlAddChild(parent, element);
    } else {
        if (xmlDocGetRootElement(doc)) {
            xmlFreeNode(element);
            throw TBuildError{item, QStringLiteral("Only one top level element is allowed in an XML document.")};
        }
        xmlDocSetRootElement(doc, element);
    }

    // The attributes in order, those kept unshown among them; names are
    // compared exactly, as XML does.
    QStringList seen;
    const auto takeName = [&](const QString& name) {
        CheckName(name, item, "attribute");
        if (seen.contains(name))
            throw TBuildError{item, QStringLiteral("The attribute \"%1\" is given twice.").arg(XmlNameForMessage(name))};
        seen << name;
    };
    const std::vector<TXMLNodeObject::TKeptAttribute>& kept = node->KeptAttributes();
    size_t nextKept = 0;
    const auto writeKept = [&](int position) {
        for (; nextKept < kept.size() && kept[nextKept].Position <= position; ++nextKept) {
            const auto* source = static_cast<const xmlAttr*>(kept[nextKept].Source);
            takeName(QualifiedName(source));
            CopyAttribute(doc, element, source);
        }
    };
    for (int i = 0; i < node->AttributeCount(); ++i) {
        writeKept(i);
        QString name;
        QString value;
        node->GetAttribute(i, name, value);
        takeName(name);
        if (const auto* source = static_cast<const xmlAttr*>(node->AttributeSource(i))) {
            CopyAttribute(doc, element, source);
        } else {
            CheckText(value, item, name);
            xmlNewProp(element, X(Utf8(name)), X(Utf8(value)));
        }
    }
    writeKept(INT_MAX);

    // The children.
    QHash<const xmlNode*, QTreeWidgetItem*> stayed;
    for (int i = 0; i < item->childCount(); ++i)
        if (item->child(i)->type() == TXMLTreeItem::ItemType)
            if (const xmlNode* source = static_cast<TXMLTreeItem*>(item->child(i))->Source)
                stayed.insert(source, item->child(i));
    QSet<QTreeWidgetItem*> written;
    if (!treeItem->ValueNode)
        AddText(doc, element, node->Value);
    if (treeItem->Source) {
        for (const xmlNode* child = treeItem->Source->children; child; child = child->next) {
            if (child == treeItem->ValueNode) {
                AddText(doc, element, node->Value);
            } else if (child->type == XML_ELEMENT_NODE) {
                // Gone elsewhere by dragging, or still here.
                if (QTreeWidgetItem* childItem = stayed.value(child)) {
                    BuildElement(doc, element, childItem);
                    written.insert(childItem);
                }
            } else {
                CopyUnshown(doc, element, child);
            }
        }
    }
    for (int i = 0; i < item->childCount(); ++i)
        if (!written.contains(item->child(i)))
            BuildElement(doc, element, item->child(i));
    KeepBlanks(doc, element);
}

// How many levels of elements the sibling elements from first on span in the
// document, their descendants included: 1 for elements without child
// elements, 0 for no element. Only elements count, as the parser counts
// depth by them; an entity reference's markup is the entity's own.
int DocumentElementLevels(const xmlNode* first)
{
    int deepest = 0;
    int level = 1;
    const xmlNode* node = first;
    while (node) {
        if (node->type == XML_ELEMENT_NODE) {
            deepest = std::max(deepest, level);
            if (node->children) {
                node = node->children;
                ++level;
                continue;
            }
        }
        while (!node->next) {
            if (level == 1)
                return deepest;
            node = node->parent;
            --level;
        }
        node = node->next;
    }
    return deepest;
}

// The same for a tree node and what lies below it, built or still waiting in
// the document.
int TreeElementLevels(QTreeWidgetItem* top)
{
    int deepest = 0;
    QList<std::pair<QTreeWidgetItem*, int>> pending{{top, 1}};
    while (!pending.isEmpty()) {
        const auto [item, level] = pending.takeLast();
        deepest = std::max(deepest, level);
        if (item->type() == TXMLTreeItem::ItemType)
            if (const xmlNode* waiting = static_cast<TXMLTreeItem*>(item)->Pending)
                deepest = std::max(deepest, level + DocumentElementLevels(waiting));
        for (int i = 0; i < item->childCount(); ++i)
            pending.append({item->child(i), level + 1});
    }
    return deepest;
}

// The level of a tree node in the document: 1 for the document's element.
int TreeLevel(const QTreeWidgetItem* item)
{
    int level = 1;
    for (const QTreeWidgetItem* above = item->parent(); above; above = above->parent())
        ++level;
    return level;
}

void ExpandAll(QTreeWidgetItem* item, bool expanded)
{
    QList<QTreeWidgetItem*> pending{item};
    while (!pending.isEmpty()) {
        QTreeWidgetItem* current = pending.takeLast();
        if (current->childCount() == 0)
            continue;
        current->setExpanded(expanded);
        for (int i = 0; i < current->childCount(); ++i)
            pending << current->child(i);
    }
}

} // namespace

// ---------------------------------------------------------------------------

TXMLTreeWidget::TXMLTreeWidget(TXMLViewFrame& frame, QWidget* parent) : QTreeWidget(parent), m_frame(frame)
{
    setObjectName(QStringLiteral("tvXML"));
    setHeaderHidden(true);
    setColumnCount(1);
    setIndentation(19);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(false);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setItemDelegate(new TLabelDelegate(frame, *this));
}

void TXMLTreeWidget::startDrag(Qt::DropActions)
{
    QTreeWidgetItem* node = currentItem();
    if (!node)
        return;
    m_frame.tvXMLStartDrag(node);
    const QPointer<TXMLTreeWidget> alive(this);
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(kDragFormat, QByteArray());
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
    if (alive)
        m_frame.tvXMLEndDrag();
}

void TXMLTreeWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->source() == this && m_frame.DraggedNode()) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TXMLTreeWidget::dragMoveEvent(QDragMoveEvent* event)
{
    if (m_frame.tvXMLDragOver(event->source(), itemAt(event->position().toPoint()))) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TXMLTreeWidget::dropEvent(QDropEvent* event)
{
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    if (!m_frame.tvXMLDragOver(event->source(), target)) {
        event->ignore();
        return;
    }
    m_frame.tvXMLDragDrop(target);
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void TXMLTreeWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F2 && !(event->modifiers() & Qt::ShiftModifier)) {
        if (QTreeWidgetItem* node = currentItem(); node && state() != EditingState) {
            editItem(node, 0);
            return;
        }
    }
    // "*" opens every level below the node: build them first.
    if (event->key() == Qt::Key_Asterisk)
        if (QTreeWidgetItem* node = currentItem())
            m_frame.FetchSubtree(node);
    QTreeWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------------------

TXMLViewFrame::TXMLViewFrame(IXMLViewHost* host, QWidget* parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("XMLViewFrame"));
    InitXMLSupport();

    auto makeButton = [this](const char* name, const QString& tip, int size) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(tip);
        button->setFixedSize(size, size);
        button->setAutoRaise(true);
        return button;
    };
    RefreshBtn = makeButton("RefreshBtn", QStringLiteral("Refresh"), 24);
    SaveBtn = makeButton("SaveBtn", QStringLiteral("Save"), 24);
    CollapseBtn = makeButton("CollapseBtn", QStringLiteral("Collapse"), 20);
    ExpandBtn = makeButton("ExpandBtn", QStringLiteral("Expand"), 20);
    RefreshBtn->setEnabled(false);
    SaveBtn->setEnabled(false);

    tvXML = new TXMLTreeWidget(*this, this);
    lvXML = new QTreeWidget(this);
    lvXML->setObjectName(QStringLiteral("lvXML"));
    lvXML->setColumnCount(3);
    lvXML->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value"), QStringLiteral("Type")});
    lvXML->setRootIsDecorated(false);
    lvXML->setItemsExpandable(false);
    lvXML->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvXML->setSelectionMode(QAbstractItemView::SingleSelection);
    lvXML->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvXML->setSortingEnabled(false);
    lvXML->header()->setSectionsClickable(false);
    lvXML->header()->setStretchLastSection(false);
    lvXML->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    lvXML->setColumnWidth(0, 150);
    lvXML->setColumnWidth(2, 150);
    lvXML->setContextMenuPolicy(Qt::CustomContextMenu);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(6);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(tvXML);
    Splitter1->addWidget(lvXML);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({217, 400});

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(2);
    bar->addWidget(RefreshBtn);
    bar->addWidget(SaveBtn);
    bar->addSpacing(8);
    bar->addWidget(CollapseBtn);
    bar->addWidget(ExpandBtn);
    bar->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(Splitter1, 1);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    auto makeAction = [this](const char* name, const QString& caption) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        PopupMenu->addAction(action);
        return action;
    };
    axnAddNode = makeAction("axnAddNode", QStringLiteral("Add Node (edit on tree)"));
    axnAddNodeDlg = makeAction("axnAddNodeDlg", QStringLiteral("Add Node (edit in dialog)"));
    axnAddAttribute = makeAction("axnAddAttribute", QStringLiteral("Add Attribute"));
    AxnEdit = makeAction("AxnEdit", QStringLiteral("Edit"));
    PopupMenu->addSeparator();
    axnDelete = makeAction("axnDelete", QStringLiteral("Delete"));

    ExecuteDataDlg = [](TfrmDataDlg& dialog, bool isNew, bool isAttribute) {
        return dialog.Execute(isNew, isAttribute);
    };

    connect(tvXML, &QTreeWidget::currentItemChanged, this, [this] { tvXMLChange(); });
    connect(tvXML, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) { FetchChildren(node); });
    connect(tvXML, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* node) {
        if (node && NodeOf(node) && !tvXML->Editing())
            tvXML->editItem(node, 0);
    });
    connect(tvXML, &QWidget::customContextMenuRequested, this, &TXMLViewFrame::ShowTreePopup);
    connect(lvXML, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { lvXMLDblClick(item); });
    connect(lvXML, &QWidget::customContextMenuRequested, this, &TXMLViewFrame::ShowListPopup);
    connect(RefreshBtn, &QToolButton::clicked, this, &TXMLViewFrame::RefreshBtnClick);
    connect(SaveBtn, &QToolButton::clicked, this, &TXMLViewFrame::SaveBtnClick);
    connect(CollapseBtn, &QToolButton::clicked, this, &TXMLViewFrame::CollapseBtnClick);
    connect(ExpandBtn, &QToolButton::clicked, this, &TXMLViewFrame::ExpandBtnClick);

    UpdateActions();
}

TXMLViewFrame::~TXMLViewFrame()
{
    // The list rows point into the tree's element objects: they go first.
    ClearList();
    tvXML->clear();
}

TXMLNodeObject* TXMLViewFrame::NodeOf(QTreeWidgetItem* treeNode)
{
    if (!treeNode || treeNode->type() != TXMLTreeItem::ItemType)
        return nullptr;
    return static_cast<TXMLTreeItem*>(treeNode)->Node.get();
}

TListDataObject* TXMLViewFrame::ListDataOf(QTreeWidgetItem* listItem)
{
    if (!listItem || listItem->type() != TXMLListItem::ItemType)
        return nullptr;
    return static_cast<TXMLListItem*>(listItem)->Data.get();
}

void TXMLViewFrame::Init()
{
    SourceFileName.clear();
    Modified = false;
    Loaded = false;
    UpdateActions();
    QIcon refresh = m_host ? m_host->RefreshGlyph() : QIcon();
    QIcon save = m_host ? m_host->SaveGlyph() : QIcon();
    if (refresh.isNull())
        refresh = style()->standardIcon(QStyle::SP_BrowserReload);
    if (save.isNull())
        save = style()->standardIcon(QStyle::SP_DialogSaveButton);
    RefreshBtn->setIcon(refresh);
    SaveBtn->setIcon(save);
    CollapseBtn->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    ExpandBtn->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
}

void TXMLViewFrame::UpdateActions()
{
    const bool hasNodes = tvXML->topLevelItemCount() > 0;
    axnAddNode->setEnabled(true);
    axnAddNodeDlg->setEnabled(true);
    axnAddAttribute->setEnabled(hasNodes);
    axnDelete->setEnabled(hasNodes);
    AxnEdit->setEnabled(hasNodes);
}

void TXMLViewFrame::Reset()
{
    m_dragged = nullptr;
    ClearList();
    {
        const QSignalBlocker quiet(tvXML);
        tvXML->clear();
    }
    // The names' keys point into the document.
    m_names.clear();
    m_doc.reset();
    m_declaration.clear();
    UpdateActions();
}

QString TXMLViewFrame::CachedName(const xmlChar* name)
{
    auto found = m_names.constFind(name);
    if (found != m_names.constEnd())
        return *found;
    return *m_names.insert(name, XmlString(name));
}

void TXMLViewFrame::BuildLevel(xmlNode* first, QTreeWidgetItem* parent, QList<QTreeWidgetItem*>& topLevel)
{
    QList<QTreeWidgetItem*> children;
    // What was built before a failure stays.
    const auto addOnExit = qScopeGuard([&] {
        if (parent)
            parent->addChildren(children);
    });
    for (xmlNode* node = first; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        auto object = std::make_unique<TXMLNodeObject>();
        object->Name = node->ns && node->ns->prefix ? QualifiedName(node) : CachedName(node->name);
        TXMLNodeObject& element = *object;
        auto* item = new TXMLTreeItem(std::move(object));
        item->Source = node;
        (parent ? children : topLevel) << item;
        // Namespace declarations are attributes to the reader, before the others.
        for (const xmlNs* ns = node->nsDef; ns; ns = ns->next)
            element.AddAttribute(ns->prefix ? QStringLiteral("xmlns:") + XmlString(ns->prefix) : QStringLiteral("xmlns"),
                                 XmlString(ns->href));
        for (const xmlAttr* attr = node->properties; attr; attr = attr->next) {
            const int count = element.AttributeCount();
            const int index = element.AddAttribute(
                attr->ns && attr->ns->prefix ? QualifiedName(attr) : CachedName(attr->name), AttributeText(attr));
            // One of each name shows; another in another case is kept unshown.
            if (element.AttributeCount() > count)
                element.SetAttributeSource(index, attr);
            else
                element.KeepAttribute(attr);
        }
        const xmlNode* child = FirstSignificant(node->children);
        if (child && child->type == XML_TEXT_NODE) {
            element.Value = XmlString(child->content);
            item->ValueNode = child;
            child = child->next;
        }
        if (HasElement(child)) {
            item->Pending = const_cast<xmlNode*>(child);
            item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        }
    }
}

void TXMLViewFrame::FetchChildren(QTreeWidgetItem* node)
{
    if (!node || node->type() != TXMLTreeItem::ItemType)
        return;
    auto* item = static_cast<TXMLTreeItem*>(node);
    xmlNode* pending = item->Pending;
    if (!pending)
        return;
    item->Pending = nullptr;
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    QList<QTreeWidgetItem*> unused;
    BuildLevel(pending, item, unused);
}

void TXMLViewFrame::FetchSubtree(QTreeWidgetItem* node)
{
    QList<QTreeWidgetItem*> pending{node};
    while (!pending.isEmpty()) {
        QTreeWidgetItem* current = pending.takeLast();
        FetchChildren(current);
        for (int i = 0; current && i < current->childCount(); ++i)
            pending << current->child(i);
    }
}

bool TXMLViewFrame::LoadXML(const QString& fileName)
{
    SaveBtn->setEnabled(false);
    RefreshBtn->setEnabled(false);
    SourceFileName = fileName;
    if (m_host)
        m_host->SetStatusText(QStringLiteral("Parsing..."));
    // The events run once between the parse and the tree: the window stays.
    const TLoopGuard guard(QStringLiteral("XML view"));
    const QPointer<TXMLViewFrame> alive(this);
    bool result = false;
    bool failed = false;
    bool parsed = false;
    try {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("%1: %2").arg(fileName, file.errorString()).toStdString());
        // A mapped file is read where it lies; the mapping goes with the file.
        // The view reads the program's own temporary copy of a document,
        // which nothing else writes to meanwhile.
        QByteArray bytes;
        qint64 size = file.size();
        const char* data = size > 0 ? reinterpret_cast<const char*>(file.map(0, size)) : nullptr;
        if (!data) {
            bytes = file.readAll();
            if (file.error() != QFileDevice::NoError)
                throw std::runtime_error(QStringLiteral("%1: %2").arg(fileName, file.errorString()).toStdString());
            data = bytes.constData();
            size = bytes.size();
        }
        TXmlParseError error;
        TXmlDocPtr doc = ParseXMLSafely(data, size, error, true);
        const QString declaration = doc ? XmlDeclarationOf(data, size) : QString();
        file.close();
        if (!doc)
            throw std::runtime_error(QStringLiteral("Parse error\rLine%1/%2\rDescription:\"%3\"")
                                         .arg(error.Line)
                                         .arg(error.Column)
                                         .arg(error.Reason)
                                         .toStdString());
        parsed = true;
        Reset();
        m_declaration = declaration;
        Modified = false;
        QCoreApplication::processEvents();
        if (!alive)
            return false;
        if (m_host && m_host->ShuttingDown())
            return false;
        m_doc = std::move(doc);
        if (m_doc->children) {
            QList<QTreeWidgetItem*> topLevel;
            try {
                BuildLevel(m_doc->children, nullptr, topLevel);
            } catch (...) {
                // What was built so far stays.
                tvXML->addTopLevelItems(topLevel);
                throw;
            }
            tvXML->addTopLevelItems(topLevel);
        }
        result = true;
        Loaded = true;
        if (QTreeWidgetItem* first = tvXML->topLevelItem(0))
            tvXML->setCurrentItem(first);
        UpdateActions();
    } catch (const std::exception& e) {
        failed = true;
        // A document that does not read shows no tree: another document's
        // tree beside it would be taken for its own.
        if (!parsed) {
            Reset();
            Loaded = false;
            Modified = false;
        }
        // A one-line failure is quoted whole; the parse error's lines quote
        // their reason, as quotes that open on one line and close two lines
        // further down read as a mistake.
        const QString failure = QString::fromStdString(e.what());
        ShowMessageDlg(QStringLiteral("Error Reading file!\r") +
                           (failure.contains(u'\r') ? failure : u'"' + failure + u'"'),
                       mtError, mbOK);
    }
    if (!alive)
        return false;
    if (m_host)
        m_host->SetStatusText(QString());
    SaveBtn->setEnabled(!failed);
    RefreshBtn->setEnabled(true);
    return result;
}

void TXMLViewFrame::tvXMLChange()
{
    try {
        ClearList();
        if (TXMLNodeObject* node = NodeOf(tvXML->currentItem()))
            FillList(node);
        UpdateActions();
    } catch (...) {
        // A failed refresh of the list is not worth a message.
    }
}

void TXMLViewFrame::ClearList()
{
    for (int i = lvXML->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* item = lvXML->topLevelItem(i);
        if (TListDataObject* data = ListDataOf(item); data && data->NodeObject && data->NodeObject->ListItem == item)
            data->NodeObject->ListItem = nullptr;
        delete lvXML->takeTopLevelItem(i);
    }
}

void TXMLViewFrame::FillList(TXMLNodeObject* node)
{
    lvXML->setUpdatesEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QIcon nodeIcon = style()->standardIcon(QStyle::SP_FileIcon);
    const QIcon attributeIcon = style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    QFont bold = lvXML->font();
    bold.setBold(true);
    const QBrush grey(QColor(0xE0, 0xE0, 0xE0));
    QList<QTreeWidgetItem*> rows;
    auto addRow = [&](unsigned char kind, TXMLNodeObject* owner, const QString& name, const QString& value,
                      const QString& type) {
        auto* row = new TXMLListItem;
        row->Data->ItemKind = kind;
        row->Data->NodeObject = owner;
        row->setText(0, name);
        row->setText(1, value);
        row->setText(2, type);
        row->setIcon(0, kind == likAttribute ? attributeIcon : nodeIcon);
        if (kind != likChild) {
            for (int column = 0; column < 3; ++column) {
                row->setFont(column, bold);
                row->setBackground(column, grey);
            }
        }
        rows << row;
        return row;
    };
    node->ListItem = addRow(likSelected, node, node->Name, node->Value, QStringLiteral("XML Node [Selected]"));
    for (int i = 0; i < node->AttributeCount(); ++i) {
        QString name;
        QString value;
        node->GetAttribute(i, name, value);
        addRow(likAttribute, node, name, value, QStringLiteral("Attribute"));
    }
    if (QTreeWidgetItem* treeNode = node->TreeNode) {
        FetchChildren(treeNode);
        for (int i = 0; i < treeNode->childCount(); ++i)
            if (TXMLNodeObject* child = NodeOf(treeNode->child(i)))
                child->ListItem =
                    addRow(likChild, child, child->Name, child->Value, QStringLiteral("XML Node [Child]"));
    }
    lvXML->addTopLevelItems(rows);
    lvXML->setCurrentItem(rows.first());
    QGuiApplication::restoreOverrideCursor();
    lvXML->setUpdatesEnabled(true);
}

TfrmDataDlg& TXMLViewFrame::DataDlg()
{
    if (!m_dataDlg)
        m_dataDlg = new TfrmDataDlg(this);
    return *m_dataDlg;
}

void TXMLViewFrame::lvXMLDblClick(QTreeWidgetItem* item)
{
    try {
        TListDataObject* data = ListDataOf(item);
        if (!data || !data->NodeObject)
            return;
        if (data->ItemKind == likChild) {
            if (data->NodeObject->TreeNode)
                tvXML->setCurrentItem(data->NodeObject->TreeNode);
            return;
        }
        const bool isAttribute = data->ItemKind == likAttribute;
        TfrmDataDlg& dialog = DataDlg();
        if (isAttribute) {
            dialog.SetName(item->text(0));
            dialog.SetValue(item->text(1));
        } else {
            dialog.SetName(data->NodeObject->Name);
            dialog.SetValue(data->NodeObject->Value);
        }
        const QPointer<TXMLViewFrame> alive(this);
        const bool accepted = ExecuteDataDlg(dialog, false, isAttribute);
        // The list may have been refilled while the dialog was open.
        if (!alive || !accepted || ListDataOf(item) != data)
            return;
        data->Update(dialog.GetName(), dialog.GetValue());
        Modified = true;
    } catch (...) {
    }
}

void TXMLViewFrame::tvXMLEdited(QTreeWidgetItem* node, const QString& text)
{
    try {
        TXMLNodeObject* element = NodeOf(node);
        if (!element)
            return;
        Modified = Modified || text != element->Name;
        element->SetName(text);
    } catch (...) {
    }
}

bool TXMLViewFrame::AcceptsDrop(QTreeWidgetItem* dragged, QTreeWidgetItem* target)
{
    if (!dragged || !target || target == dragged || target == dragged->parent())
        return false;
    for (QTreeWidgetItem* above = target->parent(); above; above = above->parent())
        if (above == dragged)
            return false;
    return true;
}

void TXMLViewFrame::tvXMLStartDrag(QTreeWidgetItem* node)
{
    m_dragged = node;
    m_dropRefusal.clear();
    // Measured once: a drop asks for it at every target, and the subtree
    // does not change while it is dragged.
    m_draggedLevels = 0;
    try {
        if (node)
            m_draggedLevels = TreeElementLevels(node);
    } catch (...) {
    }
}

bool TXMLViewFrame::tvXMLDragOver(QObject* source, QTreeWidgetItem* target)
{
    return source == tvXML && AcceptsDrop(m_dragged, target);
}

void TXMLViewFrame::tvXMLDragDrop(QTreeWidgetItem* target)
{
    try {
        if (!AcceptsDrop(m_dragged, target))
            return;
        // The saved tree would be a document the next load refuses: the
        // node stays, and the drag's end says why.
        if (TreeLevel(target) + m_draggedLevels > kMaxXmlDepth) {
            const TXMLNodeObject* moved = NodeOf(m_dragged);
            const TXMLNodeObject* under = NodeOf(target);
            m_dropRefusal = QStringLiteral("\"%1\" was not moved under \"%2\": its elements would be nested more "
                                           "than %3 levels deep, and the document could not be read again.")
                                .arg(XmlNameForMessage(moved ? moved->Name : m_dragged->text(0)),
                                     XmlNameForMessage(under ? under->Name : target->text(0)))
                                .arg(kMaxXmlDepth);
            return;
        }
        // The node goes after the target's own children, built first.
        FetchChildren(target);
        QTreeWidgetItem* moved = m_dragged;
        QTreeWidgetItem* parent = moved->parent();
        QTreeWidgetItem* taken = parent ? parent->takeChild(parent->indexOfChild(moved))
                                        : tvXML->takeTopLevelItem(tvXML->indexOfTopLevelItem(moved));
        if (!taken)
            return;
        target->addChild(taken);
        target->setExpanded(true);
        Modified = true;
        // The list showed the node where it was; show it where it is now.
        tvXML->setCurrentItem(taken);
        tvXMLChange();
    } catch (...) {
    }
}

void TXMLViewFrame::tvXMLEndDrag()
{
    m_dragged = nullptr;
    m_draggedLevels = 0;
    // Told once the drag is over: while it runs, the drag holds the mouse,
    // and a message box shown from the drop could not be clicked.
    if (!m_dropRefusal.isEmpty())
        ShowMessageDlg(std::exchange(m_dropRefusal, QString()), mtWarning, mbOK);
}

void TXMLViewFrame::ShowTreePopup(const QPoint& pos)
{
    if (tvXML->topLevelItemCount() > 0) {
        QTreeWidgetItem* node = tvXML->itemAt(pos);
        if (!node)
            return;
        tvXML->setCurrentItem(node);
    }
    UpdateActions();
    PopupMenu->popup(tvXML->viewport()->mapToGlobal(pos));
}

void TXMLViewFrame::ShowListPopup(const QPoint& pos)
{
    if (lvXML->topLevelItemCount() > 0 && !lvXML->itemAt(pos))
        return;
    PopupMenu->popup(lvXML->viewport()->mapToGlobal(pos));
}

void TXMLViewFrame::RefreshBtnClick()
{
    if (m_host)
        m_host->RefreshXMLTree();
}

void TXMLViewFrame::SaveBtnClick()
{
    SaveBtn->setEnabled(false);
    RefreshBtn->setEnabled(false);
    const QPointer<TXMLViewFrame> alive(this);
    Save();
    if (!alive)
        return;
    SaveBtn->setEnabled(true);
    RefreshBtn->setEnabled(true);
}

void TXMLViewFrame::CollapseBtnClick()
{
    QTreeWidgetItem* first = tvXML->topLevelItem(0);
    if (!first)
        return;
    tvXML->setUpdatesEnabled(false);
    ExpandAll(first, false);
    tvXML->setUpdatesEnabled(true);
}

void TXMLViewFrame::ExpandBtnClick()
{
    QTreeWidgetItem* first = tvXML->topLevelItem(0);
    if (!first)
        return;
    tvXML->setUpdatesEnabled(false);
    FetchSubtree(first);
    ExpandAll(first, true);
    tvXML->setUpdatesEnabled(true);
}

bool TXMLViewFrame::BuildXML(QString& xml)
{
    // The tree becomes a document first; nothing goes anywhere unless all of
    // it can.
    TXmlDocPtr doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    try {
        for (int i = 0; i < tvXML->topLevelItemCount(); ++i)
            FetchSubtree(tvXML->topLevelItem(i));
        // The document's own nodes around its element stay where they were:
        // the document type first, so that entity references find it.
        const auto buildTopLevel = [&] {
            for (int i = 0; i < tvXML->topLevelItemCount(); ++i)
                BuildElement(doc.get(), nullptr, tvXML->topLevelItem(i));
        };
        bool built = false;
        for (const xmlNode* node = m_doc ? m_doc->children : nullptr; node; node = node->next) {
            if (node->type == XML_DTD_NODE) {
                if (reinterpret_cast<const xmlDtd*>(node) != m_doc->intSubset)
                    continue;
                xmlDtd* dtd = xmlCopyDtd(m_doc->intSubset);
                if (!dtd)
                    throw std::bad_alloc();
                doc->intSubset = dtd;
                xmlAddChild(reinterpret_cast<xmlNode*>(doc.get()), reinterpret_cast<xmlNode*>(dtd));
            } else if (node->type == XML_ELEMENT_NODE) {
                if (!built)
                    buildTopLevel();
                built = true;
            } else {
                CopyUnshown(doc.get(), reinterpret_cast<xmlNode*>(doc.get()), node);
            }
        }
        if (!built)
            buildTopLevel();
    } catch (const TBuildError& error) {
        const int answer = ShowMessageDlg(QStringLiteral("Error building XML from the tree\r\"%1\"\rDo you want to go "
                                                         "to the position of the Node?")
                                              .arg(error.Message),
                                          mtError, mbYes | mbNo);
        if (answer == mrYes && error.Node)
            tvXML->setCurrentItem(error.Node);
        return false;
    } catch (const std::exception& e) {
        // No node to go to: nothing to ask.
        ShowMessageDlg(QStringLiteral("Error building XML from the tree\r\"%1\"").arg(QString::fromStdString(e.what())),
                       mtError, mbOK);
        return false;
    }
    try {
        const QString body = IndentedXML(doc.get());
        xml = m_declaration.isEmpty() ? body : m_declaration + QLatin1Char('\n') + body;
    } catch (const std::exception& e) {
        ShowMessageDlg(QStringLiteral("Error writing file!\r\"%1\"").arg(QString::fromStdString(e.what())), mtError,
                       mbOK);
        return false;
    }
    return true;
}

bool TXMLViewFrame::Save()
{
    QString xml;
    if (!BuildXML(xml))
        return false;
    if (!m_host) {
        ShowMessageDlg(QStringLiteral("Error writing file!\r\"There is no document to write to.\""), mtError, mbOK);
        return false;
    }
    const QPointer<TXMLViewFrame> alive(this);
    if (!m_host->ReplaceDocumentText(xml) || !alive)
        return false;
    Modified = false;
    Loaded = true;
    return true;
}

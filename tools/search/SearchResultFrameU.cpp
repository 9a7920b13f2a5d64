/*
 * Shows the hits of a file search as a tree, one node per file with its hit lines beneath, and
 * opens a hit in the editor on a double click. AddFile sets the current file node and AddHit hangs
 * rows under it; between BeginUpdate and EndUpdate the rows are held back and inserted together.
 * Each row carries its hit record as item data, which the delegate reads to draw the line number
 * and the marked text. A double click goes from the clicked node to its record, then to the open
 * or newly opened document, and turns the byte offset into a caret position.
 */
#include "tools/search/SearchResultFrameU.h"

#include "core/codec/TextEncoding.h"
#include "editor/BrnCustomMemo.h"
#include "platform/memo/PlusDocument.h"
#include "platform/memo/PlusMemo.h"
#include "tools/search/BrnSearchManager.h"
#include "tools/search/BrnSearchU.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

constexpr int kHitRole = Qt::UserRole; // the TSearchResults of the node
// True on file nodes. It has to be tested before kHitRole, because a file node also holds a hit
// record, that of its first hit.
constexpr int kFileNodeRole = Qt::UserRole + 1;
constexpr int kItemHeight = 16;
constexpr int kIndent = 19;

QFont MarkFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    font.setBold(true);
    return font;
}

// The line number shown before a hit's text ("12: "); none when the line
// is not known.
QString LinePrefix(const QVariant& hit)
{
    const qint64 line = hit.isValid() ? hit.value<TSearchResults>().Line : 0;
    return line > 0 ? QString::number(line) + QStringLiteral(": ") : QString();
}

// Draws a node's text as runs: a file node in bold, a hit line after its
// line number, with the occurrences of its search text in red bold.
class TSegmentDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The style draws the row without its text, then the runs are painted over it from left to
    // right, each starting where the one before ended. The fonts have to match those in sizeHint,
    // or the column comes out too narrow for what is drawn here.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // With the text taken out, the style still paints background, selection and icon; left in,
        // it would show through beneath the runs.
        opt.text.clear();
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

        const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget).adjusted(2, 0, -2, 0);
        // The palette group follows the state of the view, so a selected row takes the inactive
        // colours set in the frame's constructor once the window loses the focus.
        const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (opt.state & QStyle::State_Active)  ? QPalette::Active
                                                                                 : QPalette::Inactive;
        const QColor plain = opt.palette.color(
            group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text);

        QList<TTextSegment> segments;
        QFont plainFont = opt.font;
        QString prefix;
        if (index.data(kFileNodeRole).toBool()) {
            plainFont.setBold(true);
            segments.append({text, false});
        } else {
            const QVariant hit = index.data(kHitRole);
            // A node without a record gives an empty search text, for which HitSegments returns
            // the whole line as one plain run.
            segments = HitSegments(text, hit.isValid() ? hit.value<TSearchResults>().SearchText : QString());
            prefix = LinePrefix(hit);
        }

        painter->save();
        painter->setClipRect(area);
        const QFont markFont = MarkFont();
        int x = area.left();
        if (!prefix.isEmpty()) {
            painter->setFont(plainFont);
            // The number is drawn in the paler placeholder colour, but on a selected row it takes
            // the colour of the selected text so that it stays readable on the highlight.
            painter->setPen((opt.state & QStyle::State_Selected) ? plain
                                                                 : opt.palette.color(group, QPalette::PlaceholderText));
            painter->drawText(QRect(x, area.top(), area.right() - x + 1, area.height()),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, prefix);
            x += QFontMetrics(plainFont).horizontalAdvance(prefix);
        }
        for (const TTextSegment& segment : segments) {
            // Runs that would start beyond the visible edge are not drawn; a hit line can be far
            // longer than the column.
            if (x >= area.right())
                break;
            const QFont& font = segment.Marked ? markFont : plainFont;
            painter->setFont(font);
            painter->setPen(segment.Marked ? QColor(Qt::red) : plain);
            const QRect run(x, area.top(), area.right() - x + 1, area.height());
            painter->drawText(run, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, segment.Text);
            x += QFontMetrics(font).horizontalAdvance(segment.Text);
        }
        painter->restore();
    }

    // Gives the size paint really needs, with the same fonts and the same runs. Widen relies on
    // this width to set the column.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The fixed row height, unless the fonts need more: no text is cut.
        const int needed = std::max(QFontMetrics(option.font).height(), QFontMetrics(MarkFont()).height()) + 2;
        // With font heights of 13 and 14 pixels, 14 + 2 gives 16, the fixed height; a font 20
        // pixels high raises the row to 22.
        size.setHeight(std::max(kItemHeight, needed));
        // The base hint measured the text in the plain font beside the icon;
        // bold names and marked runs are wider.
        const QString text = index.data(Qt::DisplayRole).toString();
        QFont bold = option.font;
        bold.setBold(true);
        int drawn = 0;
        if (index.data(kFileNodeRole).toBool()) {
            drawn = QFontMetrics(bold).horizontalAdvance(text);
        } else {
            const QVariant hit = index.data(kHitRole);
            const QFont mark = MarkFont();
            drawn = QFontMetrics(option.font).horizontalAdvance(LinePrefix(hit));
            for (const TTextSegment& segment :
                 HitSegments(text, hit.isValid() ? hit.value<TSearchResults>().SearchText : QString()))
                drawn += QFontMetrics(segment.Marked ? mark : option.font).horizontalAdvance(segment.Text);
        }
        // Only the surplus over the plain text is added, since the base hint already holds the
        // plain width. Text of 100 pixels drawn as 130 adds 30, plus the 8 spare pixels; runs
        // narrower than the plain text take nothing off. Of the spare pixels, 4 go to the inset of
        // 2 that paint leaves on each side.
        const int extra = drawn - QFontMetrics(option.font).horizontalAdvance(text);
        size.setWidth(size.width() + std::max(0, extra) + 8);
        return size;
    }
};

// The bytes a UTF-16 unit (or the pair starting at it) takes in a file of
// the given encoding kind; pair is set when the unit starts a surrogate pair.
int EncodedBytes(QStringView text, qsizetype i, int kind, bool& pair)
{
    pair = false;
    // A surrogate pair needs no flag here: its two units are counted one after the other, 2 bytes
    // each, which makes the 4 bytes it takes in the file.
    if (kind == ekUTF16LE || kind == ekUTF16BE)
        return 2;
    if (kind != ekUTF8)
        return 1; // a code page holds one byte per character
    const char16_t unit = text[i].unicode();
    if (unit < 0x80)
        return 1;
    if (unit < 0x800)
        return 2;
    // The bounds test comes before the look at the next unit, so a high surrogate at the very end
    // of the text counts as a lone one.
    if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
        pair = true;
        return 4;
    }
    return 3; // a lone surrogate is written as U+FFFD
}

} // namespace

// Cuts a line into plain and marked runs, ignoring case whatever the options of the search were.
// For "foo bar foo" and "foo" it gives "foo" marked, " bar " plain and "foo" marked, with no empty
// run before, between or after.
QList<TTextSegment> HitSegments(const QString& line, const QString& searchText)
{
    QList<TTextSegment> segments;
    qsizetype from = 0;
    // An empty search text would be found at every position without moving on, and the loop would
    // never end.
    if (!searchText.isEmpty()) {
        for (;;) {
            const qsizetype at = line.indexOf(searchText, from, Qt::CaseInsensitive);
            if (at < 0)
                break;
            if (at > from)
                segments.append({line.mid(from, at - from), false});
            segments.append({searchText, true});
            // The next look starts behind the match, so overlapping matches are not marked: "aa"
            // in "aaa" gives one marked run and a plain "a".
            from = at + searchText.size();
        }
    }
    if (from < line.size())
        segments.append({line.mid(from), false});
    return segments;
}

// Turns a byte offset in the file into an index in UTF-16 units in the editor's text, by adding up
// from the start what each character takes in the file's encoding. In UTF-8 with a byte-order
// mark, offset 6 in "aéb" leaves 3 bytes after the mark; "a" takes 1 and "é" 2, so the result is
// index 2, the "b". The time grows with the offset.
qsizetype CharIndexOfByteOffset(const TBrnCustomMemo& editor, qint64 offset)
{
    const int kind = editor.EncodingKind;
    qint64 mark = 0;
    if (kind == ekUTF16LE || kind == ekUTF16BE)
        mark = 2;
    else if (kind == ekUTF8 && editor.Utf8BOM)
        mark = 3;
    // Offsets count from the start of the file, mark included, but the mark is not part of the
    // editor's text. An offset inside or right behind the mark gives index 0.
    const qint64 wanted = offset - mark;
    if (wanted <= 0)
        return 0;

    const TPlusDocument& document = editor.Memo().Document();
    const QStringView lineBreak = document.LineBreakText();
    qint64 bytes = 0;
    qsizetype index = 0;
    const qsizetype paragraphs = document.ParagraphCount();
    for (qsizetype par = 0; par < paragraphs; ++par) {
        // Part 0 is the paragraph's text, part 1 the line break behind it. The paragraphs' text is
        // taken without breaks, so these have to be counted separately, and there is none after
        // the last paragraph.
        for (int part = 0; part < 2; ++part) {
            const QStringView text = part == 0 ? document.ParagraphView(par) : lineBreak;
            if (part == 1 && par + 1 >= paragraphs)
                break;
            for (qsizetype i = 0; i < text.size(); ++i) {
                // Tested before a character is counted, so an offset at the start of a character
                // gives that character; one in the middle of its bytes gives the next.
                if (bytes >= wanted)
                    return index;
                bool pair = false;
                bytes += EncodedBytes(text, i, kind, pair);
                ++index;
                // Both halves were counted as 4 bytes at once, so the second is skipped, while the
                // index still moves by two units.
                if (pair) {
                    ++i;
                    ++index;
                }
            }
        }
    }
    return index; // past the text: its end
}

// ---------------------------------------------------------------------------

TSearchResultFrame::TSearchResultFrame(ISearchHost& host, QWidget* parent) : QWidget(parent), m_host(&host)
{
    setObjectName(QStringLiteral("SearchResultFrame"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ResultTreeView = new QTreeWidget(this);
    ResultTreeView->setObjectName(QStringLiteral("ResultTreeView"));
    ResultTreeView->setFrameShape(QFrame::NoFrame);
    ResultTreeView->setHeaderHidden(true);
    ResultTreeView->setColumnCount(1);
    ResultTreeView->setIndentation(kIndent);
    // The view may take one row's height for all, because the delegate's height depends on the
    // fonts and not on the row's text.
    ResultTreeView->setUniformRowHeights(true);
    ResultTreeView->setItemDelegate(new TSegmentDelegate(ResultTreeView));
    // The column keeps the width Widen gives it. Were it stretched to the view, long lines would
    // be cut instead of scrolled to.
    ResultTreeView->header()->setSectionResizeMode(QHeaderView::Interactive);
    ResultTreeView->header()->setStretchLastSection(false);
    // Unfocused, the selection stays visible in silver.
    QPalette palette = ResultTreeView->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0xC0, 0xC0, 0xC0));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    ResultTreeView->setPalette(palette);
    // Mouse events of a scrolling view arrive at its viewport, not at the tree widget itself.
    ResultTreeView->viewport()->installEventFilter(this);
    layout->addWidget(ResultTreeView);
}

TSearchResultFrame::~TSearchResultFrame() = default;

// Notes the clicked node before the tree handles the event. The event is passed on and not
// swallowed, so selecting and expanding go on as usual.
bool TSearchResultFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ResultTreeView->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            ResultTreeViewMouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            // A double click away from every node opens nothing, whatever
            // node was clicked before.
            const QPoint position = static_cast<QMouseEvent*>(event)->position().toPoint();
            if (ResultTreeView->itemAt(position)) {
                ResultTreeViewMouseDown(position);
                ResultTreeViewDblClick();
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Returns the record of a hit row, and nothing for a null item, a file node or a node without a
// record. The file test comes first because a file node holds its first hit's record too.
std::optional<TSearchResults> TSearchResultFrame::HitOf(const QTreeWidgetItem* item)
{
    if (!item || item->data(0, kFileNodeRole).toBool())
        return std::nullopt;
    const QVariant data = item->data(0, kHitRole);
    if (!data.isValid())
        return std::nullopt;
    return data.value<TSearchResults>();
}

bool TSearchResultFrame::IsFileNode(const QTreeWidgetItem* item)
{
    return item && item->data(0, kFileNodeRole).toBool();
}

// Batches may nest: the rows go into the tree when the outermost EndUpdate brings the count back
// to 0.
void TSearchResultFrame::BeginUpdate()
{
    ++m_updating;
}

void TSearchResultFrame::EndUpdate()
{
    // An EndUpdate without its BeginUpdate is ignored; a count below 0 would keep later batches
    // from being flushed at their end.
    if (m_updating > 0 && --m_updating == 0)
        FlushHits();
}

// Moves the held rows under the current file node. It may also run in the middle of a batch, as
// AddFile and ExpandCurrentFile do; the batch stays open and collects anew.
void TSearchResultFrame::FlushHits()
{
    if (m_pendingHits.isEmpty())
        return;
    QTreeWidgetItem* widest = std::exchange(m_pendingWidest, nullptr);
    if (CurrentFileNode) {
        CurrentFileNode->addChildren(m_pendingHits);
        // Measured only after the insertion, since Widen needs the node's parents and its index in
        // the tree.
        if (widest)
            Widen(widest);
    } else {
        // Held rows have no parent yet, so nobody else would delete them.
        qDeleteAll(m_pendingHits);
    }
    m_pendingHits.clear();
    m_pendingWidestLength = -1;
}

// Starts a new file node unless the name is that of the current one. Only the current name is
// compared, so a file that comes back after another one gets a second node.
void TSearchResultFrame::AddFile(const QString& fileName)
{
    if (CurrentFileNode && fileName == CurrentFileName)
        return;
    // The rows held so far belong to the previous file and have to go in before CurrentFileNode
    // changes.
    FlushHits();
    // Forgets the last hit, or a first hit with the same offset and line text in the new file
    // would be dropped as a repeat.
    LastOffsetLow = LastOffsetHigh = -1;
    LastLineText.clear();
    CurrentFileName = fileName;
    auto* node = new QTreeWidgetItem(ResultTreeView, QStringList{fileName});
    node->setData(0, kFileNodeRole, true);
    // One icon for every file node: fetching it each time decodes it anew.
    if (m_fileIcon.isNull())
        m_fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    node->setIcon(0, m_fileIcon);
    node->setToolTip(0, fileName);
    CurrentFileNode = node;
    Widen(node);
}

void TSearchResultFrame::Widen(QTreeWidgetItem* node)
{
    // Measured as the view measures a column it fits to its contents: the
    // delegate's size of the node (icon, margins, the bold name or the marked
    // runs) behind the node's indent. A sum of text widths alone came out
    // short by the margins, and the last letters of a name were cut.
    int level = ResultTreeView->rootIsDecorated() ? 1 : 0;
    for (const QTreeWidgetItem* up = node->parent(); up; up = up->parent())
        ++level;
    // A hit row under a decorated root is at level 2, so with an indent of 19 it needs 38 pixels
    // plus its own width: a row of 300 widens a column of 250 to 338. The column never shrinks
    // here; ClearResults sets it back.
    const int needed = level * ResultTreeView->indentation() +
                       ResultTreeView->sizeHintForIndex(ResultTreeView->indexFromItem(node)).width();
    if (needed > ResultTreeView->columnWidth(0))
        ResultTreeView->setColumnWidth(0, needed);
}

void TSearchResultFrame::AddHit(const QString& fileName, const QString& searchText, std::uint8_t scope,
                                std::int32_t offsetLow, std::int32_t offsetHigh, const QString& lineText,
                                std::int64_t line)
{
    // Drops a hit that repeats the one just before it in both offset halves and line text. Earlier
    // hits are not compared.
    if (offsetLow == LastOffsetLow && offsetHigh == LastOffsetHigh && lineText == LastLineText)
        return;
    // A hit needs a file node to live under.
    if (!CurrentFileNode)
        AddFile(fileName);
    LastOffsetLow = offsetLow;
    LastOffsetHigh = offsetHigh;
    LastLineText = lineText;

    TSearchResults record;
    record.FileName = fileName;
    record.SearchText = searchText;
    record.LineText = lineText;
    record.Scope = scope;
    record.OffsetLow = offsetLow;
    record.OffsetHigh = offsetHigh;
    record.Offset = record.SplitOffset();
    record.Line = line;
    const QVariant data = QVariant::fromValue(record);

    // Only the shown text loses its outer blanks; the record keeps the line as it came.
    const QString shown = lineText.trimmed();
    auto* node = new QTreeWidgetItem(QStringList{shown});
    node->setData(0, kHitRole, data);
    // The line number is measured as a run of the text: it is drawn before it.
    const QString measured = LinePrefix(data) + shown;
    if (m_updating > 0) {
        // Shaping every line costs the most: of a batch only the longest
        // is measured.
        m_pendingHits.append(node);
        // The length in characters stands for the width here, which saves measuring each row. The
        // start value of -1 lets even an empty row become the widest.
        if (measured.size() > m_pendingWidestLength) {
            m_pendingWidest = node;
            m_pendingWidestLength = measured.size();
        }
    } else {
        CurrentFileNode->addChild(node);
        Widen(node);
    }
    // The file node keeps the record of its first hit; later hits leave it alone.
    if (!CurrentFileNode->data(0, kHitRole).isValid())
        CurrentFileNode->setData(0, kHitRole, data);
}

void TSearchResultFrame::AddHit(const TSearchResults& hit)
{
    // The halves are worked out again from the whole Offset, so a caller need not have filled them
    // in.
    TSearchResults split = hit;
    split.SetOffset(hit.Offset);
    AddHit(hit.FileName, hit.SearchText, hit.Scope, split.OffsetLow, split.OffsetHigh, hit.LineText, hit.Line);
}

// Empties the tree and forgets the current file, the last hit and the clicked node, whose pointers
// would otherwise outlive their nodes. An open batch stays open, as its count is not touched.
void TSearchResultFrame::ClearResults()
{
    // Held rows are not in the tree yet, so clearing the tree would not delete them.
    qDeleteAll(m_pendingHits);
    m_pendingHits.clear();
    m_pendingWidest = nullptr;
    m_pendingWidestLength = -1;
    LastOffsetLow = LastOffsetHigh = -1;
    LastLineText.clear();
    CurrentFileName.clear();
    CurrentFileNode = nullptr;
    ClickedNode = nullptr;
    ResultTreeView->clear();
    ResultTreeView->setColumnWidth(0, 0);
}

void TSearchResultFrame::ExpandCurrentFile()
{
    // Held rows are put in first, so that the expanded node already shows them.
    FlushHits();
    if (!CurrentFileNode)
        return;
    const std::function<void(QTreeWidgetItem*)> expand = [&expand](QTreeWidgetItem* item) {
        item->setExpanded(true);
        for (int i = 0; i < item->childCount(); ++i)
            expand(item->child(i));
    };
    expand(CurrentFileNode);
}

void TSearchResultFrame::ResultTreeViewMouseDown(const QPoint& position)
{
    // A press on empty space keeps the node noted before, which is why the double click checks for
    // a node at its own position.
    if (QTreeWidgetItem* item = ResultTreeView->itemAt(position))
        ClickedNode = item;
}

// Makes the document of a hit the current page and tells whether that worked. The first page whose
// name or file path equals the hit's is taken; if there is none, the file is opened, except for
// scope 0.
bool TSearchResultFrame::OpenHitDocument(const QString& fileName, int scope)
{
    // An open document first, whatever the scope: a hit of a document that
    // was never saved carries the document's name, which no file answers to.
    const std::vector<TSearchPage> pages = m_host->AllPages();
    for (size_t i = 0; i < pages.size(); ++i) {
        const TSearchPage& page = pages[i];
        if ((page.Kind != 1 && page.Kind != 2) || !page.Main)
            continue;
        const bool named = page.Main->DefaultName == fileName;
        // The path of a document without a file is empty and must not count as a match.
        const bool filed = !page.Main->FileName.isEmpty() && page.Main->FileName == fileName;
        if (!named && !filed)
            continue;
        if (m_host->CurrentPageIndex() != int(i))
            m_host->ActivatePage(int(i));
        return true;
    }
    // The current document's hit whose document is gone: nothing else may
    // take its place.
    if (scope == 0)
        return false;
    return m_host->OpenFile(fileName) == 0;
}

void TSearchResultFrame::ResultTreeViewDblClick()
{
    const std::optional<TSearchResults> hit = HitOf(ClickedNode);
    if (!hit)
        return;
    if (!OpenHitDocument(hit->FileName, hit->Scope))
        return;
    // Read only now, because opening the hit's document may have changed the current page.
    const TSearchPage page = m_host->CurrentPage();
    if (page.Kind != 1 && page.Kind != 2)
        return;
    TBrnCustomMemo* editor = page.Active ? page.Active : page.Main;
    if (!editor)
        return;

    UnmarkLine(*editor);
    m_host->FocusEditor(editor);

    bool matchCase = false;
    bool wholeWord = false;
    // Without the search form, or without one of its boxes, the option counts as off.
    if (BrnSearchForm) {
        matchCase = BrnSearchForm->caseSensitiveBox2 && BrnSearchForm->caseSensitiveBox2->isChecked();
        wholeWord = BrnSearchForm->wholeWordBox2 && BrnSearchForm->wholeWordBox2->isChecked();
    }
    TCustomPlusMemo& memo = editor->Memo();
    const qsizetype index = CharIndexOfByteOffset(*editor, hit->SplitOffset());
    // The caret goes one unit before the hit, or stays at 0 for a hit at the very start: index 25
    // gives 24. FindTxt then gets the search text stored with the hit, not what the search form
    // holds now.
    memo.SetSelStart(std::max<qsizetype>(index - 1, 0));
    memo.FindTxt(hit->SearchText, true, matchCase, wholeWord, false);
    editor->ScrollToMiddle();
    m_host->FocusEditor(editor);
    m_host->MarkGotoLine(editor);
}

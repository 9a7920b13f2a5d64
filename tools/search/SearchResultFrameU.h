#pragma once
// The results tree of search in files: one node per file, one child per hit
// showing the hit's line number and its line with the searched text marked.
// A double click on a hit brings its document to the front and selects it.
//
// The marks are drawn from the raw line by the item delegate; no markup is
// ever built, so a line or a file name holding "<", "&" or an entity-like
// text is shown exactly as it is, and a search text such as "amp" marks only
// what the line really holds.

#include "core/constants/BrnConstU.h"

#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class ISearchHost;
class QTreeWidget;
class QTreeWidgetItem;
class TBrnCustomMemo;

// A run of a hit line: marked runs are an occurrence of the search text,
// given in the search text's own case.
struct TTextSegment {
    QString Text;
    bool Marked = false;

    bool operator==(const TTextSegment&) const = default;
};

// The line cut at every case-insensitive occurrence of searchText. An empty
// search text, or one that does not occur literally (a template with
// wildcards or operators), leaves the line in one unmarked run.
QList<TTextSegment> HitSegments(const QString& line, const QString& searchText);

// The caret position (UTF-16 units) of a byte offset into the document's
// file as its encoding stores it, the byte-order mark included: the first
// position whose preceding text takes at least offset bytes.
qsizetype CharIndexOfByteOffset(const TBrnCustomMemo& editor, qint64 offset);

class TSearchResultFrame : public QWidget
{
    Q_OBJECT

public:
    explicit TSearchResultFrame(ISearchHost& host, QWidget* parent = nullptr);
    ~TSearchResultFrame() override;

    QTreeWidget* ResultTreeView = nullptr;

    // The last hit added, so that the same hit arriving twice in a row is
    // shown once; -1 in both halves after a new file or a clear.
    std::int32_t LastOffsetLow = -1;
    std::int32_t LastOffsetHigh = -1;
    QString CurrentFileName;
    QString LastLineText;
    QTreeWidgetItem* CurrentFileNode = nullptr;
    QTreeWidgetItem* ClickedNode = nullptr;

    // A top-level node for the file; a repeat of the current file is ignored.
    void AddFile(const QString& fileName);
    // A hit under the current file's node; line is its 1-based line, shown
    // before its text (0: not known, nothing shown).
    void AddHit(const QString& fileName, const QString& searchText, std::uint8_t scope, std::int32_t offsetLow,
                std::int32_t offsetHigh, const QString& lineText, std::int64_t line = 0);
    void AddHit(const TSearchResults& hit);
    void ClearResults();
    void ExpandCurrentFile();
    // Between the two, hits of the current file are gathered and join the
    // tree together at the end (or at the next file): one insertion per file
    // instead of one per hit, for long result lists arriving in batches.
    void BeginUpdate();
    void EndUpdate();

    // Brings the document of a hit to the front: an open document by its
    // name or its file first, else (for the scopes other than the current
    // document) the open-file command. False when neither worked.
    bool OpenHitDocument(const QString& fileName, int scope);

    // The mouse-down on the tree (viewport position) and the double click.
    void ResultTreeViewMouseDown(const QPoint& position);
    void ResultTreeViewDblClick();

    // The record of a hit node, none for a file node.
    static std::optional<TSearchResults> HitOf(const QTreeWidgetItem* item);
    static bool IsFileNode(const QTreeWidgetItem* item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Widens the column for a new row. Measuring every row again on each
    // insert (what resizing to contents does) would make a long result
    // list quadratic.
    void Widen(QTreeWidgetItem* node);
    void FlushHits();
    int m_updating = 0;
    QList<QTreeWidgetItem*> m_pendingHits;
    QIcon m_fileIcon;
    // The longest line of the hits gathered, the one a batch measures.
    QTreeWidgetItem* m_pendingWidest = nullptr;
    qsizetype m_pendingWidestLength = -1;

    ISearchHost* m_host;
};

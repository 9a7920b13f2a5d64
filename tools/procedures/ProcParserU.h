#pragma once

// The procedure list: the routines of a Pascal, C/C++ or C# document, found
// by a scan of its text, shown in the procedure bar's list in line order and
// narrowed by the search box's text.

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

struct TProcInfo
{
    int Line = 0; // 1-based
    QString Header;
    QString DisplayName;
    QString KindText;
    QString ClassName;
    QString ParamText;
    QString ReturnType;
    QString ProcName;
    int State = 0; // C-like: 0 method, 1 free routine, 2 constructor, 3 destructor
};

class EProcParserError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// 0 Pascal, 1 C/C++, 2 C#, 3 Java, 4 Basic, 5 PHP, 6 JavaScript, 7 VB,
// 8 SQL, 9 HTML; ext upper-cased with its dot. Others count as Pascal.
int ProcLanguage(const QString& upperExt);

// The routines of a text, in the order found. Throws EProcParserError for a
// Pascal unit without "implementation".
std::vector<TProcInfo> ScanProcedures(const QString& text, const QString& upperExt);
// The picture of the list's first column.
int ProcPicture(const TProcInfo& info, int language);
// What the search text is looked for in: the bare routine name.
QString ProcMatchText(const TProcInfo& info, int language);

// The list box, as the parser fills and reads it.
class IProcListView
{
public:
    virtual ~IProcListView() = default;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void ClearRows() = 0;
    // entry: the index of the routine in the parser's entries, -1 for an empty row.
    virtual void AddRow(int entry, int picture, const QString& name, const QString& kind, const QString& line) = 0;
    virtual int RowCount() const = 0;
    // The entry of the selected row; -1 when none is selected or it carries none.
    virtual int SelectedEntry() const = 0;
    virtual bool HasSelection() const = 0;
    virtual void SelectRow(int row) = 0;
    // The search box's text ("Search..." or empty: no filter).
    virtual QString SearchText() const = 0;
};

// One scan of a document.
class TProcParser
{
public:
    // text: the document's paragraphs joined by line breaks; ext: its
    // upper-cased extension with the dot ("." + the upper-cased class when
    // it has no file name). Scans, then fills the view through the worker.
    TProcParser(const QString& text, const QString& upperExt, IProcListView* view,
                std::atomic<bool>* abortFlag = nullptr);
    ~TProcParser();
    TProcParser(const TProcParser&) = delete;
    TProcParser& operator=(const TProcParser&) = delete;

    void Parse(const QString& text);
    // The worker's filling; false when it timed out (the view unchanged).
    bool RunFilter();
    // The same filling on this thread, ending with one empty row.
    void FillProcBox();
    // The line (1-based) of the selected routine, selecting the first row
    // when none is; 0 when the selection carries no routine.
    int GotoSelectedProc();

    const std::vector<TProcInfo>& Entries() const { return m_entries; }
    // Entry indexes in the order a sort by SortColumn (1 name, 3 line) gives.
    std::vector<int> Sorted(int sortColumn) const;
    // Entry indexes in line order that the filter keeps.
    static std::vector<int> Filter(const std::vector<TProcInfo>& entries, int language, bool matchAll,
                                   const QString& filterText, const std::atomic<bool>* abortFlag);

    int Language = 0;
    int SortColumn = 1;
    QString Extension;

    static bool HasFilter(const QString& searchText);

private:
    void AddRows(const std::vector<int>& found);

    IProcListView* m_view;
    std::atomic<bool>* m_abort;
    std::vector<TProcInfo> m_entries;
    // Cleared when the parser goes: a wait that outlived it touches nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

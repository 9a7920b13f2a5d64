/*
 * Keeps bookmarks in an INI file with a section per document path and a key per bookmark number,
 * the value being "line:position:column:date;text". Storing reads places from an editor's gutter,
 * formats them with ValueFor, changes the INI file in memory, refreshes the panel's tree and then
 * writes to disk; RestoreBookmarks goes the other way. The tree is built from the INI data, not
 * from the gutters, so the data must be changed before a refresh. A problem met on loading is kept
 * in m_loadProblem and blocks later writes, so an unread file is not overwritten.
 */
#include "tools/bookmarks/BookMarkHandlerU.h"

#include "core/log/BrnLoggerU.h"
#include "core/routines/BrnRoutines.h"
#include "core/settings/BrnMemoPrefsU.h"
#include "core/text/DateTimeFormat.h"
#include "editor/BrnCustomMemo.h"
#include "editor/BrnPlusGutter.h"
#include "editor/EditorPartMakers.h"
#include "platform/ini/IniFiles.h"
#include "platform/memo/PlusMemo.h"
#include "platform/ui/Dialogs.h"
#include "tools/bookmarks/BookMarkFrame.h"

#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QTreeWidget>

#include <array>
#include <optional>
#include <stdexcept>
#include <utility>

// Set by the first handler constructed while it is null, and cleared when that same handler is
// destroyed.
TBookMarkHandler* BookMarkHandler = nullptr;

namespace {

const QString kClassName = QStringLiteral("TBookMarkHandler");
const QString kParseError = QStringLiteral("Bookmark Parse ERROR!");
const QString kQueryCaption = QStringLiteral("Bookmark Query!");
const QString kDeleteQuestion = QStringLiteral("Are you sure you want to delete all the bookmarks for: \n\r%1");
// Marks a file node in ImageRole; bookmark nodes carry their own number there.
constexpr int kFileImage = 10;

void LogBookmarkError(const QString& method, const std::exception& error)
{
    if (BrnLogger)
        BrnLogger->LogError(QString::fromLocal8Bit(error.what()), QStringLiteral("Exception"), kClassName, method);
}

// QStringView::toInt, without its conversion for the plain digits of a
// stored bookmark.
int StoredNumber(QStringView text, bool* ok)
{
    // Nine digits at most, so the sum below cannot overflow: 999999999 still fits in 32 bits.
    // Longer texts, signs and blanks go to toInt, which also reports failure.
    if (text.size() > 9 || text.isEmpty())
        return text.toInt(ok);
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return text.toInt(ok);
        value = value * 10 + (c.unicode() - u'0');
    }
    *ok = true;
    return value;
}

// One field ended by sep: -1 when the text holds no sep (and the parse stops),
// else the number before it (empty: -1, the parse goes on); false stops.
bool TakeField(QStringView& rest, QChar sep, qint64& field)
{
    const qsizetype at = rest.indexOf(sep);
    if (at < 0)
        return false;
    const QStringView part = rest.first(at);
    // An empty field keeps the default that the caller put there.
    if (!part.isEmpty()) {
        bool ok = false;
        const int value = StoredNumber(part, &ok); // read as 32 bits, carried as 64
        // On failure rest is not moved on, so the unreadable part stays in what the caller takes
        // as text.
        if (!ok) {
            field = -1;
            return false;
        }
        field = value;
    }
    // Steps over the separator, so the next field starts right behind it.
    rest = rest.sliced(at + 1);
    return true;
}

// A stored value split, its line text left where it lies.
struct TBookmarkFields
{
    qint64 Line = -1;
    qint64 Position = -1;
    qint64 Column = -1;
    qint64 Date = -1;
    // Points into the string that was split and is valid only as long as that string lives.
    // ParseBookmarkFields makes a copy for callers that keep it.
    QStringView Text;
};

TBookmarkFields SplitBookmarkValue(QStringView rest)
{
    TBookmarkFields fields;
    for (qint64* field : {&fields.Line, &fields.Position, &fields.Column}) {
        if (!TakeField(rest, u':', *field)) {
            fields.Text = rest;
            return fields;
        }
    }
    TakeField(rest, u';', fields.Date);
    fields.Text = rest;
    return fields;
}

QString MakeNodeText(qint64 line, QStringView text)
{
    // Stored lines count from 0 and shown lines from 1, so a stored 41 reads "Line No. 42:  ".
    const QString number = QString::number(line + 1);
    QString node;
    // 12 is the length of the two fixed pieces, 9 and 3 characters, so the text is built with one
    // allocation.
    node.reserve(12 + number.size() + text.size());
    node.append(QLatin1String("Line No. ")).append(number).append(QLatin1String(":  ")).append(text);
    return node;
}

// A node of the tree that answers for its text, picture and place itself:
// the whole bookmark file makes tens of thousands of nodes, and data set
// role by role took most of the time of filling the tree.
class TBookmarkTreeItem : public QTreeWidgetItem
{
public:
    // File nodes pass no position, and PositionRole then answers with an invalid QVariant.
    TBookmarkTreeItem(QString text, int image, std::optional<qint64> position = std::nullopt)
        : QTreeWidgetItem(UserType), m_text(std::move(text)), m_image(image), m_position(position)
    {
    }

    QVariant data(int column, int role) const override
    {
        if (column == 0) {
            switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
                return m_text;
            case Qt::DecorationRole:
                return BookmarkImage(m_image);
            case TBookmarker::ImageRole:
                return m_image;
            case TBookmarker::PositionRole:
                return m_position ? QVariant(*m_position) : QVariant();
            default:
                break;
            }
        }
        // Other columns and roles fall back to the storage of the base class.
        return QTreeWidgetItem::data(column, role);
    }

    // The counterpart of data(): what data() answers from a member must be stored in that member,
    // or a change would not be seen. QTreeWidgetItem::setText arrives here as DisplayRole. The
    // image has no branch, so the number given at construction stays the one that data() reports.
    void setData(int column, int role, const QVariant& value) override
    {
        if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) {
            m_text = value.toString();
            // The base class would announce the change itself; without this call the view would
            // keep showing the old text.
            emitDataChanged();
            return;
        }
        if (column == 0 && role == TBookmarker::PositionRole) {
            m_position = value.isValid() ? std::optional<qint64>(value.toLongLong()) : std::nullopt;
            // Nothing on screen depends on the position, so no change is announced.
            return;
        }
        QTreeWidgetItem::setData(column, role, value);
    }

private:
    QString m_text;
    int m_image;
    std::optional<qint64> m_position;
};

// The display line of an offset and the offset within that line.
std::pair<qint64, qint64> LineAndColumn(const TCustomPlusMemo& memo, qint64 position)
{
    // If the display line starts at offset 100, position 107 gives that line and column 7.
    const TPlusPos pos = memo.Document().PositionOf(position);
    const qsizetype line = memo.LineOfPos(pos);
    return {line, position - memo.LineStart(line)};
}

// The names of sections are file paths, compared exactly.
TIniOptions BookmarkIniOptions()
{
    TIniOptions options;
    // Two paths that differ only in case are different sections, in line with the exact
    // comparisons made on the tree's file names.
    options.CaseSensitiveSections = true;
    return options;
}

} // namespace

// ---------------------------------------------------------------------------
// Values

TBookmarkValue ParseBookmarkFields(QStringView value)
{
    const TBookmarkFields fields = SplitBookmarkValue(value);
    return {fields.Line, fields.Position, fields.Column, fields.Date, fields.Text.toString()};
}

TBookmarkValue ParseBookmarkValue(const QString& keyValueLine)
{
    // Cuts at the first '=', so "3=4:120:2:7;a=b" keeps "a=b" as its text. Without any '=' indexOf
    // gives -1, the cut is at 0 and the whole string is parsed.
    return ParseBookmarkFields(QStringView(keyValueLine).sliced(keyValueLine.indexOf(u'=') + 1));
}

QString FormatBookmarkValue(qint64 line, qint64 position, qint64 column, const QDateTime& when, QString lineText)
{
    // Style codes belong to the editor's markup, not to the readable line that the tree shows.
    StripStyleCodes(lineText);
    // A line of the file holds one value: a break in the text would start a
    // new entry, and a NUL would make the file read as binary.
    lineText.replace(u'\r', u' ').replace(u'\n', u' ').replace(QChar(0), u' ');
    // Blanks at the end are not part of a value once read back, so the file
    // refuses them: a bookmark on a line ending in blanks would not be kept.
    while (!lineText.isEmpty() && lineText.back().unicode() <= u' ')
        lineText.chop(1);
    // The last call passes date and text together. With one arg call each, a "%5" inside a value
    // already inserted would be taken for a placeholder; this way a line of source containing "%1"
    // is stored unchanged.
    return QStringLiteral("%1:%2:%3:%4;%5")
        .arg(line)
        .arg(position)
        .arg(column)
        .arg(FormatDateTime(when, OvDateTimeFormat::BookmarkDate), lineText);
}

QString BookmarkNodeText(const TBookmarkValue& value)
{
    return MakeNodeText(value.Line, value.Text);
}

QIcon BookmarkImage(int index)
{
    // Made once: a tree of the whole bookmark file holds tens of thousands of items.
    static const std::array<QIcon, TCustomPlusGutter::kBookmarkCount + 1> icons = [] {
        std::array<QIcon, TCustomPlusGutter::kBookmarkCount + 1> made;
        for (int n = 0; n < TCustomPlusGutter::kBookmarkCount; ++n)
            made[size_t(n)] = QIcon(TCustomPlusGutter::BookmarkImage(n));
        // Asks the application's style, so the first call needs a living QApplication. The array
        // is not remade later.
        made[TCustomPlusGutter::kBookmarkCount] = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
        return made;
    }();
    if (index >= 0 && index < TCustomPlusGutter::kBookmarkCount)
        return icons[size_t(index)];
    // Any index that is no bookmark number gets the file icon, both the 10 of a file node and the
    // -1 of an unreadable key.
    return icons[TCustomPlusGutter::kBookmarkCount];
}

// ---------------------------------------------------------------------------
// Life

TBookMarkHandler::TBookMarkHandler(TBookmarkServices services)
    : TBookMarkHandler(GetAppDataFolder() + QStringLiteral("System/BookMarks.ini"), std::move(services))
{
}

TBookMarkHandler::TBookMarkHandler(const QString& fileName, TBookmarkServices services)
    : m_services(std::move(services)), m_fileName(fileName)
{
    LoadIni(fileName);
    // A later handler does not take the place of the one already registered.
    if (!BookMarkHandler)
        BookMarkHandler = this;
}

TBookMarkHandler::~TBookMarkHandler()
{
    if (BookMarkHandler == this)
        BookMarkHandler = nullptr;
}

void TBookMarkHandler::LoadIni(const QString& fileName)
{
    // Replaces the whole INI object, so pointers or references to the old one end here. The load
    // error is copied at once, because LastError is also used for later writes, and the flag is
    // reset so that a new problem is reported again.
    m_ini = std::make_unique<TMemIniFile>(fileName, BookmarkIniOptions());
    m_loadProblem = m_ini->LastError();
    m_loadProblemShown = false;
}

void TBookMarkHandler::ReloadIniFile()
{
    LoadIni(m_fileName);
}

void TBookMarkHandler::ReleaseIniFile()
{
    // An INI object without a file name keeps m_ini non-null for the methods that use it
    // unchecked. The problem text makes Write and UpdateFile refuse, and marking it as shown keeps
    // them from raising a message. ReloadIniFile brings the handler back.
    m_ini = std::make_unique<TMemIniFile>(QString(), BookmarkIniOptions());
    m_loadProblem = QStringLiteral("The bookmark file has been released.");
    m_loadProblemShown = true;
}

void TBookMarkHandler::SetPanel(TBookmarker* panel)
{
    m_panel = panel;
    // A new panel's tree has not been filled from here. Resetting the scope makes the next store
    // do a full fill instead of replacing one node in a tree that lacks the others.
    m_filledScope = -1;
}

void TBookMarkHandler::SetActiveMemo(TBrnCustomMemo* editor)
{
    // Both fields change together, so passing null clears the editor and its memo alike.
    m_active = editor;
    m_activeAlive = editor ? &editor->Memo() : nullptr;
}

void TBookMarkHandler::ReportProblem(const QString& text)
{
    if (BrnLogger)
        BrnLogger->LogError(text, QStringLiteral("EInOutError"), kClassName, QStringLiteral("UpdateFile"));
    ShowMessageDlg(text, mtError, mbOK);
}

bool TBookMarkHandler::UpdateFile()
{
    // Returns true only when the file was written. A load problem is reported once, a failed write
    // each time it happens.
    if (!m_loadProblem.isEmpty()) {
        // A file that could not be read is left as it is; say so once.
        if (!m_loadProblemShown) {
            m_loadProblemShown = true;
            ReportProblem(QStringLiteral("The bookmarks are not saved: %1").arg(m_loadProblem));
        }
        return false;
    }
    if (m_ini->UpdateFile())
        return true;
    ReportProblem(QStringLiteral("The bookmarks could not be saved: %1").arg(m_ini->LastError()));
    return false;
}

bool TBookMarkHandler::Write(const QString& section, const QString& key, const QString& value)
{
    // Refuses silently here; the UpdateFile call that follows a store reports the load problem.
    if (!m_loadProblem.isEmpty())
        return false;
    if (m_ini->WriteString(section, key, value))
        return true;
    // The INI file refuses names it cannot hold in a line (a file name with a
    // line break, say): the bookmark stays in the gutter for this run only.
    // The store that met it reports it once.
    if (m_refused.isEmpty())
        m_refused = QStringLiteral("The bookmarks of %1 could not be stored: %2").arg(section, m_ini->LastError());
    return false;
}

// ---------------------------------------------------------------------------
// Store and restore

QString TBookMarkHandler::ValueFor(TBrnCustomMemo& editor, qint64 position) const
{
    // The line number counts display lines, while the text is that of the whole paragraph. In a
    // wrapped paragraph a bookmark on the second display line therefore still carries the
    // paragraph's full text.
    const TCustomPlusMemo& memo = editor.Memo();
    const auto [line, column] = LineAndColumn(memo, position);
    // The clock can be supplied through the services; without one the system time is used.
    const QDateTime now = m_services.Now ? m_services.Now() : QDateTime::currentDateTime();
    const TPlusPos pos = memo.Document().PositionOf(position);
    return FormatBookmarkValue(line, position, column, now, memo.Paragraph(pos.Par));
}

void TBookMarkHandler::StoreBookmark(TBrnCustomMemo& editor, int index, int, int position, int, bool rewriteAll)
{
    // Bookmarks are filed under the document's name, so a document without one has no place to
    // store them.
    const QString section = editor.FileName;
    if (section.isEmpty())
        return;
    // With rewriteAll the section is made again from the gutter, and index names the bookmark to
    // leave out, even while the gutter still reports it as set. With 1, 2 and 5 set and index 2,
    // key 2 is deleted while 1 and 5 are written with their present places. Otherwise only the key
    // of index is written, from position.
    if (rewriteAll) {
        TBrnCustomPlusGutter* gutter = GutterOf(editor);
        bool written = false;
        for (int k = 0; k < TCustomPlusGutter::kBookmarkCount; ++k) {
            const QString key = QString::number(k);
            if (!gutter || !gutter->IsBookmarkSet(k) || k == index) {
                m_ini->DeleteKey(section, key);
            } else {
                Write(section, key, ValueFor(editor, gutter->BookmarkPosition(k)));
                written = true;
            }
        }
        // No bookmark is left, so the section goes too and the file is no longer listed.
        if (!written)
            m_ini->EraseSection(section);
    } else {
        // A position equal to the text length is valid: it is the place behind the last character.
        if (position < 0 || position > editor.Memo().TextLength())
            return;
        Write(section, QString::number(index), ValueFor(editor, position));
    }
    if (!m_refused.isEmpty()) {
        // Emptied before the message is shown, so the next store starts without an old refusal.
        const QString refused = std::exchange(m_refused, QString());
        ReportProblem(refused);
    }
    // The refresh comes before the write because building a node may erase an empty section, and
    // UpdateFile then saves that as well.
    RefreshAfterStore(section);
    ExpandOnly(section);
    UpdateFile();
}

// Brings the stored values in line with where edits have moved the bookmarks, and touches the file
// only if something differs. Bookmarks no longer set in the gutter lose their key.
void TBookMarkHandler::StoreMovedBookmarks(TBrnCustomMemo& editor)
{
    const QString section = editor.FileName;
    TBrnCustomPlusGutter* gutter = GutterOf(editor);
    if (section.isEmpty() || !gutter || !m_loadProblem.isEmpty())
        return;
    bool changed = false;
    for (int k = 0; k < TCustomPlusGutter::kBookmarkCount; ++k) {
        const QString key = QString::number(k);
        const bool stored = m_ini->ValueExists(section, key);
        if (!gutter->IsBookmarkSet(k)) {
            if (stored)
                changed |= m_ini->DeleteKey(section, key);
            continue;
        }
        const QString value = ValueFor(editor, gutter->BookmarkPosition(k));
        if (stored) {
            const TBookmarkValue now = ParseBookmarkFields(value);
            const TBookmarkValue before = ParseBookmarkFields(m_ini->ReadString(section, key, QString()));
            if (now.Line == before.Line && now.Position == before.Position && now.Column == before.Column &&
                now.Text == before.Text)
                continue;
        }
        // The compound assignment does not short-circuit: Write runs even when an earlier bookmark
        // has already set changed.
        changed |= Write(section, key, value);
    }
    if (!m_refused.isEmpty()) {
        const QString refused = std::exchange(m_refused, QString());
        ReportProblem(refused);
    }
    if (!changed)
        return;
    // Deleting the last key leaves an empty section behind; it is removed so that scope 2 does not
    // list it.
    QStringList keys;
    m_ini->ReadSection(section, keys);
    if (keys.isEmpty())
        m_ini->EraseSection(section);
    RefreshAfterStore(section);
    UpdateFile();
}

void TBookMarkHandler::RestoreBookmarks(const QString& fileName, TBrnCustomPlusGutter* gutter)
{
    const std::vector<TIniEntry> entries = m_ini->ReadSectionEntries(fileName);
    if (entries.empty()) {
        // Removed in memory only; the next UpdateFile carries it to disk.
        m_ini->EraseSection(fileName);
        return;
    }
    if (!gutter || !gutter->PlusMemo())
        return;
    int counted = 0;
    std::array<bool, TCustomPlusGutter::kBookmarkCount> done{};
    for (const TIniEntry& entry : entries) {
        bool isNumber = false;
        const int number = entry.Key.toInt(&isNumber);
        // A key that is no number ends the whole restore with an exception for the caller, whereas
        // a number out of range is skipped. Bookmarks restored before it stay set.
        if (!isNumber)
            throw std::runtime_error(QStringLiteral("'%1' is not a valid integer value").arg(entry.Key).toStdString());
        if (number < 0 || number >= TCustomPlusGutter::kBookmarkCount)
            continue;
        // Counts before the duplicate check, so the gutter is also shown when its bookmarks were
        // set already.
        ++counted;
        // A number given twice, or set already, is not toggled again: that
        // would remove it.
        if (done[size_t(number)] || gutter->IsBookmarkSet(number))
            continue;
        done[size_t(number)] = true;
        const TBookmarkValue value = ParseBookmarkFields(entry.Value);
        // Restored bookmarks are not stored back: the adding event is off
        // meanwhile, and comes back on every path.
        TBrnBookmarkAddingEvent adding = std::move(gutter->OnBookmarkAdding);
        // Moving from the event does not guarantee that it is left empty, so it is cleared
        // explicitly.
        gutter->OnBookmarkAdding = nullptr;
        try {
            const qint64 length = gutter->PlusMemo()->TextLength();
            // A place outside the text (the file changed on disk) is no place:
            // it must not land at the end of the text.
            if (value.Line < 0 || value.Position < 0 || value.Position > length || value.Column < 0)
                throw std::out_of_range("the bookmark lies outside the text");
            gutter->ToggleBookmark(value.Line, value.Position, number, value.Column);
            gutter->OnBookmarkAdding = std::move(adding);
        } catch (const std::exception&) {
            gutter->OnBookmarkAdding = std::move(adding);
            // The loop goes on, so one bad entry does not cost the remaining bookmarks.
            ShowMessageDlg(kParseError, mtError, mbOK);
        }
    }
    if (counted > 0 && m_services.ShowGutter)
        m_services.ShowGutter();
}

void TBookMarkHandler::ClearBookmarks(TBrnCustomMemo* editor)
{
    // Null is accepted, so the result of OpenEditorOf can be passed on unchecked. This method does
    // not touch the INI file itself.
    if (!editor)
        return;
    if (TBrnCustomPlusGutter* gutter = GutterOf(*editor))
        gutter->ClearBookmarks();
}

// ---------------------------------------------------------------------------
// The gutter's menu

void TBookMarkHandler::BuildBookmarkMenu(TBrnCustomMemo* editor, QMenu* popup, std::function<void()> onShowLineNumbers,
                                         std::function<void()> onShowParagraphNumbers)
{
    // Done even when there is no popup, because OnBookMarkClick later asks for the active editor.
    SetActiveMemo(editor);
    if (!popup)
        return;
    TBrnCustomPlusGutter* gutter = editor ? GutterOf(*editor) : nullptr;
    popup->clear();
    // clear() removes the actions but not the action groups, which are children of the popup.
    // Without this, one more group would pile up each time the menu is built.
    for (QActionGroup* old : popup->findChildren<QActionGroup*>(QString(), Qt::FindDirectChildrenOnly))
        delete old;
    auto* group = new QActionGroup(popup);
    group->setExclusive(true);
    QAction* lineNumbers = popup->addAction(QStringLiteral("Show Line Numbers"));
    QAction* paragraphNumbers = popup->addAction(QStringLiteral("Show Paragraph Numbers"));
    for (QAction* item : {lineNumbers, paragraphNumbers}) {
        item->setCheckable(true);
        group->addAction(item);
    }
    if (gutter) {
        lineNumbers->setChecked(!gutter->ParagraphNumbers());
        paragraphNumbers->setChecked(gutter->ParagraphNumbers());
    } else {
        // Without a gutter there is no current mode to show, so neither item is checked.
        group->setExclusive(false);
    }
    if (onShowLineNumbers)
        QObject::connect(lineNumbers, &QAction::triggered, popup, [f = std::move(onShowLineNumbers)] { f(); });
    if (onShowParagraphNumbers)
        QObject::connect(paragraphNumbers, &QAction::triggered, popup,
                         [f = std::move(onShowParagraphNumbers)] { f(); });

    popup->addSeparator();
    // A missing gutter counts as 0 and returns below, which is why the loop may use gutter without
    // a check.
    const int count = gutter ? gutter->BookmarkCount() : 0;
    if (count == 0) {
        popup->addAction(QStringLiteral("[No Bookmarks]"))->setEnabled(false);
        return;
    }
    for (int n = 0; n < TCustomPlusGutter::kBookmarkCount; ++n) {
        if (!gutter->IsBookmarkSet(n))
            continue;
        QString text = gutter->BookmarkText(n);
        StripStyleCodes(text);
        QAction* item = popup->addAction(BookmarkImage(n), text);
        item->setProperty("tag", qint64(gutter->BookmarkPosition(n)));
        // OnBookMarkClick reads the number back from this property, so its name and decimal form
        // must stay the same in both places.
        item->setProperty("hint", QString::number(n));
        item->setStatusTip(QString::number(n));
        // The popup is the context object, so the connection ends with it. The handler is captured
        // as well and must live as long as the menu can be used.
        QObject::connect(item, &QAction::triggered, popup, [this, item] { OnBookMarkClick(item); });
    }
}

void TBookMarkHandler::OnBookMarkClick(QObject* sender)
{
    try {
        // The editor is the one active at the click, and just the number is passed on, so a
        // position noted when the menu was built is not relied on.
        TBrnCustomMemo* editor = ActiveMemo();
        if (!editor || !sender)
            return;
        bool ok = false;
        const int number = sender->property("hint").toString().toInt(&ok);
        if (!ok)
            return;
        // The editor's own jump: line marks, the middle of the view, the
        // position history.
        editor->OnBookMarkClick(number);
        editor->SetLineCounts();
    } catch (const std::exception& error) {
        LogBookmarkError(QStringLiteral("OnBookMarkClick"), error);
    }
}

// ---------------------------------------------------------------------------
// The tree

QStringList TBookMarkHandler::ScopeFiles(int scope) const
{
    // Scope 0 is the active document, 1 the open documents and 2 each section of the INI file. Any
    // other value gives an empty list.
    QStringList files;
    switch (scope) {
    case 0:
        if (TBrnCustomMemo* editor = ActiveMemo(); editor && !editor->FileName.isEmpty())
            files << editor->FileName;
        break;
    case 1:
        // Each file once: a split view of a document has its name too.
        if (m_services.OpenEditors)
            for (const TBookmarkEditorRef& ref : m_services.OpenEditors())
                if (ref.Editor && !ref.Editor->FileName.isEmpty() && !files.contains(ref.Editor->FileName))
                    files << ref.Editor->FileName;
        break;
    case 2:
        m_ini->ReadSections(files);
        break;
    default:
        break;
    }
    return files;
}

QTreeWidgetItem* TBookMarkHandler::MakeFileNode(const QString& section)
{
    // The section is looked up once: the file may list thousands.
    const std::vector<TIniEntry> entries = m_ini->ReadSectionEntries(section);
    // A section without entries yields no node and is dropped from memory, so callers must expect
    // null.
    if (entries.empty()) {
        m_ini->EraseSection(section);
        return nullptr;
    }
    // The caller owns the returned node until it is put into a tree.
    auto* node = new TBookmarkTreeItem(section, kFileImage);
    QList<QTreeWidgetItem*> children;
    children.reserve(qsizetype(entries.size()));
    for (const TIniEntry& entry : entries) {
        const TBookmarkFields fields = SplitBookmarkValue(entry.Value);
        bool ok = false;
        const int image = StoredNumber(entry.Key, &ok);
        // An unreadable key still gets a node, but with -1, which OpenBookmarkNode refuses.
        children << new TBookmarkTreeItem(MakeNodeText(fields.Line, fields.Text), ok ? image : -1, fields.Position);
    }
    node->addChildren(children);
    return node;
}

void TBookMarkHandler::FillBookmarkTree(int scope)
{
    // Scope 3 stands for the remembered choice in StoredScope.
    if (scope == 3)
        scope = StoredScope;
    QTreeWidget* tree = m_panel ? m_panel->BookmarkTreeView : nullptr;
    if (tree) {
        // Keeps the view from repainting between the clearing and the refill.
        tree->setUpdatesEnabled(false);
        tree->clear();
    }
    // The names are collected first, so the loop is not disturbed when MakeFileNode erases an
    // empty section.
    const QStringList files = ScopeFiles(scope);
    QList<QTreeWidgetItem*> nodes;
    nodes.reserve(files.size());
    for (const QString& file : files)
        if (QTreeWidgetItem* node = MakeFileNode(file))
            nodes << node;
    // Tells RefreshAfterStore what the tree holds; -1 means that no tree was filled.
    m_filledScope = tree ? scope : -1;
    if (!tree) {
        // No tree has taken the nodes over, so they are freed here.
        qDeleteAll(nodes);
        return;
    }
    // Added in one call, so the tree does not process thousands of separate insertions.
    tree->addTopLevelItems(nodes);
    if ((scope == 0 || scope == 1) && !nodes.isEmpty())
        nodes.first()->setExpanded(true);
    tree->setUpdatesEnabled(true);
    // Has an effect only while the panel is in use and visible, as ExpandFileNode checks that
    // itself.
    if (TBrnCustomMemo* editor = ActiveMemo(); editor && !nodes.isEmpty())
        m_panel->ExpandFileNode(editor->FileName);
}

void TBookMarkHandler::RefreshFileNode(const QString& section)
{
    // Expects a panel; RefreshAfterStore has checked for one.
    QTreeWidget* tree = m_panel->BookmarkTreeView;
    int at = -1;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(0) == section) {
            at = i;
            break;
        }
    }
    // The new node is built before the old one is removed, so if building throws, the tree keeps
    // what it had.
    QTreeWidgetItem* fresh = MakeFileNode(section);
    // Has to be read while the old node still exists.
    const bool wasExpanded = at >= 0 && tree->topLevelItem(at)->isExpanded();
    if (at >= 0)
        delete tree->takeTopLevelItem(at);
    // The section has no bookmarks left, so its node simply disappears.
    if (!fresh)
        return;
    if (at >= 0)
        tree->insertTopLevelItem(at, fresh);
    else
        tree->addTopLevelItem(fresh); // a new section comes last in the file too
    // Expansion is kept by the view, so it can be set only after the node is in the tree.
    fresh->setExpanded(wasExpanded);
}

void TBookMarkHandler::RefreshBookmarkTree(int scope)
{
    // The caller writes the file after it: every change is written, so the
    // auto-save preference has nothing left to add here.
    try {
        FillBookmarkTree(scope);
    } catch (const std::exception& error) {
        LogBookmarkError(QStringLiteral("RefreshBookmarkTree"), error);
    }
}

void TBookMarkHandler::RefreshAfterStore(const QString& section)
{
    // With the whole file listed, a change of one file's bookmarks remakes
    // only that file's node: a refill of thousands of files would make every
    // bookmark toggle slow.
    if (m_panel && StoredScope == 2 && m_filledScope == 2) {
        try {
            RefreshFileNode(section);
        } catch (const std::exception& error) {
            LogBookmarkError(QStringLiteral("RefreshBookmarkTree"), error);
        }
        return;
    }
    RefreshBookmarkTree(StoredScope);
}

void TBookMarkHandler::ExpandOnly(const QString& section)
{
    if (!m_panel)
        return;
    // Unlike the panel's ExpandFileNode this does not ask whether the panel is in use or visible,
    // so storing a bookmark opens its file's node in either case.
    QTreeWidget* tree = m_panel->BookmarkTreeView;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = tree->topLevelItem(i);
        node->setExpanded(node->text(0) == section);
    }
}

// ---------------------------------------------------------------------------
// Deleting

TBrnCustomMemo* TBookMarkHandler::OpenEditorOf(const QString& fileName) const
{
    if (!m_services.OpenEditors || fileName.isEmpty())
        return nullptr;
    // Split views share the file name but are passed over, so the result is the document's main
    // editor.
    for (const TBookmarkEditorRef& ref : m_services.OpenEditors())
        if (ref.Editor && !ref.Split && ref.Editor->FileName == fileName)
            return ref.Editor;
    return nullptr;
}

QString TBookMarkHandler::CurrentNodeText(TBrnCustomMemo& editor, int index, qint64& position) const
{
    TBrnCustomPlusGutter* gutter = GutterOf(editor);
    // An empty text is the sign for a bookmark that is not set, and position is then left
    // untouched. A set bookmark cannot give an empty text, since the line number is part of it.
    if (!gutter || !gutter->IsBookmarkSet(index))
        return {};
    position = gutter->BookmarkPosition(index);
    // Made as the stored value is, so that the node reads as it will once
    // the document is saved and the bookmark stored again.
    return BookmarkNodeText(ParseBookmarkFields(ValueFor(editor, position)));
}

void TBookMarkHandler::DeleteFileBookmarks(const QString& fileName)
{
    try {
        // A failure while clearing the gutter is logged, and the stored bookmarks are deleted all
        // the same.
        ClearBookmarks(OpenEditorOf(fileName));
    } catch (const std::exception& error) {
        LogBookmarkError(QStringLiteral("DeleteFileBookmarks"), error);
    }
    if (m_panel)
        m_panel->DeleteFileNode(fileName);
    // Gutter, tree and memory are dealt with before UpdateFile writes the result. If that write
    // fails, the user is told, but the node stays removed.
    m_ini->EraseSection(fileName);
    UpdateFile();
}

void TBookMarkHandler::DeleteSelectedFileBookmarks()
{
    if (!m_panel)
        return;
    QTreeWidgetItem* node = m_panel->SelectedNode();
    if (!node)
        return;
    // A selected bookmark stands for its whole file. The name is copied, as the node is deleted
    // along the way.
    QTreeWidgetItem* fileNode = node->parent() ? node->parent() : node;
    const QString file = fileNode->text(0);
    m_panel->BookmarkTreeView->setCurrentItem(fileNode);
    // Any result other than OK, such as closing the dialog, leaves everything as it was.
    if (ShowMessageDlg(kDeleteQuestion.arg(file), mtConfirmation, mbOK, 0, kQueryCaption) != mrOk)
        return;
    DeleteFileBookmarks(file);
}

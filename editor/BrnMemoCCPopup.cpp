/*
 * Offers completion entries beside an editor's caret and puts the chosen name into the text.
 * ShowCodeCompletion takes lines from the request or from a completion file, Fill parses them into
 * entries, and a delegate paints one row for each entry. The editor keeps the keyboard focus: its
 * key events are handed to the popup, which moves the selection, narrows the list on key-up,
 * inserts or hides. KeepOpen is shared by the mouse, resize and timer code and decides whether a
 * delayed close still happens. An editor has to be bound before keys or insertion have an effect.
 */
#include "editor/BrnMemoCCPopup.h"

#include "editor/BrnCustomMemo.h"
#include "editor/PartLog.h"

#include "core/settings/RegistryHandlerU.h"
#include "platform/codepage/CodePage.h"
#include "platform/memo/PlusMemo.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ToolTips.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHideEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QShowEvent>
#include <QStringDecoder>
#include <QSizeGrip>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <array>
#include <stdexcept>

// ---------------------------------------------------------------------------
// The completion file

namespace {

// Blanks and control characters at both ends go.
QString TrimLine(const QString& line)
{
    // The test is on the code value, so tabs and other characters up to the plain blank go, while
    // a no-break space stays. A line of nothing but blanks gives an empty string.
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && line[start].unicode() <= u' ')
        ++start;
    while (end > start && line[end - 1].unicode() <= u' ')
        --end;
    return line.mid(start, end - start);
}

// Ties the word at the head of a line to its kind. ckWord has no entry because it is what a line
// gets when no prefix matches.
struct TKindWord {
    QLatin1StringView Word;
    TCompletionKind Kind;
};

// Plain prefixes, tried in this order: "functional" reads as "function", and
// anything starting with "t" as a type.
constexpr std::array<TKindWord, 6> kKindWords{{
    {QLatin1StringView("constructor"), ckConstructor},
    {QLatin1StringView("destructor"), ckDestructor},
    {QLatin1StringView("procedure"), ckProcedure},
    {QLatin1StringView("function"), ckFunction},
    {QLatin1StringView("property"), ckProperty},
    {QLatin1StringView("t"), ckType},
}};

} // namespace

// Splits one line of a completion file into kind, name and declaration. "class function Foo(A:
// Integer): Boolean" loses "class ", matches ckFunction, and leaves the declaration "Foo(A:
// Integer): Boolean;". The "(" at 3 comes before the ":" at 5, so the name is "Foo". "property
// Count: Integer" has no "(", so its name ends at the ":" and is "Count".
std::optional<TLineObject> ParseCompletionLine(const QString& line)
{
    if (line.isEmpty())
        return std::nullopt;
    TLineObject item;
    item.Line = TrimLine(line);
    // The added semicolon guarantees an end for the name in a line without a colon: "begin"
    // becomes "begin;" and the name stops at 5. A line that already ends with one gets a second,
    // which does not matter because the first is the one found. Line keeps the text without the
    // addition.
    QString text = item.Line + u';';
    // A class method reads as the method.
    if (text.startsWith(QLatin1StringView("class"), Qt::CaseInsensitive)) {
        if (const qsizetype blank = text.indexOf(u' '); blank >= 0)
            text = text.mid(blank + 1);
    }
    item.Kind = ckWord;
    for (const TKindWord& kind : kKindWords) {
        if (text.startsWith(kind.Word, Qt::CaseInsensitive)) {
            item.Kind = kind.Kind;
            break;
        }
    }
    // Only the first blank separates the kind word: the rest belongs to the
    // declaration, blanks and all.
    QString declaration = text;
    if (item.Kind != ckWord) {
        if (const qsizetype blank = text.indexOf(u' '); blank >= 0)
            declaration = text.mid(blank + 1);
    }
    const qsizetype paren = declaration.indexOf(u'(');
    qsizetype end = declaration.indexOf(u':');
    if (end < 0)
        end = declaration.indexOf(u';'); // always there: the declaration ends with it
    // A parenthesis counts only when it stands before the end mark. In "Items: array(3)" the ":"
    // at 5 comes first, so the name is "Items" and the later "(" is ignored.
    item.Name = declaration.left(paren >= 0 && paren < end ? paren : end);
    item.Declaration = declaration;
    // The name is cut from the front of the declaration, so the search finds it there. The
    // delegate splits the text at this index to draw the name in bold.
    item.NameAt = declaration.indexOf(item.Name, 0, Qt::CaseInsensitive);
    item.Display = item.NameAt < 0 ? declaration
                                   : declaration.left(item.NameAt) + QStringLiteral("<B>%1</B>").arg(item.Name) +
                                         declaration.mid(item.NameAt + item.Name.size());
    return item;
}

// Turns the bytes of a completion file into lines. UTF-8 is tried first, and one invalid sequence
// sends the whole file through the system code page instead, so a file is never decoded half one
// way and half the other.
QStringList CompletionFileLines(const QByteArray& bytes)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    // Stateless makes a sequence cut off at the end of the file count as an error, where a
    // stateful decoder would wait for more bytes and report nothing.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Assigning to a QString is what runs the decoding; hasError() below has an answer only after
    // that.
    QString text = utf8.decode(view);
    if (utf8.hasError())
        text = TCodePage::System().Decode(view);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        // CR, LF and CR LF each count as one break, and empty lines are kept. "a\r\n\nb" gives
        // "a", "" and "b": the CR takes the first LF with it, and the second LF closes an empty
        // line.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // A break at the very end closes the last line; it opens none.
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

// Writes UTF-8 without a byte order mark, which CompletionFileLines reads back by its first
// attempt. Line breaks are written as they stand in the text.
QByteArray CompletionFileBytes(const QString& text)
{
    return text.toUtf8();
}

// Makes an empty completion file together with its missing folders. A file that is already there
// counts as success and is not touched. The reason is filled in only when the result is false.
bool CreateCompletionFile(const QString& fileName, QString& reason)
{
    const QFileInfo info(fileName);
    if (info.isFile())
        return true;
    if (info.exists()) {
        reason = QStringLiteral("Something other than a file has that name.");
        return false;
    }
    if (!QDir().mkpath(info.absolutePath())) {
        reason = QStringLiteral("The folder %1 could not be made.").arg(QDir::toNativeSeparators(info.absolutePath()));
        return false;
    }
    QFile file(fileName);
    // NewOnly makes the open fail if the file has appeared since the check above, so the contents
    // of another program's file are not cut to nothing.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        reason = file.errorString();
        return false;
    }
    return true;
}

// Tells the user that a class has no completion file and offers to create one. The popup may be
// null. The new file is empty, so the list still has nothing to show until lines are written into
// it.
void CCMissingDocument(TBrnMemoCCPopup* popup, const QString& className, const QString& fileName)
{
    if (popup)
        popup->ClearItemsClass();
    TTaskDialogRequest request;
    request.Caption = QStringLiteral("Code Completion...");
    request.Instruction = QStringLiteral("No Code Completion document!");
    // One arg() call fills both places, because it replaces every occurrence of the lowest
    // numbered marker.
    request.Content =
        QStringLiteral("There is no Code Completion document found for the current Document Class %1.\n\n"
                       "Do you want to Create a new Code Completion document for %1?")
            .arg(className);
    request.Buttons = {QStringLiteral("Yes"), QStringLiteral("No")};
    request.DefaultButton = -1;
    request.Icon = tiQuestion;
    // Yes stands first in Buttons, so only result 0 goes on to create the file; any other answer
    // leaves the disk as it is.
    if (ShowTaskDialog(request).Result != 0)
        return;
    QString reason;
    if (CreateCompletionFile(fileName, reason)) {
        ShowMessageDlg(
            QStringLiteral("The Code Completion document was created,\r\nYou can start editing it in the Syntax Setup form."),
            mtInformation, mbOK);
    } else {
        // Both values go into a single arg() call, so a "%2" that happens to be part of the path
        // is not taken for the second marker.
        ShowMessageDlg(QStringLiteral("The Code Completion document could not be created:\r\n%1\r\n\r\n%2")
                           .arg(QDir::toNativeSeparators(fileName), reason),
                       mtError, mbOK);
    }
}

// ---------------------------------------------------------------------------
// The list

namespace {

// The delegate gives rows this height and the page keys divide the viewport by it, so both have to
// use the same value.
constexpr int kRowHeight = 16;
constexpr int kImageSize = 16;
// The default size serves a show before any hide has recorded LastWidth and LastHeight. On the
// first show of a run showEvent then replaces it with the stored size.
constexpr int kDefaultWidth = 200;
constexpr int kDefaultHeight = 211;
constexpr TColor kPopupColor = 0xF7F8F9;

// Each row: the kind image, then the declaration with the name in bold. The
// declaration is drawn as plain text in three pieces, so that "<" and "&" in
// it show as they are.
class TCompletionDelegate : public QStyledItemDelegate
{
public:
    explicit TCompletionDelegate(const TBrnMemoCCPopup& popup) : m_popup(popup) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto& items = m_popup.ShownItems();
        // Rows are matched to entries by index alone. Fill adds a list row before it stores the
        // entry, so a row may have no entry for a moment and is then not painted.
        const int row = index.row();
        if (row < 0 || row >= int(items.size()))
            return;
        const TLineObject& item = items[size_t(row)];
        const bool selected = option.state & QStyle::State_Selected;
        // The colours come from the active group even though the list never takes the focus;
        // otherwise the selection would be drawn in the inactive colours.
        const QPalette& palette = option.palette;
        painter->save();
        if (selected)
            painter->fillRect(option.rect, palette.color(QPalette::Active, QPalette::Highlight));
        painter->drawPixmap(option.rect.left(), option.rect.top() + (option.rect.height() - kImageSize) / 2,
                            TBrnMemoCCPopup::KindImage(item.Kind));
        painter->setPen(palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text));
        QFont plain = option.font;
        QFont bold = plain;
        bold.setBold(true);
        int x = option.rect.left() + kImageSize + 4;
        // All three pieces share the base line of the plain font, so the bold name does not sit
        // higher or lower than the rest. In a row 16 high with ascent 11 and descent 3 it lies (16
        // + 11 - 3) / 2 = 12 below the top.
        const int baseLine = option.rect.top() + (option.rect.height() + QFontMetrics(plain).ascent() -
                                                  QFontMetrics(plain).descent()) / 2;
        // Draws one piece and moves x on by its width in the same font, so the next piece starts
        // where this one ended. The pieces therefore have to be drawn from left to right.
        auto piece = [&](const QString& text, const QFont& font) {
            if (text.isEmpty())
                return;
            painter->setFont(font);
            painter->drawText(x, baseLine, text);
            x += QFontMetrics(font).horizontalAdvance(text);
        };
        if (item.NameAt < 0) {
            piece(item.Declaration, plain);
        } else {
            piece(item.Declaration.left(item.NameAt), plain);
            piece(item.Declaration.mid(item.NameAt, item.Name.size()), bold);
            piece(item.Declaration.mid(item.NameAt + item.Name.size()), plain);
        }
        painter->restore();
    }

private:
    const TBrnMemoCCPopup& m_popup;
};

} // namespace

// Returns the small lettered badge for a kind, drawn at its first use and taken from the cache
// afterwards. A kind outside the range gets the badge of ckWord.
QPixmap TBrnMemoCCPopup::KindImage(int kind)
{
    // Made once and kept for the run (a pixmap must not outlive the application).
    static auto* images = new std::array<QPixmap, 7>;
    if (kind < 0 || kind >= int(images->size()))
        kind = ckWord;
    QPixmap& image = (*images)[size_t(kind)];
    if (image.isNull()) {
        // The kind is the index into the cache, the colours and the letters alike, so a new kind
        // needs room in all three, in the same order.
        static constexpr TColor colors[7] = {clGreen, clMaroon, clNavy, clPurple, clTeal, clOlive, clGray};
        static const char* letters[7] = {"C", "D", "P", "F", "R", "T", "W"};
        image = QPixmap(kImageSize, kImageSize);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        const QColor color = ColorToQColor(colors[kind]);
        painter.setPen(color.darker(140));
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(1.5, 1.5, 12, 12), 3, 3);
        QFont font;
        font.setPixelSize(9);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(1, 1, 13, 13), Qt::AlignCenter, QString::fromLatin1(letters[kind]));
    }
    return image;
}

// ---------------------------------------------------------------------------
// The popup

TBrnMemoCCPopup::TBrnMemoCCPopup() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("BrnMemoCCPopup"));
    setWindowTitle(QStringLiteral("Code Completion"));
    // A list beside the text that never takes the keyboard from the editor.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, ColorToQColor(kPopupColor));
    colors.setColor(QPalette::Base, ColorToQColor(kPopupColor));
    // The selection looks the same whether the list has the focus or not.
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        colors.setColor(QPalette::Inactive, role, colors.color(QPalette::Active, role));
    setPalette(colors);
    // m_sizing is set around every resize made by the code. Without it resizeEvent could take such
    // a resize for the user's drag, set KeepOpen and move the focus.
    m_sizing = true;
    resize(472, 228);
    m_sizing = false;

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("TreeView"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_list->setUniformItemSizes(true);
    m_list->setItemDelegate(new TCompletionDelegate(*this));
    // Presses on the rows arrive at the list's viewport and not at the popup, so the filter is
    // installed on both.
    m_list->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    // The grip is not part of the layout; showEvent and resizeEvent move it to the lower right
    // corner.
    auto* grip = new QSizeGrip(this);
    grip->setObjectName(QStringLiteral("SizeGrip"));
    installEventFilter(this);

    // The delay gives a click on the popup time to arrive after a close was asked for: the press
    // sets KeepOpen, and HideTimerFired then leaves the popup open.
    HideTimer.setInterval(100);
    HideTimer.setSingleShot(true);
    QObject::connect(&HideTimer, &QTimer::timeout, this, [this] { HideTimerFired(); });
}

TBrnMemoCCPopup::~TBrnMemoCCPopup()
{
    HideTimer.stop();
    // The size the user left it at is the next run's; a popup never shown
    // this run has nothing to say about it.
    if (m_everShown) {
        TRegistryHandler registry;
        registry.SaveCompletionPopupSize(width(), height());
    }
}

// Calls an event if it is set and logs a standard exception from its handler instead of passing it
// on. type_identity_t keeps the arguments out of template deduction, so their types come from the
// event alone and the values passed are converted to them.
template <class... Args>
void TBrnMemoCCPopup::Fire(const std::function<void(Args...)>& event, const char* name,
                           std::type_identity_t<Args>... args)
{
    if (!event)
        return;
    // The copy keeps the handler alive while it runs, even if it assigns or clears the event it
    // was called from.
    const std::function<void(Args...)> handler = event;
    try {
        handler(args...);
    } catch (const std::exception& error) {
        LogPartError(QStringLiteral("TBrnMemoCCPopup"), QString::fromLatin1(name), error);
    }
}

// --- Binding ----------------------------------------------------------------

TBrnCustomMemo* TBrnMemoCCPopup::Editor() const
{
    // The editor is given out only while its memo pointer is set, so callers have to check the
    // result for null.
    return m_editorMemo ? m_editor : nullptr;
}

void TBrnMemoCCPopup::Bind(TBrnCustomMemo* editor)
{
    m_editor = editor;
    m_editorMemo = editor ? &editor->Memo() : nullptr;
}

// These two run just before OnPopupShow and OnPopupHide, and like those not for shows and hides
// that come from the window system.
void TBrnMemoCCPopup::SetVisibilityHandlers(std::function<void()> shown, std::function<void()> hidden)
{
    m_shownHandler = std::move(shown);
    m_hiddenHandler = std::move(hidden);
}

bool TBrnMemoCCPopup::HasFocus() const
{
    return isActiveWindow() || (m_list && m_list->hasFocus());
}

void TBrnMemoCCPopup::FocusEditor()
{
    if (m_editorMemo && m_editorMemo->isVisible())
        m_editorMemo->setFocus();
}

// --- Showing ----------------------------------------------------------------

void TBrnMemoCCPopup::ShowCodeCompletion(const TCCShowRequest& request)
{
    if (!request.Editor)
        return;
    try {
        // Lines already held are used again while the class stays the same, without looking at the
        // file. For "PAS" they come with the request and are taken anew at each show.
        if (request.DocClass != ItemsClass || request.DocClass == QLatin1String("PAS")) {
            if (request.DocClass == QLatin1String("PAS")) {
                Items = request.Items;
            } else if (!QFileInfo::exists(request.CCFile)) {
                Fire(OnCCFileMissing, "OnCCFileMissing", this, request.DocClass, request.CCFile);
                return;
            } else {
                Items.clear();
                QFile file(request.CCFile);
                if (!file.open(QIODevice::ReadOnly))
                    throw std::runtime_error(QStringLiteral("The completion file %1 cannot be read: %2")
                                                 .arg(QDir::toNativeSeparators(request.CCFile), file.errorString())
                                                 .toStdString());
                Items = CompletionFileLines(file.readAll());
            }
        }
        if (TrimLine(Items.join(u' ')).isEmpty())
            return;
        // The class is recorded only once there is something to show. A file of nothing but blanks
        // is therefore read again at the next request and not remembered as empty.
        ItemsClass = request.DocClass;
        Bind(request.Editor);
        TCustomPlusMemo& memo = request.Editor->Memo();
        Fill(request.ShowAll ? QString() : memo.WordAtCaret());
        // The popup's corner goes one line height below the caret, in screen coordinates because
        // the popup is a window of its own.
        const QPoint at = memo.viewport()->mapToGlobal(memo.CaretPoint() + QPoint(0, memo.LineHeight()));
        m_sizing = true;
        if (LastWidth > 0 && LastHeight > 0)
            resize(LastWidth, LastHeight);
        else
            resize(kDefaultWidth, kDefaultHeight);
        m_sizing = false;
        move(at);
        if (isVisible()) {
            // Shown again where it stands: it starts afresh as a new show does.
            m_justShown = true;
            SelectRow(m_shown.empty() ? -1 : 0);
        } else {
            show();
        }
    } catch (const std::exception& error) {
        // An exception between the two assignments above would leave the flag set, and resizeEvent
        // would then ignore the user's drags.
        m_sizing = false;
        LogPartError(QStringLiteral("TBrnMemoCCPopup"), QStringLiteral("ShowCodeCompletion"), error);
    }
}

// Rebuilds the rows from Items, keeping names that begin with the filter in either case: "cr"
// keeps "Create" and drops "Destroy", and an empty filter keeps every name. Row n of the list and
// entry n of m_shown belong together. The selection is lost here, so a row has to be selected
// afterwards.
void TBrnMemoCCPopup::Fill(const QString& filter)
{
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    m_shown.clear();
    for (const QString& line : std::as_const(Items)) {
        std::optional<TLineObject> item = ParseCompletionLine(line);
        if (!item || (!filter.isEmpty() && !item->Name.startsWith(filter, Qt::CaseInsensitive)))
            continue;
        auto* row = new QListWidgetItem(item->Declaration);
        row->setToolTip(CappedToolTip(item->Line));
        m_list->addItem(row);
        m_shown.push_back(std::move(*item));
    }
    m_list->setUpdatesEnabled(true);
}

// A row outside the list clears the selection, which is why callers pass -1 for an empty list.
void TBrnMemoCCPopup::SelectRow(int row)
{
    if (row < 0 || row >= m_list->count()) {
        m_list->setCurrentRow(-1);
        return;
    }
    m_list->setCurrentRow(row);
    m_list->scrollToItem(m_list->item(row));
}

// The pointer leads into m_shown and is good only until the next Fill. The result is null when no
// row is selected.
const TLineObject* TBrnMemoCCPopup::SelectedNode() const
{
    const int row = m_list->currentRow();
    return row >= 0 && row < int(m_shown.size()) ? &m_shown[size_t(row)] : nullptr;
}

void TBrnMemoCCPopup::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // Lets the next key-up leave the list alone if no word stands at the caret; that is usually
    // the release of the key that opened the list.
    m_justShown = true;
    // The stored size at the first show of a run; later shows keep the size
    // the popup had when it last hid.
    if (!m_everShown) {
        int width = 0;
        int height = 0;
        TRegistryHandler registry;
        registry.LoadCompletionPopupSize(width, height);
        m_sizing = true;
        // The lower limits keep a tiny stored size usable: 30 by 20 becomes 50 by 48, which is
        // three rows.
        resize(std::max(width, 50), std::max(height, 3 * kRowHeight));
        m_sizing = false;
        m_everShown = true;
    }
    if (auto* grip = findChild<QSizeGrip*>())
        grip->move(this->width() - grip->width(), this->height() - grip->height());
    if (m_shownHandler)
        m_shownHandler();
    Fire(OnPopupShow, "OnPopupShow", this);
    SelectRow(m_shown.empty() ? -1 : 0);
}

void TBrnMemoCCPopup::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    // A close still waiting would otherwise fire into the next show and hide the popup again.
    HideTimer.stop();
    LastHeight = height();
    LastWidth = width();
    KeepOpen = false;
    if (m_hiddenHandler)
        m_hiddenHandler();
    Fire(OnPopupHide, "OnPopupHide", this);
    FocusEditor();
}

void TBrnMemoCCPopup::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // Without its lines the popup forgets their class too, so that the next
    // show reads them again.
    Items.clear();
    ItemsClass.clear();
}

void TBrnMemoCCPopup::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (auto* grip = findChild<QSizeGrip*>())
        grip->move(width() - grip->width(), height() - grip->height());
    if (!m_sizing && isVisible()) {
        // The user sizes the popup: it stays while the editor gets the keys back.
        KeepOpen = true;
        FocusEditor();
    }
}

bool TBrnMemoCCPopup::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
        return QWidget::eventFilter(watched, event);
    // Any press on the popup or its rows cancels a close that is already waiting.
    KeepOpen = true;
    if (watched == m_list->viewport()) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (QListWidgetItem* item = m_list->itemAt(at))
            SelectRow(m_list->row(item));
        if (type == QEvent::MouseButtonDblClick)
            InsertSelected();
        else
            FocusEditor();
        // The list never sees the press, so rows are selected by SelectRow alone and the list's
        // own mouse handling cannot interfere.
        return true;
    }
    FocusEditor();
    return QWidget::eventFilter(watched, event);
}

// --- Hiding -----------------------------------------------------------------

void TBrnMemoCCPopup::RequestClose()
{
    // Starting a running timer sets it back, so repeated requests lead to one close, 100 ms after
    // the last.
    HideTimer.start();
}

void TBrnMemoCCPopup::HideTimerFired()
{
    HideTimer.stop();
    if (!KeepOpen) {
        hide();
        FocusEditor();
    }
    // KeepOpen spares the popup one close only; the next request hides it unless it was set again
    // meanwhile.
    KeepOpen = false;
}

void TBrnMemoCCPopup::ScrollList(int lines)
{
    QScrollBar* bar = m_list->verticalScrollBar();
    // The list scrolls by items, so one step is one row, and the scroll bar itself holds the value
    // within its range.
    bar->setValue(bar->value() + lines);
}

// --- Keys ---------------------------------------------------------------------

void TBrnMemoCCPopup::OnCCKeyDownEvent(TBrnCustomMemo*, std::uint16_t& key, TShiftState shift)
{
    if (key == VK_SHIFT || key == VK_CONTROL)
        return;
    TBrnCustomMemo* editor = Editor();
    if (!editor)
        return;
    const std::uint16_t lastKey = editor->CCLastKey;
    const QString word = editor->Memo().WordAtCaret();
    const TShiftState modifiers = shift & (ssShift | ssAlt | ssCtrl);
    const int row = m_list->currentRow();
    // Setting the key to 0 marks it as used by the popup; a key left as it is remains the
    // editor's, as with typed letters.
    switch (key) {
    case VK_HOME:
    case VK_END:
    case VK_LEFT:
    case VK_RIGHT:
        key = 0;
        break;
    case VK_PRIOR:
    case VK_NEXT: {
        // One row less than fits, so that a row of the old page stays in view: a viewport 211 high
        // holds 13 whole rows and moves by 12. A very low popup still moves by 1.
        const int page = std::max(m_list->viewport()->height() / kRowHeight - 1, 1);
        const int last = m_list->count() - 1;
        if (last >= 0)
            SelectRow(std::clamp(std::max(row, 0) + (key == VK_NEXT ? page : -page), 0, last));
        // The key-up that follows would refill the list and jump back to its first row; this flag
        // makes it skip that once.
        PageScrolled = true;
        key = 0;
        break;
    }
    case VK_UP:
    case VK_DOWN:
        // With no row selected the arrow stays with the editor and moves its caret. At either end
        // of the list the selection stops and does not wrap round.
        if (row >= 0) {
            SelectRow(std::clamp(row + (key == VK_DOWN ? 1 : -1), 0, m_list->count() - 1));
            key = 0;
        }
        break;
    case VK_BACK:
        // Back over the "." that opened the list, or over a word's first letter.
        if (lastKey == VK_OEM_PERIOD || word.isEmpty())
            hide();
        break;
    case VK_RETURN:
    case VK_SPACE:
        // Enter and Space insert unless Ctrl or Shift alone is held; with Alt, or with Ctrl and
        // Shift together, they still insert. Ctrl+Space closes the list, and the remaining
        // combinations go on to the editor.
        if (modifiers != ssCtrl && modifiers != ssShift) {
            InsertSelected();
            key = 0;
        } else if (key == VK_SPACE && modifiers == ssCtrl) {
            hide();
            key = 0;
        }
        break;
    case VK_ESCAPE:
        hide();
        key = 0;
        break;
    default:
        break;
    }
    FocusEditor();
}

void TBrnMemoCCPopup::OnCCKeyUpEvent(TBrnCustomMemo*, std::uint16_t& key, TShiftState)
{
    TBrnCustomMemo* editor = Editor();
    // The codes from VK_LEFT to VK_DOWN are exactly the four arrows. Their release must not refill
    // the list, or the row just reached with Up or Down would be lost.
    const bool arrow = key >= VK_LEFT && key <= VK_DOWN;
    if (editor && isVisible() && !arrow && key != VK_SHIFT && key != VK_CONTROL) {
        const QString word = editor->Memo().WordAtCaret();
        if (!(m_justShown && word.isEmpty())) {
            if (PageScrolled) {
                PageScrolled = false;
            } else {
                Fill(word);
                SelectRow(m_shown.empty() ? -1 : 0);
            }
        }
    }
    // Cleared at every key-up, also for arrows, Shift and Ctrl, so the exception holds for the
    // first release after a show only.
    m_justShown = false;
}

// --- Insertion ----------------------------------------------------------------

void TBrnMemoCCPopup::InsertSelected()
{
    const TLineObject* node = SelectedNode();
    TBrnCustomMemo* editor = Editor();
    if (!node || !editor)
        return;
    // The name is copied first because the handlers called further down may refill the list, and
    // the node would then point to an entry that is gone.
    const QString name = node->Name;
    try {
        TCustomPlusMemo& memo = editor->Memo();
        if (memo.ReadOnly() || memo.DisplayOnly()) {
            // An editor that turned read-only (or into a compare view) while
            // the list showed takes nothing from it.
            hide();
            KeepOpen = false;
            FocusEditor();
            return;
        }
        TPlusDocument& document = memo.Document();
        // The word is what stands before the caret back to a delimiter: the
        // name replaces what was typed of it, and what follows the caret stays.
        const TPlusPos caret = document.Caret();
        const QString paragraph = memo.Paragraph(caret.Par);
        // The caret column may lie beyond the end of the paragraph, so it is cut to the text
        // before characters are read.
        const qsizetype end = std::min(caret.Col, paragraph.size());
        qsizetype start = end;
        while (start > 0 && !memo.IsDelimiter(paragraph[start - 1]))
            --start;
        // In "foo.Cre" with the caret at the end and "." a delimiter, start is 4 and the three
        // characters "Cre" are selected. Inserting "Create" replaces them, and the caret ends up 6
        // after wordStart.
        const qsizetype wordStart = document.OffsetOf({caret.Par, start});
        memo.SetSelStart(wordStart);
        memo.SetSelLength(end - start);
        memo.SetSelText(name);
        if (editor->OnTextChange) {
            const TBrnNotifyEvent handler = editor->OnTextChange;
            handler(editor);
        }
        hide();
        // Only text from wordStart on was replaced, so that offset still marks the beginning of
        // the name and the caret can be placed right behind it.
        memo.SetSelStart(wordStart + name.size());
        editor->CalculateDisplayName(false);
    } catch (const std::exception& error) {
        LogPartError(QStringLiteral("TBrnMemoCCPopup"), QStringLiteral("InsertSelected"), error);
    }
    KeepOpen = false;
    FocusEditor();
}

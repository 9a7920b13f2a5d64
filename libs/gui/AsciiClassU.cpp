/*
 * Shows a lookup window with three tabs: character codes in eight pages of 32, virtual-key
 * constants in five pages of 16, and colours read from a file, with a small character-to-code
 * converter below. The page buttons act on the current tab and keep their place in m_charPage and
 * m_vkPage; the Show methods fill the grids, while MoveCharPage also changes geometry and font.
 * The constructor must fill the first pages before FitGridsToTheirTexts measures them, because
 * that step reads headers out of the grids. The window itself gets its final size and place only
 * in setVisible, from the canvas as it was then widened.
 */
#include "libs/gui/AsciiClassU.h"

#include "platform/paths/OvPaths.h"
#include "core/routines/HtmlColorFile.h"
#include "platform/codepage/CodePage.h"
#include "platform/ui/Colors.h"
#include "platform/ui/ScreenFit.h"

#include <QComboBox>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QFontMetrics>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>
#include <span>

namespace {

const QColor kHeaderColor(0x56, 0x6D, 0x7E); // $7E6D56
constexpr int kRowHeight = 18;
// Item data under this role holds the swatch colour. A cell without it is painted as plain text,
// so its presence is also the mark of a row that has a colour.
constexpr int kColorRole = Qt::UserRole + 1;

// The header rows' font, on the grids that keep no font of their own.
QFont AsciiHeaderFont()
{
    QFont font(QStringLiteral("Lucida Sans"), 10);
    font.setBold(true);
    return font;
}

// The room a cell's text needs beside its own: the item view's margins on
// either side, and a pixel or two to spare.
constexpr int kCellMargins = 8;
// The grids' frame, both sides.
constexpr int kGridFrame = 4;

// The number columns of the character grids, as wide as their headers need
// (written larger than the codes), and the column of names or references.
struct TCharColumns
{
    int Dec, Hex, Oct, Named;
};

// Takes the larger of a fixed minimum and the measured header. The 4 added pixels match the header
// painting, which starts 2 pixels in and so leaves about 2 on the right.
TCharColumns CharColumnWidths()
{
    const QFontMetrics header(AsciiHeaderFont());
    const auto fit = [&header](int width, const char* title) {
        return std::max(width, header.horizontalAdvance(QLatin1String(title)) + 4);
    };
    return {fit(34, "Dec"), fit(28, "Hex"), fit(34, "Oct"), fit(40, "HTML")};
}

// Header rows on the grids' fixed colour; the colour grid's swatch column.
class THeaderDelegate : public QStyledItemDelegate
{
public:
    THeaderDelegate(bool ownFont, QObject* parent) : QStyledItemDelegate(parent), m_ownFont(ownFont) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Only the colour grid is made with ownFont set, so the flag also tells its column 3 from
        // the text in column 3 of the character grids.
        const bool swatch = m_ownFont && index.column() == 3 && index.data(kColorRole).isValid();
        if (swatch && index.row() != 0) {
            // The name goes where the row's other cells put theirs, so that
            // it stands in line with them whatever the scale: written by the
            // same delegate, in bold, in a colour that reads on the swatch,
            // which a selection does not cover.
            const QColor colour = index.data(kColorRole).value<QColor>();
            painter->fillRect(option.rect, colour);
            // Works on a copy, as the option arrives const. The base paint keeps this font and
            // palette because the items carry no font or text colour of their own.
            QStyleOptionViewItem named = option;
            named.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
            named.font.setBold(true);
            named.palette.setColor(QPalette::Text, ReadableTextColour(colour));
            QStyledItemDelegate::paint(painter, named, index);
            return;
        }
        if (index.row() != 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The view uses one painter for many cells, so the header's font and pen must not leak
        // into the next one.
        painter->save();
        painter->fillRect(option.rect, kHeaderColor);
        QFont font = m_ownFont ? option.font : AsciiHeaderFont();
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(QColor(Qt::white));
        painter->drawText(option.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

private:
    bool m_ownFont;
};

// Makes a read-only grid whose row 0 is an ordinary row serving as the header, so rows counts it
// too: 17 means a header and 16 entries. The name is what Grid later finds it by.
QTableWidget* MakeGrid(QWidget* parent, const char* name, int columns, int rows, bool ownFontHeader = false)
{
    auto* grid = new QTableWidget(rows, columns, parent);
    grid->setObjectName(QLatin1String(name));
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    // Qt does not let a section go below the header's minimum size. Without this a style with a
    // larger minimum would give taller rows, and the grid heights computed from kRowHeight would
    // cut the last ones off.
    grid->verticalHeader()->setMinimumSectionSize(kRowHeight);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // setItemDelegate does not take ownership, so the grid is made the delegate's parent to free
    // it.
    grid->setItemDelegate(new THeaderDelegate(ownFontHeader, grid));
    return grid;
}

// Reuses an existing item, so other data stored on it survives a change of text; a new item passes
// into the grid's ownership.
void SetCell(QTableWidget* grid, int row, int column, const QString& text)
{
    if (QTableWidgetItem* item = grid->item(row, column))
        item->setText(text);
    else
        grid->setItem(row, column, new QTableWidgetItem(text));
}

// Writes each column of the row, with empty text where the list is too short, so nothing of the
// previous page stays behind.
void SetRow(QTableWidget* grid, int row, const QStringList& cells)
{
    for (int column = 0; column < grid->columnCount(); ++column)
        SetCell(grid, row, column, column < cells.size() ? cells[column] : QString());
}

struct TControlName
{
    const char* Name;
    const char* Description;
};

// The index is the character code itself, so the order must not change: kControls[9] is TAB and
// kControls[10] is LF.
const TControlName kControls[32] = {
    {"NUL", "(Null)"}, {"SOH", "(Start of heading)"}, {"STX", "(Start of text)"}, {"ETX", "(End of text)"},
    {"EOT", "(End of transmission)"}, {"ENQ", "(Enquiry)"}, {"ACK", "(Acknowledge)"}, {"BEL", "(Bell)"},
    {"BS", "(BackSpace)"}, {"TAB", "(Horizontal Tab)"}, {"LF", "(\\n Line feed, New page)"},
    {"VT", "(Vertical Tab)"}, {"FF", "(Form feed, New page)"}, {"CR", "(Carriage return)"},
    {"SO", "(Shift out)"}, {"SI", "(Shift in)"}, {"DLE", "(Data link escape)"}, {"DC1", "(Device control 1)"},
    {"DC2", "(Device control 2)"}, {"DC3", "(Device control 3)"}, {"DC4", "(Device control 4)"},
    {"NAK", "(Negative acknowledge)"}, {"SYN", "(Synchronous idle)"}, {"ETB", "(End of trans. block)"},
    {"CAN", "(Cancel)"}, {"EM", "(End of medium)"}, {"SUB", "(Substitute)"}, {"ESC", "(Escape)"},
    {"FS", "(File separator)"}, {"GS", "(Group separator)"}, {"RS", "(Record separator)"},
    {"US", "(Unit separator)"},
};

// One line of the key grid; the three texts go unchanged into its three columns.
struct TVKRow
{
    const char* Key;
    const char* Constant;
    const char* Action;
};

// ShowVKPage reads exactly 16 rows from each of these page tables without asking for their size. A
// key added to one page must therefore push another out, or the loop there has to change.
const TVKRow kVKPage1[] = {
    {"VK_LBUTTON", "&H1", "The left mouse button"}, {"VK_RBUTTON", "&H2", "The right mouse button"},
    {"VK_CANCEL", "&H3", "Control-break"}, {"VK_MBUTTON", "&H4", "The middle mouse button"},
    {"VK_BACK", "&H8", "BackSpace"}, {"VK_TAB", "&H9", "Tab"}, {"VK_CLEAR", "&HC", "Clear"},
    {"VK_RETURN", "&HD", "Enter"}, {"VK_SHIFT", "&H10", "Shift"}, {"VK_CONTROL", "&H11", "Ctrl"},
    {"VK_MENU", "&H12", "Alt"}, {"VK_PAUSE", "&H13", "Pause"}, {"VK_CAPITAL", "&H14", "Caps Lock"},
    {"VK_ESCAPE", "&H1B", "Esc"}, {"VK_SPACE", "&H20", "Space bar"}, {"VK_PRIOR", "&H21", "Page Up"},
};
const TVKRow kVKPage2[] = {
    {"VK_NEXT", "&H22", "Page Down"}, {"VK_END", "&H23", "End"}, {"VK_HOME", "&H24", "Home"},
    {"VK_LEFT", "&H25", "Left arrow"}, {"VK_UP", "&H26", "Up arrow"}, {"VK_RIGHT", "&H27", "Right arrow"},
    {"VK_DOWN", "&H28", "Down arrow"}, {"VK_SELECT", "&H29", "Select"}, {"VK_PRINT", "&H2A", "Print"},
    {"VK_EXECUTE", "&H2B", "Execute"}, {"VK_SNAPSHOT", "&H2C", "Print Screen"}, {"VK_DELETE", "&H2E", "Del"},
    {"VK_HELP", "&H2F", "Help"}, {"VK_A ... VK_Z", "&H41 ... &H5A", "{A, ..., Z}"},
    {"VK_0 ... VK_9", "&H30 ... &H39", "{0, ..., 9}"}, {"VK_NUMPAD0 - VK_NUMPAD9", "&H60 - &H69", "Numeric keypad 0 ... 9"},
};
const TVKRow kVKPage3[] = {
    {"VK_PA1", "&HFD", "PA1"}, {"VK_CONTEXTKEY", "&H5D", "Context Menu key"},
    {"VK_STARTKEY", "&H5B", "Start Menu key"}, {"VK_LWIN", "&H5B", "Left system key"},
    {"VK_RWIN", "&H5C", "Right system key"}, {"VK_APPS", "&H5D", "Applications key"},
    {"VK_SCROLL", "&H91", "Scroll Lock"}, {"VK_LSHIFT", "&HA0", "Left Shift"}, {"VK_RSHIFT", "&HA1", "Right Shift"},
    {"VK_LCONTROL", "&HA2", "Left Ctrl"}, {"VK_RCONTROL", "&HA3", "Right Ctrl"}, {"VK_RMENU", "&HA5", "Right Alt"},
    {"VK_MULTIPLY", "&H6A", "Numeric keypad *"}, {"VK_ADD", "&H6B", "Numeric keypad +"},
    {"VK_SUBTRACT", "&H6D", "Numeric keypad -"}, {"VK_SEPARATOR", "&H6C", "Separator"},
};
const TVKRow kVKPage4[] = {
    {"VK_DECIMAL", "&H6E", "Numeric keypad ."}, {"VK_DIVIDE", "&H6F", "Numeric keypad /"},
    {"VK_F1 ... VK_F24", "&H70 - &H87", "F1 ... F24"}, {"VK_NUMLOCK", "&H90", "Num Lock"},
    {"VK_SCROLL", "&H91", "Scroll Lock"}, {"VK_OEM_PERIOD", "&HBE", "."}, {"VK_OEM_PLUS", "&HBB", "+"},
    {"VK_OEM_COMMA", "&HBC", ","}, {"VK_OEM_MINUS", "&HBD", "-"}, {"VK_OEM_1", "&HBA", "; :"},
    {"VK_OEM_2", "&HBF", "/ ?"}, {"VK_OEM_3", "&HC0", "` ~"}, {"VK_OEM_4", "&HDB", "[ {"},
    {"VK_OEM_5", "&HDC", "\\ |"}, {"VK_OEM_6", "&HDD", "] }"}, {"VK_OEM_7", "&HDE", "' \""},
};
// The constants are empty on this page, so its middle column needs no more than its heading.
// FitGridsToTheirTexts uses the width saved to fit the shift states beside the keys.
const TVKRow kVKPage5[] = {
    {"VK_LWIN", "", "Left system key"}, {"VK_RWIN", "", "Right system key"}, {"VK_APPS", "", "Applications key"},
    {"VK_LSHIFT", "", "Left Shift"}, {"VK_RSHIFT", "", "Right Shift"}, {"VK_LCONTROL", "", "Left Ctrl"},
    {"VK_RCONTROL", "", "Right Ctrl"}, {"VK_LMENU", "", "Left Alt"}, {"VK_RMENU", "", "Right Alt"},
    {"VK_PROCESSKEY", "", "Process key"}, {"VK_ATTN", "", "Attn"}, {"VK_CRSEL", "", "CrSel"},
    {"VK_EXSEL", "", "ExSel"}, {"VK_EREOF", "", "Erase EOF"}, {"VK_PLAY", "", "Play"}, {"VK_ZOOM", "", "Zoom"},
};

// Shared by the window and the character grids; MoveCharPage goes back to it when leaving the
// pages that use the chosen font.
const QFont kFormFont(QStringLiteral("MS Sans Serif"), 8);

} // namespace

QString AsciiStartFontFamily()
{
    if (QFontDatabase::hasFamily(QStringLiteral("Terminal")))
        return QStringLiteral("Terminal");
    // The family the system's fixed-pitch font resolves to, not an alias
    // such as "monospace" that no selector lists.
    return QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
}

TAsciiForm::TAsciiForm(const QString& colorFile, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AsciiForm"));
    setWindowTitle(QStringLiteral("Lookup Table"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    setFont(kFormFont);
    // The controls stand where they were drawn, on a canvas of their own; the
    // window shows it whole where the screen has room, and scrolls it where
    // it has not (a small screen, a large scale), so that the window and its
    // title stay on the screen.
    m_scroller = new QScrollArea(this);
    m_scroller->setObjectName(QStringLiteral("AsciiScroller"));
    m_scroller->setFrameShape(QFrame::NoFrame);
    // Has no parent yet: BuildVKTab hands it to the scroll area, which owns it from then on.
    // Controls are made as its children so that they scroll with it.
    m_canvas = new QWidget;
    m_canvas->setObjectName(QStringLiteral("AsciiCanvas"));
    m_canvas->setFixedSize(640, 450);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroller);
    QWidget* const canvas = m_canvas;

    m_pages = new QTabWidget(canvas);
    m_pages->setObjectName(QStringLiteral("PageControl"));
    m_pages->setGeometry(4, 4, 632, 372);
    auto* charTab = new QWidget;
    charTab->setObjectName(QStringLiteral("AsciiPanel"));
    auto* vkTab = new QWidget;
    vkTab->setObjectName(QStringLiteral("VKPanel"));
    auto* colorTab = new QWidget;
    colorTab->setObjectName(QStringLiteral("HTMLColors"));
    m_pages->addTab(charTab, QStringLiteral(" ASCII Table "));
    m_pages->addTab(vkTab, QStringLiteral(" VK_Constants "));
    m_pages->addTab(colorTab, QStringLiteral(" HTMLColors"));

    // The controls below the tabs.
    const char* names[] = {"FirstBtn", "PreviousBtn", "NextBtn", "LastBtn"};
    const char* hints[] = {"First Page", "Previous Page", "Next Page", "Last Page"};
    const char* arrows[] = {"|<", "<", ">", ">|"};
    // The order of names, hints and arrows must match the four connects below. The buttons stand
    // 30 pixels apart, at x 8, 38, 68 and 98.
    for (int i = 0; i < 4; ++i) {
        auto* button = new QToolButton(canvas);
        button->setObjectName(QLatin1String(names[i]));
        button->setToolTip(QLatin1String(hints[i]));
        button->setText(QLatin1String(arrows[i]));
        button->setGeometry(8 + i * 30, 384, 28, 24);
        m_pageButtons << button;
    }
    connect(m_pageButtons[0], &QToolButton::clicked, this, &TAsciiForm::FirstBtnClick);
    connect(m_pageButtons[1], &QToolButton::clicked, this, &TAsciiForm::PreviousBtnClick);
    connect(m_pageButtons[2], &QToolButton::clicked, this, &TAsciiForm::NextBtnClick);
    connect(m_pageButtons[3], &QToolButton::clicked, this, &TAsciiForm::LastBtnClick);

    m_fontSelector = new QFontComboBox(canvas);
    m_fontSelector->setObjectName(QStringLiteral("AsciiFontSelector"));
    m_fontSelector->setGeometry(136, 384, 170, 24);
    m_sizeSelector = new QComboBox(canvas);
    m_sizeSelector->setObjectName(QStringLiteral("AsciiFontSizeSelector"));
    // The size is stored as item data besides the text, so that findData and currentData can work
    // with numbers.
    for (int size : {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24})
        m_sizeSelector->addItem(QString::number(size), size);
    m_sizeSelector->setGeometry(310, 384, 50, 24);
    // The activated signals come only from a choice by the user. Setting the starting font and
    // size further down therefore leaves the grids in the form font.
    connect(m_fontSelector, &QFontComboBox::textActivated, this, &TAsciiForm::FontSelected);
    connect(m_sizeSelector, &QComboBox::activated, this,
            [this](int index) { SizeSelected(m_sizeSelector->itemData(index).toInt()); });

    // The colour fields take the same strip as the font selectors, both from x 136 to 360.
    // ShowPageControls keeps the two sets from being visible together.
    m_htmlColorEdit = new QLineEdit(canvas);
    m_htmlColorEdit->setObjectName(QStringLiteral("HTMLColorEdit"));
    m_htmlColorEdit->setReadOnly(true);
    m_htmlColorEdit->setGeometry(136, 384, 80, 24);
    m_tColorEdit = new QLineEdit(canvas);
    m_tColorEdit->setObjectName(QStringLiteral("TColorEdit"));
    m_tColorEdit->setReadOnly(true);
    m_tColorEdit->setGeometry(220, 384, 96, 24);
    m_colorPanel = new QLabel(canvas);
    m_colorPanel->setObjectName(QStringLiteral("ColorPanel"));
    // Without this the label would not paint its background, and the palette colour set in
    // HTMLColorGridSelectCell would not show.
    m_colorPanel->setAutoFillBackground(true);
    m_colorPanel->setGeometry(320, 384, 40, 24);

    m_edit = new QLineEdit(canvas);
    m_edit->setObjectName(QStringLiteral("AsciiEdit"));
    m_edit->setToolTip(QStringLiteral(" ASCII converter"));
    m_edit->setGeometry(372, 384, 60, 24);
    // The filter sees each key before the field does, which lets it clear an old entry before the
    // new character goes in.
    m_edit->installEventFilter(this);
    m_output = new QLineEdit(canvas);
    m_output->setObjectName(QStringLiteral("AsciiOutput"));
    m_output->setReadOnly(true);
    // Kept out of the Tab order; a click is still noticed, and the event filter turns it into
    // focus for the input field.
    m_output->setFocusPolicy(Qt::ClickFocus);
    // No OEM glyph set here: the character as the code page gives it, in the
    // fixed-pitch font.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(12);
    m_output->setFont(fixed);
    m_output->setGeometry(436, 384, 60, 24);
    m_output->installEventFilter(this);

    auto* close = new QPushButton(QStringLiteral("Close"), canvas);
    close->setObjectName(QStringLiteral("CloseBtn"));
    close->setGeometry(556, 416, 76, 26);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    // Filled with updates off, so that nothing flickers.
    setUpdatesEnabled(false);
    // Build, then fill, then measure: FitGridsToTheirTexts takes the headings from row 0 of the
    // key grid and would meet null items if ShowVKPage had not run.
    BuildCharTab(charTab);
    BuildVKTab(vkTab);
    ShowCharPage(1);
    ShowVKPage(1);
    FitGridsToTheirTexts();
    setUpdatesEnabled(true);
    BuildColorTab(colorTab);
    LoadColorFile(colorFile.isEmpty() ? OvDataFolder() + QStringLiteral("Templates/HTMLColors.csv") : colorFile);

    // The selectors start at "Terminal" 10, or the fixed-pitch family.
    m_fontSelector->setCurrentFont(QFont(AsciiStartFontFamily()));
    m_sizeSelector->setCurrentIndex(m_sizeSelector->findData(10));
    // Connected only now, so adding the tabs did not trigger it; the direct call below sets up the
    // controls for the starting tab.
    connect(m_pages, &QTabWidget::currentChanged, this, &TAsciiForm::ShowPageControls);
    ShowPageControls();
    // Row 1 is the first colour, as row 0 is the header. When the file could not be read the grid
    // has no rows and the call does nothing.
    HTMLColorGridSelectCell(1);
}

// Both look a child up by its object name and give null when there is none of that name and type.
QTableWidget* TAsciiForm::Grid(const char* name) const { return findChild<QTableWidget*>(QLatin1String(name)); }
QWidget* TAsciiForm::Control(const char* name) const { return findChild<QWidget*>(QLatin1String(name)); }

void TAsciiForm::BuildCharTab(QWidget* tab)
{
    m_ascii1 = MakeGrid(tab, "asciiGrid1", 5, 17);
    m_ascii2 = MakeGrid(tab, "asciiGrid2", 5, 17);
    for (QTableWidget* grid : {m_ascii1, m_ascii2}) {
        // The grids are exactly as high as their 17 rows, so no scroll bar is needed, and one
        // would take width from the columns.
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setFont(kFormFont);
    }
    SetWideCharGridsGeometry();
}

void TAsciiForm::SetCharGridsGeometry(int width, int left1, int left2)
{
    // A header and 16 rows of 18 pixels, plus 4 for the frame: 310.
    const int height = 17 * kRowHeight + 4;
    m_ascii1->setGeometry(left1, 8, width, height);
    m_ascii2->setGeometry(left2, 8, width, height);
    // The number columns are as wide as their headers need; the text
    // columns share the rest.
    const auto [dec, hex, oct, named] = CharColumnWidths();
    for (QTableWidget* grid : {m_ascii1, m_ascii2}) {
        grid->setColumnWidth(0, dec);
        grid->setColumnWidth(1, hex);
        grid->setColumnWidth(2, oct);
        // Example for the narrow grids of 210: with the number columns at their minimum of 34, 28
        // and 34, 110 pixels remain and the two text columns get 55 each. Taking the last one as
        // rest - rest / 2 loses no pixel when rest is odd.
        const int rest = width - kGridFrame - dec - hex - oct;
        // A width above 250 stands for the first page's layout, where the last column holds long
        // descriptions and takes all that the short names leave. The other pages use 210 and split
        // the rest evenly.
        grid->setColumnWidth(3, width > 250 ? named : rest / 2);
        grid->setColumnWidth(4, width > 250 ? rest - named : rest - rest / 2);
    }
}

void TAsciiForm::BuildVKTab(QWidget* tab)
{
    m_vk1 = MakeGrid(tab, "VKGrid1", 3, 17);
    // The columns and the frame add up to the grid's width: 170 + 100 + 126 + 4 = 400.
    // FitGridsToTheirTexts later treats this width as the least the full key grid may have.
    m_vk1->setGeometry(14, 8, 400, 17 * kRowHeight + 4);
    m_vk1->setColumnWidth(0, 170);
    m_vk1->setColumnWidth(1, 100);
    m_vk1->setColumnWidth(2, 126);
    m_vk2 = MakeGrid(tab, "VKGrid2", 2, 8);
    // A heading and seven states make 8 rows; 70 + 122 + 4 gives the 196.
    m_vk2->setGeometry(420, 8, 196, 8 * kRowHeight + 4);
    m_vk2->setColumnWidth(0, 70);
    m_vk2->setColumnWidth(1, 122);
    SetRow(m_vk2, 0, {QStringLiteral("Shift State:"), QStringLiteral("Description:")});
    const char* const shifts[][2] = {
        {"ssShift", "Shift key down."},      {"ssAlt", "Alt key down."},
        {"ssCtrl", "Ctrl key down."},        {"ssLeft", "Left mouse button down."},
        {"ssRight", "Right mouse button down."}, {"ssMiddle", "Middle mouse button down."},
        {"ssDouble", "Double mouse click."},
    };
    for (int i = 0; i < 7; ++i)
        SetRow(m_vk2, i + 1, {QLatin1String(shifts[i][0]), QLatin1String(shifts[i][1])});
    // The shift states belong to key page 5 alone, so the page buttons show and hide this grid.
    m_vk2->hide();
    m_scroller->setWidget(m_canvas);
    // Only a first size: the canvas may still grow when the texts are measured, and setVisible
    // sizes the window again from the result.
    setFixedSize(m_canvas->size());
}

void TAsciiForm::FitGridsToTheirTexts()
{
    // Cells cut what does not fit, and no header lets the user widen a
    // column: the first page's grids and the key grid take the widths their
    // texts need in the fonts in use, and the window grows by what its tabs
    // then lack (the fonts here may be wider than the ones it was drawn for).
    const QFontMetrics header(AsciiHeaderFont());
    // Measured while the grids still have the form font, the one the descriptions on page 1 are
    // shown in.
    const QFontMetrics body(m_ascii1->font());
    const auto need = [](const QFontMetrics& metrics, const QString& text) {
        return metrics.horizontalAdvance(text) + kCellMargins;
    };
    // Starts from the heading and grows with each description, so the column fits the longest of
    // them all.
    int description = need(header, QStringLiteral("Description"));
    for (const TControlName& control : kControls)
        description = std::max(description, need(body, QLatin1String(control.Description)));
    const TCharColumns columns = CharColumnWidths();
    // 288 is the least width. With the other columns at 34, 28, 34 and 40 and the frame at 4, a
    // description of 170 pixels gives 310, which then replaces it.
    m_wideWidth = std::max(288, kGridFrame + columns.Dec + columns.Hex + columns.Oct + columns.Named + description);

    // The key grid's columns as all five pages need them, and as the last
    // page alone does: that page has no constants and shorter names, and
    // shows the shift states beside the keys.
    const QFontMetrics keys(m_vk1->font());
    // The width stays 0 until the columns are known. The columns start from the headings, which
    // ShowVKPage has already put in row 0.
    TVKColumns all{0, need(header, m_vk1->item(0, 0)->text()), need(header, m_vk1->item(0, 1)->text()),
                   need(header, m_vk1->item(0, 2)->text())};
    // Only ever raises a column, so the order in which rows are passed does not matter.
    const auto widen = [&](TVKColumns& columns, const TVKRow& row) {
        columns.Key = std::max(columns.Key, need(keys, QLatin1String(row.Key)));
        columns.Constant = std::max(columns.Constant, need(keys, QLatin1String(row.Constant)));
        columns.Action = std::max(columns.Action, need(keys, QString::fromUtf8(row.Action)));
    };
    // Copied while it holds only the headings. From here on the rows of page 5 alone widen it,
    // whereas all takes in the rows of the five pages.
    TVKColumns last = all;
    for (const std::span<const TVKRow> page : {std::span<const TVKRow>(kVKPage1), std::span<const TVKRow>(kVKPage2),
                                               std::span<const TVKRow>(kVKPage3), std::span<const TVKRow>(kVKPage4)})
        for (const TVKRow& row : page)
            widen(all, row);
    for (const TVKRow& row : kVKPage5) {
        widen(all, row);
        widen(last, row);
    }
    all.Width = std::max(m_vk1->width(), kGridFrame + all.Key + all.Constant + all.Action);
    const QFontMetrics shifts(m_vk2->font());
    int shiftName = need(header, m_vk2->item(0, 0)->text());
    int shiftText = need(header, m_vk2->item(0, 1)->text());
    for (int row = 1; row < m_vk2->rowCount(); ++row) {
        shiftName = std::max(shiftName, need(shifts, m_vk2->item(row, 0)->text()));
        shiftText = std::max(shiftText, need(shifts, m_vk2->item(row, 1)->text()));
    }
    // Never narrower than BuildVKTab made it; the extra width goes to the description column at
    // the end.
    const int shiftWidth = std::max(m_vk2->width(), kGridFrame + shiftName + shiftText);

    // The pages' room inside the tabs' frame, and what each page needs. The
    // last key page gives the shift states the room that only the other
    // pages' texts need, so that a narrow screen need not scroll the window
    // sideways to show them.
    const int room = m_pages->width() - 10;
    // Checks whether both grids fit with the generous margins 14, 21 and 14; if they do not, 8 is
    // used for all three.
    const bool roomy = 2 * m_wideWidth + 14 + 21 + 14 <= room;
    m_wideLeft1 = roomy ? 14 : 8;
    m_wideLeft2 = m_wideLeft1 + m_wideWidth + (roomy ? 21 : 8);
    // With grids of 310 and margins of 8 this is 8 + 310 + 8 + 310 + 8 = 644, which is 22 more
    // than a room of 622.
    const int charsNeed = m_wideLeft2 + m_wideWidth + (roomy ? 14 : 8);
    // Takes what the shift states leave: for a room of 622 and a shift grid of 196 that is 398.
    // The lower bound cannot exceed the upper one, as clamp requires, because all was widened by
    // each row that widened last.
    last.Width = std::clamp(room - 14 - 6 - shiftWidth - 8, kGridFrame + last.Key + last.Constant + last.Action, all.Width);
    if (last.Width == all.Width)
        last = all; // the same columns as the other pages: nothing moves
    // Both key layouts must fit, the full grid by itself and the last page's grid with the shift
    // states beside it. With widths of 400, 398 and 196 these need 422 and 622.
    const int vkNeed = std::max(14 + all.Width + 8, 14 + last.Width + 6 + shiftWidth + 8);
    // Canvas, tabs and Close button move by the same amount, so the right-hand margins stay as
    // they were: a lack of 22 makes the canvas 662 and the tabs 654 wide and puts the button at x
    // 578. Nothing ever shrinks.
    if (const int grow = std::max({0, charsNeed - room, vkNeed - room}); grow > 0) {
        m_canvas->setFixedSize(m_canvas->width() + grow, m_canvas->height());
        m_pages->resize(m_pages->width() + grow, m_pages->height());
        if (auto* close = findChild<QPushButton*>(QStringLiteral("CloseBtn")))
            close->move(close->x() + grow, close->y());
    }
    // Stored before the call below, which chooses between the two sets by the current page.
    m_vkColumns = all;
    m_lastVKColumns = last;
    SetVKGridGeometry();
    m_vk2->setGeometry(14 + last.Width + 6, m_vk2->y(), shiftWidth, m_vk2->height());
    m_vk2->setColumnWidth(0, shiftName);
    // Takes the remainder, so the columns fill the grid up to its frame.
    m_vk2->setColumnWidth(1, shiftWidth - kGridFrame - shiftName);
    // The other pages use the narrow geometry, which the widths measured here do not affect.
    if (m_charPage == 1)
        SetWideCharGridsGeometry();
}

void TAsciiForm::SetVKGridGeometry()
{
    // Page 5 has its own columns, so this runs on each page change and not just once after
    // measuring.
    const TVKColumns& columns = m_vkPage == 5 ? m_lastVKColumns : m_vkColumns;
    if (columns.Width <= 0)
        return; // not measured yet
    m_vk1->resize(columns.Width, m_vk1->height());
    m_vk1->setColumnWidth(0, columns.Key);
    m_vk1->setColumnWidth(1, columns.Constant);
    // Any spare width goes to the action column; the three columns and the frame always add up to
    // Width.
    m_vk1->setColumnWidth(2, columns.Width - kGridFrame - columns.Key - columns.Constant);
}

void TAsciiForm::BuildColorTab(QWidget* tab)
{
    // Starts without rows, as their number depends on the file. The last argument makes the header
    // use the grid's own font and turns on the swatch column.
    m_colors = MakeGrid(tab, "HTMLColorGrid", 4, 0, true);
    QFont font(QStringLiteral("Lucida Sans"));
    font.setPixelSize(13);
    m_colors->setFont(font);
    m_colors->setGeometry(8, 8, 610, 330);
    m_colors->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_colors->horizontalHeader()->setSectionsMovable(true);
    for (int column = 0; column < 4; ++column)
        m_colors->setColumnWidth(column, 140);
    connect(m_colors, &QTableWidget::cellClicked, this, [this](int row, int) { HTMLColorGridSelectCell(row); });
}

void TAsciiForm::LoadColorFile(const QString& fileName)
{
    // A missing or unreadable file leaves the grid empty, without headers.
    const auto rows = ReadHtmlColorFile(fileName);
    if (!rows)
        return;
    // One row more than the file has, for the header: entry i is shown in row i + 1.
    m_colors->setRowCount(int(rows->size()) + 1);
    for (int i = 0; i < rows->size(); ++i) {
        const THtmlColorRow& row = (*rows)[i];
        // Leaves the row without items, so code that reads the grid must expect null there.
        if (row.Empty)
            continue;
        // The name appears twice: in column 0, and in column 3 as the text written on the swatch.
        SetRow(m_colors, i + 1, {row.Name, row.Value, ColorToString(row.Color), row.Name});
        if (!row.Value.isEmpty()) {
            // Red is in the low byte and blue in the third: 0x7E6D56 gives red 56, green 6D and
            // blue 7E in hexadecimal.
            const uint32_t c = row.Color;
            m_colors->item(i + 1, 3)->setData(kColorRole, QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
        }
    }
    SetRow(m_colors, 0, {QStringLiteral("Color Name"), QStringLiteral("HTML Value"), QStringLiteral("TColor Value"),
                         QStringLiteral("Color")});
}

void TAsciiForm::HTMLColorGridSelectCell(int row)
{
    // Refuses the header and rows that do not exist, which covers an empty grid.
    if (row < 1 || row >= m_colors->rowCount())
        return;
    // A row skipped while loading has no items; it reads as empty text here.
    auto cell = [this, row](int column) {
        const QTableWidgetItem* item = m_colors->item(row, column);
        return item ? item->text().trimmed() : QString();
    };
    m_htmlColorEdit->setText(cell(1));
    m_tColorEdit->setText(cell(2));
    // A text in column 2 means SetRow has filled the row, so the item in column 3 exists. For an
    // empty row the two fields are cleared but the panel keeps its last colour.
    if (!cell(2).isEmpty()) {
        QPalette palette = m_colorPanel->palette();
        palette.setColor(QPalette::Window, m_colors->item(row, 3)->data(kColorRole).value<QColor>());
        m_colorPanel->setPalette(palette);
    }
}

// Fills the grids with the page's 32 codes and leaves their geometry and font alone. The page must
// be 1 to 8; the callers check that.
void TAsciiForm::ShowCharPage(int page)
{
    m_charPage = page;
    // Page 1 starts at code 0, page 5 at 128 and page 8 at 224, so the last code is 255.
    const int first = (page - 1) * 32;
    if (page == 1)
        SetRow(m_ascii1, 0, {"Dec", "Hex", "Oct", "Char", "Description"});
    else if (page <= 4)
        SetRow(m_ascii1, 0, {"Dec", "Hex", "Oct", "HTML", "Char"});
    else
        SetRow(m_ascii1, 0, {"Dec", "", "", "", "Char"});
    // Copied from the first grid, so the two headers cannot differ.
    SetRow(m_ascii2, 0, [&] {
        QStringList header;
        for (int column = 0; column < 5; ++column)
            header << m_ascii1->item(0, column)->text();
        return header;
    }());
    const TCodePage& codePage = TCodePage::System();
    for (int i = 0; i < 32; ++i) {
        const int code = first + i;
        // The first 16 codes go to the left grid and the rest to the right one, below the header:
        // i = 15 lands in row 16 on the left, i = 16 in row 1 on the right.
        QTableWidget* grid = i < 16 ? m_ascii1 : m_ascii2;
        const int row = i % 16 + 1;
        const QString dec = QString::number(code);
        const QString hex = QString::number(code, 16).toUpper();
        // Octal is padded to three digits, so code 10 reads 012.
        const QString oct = QStringLiteral("%1").arg(code, 3, 8, QLatin1Char('0'));
        if (page == 1) {
            SetRow(grid, row, {dec, hex, oct, QLatin1String(kControls[code].Name),
                               QLatin1String(kControls[code].Description)});
        } else if (page <= 4) {
            // Space and DEL have no visible glyph and are named instead. Up to 127 the code is the
            // Unicode value, so no code page is needed.
            const QString c = code == 32 ? QStringLiteral("Space") : code == 127 ? QStringLiteral("DEL") : QString(QChar(code));
            SetRow(grid, row, {dec, hex, oct, QStringLiteral("&#%1;").arg(code), c});
        } else {
            // Above 127 the character depends on the system's code page. The empty cells wipe out
            // the numbers a lower page has left.
            SetRow(grid, row, {dec, {}, {}, {}, QString(QChar(codePage.ToUnicode(uchar(code))))});
        }
    }
}

// The page must be 1 to 5, since it indexes the table of pages unchecked. Showing or hiding the
// shift states is left to the page buttons.
void TAsciiForm::ShowVKPage(int page)
{
    m_vkPage = page;
    SetRow(m_vk1, 0, {QStringLiteral("Virtual Key Codes:"), QStringLiteral("Const's:"), QStringLiteral("Action:")});
    const TVKRow* rows[] = {kVKPage1, kVKPage2, kVKPage3, kVKPage4, kVKPage5};
    for (int i = 0; i < 16; ++i) {
        const TVKRow& r = rows[page - 1][i];
        SetRow(m_vk1, i + 1, {QLatin1String(r.Key), QLatin1String(r.Constant), QString::fromUtf8(r.Action)});
    }
    // Runs after m_vkPage is set, because the column widths depend on it. The constructor's first
    // call comes before measuring and is ended by the width test there.
    SetVKGridGeometry();
}

void TAsciiForm::ShowPage(int page)
{
    // Without the key tab in front, the number is taken as a character page, 1 to 8; other numbers
    // are ignored.
    if (page >= 1 && page <= 5 && m_pages->currentIndex() == 1)
        ShowVKPage(page);
    else if (page >= 1 && page <= 8)
        ShowCharPage(page);
}

void TAsciiForm::SetCharGridsFont(const QFont& font)
{
    m_ascii1->setFont(font);
    m_ascii2->setFont(font);
}

void TAsciiForm::SetSelectorsVisible(bool visible)
{
    m_fontSelector->setVisible(visible);
    m_sizeSelector->setVisible(visible);
}

// Changes geometry and font only where a move crosses a border between page groups: page 1 is
// wide, pages 2 to 8 are narrow, and pages 5 to 8 use the chosen font. The caller's from decides
// which borders count as crossed.
void TAsciiForm::MoveCharPage(int from, int to)
{
    // This is what stops Next on page 8 and Previous on page 1.
    if (to < 1 || to > 8 || from == to)
        return;
    // Pages 2 to 8 share the narrow geometry, so single steps need it only here; a jump from page
    // 1 must set it beforehand, as LastBtnClick does.
    if (from == 1 && to == 2)
        SetCharGridsGeometry(210, 46, 310);
    if (to == 1) {
        SetWideCharGridsGeometry();
        SetCharGridsFont(kFormFont);
    }
    // Below page 5 the chosen font no longer applies.
    if (to <= 4 && from >= 5)
        SetCharGridsFont(kFormFont);
    // Applied on the way from page 4 to 5. The step from 7 to 8 is included too, and LastBtnClick
    // uses that pair when it starts from pages 5 to 7.
    if ((to >= 5 && from <= 4) || (to == 8 && from == 7)) {
        QFont font(m_fontSelector->currentFont().family());
        font.setPointSize(m_sizeSelector->currentData().toInt());
        SetCharGridsFont(font);
    }
    SetSelectorsVisible(to >= 5);
    ShowCharPage(to);
}

void TAsciiForm::NextBtnClick()
{
    // MoveCharPage checks the character pages' limits itself, whereas the key pages are limited
    // here. On the colour tab neither branch applies.
    if (m_pages->currentIndex() == 0) {
        MoveCharPage(m_charPage, m_charPage + 1);
    } else if (m_pages->currentIndex() == 1 && m_vkPage < 5) {
        ShowVKPage(m_vkPage + 1);
        m_vk2->setVisible(m_vkPage == 5);
    }
}

void TAsciiForm::PreviousBtnClick()
{
    if (m_pages->currentIndex() == 0) {
        MoveCharPage(m_charPage, m_charPage - 1);
    } else if (m_pages->currentIndex() == 1 && m_vkPage > 1) {
        ShowVKPage(m_vkPage - 1);
        m_vk2->setVisible(m_vkPage == 5);
    }
}

void TAsciiForm::FirstBtnClick()
{
    if (m_pages->currentIndex() == 0) {
        if (m_charPage != 1) {
            // As Previous from page 2.
            m_charPage = 2;
            // For a move to page 1 the target alone restores the wide geometry and the form font,
            // so any starting page would give the same result.
            MoveCharPage(2, 1);
        }
    } else if (m_pages->currentIndex() == 1 && m_vkPage != 1) {
        ShowVKPage(1);
        m_vk2->hide();
    }
}

void TAsciiForm::LastBtnClick()
{
    if (m_pages->currentIndex() == 0) {
        if (m_charPage != 8) {
            // As Next from page 7: from a page before 5 the grids take the
            // narrow geometry and the chosen font.
            if (m_charPage == 1)
                SetCharGridsGeometry(210, 46, 310);
            // From page 3 this is a move from 4 to 8, which crosses into the pages with the chosen
            // font; from page 6 it is a move from 7 to 8.
            MoveCharPage(m_charPage <= 4 ? 4 : 7, 8);
        }
    } else if (m_pages->currentIndex() == 1 && m_vkPage != 5) {
        ShowVKPage(5);
        m_vk2->show();
    }
}

void TAsciiForm::ShowPageControls()
{
    const int tab = m_pages->currentIndex();
    for (QToolButton* button : m_pageButtons)
        button->setVisible(tab != 2);
    // The font can be chosen only where it has an effect, on character pages 5 to 8. MoveCharPage
    // applies the same limit when the page changes.
    SetSelectorsVisible(tab == 0 && m_charPage >= 5);
    for (QWidget* w : {static_cast<QWidget*>(m_htmlColorEdit), static_cast<QWidget*>(m_tColorEdit), m_colorPanel})
        w->setVisible(tab == 2);
}

// Replaces the family alone, so the size in use stays; SizeSelected does the reverse.
void TAsciiForm::FontSelected(const QString& family)
{
    for (QTableWidget* grid : {m_ascii1, m_ascii2}) {
        QFont font = grid->font();
        font.setFamily(family);
        grid->setFont(font);
    }
}

void TAsciiForm::SizeSelected(int size)
{
    for (QTableWidget* grid : {m_ascii1, m_ascii2}) {
        QFont font = grid->font();
        font.setPointSize(size);
        grid->setFont(font);
    }
}

// Converts both ways, and the last character decides: 65 gives A, and A gives 65. A single digit
// counts as a number, so 5 stands for code 5 and not for the character 5.
QString TAsciiForm::ConvertAscii(const QString& text)
{
    if (text.isEmpty())
        return {};
    const QChar last = text.back();
    const TCodePage& page = TCodePage::System();
    // isDigit also accepts digits of other scripts; the limit of 128 sends those to the character
    // branch.
    if (last.isDigit() && last.unicode() < 128) {
        bool ok = false;
        // The whole text must be a number: a5 ends in a digit but does not parse, and gives an
        // empty result.
        const qlonglong number = text.toLongLong(&ok);
        if (!ok)
            return {};
        // Larger numbers wrap around: 321 leaves 65 and so gives A.
        return QString(QChar(page.ToUnicode(uchar(number % 256))));
    }
    // A character the code page cannot hold has no code to show.
    const int code = page.FromUnicode(last.unicode());
    return code < 0 ? QString() : QString::number(code);
}

// Splits the work by key phase: a press arrives before the field has changed and may clear the old
// entry, a release arrives afterwards and converts what the field then holds.
bool TAsciiForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_output && event->type() == QEvent::MouseButtonPress) {
        m_edit->setFocus();
        // The press still reaches the output field; only the focus has moved.
        return false;
    }
    if (watched != m_edit)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int k = key->key();
        if (k == Qt::Key_Backspace || k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Delete) {
            m_edit->clear();
            m_output->clear();
            // Return and Enter stop here, or they could go on to the dialog and press its default
            // button. Backspace and Delete continue to the field, which is already empty.
            return k == Qt::Key_Return || k == Qt::Key_Enter;
        }
        const QString text = m_edit->text();
        if (!text.isEmpty()) {
            const bool digitKey = k >= Qt::Key_0 && k <= Qt::Key_9;
            // Lets a number grow to three digits and otherwise starts afresh: after 12 the key 3
            // makes 123, but a fourth digit or a letter clears the field first. After a character
            // that is not a digit, the next key always clears it.
            if (!text[0].isDigit())
                m_edit->clear();
            else if (text.size() > 2 || !digitKey)
                m_edit->clear();
        }
    } else if (event->type() == QEvent::KeyRelease) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k == Qt::Key_Delete || k == Qt::Key_Backspace)
            m_output->clear();
        // An empty field is not converted, so the output then keeps what it shows unless the key
        // was Delete or Backspace.
        if (!m_edit->text().isEmpty())
            m_output->setText(ConvertAscii(m_edit->text()));
    }
    return QDialog::eventFilter(watched, event);
}

QSize TAsciiForm::FittedSize(const QRect& room) const
{
    const QMargins frame = ExpectedFrameMargins(*this);
    // The frame lies outside the widget's own size, so it is taken off the room first.
    const QSize limit = room.size().shrunkBy(frame);
    QSize size = m_canvas->size();
    // A canvas cut one way takes a scroll bar the other way too.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // The height test comes after this and sees the enlarged height, so one bar can call for the
    // other: with a bar of 16, a canvas of 662 by 450 and a limit of 650 by 460, the height
    // becomes 466, and then the width 678.
    if (size.width() > limit.width())
        size.rheight() += bar;
    if (size.height() > limit.height())
        size.rwidth() += bar;
    return SizeWithinRoom(size, frame, room, QSize(160, 120));
}

void TAsciiForm::setVisible(bool visible)
{
    // Only a change from hidden to shown places the window, so a further call on a visible one
    // does not move it from where the user put it.
    if (visible && !isVisible()) {
        // Sized to the room, and placed before it shows: centred over its
        // owner, then moved in so that its frame and title stay on the
        // screen. (The dialog's own placement counts the owner's frame for
        // its own, and a move once shown comes before the window manager has
        // framed it: either can put the title above the screen.)
        if (const QRect room = ScreenRoomOf(*this); !room.isEmpty()) {
            setFixedSize(FittedSize(room));
            const QMargins frame = ExpectedFrameMargins(*this);
            const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
            // A hidden or absent owner gives no useful position, so the middle of the room is
            // used.
            const QPoint centre = owner && owner->isVisible() ? owner->frameGeometry().center() : room.center();
            // Centring counts the frame: a size of 640 by 450 with margins of 4 at the sides and
            // bottom and 30 on top makes an outer rectangle of 648 by 484.
            QRect outer(QPoint(), size().grownBy(frame));
            outer.moveCenter(centre);
            move(PlaceWithinRoom(outer, room));
        }
    }
    // Comes last, so the window first appears with its size and place already set.
    QDialog::setVisible(visible);
}

void TAsciiForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
}

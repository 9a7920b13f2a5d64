/*
 * Builds and drives the search dialog, one window with a Search, a Search in Files and a Replace
 * tab. The find box and the direction, origin, scope and view groups exist once, and
 * SearchPageControlChange moves them between tabs and sets the caption of the Ok button.
 * OKBtnClick goes by that caption: it either runs SearchMemo, which hands a request to the host or
 * a folder to the search manager, or lists the editors to change and runs ReplaceIn on them in
 * turn. Closing only hides the window, so its marks last until FreeSearchForm. A search manager
 * that already exists is used, else the dialog owns one.
 */
#include "tools/search/BrnSearchU.h"

#include "core/log/BrnLoggerU.h"
#include "core/settings/RegistryHandlerU.h"
#include "editor/BrnCustomMemo.h"
#include "platform/memo/PlusMemo.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/LoopGuard.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

// Null until EnsureSearchForm has finished building the dialog, and null again once the dialog is
// destroyed, since its destructor clears this.
TBrnSearchForm* BrnSearchForm = nullptr;

namespace {

// The longest selection FormShow puts in the find box, in UTF-16 units: of a selection of 300
// units the first 255 go in. Typed text is not held to it here.
constexpr int kFindBoxLimit = 255;

// The group must already have a layout, as Group gives it. Buttons made for one group share it as
// their parent, which is what makes Qt keep just one of them checked.
QRadioButton* Radio(QGroupBox* group, const QString& text)
{
    auto* button = new QRadioButton(text, group);
    group->layout()->addWidget(button);
    return button;
}

QCheckBox* Check(QGroupBox* group, const QString& text)
{
    auto* box = new QCheckBox(text, group);
    group->layout()->addWidget(box);
    return box;
}

// The box has no parent yet; it gets one, and with it an owner, when it is added to a layout that
// sits on a widget.
QGroupBox* Group(const QString& title)
{
    auto* group = new QGroupBox(title);
    auto* column = new QVBoxLayout(group);
    column->setSpacing(2);
    return group;
}

// An editable box of history: as wide as some text, whatever its longest
// entry, which would otherwise widen the dialog.
void HistoryWidth(QComboBox& combo)
{
    combo.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo.setMinimumContentsLength(28);
}

// The folder history: ";" between items, double quotes about items with blanks.
QStringList SplitFolders(const QString& text)
{
    // Quotes switch the splitting off and on and are not kept: "/a b;c";/d gives the two items /a
    // b;c and /d.
    QStringList items;
    QString item;
    bool quoted = false;
    for (QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (c == u';' && !quoted) {
            if (!item.trimmed().isEmpty())
                items << item.trimmed();
            item.clear();
        } else
            item += c;
    }
    // The last item has no semicolon after it, so it is added here. Blank items, as from two
    // semicolons in a row, are dropped in both places.
    if (!item.trimmed().isEmpty())
        items << item.trimmed();
    return items;
}

QString JoinFolders(const QStringList& items)
{
    // Written so that SplitFolders can read it back: /a b and /c become "/a b";/c.
    QStringList parts;
    for (const QString& item : items)
        parts << (item.contains(u' ') ? u'"' + item + u'"' : item);
    return parts.join(u';');
}

// Once this is true callers use page.Main without a check; Split and Active may still be null.
bool IsEditorPage(const TSearchPage& page)
{
    return (page.Kind == 1 || page.Kind == 2) && page.Main;
}

// An editable box searches for what was typed: an inline completion would
// have Enter search for what the box offered instead, and a completion
// popup would swallow the next click (on Ok, say). The history stays one
// pick away in the box's list.
void KeepTypedText(QComboBox& combo)
{
    combo.setCompleter(nullptr);
}

} // namespace

// The order of the steps matters: the first marks are set before the handlers are connected, and
// SearchPageControlChange runs last, because it needs every control made and puts the shared ones
// on the first tab.
TBrnSearchForm::TBrnSearchForm(ISearchHost& host) : QWidget(nullptr), m_host(&host)
{
    setWindowTitle(QStringLiteral("Search..."));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    setObjectName(QStringLiteral("BrnSearchForm"));

    // A manager that is already there is used as it is, and m_manager stays null; the destructor
    // tells by that whether the global is its own to clear.
    if (!BrnSearchManager) {
        m_manager = std::make_unique<TBrnSearchManager>(host);
        BrnSearchManager = m_manager.get();
    }

    // Laid out by the font: the dialog takes the size its pages need.
    auto* form = new QVBoxLayout(this);
    // The window follows the size hint of its contents and the user cannot resize it, so whatever
    // raises that hint widens the dialog.
    form->setSizeConstraint(QLayout::SetFixedSize);
    SearchPageControl = new QTabWidget(this);
    SearchPageControl->setObjectName(QStringLiteral("SearchPageControl"));
    form->addWidget(SearchPageControl);
    SearchPanel = new QWidget;
    SearchFilePanel = new QWidget;
    ReplacePanel = new QWidget;
    SearchPageControl->addTab(SearchPanel, QStringLiteral(" Search "));
    SearchPageControl->addTab(SearchFilePanel, QStringLiteral(" Search in Files "));
    SearchPageControl->addTab(ReplacePanel, QStringLiteral(" Replace "));
    QWidget* pages[] = {SearchPanel, SearchFilePanel, ReplacePanel};
    // Each tab is a column with a grid for the fields above a grid for the groups. Both arrays go
    // by tab index, 0 Search, 1 Search in Files, 2 Replace, and SearchPageControlChange relies on
    // that order.
    for (int i = 0; i < 3; ++i) {
        auto* column = new QVBoxLayout(pages[i]);
        m_fieldGrids[i] = new QGridLayout;
        column->addLayout(m_fieldGrids[i]);
        m_groupGrids[i] = new QGridLayout;
        column->addLayout(m_groupGrids[i]);
    }

    // Shared controls; SearchPageControlChange moves them onto the active page.
    FindLabel = new QLabel(QStringLiteral("&Text to find :"), SearchPanel);
    FindCombo = new QComboBox(SearchPanel);
    FindCombo->setObjectName(QStringLiteral("FindCombo"));
    FindCombo->setEditable(true);
    FindCombo->setInsertPolicy(QComboBox::NoInsert);
    FindCombo->setFont(QFont(QStringLiteral("Tahoma")));
    HistoryWidth(*FindCombo);
    FindLabel->setBuddy(FindCombo);
    SetHistoryKind(*FindCombo, THistoryKind::Search);

    // Direction and origin go about together, side by side.
    m_directionOrigin = new QWidget(SearchPanel);
    auto* sideBySide = new QHBoxLayout(m_directionOrigin);
    sideBySide->setContentsMargins(0, 0, 0, 0);
    directionGroup = Group(QStringLiteral("Direction : "));
    sideBySide->addWidget(directionGroup);
    SearchBackward = Radio(directionGroup, QStringLiteral("&Up"));
    SearchForward = Radio(directionGroup, QStringLiteral("&Down"));
    originGroup = Group(QStringLiteral("Origin : "));
    sideBySide->addWidget(originGroup);
    SearchEntireScope = Radio(originGroup, QStringLiteral("&Entire scope"));
    searchFromCursor = Radio(originGroup, QStringLiteral("&From cursor"));
    // This group and searchOnGroup stay without a parent until the SearchPageControlChange call at
    // the end of the constructor puts them in a grid.
    scopeGroup = Group(QStringLiteral("Scope : "));
    globalSearch = Radio(scopeGroup, QStringLiteral("&Global"));
    selectedTextSearch = Radio(scopeGroup, QStringLiteral("&Selected text"));
    AllOpenFiles = Radio(scopeGroup, QStringLiteral("&All open files"));
    searchOnGroup = Group(QStringLiteral("Search On : "));
    BothMemosRadioBtn = Radio(searchOnGroup, QStringLiteral("Both Windows"));
    LeftMemoRadioBtn = Radio(searchOnGroup, QStringLiteral("Main Window only"));
    RightMemoRadioBtn = Radio(searchOnGroup, QStringLiteral("Split Window only"));
    for (QGroupBox* group : {directionGroup, originGroup, scopeGroup, searchOnGroup})
        static_cast<QVBoxLayout*>(group->layout())->addStretch(1);

    // Search page.
    GroupBox1 = Group(QStringLiteral("Options : "));
    CaseSensitiveBox = Check(GroupBox1, QStringLiteral("&Case sensitive"));
    WholeWordBox = Check(GroupBox1, QStringLiteral("&Whole words only"));
    RegExprSearchCB = Check(GroupBox1, QStringLiteral("Regular Expressions"));
    HighlightCheckBox = Check(GroupBox1, QStringLiteral("Highlight Results"));
    m_groupGrids[0]->addWidget(GroupBox1, 0, 0);

    // Search in Files page.
    GroupBox5 = Group(QStringLiteral("Options :"));
    caseSensitiveBox2 = Check(GroupBox5, QStringLiteral("&Case sensitive"));
    wholeWordBox2 = Check(GroupBox5, QStringLiteral("&Whole words only"));
    ComplexExCB = Check(GroupBox5, QStringLiteral("Complex Expressions"));
    static_cast<QVBoxLayout*>(GroupBox5->layout())->addStretch(1);
    ComplexExCB->setChecked(true);
    GroupBox6 = Group(QStringLiteral("Where :"));
    searchFilesBtn = Radio(GroupBox6, QStringLiteral("Search in all &Opened files"));
    searchCurrentFileBtn = Radio(GroupBox6, QStringLiteral("Search in Current file"));
    searchProjectBtn = Radio(GroupBox6, QStringLiteral("Search in all &Project files"));
    SearchDirRadioBtn = Radio(GroupBox6, QStringLiteral("Search in &Directories"));
    // Nothing is connected yet, so this mark runs no handler; the folder controls below are
    // disabled by hand to agree with it.
    searchFilesBtn->setChecked(true);
    searchProjectBtn->setEnabled(false);
    m_groupGrids[1]->addWidget(GroupBox5, 0, 0);
    m_groupGrids[1]->addWidget(GroupBox6, 0, 1);
    auto* filesColumn = static_cast<QVBoxLayout*>(SearchFilePanel->layout());
    SearchEngineCombo = new QComboBox(SearchFilePanel);
    SearchEngineCombo->setEditable(true);
    HistoryWidth(*SearchEngineCombo);
    SearchEngineCombo->setEnabled(false);
    DirChooseBtn = new QPushButton(QStringLiteral("Browse"), SearchFilePanel);
    DirChooseBtn->setEnabled(false);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(SearchEngineCombo, 1);
    folderRow->addWidget(DirChooseBtn);
    filesColumn->addLayout(folderRow);
    SearchRecursiveChBox = new QCheckBox(QStringLiteral("Include Sub-directories"), SearchFilePanel);
    SearchRecursiveChBox->setChecked(true);
    SearchRecursiveChBox->setEnabled(false);
    filesColumn->addWidget(SearchRecursiveChBox);
    auto* filterLabel = new QLabel(QStringLiteral("File Filter:"), SearchFilePanel);
    FileFilterEdit = new QLineEdit(QStringLiteral("*.*"), SearchFilePanel);
    FileFilterEdit->setEnabled(false);
    filterLabel->setBuddy(FileFilterEdit);
    auto* hintLabel = new QLabel(QStringLiteral("(e.g. *.txt; *.cpp)"), SearchFilePanel);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(FileFilterEdit);
    filterRow->addWidget(hintLabel);
    filterRow->addStretch(1);
    filesColumn->addLayout(filterRow);

    // Replace page.
    ReplaceLabel = new QLabel(QStringLiteral("Replace with :"), ReplacePanel);
    ReplaceField = new QComboBox(ReplacePanel);
    ReplaceField->setObjectName(QStringLiteral("ReplaceField"));
    ReplaceField->setEditable(true);
    ReplaceField->setInsertPolicy(QComboBox::NoInsert);
    HistoryWidth(*ReplaceField);
    ReplaceLabel->setBuddy(ReplaceField);
    SetHistoryKind(*ReplaceField, THistoryKind::Replace);
    // Row 1, because row 0 of this grid takes the find label and box while the Replace tab is up.
    m_fieldGrids[2]->addWidget(ReplaceLabel, 1, 0);
    m_fieldGrids[2]->addWidget(ReplaceField, 1, 1);
    GroupBox7 = Group(QStringLiteral("Options :"));
    caseSensitiveBox3 = Check(GroupBox7, QStringLiteral("&Case sensitive"));
    wholeWordBox3 = Check(GroupBox7, QStringLiteral("&Whole words only"));
    Prompt = Check(GroupBox7, QStringLiteral("&Prompt on replace"));
    static_cast<QVBoxLayout*>(GroupBox7->layout())->addStretch(1);
    m_groupGrids[2]->addWidget(GroupBox7, 0, 0);
    for (QVBoxLayout* column : {static_cast<QVBoxLayout*>(SearchPanel->layout()), filesColumn,
                                static_cast<QVBoxLayout*>(ReplacePanel->layout())})
        column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    form->addLayout(buttons);
    HelpBtn = new QToolButton(this);
    HelpBtn->setText(QStringLiteral("?"));
    HelpBtn->setAutoRaise(true);
    buttons->addWidget(HelpBtn);
    SearchLabel = new QLabel(this);
    // What a search reports there never widens the dialog.
    SearchLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    buttons->addWidget(SearchLabel, 1);
    OKBtn = new QPushButton(QStringLiteral("Ok"), this);
    OKBtn->setDefault(true);
    buttons->addWidget(OKBtn);
    CloseBtn = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(CloseBtn);

    SearchForward->setChecked(true);
    SearchEntireScope->setChecked(true);
    globalSearch->setChecked(true);
    // This scope belongs to the Replace tab alone; SearchPageControlChange shows it there and
    // hides it again on the Search tab.
    AllOpenFiles->hide();

    // Qt selects the first entry when entries are added to an empty combo, so the edit texts are
    // cleared after the histories are in. Otherwise the dialog would start with an old text.
    FindCombo->addItems(LoadHistory(THistoryKind::Search));
    ReplaceField->addItems(LoadHistory(THistoryKind::Replace));
    FindCombo->setEditText(QString());
    ReplaceField->setEditText(QString());

    SearchEngineCombo->setInsertPolicy(QComboBox::NoInsert);
    for (QComboBox* combo : {FindCombo, ReplaceField, SearchEngineCombo})
        KeepTypedText(*combo);

    // Connected only now because adding the first tab already emits currentChanged, at a time when
    // the controls the handler uses did not exist.
    connect(SearchPageControl, &QTabWidget::currentChanged, this, [this] { SearchPageControlChange(); });
    // setChecked emits no clicked, so code that changes a scope mark has to call
    // ScopeSelectionClick itself, as SearchPageControlChange does.
    for (QRadioButton* button : {globalSearch, selectedTextSearch, AllOpenFiles})
        connect(button, &QRadioButton::clicked, this, [this] { ScopeSelectionClick(); });
    // toggled, unlike clicked, also reports setChecked. It comes from the button that loses the
    // mark as well as from the one that gains it, so one change can run the handler twice.
    for (QRadioButton* button : {searchFilesBtn, searchCurrentFileBtn, searchProjectBtn, SearchDirRadioBtn})
        connect(button, &QRadioButton::toggled, this, [this] { SearchDirRadioBtnClick(); });
    // An upward search starts at the cursor; a search of the entire scope runs down.
    for (QRadioButton* button : {SearchBackward, SearchForward})
        connect(button, &QRadioButton::clicked, this, [this] { SyncOriginToDirection(); });
    // The marks these two handlers set emit no clicked, so they never set each other off.
    for (QRadioButton* button : {SearchEntireScope, searchFromCursor})
        connect(button, &QRadioButton::clicked, this, [this] { SyncDirectionToOrigin(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
    connect(HelpBtn, &QToolButton::clicked, this, [this] { HelpBtnClick(); });
    connect(DirChooseBtn, &QPushButton::clicked, this, [this] { DirChooseBtnClick(); });
    // In an editable combo the keys reach the inner line edit first, so both the combo and its
    // line edit are filtered.
    FindCombo->installEventFilter(this);
    ReplaceField->installEventFilter(this);
    if (FindCombo->lineEdit())
        FindCombo->lineEdit()->installEventFilter(this);
    if (ReplaceField->lineEdit())
        ReplaceField->lineEdit()->installEventFilter(this);
    // Enter in the folder box starts the search, as it does in the find box.
    SearchEngineCombo->installEventFilter(this);
    SearchEngineCombo->lineEdit()->installEventFilter(this);

    SearchPageControlChange();
}

// The body runs before m_manager is destroyed, so the global stops pointing at the manager while
// it still exists. A manager that came from elsewhere does not match and keeps its global.
TBrnSearchForm::~TBrnSearchForm()
{
    if (BrnSearchManager == m_manager.get())
        BrnSearchManager = nullptr;
    if (BrnSearchForm == this)
        BrnSearchForm = nullptr;
}

// Enter works through this filter: the window is a plain QWidget, and Qt lets a default button
// answer Enter only in a QDialog. The key is consumed, since it would otherwise travel from the
// line edit to its combo, which is filtered too, and start a second run.
bool TBrnSearchForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OKBtnClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A spontaneous event comes from the window system, as when a minimised window is restored.
// FormShow is skipped then, so the text being edited is not overwritten with the selection.
void TBrnSearchForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    if (!m_placed)
        PlaceOverOwner();
    FormShow();
}

void TBrnSearchForm::PlaceOverOwner()
{
    // The first show centres the dialog on the main window (on the screen
    // without one); later shows keep wherever the user moved it.
    m_placed = true;
    // A hidden main window counts as none, and the dialog is then centred on its screen.
    QWidget* owner = m_host->OwnerWindow();
    if (owner && !owner->isVisible())
        owner = nullptr;
    // The dialog has no Qt parent, so the window system learns only from this that it belongs
    // above the main window.
    if (owner && windowHandle() && owner->windowHandle())
        windowHandle()->setTransientParent(owner->windowHandle());
    QScreen* screen = owner ? owner->screen() : this->screen();
    const QRect area = owner ? owner->frameGeometry() : (screen ? screen->availableGeometry() : QRect());
    if (area.isEmpty())
        return;
    QRect placed(QPoint(), frameGeometry().size().expandedTo(size()));
    placed.moveCenter(area.center());
    if (screen) {
        // Whole on the screen, also when the main window is partly off it.
        const QRect room = screen->availableGeometry();
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires; a dialog larger than the screen then sits at its left and top edge. On a
        // screen from 0 to 1919 a dialog 400 wide may start at 1519 at most, so a centred left of
        // 1800 becomes 1519.
        placed.moveLeft(std::clamp(placed.left(), room.left(), std::max(room.left(), room.right() - placed.width())));
        placed.moveTop(std::clamp(placed.top(), room.top(), std::max(room.top(), room.bottom() - placed.height())));
    }
    move(placed.topLeft());
}

// The close is refused and turned into a hide, so each close() in this code keeps the dialog and
// its marks for the next show.
void TBrnSearchForm::closeEvent(QCloseEvent* event)
{
    event->ignore();
    FormClose();
}

// Runs at every show made by the program: it starts a fresh search, takes the selection as the
// text to find and fits the view buttons to the page.
void TBrnSearchForm::FormShow()
{
    if (BrnSearchManager) {
        // With this cleared, a find in both views begins in the active view again instead of the
        // other one.
        BrnSearchManager->SplitSearched = false;
        BrnSearchManager->FoundInRun = false;
    }
    const TSearchPage page = m_host->CurrentPage();
    if (IsEditorPage(page)) {
        TBrnCustomMemo* active = page.Active ? page.Active : page.Main;
        QString selected = active->Memo().SelText();
        if (selected.size() > kFindBoxLimit)
            selected = selected.left(kFindBoxLimit);
        // Without a selection this empties the box. On a page that has no editor the old text
        // stays.
        FindCombo->setEditText(selected);
    }
    // An editor page that is not split offers its main view only, so that button is checked as
    // well; a mark left on a disabled button would still be read by the searches.
    if (page.Kind != 0) {
        if (page.Split) {
            for (QRadioButton* button : {BothMemosRadioBtn, LeftMemoRadioBtn, RightMemoRadioBtn})
                button->setEnabled(true);
        } else if (IsEditorPage(page)) {
            BothMemosRadioBtn->setEnabled(false);
            RightMemoRadioBtn->setEnabled(false);
            LeftMemoRadioBtn->setEnabled(true);
            LeftMemoRadioBtn->setChecked(true);
        }
        // No button is checked before the first show. A split page then starts with both views, an
        // unsplit one with the main view; a choice made earlier is kept.
        if (!BothMemosRadioBtn->isChecked() && !LeftMemoRadioBtn->isChecked() && !RightMemoRadioBtn->isChecked())
            (page.Split ? BothMemosRadioBtn : LeftMemoRadioBtn)->setChecked(true);
    }
}

// Reached through closeEvent. No editor is named to the host here; OKBtnClick names the one with
// the hit after the dialog has closed.
void TBrnSearchForm::FormClose()
{
    hide();
    // The keys go back to the main window, which a window manager would do
    // by itself; without one the focus would be left to nobody, and the
    // window's late activation would then cover the dialog shown next.
    if (QWidget* owner = m_host->OwnerWindow(); owner && owner->isVisible())
        owner->activateWindow();
    m_host->FocusEditor(nullptr);
}

void TBrnSearchForm::CloseBtnClick()
{
    close();
}

// Fits the dialog to the current tab. The constructor calls it too, before the first show, so it
// must not rely on the window being visible.
void TBrnSearchForm::SearchPageControlChange()
{
    // A tab widget without a current tab answers -1, which must not reach the arrays below.
    const int index = std::clamp(SearchPageControl->currentIndex(), 0, 2);
    const TSearchPage current = m_host->CurrentPage();
    if (index == 2) {
        TBrnCustomMemo* active = current.Active ? current.Active : current.Main;
        // Selected text needs a selection to work on, so on the Replace tab the scope falls back
        // to Global when the active view has none.
        if (selectedTextSearch->isChecked() && (!active || !active->Memo().HasSelection()))
            globalSearch->setChecked(true);
    }
    static const char* const captions[] = {"Search...", "Search in files...", "Replace..."};
    setWindowTitle(QString::fromLatin1(captions[index]));

    // Kept here and put back once the box has moved to its new page.
    const QString text = FindCombo->currentText();
    // The shared controls leave the page they were on for this one.
    const auto place = [this](QGridLayout* grid, QWidget* control, int row, int column) {
        // removeWidget does nothing in a grid that does not hold the control, so there is no need
        // to know where it was. addWidget then also makes the new page its parent.
        for (QGridLayout* other : m_fieldGrids)
            other->removeWidget(control);
        for (QGridLayout* other : m_groupGrids)
            other->removeWidget(control);
        grid->addWidget(control, row, column);
    };
    place(m_fieldGrids[index], FindLabel, 0, 0);
    place(m_fieldGrids[index], FindCombo, 0, 1);
    FindLabel->setText(index == 1 ? QStringLiteral("Text to find :") : QStringLiteral("&Text to find :"));
    FindLabel->show();
    FindCombo->show();
    FindCombo->setEditText(text);
    if (index != 1) {
        place(m_groupGrids[index], m_directionOrigin, 0, 1);
        place(m_groupGrids[index], searchOnGroup, 1, 0);
        place(m_groupGrids[index], scopeGroup, 1, 1);
    }

    if (index == 0) {
        // The button for all open files is about to be hidden on this tab, and a hidden mark would
        // leave no visible scope chosen.
        if (AllOpenFiles->isChecked())
            globalSearch->setChecked(true);
        AllOpenFiles->hide();
        searchOnGroup->setTitle(QStringLiteral("Search On : "));
        // More than a label: OKBtnClick compares this caption with Ok to choose between searching
        // and replacing, so a changed or translated text has to be changed there too.
        OKBtn->setText(QStringLiteral("Ok"));
        setTabOrder(FindCombo, GroupBox1);
        setTabOrder(GroupBox1, directionGroup);
        setTabOrder(directionGroup, originGroup);
        setTabOrder(originGroup, scopeGroup);
        setTabOrder(scopeGroup, searchOnGroup);
        HelpBtn->show();
    } else if (index == 1) {
        OKBtn->setText(QStringLiteral("Ok"));
        HelpBtn->show();
        searchProjectBtn->setEnabled(false);
        // Without a page there is no current or opened file to search, so folders are the only
        // choice left.
        if (current.Kind == 0) {
            searchCurrentFileBtn->setEnabled(false);
            searchFilesBtn->setEnabled(false);
            SearchDirRadioBtn->setChecked(true);
            // Called by hand because setChecked emits nothing when the button was checked already,
            // and the folder list has to be loaded in that case too.
            SearchDirRadioBtnClick();
        } else {
            searchCurrentFileBtn->setEnabled(true);
            searchFilesBtn->setEnabled(true);
        }
    } else {
        AllOpenFiles->show();
        searchOnGroup->setTitle(QStringLiteral("Replace On : "));
        for (QRadioButton* button : {BothMemosRadioBtn, LeftMemoRadioBtn, RightMemoRadioBtn})
            button->setEnabled(true);
        // Any caption other than Ok makes OKBtnClick run the replace.
        OKBtn->setText(QStringLiteral("Replace"));
        setTabOrder(FindCombo, ReplaceField);
        setTabOrder(ReplaceField, GroupBox7);
        setTabOrder(GroupBox7, directionGroup);
        setTabOrder(directionGroup, originGroup);
        setTabOrder(originGroup, scopeGroup);
        setTabOrder(scopeGroup, searchOnGroup);
        HelpBtn->hide();
    }
    // On the Search in Files tab these groups are not moved; they stay hidden on the page that had
    // them last, until another tab takes them.
    for (QWidget* moved : {m_directionOrigin, static_cast<QWidget*>(scopeGroup), static_cast<QWidget*>(searchOnGroup)})
        moved->setVisible(index != 1);
    // The scope may have been changed above with setChecked, which does not run this handler.
    ScopeSelectionClick();
    if (isVisible())
        FindCombo->setFocus();
}

// Global leaves all three groups usable, all open files only the choice of view, and selected text
// none. Disabling does not clear the marks, and isChecked still reports them, so code that reads a
// disabled group must override it where it should not count.
void TBrnSearchForm::ScopeSelectionClick()
{
    const bool global = globalSearch->isChecked();
    const bool searchOn = global || AllOpenFiles->isChecked();
    directionGroup->setEnabled(global);
    originGroup->setEnabled(global);
    searchOnGroup->setEnabled(searchOn);
}

// Works together with SyncDirectionToOrigin: Up moves the origin to the cursor, and Entire scope
// moves the direction to Down, so clicks never leave Up combined with Entire scope. Down and From
// cursor change nothing else.
void TBrnSearchForm::SyncOriginToDirection()
{
    if (SearchBackward->isChecked())
        searchFromCursor->setChecked(true);
}

void TBrnSearchForm::SyncDirectionToOrigin()
{
    if (SearchEntireScope->isChecked())
        SearchForward->setChecked(true);
}

// Makes the folder controls usable only while folders are searched, and then fills the folder box
// anew from the registry, so the list shows what AddSearchFolder last saved.
void TBrnSearchForm::SearchDirRadioBtnClick()
{
    const bool folders = SearchDirRadioBtn->isChecked();
    for (QWidget* control : {static_cast<QWidget*>(SearchEngineCombo), static_cast<QWidget*>(DirChooseBtn),
                             static_cast<QWidget*>(SearchRecursiveChBox), static_cast<QWidget*>(FileFilterEdit)})
        control->setEnabled(folders);
    if (!folders)
        return;
    TRegistryHandler registry;
    QString stored;
    registry.GetLastFolderSearchPath(stored);
    SearchEngineCombo->clear();
    SearchEngineCombo->addItems(SplitFolders(stored));
    // The folder added last comes first in the stored list, so it is the one offered.
    if (SearchEngineCombo->count() > 0)
        SearchEngineCombo->setCurrentIndex(0);
}

void TBrnSearchForm::DirChooseBtnClick()
{
    // The dialog starts at the home folder when no folder is typed yet.
    QStringList list{SearchEngineCombo->currentText(), QStringLiteral("Select Search Directory:"), QDir::homePath()};
    // An answer of 0 means a folder was chosen and stands in entry 0; after any other answer the
    // list is left alone.
    if (m_host->BrowseFolder(this, list) == 0)
        AddSearchFolder(list.value(0));
    if (FindCombo->isEnabled() && FindCombo->isVisible())
        FindCombo->setFocus();
}

// Moves or adds a folder to the front and saves the whole list: with /a, /b, /c in the box, adding
// /b gives /b, /a, /c. The old entry goes first, so no folder stands in the list twice.
void TBrnSearchForm::AddSearchFolder(const QString& folder)
{
    // Folder names differ by case on this system: only an equal one goes.
    const int found = SearchEngineCombo->findText(folder, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0)
        SearchEngineCombo->removeItem(found);
    SearchEngineCombo->insertItem(0, folder);
    SearchEngineCombo->setCurrentIndex(0);
    QStringList items;
    for (int i = 0; i < SearchEngineCombo->count(); ++i)
        items << SearchEngineCombo->itemText(i);
    TRegistryHandler registry;
    registry.SetLastFolderSearchPath(JoinFolders(items));
}

void TBrnSearchForm::HelpBtnClick()
{
    m_host->ShowHelp(SearchPageControl->currentIndex());
}

// Reads the Replace tab's own case and whole word boxes, not those of the other two tabs.
// ReplaceIn calls it for each editor, so it must give the same answer throughout a run as long as
// the controls are not touched.
TReplaceOptions TBrnSearchForm::ReplaceOptions() const
{
    TReplaceOptions options;
    options.FindText = FindCombo->currentText();
    options.ReplaceText = ReplaceField->currentText();
    options.MatchCase = caseSensitiveBox3->isChecked();
    options.WholeWord = wholeWordBox3->isChecked();
    options.Prompt = Prompt->isChecked();
    // The direction and the origin are greyed out in every scope but Global,
    // and then they do not apply: a run over all open files goes through
    // each document whole, from its start.
    const bool whole = AllOpenFiles->isChecked();
    options.Forward = whole || SearchForward->isChecked();
    options.EntireScope = whole || SearchEntireScope->isChecked();
    options.SelectedText = selectedTextSearch->isChecked();
    return options;
}

// True when the find had a hit or a search in files has run to its end; OKBtnClick closes the
// dialog on that. An empty find box answers false before anything is touched.
bool TBrnSearchForm::SearchMemo()
{
    if (FindCombo->currentText().isEmpty())
        return false;
    // Its messages and the search in files let the events through, and it
    // goes on here once they return.
    const TLoopGuard guard(QStringLiteral("Find"));
    bool result = false;
    try {
        SearchLabel->setText(QStringLiteral("Searching, Please Wait..."));
        m_host->SetStatusText(QStringLiteral("Searching, Please Wait..."));
        const TSearchPage page = m_host->CurrentPage();
        if (SearchPageControl->currentIndex() == 0 && IsEditorPage(page)) {
            TBrnCustomMemo* active = page.Active ? page.Active : page.Main;
            // The old mark goes before the find moves the caret; the line the caret ends on is
            // marked after it.
            UnmarkLine(*active);
            TBrnCustomMemo* target = active;
            // Both views: the one with the focus first, then the other,
            // whichever of the two has the focus.
            if (BothMemosRadioBtn->isChecked() && BrnSearchManager && BrnSearchManager->SplitSearched)
                target = page.Split && active == page.Split ? page.Main : page.Split;
            else if (RightMemoRadioBtn->isChecked())
                target = page.Split;
            else if (LeftMemoRadioBtn->isChecked())
                target = page.Main;
            AddToHistory(FindCombo, FindCombo->currentText());
            // target is null when the split view is asked for on a page without one. The host's
            // Find then takes the main editor, so the selection and the editor kind are read from
            // that one.
            TBrnCustomMemo* checked = target ? target : page.Main;
            // There is nothing to search in, so it ends here and takes back the waiting texts it
            // has set.
            if (selectedTextSearch->isChecked() && !checked->Memo().HasSelection()) {
                SearchLabel->clear();
                m_host->SetStatusText(QString());
                return false;
            }
            TSearchRequest request;
            // The request has one field for each editor kind: an ANSI editor gets the text in
            // FindTextAnsi, any other in FindText.
            const QString text = FindCombo->currentText();
            (checked->MemoKind == mkAnsi ? request.FindTextAnsi : request.FindText) = text;
            request.CaseSensitive = CaseSensitiveBox->isChecked();
            request.WholeWord = WholeWordBox->isChecked();
            request.RegularExpression = RegExprSearchCB->isChecked();
            request.Highlight = HighlightCheckBox->isChecked();
            request.Prompt = false;
            // The mark has to be set before Origin is read below: a find in the selected text then
            // asks for Origin 1, the cursor, even if Entire scope was checked.
            if (selectedTextSearch->isChecked()) {
                searchFromCursor->setChecked(true);
                request.Scope = 1;
            }
            // Down is 0 and Up is 1; below, the entire scope is 0 and the cursor 1. A plain
            // downward find through the whole text thus asks for 0 and 0.
            request.Direction = SearchForward->isChecked() ? 0 : 1;
            request.Origin = SearchEntireScope->isChecked() ? 0 : 1;
            request.ShowMessages = true;
            // A find that goes on in the other view of a split page runs in
            // here again, and notes the view of its hit itself.
            m_hitIn = nullptr;
            result = m_host->Find(target, request) == 3;
            // A run nested in Find may already have noted a hit in the other view; that one must
            // stay, since OKBtnClick sends the focus there.
            if (result && !m_hitIn && target) {
                m_hitIn = target;
                m_hitInView = &target->Memo();
            }
            if (target)
                MarkCaretLine(*target);
        }
        // The find box is not empty here, so the answer is 1 once the run has ended, with hits or
        // without.
        if (SearchPageControl->currentIndex() == 1 && BrnSearchManager)
            result = BrnSearchManager->SearchInFiles(SearchEngineCombo->currentText()) == 1;
        if (!ReplaceField->currentText().isEmpty())
            AddToHistory(ReplaceField, ReplaceField->currentText());
        SearchLabel->clear();
        m_host->SetStatusText(QString());
        // The dialog may have been hidden while the search let events through, and a hidden one
        // should not take the focus.
        if (isVisible() && FindCombo->isEnabled())
            FindCombo->setFocus();
    } catch (const std::exception& error) {
        if (BrnLogger)
            BrnLogger->LogError(QString::fromUtf8(error.what()), ExceptionClassName(error),
                                QStringLiteral("TBrnSearchManager"), QStringLiteral("SearchMemo"));
        result = false;
    }
    return result;
}

// Needs BrnSearchManager, which OKBtnClick has checked. The histories are handed over as the
// first-hit callback, so they are not saved up front, and the dialog hides itself before a prompt
// so that it does not cover the text.
bool TBrnSearchForm::ReplaceIn(TBrnCustomMemo& editor, bool moreFollow)
{
    const auto addHistories = [this] {
        AddToHistory(FindCombo, FindCombo->currentText());
        if (!ReplaceField->currentText().isEmpty())
            AddToHistory(ReplaceField, ReplaceField->currentText());
    };
    return BrnSearchManager->ReplaceAllInMemo(editor, ReplaceOptions(), moreFollow, addHistories, [this] { hide(); });
}

void TBrnSearchForm::OKBtnClick()
{
    if (OKBtn->text().compare(QStringLiteral("Ok"), Qt::CaseInsensitive) == 0) {
        if (SearchMemo()) {
            // The keys go to the hit, in whichever view of a split page it is.
            TBrnCustomMemo* hit = m_hitInView ? m_hitIn : nullptr;
            // close() first gives the focus back without naming an editor, so the editor with the
            // hit has to be focused after it.
            close();
            if (hit)
                m_host->FocusEditor(hit);
        }
        return;
    }
    if (!BrnSearchManager)
        return;
    // The run lets the events through (its progress, its messages), and goes
    // on here with the search manager once they return: the window is not
    // closed under it.
    const TLoopGuard guard(QStringLiteral("Replace"));
    // ReplaceOptions reads this mark, so a run in the selected text is given EntireScope false.
    if (selectedTextSearch->isChecked())
        searchFromCursor->setChecked(true);
    // Every editor the run reaches is listed first, so that the last one
    // knows nothing follows and reports the run.
    std::vector<TBrnCustomMemo*> targets;
    bool refused = false;
    const auto readOnly = [](TBrnCustomMemo* editor) { return editor->Memo().ReadOnly(); };
    // Both views of a split page can be read-only; the flag keeps the message to one.
    const auto refuse = [&refused] {
        if (!refused)
            ShowMessageDlg(QStringLiteral("The Document is marked as Read Only, Cannot Replace..."), mtInformation, mbOK,
                           0, QStringLiteral("Replace Message!"));
        refused = true;
    };
    if (AllOpenFiles->isChecked()) {
        // Read-only editors are passed over without a message here, unlike in the current-page
        // branch, so one of them does not hold up the rest.
        for (const TSearchPage& page : m_host->AllPages()) {
            if (!IsEditorPage(page))
                continue;
            // With both views chosen, the split view is added only when the main editor has no
            // SplitMemo; otherwise the page is run once, through its main editor. A page without a
            // split view adds nothing when only the split window is chosen.
            const bool both = page.Split && !page.Main->SplitMemo && BothMemosRadioBtn->isChecked();
            if (!RightMemoRadioBtn->isChecked() && !readOnly(page.Main))
                targets.push_back(page.Main);
            if (page.Split && (both || RightMemoRadioBtn->isChecked()) && !readOnly(page.Split))
                targets.push_back(page.Split);
        }
    } else {
        const TSearchPage page = m_host->CurrentPage();
        if (!IsEditorPage(page))
            return;
        // The active view comes first in the list, so a run over both views starts where the user
        // is.
        TBrnCustomMemo* active = page.Active ? page.Active : page.Main;
        const bool both = page.Split && BothMemosRadioBtn->isChecked();
        const auto take = [&](TBrnCustomMemo* editor) {
            if (readOnly(editor))
                refuse();
            else
                targets.push_back(editor);
        };
        if (!RightMemoRadioBtn->isChecked())
            take(active);
        // "Split Window only" means the split view also while it has the
        // focus; both views means the other one besides the active one,
        // whichever of the two has the focus.
        if (page.Split && RightMemoRadioBtn->isChecked())
            take(page.Split);
        else if (both)
            take(active == page.Split ? page.Main : page.Split);
    }
    // Stays false when there is no editor to change, as after a read-only refusal, and the dialog
    // then stays open.
    bool last = false;
    for (size_t i = 0; i < targets.size(); ++i) {
        // Only the final editor is told that nothing follows: three targets get true, true, false.
        // ReplaceIn can therefore answer true for that one alone, and cancelling at an earlier one
        // leaves the dialog open.
        last = ReplaceIn(*targets[i], i + 1 < targets.size());
        if (BrnSearchManager->RunCancelled)
            break;
    }
    if (last)
        close();
}

// ---------------------------------------------------------------------------

TBrnSearchForm& EnsureSearchForm(ISearchHost& host)
{
    // The host counts only when the dialog is made; later calls return the same dialog with its
    // first host. The caller gets a reference and does not own it, as FreeSearchForm does the
    // deleting.
    if (!BrnSearchForm)
        BrnSearchForm = new TBrnSearchForm(host);
    return *BrnSearchForm;
}

// May be called with no dialog made. If the dialog made the search manager, that goes with it and
// BrnSearchManager is null afterwards.
void FreeSearchForm()
{
    delete BrnSearchForm;
    BrnSearchForm = nullptr;
}

#include "tools/search/BrnSearchU.h"

#include "core/log/BrnLoggerU.h"
#include "core/settings/RegistryHandlerU.h"
#include "editor/BrnCustomMemo.h"
#include "platform/memo/PlusMemo.h"
#include "platform/ui/Dialogs.h"
#include "tools/search/FormScale.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QWindow>

TBrnSearchForm* BrnSearchForm = nullptr;

namespace {

constexpr int kFindBoxLimit = 255;

QRadioButton* Radio(QWidget* parent, const QString& text, int x, int y, int width = 150)
{
    auto* button = new QRadioButton(text, parent);
    button->setGeometry(FormRect(x, y, width, 17));
    return button;
}

QCheckBox* Check(QWidget* parent, const QString& text, int x, int y, int width = 160)
{
    auto* box = new QCheckBox(text, parent);
    box->setGeometry(FormRect(x, y, width, 17));
    return box;
}

QGroupBox* Group(QWidget* parent, const QString& title, int x, int y, int width, int height)
{
    auto* group = new QGroupBox(title, parent);
    group->setGeometry(FormRect(x, y, width, height));
    return group;
}

// The folder history: ";" between items, double quotes about items with blanks.
QStringList SplitFolders(const QString& text)
{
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
    if (!item.trimmed().isEmpty())
        items << item.trimmed();
    return items;
}

QString JoinFolders(const QStringList& items)
{
    QStringList parts;
    for (const QString& item : items)
        parts << (item.contains(u' ') ? u'"' + item + u'"' : item);
    return parts.join(u';');
}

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

TBrnSearchForm::TBrnSearchForm(ISearchHost& host) : QWidget(nullptr), m_host(&host)
{
    setWindowTitle(QStringLiteral("Search..."));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    setFixedSize(FormSize(399, 283));
    setObjectName(QStringLiteral("BrnSearchForm"));

    if (!BrnSearchManager) {
        m_manager = std::make_unique<TBrnSearchManager>(host);
        BrnSearchManager = m_manager.get();
    }

    SearchPageControl = new QTabWidget(this);
    // Ten pixels taller than drawn: this platform's tab bar is higher, and
    // the lowest groups would otherwise be cut at the page's bottom.
    SearchPageControl->setGeometry(FormRect(4, 4, 391, 244));
    SearchPanel = new QWidget;
    SearchFilePanel = new QWidget;
    ReplacePanel = new QWidget;
    SearchPageControl->addTab(SearchPanel, QStringLiteral(" Search "));
    SearchPageControl->addTab(SearchFilePanel, QStringLiteral(" Search in Files "));
    SearchPageControl->addTab(ReplacePanel, QStringLiteral(" Replace "));

    // Shared controls; SearchPageControlChange moves them onto the active page.
    FindLabel = new QLabel(QStringLiteral("&Text to find :"), SearchPanel);
    FindLabel->setGeometry(FormRect(8, 10, 80, 17));
    FindCombo = new QComboBox(SearchPanel);
    FindCombo->setObjectName(QStringLiteral("FindCombo"));
    FindCombo->setEditable(true);
    FindCombo->setInsertPolicy(QComboBox::NoInsert);
    FindCombo->setFont(QFont(QStringLiteral("Tahoma")));
    FindCombo->setGeometry(FormRect(92, 6, 286, 22));
    FindLabel->setBuddy(FindCombo);
    SetHistoryKind(*FindCombo, THistoryKind::Search);

    directionGroup = Group(SearchPanel, QStringLiteral("Direction : "), 194, 40, 90, 64);
    SearchBackward = Radio(directionGroup, QStringLiteral("&Up"), 8, 18, 76);
    SearchForward = Radio(directionGroup, QStringLiteral("&Down"), 8, 38, 76);
    originGroup = Group(SearchPanel, QStringLiteral("Origin : "), 288, 40, 92, 64);
    SearchEntireScope = Radio(originGroup, QStringLiteral("&Entire scope"), 8, 18, 80);
    searchFromCursor = Radio(originGroup, QStringLiteral("&From cursor"), 8, 38, 80);
    scopeGroup = Group(SearchPanel, QStringLiteral("Scope : "), 194, 142, 186, 64);
    globalSearch = Radio(scopeGroup, QStringLiteral("&Global"), 8, 17);
    selectedTextSearch = Radio(scopeGroup, QStringLiteral("&Selected text"), 8, 35);
    AllOpenFiles = Radio(scopeGroup, QStringLiteral("&All open files"), 8, 49);
    searchOnGroup = Group(SearchPanel, QStringLiteral("Search On : "), 8, 110, 180, 96);
    BothMemosRadioBtn = Radio(searchOnGroup, QStringLiteral("Both Windows"), 8, 25);
    LeftMemoRadioBtn = Radio(searchOnGroup, QStringLiteral("Main Window only"), 8, 44);
    RightMemoRadioBtn = Radio(searchOnGroup, QStringLiteral("Split Window only"), 8, 63);

    // Search page.
    GroupBox1 = Group(SearchPanel, QStringLiteral("Options : "), 8, 34, 180, 74);
    CaseSensitiveBox = Check(GroupBox1, QStringLiteral("&Case sensitive"), 8, 14);
    WholeWordBox = Check(GroupBox1, QStringLiteral("&Whole words only"), 8, 28);
    RegExprSearchCB = Check(GroupBox1, QStringLiteral("Regular Expressions"), 8, 42);
    HighlightCheckBox = Check(GroupBox1, QStringLiteral("Highlight Results"), 8, 56);

    // Search in Files page.
    GroupBox5 = Group(SearchFilePanel, QStringLiteral("Options :"), 8, 34, 180, 70);
    caseSensitiveBox2 = Check(GroupBox5, QStringLiteral("&Case sensitive"), 8, 16);
    wholeWordBox2 = Check(GroupBox5, QStringLiteral("&Whole words only"), 8, 32);
    ComplexExCB = Check(GroupBox5, QStringLiteral("Complex Expressions"), 8, 48);
    ComplexExCB->setChecked(true);
    GroupBox6 = Group(SearchFilePanel, QStringLiteral("Where :"), 194, 34, 186, 92);
    searchFilesBtn = Radio(GroupBox6, QStringLiteral("Search in all &Opened files"), 8, 16, 174);
    searchCurrentFileBtn = Radio(GroupBox6, QStringLiteral("Search in Current file"), 8, 34, 174);
    searchProjectBtn = Radio(GroupBox6, QStringLiteral("Search in all &Project files"), 8, 52, 174);
    SearchDirRadioBtn = Radio(GroupBox6, QStringLiteral("Search in &Directories"), 8, 70, 174);
    searchFilesBtn->setChecked(true);
    searchProjectBtn->setEnabled(false);
    SearchEngineCombo = new QComboBox(SearchFilePanel);
    SearchEngineCombo->setEditable(true);
    SearchEngineCombo->setGeometry(FormRect(8, 132, 290, 22));
    SearchEngineCombo->setEnabled(false);
    DirChooseBtn = new QPushButton(QStringLiteral("Browse"), SearchFilePanel);
    DirChooseBtn->setGeometry(FormRect(304, 131, 75, 24));
    DirChooseBtn->setEnabled(false);
    SearchRecursiveChBox = Check(SearchFilePanel, QStringLiteral("Include Sub-directories"), 8, 160);
    SearchRecursiveChBox->setChecked(true);
    SearchRecursiveChBox->setEnabled(false);
    auto* filterLabel = new QLabel(QStringLiteral("File Filter:"), SearchFilePanel);
    filterLabel->setGeometry(FormRect(8, 184, 60, 17));
    FileFilterEdit = new QLineEdit(QStringLiteral("*.*"), SearchFilePanel);
    FileFilterEdit->setGeometry(FormRect(70, 182, 110, 21));
    FileFilterEdit->setEnabled(false);
    auto* hintLabel = new QLabel(QStringLiteral("(e.g. *.txt; *.cpp)"), SearchFilePanel);
    hintLabel->setGeometry(FormRect(186, 184, 120, 17));

    // Replace page.
    ReplaceLabel = new QLabel(QStringLiteral("Replace with :"), ReplacePanel);
    ReplaceLabel->setGeometry(FormRect(8, 36, 80, 17));
    ReplaceField = new QComboBox(ReplacePanel);
    ReplaceField->setObjectName(QStringLiteral("ReplaceField"));
    ReplaceField->setEditable(true);
    ReplaceField->setInsertPolicy(QComboBox::NoInsert);
    ReplaceField->setGeometry(FormRect(92, 32, 286, 22));
    SetHistoryKind(*ReplaceField, THistoryKind::Replace);
    GroupBox7 = Group(ReplacePanel, QStringLiteral("Options :"), 8, 60, 180, 64);
    caseSensitiveBox3 = Check(GroupBox7, QStringLiteral("&Case sensitive"), 8, 16);
    wholeWordBox3 = Check(GroupBox7, QStringLiteral("&Whole words only"), 8, 32);
    Prompt = Check(GroupBox7, QStringLiteral("&Prompt on replace"), 8, 48);

    OKBtn = new QPushButton(QStringLiteral("Ok"), this);
    OKBtn->setGeometry(FormRect(236, 254, 75, 25));
    OKBtn->setDefault(true);
    CloseBtn = new QPushButton(QStringLiteral("Close"), this);
    CloseBtn->setGeometry(FormRect(318, 254, 75, 25));
    HelpBtn = new QToolButton(this);
    HelpBtn->setText(QStringLiteral("?"));
    HelpBtn->setAutoRaise(true);
    HelpBtn->setGeometry(FormRect(6, 254, 25, 25));
    SearchLabel = new QLabel(this);
    SearchLabel->setGeometry(FormRect(40, 258, 190, 17));

    SearchForward->setChecked(true);
    SearchEntireScope->setChecked(true);
    globalSearch->setChecked(true);
    AllOpenFiles->hide();

    FindCombo->addItems(LoadHistory(THistoryKind::Search));
    ReplaceField->addItems(LoadHistory(THistoryKind::Replace));
    FindCombo->setEditText(QString());
    ReplaceField->setEditText(QString());

    SearchEngineCombo->setInsertPolicy(QComboBox::NoInsert);
    for (QComboBox* combo : {FindCombo, ReplaceField, SearchEngineCombo})
        KeepTypedText(*combo);

    connect(SearchPageControl, &QTabWidget::currentChanged, this, [this] { SearchPageControlChange(); });
    for (QRadioButton* button : {globalSearch, selectedTextSearch, AllOpenFiles})
        connect(button, &QRadioButton::clicked, this, [this] { ScopeSelectionClick(); });
    for (QRadioButton* button : {searchFilesBtn, searchCurrentFileBtn, searchProjectBtn, SearchDirRadioBtn})
        connect(button, &QRadioButton::toggled, this, [this] { SearchDirRadioBtnClick(); });
    // An upward search starts at the cursor; a search of the entire scope runs down.
    for (QRadioButton* button : {SearchBackward, SearchForward})
        connect(button, &QRadioButton::clicked, this, [this] { SyncOriginToDirection(); });
    for (QRadioButton* button : {SearchEntireScope, searchFromCursor})
        connect(button, &QRadioButton::clicked, this, [this] { SyncDirectionToOrigin(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
    connect(HelpBtn, &QToolButton::clicked, this, [this] { HelpBtnClick(); });
    connect(DirChooseBtn, &QPushButton::clicked, this, [this] { DirChooseBtnClick(); });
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

TBrnSearchForm::~TBrnSearchForm()
{
    if (BrnSearchManager == m_manager.get())
        BrnSearchManager = nullptr;
    if (BrnSearchForm == this)
        BrnSearchForm = nullptr;
}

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
    QWidget* owner = m_host->OwnerWindow();
    if (owner && !owner->isVisible())
        owner = nullptr;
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
        placed.moveLeft(std::clamp(placed.left(), room.left(), std::max(room.left(), room.right() - placed.width())));
        placed.moveTop(std::clamp(placed.top(), room.top(), std::max(room.top(), room.bottom() - placed.height())));
    }
    move(placed.topLeft());
}

void TBrnSearchForm::closeEvent(QCloseEvent* event)
{
    event->ignore();
    FormClose();
}

void TBrnSearchForm::FormShow()
{
    if (BrnSearchManager) {
        BrnSearchManager->SplitSearched = false;
        BrnSearchManager->FoundInRun = false;
    }
    const TSearchPage page = m_host->CurrentPage();
    if (IsEditorPage(page)) {
        TBrnCustomMemo* active = page.Active ? page.Active : page.Main;
        QString selected = active->Memo().SelText();
        if (selected.size() > kFindBoxLimit)
            selected = selected.left(kFindBoxLimit);
        FindCombo->setEditText(selected);
    }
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
        if (!BothMemosRadioBtn->isChecked() && !LeftMemoRadioBtn->isChecked() && !RightMemoRadioBtn->isChecked())
            (page.Split ? BothMemosRadioBtn : LeftMemoRadioBtn)->setChecked(true);
    }
}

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

void TBrnSearchForm::SearchPageControlChange()
{
    const int index = SearchPageControl->currentIndex();
    QWidget* page = SearchPageControl->currentWidget();
    const TSearchPage current = m_host->CurrentPage();
    if (index == 2) {
        TBrnCustomMemo* active = current.Active ? current.Active : current.Main;
        if (selectedTextSearch->isChecked() && (!active || !active->Memo().HasSelection()))
            globalSearch->setChecked(true);
    }
    static const char* const captions[] = {"Search...", "Search in files...", "Replace..."};
    setWindowTitle(QString::fromLatin1(captions[std::clamp(index, 0, 2)]));

    const QString text = FindCombo->currentText();
    FindLabel->setParent(page);
    FindCombo->setParent(page);
    FindLabel->setText(index == 1 ? QStringLiteral("Text to find :") : QStringLiteral("&Text to find :"));
    FindLabel->setGeometry(FormRect(8, 10, 80, 17));
    FindCombo->setGeometry(FormRect(92, 6, 286, 22));
    FindLabel->show();
    FindCombo->show();
    FindCombo->setEditText(text);

    if (index == 0) {
        scopeGroup->setParent(page);
        scopeGroup->setGeometry(FormRect(194, 142, 186, 64));
        globalSearch->move(FormPoint(8, 17));
        selectedTextSearch->move(FormPoint(8, 35));
        if (AllOpenFiles->isChecked())
            globalSearch->setChecked(true);
        AllOpenFiles->hide();
        searchOnGroup->setParent(page);
        searchOnGroup->setTitle(QStringLiteral("Search On : "));
        searchOnGroup->setGeometry(FormRect(8, 110, 180, 96));
        BothMemosRadioBtn->move(FormPoint(8, 25));
        LeftMemoRadioBtn->move(FormPoint(8, 44));
        RightMemoRadioBtn->move(FormPoint(8, 63));
        directionGroup->setParent(page);
        originGroup->setParent(page);
        directionGroup->move(FormPoint(194, 40));
        originGroup->move(FormPoint(288, 40));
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
        if (current.Kind == 0) {
            searchCurrentFileBtn->setEnabled(false);
            searchFilesBtn->setEnabled(false);
            SearchDirRadioBtn->setChecked(true);
            SearchDirRadioBtnClick();
        } else {
            searchCurrentFileBtn->setEnabled(true);
            searchFilesBtn->setEnabled(true);
        }
    } else {
        scopeGroup->setParent(page);
        scopeGroup->setGeometry(FormRect(194, 144, 186, 70));
        globalSearch->move(FormPoint(8, 14));
        selectedTextSearch->move(FormPoint(8, 31));
        AllOpenFiles->move(FormPoint(8, 49));
        AllOpenFiles->show();
        searchOnGroup->setParent(page);
        searchOnGroup->setTitle(QStringLiteral("Replace On : "));
        searchOnGroup->setGeometry(FormRect(8, 128, 180, 79));
        BothMemosRadioBtn->move(FormPoint(8, 18));
        LeftMemoRadioBtn->move(FormPoint(8, 37));
        RightMemoRadioBtn->move(FormPoint(8, 56));
        for (QRadioButton* button : {BothMemosRadioBtn, LeftMemoRadioBtn, RightMemoRadioBtn})
            button->setEnabled(true);
        directionGroup->setParent(page);
        originGroup->setParent(page);
        directionGroup->move(FormPoint(194, 64));
        originGroup->move(FormPoint(288, 64));
        OKBtn->setText(QStringLiteral("Replace"));
        setTabOrder(FindCombo, ReplaceField);
        setTabOrder(ReplaceField, GroupBox7);
        setTabOrder(GroupBox7, directionGroup);
        setTabOrder(directionGroup, originGroup);
        setTabOrder(originGroup, scopeGroup);
        setTabOrder(scopeGroup, searchOnGroup);
        HelpBtn->hide();
    }
    for (QWidget* moved : {static_cast<QWidget*>(scopeGroup), static_cast<QWidget*>(searchOnGroup),
                           static_cast<QWidget*>(directionGroup), static_cast<QWidget*>(originGroup)})
        moved->setVisible(index != 1);
    ScopeSelectionClick();
    if (isVisible())
        FindCombo->setFocus();
}

void TBrnSearchForm::ScopeSelectionClick()
{
    const bool global = globalSearch->isChecked();
    const bool searchOn = global || AllOpenFiles->isChecked();
    directionGroup->setEnabled(global);
    originGroup->setEnabled(global);
    searchOnGroup->setEnabled(searchOn);
}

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
    if (SearchEngineCombo->count() > 0)
        SearchEngineCombo->setCurrentIndex(0);
}

void TBrnSearchForm::DirChooseBtnClick()
{
    // The dialog starts at the home folder when no folder is typed yet.
    QStringList list{SearchEngineCombo->currentText(), QStringLiteral("Select Search Directory:"), QDir::homePath()};
    if (m_host->BrowseFolder(this, list) == 0)
        AddSearchFolder(list.value(0));
    if (FindCombo->isEnabled() && FindCombo->isVisible())
        FindCombo->setFocus();
}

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

bool TBrnSearchForm::SearchMemo()
{
    if (FindCombo->currentText().isEmpty())
        return false;
    bool result = false;
    try {
        SearchLabel->setText(QStringLiteral("Searching, Please Wait..."));
        m_host->SetStatusText(QStringLiteral("Searching, Please Wait..."));
        const TSearchPage page = m_host->CurrentPage();
        if (SearchPageControl->currentIndex() == 0 && IsEditorPage(page)) {
            TBrnCustomMemo* active = page.Active ? page.Active : page.Main;
            UnmarkLine(*active);
            TBrnCustomMemo* target = active;
            if (BothMemosRadioBtn->isChecked())
                target = BrnSearchManager && BrnSearchManager->SplitSearched ? page.Split : active;
            else if (RightMemoRadioBtn->isChecked())
                target = page.Split;
            AddToHistory(FindCombo, FindCombo->currentText());
            TBrnCustomMemo* checked = target ? target : page.Main;
            if (selectedTextSearch->isChecked() && !checked->Memo().HasSelection()) {
                SearchLabel->clear();
                m_host->SetStatusText(QString());
                return false;
            }
            TSearchRequest request;
            const QString text = FindCombo->currentText();
            (checked->MemoKind == mkAnsi ? request.FindTextAnsi : request.FindText) = text;
            request.CaseSensitive = CaseSensitiveBox->isChecked();
            request.WholeWord = WholeWordBox->isChecked();
            request.RegularExpression = RegExprSearchCB->isChecked();
            request.Highlight = HighlightCheckBox->isChecked();
            request.Prompt = false;
            if (selectedTextSearch->isChecked()) {
                searchFromCursor->setChecked(true);
                request.Scope = 1;
            }
            request.Direction = SearchForward->isChecked() ? 0 : 1;
            request.Origin = SearchEntireScope->isChecked() ? 0 : 1;
            request.ShowMessages = true;
            result = m_host->Find(target, request) == 3;
            if (target)
                MarkCaretLine(*target);
        }
        if (SearchPageControl->currentIndex() == 1 && BrnSearchManager)
            result = BrnSearchManager->SearchInFiles(SearchEngineCombo->currentText()) == 1;
        if (!ReplaceField->currentText().isEmpty())
            AddToHistory(ReplaceField, ReplaceField->currentText());
        SearchLabel->clear();
        m_host->SetStatusText(QString());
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
        if (SearchMemo())
            close();
        return;
    }
    if (!BrnSearchManager)
        return;
    if (selectedTextSearch->isChecked())
        searchFromCursor->setChecked(true);
    // Every editor the run reaches is listed first, so that the last one
    // knows nothing follows and reports the run.
    std::vector<TBrnCustomMemo*> targets;
    bool refused = false;
    const auto readOnly = [](TBrnCustomMemo* editor) { return editor->Memo().ReadOnly(); };
    const auto refuse = [&refused] {
        if (!refused)
            ShowMessageDlg(QStringLiteral("The Document is marked as Read Only, Cannot Replace..."), mtInformation, mbOK,
                           0, QStringLiteral("Replace Message!"));
        refused = true;
    };
    if (AllOpenFiles->isChecked()) {
        for (const TSearchPage& page : m_host->AllPages()) {
            if (!IsEditorPage(page))
                continue;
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
        TBrnCustomMemo* active = page.Active ? page.Active : page.Main;
        const bool both = page.Split && !active->SplitMemo && BothMemosRadioBtn->isChecked();
        if (!RightMemoRadioBtn->isChecked()) {
            if (readOnly(active))
                refuse();
            else
                targets.push_back(active);
        }
        // "Split Window only" means the split view also while it has the
        // focus; both views means the other one besides the active one.
        if (page.Split && (RightMemoRadioBtn->isChecked() || (both && page.Split != active))) {
            if (readOnly(page.Split))
                refuse();
            else
                targets.push_back(page.Split);
        }
    }
    bool last = false;
    for (size_t i = 0; i < targets.size(); ++i)
        last = ReplaceIn(*targets[i], i + 1 < targets.size());
    if (last)
        close();
}

// ---------------------------------------------------------------------------

TBrnSearchForm& EnsureSearchForm(ISearchHost& host)
{
    if (!BrnSearchForm)
        BrnSearchForm = new TBrnSearchForm(host);
    return *BrnSearchForm;
}

void FreeSearchForm()
{
    delete BrnSearchForm;
    BrnSearchForm = nullptr;
}

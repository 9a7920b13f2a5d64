#pragma once
// The search dialog: find, search in files and replace on three pages that
// share the find box and the scope, direction, origin and view groups. It is
// also where the search options live: the search commands, type-ahead search
// and the find-next key read its controls while it is hidden. Made on first
// use, hidden by Close, freed at program end.

#include "tools/search/BrnSearchManager.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

class TBrnSearchForm : public QWidget
{
    Q_OBJECT

public:
    explicit TBrnSearchForm(ISearchHost& host);
    ~TBrnSearchForm() override;

    ISearchHost& Host() { return *m_host; }

    // Lays the shared controls out for the active page.
    void SearchPageControlChange();
    void ScopeSelectionClick();
    void SyncOriginToDirection();
    void SyncDirectionToOrigin();
    void SearchDirRadioBtnClick();
    void DirChooseBtnClick();
    void AddSearchFolder(const QString& folder);
    void OKBtnClick();
    void HelpBtnClick();
    void CloseBtnClick();

    // The Ok command of the Search and Search in Files pages; true: close.
    bool SearchMemo();
    // The Replace page's options.
    TReplaceOptions ReplaceOptions() const;

    QTabWidget* SearchPageControl = nullptr;
    QWidget* SearchPanel = nullptr;
    QWidget* SearchFilePanel = nullptr;
    QWidget* ReplacePanel = nullptr;

    QLabel* FindLabel = nullptr;
    QComboBox* FindCombo = nullptr;
    QLabel* ReplaceLabel = nullptr;
    QComboBox* ReplaceField = nullptr;

    QGroupBox* GroupBox1 = nullptr; // Search page options
    QCheckBox* CaseSensitiveBox = nullptr;
    QCheckBox* WholeWordBox = nullptr;
    QCheckBox* RegExprSearchCB = nullptr;
    QCheckBox* HighlightCheckBox = nullptr;

    QGroupBox* directionGroup = nullptr;
    QRadioButton* SearchBackward = nullptr;
    QRadioButton* SearchForward = nullptr;
    QGroupBox* originGroup = nullptr;
    QRadioButton* SearchEntireScope = nullptr;
    QRadioButton* searchFromCursor = nullptr;
    QGroupBox* scopeGroup = nullptr;
    QRadioButton* globalSearch = nullptr;
    QRadioButton* selectedTextSearch = nullptr;
    QRadioButton* AllOpenFiles = nullptr;
    QGroupBox* searchOnGroup = nullptr;
    QRadioButton* BothMemosRadioBtn = nullptr;
    QRadioButton* LeftMemoRadioBtn = nullptr;
    QRadioButton* RightMemoRadioBtn = nullptr;

    QGroupBox* GroupBox5 = nullptr; // Search in Files options
    QCheckBox* caseSensitiveBox2 = nullptr;
    QCheckBox* wholeWordBox2 = nullptr;
    QCheckBox* ComplexExCB = nullptr;
    QGroupBox* GroupBox6 = nullptr;
    QRadioButton* searchFilesBtn = nullptr;
    QRadioButton* searchCurrentFileBtn = nullptr;
    QRadioButton* searchProjectBtn = nullptr;
    QRadioButton* SearchDirRadioBtn = nullptr;
    QComboBox* SearchEngineCombo = nullptr;
    QPushButton* DirChooseBtn = nullptr;
    QCheckBox* SearchRecursiveChBox = nullptr;
    QLineEdit* FileFilterEdit = nullptr;

    QGroupBox* GroupBox7 = nullptr; // Replace page options
    QCheckBox* caseSensitiveBox3 = nullptr;
    QCheckBox* wholeWordBox3 = nullptr;
    QCheckBox* Prompt = nullptr;

    QPushButton* OKBtn = nullptr;
    QPushButton* CloseBtn = nullptr;
    QToolButton* HelpBtn = nullptr;
    QLabel* SearchLabel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void FormClose();
    void PlaceOverOwner();
    bool ReplaceIn(TBrnCustomMemo& editor, bool moreFollow);

    ISearchHost* m_host;
    std::unique_ptr<TBrnSearchManager> m_manager;
    // Each page's grid of the find and replace boxes and its grid of
    // groups, where the shared controls are placed.
    QGridLayout* m_fieldGrids[3] = {};
    QGridLayout* m_groupGrids[3] = {};
    // The direction and origin groups side by side.
    QWidget* m_directionOrigin = nullptr;
    bool m_placed = false;
    // The view the last find hit in (its widget tells whether it lives): the
    // keys go there once the find closes the form, also where the hit was in
    // the other view of a split page.
    TBrnCustomMemo* m_hitIn = nullptr;
    QPointer<QWidget> m_hitInView;
};

// The dialog while it exists.
extern TBrnSearchForm* BrnSearchForm;

// The dialog, made (hidden) when there is none.
TBrnSearchForm& EnsureSearchForm(ISearchHost& host);
// Frees the dialog and the search manager (at program end).
void FreeSearchForm();

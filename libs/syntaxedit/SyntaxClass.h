#pragma once

// The document-class and syntax editor form, shown modally for one class at a
// time. Its rules live in TSyntaxEditModel; this is the view over it: the
// four pages, the editors that show the working syntax document, and the
// buttons that apply, accept or drop the edits.

#include "libs/syntaxedit/SyntaxEditModel.h"
#include "libs/syntaxedit/SyntaxPagesModel.h"

#include <QDialog>
#include <QIcon>
#include <QMap>
#include <QPointer>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QWidget;
class QGroupBox;
class QTreeWidget;
class TBrnMemo;
class TBrnMemoHilitManager;
class TSharedHilitMemo;
class TSyntaxTemplateSubForm;
class TColorPicker;
class TFontBox;
class TFontSizeBox;
class TFontStyleSelector;
class TSplitButton;
class QBoxLayout;
class QButtonGroup;
class QGridLayout;
class QFrame;
class QScrollArea;
class QToolButton;
class TRegistryHandler;

class TSyntaxForm : public QDialog
{
    Q_OBJECT

public:
    TSyntaxForm(TFileHandler& fileHandler, TBrnMemoPrefs& prefs, TBrnMemoHilitManager* highlighting,
                std::function<std::unique_ptr<ISyntaxBackChannel>()> makeBackChannel, QWidget* parent = nullptr);
    ~TSyntaxForm() override;

    TSyntaxEditModel& Model() { return *m_model; }

    // One showing for the model's input: fills the form, runs it modally on
    // page startPage (the first when there is no such page) and closes it; 1
    // for OK, 2 for any other close.
    // Called while a showing runs, it brings the form forward and returns 2,
    // leaving the model and the form as they are.
    int ShowModalFor(const QString& syntaxXml, const QString& currentSyntax, const QString& extensionList,
                     const QString& ccTriggers, int startPage = 0);
    // A showing runs: the form is up for a class.
    bool Showing() const { return m_showing; }

    // The handlers, by the names the form has always had.
    void FormShow();
    void CreateMemos();
    void RePaintLocalMemos();
    void ApplySyntax();
    void OKBtnClick();
    void cancelBtnClick();
    void FormClose();
    void SyntaxPageControlChange();

    // The four font-style pictures, in the selector's order.
    const QList<QPixmap>& FontImages() const { return m_fontImages; }

    // The controls, for the pages and the tests.
    QTabWidget* SyntaxPageControl = nullptr;
    QWidget* XMLSyntaxPage = nullptr;
    QWidget* CCTabSheet = nullptr;
    QWidget* ExecuteToolPage = nullptr;
    QWidget* MoreColorTab = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* ApplyBtn = nullptr;
    QPushButton* cancelBtn = nullptr;
    QWidget* WhitespacePanel = nullptr;
    QCheckBox* tabsBox = nullptr;
    QCheckBox* returnsBox = nullptr;
    QCheckBox* spacesBox = nullptr;
    QLineEdit* FocusEdit = nullptr;
    QGroupBox* ItemGroupBox = nullptr;
    QCheckBox* CollapseEnabledBox = nullptr;
    QCheckBox* URLHighlighterActive = nullptr;
    QCheckBox* RegularExCB = nullptr;
    QCheckBox* NumHighlightingCB = nullptr;
    QComboBox* DefaultHighlightLevelCombo = nullptr;
    QComboBox* TriggerCombo = nullptr;
    QLineEdit* TemplateEdit = nullptr;
    QLineEdit* CCEdit = nullptr;
    QLineEdit* SyntaxFileEdit = nullptr;
    QTreeWidget* TemplateList = nullptr;
    QCheckBox* OverwriteSyntaxSettingsBox = nullptr;
    TBrnMemo* KeywordMemo = nullptr;
    TBrnMemo* PreviewMemo = nullptr;
    TSharedHilitMemo* TemplateMemo = nullptr;
    TSharedHilitMemo* CodeCompletionMemo = nullptr;
    TSyntaxTemplateSubForm* TemplateDialog = nullptr;

    // Syntax Configuration: sections (keywords, start-stop keys, HTML elements).
    QTabWidget* XMLSyntaxPageControl = nullptr;
    QWidget* KeywordPage = nullptr;
    QWidget* StartStopPage = nullptr;
    QWidget* MiscTabSheet = nullptr;
    QWidget* XMLSyntaxPanel = nullptr;
    QGroupBox* SectionGroupBox = nullptr;
    QPushButton* AddSectionBtn = nullptr;
    QPushButton* DeleteSectionBtn = nullptr;
    TColorPicker* FGColorBtn = nullptr;
    TColorPicker* BGColorBtn = nullptr;
    QScrollArea* SyntaxBtnLB = nullptr;
    QList<TSplitButton*> SectionButtons;
    QTreeWidget* StartStopListBox = nullptr;
    QPushButton* AddXMLTextBtn = nullptr;
    QPushButton* DeleteXMLTextBtn = nullptr;
    QTimer* SectionTimer() const { return m_sectionTimer; }

    // Misc.: styles by tag, the flags, delimiters and the sub-highlighter.
    QList<QPushButton*> MiscButtons; // the seven, then one per HTML colour item
    TColorPicker* MiscFGColorSelector = nullptr;
    TColorPicker* MiscBGColorSelector = nullptr;
    TFontStyleSelector* FontStyleSelector = nullptr;
    QFrame* HTMLBevel = nullptr;
    QPushButton* CurrentMiscButton = nullptr;
    TMiscStyle MiscStyle;
    bool MiscLoading = false;
    QComboBox* DelimCombo = nullptr;
    QPushButton* AddDelimBtn = nullptr;
    QPushButton* DeleteDelimBtn = nullptr;
    QPushButton* resetDimBtn = nullptr;
    QComboBox* SubHighlightCombo = nullptr;
    TColorPicker* SubFGColorSelector = nullptr;
    TColorPicker* SubBGColorSelector = nullptr;
    QTreeWidget* SubhighlighterStartStopLB = nullptr;
    QPushButton* EditSubHighlighterBtn = nullptr;
    QPushButton* BrowseFolderBtn = nullptr;

    // Code Completion & Templates.
    QPushButton* AddCCBtn = nullptr;
    QPushButton* DeleteCCBtn = nullptr;
    QPushButton* CCBtn = nullptr;
    QPushButton* TemplateFileBtn = nullptr;
    QPushButton* addBtn = nullptr;
    QPushButton* editBtn = nullptr;
    QPushButton* deleteBtn = nullptr;
    TTemplateList Templates;

    // Execute Tools.
    QComboBox* profileCombo = nullptr;
    QLineEdit* ExeFilenameEdit = nullptr;
    QPushButton* BrowseBtn = nullptr;
    QLineEdit* ParameterEdit = nullptr;
    QLineEdit* DirectoryEdit = nullptr;
    QComboBox* ShortcutCombo = nullptr;
    QCheckBox* PromptParam = nullptr;
    QCheckBox* saveDocsFirst = nullptr;
    QCheckBox* CatchCheckbox = nullptr;
    QCheckBox* HasOutputFile = nullptr;
    QLineEdit* ExternalOutputPath = nullptr;
    QLineEdit* SearchPathEdit = nullptr;
    QCheckBox* RecursiveDirSearchCB = nullptr;
    QPushButton* newToolBtn = nullptr;
    QPushButton* deleteToolBtn = nullptr;
    QPushButton* UpdateBtn = nullptr;
    std::unique_ptr<TToolsPageModel> Tools;
    // The store the tools page writes; the process's when not set.
    TRegistryHandler* ToolStore = nullptr;

    // Editor Styling: the pickers by tag 2-11, the three fonts.
    QMap<int, TColorPicker*> StylingPickers;
    TFontBox* FontBox = nullptr;
    TFontSizeBox* FontSizeBox = nullptr;
    TFontBox* SplitFontBox = nullptr;
    TFontSizeBox* SplitFontSizeBox = nullptr;
    TFontBox* AltFontBox = nullptr;
    TFontSizeBox* AltFontSizeBox = nullptr;

    // The page handlers, by the form's names.
    void BuildSectionButtons();
    void SelectSectionButton(int position);
    void ShowSection(int kind, int index);
    void SectionButtonDropDown(int position);
    void EditSectionTimer();
    void KeywordListChange();
    void AddSectionBtnClick();
    void DeleteSectionBtnClick();
    void StartStopListBoxClick();
    void StartStopListBoxDblClick();
    void AddXMLTextBtnClick();
    void DeleteXMLTextBtnClick();
    void HighLightFGPanelChange(TColorPicker* picker);
    void XMLSyntaxPageControlChange();
    void spacesBoxMouseUp();
    void ShowMiscPage();
    void MiscTabBtnClick(QPushButton* button);
    void MiscFGColorSelectorChange();
    void FontStyleSelectorSelect(int tool);
    void RegularExCBClick();
    void FillDelimiterCombo(const QString& text);
    void AddDelimBtnClick();
    void DeleteDelimBtnClick();
    // The list's new characters reach the model and the preview.
    void TakeDelimiters(const QStringList& items);
    void resetDimBtnClick();
    void FillSubHighlighter();
    void SubHighlightComboSelect();
    void SubFGColorSelectorChange();
    void EditSubHighlighterBtnClick();
    void AddCCBtnClick();
    void DeleteCCBtnClick();
    void CCBtnClick();
    void TemplateFileBtnClick();
    void BrowseFolderBtnClick();
    void addBtnClick();
    void editBtnClick();
    void deleteBtnClick();
    void FillTemplateList();
    void LoadToolList();
    void profileComboSelect();
    void newToolBtnClick();
    void deleteToolBtnClick();
    void UpdateBtnClick();
    void BrowseBtnClick();
    void ShortcutComboSelect();
    void EnableToolFields(bool enabled);
    void LoadStylingPage();
    void StoreStylingPage(TXMLSyntaxDoc& doc);
    void HighLightFGPanelDefaultSelect(TColorPicker* picker);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void BuildPages();
    void ReadControls();
    void FillFromModel();
    void ApplyMemoLook(TBrnMemo& memo);
    void FreeMemos();
    // A handler's failure is logged under the form's name; nothing escapes a slot.
    void Guarded(const char* method, const std::function<void()>& body);
    void BuildConfigPage();
    void BuildMiscPage();
    void BuildFilesPage();
    void BuildToolsPage();
    void BuildStylingPage();
    void FillPages();
    void ShowSectionColors();
    void ShowSectionRows();
    void ShowPageMessage(const TPageResult& message);
    TToolSettings ToolControls() const;
    void ShowToolControls(const TToolSettings& values);
    void StoreTool();
    void ClearMiscHTMLButtons();
    TColorPicker* NewPicker(QWidget* parent, int tag, const QString& hint, const QString& defaultCaption);

    std::unique_ptr<TSyntaxEditModel> m_model;
    TFileHandler& m_fileHandler;
    TBrnMemoPrefs& m_prefs;
    TBrnMemoHilitManager* m_highlighting;
    QTimer* m_sectionTimer = nullptr;
    QTimer* m_previewTimer = nullptr;
    QList<QPixmap> m_fontImages;
    bool m_closed = true;
    bool m_showing = false; // ShowModalFor runs
    bool m_filling = false;
    QButtonGroup* m_sectionGroup = nullptr;
    QButtonGroup* m_miscGroup = nullptr;
    int m_selectedButton = -1;
    QString m_enteredText;
    std::unique_ptr<TRegistryHandler> m_ownToolStore;
    // Where the "Try it out:" editor goes once it is made.
    QBoxLayout* m_previewColumn = nullptr;
    // The Misc. page's buttons of the HTML colour items.
    QGridLayout* m_htmlButtons = nullptr;
};

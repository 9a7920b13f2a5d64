#pragma once

// The document-class and syntax editor form, shown modally for one class at a
// time. Its rules live in TSyntaxEditModel; this is the view over it: the
// four pages, the editors that show the working syntax document, and the
// buttons that apply, accept or drop the edits.

#include "libs/syntaxedit/SyntaxEditModel.h"

#include <QDialog>
#include <QIcon>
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

class TSyntaxForm : public QDialog
{
    Q_OBJECT

public:
    TSyntaxForm(TFileHandler& fileHandler, TBrnMemoPrefs& prefs, TBrnMemoHilitManager* highlighting,
                std::function<std::unique_ptr<ISyntaxBackChannel>()> makeBackChannel, QWidget* parent = nullptr);
    ~TSyntaxForm() override;

    TSyntaxEditModel& Model() { return *m_model; }

    // One showing for the model's input: fills the form, runs it modally and
    // closes it; 1 for OK, 2 for any other close.
    int ShowModalFor(const QString& syntaxXml, const QString& currentSyntax, const QString& extensionList,
                     const QString& ccTriggers);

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

    std::unique_ptr<TSyntaxEditModel> m_model;
    TFileHandler& m_fileHandler;
    TBrnMemoPrefs& m_prefs;
    TBrnMemoHilitManager* m_highlighting;
    QTimer* m_sectionTimer = nullptr;
    QList<QPixmap> m_fontImages;
    bool m_closed = true;
};

#include "libs/syntaxedit/SyntaxClass.h"

#include "libs/syntaxedit/NamedWidget.h"
#include "libs/syntaxedit/SharedHilitMemo.h"
#include "libs/syntaxedit/SyntaxItemDialogs.h"

#include "core/docclasses/FileHandlerU.h"
#include "core/log/BrnLoggerU.h"
#include "core/settings/BrnMemoPrefsU.h"
#include "editor/BrnMemo.h"
#include "syntax/manager/BrnEditorHighlighting.h"
#include "syntax/manager/BrnMemoHilitManager.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QBoxLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

// The pictures live in a static library: nothing else would pull their
// registration into the module.
static void InitSyntaxEditResources()
{
    Q_INIT_RESOURCE(SyntaxEdit);
}

namespace {

const QString kFormClass = QStringLiteral("TSyntaxForm");

QPixmap FontPicture(const char* name)
{
    // Compiled into the library: nothing is looked up by name on disk.
    const QImage image(QStringLiteral(":/syntaxedit/") + QString::fromLatin1(name));
    if (image.isNull())
        throw std::runtime_error(QStringLiteral("The picture %1 is missing from the library.").arg(QString::fromLatin1(name)).toStdString());
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setMask(pixmap.createMaskFromColor(QColor(0xFF, 0x00, 0xD8)));
    return pixmap;
}

} // namespace

TSyntaxForm::TSyntaxForm(TFileHandler& fileHandler, TBrnMemoPrefs& prefs, TBrnMemoHilitManager* highlighting,
                         std::function<std::unique_ptr<ISyntaxBackChannel>()> makeBackChannel, QWidget* parent)
    : QDialog(parent), m_fileHandler(fileHandler), m_prefs(prefs), m_highlighting(highlighting)
{
    setObjectName(QStringLiteral("SyntaxForm"));
    m_model = std::make_unique<TSyntaxEditModel>(fileHandler, prefs, std::move(makeBackChannel));
    FormCreate();
}

TSyntaxForm::~TSyntaxForm()
{
    // FormDestroy: the editors let go of the working document first, so that
    // freeing them never writes it to the class file.
    try {
        FreeMemos();
        m_model->EditDoc.reset();
    } catch (const std::exception& error) {
        if (BrnLogger)
            BrnLogger->LogException(error, kFormClass, QStringLiteral("FormDestroy"));
    }
}

void TSyntaxForm::Guarded(const char* method, const std::function<void()>& body)
{
    try {
        body();
    } catch (const std::exception& error) {
        if (BrnLogger)
            BrnLogger->LogException(error, kFormClass, QString::fromLatin1(method));
    }
}

void TSyntaxForm::FormCreate()
{
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    m_sectionTimer = new QTimer(this);
    m_sectionTimer->setInterval(200);
    m_previewTimer = new QTimer(this);
    m_previewTimer->setInterval(150);
    m_previewTimer->setSingleShot(true);
    connect(m_previewTimer, &QTimer::timeout, this, [this] { Guarded("RePaintLocalMemos", [this] { RePaintLocalMemos(); }); });
    InitSyntaxEditResources();
    for (const char* name : {"FS_BOLD", "FS_ITALIC", "FS_UNDERLINE", "ALT"})
        m_fontImages << FontPicture(name);
    BuildPages();

    m_model->AfterApply = [this] { RePaintLocalMemos(); };
    m_model->WriteStylingPage = [this](TXMLSyntaxDoc& doc) { StoreStylingPage(doc); };
    m_model->StoreSelectedTool = [this] { StoreTool(); };
    m_model->OnClose = [this] {
        // The viewers keep no highlighter that the next class would not own.
        if (CodeCompletionMemo)
            CodeCompletionMemo->ShareHighlighter(nullptr);
        if (TemplateMemo)
            TemplateMemo->ShareHighlighter(nullptr);
        for (TBrnMemo* memo : {KeywordMemo, PreviewMemo})
            if (memo)
                memo->SyntaxDoc.reset();
    };
}

void TSyntaxForm::BuildPages()
{
    // Every page is laid out by the font: nothing is cut or overlaps at a
    // larger one, and the form takes the size its pages need.
    auto* form = new QVBoxLayout(this);
    SyntaxPageControl = Named(new QTabWidget(this), "SyntaxPageControl");
    form->addWidget(SyntaxPageControl, 1);
    XMLSyntaxPage = Named(new QWidget, "XMLSyntaxPage");
    CCTabSheet = Named(new QWidget, "CCTabSheet");
    ExecuteToolPage = Named(new QWidget, "ExecuteToolPage");
    MoreColorTab = Named(new QWidget, "MoreColorTab");
    SyntaxPageControl->addTab(XMLSyntaxPage, QStringLiteral(" Syntax Configuration "));
    SyntaxPageControl->addTab(CCTabSheet, QStringLiteral(" Code Completion && Templates "));
    SyntaxPageControl->addTab(ExecuteToolPage, QStringLiteral(" Execute Tools "));
    SyntaxPageControl->addTab(MoreColorTab, QStringLiteral(" Editor Styling"));

    // Syntax Configuration: the section editor's keyword list, the flags,
    // the level and the "Try it out:" editor; the page places them.
    ItemGroupBox = Named(new QGroupBox(XMLSyntaxPage), "ItemGroupBox");
    CollapseEnabledBox = Named(new QCheckBox(QStringLiteral("Code Folding"), XMLSyntaxPage), "CollapseEnabledBox");
    URLHighlighterActive = Named(new QCheckBox(QStringLiteral("URL Highlighting"), XMLSyntaxPage), "URLHighlighterActive");
    RegularExCB = Named(new QCheckBox(QStringLiteral("Regular Expressions"), XMLSyntaxPage), "RegularExCB");
    NumHighlightingCB = Named(new QCheckBox(QStringLiteral("Number Highlighting"), XMLSyntaxPage), "NumHighlightingCB");
    DefaultHighlightLevelCombo = Named(new QComboBox(XMLSyntaxPage), "DefaultHighlightLevelCombo");
    DefaultHighlightLevelCombo->addItems({QStringLiteral("Minimum"), QStringLiteral("Medium"), QStringLiteral("Maximum")});
    for (QCheckBox* box : {CollapseEnabledBox, URLHighlighterActive, RegularExCB, NumHighlightingCB})
        connect(box, &QCheckBox::toggled, this, [this] {
            if (!m_model->Loading)
                m_model->PendingChanges = true;
        });
    connect(DefaultHighlightLevelCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_model->Loading)
            m_model->PendingChanges = true;
    });

    // Code Completion & Templates; the page places them.
    TriggerCombo = Named(new QComboBox(CCTabSheet), "TriggerCombo");
    CodeCompletionMemo = Named(new TSharedHilitMemo(CCTabSheet), "CodeCompletionMemo");
    CodeCompletionMemo->installEventFilter(this);
    CodeCompletionMemo->viewport()->installEventFilter(this);
    TemplateEdit = Named(new QLineEdit(CCTabSheet), "TemplateEdit");
    CCEdit = Named(new QLineEdit(CCTabSheet), "CCEdit");
    SyntaxFileEdit = Named(new QLineEdit(CCTabSheet), "SyntaxFileEdit");
    for (QLineEdit* edit : {TemplateEdit, CCEdit, SyntaxFileEdit})
        edit->setReadOnly(true);
    TemplateList = Named(new QTreeWidget(CCTabSheet), "TemplateList");
    TemplateList->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Description")});
    TemplateList->setRootIsDecorated(false);
    TemplateList->header()->resizeSection(0, TemplateList->fontMetrics().averageCharWidth() * 16);
    TemplateMemo = Named(new TSharedHilitMemo(CCTabSheet), "TemplateMemo");
    TemplateMemo->SetReadOnly(true);
    TemplateMemo->SetFont(QFont(QStringLiteral("Courier New"), 10));
    TemplateMemo->SetLeftMargin(8);
    TemplateMemo->SetTabStops(4);
    TemplateMemo->SetLineHeight(14);
    connect(TemplateList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        Guarded("TemplateListChange", [&] {
            // The row's own section: two rows may show the same name and description.
            const int index = item ? item->data(0, Qt::UserRole).toInt() : -1;
            TemplateMemo->SetText(index >= 0 && index < Templates.size()
                                      ? TemplateValueToText(ReadTemplateText(Templates[index], m_model->TemplateFileName))
                                      : QString());
        });
    });

    // Editor Styling: the one choice that does not go into the class's file.
    OverwriteSyntaxSettingsBox = Named(new QCheckBox(QStringLiteral("Use the class's own colours"), MoreColorTab),
                                       "OverwriteSyntaxSettings");

    // Below the pages: the white-space marks of the keyword list, and the buttons.
    auto* bottom = new QHBoxLayout;
    form->addLayout(bottom);
    WhitespacePanel = Named(new QWidget(this), "WhitespacePanel");
    auto* marks = new QHBoxLayout(WhitespacePanel);
    marks->setContentsMargins(0, 0, 0, 0);
    tabsBox = Named(new QCheckBox(QStringLiteral("Tabs"), WhitespacePanel), "tabsBox");
    returnsBox = Named(new QCheckBox(QStringLiteral("Returns"), WhitespacePanel), "returnsBox");
    spacesBox = Named(new QCheckBox(QStringLiteral("Spaces"), WhitespacePanel), "spacesBox");
    for (QCheckBox* box : {tabsBox, returnsBox, spacesBox}) {
        box->setChecked(true);
        marks->addWidget(box);
    }
    bottom->addWidget(WhitespacePanel);
    // The row keeps its height while the marks are hidden on other pages.
    QSizePolicy keep = WhitespacePanel->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    WhitespacePanel->setSizePolicy(keep);
    bottom->addStretch(1);
    OKBtn = Named(new QPushButton(QStringLiteral("Ok"), this), "OKBtn");
    ApplyBtn = Named(new QPushButton(QStringLiteral("Apply"), this), "ApplyBtn");
    cancelBtn = Named(new QPushButton(QStringLiteral("Cancel"), this), "cancelBtn");
    for (QPushButton* button : {OKBtn, ApplyBtn, cancelBtn})
        bottom->addWidget(button);
    // Takes the focus whenever a page changes; never seen (of no size, and
    // outside the layout).
    FocusEdit = Named(new QLineEdit(this), "FocusEdit");
    FocusEdit->setGeometry(0, 0, 0, 0);

    BuildConfigPage();
    BuildFilesPage();
    BuildToolsPage();
    BuildStylingPage();

    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(ApplyBtn, &QPushButton::clicked, this, [this] { ApplySyntax(); });
    connect(cancelBtn, &QPushButton::clicked, this, [this] { cancelBtnClick(); });
    connect(SyntaxPageControl, &QTabWidget::currentChanged, this, [this] { SyntaxPageControlChange(); });
}

bool TSyntaxForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && CodeCompletionMemo &&
        (watched == CodeCompletionMemo || watched == CodeCompletionMemo->viewport()))
        m_model->CompletionListTouched = true;
    if (auto* field = qobject_cast<QLineEdit*>(watched); field && field->parent() == ExecuteToolPage) {
        if (event->type() == QEvent::FocusIn) {
            m_enteredText = field->text();
        } else if (event->type() == QEvent::FocusOut && field->text() != m_enteredText) {
            m_enteredText = field->text();
            Guarded("ExeFilenameEditExit", [this] { StoreTool(); });
        }
    }
    return QDialog::eventFilter(watched, event);
}

int TSyntaxForm::ShowModalFor(const QString& syntaxXml, const QString& currentSyntax, const QString& extensionList,
                              const QString& ccTriggers, int startPage)
{
    // Asked again while it is up (by a command that reached the program some
    // other way than through its keys): the open form comes forward as it
    // is. Loading the model again under it, and closing it after, would throw
    // away the edits the user is making there.
    if (m_showing) {
        raise();
        activateWindow();
        return 2;
    }
    m_showing = true;
    const auto showingEnd = qScopeGuard([this] { m_showing = false; });
    m_model->SyntaxXML = syntaxXml;
    m_model->CurrentSyntax = currentSyntax;
    m_model->ExtensionList = extensionList;
    m_model->CCTriggers = ccTriggers;
    FormShow();
    // FormShow leaves the first page up; a caller may have come for another.
    if (startPage > 0 && startPage < SyntaxPageControl->count())
        SyntaxPageControl->setCurrentIndex(startPage);
    m_closed = false;
    const int result = exec();
    if (!m_closed)
        FormClose();
    return result == 1 ? 1 : 2;
}

void TSyntaxForm::FormShow()
{
    TSyntaxEditModel& model = *m_model;
    struct TLoadingEnd
    {
        TSyntaxEditModel& Model;
        ~TLoadingEnd() { Model.Loading = false; }
    } loadingEnd{model};
    // Reads the preferences again, splits the triggers, and loads the class
    // file and the completion list; what cannot be read fails the call.
    model.Load();
    if (!TemplateDialog)
        TemplateDialog = new TSyntaxTemplateSubForm(this);
    setWindowTitle(SyntaxFormCaption(model.CurrentSyntax));
    FillFromModel();
    CreateMemos();
    FillPages();
    spacesBoxMouseUp();
    RePaintLocalMemos();
    LoadToolList();
    profileCombo->setCurrentIndex(profileCombo->count() > 0 ? 0 : -1);
    profileComboSelect();
    SyntaxPageControl->setCurrentWidget(XMLSyntaxPage);
    SyntaxPageControlChange();
}

void TSyntaxForm::FillFromModel()
{
    const TSyntaxEditModel& model = *m_model;
    TriggerCombo->clear();
    TriggerCombo->addItems(model.TriggerList);
    CollapseEnabledBox->setChecked(model.CodeFoldingTick);
    URLHighlighterActive->setChecked(model.URLHighlightingTick);
    RegularExCB->setChecked(model.RegularExpressionsTick);
    NumHighlightingCB->setChecked(model.NumberHighlightingTick);
    DefaultHighlightLevelCombo->setCurrentIndex(model.HighlightLevelIndex);
    OverwriteSyntaxSettingsBox->setChecked(model.OverwriteSyntaxSettingsTick);
    TemplateEdit->setText(QDir::toNativeSeparators(model.TemplateFileName));
    CCEdit->setText(QDir::toNativeSeparators(model.CCFileName));
    SyntaxFileEdit->setText(QDir::toNativeSeparators(model.SyntaxFileName));
    CodeCompletionMemo->SetText(model.CompletionList);
    FillTemplateList();
}

void TSyntaxForm::ReadControls()
{
    TSyntaxEditModel& model = *m_model;
    model.CodeFoldingTick = CollapseEnabledBox->isChecked();
    model.URLHighlightingTick = URLHighlighterActive->isChecked();
    model.RegularExpressionsTick = RegularExCB->isChecked();
    model.NumberHighlightingTick = NumHighlightingCB->isChecked();
    model.HighlightLevelIndex = std::max(0, DefaultHighlightLevelCombo->currentIndex());
    model.OverwriteSyntaxSettingsTick = OverwriteSyntaxSettingsBox->isChecked();
    model.CompletionList = CodeCompletionMemo->Text();
}

void TSyntaxForm::ApplyMemoLook(TBrnMemo& memo)
{
    QFont font(m_prefs.DefaultFont.isEmpty() ? QStringLiteral("Courier New") : m_prefs.DefaultFont);
    font.setPointSize(m_prefs.DefaultFontSize > 0 ? m_prefs.DefaultFontSize : 10);
    memo.SetFont(font);
    memo.CodeCompletion = false;
    memo.SetWordWrap(false);
}

void TSyntaxForm::CreateMemos()
{
    if (!KeywordMemo) {
        KeywordMemo = new TBrnMemo(ItemGroupBox);
        KeywordMemo->setObjectName(QStringLiteral("SyntaxMemo_101"));
        // Above the start-stop list, which shows in its place on the other page.
        static_cast<QBoxLayout*>(ItemGroupBox->layout())->insertWidget(0, KeywordMemo, 1);
        // Room for a keyword of some length at any font size: the section
        // buttons beside it grow with the font and would leave the list a
        // sliver that cuts every keyword.
        KeywordMemo->setMinimumWidth(fontMetrics().averageCharWidth() * 24);
        KeywordMemo->OnChange = [this](TPlusMemoCore*) { Guarded("KeywordListChange", [this] { KeywordListChange(); }); };
    }
    if (!PreviewMemo) {
        PreviewMemo = new TBrnMemo(XMLSyntaxPage);
        PreviewMemo->setObjectName(QStringLiteral("PreviewMemo"));
        m_previewColumn->addWidget(PreviewMemo, 1);
    }
    KeywordMemo->SetDocClass(m_model->CurrentSyntax);
    ApplyMemoLook(*KeywordMemo);
    KeywordMemo->SetLeftMargin(8);
    PreviewMemo->SetDocClass(m_model->CurrentSyntax);
    ApplyMemoLook(*PreviewMemo);
    PreviewMemo->SetLeftMargin(18);
    PreviewMemo->SetTabStops(4);
    PreviewMemo->SetLineHeight(14);
}

void TSyntaxForm::RePaintLocalMemos()
{
    if (m_model->Cancelled || !m_model->EditDoc || !KeywordMemo)
        return;
    for (TBrnMemo* memo : {KeywordMemo, PreviewMemo}) {
        memo->SyntaxDoc = *m_model->EditDoc;
        memo->HighlightingApplied = false;
        if (m_highlighting)
            m_highlighting->SetMemoHighlight(memo, nullptr);
        memo->viewport()->update();
    }
    PreviewMemo->UpdateLeftMargin();
    // One chain, the keyword editor's, colours the two viewers as well.
    TBrnEditorHighlighting* highlighting = HighlightingOf(*KeywordMemo);
    TPlusHighlighter* head = highlighting ? highlighting->Engine.Highlighter() : nullptr;
    TemplateMemo->ShareHighlighter(head);
    CodeCompletionMemo->ShareHighlighter(head);
}

void TSyntaxForm::ApplySyntax()
{
    ReadControls();
    m_model->ApplySyntax();
}

void TSyntaxForm::OKBtnClick()
{
    ReadControls();
    m_model->Ok();
    done(1);
}

void TSyntaxForm::cancelBtnClick()
{
    m_model->Cancel();
    done(2);
}

void TSyntaxForm::reject()
{
    // Escape and the close box: result 2, as Cancel, without its flag.
    done(2);
}

void TSyntaxForm::closeEvent(QCloseEvent* event)
{
    event->accept();
    QDialog::closeEvent(event);
}

void TSyntaxForm::FormClose()
{
    m_closed = true;
    if (!m_model->Accepted)
        setResult(2);
    m_model->Close();
}

void TSyntaxForm::SyntaxPageControlChange()
{
    if (FocusEdit->isEnabled())
        FocusEdit->setFocus();
    QWidget* page = SyntaxPageControl->currentWidget();
    WhitespacePanel->setVisible(page == XMLSyntaxPage && XMLSyntaxPageControl &&
                                XMLSyntaxPageControl->currentWidget() == KeywordPage);
    if (page == XMLSyntaxPage && m_model->EditDoc)
        FillSubHighlighter();
    if (page == ExecuteToolPage && Tools)
        EnableToolFields(!Tools->Current.isEmpty());
    if (page == CCTabSheet) {
        const bool any = !TemplateList->selectedItems().isEmpty();
        editBtn->setEnabled(any);
        deleteBtn->setEnabled(any);
    }
}

void TSyntaxForm::FreeMemos()
{
    if (TemplateMemo)
        TemplateMemo->ShareHighlighter(nullptr);
    if (CodeCompletionMemo)
        CodeCompletionMemo->ShareHighlighter(nullptr);
    if (TemplateDialog)
        TemplateDialog->ShareHighlighter(nullptr);
    for (TBrnMemo*& memo : {std::ref(KeywordMemo), std::ref(PreviewMemo)}) {
        if (!memo)
            continue;
        memo->SyntaxDoc.reset();
        delete memo;
        memo = nullptr;
    }
}

// The pages of the syntax editor form: the widgets and their handlers. The
// rules they follow live in the model (SyntaxEditModel, SyntaxPagesModel);
// these only show the working document and pass the user's edits on.

#include "libs/syntaxedit/SyntaxClass.h"

#include "libs/syntaxedit/NamedWidget.h"
#include "libs/syntaxedit/SharedHilitMemo.h"
#include "libs/syntaxedit/SyntaxItemDialogs.h"
#include "libs/syntaxedit/XMLItemEditDlgU.h"

#include "core/docclasses/FileHandlerU.h"
#include "core/log/BrnLoggerU.h"
#include "core/settings/RegistryHandlerU.h"
#include "editor/BrnMemo.h"
#include "editor/BrnMemoCCPopup.h"
#include "platform/ui/ColorPicker.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EditWidgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

namespace {

QLabel* Label(const QString& text, QWidget* parent, int x, int y, int w = 120, int h = 18)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(x, y, w, h);
    return label;
}

QPushButton* Button(const QString& text, QWidget* parent, const char* name, int x, int y, int w, int h,
                    const QString& hint = QString())
{
    auto* button = Named(new QPushButton(text, parent), name);
    button->setGeometry(x, y, w, h);
    if (!hint.isEmpty())
        button->setToolTip(hint);
    return button;
}

QTreeWidget* TwoColumnList(QWidget* parent, const char* name)
{
    auto* list = Named(new QTreeWidget(parent), name);
    list->setColumnCount(2);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

// A start-stop list in its section's colours: the text in the foreground,
// the rows on the background, or on white when the section has none.
void ColorList(QTreeWidget* list, int fg, int bg)
{
    QPalette palette = list->palette();
    const QColor text = ColorToQColor(fg);
    palette.setColor(QPalette::Text, text.isValid() ? text : QColor(Qt::black));
    const QColor base = ColorToQColor(bg);
    palette.setColor(QPalette::Base, bg == SyntaxNoColor || !base.isValid() ? QColor(Qt::white) : base);
    list->setPalette(palette);
}

void EnableList(QTreeWidget* list, bool enabled)
{
    list->setEnabled(enabled);
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, enabled ? list->style()->standardPalette().color(QPalette::Base) : QColor(0xD8, 0xD8, 0xD8));
    list->setPalette(palette);
}

} // namespace

TColorPicker* TSyntaxForm::NewPicker(QWidget* parent, int tag, const QString& hint, const QString& defaultCaption)
{
    auto* picker = new TColorPicker(parent);
    picker->Tag = tag;
    picker->setToolTip(hint);
    picker->SetDefaultChoice(defaultCaption, StylingDefaultColor(tag));
    connect(picker, &TColorPicker::DefaultSelected, this, [this, picker] { HighLightFGPanelDefaultSelect(picker); });
    return picker;
}

void TSyntaxForm::ShowPageMessage(const TPageResult& message)
{
    if (message)
        ShowMessageDlg(message->Text, message->Type, mbOK);
}

// ---------------------------------------------------------------- Syntax Configuration

void TSyntaxForm::BuildConfigPage()
{
    XMLSyntaxPageControl = Named(new QTabWidget(XMLSyntaxPage), "XMLSyntaxPageControl");
    XMLSyntaxPageControl->setGeometry(2, 2, 296, 312);
    KeywordPage = Named(new QWidget, "KeywordPage");
    StartStopPage = Named(new QWidget, "StartStopPage");
    MiscTabSheet = Named(new QWidget, "MiscTabSheet");
    XMLSyntaxPageControl->addTab(KeywordPage, QStringLiteral(" Keywords  "));
    XMLSyntaxPageControl->addTab(StartStopPage, QStringLiteral(" Start-Stop Keys  "));
    XMLSyntaxPageControl->addTab(MiscTabSheet, QStringLiteral(" Misc.  "));

    XMLSyntaxPanel = Named(new QWidget(KeywordPage), "XMLSyntaxPanel");
    XMLSyntaxPanel->setGeometry(0, 0, 290, 284);
    SectionGroupBox = Named(new QGroupBox(QStringLiteral(" Section: "), XMLSyntaxPanel), "SectionGroupBox");
    SectionGroupBox->setGeometry(2, 0, 128, 282);
    AddSectionBtn = Button(QStringLiteral("Add"), SectionGroupBox, "AddSectionBtn", 6, 18, 56, 22, QStringLiteral("Add Section"));
    DeleteSectionBtn =
        Button(QStringLiteral("Delete"), SectionGroupBox, "DeleteSectionBtn", 66, 18, 56, 22, QStringLiteral("Delete Section"));
    FGColorBtn = Named(NewPicker(SectionGroupBox, 12, QStringLiteral("Foreground Color"), QStringLiteral("None")), "FGColorBtn");
    FGColorBtn->setGeometry(6, 44, 56, 22);
    BGColorBtn = Named(NewPicker(SectionGroupBox, 13, QStringLiteral("Background Color"), QStringLiteral("None")), "BGColorBtn");
    BGColorBtn->setGeometry(66, 44, 56, 22);
    SyntaxBtnLB = Named(new QScrollArea(SectionGroupBox), "SyntaxBtnLB");
    SyntaxBtnLB->setGeometry(6, 70, 116, 206);
    SyntaxBtnLB->setWidget(new QWidget);
    SyntaxBtnLB->widget()->resize(104, 10);
    m_sectionGroup = new QButtonGroup(this);
    m_sectionGroup->setExclusive(true);

    ItemGroupBox->setParent(XMLSyntaxPanel);
    ItemGroupBox->setGeometry(132, 0, 156, 282);
    StartStopListBox = TwoColumnList(ItemGroupBox, "StartStopListBox");
    StartStopListBox->setGeometry(5, 16, 146, 230);
    StartStopListBox->setToolTip(QStringLiteral("Double Click the Item you want to edit"));
    StartStopListBox->setContextMenuPolicy(Qt::CustomContextMenu);
    AddXMLTextBtn = Button(QStringLiteral("Add"), ItemGroupBox, "AddXMLTextBtn", 5, 252, 70, 24, QStringLiteral("Add Items"));
    DeleteXMLTextBtn =
        Button(QStringLiteral("Delete"), ItemGroupBox, "DeleteXMLTextBtn", 81, 252, 70, 24, QStringLiteral("Delete Items"));

    // The right column: the flags, the delimiters, the sub-highlighter and the preview.
    auto* editorGB = Named(new QGroupBox(QStringLiteral(" Editor: "), XMLSyntaxPage), "EditorGB");
    editorGB->setGeometry(302, 0, 218, 110);
    int row = 0;
    for (QCheckBox* box : {CollapseEnabledBox, URLHighlighterActive, RegularExCB, NumHighlightingCB}) {
        box->setParent(editorGB);
        box->setGeometry(6, 16 + 17 * row++, 206, 17);
    }
    NumHighlightingCB->setText(QStringLiteral("Num Highlighting"));
    Label(QStringLiteral("Default HighLighting Level:"), editorGB, 6, 86, 130, 20);
    DefaultHighlightLevelCombo->setParent(editorGB);
    DefaultHighlightLevelCombo->setGeometry(132, 84, 80, 22);

    auto* delimsGB = Named(new QGroupBox(QStringLiteral(" Editor Delimiters: "), XMLSyntaxPage), "DelimsGB");
    delimsGB->setGeometry(302, 112, 218, 46);
    DelimCombo = Named(new QComboBox(delimsGB), "DelimCombo");
    DelimCombo->setEditable(true);
    DelimCombo->setInsertPolicy(QComboBox::NoInsert);
    DelimCombo->lineEdit()->setMaxLength(4);
    DelimCombo->setGeometry(6, 17, 56, 22);
    AddDelimBtn = Button(QStringLiteral("Add"), delimsGB, "AddDelimBtn", 66, 17, 46, 22);
    DeleteDelimBtn = Button(QStringLiteral("Delete"), delimsGB, "DeleteDelimBtn", 114, 17, 48, 22);
    resetDimBtn = Button(QStringLiteral("Default"), delimsGB, "resetDimBtn", 164, 17, 48, 22);

    auto* subGB = Named(new QGroupBox(QStringLiteral(" Sub-Highlighter "), XMLSyntaxPage), "SubHighlighterGB");
    subGB->setGeometry(302, 160, 218, 92);
    SubHighlightCombo = Named(new QComboBox(subGB), "SubHighlightCombo");
    SubHighlightCombo->setGeometry(6, 17, 98, 22);
    SubFGColorSelector = Named(NewPicker(subGB, 14, QStringLiteral("Foreground Color"), QStringLiteral("None")), "SubFGColorSelector");
    SubFGColorSelector->setGeometry(108, 17, 50, 22);
    SubBGColorSelector = Named(NewPicker(subGB, 15, QStringLiteral("Background Color"), QStringLiteral("None")), "SubBGColorSelector");
    SubBGColorSelector->setGeometry(162, 17, 50, 22);
    SubhighlighterStartStopLB = TwoColumnList(subGB, "SubhighlighterStartStopLB");
    SubhighlighterStartStopLB->setGeometry(6, 43, 150, 42);
    EditSubHighlighterBtn = Button(QStringLiteral("Edit"), subGB, "EditSubHighlighterBtn", 162, 43, 50, 22);

    // The class's syntax file.
    auto* fileFrame = Named(new TRoundedFrame(XMLSyntaxPage), "SyntaxFilePanel");
    fileFrame->setGeometry(4, 316, 292, 28);
    SyntaxFileEdit->setParent(fileFrame);
    SyntaxFileEdit->setGeometry(5, 4, 248, 20);
    BrowseFolderBtn = Button(QStringLiteral("..."), fileFrame, "BrowseFolderBtn", 258, 4, 28, 20);

    BuildMiscPage();

    connect(AddSectionBtn, &QPushButton::clicked, this, [this] { Guarded("AddSectionBtnClick", [this] { AddSectionBtnClick(); }); });
    connect(DeleteSectionBtn, &QPushButton::clicked, this, [this] { Guarded("DeleteSectionBtnClick", [this] { DeleteSectionBtnClick(); }); });
    for (TColorPicker* picker : {FGColorBtn, BGColorBtn})
        connect(picker, &TColorPicker::ColorChanged, this,
                [this, picker] { Guarded("HighLightFGPanelChange", [&] { HighLightFGPanelChange(picker); }); });
    connect(StartStopListBox, &QTreeWidget::itemSelectionChanged, this,
            [this] { Guarded("StartStopListBoxClick", [this] { StartStopListBoxClick(); }); });
    connect(StartStopListBox, &QTreeWidget::itemDoubleClicked, this,
            [this] { Guarded("StartStopListBoxDblClick", [this] { StartStopListBoxDblClick(); }); });
    connect(StartStopListBox, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        Guarded("StartStopListBoxContextPopup", [&] {
            QTreeWidgetItem* item = StartStopListBox->itemAt(at);
            if (!item)
                return;
            StartStopListBox->setCurrentItem(item);
            m_model->PendingChanges = true;
            StartStopListBoxClick();
        });
    });
    connect(AddXMLTextBtn, &QPushButton::clicked, this, [this] { Guarded("AddXMLTextBtnClick", [this] { AddXMLTextBtnClick(); }); });
    connect(DeleteXMLTextBtn, &QPushButton::clicked, this,
            [this] { Guarded("DeleteXMLTextBtnClick", [this] { DeleteXMLTextBtnClick(); }); });
    connect(XMLSyntaxPageControl, &QTabWidget::currentChanged, this,
            [this] { Guarded("XMLSyntaxPageControlChange", [this] { XMLSyntaxPageControlChange(); }); });
    m_sectionTimer->setSingleShot(true);
    connect(m_sectionTimer, &QTimer::timeout, this, [this] { Guarded("EditSectionTimer", [this] { EditSectionTimer(); }); });
    for (QCheckBox* box : {tabsBox, returnsBox, spacesBox})
        connect(box, &QCheckBox::clicked, this, [this] { spacesBoxMouseUp(); });
    connect(RegularExCB, &QCheckBox::clicked, this, [this] { Guarded("RegularExCBClick", [this] { RegularExCBClick(); }); });
    connect(AddDelimBtn, &QPushButton::clicked, this, [this] { Guarded("AddDelimBtnClick", [this] { AddDelimBtnClick(); }); });
    connect(DeleteDelimBtn, &QPushButton::clicked, this, [this] { Guarded("DeleteDelimBtnClick", [this] { DeleteDelimBtnClick(); }); });
    connect(resetDimBtn, &QPushButton::clicked, this, [this] { Guarded("resetDimBtnClick", [this] { resetDimBtnClick(); }); });
    connect(SubHighlightCombo, &QComboBox::activated, this,
            [this] { Guarded("SubHighlightComboSelect", [this] { SubHighlightComboSelect(); }); });
    for (TColorPicker* picker : {SubFGColorSelector, SubBGColorSelector})
        connect(picker, &TColorPicker::ColorChanged, this,
                [this] { Guarded("SubFGColorSelectorChange", [this] { SubFGColorSelectorChange(); }); });
    connect(EditSubHighlighterBtn, &QPushButton::clicked, this,
            [this] { Guarded("EditSubHighlighterBtnClick", [this] { EditSubHighlighterBtnClick(); }); });
    connect(SubhighlighterStartStopLB, &QTreeWidget::itemDoubleClicked, this,
            [this] { Guarded("EditSubHighlighterBtnClick", [this] { EditSubHighlighterBtnClick(); }); });
    connect(BrowseFolderBtn, &QPushButton::clicked, this, [this] { Guarded("BrowseFolderBtnClick", [this] { BrowseFolderBtnClick(); }); });
}

void TSyntaxForm::BuildSectionButtons()
{
    qDeleteAll(SectionButtons);
    SectionButtons.clear();
    m_selectedButton = -1;
    HTMLBevel->setVisible(m_model->HTMLMode);
    TSyntaxEditModel& model = *m_model;
    if (!model.EditDoc || XMLSyntaxPageControl->currentWidget() == MiscTabSheet)
        return;
    const bool keywordsPage = XMLSyntaxPageControl->currentWidget() == KeywordPage;
    const QList<TSectionButtonInfo> infos = SectionButtonList(*model.EditDoc, keywordsPage);
    QWidget* holder = SyntaxBtnLB->widget();
    for (int i = 0; i < infos.size(); ++i) {
        auto* button = new TSplitButton(infos[i].Caption, holder);
        button->setObjectName(QStringLiteral("XMLSyntaxBtn") + QString::number(i));
        button->setToolTip(QString::number(infos[i].Index));
        button->setProperty("Kind", infos[i].Kind);
        button->setCheckable(true);
        button->setGeometry(3, 25 * i + 2, 98, 21);
        button->show();
        m_sectionGroup->addButton(button);
        connect(button, &QPushButton::clicked, this, [this, i] { Guarded("SelectSectionButton", [&] { SelectSectionButton(i); }); });
        connect(button, &TSplitButton::ArrowClicked, this,
                [this, i] { Guarded("SectionButtonDropDown", [&] { SectionButtonDropDown(i); }); });
        SectionButtons << button;
    }
    holder->resize(104, std::max(10, 25 * int(infos.size()) + 4));

    if (keywordsPage) {
        const bool any = !infos.isEmpty();
        if (!any) {
            const bool filling = m_filling;
            m_filling = true;
            KeywordMemo->SetText(QString());
            m_filling = filling;
        }
        for (QWidget* widget : std::initializer_list<QWidget*>{DeleteSectionBtn, FGColorBtn, BGColorBtn, KeywordMemo})
            widget->setEnabled(any);
    } else {
        const bool anyStartStop = model.EditDoc->StartStopKeys().Count() > 0;
        const bool any = !infos.isEmpty();
        DeleteSectionBtn->setEnabled(anyStartStop);
        for (QWidget* widget : std::initializer_list<QWidget*>{AddXMLTextBtn, FGColorBtn, BGColorBtn, StartStopListBox})
            widget->setEnabled(any);
    }
    for (TColorPicker* picker : {FGColorBtn, BGColorBtn})
        if (!picker->isEnabled())
            picker->SetColor(SyntaxNoColor);

    if (!SectionButtons.isEmpty()) {
        SelectSectionButton(0);
    } else {
        ItemGroupBox->setTitle(QString());
        StartStopListBox->clear();
        model.SelectSection(0, -1);
    }
}

void TSyntaxForm::SelectSectionButton(int position)
{
    if (position < 0 || position >= SectionButtons.size())
        return;
    TSplitButton* button = SectionButtons[position];
    if (FocusEdit->isEnabled())
        FocusEdit->setFocus();
    button->setChecked(true);
    m_selectedButton = position;
    ItemGroupBox->setTitle(QStringLiteral(" ") + button->text() + QStringLiteral(":  "));
    ShowSection(button->property("Kind").toInt(), button->toolTip().toInt());
}

void TSyntaxForm::ShowSection(int kind, int index)
{
    TSyntaxEditModel& model = *m_model;
    const bool filling = m_filling;
    m_filling = true;
    model.SelectSection(kind, index);
    DeleteSectionBtn->setEnabled(kind != 5 && model.CurrentKind != 0);
    if (model.CurrentKind == 1) {
        KeywordMemo->SetText(model.KeywordText());
    } else if (kind == 2 || kind == 5) {
        DeleteXMLTextBtn->setEnabled(false);
        ShowSectionRows();
    }
    ShowSectionColors();
    m_filling = filling;
}

void TSyntaxForm::ShowSectionRows()
{
    const QSignalBlocker block(StartStopListBox);
    StartStopListBox->clear();
    for (const auto& [start, stop] : m_model->SectionRows())
        StartStopListBox->addTopLevelItem(new QTreeWidgetItem({start, stop}));
}

void TSyntaxForm::ShowSectionColors()
{
    const std::optional<TXMLColor> color = m_model->SectionColor();
    if (!color)
        return;
    const int fg = ReadOr([&] { return color->FGColor(); }, SyntaxNoColor);
    const int bg = ReadOr([&] { return color->BGColor(); }, SyntaxNoColor);
    FGColorBtn->SetColor(fg);
    BGColorBtn->SetColor(bg);
    ColorList(StartStopListBox, fg, bg);
}

void TSyntaxForm::SectionButtonDropDown(int position)
{
    SelectSectionButton(position);
    // The button's own click handling ends first; the dialog opens after it.
    m_sectionTimer->start();
}

void TSyntaxForm::EditSectionTimer()
{
    m_sectionTimer->stop();
    TSyntaxEditModel& model = *m_model;
    if (!model.EditDoc)
        return;
    const int position = m_selectedButton;
    const int kind = model.CurrentKind == 3 ? 2 : model.CurrentKind == 6 ? 5 : model.CurrentKind;
    if (ShowEditSectionDialog(model.CurrentSectionIndex, kind, *model.EditDoc)) {
        model.PendingChanges = true;
        BuildSectionButtons();
        SelectSectionButton(position);
        RePaintLocalMemos();
        KeywordMemo->setFocus();
    }
    KeywordMemo->viewport()->update();
}

void TSyntaxForm::KeywordListChange()
{
    if (m_filling || m_model->Loading)
        return;
    m_model->KeywordListChange(KeywordMemo->Text());
    // The preview follows after a pause in typing: building a highlighter
    // for a long keyword list on every key would slow typing down.
    m_previewTimer->start();
}

void TSyntaxForm::AddSectionBtnClick()
{
    TSyntaxEditModel& model = *m_model;
    if (!model.EditDoc)
        return;
    const int kind = XMLSyntaxPageControl->currentWidget() == KeywordPage ? 1 : 2;
    if (!ShowAddSectionDialog(kind, *model.EditDoc))
        return;
    model.PendingChanges = true;
    BuildSectionButtons();
    // The new section is the last of its kind; on the start-stop sub-page the
    // HTML button may follow it.
    int last = int(SectionButtons.size()) - 1;
    while (last > 0 && SectionButtons[last]->property("Kind").toInt() != kind)
        --last;
    SelectSectionButton(last);
    RePaintLocalMemos();
    KeywordMemo->setFocus();
}

void TSyntaxForm::DeleteSectionBtnClick()
{
    TSyntaxEditModel& model = *m_model;
    if (model.CurrentKind != 1 && model.CurrentKind != 2 && model.CurrentKind != 3)
        return;
    if (ShowMessageDlg(QStringLiteral("Are you sure you want to Delete ") + model.SectionName() + QStringLiteral("?"),
                       mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    if (!model.DeleteSection())
        return;
    BuildSectionButtons();
    if (!SectionButtons.isEmpty())
        SelectSectionButton(int(SectionButtons.size()) - 1);
    RePaintLocalMemos();
}

void TSyntaxForm::StartStopListBoxClick()
{
    const QList<QTreeWidgetItem*> selected = StartStopListBox->selectedItems();
    const int row = selected.isEmpty() ? -1 : StartStopListBox->indexOfTopLevelItem(selected.first());
    m_model->SelectRow(row);
    DeleteXMLTextBtn->setEnabled(row >= 0 && (m_model->CurrentKind == 3 || m_model->CurrentKind == 6));
}

void TSyntaxForm::StartStopListBoxDblClick()
{
    TSyntaxEditModel& model = *m_model;
    if (!model.EditDoc)
        return;
    bool changed = false;
    if (model.CurrentKind == 3)
        changed = ShowStartStopDialog(model.CurrentRow, model.EditDoc->StartStopKeys().Item(model.CurrentSectionIndex), false);
    else if (model.CurrentKind == 6)
        changed = ShowHTMLElementDialog(model.CurrentRow, model.EditDoc->HTML_Elements(), *model.EditDoc, false);
    if (!changed)
        return;
    model.PendingChanges = true;
    ShowSection(model.CurrentKind == 3 ? 2 : 5, model.CurrentSectionIndex);
    RePaintLocalMemos();
    if (m_selectedButton >= 0 && m_selectedButton < SectionButtons.size())
        SectionButtons[m_selectedButton]->setFocus();
}

void TSyntaxForm::AddXMLTextBtnClick()
{
    TSyntaxEditModel& model = *m_model;
    if (!model.EditDoc)
        return;
    bool changed = false;
    int kind = 0;
    if (model.CurrentKind == 2 || model.CurrentKind == 3) {
        const TXMLStartStopKeys section = model.EditDoc->StartStopKeys().Item(model.CurrentSectionIndex);
        changed = ShowStartStopDialog(section.StartStopItems().Count(), section, true);
        kind = 2;
    } else if (model.CurrentKind == 5 || model.CurrentKind == 6) {
        changed = ShowHTMLElementDialog(model.EditDoc->HTML_Elements().Entries().Count(), model.EditDoc->HTML_Elements(),
                                        *model.EditDoc, true);
        kind = 5;
    }
    if (!changed)
        return;
    model.PendingChanges = true;
    ShowSection(kind, model.CurrentSectionIndex);
    RePaintLocalMemos();
    if (m_selectedButton >= 0 && m_selectedButton < SectionButtons.size())
        SectionButtons[m_selectedButton]->setFocus();
}

void TSyntaxForm::DeleteXMLTextBtnClick()
{
    TSyntaxEditModel& model = *m_model;
    if (!model.DeleteSelectedRow())
        return;
    model.PendingChanges = true;
    ShowSection(model.CurrentKind, model.CurrentSectionIndex);
    RePaintLocalMemos();
    if (m_selectedButton >= 0 && m_selectedButton < SectionButtons.size())
        SectionButtons[m_selectedButton]->setFocus();
}

void TSyntaxForm::HighLightFGPanelChange(TColorPicker* picker)
{
    if (SyntaxPageControl->currentWidget() != XMLSyntaxPage || m_filling)
        return;
    m_model->SetSectionColor(picker == FGColorBtn, picker->Color());
    ShowSectionColors();
    RePaintLocalMemos();
}

void TSyntaxForm::HighLightFGPanelDefaultSelect(TColorPicker* picker)
{
    // The picker already holds its default by tag; the change handler that
    // follows stores it where the picker belongs.
    Q_UNUSED(picker);
}

void TSyntaxForm::XMLSyntaxPageControlChange()
{
    if (FocusEdit->isEnabled())
        FocusEdit->setFocus();
    m_selectedButton = -1;
    QWidget* page = XMLSyntaxPageControl->currentWidget();
    const bool keywords = page == KeywordPage;
    StartStopListBox->setVisible(page == StartStopPage);
    AddXMLTextBtn->setVisible(page == StartStopPage);
    DeleteXMLTextBtn->setVisible(page == StartStopPage);
    if (KeywordMemo)
        KeywordMemo->setVisible(keywords);
    if (page == MiscTabSheet) {
        WhitespacePanel->setVisible(false);
        ShowMiscPage();
        return;
    }
    XMLSyntaxPanel->setParent(page);
    XMLSyntaxPanel->move(0, 0);
    XMLSyntaxPanel->show();
    BuildSectionButtons();
    WhitespacePanel->setVisible(keywords && SyntaxPageControl->currentWidget() == XMLSyntaxPage);
}

void TSyntaxForm::spacesBoxMouseUp()
{
    if (!KeywordMemo)
        return;
    TPlusNonPrintChars chars{};
    if (spacesBox->isChecked())
        chars |= npSpace;
    if (tabsBox->isChecked())
        chars |= npTab;
    if (returnsBox->isChecked())
        chars |= npReturn;
    KeywordMemo->SetShowNonPrintChars(chars);
}

// ---------------------------------------------------------------- Misc.

void TSyntaxForm::BuildMiscPage()
{
    m_miscGroup = new QButtonGroup(this);
    m_miscGroup->setExclusive(true);
    const char* const names[7] = {"SelectedTextBtn", "NumbersBtn",     "URLLinkBtn",    "FTPLinkBtn",
                                   "EMailLinkBtn",    "OtherLinkBtn", "CodeFoldingBtn"};
    for (int tag = 0; tag < 7; ++tag) {
        QPushButton* button = Button(QString::fromLatin1(MiscButtonCaptions[tag]), MiscTabSheet, names[tag], 2,
                                     4 + 25 * tag, 98, 21);
        button->setCheckable(true);
        button->setProperty("Tag", tag);
        m_miscGroup->addButton(button);
        connect(button, &QPushButton::clicked, this, [this, button] { Guarded("MiscTabBtnClick", [&] { MiscTabBtnClick(button); }); });
        MiscButtons << button;
    }
    MiscFGColorSelector = Named(NewPicker(MiscTabSheet, 16, QStringLiteral("Foreground Color"), QStringLiteral("None")),
                                "MiscFGColorSelector");
    MiscFGColorSelector->setGeometry(106, 4, 56, 22);
    MiscBGColorSelector = Named(NewPicker(MiscTabSheet, 17, QStringLiteral("Background Color"), QStringLiteral("None")),
                                "MiscBGColorSelector");
    MiscBGColorSelector->setGeometry(166, 4, 56, 22);
    Label(QStringLiteral("Font Style"), MiscTabSheet, 106, 32, 100, 16);
    FontStyleSelector = Named(new TFontStyleSelector(MiscTabSheet), "FontStyleSelector");
    FontStyleSelector->setGeometry(106, 50, 180, 28);
    FontStyleSelector->SetPictures(m_fontImages.mid(0, 4));
    HTMLBevel = Named(new QFrame(MiscTabSheet), "HTMLBevel");
    HTMLBevel->setFrameShape(QFrame::HLine);
    HTMLBevel->setFrameShadow(QFrame::Sunken);
    HTMLBevel->setGeometry(104, 88, 182, 4);
    for (TColorPicker* picker : {MiscFGColorSelector, MiscBGColorSelector})
        connect(picker, &TColorPicker::ColorChanged, this,
                [this] { Guarded("MiscFGColorSelectorChange", [this] { MiscFGColorSelectorChange(); }); });
    connect(FontStyleSelector, &TFontStyleSelector::ToolSelected, this,
            [this](int tool) { Guarded("FontStyleSelectorSelect", [&] { FontStyleSelectorSelect(tool); }); });
}

void TSyntaxForm::ClearMiscHTMLButtons()
{
    while (MiscButtons.size() > 7) {
        QPushButton* button = MiscButtons.takeLast();
        if (button == CurrentMiscButton)
            CurrentMiscButton = nullptr;
        delete button;
    }
}

void TSyntaxForm::ShowMiscPage()
{
    ClearMiscHTMLButtons();
    TSyntaxEditModel& model = *m_model;
    HTMLBevel->setVisible(model.HTMLMode);
    if (model.HTMLMode && model.EditDoc) {
        const TXMLHTML_Coloring coloring = model.EditDoc->HTML_Coloring();
        const int start = HTMLBevel->y() + 5;
        const int height = std::max(MiscTabSheet->height(), XMLSyntaxPageControl->height() - 28);
        int left = HTMLBevel->x();
        int top = start;
        for (int n = 0; n < coloring.Count(); ++n) {
            QPushButton* button = Button(ReadOr([&] { return coloring.Item(n).ItemName(); }, QString()), MiscTabSheet,
                                         "HTMLColorBtn", left, top, 88, 21);
            button->setObjectName(QStringLiteral("HTMLColorBtn") + QString::number(n));
            button->setCheckable(true);
            button->setProperty("Tag", 7 + n);
            button->show();
            m_miscGroup->addButton(button);
            connect(button, &QPushButton::clicked, this, [this, button] { Guarded("MiscTabBtnClick", [&] { MiscTabBtnClick(button); }); });
            MiscButtons << button;
            // A column is full when the next button would reach the bottom.
            if (top + 46 >= height) {
                left += 98;
                top = start;
            } else {
                top += 25;
            }
        }
    }
    MiscTabBtnClick(MiscButtons[0]);
}

void TSyntaxForm::MiscTabBtnClick(QPushButton* button)
{
    TSyntaxEditModel& model = *m_model;
    if (!model.EditDoc || !button)
        return;
    MiscLoading = true;
    const int tag = button->property("Tag").toInt();
    CurrentMiscButton = button;
    button->setChecked(true);
    if (const std::optional<TMiscStyle> style = LoadMiscStyle(*model.EditDoc, tag, model.HTMLMode)) {
        MiscStyle = *style;
        MiscFGColorSelector->SetColor(style->FGColor);
        MiscBGColorSelector->SetColor(style->BGColor);
        FontStyleSelector->SetStyle(style->Bold, style->Italic, style->Underline, style->AltFont);
    }
    MiscBGColorSelector->setEnabled(MiscTagHasBackground(tag));
    FontStyleSelector->setEnabled(MiscTagHasFontStyle(tag));
    if (FontStyleSelector->isEnabled())
        FontStyleSelectorSelect(-1);
    MiscLoading = false;
}

void TSyntaxForm::FontStyleSelectorSelect(int tool)
{
    if (!MiscLoading)
        m_model->PendingChanges = true;
    MiscStyle.Bold = FontStyleSelector->IsSet(0);
    MiscStyle.Italic = FontStyleSelector->IsSet(1);
    MiscStyle.Underline = FontStyleSelector->IsSet(2);
    MiscStyle.AltFont = FontStyleSelector->IsSet(3);
    // Picture 4 is the combined style, made anew from the four.
    const QPixmap combined = FontStyleSelector->CombinedPicture();
    if (m_fontImages.size() > 4)
        m_fontImages[4] = combined;
    else
        m_fontImages << combined;
    if (!MiscLoading && tool >= 0)
        MiscFGColorSelectorChange();
}

void TSyntaxForm::MiscFGColorSelectorChange()
{
    TSyntaxEditModel& model = *m_model;
    if (!CurrentMiscButton || MiscLoading || !model.EditDoc)
        return;
    model.PendingChanges = true;
    MiscStyle.FGColor = MiscFGColorSelector->Color();
    MiscStyle.BGColor = MiscBGColorSelector->Color();
    StoreMiscStyle(*model.EditDoc, CurrentMiscButton->property("Tag").toInt(), model.HTMLMode, MiscStyle);
    RePaintLocalMemos();
}

void TSyntaxForm::RegularExCBClick()
{
    const bool free = !RegularExCB->isChecked();
    SubHighlightCombo->setEnabled(free);
    const bool withName = free && !SubHighlightCombo->currentText().isEmpty();
    for (QWidget* widget : std::initializer_list<QWidget*>{SubFGColorSelector, SubBGColorSelector, EditSubHighlighterBtn})
        widget->setEnabled(withName);
    EnableList(SubhighlighterStartStopLB, withName);
    if (!m_model->Loading)
        m_model->PendingChanges = true;
}

void TSyntaxForm::FillDelimiterCombo(const QString& text)
{
    DelimCombo->clear();
    DelimCombo->addItems(FillDelimiterList(text));
    DelimCombo->setEditText(QString());
}

namespace {

QStringList ComboItems(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

} // namespace

void TSyntaxForm::AddDelimBtnClick()
{
    QStringList items = ComboItems(DelimCombo);
    const QString text = DelimCombo->currentText();
    if (!AddDelimiter(items, text))
        return;
    DelimCombo->addItem(text);
    TakeDelimiters(items);
}

void TSyntaxForm::DeleteDelimBtnClick()
{
    QStringList items = ComboItems(DelimCombo);
    const QString text = DelimCombo->currentText();
    if (text.isEmpty() || !items.join(QString()).contains(text, Qt::CaseInsensitive))
        return;
    if (!DeleteDelimiter(items, text))
        return;
    DelimCombo->clear();
    DelimCombo->addItems(items);
    TakeDelimiters(items);
}

void TSyntaxForm::TakeDelimiters(const QStringList& items)
{
    m_model->DelimiterText = items.join(QString());
    PreviewMemo->SetDelimiters(m_model->DelimiterText);
    DelimCombo->setEditText(QString());
    m_model->PendingChanges = true;
}

void TSyntaxForm::resetDimBtnClick()
{
    FillDelimiterCombo(DefaultDelimiterString);
    m_model->DelimiterText = DefaultDelimiterString;
    m_model->PendingChanges = true;
}

void TSyntaxForm::FillSubHighlighter()
{
    TSyntaxEditModel& model = *m_model;
    if (!model.EditDoc)
        return;
    const TXMLSubHighlighter sub = model.EditDoc->SubHighlighter();
    const QString name = ReadOr([&] { return sub.SyntaxName(); }, QString());
    const bool free = !RegularExCB->isChecked();
    SubHighlightCombo->clear();
    SubHighlightCombo->addItem(QString());
    SubHighlightCombo->addItems(model.ClassList);
    int chosen = -1;
    for (int i = 0; i < SubHighlightCombo->count(); ++i)
        if (SubHighlightCombo->itemText(i).compare(name, Qt::CaseInsensitive) == 0) {
            chosen = i;
            break;
        }
    SubHighlightCombo->setCurrentIndex(chosen);
    SubHighlightCombo->setEnabled(free);
    const bool enabled = !name.isEmpty() && free;
    for (QWidget* widget : std::initializer_list<QWidget*>{SubFGColorSelector, SubBGColorSelector, EditSubHighlighterBtn})
        widget->setEnabled(enabled);
    EnableList(SubhighlighterStartStopLB, enabled);
    SubhighlighterStartStopLB->clear();
    SubhighlighterStartStopLB->addTopLevelItem(new QTreeWidgetItem({sub.StartKey(), sub.StopKey()}));
    SubFGColorSelector->SetColor(name.isEmpty() ? SyntaxNoColor : ReadOr([&] { return sub.Color().FGColor(); }, SyntaxNoColor));
    SubBGColorSelector->SetColor(name.isEmpty() ? SyntaxNoColor : ReadOr([&] { return sub.Color().BGColor(); }, SyntaxNoColor));
}

void TSyntaxForm::SubHighlightComboSelect()
{
    TSyntaxEditModel& model = *m_model;
    if (!model.EditDoc)
        return;
    model.PendingChanges = true;
    const int index = SubHighlightCombo->currentIndex();
    if (index >= 0)
        model.EditDoc->SubHighlighter().SetSyntaxName(SubHighlightCombo->itemText(index));
    const bool enabled = !SubHighlightCombo->currentText().isEmpty() && !RegularExCB->isChecked();
    for (QWidget* widget : std::initializer_list<QWidget*>{SubFGColorSelector, SubBGColorSelector, EditSubHighlighterBtn})
        widget->setEnabled(enabled);
    EnableList(SubhighlighterStartStopLB, enabled);
    if (index < 0 || RegularExCB->isChecked())
        SubhighlighterStartStopLB->clear();
    RePaintLocalMemos();
}

void TSyntaxForm::SubFGColorSelectorChange()
{
    TSyntaxEditModel& model = *m_model;
    if (!model.EditDoc || m_filling)
        return;
    model.PendingChanges = true;
    const TXMLColor color = model.EditDoc->SubHighlighter().Color();
    color.SetFGColor(SubFGColorSelector->Color());
    color.SetBGColor(SubBGColorSelector->Color());
    RePaintLocalMemos();
}

void TSyntaxForm::EditSubHighlighterBtnClick()
{
    TSyntaxEditModel& model = *m_model;
    if (!model.EditDoc || !EditSubHighlighterBtn->isEnabled() || !ShowSubHighlighterDialog(*model.EditDoc))
        return;
    const TXMLSubHighlighter sub = model.EditDoc->SubHighlighter();
    SubhighlighterStartStopLB->clear();
    SubhighlighterStartStopLB->addTopLevelItem(new QTreeWidgetItem({sub.StartKey(), sub.StopKey()}));
    SubFGColorSelector->SetColor(ReadOr([&] { return sub.Color().FGColor(); }, SyntaxNoColor));
    SubBGColorSelector->SetColor(ReadOr([&] { return sub.Color().BGColor(); }, SyntaxNoColor));
    model.PendingChanges = true;
    RePaintLocalMemos();
}

void TSyntaxForm::BrowseFolderBtnClick()
{
    TSyntaxEditModel& model = *m_model;
    QString chosen = model.SyntaxFileName;
    if (!BrowseForFolder(this, chosen, QStringLiteral("Select Syntax file:"), model.DataPath + QStringLiteral("SyntaxDocs/"),
                         BrowseIncludeFiles))
        return;
    if (chosen == model.SyntaxFileName)
        return;
    if (model.HasUnappliedEdits() &&
        ShowMessageDlg(QStringLiteral("The changes to the current syntax definition have not been applied and will be "
                                      "lost.\r\nSwitch to the chosen file?"),
                       mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    try {
        model.SwitchSyntaxFile(chosen);
    } catch (const std::exception& error) {
        ShowMessageDlg(QString::fromUtf8(error.what()), mtError, mbOK);
        return;
    }
    m_fileHandler.SetSyntaxDocFileName(model.CurrentSyntax, chosen);
    SyntaxFileEdit->setText(QDir::toNativeSeparators(chosen));
    // What the showing filled from the old document comes from the new one.
    FillPages();
    RePaintLocalMemos();
}

// ---------------------------------------------------------------- Completion and templates

void TSyntaxForm::BuildFilesPage()
{
    Label(QStringLiteral("Popup triggers:"), CCTabSheet, 8, 4, 100);
    TriggerCombo->setGeometry(8, 22, 48, 22);
    TriggerCombo->setEditable(true);
    TriggerCombo->setInsertPolicy(QComboBox::NoInsert);
    TriggerCombo->lineEdit()->setMaxLength(1);
    AddCCBtn = Button(QStringLiteral("Add"), CCTabSheet, "AddCCBtn", 60, 22, 52, 22);
    DeleteCCBtn = Button(QStringLiteral("Delete"), CCTabSheet, "DeleteCCBtn", 116, 22, 52, 22);
    DeleteCCBtn->setEnabled(false);
    Label(QStringLiteral("Code Completion:"), CCTabSheet, 8, 50, 90);
    Label(QStringLiteral("(Ctrl+Space)"), CCTabSheet, 98, 50, 70);
    auto* ccFrame = Named(new TRoundedFrame(CCTabSheet), "CCFilePanel");
    ccFrame->setGeometry(8, 68, 160, 26);
    CCEdit->setParent(ccFrame);
    CCEdit->setGeometry(4, 3, 122, 20);
    CCBtn = Button(QStringLiteral("..."), ccFrame, "CCBtn", 128, 3, 28, 20);
    CodeCompletionMemo->setGeometry(8, 98, 160, 240);

    Label(QStringLiteral("Templates:"), CCTabSheet, 176, 4, 70);
    Label(QStringLiteral("(Ctrl+T)"), CCTabSheet, 246, 4, 60);
    auto* templateFrame = Named(new TRoundedFrame(CCTabSheet), "TemplateFilePanel");
    templateFrame->setGeometry(176, 22, 337, 26);
    TemplateEdit->setParent(templateFrame);
    TemplateEdit->setGeometry(4, 3, 297, 20);
    TemplateFileBtn = Button(QStringLiteral("..."), templateFrame, "TemplateFileBtn", 305, 3, 28, 20);
    TemplateList->setGeometry(176, 52, 337, 112);
    TemplateList->setSortingEnabled(true);
    TemplateList->sortByColumn(0, Qt::AscendingOrder);
    TemplateList->setSelectionBehavior(QAbstractItemView::SelectRows);
    TemplateList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    addBtn = Button(QStringLiteral("&Add"), CCTabSheet, "addBtn", 176, 168, 70, 24);
    editBtn = Button(QStringLiteral("&Edit"), CCTabSheet, "editBtn", 250, 168, 70, 24);
    deleteBtn = Button(QStringLiteral("Delete"), CCTabSheet, "deleteBtn", 324, 168, 70, 24);
    editBtn->setEnabled(false);
    deleteBtn->setEnabled(false);

    connect(AddCCBtn, &QPushButton::clicked, this, [this] { Guarded("AddCCBtnClick", [this] { AddCCBtnClick(); }); });
    connect(DeleteCCBtn, &QPushButton::clicked, this, [this] { Guarded("DeleteCCBtnClick", [this] { DeleteCCBtnClick(); }); });
    connect(TriggerCombo, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            DeleteCCBtn->setEnabled(false);
    });
    connect(TriggerCombo, &QComboBox::activated, this, [this] { DeleteCCBtn->setEnabled(!TriggerCombo->currentText().isEmpty()); });
    connect(CCBtn, &QPushButton::clicked, this, [this] { Guarded("CCBtnClick", [this] { CCBtnClick(); }); });
    connect(TemplateFileBtn, &QPushButton::clicked, this, [this] { Guarded("TemplateFileBtnClick", [this] { TemplateFileBtnClick(); }); });
    connect(addBtn, &QPushButton::clicked, this, [this] { Guarded("addBtnClick", [this] { addBtnClick(); }); });
    connect(editBtn, &QPushButton::clicked, this, [this] { Guarded("editBtnClick", [this] { editBtnClick(); }); });
    connect(deleteBtn, &QPushButton::clicked, this, [this] { Guarded("deleteBtnClick", [this] { deleteBtnClick(); }); });
    connect(TemplateList, &QTreeWidget::itemDoubleClicked, this, [this] { Guarded("ListView4DblClick", [this] { editBtnClick(); }); });
    connect(TemplateList, &QTreeWidget::itemSelectionChanged, this, [this] {
        const bool any = !TemplateList->selectedItems().isEmpty();
        editBtn->setEnabled(any);
        deleteBtn->setEnabled(any);
        if (!any)
            TemplateMemo->SetText(QString());
    });
}

void TSyntaxForm::AddCCBtnClick()
{
    TSyntaxEditModel& model = *m_model;
    const TPageResult warning = AddTrigger(model.TriggerList, TriggerCombo->currentText());
    if (warning) {
        ShowPageMessage(warning);
        return;
    }
    TriggerCombo->clear();
    TriggerCombo->addItems(model.TriggerList);
    TriggerCombo->setEditText(QString());
}

void TSyntaxForm::DeleteCCBtnClick()
{
    TSyntaxEditModel& model = *m_model;
    if (TriggerCombo->currentText().isEmpty())
        return;
    DeleteTrigger(model.TriggerList, TriggerCombo->currentText());
    TriggerCombo->clear();
    TriggerCombo->addItems(model.TriggerList);
    TriggerCombo->setEditText(QString());
}

void TSyntaxForm::CCBtnClick()
{
    TSyntaxEditModel& model = *m_model;
    QString chosen = model.CCFileName;
    if (!BrowseForFolder(this, chosen, QStringLiteral("Select Code Completion File:"),
                         model.DataPath + QStringLiteral("SyntaxDocs/"), BrowseIncludeFiles))
        return;
    // File names are compared exactly: the file system tells case apart.
    if (chosen == model.CCFileName)
        return;
    QFile file(chosen);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessageDlg(QStringLiteral("The completion list %1 cannot be read: %2").arg(QDir::toNativeSeparators(chosen), file.errorString()),
                       mtError, mbOK);
        return;
    }
    m_fileHandler.SetCCDocFileName(model.CurrentSyntax, chosen);
    model.CCFileName = chosen;
    CCEdit->setText(QDir::toNativeSeparators(chosen));
    model.CompletionList = CompletionFileLines(file.readAll()).join(QStringLiteral("\r\n"));
    CodeCompletionMemo->SetText(model.CompletionList);
}

void TSyntaxForm::TemplateFileBtnClick()
{
    TSyntaxEditModel& model = *m_model;
    QString chosen;
    if (!BrowseForFolder(this, chosen, QStringLiteral("Select Template File:"), model.DataPath + QStringLiteral("Templates/"),
                         BrowseIncludeFiles))
        return;
    m_fileHandler.SetTemplateFileName(chosen, model.CurrentSyntax);
    model.TemplateFileName = RemoveFileExt(chosen) + QStringLiteral(".tpl");
    TemplateEdit->setText(QDir::toNativeSeparators(model.TemplateFileName));
    FillTemplateList();
}

void TSyntaxForm::FillTemplateList()
{
    Templates = ReadTemplateList(m_model->TemplateFileName);
    const QSignalBlocker block(TemplateList);
    TemplateList->clear();
    for (int i = 0; i < Templates.size(); ++i) {
        auto* item = new QTreeWidgetItem({Templates[i].first, Templates[i].second});
        item->setData(0, Qt::UserRole, i);
        TemplateList->addTopLevelItem(item);
    }
    TemplateMemo->SetText(QString());
    editBtn->setEnabled(false);
    deleteBtn->setEnabled(false);
}

void TSyntaxForm::addBtnClick()
{
    TemplateDialog->setWindowIcon(windowIcon());
    TemplateDialog->setWindowTitle(QStringLiteral("Add template..."));
    TemplateDialog->nameEdit->clear();
    TemplateDialog->descriptionEdit->clear();
    TemplateMemo->SetText(QString());
    if (TemplateDialog->Edit(*TemplateMemo) == 1) {
        const TPageResult failure = SaveTemplate(m_model->TemplateFileName, Templates, -1, TemplateDialog->nameEdit->text(),
                                                 TemplateDialog->descriptionEdit->text(), TemplateMemo->Text());
        ShowPageMessage(failure);
        if (!failure) {
            const auto& [name, description] = Templates.last();
            auto* item = new QTreeWidgetItem({name, description});
            item->setData(0, Qt::UserRole, int(Templates.size()) - 1);
            TemplateList->addTopLevelItem(item);
        }
    }
    TemplateList->clearSelection();
    TemplateMemo->SetText(QString());
}

void TSyntaxForm::editBtnClick()
{
    TemplateDialog->setWindowTitle(QStringLiteral("Edit template..."));
    QTreeWidgetItem* item = TemplateList->currentItem();
    if (!item || TemplateList->selectedItems().isEmpty())
        return;
    const int index = item->data(0, Qt::UserRole).toInt();
    TemplateDialog->nameEdit->setText(item->text(0));
    TemplateDialog->descriptionEdit->setText(item->text(1).trimmed());
    if (TemplateDialog->Edit(*TemplateMemo) != 1)
        return;
    const TPageResult failure = SaveTemplate(m_model->TemplateFileName, Templates, index, TemplateDialog->nameEdit->text(),
                                             TemplateDialog->descriptionEdit->text(), TemplateMemo->Text());
    ShowPageMessage(failure);
    if (!failure) {
        item->setText(0, Templates[index].first);
        item->setText(1, Templates[index].second);
    } else {
        // The viewer shows the stored text again, not the edit that was refused.
        TemplateMemo->SetText(TemplateValueToText(ReadTemplateText(item->text(0), item->text(1), m_model->TemplateFileName)));
    }
}

void TSyntaxForm::deleteBtnClick()
{
    QTreeWidgetItem* item = TemplateList->currentItem();
    if (!item || TemplateList->selectedItems().isEmpty())
        return;
    if (ShowMessageDlg(QStringLiteral("Are you sure you want to delete this template?"), mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    const TPageResult failure = RemoveTemplate(m_model->TemplateFileName, Templates, item->data(0, Qt::UserRole).toInt());
    ShowPageMessage(failure);
    if (!failure)
        FillTemplateList();
}

// ---------------------------------------------------------------- Execute Tools

void TSyntaxForm::BuildToolsPage()
{
    QWidget* page = ExecuteToolPage;
    Label(QStringLiteral("Tools:"), page, 8, 10, 90);
    profileCombo = Named(new QComboBox(page), "profileCombo");
    profileCombo->setGeometry(100, 8, 200, 22);
    newToolBtn = Button(QStringLiteral("&New..."), page, "newToolBtn", 306, 8, 64, 22);
    deleteToolBtn = Button(QStringLiteral("Delete"), page, "deleteToolBtn", 374, 8, 64, 22);
    UpdateBtn = Button(QStringLiteral("Update"), page, "UpdateBtn", 442, 8, 64, 22);
    deleteToolBtn->setEnabled(false);
    UpdateBtn->setEnabled(false);

    const auto edit = [&](const char* caption, const char* name, int y, int w = 338) {
        Label(QString::fromLatin1(caption), page, 8, y + 2, 90);
        auto* field = Named(new QLineEdit(page), name);
        field->setGeometry(100, y, w, 22);
        field->installEventFilter(this);
        return field;
    };
    ExeFilenameEdit = edit("Executable:", "ExeFilenameEdit", 38, 306);
    BrowseBtn = Button(QStringLiteral("..."), page, "BrowseBtn", 410, 38, 28, 22);
    ParameterEdit = edit("Parameters:", "ParameterEdit", 64);
    DirectoryEdit = edit("Directory:", "DirectoryEdit", 90);
    Label(QStringLiteral("Shortcut:"), page, 8, 118, 90);
    ShortcutCombo = Named(new QComboBox(page), "ShortcutCombo");
    ShortcutCombo->setGeometry(100, 116, 70, 22);
    ShortcutCombo->addItems(ToolShortcutKeys);
    ShortcutCombo->setCurrentIndex(-1);
    const auto box = [&](const char* caption, const char* name, int x, int y) {
        auto* check = Named(new QCheckBox(QString::fromLatin1(caption), page), name);
        check->setGeometry(x, y, 210, 20);
        return check;
    };
    PromptParam = box("Prompt for parameters", "PromptParam", 180, 116);
    saveDocsFirst = box("Backup all documents first", "saveDocsFirst", 8, 144);
    CatchCheckbox = box("Catch output", "CatchCheckbox", 220, 144);
    HasOutputFile = box("Use External output File", "HasOutputFile", 8, 166);
    ExternalOutputPath = edit("Output File:", "ExternalOutputPath", 190);
    SearchPathEdit = edit("Search Path:", "SearchPathEdit", 216);
    RecursiveDirSearchCB = box("Recursive Directory Search", "RecursiveDirSearchCB", 220, 166);

    // The example and the placeholders the tool runner fills in, in two
    // columns laid out by their texts, so that no text is cut.
    auto* example = Named(new QGroupBox(page), "ToolHelpGroup");
    example->setGeometry(8, 244, 505, 96);
    auto* grid = new QGridLayout(example);
    grid->setContentsMargins(6, 3, 6, 3);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(1);
    const char* const help[][2] = {
        {"Program:", "/usr/bin/javac"},
        {"Parameters:", "\"%File%\""},
        {"Directory:", "\"%FileDir%\""},
        {"%Win%", "= /usr"},
        {"%System32%", "= /usr/bin"},
        {"%File%", "= file name with path"},
        {"%BaseName%", "= file name without path"},
        {"%FileDir%", "= folder of the file"},
        {"%SearchPath%", "= the Search Path above"},
        {"%ProgFiles%", "= /opt"},
    };
    for (int i = 0; i < 10; ++i) {
        const int column = i < 5 ? 0 : 2;
        grid->addWidget(new QLabel(QString::fromLatin1(help[i][0]), example), i % 5, column);
        grid->addWidget(new QLabel(QString::fromLatin1(help[i][1]), example), i % 5, column + 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    connect(profileCombo, &QComboBox::activated, this, [this] { Guarded("profileComboSelect", [this] { profileComboSelect(); }); });
    connect(newToolBtn, &QPushButton::clicked, this, [this] { Guarded("newToolBtnClick", [this] { newToolBtnClick(); }); });
    connect(deleteToolBtn, &QPushButton::clicked, this, [this] { Guarded("deleteToolBtnClick", [this] { deleteToolBtnClick(); }); });
    connect(UpdateBtn, &QPushButton::clicked, this, [this] { Guarded("UpdateBtnClick", [this] { UpdateBtnClick(); }); });
    connect(BrowseBtn, &QPushButton::clicked, this, [this] { Guarded("BrowseBtnClick", [this] { BrowseBtnClick(); }); });
    connect(ShortcutCombo, &QComboBox::activated, this, [this] { Guarded("ShortcutComboSelect", [this] { ShortcutComboSelect(); }); });
    // clicked, not toggled: loading a tool into the boxes stores nothing.
    for (QCheckBox* check : {PromptParam, saveDocsFirst, CatchCheckbox, HasOutputFile, RecursiveDirSearchCB})
        connect(check, &QCheckBox::clicked, this, [this] { Guarded("RecursiveDirSearchCBClick", [this] { StoreTool(); }); });
    for (QLineEdit* field : {ExeFilenameEdit, ParameterEdit, DirectoryEdit, ExternalOutputPath, SearchPathEdit})
        connect(field, &QLineEdit::textEdited, this, [this] {
            if (Tools && !Tools->Current.isEmpty())
                UpdateBtn->setEnabled(true);
        });
}

TToolSettings TSyntaxForm::ToolControls() const
{
    TToolSettings values;
    values.Executable = ExeFilenameEdit->text();
    values.Params = ParameterEdit->text();
    values.Directory = DirectoryEdit->text();
    values.Shortcut = ShortcutCombo->currentText();
    values.OutputFilePath = ExternalOutputPath->text();
    values.SearchPath = SearchPathEdit->text();
    values.PromptForParams = PromptParam->isChecked();
    values.BackupAll = saveDocsFirst->isChecked();
    values.CatchOutput = CatchCheckbox->isChecked();
    values.UseOutputFile = HasOutputFile->isChecked();
    values.RecursiveDirSearch = RecursiveDirSearchCB->isChecked();
    return values;
}

void TSyntaxForm::ShowToolControls(const TToolSettings& values)
{
    ExeFilenameEdit->setText(values.Executable);
    ParameterEdit->setText(values.Params);
    DirectoryEdit->setText(values.Directory);
    ShortcutCombo->setCurrentIndex(ShortcutCombo->findText(values.Shortcut));
    ExternalOutputPath->setText(values.OutputFilePath);
    SearchPathEdit->setText(values.SearchPath);
    PromptParam->setChecked(values.PromptForParams);
    saveDocsFirst->setChecked(values.BackupAll);
    CatchCheckbox->setChecked(values.CatchOutput);
    HasOutputFile->setChecked(values.UseOutputFile);
    RecursiveDirSearchCB->setChecked(values.RecursiveDirSearch);
}

void TSyntaxForm::EnableToolFields(bool enabled)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{deleteToolBtn, ExeFilenameEdit, ParameterEdit, DirectoryEdit,
                                                           ExternalOutputPath, SearchPathEdit, BrowseBtn, ShortcutCombo,
                                                           PromptParam, saveDocsFirst, CatchCheckbox, HasOutputFile,
                                                           RecursiveDirSearchCB})
        widget->setEnabled(enabled);
}

void TSyntaxForm::LoadToolList()
{
    TRegistryHandler* store = ToolStore ? ToolStore : RegistryHandler;
    if (!store) {
        if (!m_ownToolStore)
            m_ownToolStore = std::make_unique<TRegistryHandler>();
        store = m_ownToolStore.get();
    }
    if (!Tools || &Tools->Registry() != store)
        Tools = std::make_unique<TToolsPageModel>(*store);
    Tools->DocClass = m_model->CurrentSyntax;
    Tools->LoadToolList();
    profileCombo->clear();
    profileCombo->addItems(Tools->ToolNames);
}

void TSyntaxForm::profileComboSelect()
{
    const QString name = profileCombo->currentIndex() >= 0 ? profileCombo->currentText() : QString();
    EnableToolFields(!name.isEmpty());
    ShowToolControls(Tools->Choose(name));
    UpdateBtn->setEnabled(false);
    deleteToolBtn->setEnabled(!name.isEmpty());
}

void TSyntaxForm::StoreTool()
{
    if (!Tools || Tools->Current.isEmpty())
        return;
    ShowPageMessage(Tools->Store(ToolControls()));
    UpdateBtn->setEnabled(false);
}

void TSyntaxForm::UpdateBtnClick()
{
    StoreTool();
}

void TSyntaxForm::BrowseBtnClick()
{
    QString start = ExeFilenameEdit->text();
    if (!QFileInfo(start).isDir())
        start = QDir::homePath();
    if (!BrowseForFolder(this, start, QStringLiteral("Select Program:"), QString(), BrowseIncludeFiles))
        return;
    ExeFilenameEdit->setText(u'"' + start + u'"');
    StoreTool();
}

void TSyntaxForm::ShortcutComboSelect()
{
    if (!Tools || Tools->Current.isEmpty())
        return;
    TToolSettings values = ToolControls();
    TPageResult failure;
    switch (Tools->ChooseShortcut(ShortcutCombo->currentText(), values, failure)) {
    case TToolsPageModel::TShortcutChoice::Unchanged: break;
    case TToolsPageModel::TShortcutChoice::Taken:
        ShortcutCombo->setCurrentIndex(ShortcutCombo->findText(Tools->LastShortcut));
        ShowMessageDlg(QStringLiteral("This Shortcut has already been taken."), mtError, mbOK);
        break;
    case TToolsPageModel::TShortcutChoice::Accepted:
        ShowPageMessage(failure);
        UpdateBtn->setEnabled(false);
        break;
    }
}

void TSyntaxForm::newToolBtnClick()
{
    TToolForm dialog(this);
    dialog.profileNameEdit->clear();
    profileCombo->setCurrentIndex(-1);
    Tools->Choose(QString());
    ShowToolControls({});
    if (dialog.exec() == QDialog::Accepted && !dialog.profileNameEdit->text().trimmed().isEmpty()) {
        const TPageResult refusal = Tools->NewTool(dialog.profileNameEdit->text());
        ShowPageMessage(refusal);
        profileCombo->clear();
        profileCombo->addItems(Tools->ToolNames);
        if (!refusal) {
            EnableToolFields(true);
            profileCombo->setCurrentIndex(Tools->ToolNames.indexOf(Tools->Current));
            ShowToolControls(Tools->Choose(Tools->Current));
        }
    }
    if (!Tools->ToolNames.isEmpty()) {
        UpdateBtn->setEnabled(false);
        deleteToolBtn->setEnabled(!Tools->Current.isEmpty());
    }
    EnableToolFields(!Tools->Current.isEmpty());
}

void TSyntaxForm::deleteToolBtnClick()
{
    if (!Tools || Tools->Current.isEmpty())
        return;
    if (ShowMessageDlg(QStringLiteral("Are you sure you want to delete the current tool?"), mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    ShowPageMessage(Tools->DeleteCurrent());
    profileCombo->clear();
    profileCombo->addItems(Tools->ToolNames);
    profileCombo->setCurrentIndex(-1);
    Tools->Choose(QString());
    ShowToolControls({});
    EnableToolFields(false);
    UpdateBtn->setEnabled(false);
    deleteToolBtn->setEnabled(false);
}

// ---------------------------------------------------------------- Editor Styling

void TSyntaxForm::BuildStylingPage()
{
    QWidget* page = MoreColorTab;
    const auto picker = [&](QWidget* parent, int tag, const char* name, int x, int y) {
        TColorPicker* p = Named(NewPicker(parent, tag, QString(), QStringLiteral("Default")), name);
        p->setGeometry(x, y, 56, 22);
        StylingPickers[tag] = p;
        connect(p, &TColorPicker::ColorChanged, this, [this] {
            if (!m_model->Loading && !m_filling)
                m_model->PendingChanges = true;
        });
        return p;
    };
    auto* highlight = new QGroupBox(QStringLiteral("HighLight: (Ctrl + H)"), page);
    highlight->setGeometry(8, 4, 250, 76);
    Label(QStringLiteral("Highlight (Foreground)"), highlight, 8, 22, 150);
    picker(highlight, 2, "HighLightFGPanel", 180, 20);
    Label(QStringLiteral("Highlight (Background)"), highlight, 8, 48, 150);
    picker(highlight, 3, "HighLightBGPanel", 180, 46);

    auto* other = new QGroupBox(QStringLiteral("Other Colorings:"), page);
    other->setGeometry(8, 84, 250, 156);
    const struct
    {
        const char* Label;
        int Tag;
        const char* Name;
    } rows[] = {{"Selected Line Color", 7, "MarkerColorPanel"},
                {"Spell Check Color", 8, "SpellCheckColorPanel"},
                {"Memo Color", 6, "MemoColorPanel"},
                {"Gutter Color", 4, "GutterColorPanel"},
                {"Gutter Text Color", 5, "GutterTextColorPanel"}};
    for (int i = 0; i < 5; ++i) {
        Label(QString::fromLatin1(rows[i].Label), other, 8, 22 + 26 * i, 150);
        picker(other, rows[i].Tag, rows[i].Name, 180, 20 + 26 * i);
    }

    const auto fontGroup = [&](const QString& caption, int y, const char* box, const char* size, const char* color, int tag,
                               TFontBox*& fontBox, TFontSizeBox*& sizeBox) {
        auto* group = new QGroupBox(caption, page);
        group->setGeometry(264, y, 252, 76);
        Label(QStringLiteral("Font:"), group, 8, 22, 40);
        fontBox = Named(new TFontBox(group), box);
        fontBox->setGeometry(50, 20, 194, 22);
        Label(QStringLiteral("Size:"), group, 8, 48, 40);
        sizeBox = Named(new TFontSizeBox(group), size);
        sizeBox->setGeometry(50, 46, 56, 22);
        fontBox->Couple(sizeBox);
        Label(QStringLiteral("Color:"), group, 126, 48, 40);
        picker(group, tag, color, 170, 46);
        for (QComboBox* combo : std::initializer_list<QComboBox*>{fontBox, sizeBox})
            connect(combo, &QComboBox::editTextChanged, this, [this] {
                if (!m_model->Loading && !m_filling)
                    m_model->PendingChanges = true;
            });
    };
    fontGroup(QStringLiteral("Default Font: "), 4, "FontBox", "FontSizeBox", "MainFontColorPanel", 9, FontBox, FontSizeBox);
    fontGroup(QStringLiteral("Default Split-Memo Font: "), 84, "SplitFontBox", "SplitFontSizeBox", "SplitFontColorPanel", 10,
              SplitFontBox, SplitFontSizeBox);
    fontGroup(QStringLiteral("Alternative Font: (Ctrl + D)"), 164, "AltFontBox", "AltFontSizeBox", "AltFontColorPanel", 11,
              AltFontBox, AltFontSizeBox);

    OverwriteSyntaxSettingsBox->setText(QStringLiteral("Use non-Global Color Settings*"));
    OverwriteSyntaxSettingsBox->setToolTip(
        QStringLiteral("When not using Global Colors, \r\neach Document Class can have its own style for the shown features."));
    OverwriteSyntaxSettingsBox->setGeometry(8, 250, 300, 20);
    auto* note = Label(QStringLiteral("* When using the non-Global setting for the Editor Styling,\r\n    the above styling will be "
                                      "relevant only for this Syntax Class!"),
                       page, 8, 276, 505, 36);
    note->setWordWrap(true);
    connect(OverwriteSyntaxSettingsBox, &QCheckBox::toggled, this, [this] {
        if (!m_model->Loading && !m_filling)
            m_model->PendingChanges = true;
    });
}

void TSyntaxForm::LoadStylingPage()
{
    if (!m_model->EditDoc)
        return;
    const bool filling = m_filling;
    m_filling = true;
    TStylingValues values = LoadStyling(*m_model->EditDoc);
    for (auto it = StylingPickers.begin(); it != StylingPickers.end(); ++it)
        it.value()->SetColor(StylingColor(values, it.key()));
    const auto showFont = [](const TStylingFont& font, TFontBox* box, TFontSizeBox* size) {
        box->SetFontName(font.Name);
        size->SetSize(font.Size);
    };
    showFont(values.DefaultFont, FontBox, FontSizeBox);
    showFont(values.SplitFont, SplitFontBox, SplitFontSizeBox);
    showFont(values.AltFont, AltFontBox, AltFontSizeBox);
    m_filling = filling;
}

void TSyntaxForm::StoreStylingPage(TXMLSyntaxDoc& doc)
{
    TStylingValues values = LoadStyling(doc);
    for (auto it = StylingPickers.begin(); it != StylingPickers.end(); ++it)
        StylingColor(values, it.key()) = it.value()->Color();
    const auto readFont = [](TStylingFont& font, TFontBox* box, TFontSizeBox* size) {
        font.Name = box->FontName();
        if (size->Size() > 0)
            font.Size = size->Size();
    };
    readFont(values.DefaultFont, FontBox, FontSizeBox);
    readFont(values.SplitFont, SplitFontBox, SplitFontSizeBox);
    readFont(values.AltFont, AltFontBox, AltFontSizeBox);
    StoreStyling(doc, values);
}

// ---------------------------------------------------------------- Filling at a showing

void TSyntaxForm::FillPages()
{
    TSyntaxEditModel& model = *m_model;
    const bool filling = m_filling;
    m_filling = true;
    {
        const QSignalBlocker blockSub(SubHighlightCombo);
        FillDelimiterCombo(model.DelimiterText);
        const QSignalBlocker a(CollapseEnabledBox), b(URLHighlighterActive), c(RegularExCB), d(NumHighlightingCB),
            e(DefaultHighlightLevelCombo);
        CollapseEnabledBox->setChecked(model.CodeFoldingTick);
        URLHighlighterActive->setChecked(model.URLHighlightingTick);
        RegularExCB->setChecked(model.RegularExpressionsTick);
        NumHighlightingCB->setChecked(model.NumberHighlightingTick);
        DefaultHighlightLevelCombo->setCurrentIndex(model.HighlightLevelIndex);
        FillSubHighlighter();
    }
    LoadStylingPage();
    m_filling = filling;
    {
        const QSignalBlocker block(XMLSyntaxPageControl);
        XMLSyntaxPageControl->setCurrentWidget(KeywordPage);
    }
    XMLSyntaxPageControlChange();
}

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
#include <QHBoxLayout>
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
#include <QVBoxLayout>

namespace {

QLabel* PageLabel(const QString& text, QWidget* parent)
{
    return new QLabel(text, parent);
}

QPushButton* PageButton(const QString& text, QWidget* parent, const char* name, const QString& hint = QString())
{
    auto* button = Named(new QPushButton(text, parent), name);
    if (!hint.isEmpty())
        button->setToolTip(hint);
    return button;
}

// A "..." button beside a file box: as narrow as its caption.
QPushButton* BrowseButton(QWidget* parent, const char* name)
{
    QPushButton* button = PageButton(QStringLiteral("..."), parent, name);
    // The style's margin counts once for each side, plus 8 pixels to spare: a caption 12 wide with
    // a margin of 6 gives 12 + 12 + 8 = 32.
    const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(button->text()) + 2 * margin + 8);
    return button;
}

// A file box in its rounded frame, with its "..." button.
QWidget* FileBox(TRoundedFrame* frame, QLineEdit* edit, QPushButton* button)
{
    // The edit box is made before the page is built and is just moved into the frame here. It
    // takes the spare width; the button keeps its fixed one.
    edit->setParent(frame);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(4, 3, 4, 3);
    row->setSpacing(4);
    row->addWidget(edit, 1);
    row->addWidget(button);
    return frame;
}

// A colour picker as wide as a few characters, so its swatch shows.
void PickerWidth(QWidget* picker)
{
    picker->setMinimumWidth(picker->fontMetrics().averageCharWidth() * 8);
}

// Lays the widgets side by side in a layout that has no owner yet, so the caller must add it to
// another layout. With stretch the widgets stay together at the left; without it they share the
// whole width, and some callers then give the first one the spare room through setStretch.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, bool stretch = true)
{
    auto* row = new QHBoxLayout;
    for (QWidget* widget : widgets)
        row->addWidget(widget);
    if (stretch)
        row->addStretch(1);
    return row;
}

// The tabs of a page control all show: the form grows to them instead of
// scrolling them.
void ShowAllTabs(QTabWidget* tabs)
{
    tabs->setUsesScrollButtons(false);
    tabs->setElideMode(Qt::ElideNone);
}

// A flat list for pairs of texts. Editing in place is off because the rows are changed through
// dialogs, which write the document; the list is refilled from it afterwards.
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
    // The palette is changed on a copy and set again as a whole. A foreground that converts to no
    // valid colour falls back to black, so the rows stay readable.
    QPalette palette = list->palette();
    const QColor text = ColorToQColor(fg);
    palette.setColor(QPalette::Text, text.isValid() ? text : QColor(Qt::black));
    const QColor base = ColorToQColor(bg);
    palette.setColor(QPalette::Base, bg == SyntaxNoColor || !base.isValid() ? QColor(Qt::white) : base);
    list->setPalette(palette);
}

// A disabled list gets a grey base. Enabling puts the style's standard base back, so a background
// set by ColorList would be lost; here it serves the sub-highlighter's list, which ColorList does
// not colour.
void EnableList(QTreeWidget* list, bool enabled)
{
    list->setEnabled(enabled);
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, enabled ? list->style()->standardPalette().color(QPalette::Base) : QColor(0xD8, 0xD8, 0xD8));
    list->setPalette(palette);
}

} // namespace

// The tag says what a picker stands for and selects its default colour. In this form 2 to 11
// belong to the styling page, 12 and 13 to the section, 14 and 15 to the sub-highlighter, 16 and
// 17 to the Misc. styles. A new picker needs a tag of its own, since StylingPickers is keyed by
// it.
TColorPicker* TSyntaxForm::NewPicker(QWidget* parent, int tag, const QString& hint, const QString& defaultCaption)
{
    auto* picker = new TColorPicker(parent);
    PickerWidth(picker);
    picker->Tag = tag;
    picker->setToolTip(hint);
    picker->SetDefaultChoice(defaultCaption, StylingDefaultColor(tag));
    connect(picker, &TColorPicker::DefaultSelected, this, [this, picker] { HighLightFGPanelDefaultSelect(picker); });
    return picker;
}

void TSyntaxForm::ShowPageMessage(const TPageResult& message)
{
    // An empty result means there is nothing to report, so callers pass their results on without
    // testing them first.
    if (message)
        ShowMessageDlg(message->Text, message->Type, mbOK);
}

// ---------------------------------------------------------------- Syntax Configuration

void TSyntaxForm::BuildConfigPage()
{
    // Several widgets placed below, such as ItemGroupBox, SyntaxFileEdit and the flag boxes, are
    // not made here, and neither is m_sectionTimer. They must exist before this runs; the code
    // only gives them a parent, a place and their connections.
    ShowAllTabs(SyntaxPageControl);
    auto* page = new QHBoxLayout(XMLSyntaxPage);
    auto* left = new QVBoxLayout;
    page->addLayout(left, 3);
    auto* right = new QVBoxLayout;
    page->addLayout(right, 2);

    XMLSyntaxPageControl = Named(new QTabWidget(XMLSyntaxPage), "XMLSyntaxPageControl");
    ShowAllTabs(XMLSyntaxPageControl);
    left->addWidget(XMLSyntaxPageControl, 1);
    KeywordPage = Named(new QWidget, "KeywordPage");
    StartStopPage = Named(new QWidget, "StartStopPage");
    MiscTabSheet = Named(new QWidget, "MiscTabSheet");
    XMLSyntaxPageControl->addTab(KeywordPage, QStringLiteral(" Keywords  "));
    XMLSyntaxPageControl->addTab(StartStopPage, QStringLiteral(" Start-Stop Keys  "));
    XMLSyntaxPageControl->addTab(MiscTabSheet, QStringLiteral(" Misc.  "));
    // The section panel goes to whichever of the two pages shows.
    for (QWidget* sectionPage : {KeywordPage, StartStopPage})
        (new QVBoxLayout(sectionPage))->setContentsMargins(2, 2, 2, 2);

    // One panel serves both the Keywords and the Start-Stop page. It begins on the first, and
    // XMLSyntaxPageControlChange moves it when the other one is shown.
    XMLSyntaxPanel = Named(new QWidget(KeywordPage), "XMLSyntaxPanel");
    KeywordPage->layout()->addWidget(XMLSyntaxPanel);
    auto* panel = new QHBoxLayout(XMLSyntaxPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    SectionGroupBox = Named(new QGroupBox(QStringLiteral(" Section: "), XMLSyntaxPanel), "SectionGroupBox");
    panel->addWidget(SectionGroupBox);
    auto* section = new QVBoxLayout(SectionGroupBox);
    AddSectionBtn = PageButton(QStringLiteral("Add"), SectionGroupBox, "AddSectionBtn", QStringLiteral("Add Section"));
    DeleteSectionBtn =
        PageButton(QStringLiteral("Delete"), SectionGroupBox, "DeleteSectionBtn", QStringLiteral("Delete Section"));
    section->addLayout(Row({AddSectionBtn, DeleteSectionBtn}, false));
    FGColorBtn = Named(NewPicker(SectionGroupBox, 12, QStringLiteral("Foreground Color"), QStringLiteral("None")), "FGColorBtn");
    BGColorBtn = Named(NewPicker(SectionGroupBox, 13, QStringLiteral("Background Color"), QStringLiteral("None")), "BGColorBtn");
    section->addLayout(Row({FGColorBtn, BGColorBtn}, false));
    SyntaxBtnLB = Named(new QScrollArea(SectionGroupBox), "SyntaxBtnLB");
    SyntaxBtnLB->setWidgetResizable(true);
    auto* holder = new QWidget;
    auto* buttons = new QVBoxLayout(holder);
    buttons->setContentsMargins(3, 3, 3, 3);
    buttons->setSpacing(4);
    buttons->addStretch(1);
    // The scroll area takes ownership of the holder. The holder's layout is set before this call
    // because a layout added later would leave the contents unseen.
    SyntaxBtnLB->setWidget(holder);
    section->addWidget(SyntaxBtnLB, 1);
    // Keeps one section button pressed at a time. The group belongs to the form and outlives the
    // buttons, which drop out of it when BuildSectionButtons deletes them.
    m_sectionGroup = new QButtonGroup(this);
    m_sectionGroup->setExclusive(true);

    ItemGroupBox->setParent(XMLSyntaxPanel);
    panel->addWidget(ItemGroupBox, 1);
    auto* items = new QVBoxLayout(ItemGroupBox);
    StartStopListBox = TwoColumnList(ItemGroupBox, "StartStopListBox");
    items->addWidget(StartStopListBox, 1);
    StartStopListBox->setToolTip(QStringLiteral("Double Click the Item you want to edit"));
    // Turns a right click into the customContextMenuRequested signal, which is used below to
    // select the row under the mouse.
    StartStopListBox->setContextMenuPolicy(Qt::CustomContextMenu);
    AddXMLTextBtn = PageButton(QStringLiteral("Add"), ItemGroupBox, "AddXMLTextBtn", QStringLiteral("Add Items"));
    DeleteXMLTextBtn = PageButton(QStringLiteral("Delete"), ItemGroupBox, "DeleteXMLTextBtn", QStringLiteral("Delete Items"));
    items->addLayout(Row({AddXMLTextBtn, DeleteXMLTextBtn}, false));

    // The class's syntax file, under the section pages.
    auto* fileFrame = Named(new TRoundedFrame(XMLSyntaxPage), "SyntaxFilePanel");
    BrowseFolderBtn = BrowseButton(fileFrame, "BrowseFolderBtn");
    left->addWidget(FileBox(fileFrame, SyntaxFileEdit, BrowseFolderBtn));

    // The right column: the flags, the delimiters, the sub-highlighter and the preview.
    auto* editorGB = Named(new QGroupBox(QStringLiteral(" Editor: "), XMLSyntaxPage), "EditorGB");
    right->addWidget(editorGB);
    auto* flags = new QGridLayout(editorGB);
    int row = 0;
    for (QCheckBox* box : {CollapseEnabledBox, URLHighlighterActive, RegularExCB, NumHighlightingCB}) {
        box->setParent(editorGB);
        flags->addWidget(box, row++, 0, 1, 2);
    }
    NumHighlightingCB->setText(QStringLiteral("Num Highlighting"));
    flags->addWidget(PageLabel(QStringLiteral("Default HighLighting Level:"), editorGB), row, 0);
    DefaultHighlightLevelCombo->setParent(editorGB);
    flags->addWidget(DefaultHighlightLevelCombo, row, 1);

    auto* delimsGB = Named(new QGroupBox(QStringLiteral(" Editor Delimiters: "), XMLSyntaxPage), "DelimsGB");
    right->addWidget(delimsGB);
    DelimCombo = Named(new QComboBox(delimsGB), "DelimCombo");
    DelimCombo->setEditable(true);
    // Enter in the box must not add an entry by itself. A new delimiter comes in through
    // AddDelimBtnClick, which lets AddDelimiter judge it first and keeps the model in step.
    DelimCombo->setInsertPolicy(QComboBox::NoInsert);
    DelimCombo->lineEdit()->setMaxLength(4);
    DelimCombo->setMinimumContentsLength(4);
    DelimCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    AddDelimBtn = PageButton(QStringLiteral("Add"), delimsGB, "AddDelimBtn");
    DeleteDelimBtn = PageButton(QStringLiteral("Delete"), delimsGB, "DeleteDelimBtn");
    resetDimBtn = PageButton(QStringLiteral("Default"), delimsGB, "resetDimBtn");
    auto* delims = new QHBoxLayout(delimsGB);
    for (QWidget* widget : std::initializer_list<QWidget*>{DelimCombo, AddDelimBtn, DeleteDelimBtn, resetDimBtn})
        delims->addWidget(widget);

    auto* subGB = Named(new QGroupBox(QStringLiteral(" Sub-Highlighter "), XMLSyntaxPage), "SubHighlighterGB");
    right->addWidget(subGB);
    auto* sub = new QGridLayout(subGB);
    SubHighlightCombo = Named(new QComboBox(subGB), "SubHighlightCombo");
    sub->addWidget(SubHighlightCombo, 0, 0);
    SubFGColorSelector = Named(NewPicker(subGB, 14, QStringLiteral("Foreground Color"), QStringLiteral("None")), "SubFGColorSelector");
    sub->addWidget(SubFGColorSelector, 0, 1);
    SubBGColorSelector = Named(NewPicker(subGB, 15, QStringLiteral("Background Color"), QStringLiteral("None")), "SubBGColorSelector");
    sub->addWidget(SubBGColorSelector, 0, 2);
    SubhighlighterStartStopLB = TwoColumnList(subGB, "SubhighlighterStartStopLB");
    // A few rows: the start-stop keys of one sub-highlighter.
    SubhighlighterStartStopLB->setFixedHeight(SubhighlighterStartStopLB->fontMetrics().height() * 3 + 8);
    sub->addWidget(SubhighlighterStartStopLB, 1, 0, 1, 2);
    EditSubHighlighterBtn = PageButton(QStringLiteral("Edit"), subGB, "EditSubHighlighterBtn");
    sub->addWidget(EditSubHighlighterBtn, 1, 2, Qt::AlignTop);
    sub->setColumnStretch(0, 1);

    right->addWidget(PageLabel(QStringLiteral("Try it out:"), XMLSyntaxPage));
    // The editor itself is made with the form's other editors.
    m_previewColumn = right;

    BuildMiscPage();

    connect(AddSectionBtn, &QPushButton::clicked, this, [this] { Guarded("AddSectionBtnClick", [this] { AddSectionBtnClick(); }); });
    connect(DeleteSectionBtn, &QPushButton::clicked, this, [this] { Guarded("DeleteSectionBtnClick", [this] { DeleteSectionBtnClick(); }); });
    // The picker is captured by value: the loop variable is gone by the time the signal arrives,
    // and the handler needs the pointer to tell foreground from background.
    for (TColorPicker* picker : {FGColorBtn, BGColorBtn})
        connect(picker, &TColorPicker::ColorChanged, this,
                [this, picker] { Guarded("HighLightFGPanelChange", [&] { HighLightFGPanelChange(picker); }); });
    connect(StartStopListBox, &QTreeWidget::itemSelectionChanged, this,
            [this] { Guarded("StartStopListBoxClick", [this] { StartStopListBoxClick(); }); });
    // The first press of a double click has already selected the row, so the model holds kind 3 or
    // 6 with the right CurrentRow when the handler runs.
    connect(StartStopListBox, &QTreeWidget::itemDoubleClicked, this,
            [this] { Guarded("StartStopListBoxDblClick", [this] { StartStopListBoxDblClick(); }); });
    connect(StartStopListBox, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        Guarded("StartStopListBoxContextPopup", [&] {
            // For a scrolling widget the point comes in viewport coordinates, which is what itemAt
            // expects. Below the last row there is no item and the click does nothing.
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
    // A started timer fires once, so one press on a button's arrow opens the section dialog once.
    m_sectionTimer->setSingleShot(true);
    connect(m_sectionTimer, &QTimer::timeout, this, [this] { Guarded("EditSectionTimer", [this] { EditSectionTimer(); }); });
    for (QCheckBox* box : {tabsBox, returnsBox, spacesBox})
        connect(box, &QCheckBox::clicked, this, [this] { spacesBoxMouseUp(); });
    // clicked follows the user alone; setChecked in FillPages does not send it. FillSubHighlighter
    // sets the dependent controls for that case.
    connect(RegularExCB, &QCheckBox::clicked, this, [this] { Guarded("RegularExCBClick", [this] { RegularExCBClick(); }); });
    connect(AddDelimBtn, &QPushButton::clicked, this, [this] { Guarded("AddDelimBtnClick", [this] { AddDelimBtnClick(); }); });
    connect(DeleteDelimBtn, &QPushButton::clicked, this, [this] { Guarded("DeleteDelimBtnClick", [this] { DeleteDelimBtnClick(); }); });
    connect(resetDimBtn, &QPushButton::clicked, this, [this] { Guarded("resetDimBtnClick", [this] { resetDimBtnClick(); }); });
    // activated is sent for a choice by the user and not for setCurrentIndex, so filling the combo
    // does not write a name into the document.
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
    // The old buttons are deleted at once, so this must not run inside a signal of one of them.
    // The path from a button's arrow goes through m_sectionTimer for that reason.
    qDeleteAll(SectionButtons);
    SectionButtons.clear();
    // Positions count within the list just cleared, so the old selection means nothing now.
    // SelectSectionButton sets it again further down.
    m_selectedButton = -1;
    HTMLBevel->setVisible(m_model->HTMLMode);
    TSyntaxEditModel& model = *m_model;
    // The Misc. page shows no section buttons. Without a document there is nothing to list either,
    // and the old buttons are already gone.
    if (!model.EditDoc || XMLSyntaxPageControl->currentWidget() == MiscTabSheet)
        return;
    const bool keywordsPage = XMLSyntaxPageControl->currentWidget() == KeywordPage;
    const QList<TSectionButtonInfo> infos = SectionButtonList(*model.EditDoc, keywordsPage);
    QWidget* holder = SyntaxBtnLB->widget();
    // The cast holds because BuildConfigPage gives the holder a QVBoxLayout whose last item is the
    // stretch; inserting at count() - 1 depends on that item too.
    auto* column = static_cast<QVBoxLayout*>(holder->layout());
    for (int i = 0; i < infos.size(); ++i) {
        auto* button = new TSplitButton(infos[i].Caption, holder);
        // Above the stretch that keeps the buttons at the top.
        column->insertWidget(column->count() - 1, button);
        // The button itself carries its section: the position within its kind as the tooltip and
        // the kind as a property. SelectSectionButton reads both back, so a friendlier tooltip
        // would break the selection. The caption cannot serve, since section names may repeat.
        button->setObjectName(QStringLiteral("XMLSyntaxBtn") + QString::number(i));
        button->setToolTip(QString::number(infos[i].Index));
        button->setProperty("Kind", infos[i].Kind);
        button->setCheckable(true);
        button->show();
        m_sectionGroup->addButton(button);
        // The captured i is the place in SectionButtons, not the section's index in the document.
        // The two can differ, as the list may hold buttons of more than one kind.
        connect(button, &QPushButton::clicked, this, [this, i] { Guarded("SelectSectionButton", [&] { SelectSectionButton(i); }); });
        connect(button, &TSplitButton::ArrowClicked, this,
                [this, i] { Guarded("SectionButtonDropDown", [&] { SectionButtonDropDown(i); }); });
        SectionButtons << button;
    }

    if (keywordsPage) {
        const bool any = !infos.isEmpty();
        if (!any) {
            // Emptying the memo would otherwise reach KeywordListChange as if the user had deleted
            // the keywords.
            const bool filling = m_filling;
            m_filling = true;
            KeywordMemo->SetText(QString());
            m_filling = filling;
        }
        for (QWidget* widget : std::initializer_list<QWidget*>{DeleteSectionBtn, FGColorBtn, BGColorBtn, KeywordMemo})
            widget->setEnabled(any);
    } else {
        // The HTML button can stand on this page without a start-stop section beside it. Then
        // infos has one entry and items can be added, but there is no section to delete, so the
        // Delete button goes by the document's count.
        const bool anyStartStop = model.EditDoc->StartStopKeys().Count() > 0;
        const bool any = !infos.isEmpty();
        DeleteSectionBtn->setEnabled(anyStartStop);
        for (QWidget* widget : std::initializer_list<QWidget*>{AddXMLTextBtn, FGColorBtn, BGColorBtn, StartStopListBox})
            widget->setEnabled(any);
    }
    // A disabled picker shows no colour; it would otherwise keep that of a section which is no
    // longer there.
    for (TColorPicker* picker : {FGColorBtn, BGColorBtn})
        if (!picker->isEnabled())
            picker->SetColor(SyntaxNoColor);

    // The first button is selected right away, so the model's selection and the controls agree
    // after a rebuild. With no button at all, kind 0 and index -1 tell the model that nothing is
    // selected.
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
    // Callers may pass a position from before a rebuild, or -1. One that no longer exists is
    // ignored, and the selection made by BuildSectionButtons stays.
    if (position < 0 || position >= SectionButtons.size())
        return;
    TSplitButton* button = SectionButtons[position];
    if (FocusEdit->isEnabled())
        FocusEdit->setFocus();
    // setChecked sends no clicked signal, so selecting from code does not come back here through
    // the button's own connection.
    button->setChecked(true);
    m_selectedButton = position;
    ItemGroupBox->setTitle(QStringLiteral(" ") + button->text() + QStringLiteral(":  "));
    ShowSection(button->property("Kind").toInt(), button->toolTip().toInt());
}

void TSyntaxForm::ShowSection(int kind, int index)
{
    TSyntaxEditModel& model = *m_model;
    // The old value is put back at the end instead of false, so that a fill running inside another
    // one does not end the outer one early. The other fills in this form follow the same pattern.
    const bool filling = m_filling;
    m_filling = true;
    model.SelectSection(kind, index);
    // The HTML element list (kind 5) is part of the class and not a section that can be deleted.
    // Kind 0 means that nothing is selected.
    DeleteSectionBtn->setEnabled(kind != 5 && model.CurrentKind != 0);
    if (model.CurrentKind == 1) {
        KeywordMemo->SetText(model.KeywordText());
    } else if (kind == 2 || kind == 5) {
        // Filling the list anew leaves no row selected, so there is no item to delete until
        // StartStopListBoxClick reports one.
        DeleteXMLTextBtn->setEnabled(false);
        ShowSectionRows();
    }
    ShowSectionColors();
    m_filling = filling;
}

void TSyntaxForm::ShowSectionRows()
{
    // Without the blocker, clearing the list could send itemSelectionChanged, and
    // StartStopListBoxClick would then change the model's row in the middle of the fill.
    const QSignalBlocker block(StartStopListBox);
    StartStopListBox->clear();
    for (const auto& [start, stop] : m_model->SectionRows())
        StartStopListBox->addTopLevelItem(new QTreeWidgetItem({start, stop}));
}

void TSyntaxForm::ShowSectionColors()
{
    const std::optional<TXMLColor> color = m_model->SectionColor();
    // No selected section means no colours; the pickers and the list keep what they show.
    if (!color)
        return;
    // A colour that cannot be read counts as SyntaxNoColor, so one bad entry does not stop the
    // section from being shown.
    const int fg = ReadOr([&] { return color->FGColor(); }, SyntaxNoColor);
    const int bg = ReadOr([&] { return color->BGColor(); }, SyntaxNoColor);
    FGColorBtn->SetColor(fg);
    BGColorBtn->SetColor(bg);
    ColorList(StartStopListBox, fg, bg);
}

void TSyntaxForm::SectionButtonDropDown(int position)
{
    // Selecting first makes the model's CurrentSectionIndex point at this button's section, which
    // EditSectionTimer then hands to the dialog.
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
    // Kept aside because the rebuild after the dialog selects the first button and overwrites
    // m_selectedButton.
    const int position = m_selectedButton;
    // The dialog edits a whole section, so a selected row counts as the list it belongs to: kind 3
    // becomes 2 and kind 6 becomes 5, while 1, 2 and 5 stay as they are.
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
    // Text that the form puts into the memo itself, when a section is shown or the pages are
    // loaded, is not an edit and must not raise PendingChanges.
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
    // The page in front decides what is added: a keyword section on the Keywords page, a
    // start-stop section otherwise.
    const int kind = XMLSyntaxPageControl->currentWidget() == KeywordPage ? 1 : 2;
    if (!ShowAddSectionDialog(kind, *model.EditDoc))
        return;
    model.PendingChanges = true;
    BuildSectionButtons();
    // The new section is the last of its kind; on the start-stop sub-page the
    // HTML button may follow it.
    int last = int(SectionButtons.size()) - 1;
    // With buttons of kinds 2, 2 and 5 and kind 2 wanted, last goes from 2 to 1. An empty list
    // starts at -1, skips the loop and is ignored by SelectSectionButton.
    while (last > 0 && SectionButtons[last]->property("Kind").toInt() != kind)
        --last;
    SelectSectionButton(last);
    RePaintLocalMemos();
    KeywordMemo->setFocus();
}

void TSyntaxForm::DeleteSectionBtnClick()
{
    TSyntaxEditModel& model = *m_model;
    // Kind 3 is let through because a selected start-stop row still lies in a section that can be
    // deleted. The HTML kinds 5 and 6 and kind 0 are not.
    if (model.CurrentKind != 1 && model.CurrentKind != 2 && model.CurrentKind != 3)
        return;
    if (ShowMessageDlg(QStringLiteral("Are you sure you want to Delete ") + model.SectionName() + QStringLiteral("?"),
                       mtConfirmation, mbYes | mbNo, 0, QString(), mbNo) != mrYes)
        return;
    if (!model.DeleteSection())
        return;
    BuildSectionButtons();
    // The rebuild has selected the first button; after a deletion the last one is chosen instead.
    if (!SectionButtons.isEmpty())
        SelectSectionButton(int(SectionButtons.size()) - 1);
    RePaintLocalMemos();
}

void TSyntaxForm::StartStopListBoxClick()
{
    const QList<QTreeWidgetItem*> selected = StartStopListBox->selectedItems();
    // A cleared selection gives -1, which tells the model that no row is selected any more.
    const int row = selected.isEmpty() ? -1 : StartStopListBox->indexOfTopLevelItem(selected.first());
    m_model->SelectRow(row);
    // The row number alone is not enough: the model must also have taken it, which shows as kind 3
    // for a start-stop key or 6 for an HTML element.
    DeleteXMLTextBtn->setEnabled(row >= 0 && (m_model->CurrentKind == 3 || m_model->CurrentKind == 6));
}

void TSyntaxForm::StartStopListBoxDblClick()
{
    TSyntaxEditModel& model = *m_model;
    if (!model.EditDoc)
        return;
    bool changed = false;
    // Without a selected row the kind is 2 or 5, no dialog opens and changed stays false.
    if (model.CurrentKind == 3)
        changed = ShowStartStopDialog(model.CurrentRow, model.EditDoc->StartStopKeys().Item(model.CurrentSectionIndex), false);
    else if (model.CurrentKind == 6)
        changed = ShowHTMLElementDialog(model.CurrentRow, model.EditDoc->HTML_Elements(), *model.EditDoc, false);
    if (!changed)
        return;
    model.PendingChanges = true;
    // ShowSection refills the rows for kinds 2 and 5, not for 3 and 6, so the row kind is turned
    // back into its list's kind. The row selection is lost with the refill.
    ShowSection(model.CurrentKind == 3 ? 2 : 5, model.CurrentSectionIndex);
    RePaintLocalMemos();
    // Focus goes back to the section's button, provided that the remembered position still lies
    // within the list.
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
        // The count is the position just past the last row: with rows 0 to 2 the new one gets 3.
        // The last argument tells the dialog that a row is being added, where
        // StartStopListBoxDblClick passes false.
        changed = ShowStartStopDialog(section.StartStopItems().Count(), section, true);
        kind = 2;
    } else if (model.CurrentKind == 5 || model.CurrentKind == 6) {
        changed = ShowHTMLElementDialog(model.EditDoc->HTML_Elements().Entries().Count(), model.EditDoc->HTML_Elements(),
                                        *model.EditDoc, true);
        // kind is set to the list's kind and not the row's, so that ShowSection fills the rows
        // again with the new one among them.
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
    // False means that no row was deleted, so PendingChanges stays as it is and nothing is drawn
    // again.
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
    // Changes that come from ShowSection putting a section's colours into the pickers are left out
    // through m_filling; otherwise showing a section would write to it.
    if (SyntaxPageControl->currentWidget() != XMLSyntaxPage || m_filling)
        return;
    // One handler serves both pickers: the one that is not FGColorBtn is the background. The
    // colours are then read back from the model, so the list shows what was stored.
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
    // The shared panel holds the controls of both pages, so those of the page that is not in front
    // are hidden. On the Misc. page both sets are hidden.
    StartStopListBox->setVisible(page == StartStopPage);
    AddXMLTextBtn->setVisible(page == StartStopPage);
    DeleteXMLTextBtn->setVisible(page == StartStopPage);
    // The page can change before the form's editors are made, and KeywordMemo is still null then.
    if (KeywordMemo)
        KeywordMemo->setVisible(keywords);
    // Misc. has its own controls and does not take the shared panel, which stays with the page
    // that had it last.
    if (page == MiscTabSheet) {
        WhitespacePanel->setVisible(false);
        ShowMiscPage();
        return;
    }
    // The panel is taken out of the old page's layout before the new one gets it, since a widget
    // belongs to one layout at a time. Adding it gives it a new parent, which can leave it hidden;
    // hence the show() that follows.
    if (XMLSyntaxPanel->parentWidget() != page) {
        XMLSyntaxPanel->parentWidget()->layout()->removeWidget(XMLSyntaxPanel);
        page->layout()->addWidget(XMLSyntaxPanel);
    }
    XMLSyntaxPanel->show();
    BuildSectionButtons();
    // The whitespace boxes act on the keyword editor, so they show when both the inner Keywords
    // page and the outer Syntax Configuration page are in front.
    WhitespacePanel->setVisible(keywords && SyntaxPageControl->currentWidget() == XMLSyntaxPage);
}

void TSyntaxForm::spacesBoxMouseUp()
{
    if (!KeywordMemo)
        return;
    // The set is built from nothing on each call, so unticking a box takes its marks away without
    // a separate step.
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
    auto* page = new QHBoxLayout(MiscTabSheet);
    auto* styles = new QVBoxLayout;
    styles->setSpacing(4);
    page->addLayout(styles);
    m_miscGroup = new QButtonGroup(this);
    m_miscGroup->setExclusive(true);
    // Listed in tag order: the place here is the tag, which also picks the caption and tells
    // LoadMiscStyle and StoreMiscStyle which style is meant. Inserting a name in the middle would
    // shift the tags after it, and the HTML buttons count on from 7.
    const char* const names[7] = {"SelectedTextBtn", "NumbersBtn",     "URLLinkBtn",    "FTPLinkBtn",
                                   "EMailLinkBtn",    "OtherLinkBtn", "CodeFoldingBtn"};
    for (int tag = 0; tag < 7; ++tag) {
        QPushButton* button = PageButton(QString::fromLatin1(MiscButtonCaptions[tag]), MiscTabSheet, names[tag]);
        styles->addWidget(button);
        button->setCheckable(true);
        button->setProperty("Tag", tag);
        m_miscGroup->addButton(button);
        connect(button, &QPushButton::clicked, this, [this, button] { Guarded("MiscTabBtnClick", [&] { MiscTabBtnClick(button); }); });
        MiscButtons << button;
    }
    styles->addStretch(1);
    auto* look = new QVBoxLayout;
    page->addLayout(look, 1);
    MiscFGColorSelector = Named(NewPicker(MiscTabSheet, 16, QStringLiteral("Foreground Color"), QStringLiteral("None")),
                                "MiscFGColorSelector");
    MiscBGColorSelector = Named(NewPicker(MiscTabSheet, 17, QStringLiteral("Background Color"), QStringLiteral("None")),
                                "MiscBGColorSelector");
    look->addLayout(Row({MiscFGColorSelector, MiscBGColorSelector}));
    look->addWidget(PageLabel(QStringLiteral("Font Style"), MiscTabSheet));
    FontStyleSelector = Named(new TFontStyleSelector(MiscTabSheet), "FontStyleSelector");
    // The first four pictures belong to bold, italic, underline and the alternative font. A fifth,
    // if there is one, is the combined picture that FontStyleSelectorSelect makes, so it is left
    // out.
    FontStyleSelector->SetPictures(m_fontImages.mid(0, 4));
    look->addWidget(FontStyleSelector);
    HTMLBevel = Named(new QFrame(MiscTabSheet), "HTMLBevel");
    HTMLBevel->setFrameShape(QFrame::HLine);
    HTMLBevel->setFrameShadow(QFrame::Sunken);
    look->addWidget(HTMLBevel);
    // The HTML classes' colour items, in two columns.
    m_htmlButtons = new QGridLayout;
    m_htmlButtons->setSpacing(4);
    look->addLayout(m_htmlButtons);
    look->addStretch(1);
    for (TColorPicker* picker : {MiscFGColorSelector, MiscBGColorSelector})
        connect(picker, &TColorPicker::ColorChanged, this,
                [this] { Guarded("MiscFGColorSelectorChange", [this] { MiscFGColorSelectorChange(); }); });
    connect(FontStyleSelector, &TFontStyleSelector::ToolSelected, this,
            [this](int tool) { Guarded("FontStyleSelectorSelect", [&] { FontStyleSelectorSelect(tool); }); });
}

void TSyntaxForm::ClearMiscHTMLButtons()
{
    // The seven fixed buttons come first and stay. The HTML buttons behind them are taken from the
    // end, and CurrentMiscButton is cleared when it points at one of them, so it does not outlive
    // the button.
    while (MiscButtons.size() > 7) {
        QPushButton* button = MiscButtons.takeLast();
        if (button == CurrentMiscButton)
            CurrentMiscButton = nullptr;
        delete button;
    }
}

void TSyntaxForm::ShowMiscPage()
{
    // The HTML buttons are made anew for each showing of the page, because the classes they stand
    // for come from the document, and that may have been exchanged.
    ClearMiscHTMLButtons();
    TSyntaxEditModel& model = *m_model;
    HTMLBevel->setVisible(model.HTMLMode);
    if (model.HTMLMode && model.EditDoc) {
        const TXMLHTML_Coloring coloring = model.EditDoc->HTML_Coloring();
        const int count = coloring.Count();
        // Rounded up so that the first column takes the odd one: 5 classes give 3 rows, n = 2
        // lands in row 2 of column 0 and n = 3 in row 0 of column 1. With no classes the loop does
        // not run, so nothing is divided by 0.
        const int rows = (count + 1) / 2;
        for (int n = 0; n < count; ++n) {
            QPushButton* button = PageButton(ReadOr([&] { return coloring.Item(n).ItemName(); }, QString()), MiscTabSheet,
                                             "HTMLColorBtn");
            button->setObjectName(QStringLiteral("HTMLColorBtn") + QString::number(n));
            button->setCheckable(true);
            // Tags go on after the fixed ones, so class 0 has tag 7 and class 3 has tag 10.
            button->setProperty("Tag", 7 + n);
            // Down the first column, then down the second.
            m_htmlButtons->addWidget(button, n % rows, n / rows);
            button->show();
            m_miscGroup->addButton(button);
            connect(button, &QPushButton::clicked, this, [this, button] { Guarded("MiscTabBtnClick", [&] { MiscTabBtnClick(button); }); });
            MiscButtons << button;
        }
    }
    // Selecting the first fixed button gives CurrentMiscButton a value again after the HTML
    // buttons were cleared.
    MiscTabBtnClick(MiscButtons[0]);
}

void TSyntaxForm::MiscTabBtnClick(QPushButton* button)
{
    TSyntaxEditModel& model = *m_model;
    if (!model.EditDoc || !button)
        return;
    // While this is set, putting a style into the controls neither raises PendingChanges nor
    // stores the style back.
    MiscLoading = true;
    const int tag = button->property("Tag").toInt();
    CurrentMiscButton = button;
    button->setChecked(true);
    // When no style can be loaded for the tag, MiscStyle and the controls keep the values of the
    // button shown before.
    if (const std::optional<TMiscStyle> style = LoadMiscStyle(*model.EditDoc, tag, model.HTMLMode)) {
        MiscStyle = *style;
        MiscFGColorSelector->SetColor(style->FGColor);
        MiscBGColorSelector->SetColor(style->BGColor);
        FontStyleSelector->SetStyle(style->Bold, style->Italic, style->Underline, style->AltFont);
    }
    MiscBGColorSelector->setEnabled(MiscTagHasBackground(tag));
    FontStyleSelector->setEnabled(MiscTagHasFontStyle(tag));
    // The -1 stands for no tool: it brings the flags in MiscStyle and the combined picture up to
    // date with the style just shown, but stores nothing.
    if (FontStyleSelector->isEnabled())
        FontStyleSelectorSelect(-1);
    MiscLoading = false;
}

void TSyntaxForm::FontStyleSelectorSelect(int tool)
{
    // Loading a style comes through here as well and must not count as an edit.
    if (!MiscLoading)
        m_model->PendingChanges = true;
    // The four flags are read from the selector each time, not just the one that changed, so
    // MiscStyle always matches what the selector shows.
    MiscStyle.Bold = FontStyleSelector->IsSet(0);
    MiscStyle.Italic = FontStyleSelector->IsSet(1);
    MiscStyle.Underline = FontStyleSelector->IsSet(2);
    MiscStyle.AltFont = FontStyleSelector->IsSet(3);
    // Picture 4 is the combined style, made anew from the four.
    const QPixmap combined = FontStyleSelector->CombinedPicture();
    // Index 4 is replaced if it exists and appended otherwise, so the list does not grow with each
    // click.
    if (m_fontImages.size() > 4)
        m_fontImages[4] = combined;
    else
        m_fontImages << combined;
    // The colour handler stores the whole MiscStyle, so a font change is saved along with the
    // colours. Without a real tool there is nothing new to store.
    if (!MiscLoading && tool >= 0)
        MiscFGColorSelectorChange();
}

void TSyntaxForm::MiscFGColorSelectorChange()
{
    TSyntaxEditModel& model = *m_model;
    // Pickers changed while a style is being loaded, or before a button is chosen, have no place
    // to store their colour.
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
    // Regular expressions and a sub-highlighter exclude each other. The class combo opens as soon
    // as the box is unticked; the colours, the key list and Edit also need a class to be chosen.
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
    // An editable combo takes its first entry as its text when it is filled. The box is emptied so
    // that Add and Delete act on what the user enters.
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
    // Works on a copy of the entries. If the text is refused, the function returns before the
    // combo, the model or the preview has changed.
    if (!AddDelimiter(items, text))
        return;
    DelimCombo->addItem(text);
    TakeDelimiters(items);
}

void TSyntaxForm::DeleteDelimBtnClick()
{
    QStringList items = ComboItems(DelimCombo);
    const QString text = DelimCombo->currentText();
    // A quick test over the joined entries, where letter case does not count: entries "(" and ")"
    // join to "()", so the text "()" passes although it is no single entry. DeleteDelimiter then
    // decides whether something is removed.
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
    // Entries are joined without a separator: ".", "," and ";" become ".,;". The preview takes
    // them at once, while the document gets them in ApplySyntax, which PendingChanges makes sure
    // of.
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
    // Reads the ticked state of RegularExCB further down, so that box must be set before this
    // runs; FillPages keeps that order.
    const TXMLSubHighlighter sub = model.EditDoc->SubHighlighter();
    const QString name = ReadOr([&] { return sub.SyntaxName(); }, QString());
    const bool free = !RegularExCB->isChecked();
    SubHighlightCombo->clear();
    // The empty first entry stands for no sub-highlighter. A document without a name matches it in
    // the loop below and gets index 0.
    SubHighlightCombo->addItem(QString());
    SubHighlightCombo->addItems(model.ClassList);
    // Stays -1 when the document names a class that is not in ClassList. The combo then shows no
    // choice, but the name stays in the document until the user picks another.
    int chosen = -1;
    for (int i = 0; i < SubHighlightCombo->count(); ++i)
        if (SubHighlightCombo->itemText(i).compare(name, Qt::CaseInsensitive) == 0) {
            chosen = i;
            break;
        }
    SubHighlightCombo->setCurrentIndex(chosen);
    SubHighlightCombo->setEnabled(free);
    // Goes by the name in the document and not by the combo, so a class missing from the list can
    // still have its colours and keys edited.
    const bool enabled = !name.isEmpty() && free;
    for (QWidget* widget : std::initializer_list<QWidget*>{SubFGColorSelector, SubBGColorSelector, EditSubHighlighterBtn})
        widget->setEnabled(enabled);
    EnableList(SubhighlighterStartStopLB, enabled);
    SubhighlighterStartStopLB->clear();
    SubhighlighterStartStopLB->addTopLevelItem(new QTreeWidgetItem({sub.StartKey(), sub.StopKey()}));
    // Without a class the pickers show no colour, even if the document still holds one.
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
    // Picking the empty entry stores an empty name, which takes the sub-highlighter away. An index
    // of -1 leaves the stored name alone.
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
    // Under m_filling the pickers are being given the document's own colours, which are not to be
    // written back as an edit.
    if (!model.EditDoc || m_filling)
        return;
    model.PendingChanges = true;
    const TXMLColor color = model.EditDoc->SubHighlighter().Color();
    // Both colours are written whichever picker changed, so the document matches the two pickers
    // after a single change.
    color.SetFGColor(SubFGColorSelector->Color());
    color.SetBGColor(SubBGColorSelector->Color());
    RePaintLocalMemos();
}

void TSyntaxForm::EditSubHighlighterBtnClick()
{
    TSyntaxEditModel& model = *m_model;
    // A double click in the key list leads here too, so the button's state decides for both ways.
    // The dialog comes last in the condition and does not open unless the tests before it passed.
    if (!model.EditDoc || !EditSubHighlighterBtn->isEnabled() || !ShowSubHighlighterDialog(*model.EditDoc))
        return;
    const TXMLSubHighlighter sub = model.EditDoc->SubHighlighter();
    // The dialog has written to the document, so the keys and colours are read from there again
    // and not taken from the dialog.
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
    // Goes in as the file to start from and comes back as the choice. If it is unchanged, nothing
    // is loaded again and unapplied edits are kept.
    QString chosen = model.SyntaxFileName;
    if (!BrowseForFolder(this, chosen, QStringLiteral("Select Syntax file:"), model.DataPath + QStringLiteral("SyntaxDocs/"),
                         BrowseIncludeFiles))
        return;
    if (chosen == model.SyntaxFileName)
        return;
    // Switching replaces the working document, so edits that were not applied would go with it.
    // The question is skipped when there are none.
    if (model.HasUnappliedEdits() &&
        ShowMessageDlg(QStringLiteral("The changes to the current syntax definition have not been applied and will be "
                                      "lost.\r\nSwitch to the chosen file?"),
                       mtConfirmation, mbYes | mbNo, 0, QString(), mbNo) != mrYes)
        return;
    try {
        // The model loads the new file before it lets go of the old one. After an error the pages
        // still match the document, and the class's stored file name has not been touched.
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
    // Places the completion and template controls. The two combos and lists, the memos and the
    // file boxes that are not made here must exist already; the buttons start disabled where they
    // need a selection.
    auto* page = new QHBoxLayout(CCTabSheet);
    auto* left = new QVBoxLayout;
    page->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    page->addLayout(right, 2);

    left->addWidget(PageLabel(QStringLiteral("Popup triggers:"), CCTabSheet));
    TriggerCombo->setEditable(true);
    TriggerCombo->setInsertPolicy(QComboBox::NoInsert);
    TriggerCombo->lineEdit()->setMaxLength(1);
    TriggerCombo->setMinimumContentsLength(2);
    TriggerCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    AddCCBtn = PageButton(QStringLiteral("Add"), CCTabSheet, "AddCCBtn");
    DeleteCCBtn = PageButton(QStringLiteral("Delete"), CCTabSheet, "DeleteCCBtn");
    DeleteCCBtn->setEnabled(false);
    left->addLayout(Row({TriggerCombo, AddCCBtn, DeleteCCBtn}));
    left->addLayout(Row({PageLabel(QStringLiteral("Code Completion:"), CCTabSheet),
                         PageLabel(QStringLiteral("(Ctrl+Space)"), CCTabSheet)}));
    auto* ccFrame = Named(new TRoundedFrame(CCTabSheet), "CCFilePanel");
    CCBtn = BrowseButton(ccFrame, "CCBtn");
    left->addWidget(FileBox(ccFrame, CCEdit, CCBtn));
    left->addWidget(CodeCompletionMemo, 1);

    right->addLayout(Row({PageLabel(QStringLiteral("Templates:"), CCTabSheet), PageLabel(QStringLiteral("(Ctrl+T)"), CCTabSheet)}));
    auto* templateFrame = Named(new TRoundedFrame(CCTabSheet), "TemplateFilePanel");
    TemplateFileBtn = BrowseButton(templateFrame, "TemplateFileBtn");
    right->addWidget(FileBox(templateFrame, TemplateEdit, TemplateFileBtn));
    right->addWidget(TemplateList, 1);
    addBtn = PageButton(QStringLiteral("&Add"), CCTabSheet, "addBtn");
    editBtn = PageButton(QStringLiteral("&Edit"), CCTabSheet, "editBtn");
    deleteBtn = PageButton(QStringLiteral("Delete"), CCTabSheet, "deleteBtn");
    right->addLayout(Row({addBtn, editBtn, deleteBtn}));
    right->addWidget(TemplateMemo, 1);
    TemplateList->setSortingEnabled(true);
    TemplateList->sortByColumn(0, Qt::AscendingOrder);
    TemplateList->setSelectionBehavior(QAbstractItemView::SelectRows);
    TemplateList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    editBtn->setEnabled(false);
    deleteBtn->setEnabled(false);

    connect(AddCCBtn, &QPushButton::clicked, this, [this] { Guarded("AddCCBtnClick", [this] { AddCCBtnClick(); }); });
    connect(DeleteCCBtn, &QPushButton::clicked, this, [this] { Guarded("DeleteCCBtnClick", [this] { DeleteCCBtnClick(); }); });
    // Delete is enabled by choosing an entry, not by typing one, and goes off again once the box
    // is empty. The slots that rebuild the combo empty its text and so switch Delete off too.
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
    // A double click does the same as Edit. It is guarded under its own name, so the two ways can
    // be told apart.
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
    // The model's list is the one that counts, and the combo is refilled from it. After a warning
    // the typed text stays in the box so that it can be corrected.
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
    // Changes the list in memory. It reaches the settings through SaveCodeCompletionTrigger, when
    // changes are applied or when the form closes.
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
    // Opened before anything is stored, so a file that cannot be read leaves the class's file
    // name, the box and the list as they were.
    QFile file(chosen);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessageDlg(QStringLiteral("The completion list %1 cannot be read: %2").arg(QDir::toNativeSeparators(chosen), file.errorString()),
                       mtError, mbOK);
        return;
    }
    m_fileHandler.SetCCDocFileName(model.CurrentSyntax, chosen);
    model.CCFileName = chosen;
    CCEdit->setText(QDir::toNativeSeparators(chosen));
    // Split and joined in the same way as ReadCompletionFile does, so a list has the same CR LF
    // form whichever way it came in.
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
    // The file name comes first here and the class second, the other way round from
    // SetSyntaxDocFileName and SetCCDocFileName. Both are strings, so the compiler would not
    // notice a swap.
    m_fileHandler.SetTemplateFileName(chosen, model.CurrentSyntax);
    // Templates are kept under the ".tpl" ending whatever was chosen: picking "java.txt" makes the
    // model use "java.tpl" in the same folder.
    model.TemplateFileName = RemoveFileExt(chosen) + QStringLiteral(".tpl");
    TemplateEdit->setText(QDir::toNativeSeparators(model.TemplateFileName));
    FillTemplateList();
}

void TSyntaxForm::FillTemplateList()
{
    Templates = ReadTemplateList(m_model->TemplateFileName);
    // The blocker also silences the selection handler, which would empty the memo and disable the
    // buttons. That is why both are done by hand at the end.
    const QSignalBlocker block(TemplateList);
    TemplateList->clear();
    for (int i = 0; i < Templates.size(); ++i) {
        auto* item = new QTreeWidgetItem({Templates[i].Name, Templates[i].Description});
        // The list is sorted by name, so a row's place says nothing about its place in Templates.
        // The index stored here is what the edit and delete handlers go by.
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
    // Edit takes its starting text from this viewer, so it must be empty for a new template.
    TemplateMemo->SetText(QString());
    if (TemplateDialog->Edit(*TemplateMemo) == 1) {
        // The -1 asks for a new entry instead of replacing one. Edit has already put the written
        // text into the viewer, so it is read from there.
        const TPageResult failure = SaveTemplate(m_model->TemplateFileName, Templates, -1, TemplateDialog->nameEdit->text(),
                                                 TemplateDialog->descriptionEdit->text(), TemplateMemo->Text());
        ShowPageMessage(failure);
        // After a successful save the new entry is the last in Templates, and size - 1 is its
        // index. A refused one gets no row.
        if (!failure) {
            auto* item = new QTreeWidgetItem({Templates.last().Name, Templates.last().Description});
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
    // The current item can remain when the selection is cleared, so both are tested before a
    // template is edited.
    if (!item || TemplateList->selectedItems().isEmpty())
        return;
    // Taken before the dialog opens; changing the name later may move the row in the sorted list,
    // but the index in Templates stays.
    const int index = item->data(0, Qt::UserRole).toInt();
    TemplateDialog->nameEdit->setText(item->text(0));
    TemplateDialog->descriptionEdit->setText(item->text(1).trimmed());
    // Anything but 1 leaves the stored template and the row alone.
    if (TemplateDialog->Edit(*TemplateMemo) != 1)
        return;
    const TPageResult failure = SaveTemplate(m_model->TemplateFileName, Templates, index, TemplateDialog->nameEdit->text(),
                                             TemplateDialog->descriptionEdit->text(), TemplateMemo->Text());
    ShowPageMessage(failure);
    if (!failure) {
        // The row is filled from Templates and not from the dialog, so it shows the name and
        // description as they were saved.
        item->setText(0, Templates[index].Name);
        item->setText(1, Templates[index].Description);
    } else {
        // The viewer shows the stored text again, not the edit that was refused.
        TemplateMemo->SetText(TemplateValueToText(ReadTemplateText(Templates.value(index), m_model->TemplateFileName)));
    }
}

void TSyntaxForm::deleteBtnClick()
{
    QTreeWidgetItem* item = TemplateList->currentItem();
    if (!item || TemplateList->selectedItems().isEmpty())
        return;
    if (ShowMessageDlg(QStringLiteral("Are you sure you want to delete this template?"), mtConfirmation, mbYes | mbNo, 0,
                       QString(), mbNo) != mrYes)
        return;
    const TPageResult failure = RemoveTemplate(m_model->TemplateFileName, Templates, item->data(0, Qt::UserRole).toInt());
    ShowPageMessage(failure);
    // The whole list is read again because a removal shifts the indices behind it: with entries 0,
    // 1 and 2, deleting 1 makes the old 2 the new 1, and the number stored in its row would be
    // wrong.
    if (!failure)
        FillTemplateList();
}

// ---------------------------------------------------------------- Execute Tools

void TSyntaxForm::BuildToolsPage()
{
    QWidget* page = ExecuteToolPage;
    auto* column = new QVBoxLayout(page);
    auto* fields = new QGridLayout;
    column->addLayout(fields);
    // The current grid line, shared by reference with the edit helper below. Each completed row
    // moves it on, so the order of the statements is the order on the page.
    int line = 0;
    fields->addWidget(PageLabel(QStringLiteral("Tools:"), page), line, 0);
    profileCombo = Named(new QComboBox(page), "profileCombo");
    newToolBtn = PageButton(QStringLiteral("&New..."), page, "newToolBtn");
    deleteToolBtn = PageButton(QStringLiteral("Delete"), page, "deleteToolBtn");
    UpdateBtn = PageButton(QStringLiteral("Update"), page, "UpdateBtn");
    deleteToolBtn->setEnabled(false);
    UpdateBtn->setEnabled(false);
    auto* tools = Row({profileCombo, newToolBtn, deleteToolBtn, UpdateBtn}, false);
    tools->setStretch(0, 1);
    fields->addLayout(tools, line++, 1);

    // Adds one labelled line and returns its field. With a button given, field and button share
    // the cell and the field takes the spare width. The form watches the field through an event
    // filter.
    const auto edit = [&](const char* caption, const char* name, QPushButton* button = nullptr) {
        auto* label = PageLabel(QString::fromLatin1(caption), page);
        fields->addWidget(label, line, 0);
        auto* field = Named(new QLineEdit(page), name);
        label->setBuddy(field);
        field->installEventFilter(this);
        if (button) {
            auto* row = Row({field, button}, false);
            row->setStretch(0, 1);
            fields->addLayout(row, line++, 1);
        } else {
            fields->addWidget(field, line++, 1);
        }
        return field;
    };
    BrowseBtn = BrowseButton(page, "BrowseBtn");
    ExeFilenameEdit = edit("Executable:", "ExeFilenameEdit", BrowseBtn);
    ParameterEdit = edit("Parameters:", "ParameterEdit");
    DirectoryEdit = edit("Directory:", "DirectoryEdit");
    fields->addWidget(PageLabel(QStringLiteral("Shortcut:"), page), line, 0);
    ShortcutCombo = Named(new QComboBox(page), "ShortcutCombo");
    ShortcutCombo->addItems(ToolShortcutKeys);
    // Adding entries selects the first of them; -1 shows that no shortcut is chosen.
    ShortcutCombo->setCurrentIndex(-1);
    const auto box = [&](const char* caption, const char* name) {
        return Named(new QCheckBox(QString::fromLatin1(caption), page), name);
    };
    PromptParam = box("Prompt for parameters", "PromptParam");
    fields->addLayout(Row({ShortcutCombo, PromptParam}), line++, 1);
    saveDocsFirst = box("Backup all documents first", "saveDocsFirst");
    CatchCheckbox = box("Catch output", "CatchCheckbox");
    HasOutputFile = box("Use External output File", "HasOutputFile");
    RecursiveDirSearchCB = box("Recursive Directory Search", "RecursiveDirSearchCB");
    auto* checks = new QGridLayout;
    checks->addWidget(saveDocsFirst, 0, 0);
    checks->addWidget(CatchCheckbox, 0, 1);
    checks->addWidget(HasOutputFile, 1, 0);
    checks->addWidget(RecursiveDirSearchCB, 1, 1);
    fields->addLayout(checks, line++, 0, 1, 2);
    ExternalOutputPath = edit("Output File:", "ExternalOutputPath");
    SearchPathEdit = edit("Search Path:", "SearchPathEdit");

    // The example and the placeholders the tool runner fills in, in two
    // columns laid out by their texts, so that no text is cut.
    auto* example = Named(new QGroupBox(page), "ToolHelpGroup");
    column->addWidget(example);
    column->addStretch(1);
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
        const int at = i < 5 ? 0 : 2;
        grid->addWidget(new QLabel(QString::fromLatin1(help[i][0]), example), i % 5, at);
        grid->addWidget(new QLabel(QString::fromLatin1(help[i][1]), example), i % 5, at + 1);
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
    // textEdited is sent for typing and not for setText, so showing a tool does not enable Update.
    // Typed text waits for Update, whereas the check boxes store at once.
    for (QLineEdit* field : {ExeFilenameEdit, ParameterEdit, DirectoryEdit, ExternalOutputPath, SearchPathEdit})
        connect(field, &QLineEdit::textEdited, this, [this] {
            if (Tools && !Tools->Current.isEmpty())
                UpdateBtn->setEnabled(true);
        });
}

TToolSettings TSyntaxForm::ToolControls() const
{
    // Gathers the whole tool from the controls, since a tool is stored as a unit. With no shortcut
    // chosen the combo's text is empty.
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
    // A shortcut that is not in the list gives -1 and leaves the combo without a choice.
    ShortcutCombo->setCurrentIndex(ShortcutCombo->findText(values.Shortcut));
    ExternalOutputPath->setText(values.OutputFilePath);
    SearchPathEdit->setText(values.SearchPath);
    // setChecked does not send clicked, which is what stores a tool, so loading values does not
    // write them straight back.
    PromptParam->setChecked(values.PromptForParams);
    saveDocsFirst->setChecked(values.BackupAll);
    CatchCheckbox->setChecked(values.CatchOutput);
    HasOutputFile->setChecked(values.UseOutputFile);
    RecursiveDirSearchCB->setChecked(values.RecursiveDirSearch);
}

void TSyntaxForm::EnableToolFields(bool enabled)
{
    // The tool combo, New and Update are not in this list: a tool can still be chosen or made when
    // none is current, and Update has its own rule, namely an edit since the last store.
    for (QWidget* widget : std::initializer_list<QWidget*>{deleteToolBtn, ExeFilenameEdit, ParameterEdit, DirectoryEdit,
                                                           ExternalOutputPath, SearchPathEdit, BrowseBtn, ShortcutCombo,
                                                           PromptParam, saveDocsFirst, CatchCheckbox, HasOutputFile,
                                                           RecursiveDirSearchCB})
        widget->setEnabled(enabled);
}

void TSyntaxForm::LoadToolList()
{
    // An explicitly given store comes first, then the program's shared handler. If neither exists
    // the form makes one of its own and keeps it for later showings.
    TRegistryHandler* store = ToolStore ? ToolStore : RegistryHandler;
    if (!store) {
        if (!m_ownToolStore)
            m_ownToolStore = std::make_unique<TRegistryHandler>();
        store = m_ownToolStore.get();
    }
    // The page model works on its store by reference, so it is made anew when the store is another
    // object and kept otherwise.
    if (!Tools || &Tools->Registry() != store)
        Tools = std::make_unique<TToolsPageModel>(*store);
    // Set before the list is read, because the tools belong to a document class and the form may
    // now show another one.
    Tools->DocClass = m_model->CurrentSyntax;
    Tools->LoadToolList();
    profileCombo->clear();
    profileCombo->addItems(Tools->ToolNames);
}

void TSyntaxForm::profileComboSelect()
{
    // No choice becomes an empty name, which disables the fields and makes Choose leave no tool
    // current.
    const QString name = profileCombo->currentIndex() >= 0 ? profileCombo->currentText() : QString();
    EnableToolFields(!name.isEmpty());
    ShowToolControls(Tools->Choose(name));
    // The fields now show the values as stored, so there is nothing to update yet.
    UpdateBtn->setEnabled(false);
    deleteToolBtn->setEnabled(!name.isEmpty());
}

void TSyntaxForm::StoreTool()
{
    // Without a current tool the controls belong to nothing and must not be stored.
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
    // The box usually names a program, as in "/usr/bin/javac", which is no folder. Browsing then
    // starts in the home folder.
    if (!QFileInfo(start).isDir())
        start = QDir::homePath();
    if (!BrowseForFolder(this, start, QStringLiteral("Select Program:"), QString(), BrowseIncludeFiles))
        return;
    ExeFilenameEdit->setText(u'"' + start + u'"');
    // setText sends no textEdited and so would not enable Update; the choice is stored directly
    // instead.
    StoreTool();
}

void TSyntaxForm::ShortcutComboSelect()
{
    if (!Tools || Tools->Current.isEmpty())
        return;
    TToolSettings values = ToolControls();
    TPageResult failure;
    // The model decides whether the shortcut is free. When it is taken, the combo goes back to
    // LastShortcut, so the page does not show a key that the tool does not have.
    switch (Tools->ChooseShortcut(ShortcutCombo->currentText(), values, failure)) {
    case TToolsPageModel::TShortcutChoice::Unchanged: break;
    case TToolsPageModel::TShortcutChoice::Taken:
        ShortcutCombo->setCurrentIndex(ShortcutCombo->findText(Tools->LastShortcut));
        ShowMessageDlg(QStringLiteral("This Shortcut has already been taken."), mtError, mbOK);
        break;
    case TToolsPageModel::TShortcutChoice::Accepted:
        // An accepted shortcut may still have failed to be stored; failure then holds the message,
        // and an empty one shows nothing.
        ShowPageMessage(failure);
        UpdateBtn->setEnabled(false);
        break;
    }
}

void TSyntaxForm::newToolBtnClick()
{
    TToolForm dialog(this);
    dialog.profileNameEdit->clear();
    // The current tool is let go before the dialog opens, so that the empty fields are not taken
    // for its values. After Cancel no tool is selected.
    profileCombo->setCurrentIndex(-1);
    Tools->Choose(QString());
    ShowToolControls({});
    // The name is checked here because the dialog accepts an empty one. A name of blanks counts as
    // empty.
    if (dialog.exec() == QDialog::Accepted && !dialog.profileNameEdit->text().trimmed().isEmpty()) {
        const TPageResult refusal = Tools->NewTool(dialog.profileNameEdit->text());
        ShowPageMessage(refusal);
        profileCombo->clear();
        profileCombo->addItems(Tools->ToolNames);
        if (!refusal) {
            EnableToolFields(true);
            profileCombo->setCurrentIndex(Tools->ToolNames.indexOf(Tools->Current));
            // Choosing the new tool again loads its values as stored, so the fields show what the
            // model holds and not what was typed before.
            ShowToolControls(Tools->Choose(Tools->Current));
        }
    }
    if (!Tools->ToolNames.isEmpty()) {
        UpdateBtn->setEnabled(false);
        deleteToolBtn->setEnabled(!Tools->Current.isEmpty());
    }
    // Has the last word on the fields: they are open exactly when a tool is current, whichever way
    // the dialog ended.
    EnableToolFields(!Tools->Current.isEmpty());
}

void TSyntaxForm::deleteToolBtnClick()
{
    if (!Tools || Tools->Current.isEmpty())
        return;
    if (ShowMessageDlg(QStringLiteral("Are you sure you want to delete the current tool?"), mtConfirmation, mbYes | mbNo, 0,
                       QString(), mbNo) != mrYes)
        return;
    ShowPageMessage(Tools->DeleteCurrent());
    profileCombo->clear();
    profileCombo->addItems(Tools->ToolNames);
    // Refilling the combo selects its first entry by itself. It is set back to -1 because no tool
    // is current after a deletion.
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
    auto* column = new QVBoxLayout(page);
    auto* sides = new QHBoxLayout;
    column->addLayout(sides);
    auto* left = new QVBoxLayout;
    sides->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    sides->addLayout(right, 1);
    // Makes a picker and enters it in StylingPickers under its tag. LoadStylingPage and
    // StoreStylingPage go through that map, so a picker added this way is loaded and stored
    // without further code, provided that StylingColor knows its tag.
    const auto picker = [&](QWidget* parent, int tag, const char* name) {
        TColorPicker* p = Named(NewPicker(parent, tag, QString(), QStringLiteral("Default")), name);
        StylingPickers[tag] = p;
        connect(p, &TColorPicker::ColorChanged, this, [this] {
            if (!m_model->Loading && !m_filling)
                m_model->PendingChanges = true;
        });
        return p;
    };
    const auto colourRow = [&](QGroupBox* group, int row, const char* label, int tag, const char* name) {
        // The cast relies on the group having been given a QGridLayout before its first row is
        // added, as is done right after each group is made.
        auto* grid = static_cast<QGridLayout*>(group->layout());
        grid->addWidget(PageLabel(QString::fromLatin1(label), group), row, 0);
        grid->addWidget(picker(group, tag, name), row, 1);
    };
    auto* highlight = new QGroupBox(QStringLiteral("HighLight: (Ctrl + H)"), page);
    (new QGridLayout(highlight))->setColumnStretch(0, 1);
    left->addWidget(highlight);
    colourRow(highlight, 0, "Highlight (Foreground)", 2, "HighLightFGPanel");
    colourRow(highlight, 1, "Highlight (Background)", 3, "HighLightBGPanel");

    auto* other = new QGroupBox(QStringLiteral("Other Colorings:"), page);
    (new QGridLayout(other))->setColumnStretch(0, 1);
    left->addWidget(other);
    left->addStretch(1);
    // The order here is the order on the page. The tags run differently, and it is the tag and not
    // the line that ties a picker to its colour.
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
    for (int i = 0; i < 5; ++i)
        colourRow(other, i, rows[i].Label, rows[i].Tag, rows[i].Name);

    // Builds one font group and hands the two boxes back through the reference parameters, so the
    // form's members are set before LoadStylingPage uses them. The empty column 2 takes the spare
    // width and pushes the colour to the right.
    const auto fontGroup = [&](const QString& caption, const char* box, const char* size, const char* color, int tag,
                               TFontBox*& fontBox, TFontSizeBox*& sizeBox) {
        auto* group = new QGroupBox(caption, page);
        right->addWidget(group);
        auto* grid = new QGridLayout(group);
        grid->addWidget(PageLabel(QStringLiteral("Font:"), group), 0, 0);
        fontBox = Named(new TFontBox(group), box);
        grid->addWidget(fontBox, 0, 1, 1, 4);
        grid->addWidget(PageLabel(QStringLiteral("Size:"), group), 1, 0);
        sizeBox = Named(new TFontSizeBox(group), size);
        grid->addWidget(sizeBox, 1, 1);
        fontBox->Couple(sizeBox);
        grid->addWidget(PageLabel(QStringLiteral("Color:"), group), 1, 3);
        grid->addWidget(picker(group, tag, color), 1, 4);
        grid->setColumnStretch(2, 1);
        // editTextChanged covers typing as well as picking an entry. It also comes when the form
        // sets a font, hence the test inside.
        for (QComboBox* combo : std::initializer_list<QComboBox*>{fontBox, sizeBox})
            connect(combo, &QComboBox::editTextChanged, this, [this] {
                if (!m_model->Loading && !m_filling)
                    m_model->PendingChanges = true;
            });
    };
    fontGroup(QStringLiteral("Default Font: "), "FontBox", "FontSizeBox", "MainFontColorPanel", 9, FontBox, FontSizeBox);
    fontGroup(QStringLiteral("Default Split-Memo Font: "), "SplitFontBox", "SplitFontSizeBox", "SplitFontColorPanel", 10,
              SplitFontBox, SplitFontSizeBox);
    fontGroup(QStringLiteral("Alternative Font: (Ctrl + D)"), "AltFontBox", "AltFontSizeBox", "AltFontColorPanel", 11,
              AltFontBox, AltFontSizeBox);
    right->addStretch(1);

    OverwriteSyntaxSettingsBox->setText(QStringLiteral("Use non-Global Color Settings*"));
    OverwriteSyntaxSettingsBox->setToolTip(
        QStringLiteral("When not using Global Colors, \r\neach Document Class can have its own style for the shown features."));
    column->addWidget(OverwriteSyntaxSettingsBox);
    auto* note = PageLabel(QStringLiteral("* When using the non-Global setting for the Editor Styling,\r\n    the above styling will be "
                                          "relevant only for this Syntax Class!"),
                           page);
    note->setWordWrap(true);
    column->addWidget(note);
    column->addStretch(1);
    // toggled is sent for setChecked too, so the test is needed to keep a showing from counting as
    // an edit.
    connect(OverwriteSyntaxSettingsBox, &QCheckBox::toggled, this, [this] {
        if (!m_model->Loading && !m_filling)
            m_model->PendingChanges = true;
    });
}

void TSyntaxForm::LoadStylingPage()
{
    if (!m_model->EditDoc)
        return;
    // FillPages calls this with m_filling already set; restoring the old value keeps it set for
    // the caller.
    const bool filling = m_filling;
    m_filling = true;
    TStylingValues values = LoadStyling(*m_model->EditDoc);
    // The map's key is the tag, and StylingColor finds the value that belongs to it.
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
    // Starts from the styling already in the document, so values without a control on the page are
    // written back unchanged.
    TStylingValues values = LoadStyling(doc);
    // StylingColor gives access to the field itself, so the assignment goes into values under the
    // picker's tag.
    for (auto it = StylingPickers.begin(); it != StylingPickers.end(); ++it)
        StylingColor(values, it.key()) = it.value()->Color();
    const auto readFont = [](TStylingFont& font, TFontBox* box, TFontSizeBox* size) {
        font.Name = box->FontName();
        // A size box without a usable number keeps the size from the document. Without the test an
        // emptied box would store a size of 0.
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
        // Filling the combo must not reach its handlers. The blocker lasts until the end of this
        // block, which covers FillSubHighlighter as well.
        const QSignalBlocker blockSub(SubHighlightCombo);
        FillDelimiterCombo(model.DelimiterText);
        const QSignalBlocker a(CollapseEnabledBox), b(URLHighlighterActive), c(RegularExCB), d(NumHighlightingCB),
            e(DefaultHighlightLevelCombo);
        CollapseEnabledBox->setChecked(model.CodeFoldingTick);
        URLHighlighterActive->setChecked(model.URLHighlightingTick);
        // Must come before FillSubHighlighter, which reads this box to decide whether the
        // sub-highlighter's controls are enabled.
        RegularExCB->setChecked(model.RegularExpressionsTick);
        NumHighlightingCB->setChecked(model.NumberHighlightingTick);
        DefaultHighlightLevelCombo->setCurrentIndex(model.HighlightLevelIndex);
        FillSubHighlighter();
    }
    LoadStylingPage();
    // Restored before the section page is built, since ShowSection and the other fills raise the
    // flag for themselves.
    m_filling = filling;
    {
        // The handler is called directly below, so the signal is held back to keep it from running
        // twice. Relying on the signal alone would not do: none is sent when the Keywords page is
        // already in front.
        const QSignalBlocker block(XMLSyntaxPageControl);
        XMLSyntaxPageControl->setCurrentWidget(KeywordPage);
    }
    XMLSyntaxPageControlChange();
}

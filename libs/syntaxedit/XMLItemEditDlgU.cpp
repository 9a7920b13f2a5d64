/*
 * Builds one modal form for adding or editing parts of a syntax document: keyword sections,
 * start-stop sections, single start-stop keys, HTML elements and the sub-highlighter. The
 * constructor creates the widgets of all these forms at once, and each Show function at the end
 * hides what its form does not need, loads the fields, runs the dialog and writes the fields back.
 * Mode and Kind steer the checks made when OK is pressed, and those checks also look at which
 * widgets are hidden, so the form has to be shaped before it runs. The document is written to
 * after OK, so a cancelled dialog leaves it as it was.
 */
#include "libs/syntaxedit/XMLItemEditDlgU.h"

#include "libs/syntaxedit/NamedWidget.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QAbstractButton>
#include <QBoxLayout>
#include <QGridLayout>
#include <QRadioButton>

namespace {

// The choices of a rule group, row by row in the given number of columns,
// inside the group's frame below its title.
void StackInGroup(QGroupBox* group, std::initializer_list<QAbstractButton*> choices, int columns)
{
    // Giving the group as the layout's parent installs the layout on it, so the group must not
    // have a layout yet.
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    int at = 0;
    for (QAbstractButton* choice : choices) {
        // Row and column follow from the running position: three choices in two columns land at
        // (0,0), (0,1) and (1,0). The column count must not be zero.
        grid->addWidget(choice, at / columns, at % columns);
        ++at;
    }
}

} // namespace

// Widgets and layouts are owned through their Qt parents and go away with the dialog. The
// positions inside the grids are fixed, and a form drops a part by hiding it, since a hidden
// widget takes no room in its layout.
TXMLItemEditDlg::TXMLItemEditDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("XMLItemEditDlg"));
    setWindowTitle(QStringLiteral("Add/Edit Section/Item"));
    // Laid out by the font; the dialog takes the size of the parts each of
    // its forms shows.
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);

    SectionGroupBox = Named(new QGroupBox(this), "SectionGroupBox");
    column->addWidget(SectionGroupBox);
    auto* section = new QGridLayout(SectionGroupBox);
    NameLabel = new QLabel(QStringLiteral("Name:"), SectionGroupBox);
    section->addWidget(NameLabel, 0, 0);
    ItemNameEdit = Named(new QLineEdit(SectionGroupBox), "ItemNameEdit");
    NameLabel->setBuddy(ItemNameEdit);
    section->addWidget(ItemNameEdit, 1, 0);
    ContextLabel = new QLabel(QStringLiteral("Context Number:"), SectionGroupBox);
    section->addWidget(ContextLabel, 0, 1);
    ContextNoEdit = Named(new QLineEdit(QStringLiteral("1"), SectionGroupBox), "ContextNoEdit");
    // The validator limits what can be typed but still lets the field be left empty, and it does
    // not check text set from code. Validate and ContextNumber therefore deal with the empty case
    // themselves.
    ContextNoEdit->setValidator(new QIntValidator(0, 9999, ContextNoEdit));
    ContextLabel->setBuddy(ContextNoEdit);
    section->addWidget(ContextNoEdit, 1, 1);
    CodeFoldingCB = Named(new QCheckBox(QStringLiteral("Code Folding"), SectionGroupBox), "CodeFoldingCB");
    section->addWidget(CodeFoldingCB, 1, 2);
    auto* fontStyle = new QHBoxLayout;
    section->addLayout(fontStyle, 2, 0, 1, 3);
    BoldCB = Named(new QCheckBox(QStringLiteral("Bold"), SectionGroupBox), "BoldCB");
    ItalicCB = Named(new QCheckBox(QStringLiteral("Italic"), SectionGroupBox), "ItalicCB");
    UnderlineCB = Named(new QCheckBox(QStringLiteral("Underline"), SectionGroupBox), "UnderlineCB");
    AltFontCB = Named(new QCheckBox(QStringLiteral("Alt Font"), SectionGroupBox), "AltFontCB");
    for (QCheckBox* box : {BoldCB, ItalicCB, UnderlineCB, AltFontCB})
        fontStyle->addWidget(box);
    fontStyle->addStretch(1);
    auto* colours = new QHBoxLayout;
    section->addLayout(colours, 3, 0, 1, 3);
    FGColorBtn = Named(new QPushButton(SectionGroupBox), "FGColorBtn");
    BGColorBtn = Named(new QPushButton(SectionGroupBox), "BGColorBtn");
    TemplateCombo = Named(new QComboBox(SectionGroupBox), "TemplateCombo");
    TemplateCombo->setPlaceholderText(QStringLiteral("        [Templates]"));
    // The order matters: TemplateComboSelect uses the position in this list as the index into its
    // own table, and position 3 is the folding template. A new entry needs a row there and a wider
    // range check.
    TemplateCombo->addItems({QStringLiteral("Comments"), QStringLiteral("Operator"), QStringLiteral("String"),
                             QStringLiteral("Code Folding")});
    // Adding items to an empty combo box selects the first one, so the selection is cleared again
    // to let the placeholder text show.
    TemplateCombo->setCurrentIndex(-1);
    colours->addWidget(FGColorBtn);
    colours->addWidget(BGColorBtn);
    colours->addWidget(TemplateCombo, 1);
    auto* rules = new QHBoxLayout;
    section->addLayout(rules, 4, 0, 1, 3);
    // Radio buttons exclude each other among siblings of one parent. Having the group box as
    // parent keeps these rules independent of the stop rules further down, which have a group of
    // their own.
    PositionGroup = new QGroupBox(QStringLiteral("Positioning Rules: "), SectionGroupBox);
    FirstParWordCB = Named(new QRadioButton(QStringLiteral("First Paragraph Word"), PositionGroup), "FirstParWordCB");
    FirstNonBlankCB = Named(new QRadioButton(QStringLiteral("First Non-Blank Word"), PositionGroup), "FirstNonBlankCB");
    StartParCB = Named(new QRadioButton(QStringLiteral("Start of Paragraph"), PositionGroup), "StartParCB");
    // An exclusive group does not let the user untick its checked button, so having no rule needs
    // a choice of its own.
    NonePosRulesRB = Named(new QRadioButton(QStringLiteral("None"), PositionGroup), "NonePosRulesRB");
    NonePosRulesRB->setChecked(true);
    StackInGroup(PositionGroup, {FirstParWordCB, FirstNonBlankCB, StartParCB, NonePosRulesRB}, 1);
    StylingGroup = new QGroupBox(QStringLiteral("Styling Rules: "), SectionGroupBox);
    WholeWordsOnlyCB = Named(new QCheckBox(QStringLiteral("Whole Words Only"), StylingGroup), "WholeWordsOnlyCB");
    MatchCaseCB = Named(new QCheckBox(QStringLiteral("Match Case"), StylingGroup), "MatchCaseCB");
    StackInGroup(StylingGroup, {WholeWordsOnlyCB, MatchCaseCB}, 1);
    rules->addWidget(PositionGroup, 1);
    rules->addWidget(StylingGroup, 1);

    StartStopGroupBox = Named(new QGroupBox(QStringLiteral("Start-Stop Key: "), this), "StartStopGroupBox");
    column->addWidget(StartStopGroupBox);
    auto* keys = new QGridLayout(StartStopGroupBox);
    StartKeyLabel = new QLabel(QStringLiteral("Start Key"), StartStopGroupBox);
    keys->addWidget(StartKeyLabel, 0, 0);
    StartKeyEdit = Named(new QLineEdit(StartStopGroupBox), "StartKeyEdit");
    StartKeyLabel->setBuddy(StartKeyEdit);
    keys->addWidget(StartKeyEdit, 1, 0);
    StopKeyLabel = new QLabel(QStringLiteral("Stop Key"), StartStopGroupBox);
    keys->addWidget(StopKeyLabel, 0, 1);
    StopKeyEdit = Named(new QLineEdit(StartStopGroupBox), "StopKeyEdit");
    StopKeyLabel->setBuddy(StopKeyEdit);
    keys->addWidget(StopKeyEdit, 1, 1);
    StopRulesGroup = Named(new QGroupBox(QStringLiteral("Stop Rules: "), StartStopGroupBox), "StopRulesGroup");
    DelStopCB = Named(new QRadioButton(QStringLiteral("Stop at Next Word"), StopRulesGroup), "DelStopCB");
    ParStopCB = Named(new QRadioButton(QStringLiteral("Stop at End of Line"), StopRulesGroup), "ParStopCB");
    NoneStopRulesRB = Named(new QRadioButton(QStringLiteral("None"), StopRulesGroup), "NoneStopRulesRB");
    NoneStopRulesRB->setChecked(true);
    // With two columns, the two stop rules share the first row and None sits below them.
    StackInGroup(StopRulesGroup, {DelStopCB, ParStopCB, NoneStopRulesRB}, 2);
    keys->addWidget(StopRulesGroup, 2, 0, 1, 2);
    AttribCB = Named(new QCheckBox(QStringLiteral("Has Attributes"), StartStopGroupBox), "AttribCB");
    keys->addWidget(AttribCB, 3, 0, 1, 2);
    // Hidden explicitly, because a child that was not hidden appears along with its dialog. Only
    // the HTML element form shows this box and the complement box again.
    AttribCB->hide();
    ComplementCB = Named(new QCheckBox(QStringLiteral("Has Complement"), StartStopGroupBox), "ComplementCB");
    keys->addWidget(ComplementCB, 4, 0, 1, 2);
    ComplementCB->hide();

    column->addStretch(1);
    auto* buttons = new QHBoxLayout;
    column->addLayout(buttons);
    buttons->addStretch(1);
    OKBtn = Named(new QPushButton(QStringLiteral("Ok"), this), "OKBtn");
    cancelBtn = Named(new QPushButton(QStringLiteral("Cancel"), this), "cancelBtn");
    buttons->addWidget(OKBtn);
    buttons->addWidget(cancelBtn);
    // Both buttons were created without text, so they are painted once here for forms that load no
    // colours before they are shown.
    ShowColor(FGColor, FGColorBtn);
    ShowColor(BGColor, BGColorBtn);

    // The dialog stays open with its fields untouched as long as Validate refuses them. The result
    // 1 is what Run takes as consent.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (Validate())
            done(1);
    });
    // Cancel ends with 2 and the Escape key with Qt's own 0. Run compares with 1, so both count as
    // refused.
    connect(cancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    connect(FGColorBtn, &QPushButton::clicked, this, [this] { PickColor(FGColor, FGColorBtn); });
    connect(BGColorBtn, &QPushButton::clicked, this, [this] { PickColor(BGColor, BGColorBtn); });
    // The activated signal comes from a choice by the user, even when the same entry is chosen
    // again, and not from setting the index in code. A template can thus be applied a second time
    // after the fields were edited.
    connect(TemplateCombo, &QComboBox::activated, this, [this](int index) { TemplateComboSelect(index); });
    // A folding section is context 1; another context number is no fold.
    connect(CodeFoldingCB, &QCheckBox::clicked, this, [this](bool checked) {
        if (checked)
            ContextNoEdit->setText(QStringLiteral("1"));
    });
    // Unlike clicked, textChanged also fires when code sets the text, so loading a number can
    // untick the box. This is why the loading functions care about the order of the two fields.
    connect(ContextNoEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text != QLatin1String("1") && CodeFoldingCB->isChecked())
            CodeFoldingCB->setChecked(false);
    });
}

// Shows a colour on its button: no colour as the word None on a plain button, any other as the
// button's background without text.
void TXMLItemEditDlg::ShowColor(int value, QPushButton* button)
{
    if (value == SyntaxNoColor) {
        button->setText(QStringLiteral("None"));
        // Clearing the style sheet removes the background left by an earlier colour.
        button->setStyleSheet(QString());
        return;
    }
    button->setText(QString());
    // The name of a QColor has the form #rrggbb, so pure red gives "background-color: #ff0000".
    button->setStyleSheet(QStringLiteral("background-color: %1").arg(ColorToQColor(value).name()));
}

// The value is a reference to the dialog's own FGColor or BGColor, so a choice changes that member
// at once but reaches the document only through the save after OK.
void TXMLItemEditDlg::PickColor(int& value, QPushButton* button)
{
    // White is just the picker's starting point when no colour is set; it is not stored unless the
    // user picks it.
    const std::optional<QColor> chosen =
        ShowColorDialog(this, value == SyntaxNoColor ? QColor(Qt::white) : ColorToQColor(value));
    if (!chosen)
        return;
    // There are three outcomes: no result keeps the old value, an invalid colour means that the
    // user wants none, and a valid one is converted and stored.
    value = chosen->isValid() ? QColorToColor(*chosen) : SyntaxNoColor;
    ShowColor(value, button);
}

void TXMLItemEditDlg::Warn(const QString& text)
{
    ShowMessageDlg(text, mtWarning, mbOK);
}

// Fills the name, context number, rules and folding box from a template. Colours, font styles and
// keys stay as the user left them.
void TXMLItemEditDlg::TemplateComboSelect(int index)
{
    static const struct
    {
        const char* Name;
        const char* Context;
    } templates[] = {{"Comments", "3"}, {"Operators", "4"}, {"Strings", "2"}, {"Code Folding", "1"}};
    // Rejects an index of -1, which means no selection, and anything beyond the four rows of the
    // table.
    if (index < 0 || index >= 4)
        return;
    const bool folding = index == 3;
    ItemNameEdit->setText(QString::fromLatin1(templates[index].Name));
    MatchCaseCB->setChecked(false);
    // Checking None unticks whichever positioning rule was set before, through the group's
    // exclusivity.
    NonePosRulesRB->setChecked(true);
    WholeWordsOnlyCB->setChecked(folding);
    ContextNoEdit->setText(QString::fromLatin1(templates[index].Context));
    // Set explicitly because the text handler does not run when the number stays the same. For the
    // folding template the number is "1", so the handler leaves this tick alone.
    CodeFoldingCB->setChecked(folding);
}

// Decides whether OK may close the dialog. A failed check shows its message and sets ok to false,
// which the later checks test first, so the user gets one message at a time.
bool TXMLItemEditDlg::Validate()
{
    bool ok = true;
    // Visibility is asked relative to the dialog, which tells whether a form hid the field
    // regardless of whether the dialog itself is on screen. Forms without a name field skip the
    // name checks this way.
    if (ItemNameEdit->isVisibleTo(this) && SectionGroupBox->isVisibleTo(this)) {
        const QString name = ItemNameEdit->text();
        if (name.isEmpty()) {
            Warn(QStringLiteral("You need to enter a name for the new section."));
            ok = false;
        } else if (Mode == 1 && Doc) {
            // Names are compared when adding; in an edit the section's own stored name would match
            // and block OK. The comparison is case-sensitive and stays within one kind, so a
            // keyword section and a start-stop section may share a name. A name that falls back to
            // an empty string cannot match, as an empty entry was refused above.
            bool exists = false;
            if (Kind == 1)
                for (int i = 0; i < Doc->Keywords().Count(); ++i)
                    exists = exists || ReadOr([&] { return Doc->Keywords().Item(i).ItemName(); }, QString()) == name;
            if (Kind == 2)
                for (int i = 0; i < Doc->StartStopKeys().Count(); ++i)
                    exists = exists || ReadOr([&] { return Doc->StartStopKeys().Item(i).ItemName(); }, QString()) == name;
            if (exists) {
                Warn(QStringLiteral("The Section name you entered already exists.\r\nPlease re-enter a valid name"));
                ok = false;
            }
        }
        // A context of 0 sends the user back to the field; the dialog still closes.
        if (ok && Mode == 1 && Kind == 2 && ContextNoEdit->text() == QLatin1String("0"))
            ContextNoEdit->setFocus();
    }
    // An emptied number is filled in rather than refused, and this happens even when an earlier
    // check has failed.
    if (ContextNoEdit->isVisibleTo(this) && ContextNoEdit->text().isEmpty())
        ContextNoEdit->setText(QStringLiteral("1"));
    // The sub-highlighter needs both keys. Elsewhere an empty stop key is accepted, and the start
    // key is demanded only while its group is shown, so editing a section without its keys passes.
    if (Kind == 4) {
        if (ok && (StartKeyEdit->text().isEmpty() || StopKeyEdit->text().isEmpty())) {
            Warn(QStringLiteral("You need to have a value for the \"Start Key\" and \"Stop Key\" for a valid entry."));
            StartKeyEdit->setFocus();
            ok = false;
        }
    } else if (ok && StartStopGroupBox->isVisibleTo(this) && StartKeyEdit->text().isEmpty()) {
        Warn(QStringLiteral("You need to have a value for the \"Start Key\" for a valid entry."));
        StartKeyEdit->setFocus();
        ok = false;
    }
    return ok;
}

// Text that does not parse as a number, such as an empty field, counts as context 1, the same
// default Validate fills in.
int TXMLItemEditDlg::ContextNumber() const
{
    bool ok = false;
    const int value = ContextNoEdit->text().toInt(&ok);
    return ok ? value : 1;
}

// Works for any node that offers WordOptions, FontStyle and Color: keyword sections, start-stop
// sections and the sub-highlighter. Each value is read on its own with a fallback, so one missing
// value does not keep the rest from loading.
template <class Node>
void TXMLItemEditDlg::LoadStyle(const Node& node)
{
    const auto options = node.WordOptions();
    MatchCaseCB->setChecked(ReadOr([&] { return options.woMatchCase(); }, false));
    WholeWordsOnlyCB->setChecked(ReadOr([&] { return options.woWholeWordsOnly(); }, false));
    const bool firstPar = ReadOr([&] { return options.woFirstParWord(); }, false);
    const bool firstNonBlank = ReadOr([&] { return options.woFirstNonBlank(); }, false);
    const bool startPar = ReadOr([&] { return options.woStartPar(); }, false);
    // The three buttons exclude each other, so if a document sets several of these flags the last
    // one checked here wins. With both first paragraph word and start of paragraph set, the form
    // shows start of paragraph, and saving then clears the other flag.
    FirstParWordCB->setChecked(firstPar);
    FirstNonBlankCB->setChecked(firstNonBlank);
    StartParCB->setChecked(startPar);
    // Ticked only when no rule is set; setting it unconditionally would untick the rule just
    // loaded.
    NonePosRulesRB->setChecked(!firstPar && !firstNonBlank && !startPar);
    const auto style = node.FontStyle();
    BoldCB->setChecked(ReadOr([&] { return style.fsBold(); }, false));
    ItalicCB->setChecked(ReadOr([&] { return style.fsItalic(); }, false));
    UnderlineCB->setChecked(ReadOr([&] { return style.fsUnderline(); }, false));
    AltFontCB->setChecked(ReadOr([&] { return style.fsAltFont(); }, false));
    FGColor = ReadOr([&] { return node.Color().FGColor(); }, SyntaxNoColor);
    BGColor = ReadOr([&] { return node.Color().BGColor(); }, SyntaxNoColor);
    // The members were assigned directly, so the buttons must be repainted to match them.
    ShowColor(FGColor, FGColorBtn);
    ShowColor(BGColor, BGColorBtn);
}

// The counterpart of LoadStyle, to be kept in step with it: a value saved here but not loaded
// there would be overwritten with the widget's initial state. The node is const because its
// setters write through to the document and do not change the handle.
template <class Node>
void TXMLItemEditDlg::SaveStyle(const Node& node) const
{
    const auto options = node.WordOptions();
    options.SetwoMatchCase(MatchCaseCB->isChecked());
    options.SetwoWholeWordsOnly(WholeWordsOnlyCB->isChecked());
    // At most one of the three positioning flags is written as true, and with None chosen all
    // three are written as false.
    options.SetwoFirstParWord(FirstParWordCB->isChecked());
    options.SetwoFirstNonBlank(FirstNonBlankCB->isChecked());
    options.SetwoStartPar(StartParCB->isChecked());
    const auto style = node.FontStyle();
    style.SetfsBold(BoldCB->isChecked());
    style.SetfsItalic(ItalicCB->isChecked());
    style.SetfsUnderline(UnderlineCB->isChecked());
    style.SetfsAltFont(AltFontCB->isChecked());
    node.Color().SetFGColor(FGColor);
    node.Color().SetBGColor(BGColor);
}

// Loads one start-stop pair with its stop rule, for the form that edits a single key.
void TXMLItemEditDlg::LoadStopRules(const TXMLStartStopItem& item)
{
    const bool parStop = ReadOr([&] { return item.ssoParStop(); }, false);
    const bool delStop = ReadOr([&] { return item.ssoDelStop(); }, false);
    ParStopCB->setChecked(parStop);
    // Stopping at the end of the line takes precedence when a document sets both flags. The form
    // then shows that rule alone, and SaveKey writes the other flag as false.
    DelStopCB->setChecked(delStop && !parStop);
    NoneStopRulesRB->setChecked(!parStop && !delStop);
    StartKeyEdit->setText(item.StartKey());
    StopKeyEdit->setText(item.StopKey());
}

// Writes to an existing pair as well as to one just added by the caller. None is stored as both
// flags being false.
void TXMLItemEditDlg::SaveKey(const TXMLStartStopItem& item) const
{
    item.SetssoParStop(ParStopCB->isChecked());
    item.SetssoDelStop(DelStopCB->isChecked());
    item.SetStartKey(StartKeyEdit->text());
    item.SetStopKey(StopKeyEdit->text());
}

// Fills the form for editing a whole section. An index outside the list, or another kind, leaves
// the fields at their initial values.
void TXMLItemEditDlg::LoadFromDoc(int index, int kind, const TXMLSyntaxDoc& doc)
{
    if (kind == 1 && index >= 0 && index < doc.Keywords().Count()) {
        const TXMLKeywords section = doc.Keywords().Item(index);
        ItemNameEdit->setText(ReadOr([&] { return section.ItemName(); }, QString()));
        LoadStyle(section);
    } else if (kind == 2 && index >= 0 && index < doc.StartStopKeys().Count()) {
        const TXMLStartStopKeys section = doc.StartStopKeys().Item(index);
        ItemNameEdit->setText(ReadOr([&] { return section.ItemName(); }, QString()));
        LoadStyle(section);
        // The number first: set after the box, it would untick a folding
        // section of another context, and OK would write it back unfolded.
        ContextNoEdit->setText(QString::number(ReadOr([&] { return section.ContextID(); }, 1)));
        // Ticking the box from code does not emit clicked, so the loaded context number is not
        // forced to 1.
        CodeFoldingCB->setChecked(ReadOr([&] { return section.ssoCollapsible(); }, false));
    }
}

namespace {

// Must run before the dialog does, because Run and Validate both act on what is visible here.
void ShapeSection(TXMLItemEditDlg& dlg, int kind, bool adding)
{
    const bool startStop = kind == 2;
    // A new start-stop section is created together with its first key, so the key fields are
    // needed then. When editing, the keys are left out, as they are changed one by one in
    // ShowStartStopDialog.
    dlg.StartStopGroupBox->setVisible(adding && startStop);
    dlg.ContextLabel->setVisible(startStop);
    dlg.ContextNoEdit->setVisible(startStop);
    dlg.CodeFoldingCB->setVisible(startStop);
    dlg.TemplateCombo->setVisible(startStop);
    dlg.SectionGroupBox->setTitle(startStop ? QStringLiteral("Start-Stop Key Section: ")
                                            : QStringLiteral("Keyword Section: "));
    dlg.setWindowTitle(adding ? QStringLiteral("Add Entry") : QStringLiteral("Edit Entry"));
}

// Runs the shaped and loaded form and tells whether it was confirmed. Where key fields are shown
// they get the focus first, even if there is a name field too.
bool Run(TXMLItemEditDlg& dlg)
{
    if (dlg.StartStopGroupBox->isVisibleTo(&dlg))
        dlg.StartKeyEdit->setFocus();
    else
        dlg.ItemNameEdit->setFocus();
    return dlg.exec() == 1;
}

template <class Section>
void SaveSection(const TXMLItemEditDlg& dlg, const Section& section)
{
    section.SetItemName(dlg.ItemNameEdit->text());
    section.SetMouseCursor(1);
    dlg.SaveStyle(section);
}

// Adds to the common section values the two that only start-stop sections have here: the context
// number and the folding flag.
void SaveStartStopSection(const TXMLItemEditDlg& dlg, const TXMLStartStopKeys& section)
{
    section.SetItemName(dlg.ItemNameEdit->text());
    section.SetContextID(dlg.ContextNumber());
    section.SetMouseCursor(1);
    section.SetssoCollapsible(dlg.CodeFoldingCB->isChecked());
    dlg.SaveStyle(section);
}

} // namespace

// The section is created after OK, so cancelling leaves no empty section behind. Mode 1 turns on
// the check for duplicate names, which needs Doc to be set.
bool ShowAddSectionDialog(int kind, const TXMLSyntaxDoc& doc)
{
    TXMLItemEditDlg dlg;
    dlg.Mode = 1;
    dlg.Kind = kind;
    dlg.Doc = doc;
    ShapeSection(dlg, kind, true);
    if (!Run(dlg))
        return false;
    if (kind == 1) {
        const TXMLKeywords section = doc.Keywords().Add();
        // Count is read after Add, so it includes the new section and the stored index starts at
        // 1: with two sections present, the third gets 3.
        section.SetItemIndex(doc.Keywords().Count());
        SaveSection(dlg, section);
    } else if (kind == 2) {
        const TXMLStartStopKeys section = doc.StartStopKeys().Add();
        section.SetItemIndex(doc.StartStopKeys().Count());
        SaveStartStopSection(dlg, section);
        // The section's first key comes from the same form; Validate has already made sure that
        // its start key is not empty.
        dlg.SaveKey(section.StartStopItems().Add());
    }
    return true;
}

bool ShowEditSectionDialog(int index, int kind, const TXMLSyntaxDoc& doc)
{
    TXMLItemEditDlg dlg;
    dlg.Mode = 2;
    dlg.Kind = kind;
    dlg.Doc = doc;
    ShapeSection(dlg, kind, false);
    dlg.LoadFromDoc(index, kind, doc);
    if (!Run(dlg))
        return false;
    // The index is checked again because an index out of range gets past LoadFromDoc without an
    // error. Nothing is written then, so a result of true means that OK was pressed, not that a
    // section changed.
    if (kind == 1 && index >= 0 && index < doc.Keywords().Count())
        SaveSection(dlg, doc.Keywords().Item(index));
    else if (kind == 2 && index >= 0 && index < doc.StartStopKeys().Count())
        SaveStartStopSection(dlg, doc.StartStopKeys().Item(index));
    return true;
}

// Adding asks for the key alone, while editing shows the section and the chosen key together and
// saves both.
bool ShowStartStopDialog(int row, const TXMLStartStopKeys& section, bool add)
{
    TXMLItemEditDlg dlg;
    dlg.Kind = 2;
    if (add) {
        // Hiding the group also takes the name field out of Validate, which would otherwise demand
        // a section name for a mere key.
        dlg.SectionGroupBox->hide();
        if (!Run(dlg))
            return false;
        dlg.SaveKey(section.StartStopItems().Add());
        return true;
    }
    dlg.ItemNameEdit->setText(ReadOr([&] { return section.ItemName(); }, QString()));
    dlg.LoadStyle(section);
    // The number before the box, as LoadFromDoc does.
    dlg.ContextNoEdit->setText(QString::number(ReadOr([&] { return section.ContextID(); }, 1)));
    dlg.CodeFoldingCB->setChecked(ReadOr([&] { return section.ssoCollapsible(); }, false));
    // Kept for the save, so that the same row is read before the dialog and written after it.
    // Without a valid row only the section values are written.
    const bool hasRow = row >= 0 && row < section.StartStopItems().Count();
    if (hasRow)
        dlg.LoadStopRules(section.StartStopItems().Item(row));
    if (!Run(dlg))
        return false;
    SaveStartStopSection(dlg, section);
    if (hasRow)
        dlg.SaveKey(section.StartStopItems().Item(row));
    return true;
}

// Reuses the start-stop form for one HTML element: the start key field holds the element's name,
// and the two otherwise hidden boxes hold its attribute and complement flags.
bool ShowHTMLElementDialog(int row, const TXMLHTML_Elements& htmlElements, const TXMLSyntaxDoc& doc, bool add)
{
    TXMLItemEditDlg dlg;
    dlg.StartStopGroupBox->setTitle(QStringLiteral("Element"));
    for (QWidget* w : std::initializer_list<QWidget*>{dlg.StartKeyLabel, dlg.StopKeyLabel, dlg.StopKeyEdit,
                                                      dlg.TemplateCombo, dlg.PositionGroup, dlg.StylingGroup,
                                                      dlg.StopRulesGroup, dlg.CodeFoldingCB, dlg.BoldCB, dlg.ItalicCB,
                                                      dlg.UnderlineCB, dlg.AltFontCB, dlg.ContextNoEdit,
                                                      dlg.ContextLabel})
        w->hide();
    dlg.AttribCB->show();
    dlg.ComplementCB->show();
    // The entries are used for both reading and writing, so an entry added or changed through them
    // ends up in the document.
    const auto entries = htmlElements.Entries();
    if (add) {
        dlg.SectionGroupBox->hide();
        if (!Run(dlg))
            return false;
        const TXMLEntry entry = entries.Add();
        entry.SetElement(dlg.StartKeyEdit->text());
        entry.SetAttributes(dlg.AttribCB->isChecked());
        entry.SetComplement(dlg.ComplementCB->isChecked());
        return true;
    }
    dlg.ItemNameEdit->setText(ReadOr([&] { return htmlElements.ItemName(); }, QString()));
    // Item 1 is the second item, so at least two are needed. The colour belongs to the document's
    // HTML colouring and not to the entry, so a change made here is not limited to the row being
    // edited.
    const bool hasKeywordColor = doc.HTML_Coloring().Count() > 1;
    if (hasKeywordColor) {
        const TXMLColor color = doc.HTML_Coloring().Item(1).Color();
        dlg.FGColor = ReadOr([&] { return color.FGColor(); }, SyntaxNoColor);
        dlg.BGColor = ReadOr([&] { return color.BGColor(); }, SyntaxNoColor);
    }
    const bool hasRow = row >= 0 && row < entries.Count();
    if (hasRow) {
        const TXMLEntry entry = entries.Item(row);
        dlg.StartKeyEdit->setText(ReadOr([&] { return entry.Element(); }, QString()));
        dlg.AttribCB->setChecked(ReadOr([&] { return entry.Attributes(); }, false));
        dlg.ComplementCB->setChecked(ReadOr([&] { return entry.Complement(); }, false));
    }
    if (!Run(dlg))
        return false;
    if (hasKeywordColor) {
        const TXMLColor color = doc.HTML_Coloring().Item(1).Color();
        color.SetFGColor(dlg.FGColor);
        color.SetBGColor(dlg.BGColor);
    }
    if (hasRow) {
        const TXMLEntry entry = entries.Item(row);
        entry.SetElement(dlg.StartKeyEdit->text());
        entry.SetAttributes(dlg.AttribCB->isChecked());
        entry.SetComplement(dlg.ComplementCB->isChecked());
    }
    return true;
}

// A document has a single sub-highlighter, so there is no index and no way to add one; the form
// edits it in place.
bool ShowSubHighlighterDialog(const TXMLSyntaxDoc& doc)
{
    TXMLItemEditDlg dlg;
    // Kind 4 makes Validate insist on both the start key and the stop key.
    dlg.Kind = 4;
    dlg.Doc = doc;
    // With the name field hidden, Validate skips the name checks. The positioning and styling
    // rules stay visible, because LoadStyle and SaveStyle handle them for this node too.
    for (QWidget* w : std::initializer_list<QWidget*>{dlg.ItemNameEdit, dlg.NameLabel, dlg.TemplateCombo,
                                                      dlg.ContextLabel, dlg.ContextNoEdit, dlg.StopRulesGroup})
        w->hide();
    dlg.SectionGroupBox->setTitle(QStringLiteral("Sub-Highlighter Section: "));
    const TXMLSubHighlighter sub = doc.SubHighlighter();
    dlg.LoadStyle(sub);
    dlg.CodeFoldingCB->setChecked(ReadOr([&] { return sub.ssoCollapsible(); }, false));
    dlg.StartKeyEdit->setText(sub.StartKey());
    dlg.StopKeyEdit->setText(sub.StopKey());
    if (!Run(dlg))
        return false;
    // The stop rules were hidden and have no counterpart here, so the keys are written directly
    // instead of through SaveKey.
    dlg.SaveStyle(sub);
    sub.SetssoCollapsible(dlg.CodeFoldingCB->isChecked());
    sub.SetStartKey(dlg.StartKeyEdit->text());
    sub.SetStopKey(dlg.StopKeyEdit->text());
    return true;
}

#pragma once

// The one dialog through which the syntax editor adds and edits the parts of
// a syntax definition that carry several attributes at once: keyword and
// start-stop sections, a start-stop key, the sub-highlighter and an HTML
// element entry. Each routine shapes the dialog for its use, fills it, shows
// it modally and writes the document only when the user confirms.

#include "core/syntaxdoc/IXMLSyntax.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// True when the user confirmed and the document was written.
bool ShowAddSectionDialog(int kind, const TXMLSyntaxDoc& doc);
bool ShowEditSectionDialog(int index, int kind, const TXMLSyntaxDoc& doc);
bool ShowStartStopDialog(int row, const TXMLStartStopKeys& section, bool add);
bool ShowHTMLElementDialog(int row, const TXMLHTML_Elements& htmlElements, const TXMLSyntaxDoc& doc, bool add);
bool ShowSubHighlighterDialog(const TXMLSyntaxDoc& doc);

class TXMLItemEditDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TXMLItemEditDlg(QWidget* parent = nullptr);

    // Mode 1 adds a section, 2 edits one; Kind 1 keywords, 2 start-stop,
    // 4 the sub-highlighter.
    int Mode = 0;
    int Kind = 0;
    std::optional<TXMLSyntaxDoc> Doc;

    // The section templates of start-stop sections, by the combo's items.
    void TemplateComboSelect(int index);
    // Every check of OK; false keeps the dialog open (a warning was shown).
    bool Validate();
    void LoadFromDoc(int index, int kind, const TXMLSyntaxDoc& doc);

    // The attributes both ways, for any node that has them.
    template <class Node>
    void LoadStyle(const Node& node);
    template <class Node>
    void SaveStyle(const Node& node) const;
    void LoadStopRules(const TXMLStartStopItem& item);
    void SaveKey(const TXMLStartStopItem& item) const;
    int ContextNumber() const;

    QGroupBox* SectionGroupBox = nullptr;
    QLabel* NameLabel = nullptr;
    QLineEdit* ItemNameEdit = nullptr;
    QLabel* ContextLabel = nullptr;
    QLineEdit* ContextNoEdit = nullptr;
    QCheckBox* CodeFoldingCB = nullptr;
    QCheckBox* BoldCB = nullptr;
    QCheckBox* ItalicCB = nullptr;
    QCheckBox* UnderlineCB = nullptr;
    QCheckBox* AltFontCB = nullptr;
    QPushButton* FGColorBtn = nullptr;
    QPushButton* BGColorBtn = nullptr;
    QComboBox* TemplateCombo = nullptr;
    QGroupBox* PositionGroup = nullptr;
    QRadioButton* FirstParWordCB = nullptr;
    QRadioButton* FirstNonBlankCB = nullptr;
    QRadioButton* StartParCB = nullptr;
    QRadioButton* NonePosRulesRB = nullptr;
    QGroupBox* StylingGroup = nullptr;
    QCheckBox* WholeWordsOnlyCB = nullptr;
    QCheckBox* MatchCaseCB = nullptr;
    QGroupBox* StartStopGroupBox = nullptr;
    QLabel* StartKeyLabel = nullptr;
    QLineEdit* StartKeyEdit = nullptr;
    QLabel* StopKeyLabel = nullptr;
    QLineEdit* StopKeyEdit = nullptr;
    QGroupBox* StopRulesGroup = nullptr;
    QRadioButton* DelStopCB = nullptr;
    QRadioButton* ParStopCB = nullptr;
    QRadioButton* NoneStopRulesRB = nullptr;
    QCheckBox* AttribCB = nullptr;
    QCheckBox* ComplementCB = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* cancelBtn = nullptr;

    int FGColor = SyntaxNoColor;
    int BGColor = SyntaxNoColor;

private:
    void PickColor(int& value, QPushButton* button);
    void ShowColor(int value, QPushButton* button);
    void Warn(const QString& text);
};

#pragma once
// "Break A Line": breaks the active editor's lines at a character, or lays
// out XML one tag a line. The dialog only asks; the commands it raises do the
// work, through the editor actions below, which the program's commands call.

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class TPlusMemoCore;

class TBreakLineForm : public QDialog
{
    Q_OBJECT

public:
    explicit TBreakLineForm(QWidget* parent = nullptr);

    // One element per line, with lb between; nothing when the XML is not
    // well-formed (see BreakLineText.h).
    static std::optional<QString> BreakXML(const QString& text, const QString& lb);
    // Lines indented by tag depth, tabCount TABs a level.
    static QString IndentXML(const QString& text, int tabCount);

    // What the dialog raises: break lines at the character given, re-indent
    // the XML, and give the focus back to the editor when it closes.
    std::function<void(const QString& character)> OnBreakLines;
    std::function<void()> OnIndentXML;
    std::function<void()> OnFocusEditor;

    void BreakBtnClick();
    void BreakXMLClick();
    void FormClose();

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* replaceEdit = nullptr;
    QPushButton* BreakBtn = nullptr;
    QPushButton* BreakXMLBtn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

// Inserts the memo's line break after every occurrence of the first
// character of s in the selection, or without one in the caret's line, and
// puts the result in its place. False (and nothing changed) when s is empty
// or the character does not occur.
bool BreakLinesInEditor(TPlusMemoCore& memo, const QString& s);

// Lays out the selection, or without one the whole text, as indented XML
// while the wait window shows, and puts the result in its place, as one
// undoable change. When the XML is not well-formed, the memo is left
// unchanged and the user is told what is wrong and where. False when nothing
// was changed.
bool IndentXMLInEditor(TPlusMemoCore& memo);

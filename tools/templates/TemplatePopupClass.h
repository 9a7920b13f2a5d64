#pragma once

// The code templates of a document class: a small list that opens at the
// caret, shows a template's text as the hint of its row, and inserts the
// chosen one (Enter or a double click) at the caret. Esc or a click outside
// closes it.

#include <QString>
#include <QWidget>

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;
class TPlusMemoCore;

// A stored template ready to insert: character 3 becomes the line break
// given (commas stay as they are), the first "|" is taken out, and
// CaretOffset is where it was, counted in the text as inserted.
struct TTemplateText
{
    QString Text;
    qsizetype CaretOffset = 0;
};
TTemplateText PrepareTemplate(const QString& storedText, const QString& lineBreak);

// Inserts the template at the caret (after the whole line when the caret
// stands past its end) and puts the caret where the template's mark was.
void InsertTemplate(TPlusMemoCore& memo, const QString& storedText);

class TTemplatePopupForm : public QWidget
{
    Q_OBJECT

public:
    explicit TTemplatePopupForm(QWidget* parent = nullptr);

    // Fills the list from the template file and shows the popup at the
    // global point (moved left until it fits on its screen). The editor gets
    // the template; Inserted runs after an insertion.
    void ShowFor(TPlusMemoCore* memo, const QString& templateFile, QPoint globalPos);
    std::function<void()> Inserted;

    QTreeWidget* List() const { return m_list; }
    // Inserts the selected row's template and hides the popup.
    void InsertSelected();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString TemplateOf(const QTreeWidgetItem& row) const;

    QTreeWidget* m_list;
    TPlusMemoCore* m_memo = nullptr;
    QString m_templateFile;
};

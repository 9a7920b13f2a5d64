/*
 * Offers the templates of a file in a popup list and puts the chosen one into the editor. ShowFor
 * keeps the editor and the file name, fills the rows and shows the popup; Enter or a double click
 * then goes through InsertSelected to InsertTemplate, which takes text and caret offset from
 * PrepareTemplate. Hiding the popup drops the editor pointer, so each insertion needs a ShowFor
 * before it.
 */
#include "tools/templates/TemplatePopupClass.h"

#include "core/docclasses/FileHandlerU.h"
#include "platform/memo/PlusMemoCore.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

TTemplateText PrepareTemplate(const QString& storedText, const QString& lineBreak)
{
    TFileHandler expander;
    QString text = expander.ExpandTemplate(storedText, 0);
    const qsizetype mark = std::clamp<qsizetype>(expander.CaretPos, 0, text.size());
    // The mark is counted after every break has become the editor's own, so
    // the caret lands where it was whatever the document's line breaks. The
    // stored lines are joined by character 3, never by a comma: a comma is
    // the template's own text (an argument list, say) and stays.
    const auto convert = [&](QString part) {
        part.replace(QStringLiteral("\r\n"), lineBreak);
        return part;
    };
    // Only the converted first part gives the offset: with "a\r\nb", the mark at 3 and "\n" as
    // line break, before is "a\n" and the offset 2, not 3.
    const QString before = convert(text.left(mark));
    return {before + convert(text.mid(mark)), before.size()};
}

void InsertTemplate(TPlusMemoCore& memo, const QString& storedText)
{
    const TTemplateText t = PrepareTemplate(storedText, memo.LineBreakText());
    const qsizetype par = memo.CaretPar();
    // The caret may stand past the end of its line: column 12 in a line of 5 characters becomes 5.
    // The selection is then emptied, so that SetSelText inserts and replaces nothing.
    const qsizetype col = std::min<qsizetype>(memo.CaretCol(), memo.Paragraph(par).size());
    memo.SetSelLength(0);
    memo.SetCaretPar(par);
    memo.SetCaretCol(col);
    // Read before the insertion, because CaretOffset counts from the first inserted character:
    // start 40 and offset 2 put the caret at 42.
    const qsizetype start = memo.SelStart();
    memo.SetSelText(t.Text);
    memo.SetSelStart(std::clamp<qsizetype>(start + t.CaretOffset, 0, memo.TextLength()));
}

TTemplatePopupForm::TTemplatePopupForm(QWidget* parent) : QWidget(parent, Qt::Popup), m_list(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("TemplatePopupForm"));
    resize(349, 113);
    m_list->setObjectName(QStringLiteral("TemplateList"));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Description")});
    m_list->setRootIsDecorated(false);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->header()->setSectionsClickable(false);
    m_list->setColumnWidth(0, 110);
    // Rows stand by name, whatever their order in the file, so the row ShowFor selects is the
    // first by name.
    m_list->setSortingEnabled(true);
    m_list->sortByColumn(0, Qt::AscendingOrder);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { InsertSelected(); });
}

QString TTemplatePopupForm::TemplateOf(const QTreeWidgetItem& row) const
{
    // The row's own section: two rows may show the same name and description.
    return ReadTemplateText({row.text(0), row.text(1), row.data(0, Qt::UserRole).toString()}, m_templateFile);
}

void TTemplatePopupForm::ShowFor(TPlusMemoCore* memo, const QString& templateFile, QPoint globalPos)
{
    m_memo = memo;
    m_templateFile = templateFile;
    m_list->clear();
    for (const TTemplateRow& entry : ReadTemplateList(templateFile)) {
        auto* row = new QTreeWidgetItem(m_list, {entry.Name, entry.Description});
        row->setData(0, Qt::UserRole, entry.Section);
        const QString hint = ReadTemplateText(entry, templateFile);
        row->setToolTip(0, PrepareTemplate(hint, QStringLiteral("\n")).Text);
        row->setToolTip(1, row->toolTip(0));
    }
    if (const QScreen* screen = QGuiApplication::screenAt(globalPos)) {
        const QRect area = screen->availableGeometry();
        // QRect::right() is the last pixel inside, hence the + 1. On a screen from 0 to 1919 a
        // popup 349 wide asked for at 1800 moves to 1571. The left edge wins if the popup is wider
        // than the screen.
        globalPos.setX(std::max(area.left(), std::min(globalPos.x(), area.right() + 1 - width())));
    }
    move(globalPos);
    show();
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    m_list->setFocus();
}

void TTemplatePopupForm::InsertSelected()
{
    const QTreeWidgetItem* row = m_list->currentItem();
    // The insertion has to come before hide(), since hideEvent clears m_memo.
    if (row && m_memo) {
        InsertTemplate(*m_memo, TemplateOf(*row));
        if (Inserted)
            Inserted();
    }
    hide();
}

// The list has the focus; Enter and Esc get here because the item view leaves them unhandled and
// Qt passes them on to the parent.
void TTemplatePopupForm::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        InsertSelected();
        return;
    case Qt::Key_Escape:
        hide();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TTemplatePopupForm::hideEvent(QHideEvent* event)
{
    m_memo = nullptr;
    QWidget::hideEvent(event);
}

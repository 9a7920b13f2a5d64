#include "platform/memo/PlusMemoCore.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FakeDialogService.h"
#include "tools/dialogs/BreakLineClassU.h"
#include "tools/dialogs/BreakLineText.h"
#include "tools/dialogs/CommentText.h"
#include "tools/dialogs/CommentU.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// What the preview shows for a result: its CR LF pairs as paragraph breaks.
QString AsPreview(QString result)
{
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (result.endsWith(u'\n'))
        result.chop(1);
    return result;
}

class CommentFormTest : public ::testing::Test
{
protected:
    void SetUp() override { TCommentForm::SetRememberedStyle(csSlash); }
    void TearDown() override { TCommentForm::SetRememberedStyle(csSlash); }
};

TEST_F(CommentFormTest, PreviewIsWhatOkWritesAcrossStyleChanges)
{
    TCommentForm form;
    form.InputText = QString::fromUtf8("// Ω one\r\ntwo");
    form.show();
    EXPECT_TRUE(form.SlashCommentCB->isChecked());
    EXPECT_EQ(form.PreviewText(), QString::fromUtf8("//// Ω one\n//two"));

    // Input that already carries the first style's marker keeps it: the
    // preview is never stripped of markers OK would keep.
    form.CppCommentsCB->click();
    form.PasCommentCB->click();
    form.CppCommentsCB->click();
    const QString preview = form.PreviewText();
    EXPECT_EQ(preview, QString::fromUtf8("/*// Ω one\ntwo*/"));

    form.OKBtn->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.ResultText, QString::fromUtf8("/*// Ω one\r\ntwo*/\r\n"));
    EXPECT_EQ(AsPreview(form.ResultText), preview);

    // The next dialog starts with the style chosen last.
    TCommentForm next;
    next.InputText = "x";
    next.show();
    EXPECT_TRUE(next.CppCommentsCB->isChecked());
    EXPECT_EQ(next.PreviewText(), "/*x*/");
}

TEST_F(CommentFormTest, CustomTextsShowInThePreviewAndInTheResult)
{
    TCommentForm form;
    form.InputText = "a\nb\n";
    form.show();
    form.CustomCommentCB->click();
    EXPECT_EQ(form.PreviewText(), "a\nb");
    QTest::keyClicks(form.CustBeginEdit, "# ");
    EXPECT_EQ(form.PreviewText(), "# a\n# b");
    QTest::keyClicks(form.CustEndEdit, "!");
    EXPECT_EQ(form.PreviewText(), "# a\nb!");
    form.OKBtn->click();
    EXPECT_EQ(form.ResultText, "# a\r\nb!\r\n");
}

TEST_F(CommentFormTest, UncommentModeShowsTheInputAndUncommentsOnOk)
{
    TCommentForm::SetRememberedStyle(csPascal);
    TCommentForm form;
    form.InputText = "{a\r\nb}  ";
    form.Uncomment = true;
    form.show();
    EXPECT_FALSE(form.Memo1->isEnabled());
    EXPECT_EQ(form.PreviewText(), "{a\nb}  ");
    EXPECT_FALSE(form.PasCommentCB->isChecked());
    form.OKBtn->click();
    EXPECT_EQ(form.ResultText, "a\r\nb\r\n");
}

TEST_F(CommentFormTest, DialogReplacesTheSelectionOnOkOnly)
{
    TPlusMemoCore memo;
    memo.SetText(u"keep\r\nx\r\ny\r\nkeep");
    memo.SetSelStart(6);
    memo.SetSelLength(4); // "x\r\ny"
    // Cancel first: nothing changes.
    QTimer::singleShot(0, [] {
        if (auto* form = qobject_cast<TCommentForm*>(QApplication::activeModalWidget()))
            form->CancelBtn->click();
    });
    EXPECT_FALSE(ShowCommentDialog(memo, "/tmp/a.cpp", false));
    EXPECT_EQ(memo.Text(), "keep\r\nx\r\ny\r\nkeep");

    QTimer::singleShot(0, [] {
        if (auto* form = qobject_cast<TCommentForm*>(QApplication::activeModalWidget())) {
            EXPECT_EQ(form->Extension, ".cpp");
            form->CppCommentsCB->click();
            form->OKBtn->click();
        }
    });
    EXPECT_TRUE(ShowCommentDialog(memo, "/tmp/a.cpp", false));
    EXPECT_EQ(memo.Text(), "keep\r\n/*x\r\ny*/\r\nkeep"); // no empty line gained
    // A selection of whole lines, break included, keeps its break.
    memo.SetText(u"a\r\nb\r\n");
    memo.SetSelStart(0);
    memo.SetSelLength(3); // "a\r\n"
    QTimer::singleShot(0, [] {
        if (auto* form = qobject_cast<TCommentForm*>(QApplication::activeModalWidget())) {
            form->SlashCommentCB->click();
            form->OKBtn->click();
        }
    });
    EXPECT_TRUE(ShowCommentDialog(memo, "/tmp/a.cpp", false));
    EXPECT_EQ(memo.Text(), "//a\r\nb\r\n");
}

TEST(BreakLinesInEditor, SelectionOrCaretLine)
{
    struct
    {
        const char* name;
        TPlusLineBreak lineBreak;
        QString text;
        qsizetype selStart;
        qsizetype selLength;
        QString s;
        bool changed;
        QString expected;
    } const cases[] = {
        {"caret line", pbCRLF, "x,y\r\na,b,c\r\nz,", 7, 0, ",", true, "x,y\r\na,\r\nb,\r\nc\r\nz,"},
        {"selection only", pbCRLF, "a,b,c", 2, 3, ",", true, "a,b,\r\nc"},
        {"LF editor", pbLF, "a;b", 0, 0, ";x", true, "a;\nb"},
        {"missing character", pbCRLF, "a b", 0, 0, ",", false, "a b"},
        {"no character", pbCRLF, "a,b", 0, 0, "", false, "a,b"},
    };
    for (const auto& c : cases) {
        TPlusMemoCore memo;
        memo.SetLineBreak(c.lineBreak);
        memo.SetText(c.text);
        memo.SetSelStart(c.selStart);
        memo.SetSelLength(c.selLength);
        EXPECT_EQ(BreakLinesInEditor(memo, c.s), c.changed) << c.name;
        EXPECT_EQ(memo.Text(), c.expected) << c.name;
    }
}

TEST(IndentXMLInEditor, WholeTextSelectionAndRefusal)
{
    TFakeDialogService dialogs;
    TScopedDialogService use(&dialogs);

    // No selection: the whole text is laid out in one undoable change; the
    // text inside elements, non-Latin characters and the line break stay.
    TPlusMemoCore memo;
    memo.SetTabStops(1);
    memo.SetText(QString::fromUtf8("<r><t>日本\r\nline two</t><e/></r>\r\n"));
    memo.ClearUndo();
    const QString before = memo.Text();
    ASSERT_TRUE(IndentXMLInEditor(memo));
    EXPECT_EQ(memo.Text(), QString::fromUtf8("<r>\r\n\t<t>日本\r\nline two</t>\r\n\t<e/>\r\n</r>\r\n"));
    EXPECT_EQ(dialogs.WaitMessages(), QStringList{"Parsing...|Parsing the XML,\r\nPlease Wait..."});
    EXPECT_FALSE(dialogs.WaitMessageShown());
    EXPECT_TRUE(dialogs.Shown().empty());
    memo.Undo();
    EXPECT_EQ(memo.Text(), before);
    EXPECT_FALSE(memo.CanUndo());

    // A selection: only it is replaced, with the editor's tab stops and its
    // line break, and the text after it stays on its line.
    TPlusMemoCore part;
    part.SetLineBreak(pbLF);
    part.SetTabStops(2);
    part.SetText(u"before <a><b>x</b></a> after");
    part.SetSelStart(7);
    part.SetSelLength(15);
    ASSERT_TRUE(IndentXMLInEditor(part));
    EXPECT_EQ(part.Text(), "before <a>\n\t\t<b>x</b>\n</a> after");

    // Malformed XML: unchanged, and the user is told what and where in the
    // document, not in the selection.
    TPlusMemoCore refused;
    refused.SetText(u"x\r\nab <a>1 < 2</a>");
    const QString refusedText = refused.Text();
    refused.SetSelStart(6);
    refused.SetSelLength(refused.TextLength() - 6);
    EXPECT_FALSE(IndentXMLInEditor(refused));
    EXPECT_EQ(refused.Text(), refusedText);
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown().at(0).Message.Message, XMLReindentRefusedMessage({"\"<\" that starts no tag (write &lt;)", 2, 9}));
    EXPECT_FALSE(dialogs.WaitMessageShown());

    // Nested 20,000 deep: refused in the program's words before any layout
    // is built, and the text stays as it was.
    TPlusMemoCore deep;
    deep.SetTabStops(4);
    deep.SetText(QString(QStringLiteral("<a>").repeated(20000) + QStringLiteral("</a>").repeated(20000)));
    const QString deepText = deep.Text();
    EXPECT_FALSE(IndentXMLInEditor(deep));
    EXPECT_EQ(deep.Text(), deepText);
    ASSERT_EQ(dialogs.Shown().size(), 2u);
    EXPECT_EQ(dialogs.Shown().at(1).Message.Message,
              QStringLiteral("The XML could not be re-indented: the elements are nested more than 256 levels deep "
                             "(line 1, column 769).\r\nThe document was left unchanged."));

    // Nothing to change: no change, no undo step.
    TPlusMemoCore same;
    same.SetText(u"<a>x</a>");
    same.ClearUndo();
    EXPECT_FALSE(IndentXMLInEditor(same));
    EXPECT_FALSE(same.CanUndo());

    // An empty editor: nothing, not even the wait window.
    TPlusMemoCore empty;
    EXPECT_FALSE(IndentXMLInEditor(empty));
    EXPECT_EQ(dialogs.WaitMessages().size(), 5);
}

TEST(BreakLineForm, RaisesItsCommandsAndHandsTheFocusBack)
{
    TBreakLineForm form;
    QStringList raised;
    int focused = 0;
    form.OnBreakLines = [&](const QString& s) { raised << "break " + s; };
    form.OnIndentXML = [&] { raised << "xml"; };
    form.OnFocusEditor = [&] { ++focused; };

    form.show();
    // Enter on an empty edit raises nothing and keeps the dialog.
    QTest::keyClick(form.replaceEdit, Qt::Key_Return);
    EXPECT_TRUE(raised.isEmpty());
    EXPECT_TRUE(form.isVisible());
    // A typed character replaces the one there.
    QTest::keyClicks(form.replaceEdit, "a,");
    EXPECT_EQ(form.replaceEdit->text(), ",");
    QTest::keyClick(form.replaceEdit, Qt::Key_Return);
    EXPECT_EQ(raised, QStringList{"break ,"});
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(focused, 1);

    form.show();
    form.BreakXMLBtn->click();
    EXPECT_EQ(raised.last(), "xml");
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(focused, 2);

    form.show();
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(focused, 3);
    EXPECT_EQ(raised.size(), 2);
}

} // namespace

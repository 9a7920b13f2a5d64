/*
 * Checks how a stored template becomes text in a memo, first through InsertTemplate alone and then
 * through the popup that lists a template file. A stored template keeps its lines apart with
 * character 3 and marks the caret's place with '|'; insertion turns the first into the memo's own
 * line break and drops the second. The popup tests write a small file, call ShowFor to fill the
 * list, select a row and call InsertSelected, then compare the memo's text with the section behind
 * that row.
 */
#include "tools/templates/TemplatePopupClass.h"

#include "platform/memo/PlusMemo.h"
#include "support/TempFolders.h"

#include <QFile>
#include <QTreeWidget>

namespace {

const QChar Etx(3);

// One insertion into a one-line memo. Expected and ExpectedCaret are written as if a line break
// were one character; the test adjusts both for longer breaks.
struct TCase
{
    const char* Name;
    QString Line; // the one paragraph before
    qsizetype Column;
    QString Stored; // the template as stored
    QString Expected; // with "\n" for the document's break
    qsizetype ExpectedCaret; // in Expected
};

QString WithBreak(QString text, const QString& lineBreak)
{
    return text.replace(QStringLiteral("\n"), lineBreak);
}

TEST(TemplateInsert, CaretLandsOnTheMarkWhateverTheLineBreak)
{
    // The caret sums are the text before the insertion plus the template up to its mark. In the
    // first case these are "abc" (3), "if x then" with its break (10) and "  go" (4), so 17. In
    // the third, column 6 lies beyond "ab"; the text is added at the line's end without padding
    // blanks, and the caret is at 3.
    const TCase cases[] = {
        {"three lines mid-line, mark ends the second", QStringLiteral("abcdef"), 3,
         QStringLiteral("if x then") + Etx + QStringLiteral("  go|") + Etx + QStringLiteral("end"),
         QStringLiteral("abcif x then\n  go\nenddef"), 3 + 10 + 4},
        {"commas stay commas", QStringLiteral("xy"), 1, QStringLiteral("printf(\"%d\\n\", |);") + Etx + QStringLiteral("f(a,b)"),
         QStringLiteral("xprintf(\"%d\\n\", );\nf(a,b)y"), 1 + 15},
        {"caret past the line's end", QStringLiteral("ab"), 6, QStringLiteral("T|"), QStringLiteral("abT"), 3},
        {"no mark: after the whole text", QStringLiteral(""), 0, QStringLiteral("one") + Etx + QStringLiteral("two"),
         QStringLiteral("one\ntwo"), 7},
    };
    for (const QString& lineBreak : {QStringLiteral("\n"), QStringLiteral("\r\n")}) {
        for (const TCase& c : cases) {
            TPlusMemoU memo;
            memo.SetLineBreak(lineBreak == u"\n" ? pbLF : pbCRLF);
            memo.SetText(c.Line);
            memo.SetCaretPar(0);
            memo.SetCaretCol(c.Column);
            InsertTemplate(memo, c.Stored);
            const QString expected = WithBreak(c.Expected, memo.LineBreakText());
            EXPECT_EQ(memo.Text(), expected) << c.Name << " " << lineBreak.size();
            // Each break before the caret adds its surplus characters. With CRLF the first case
            // moves from 17 to 18, while the second stays at 16 because its only break comes after
            // the caret. The backslash and n inside its printf text are two ordinary characters
            // and are not counted.
            const qsizetype extra = (memo.LineBreakText().size() - 1) *
                                    c.Expected.left(c.ExpectedCaret).count(u'\n');
            EXPECT_EQ(memo.SelStart(), c.ExpectedCaret + extra) << c.Name << " " << lineBreak.size();
        }
    }
}

class TemplatePopupTest : public TempFoldersTest
{
};

TEST_F(TemplatePopupTest, ListsTheTemplatesAndInsertsTheSelectedOne)
{
    const QString file = Folders().Path(QStringLiteral("C.tpl"));
    {
        // The inner block closes the file, so its contents are written out before the popup reads
        // it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A hex escape swallows every hex digit that follows. "\x03{" and "\x03}" end where they
        // should, but a line starting with a digit or a letter from a to f would need the literal
        // split after the escape.
        f.write("[while|a loop]\nTemplate=while (|)\x03{\x03}\n[for|counted]\nTemplate=for (i = 0, j = 9; i < j; ++i, --j)\n");
    }
    TPlusMemoU memo;
    memo.SetLineBreak(pbLF);
    memo.SetText(QStringLiteral("x"));
    memo.SetCaretCol(1);
    TTemplatePopupForm popup;
    int inserted = 0;
    popup.Inserted = [&] { ++inserted; };
    popup.ShowFor(&memo, file, QPoint(0, 0));
    ASSERT_EQ(popup.List()->topLevelItemCount(), 2);
    EXPECT_EQ(popup.List()->topLevelItem(0)->text(0), QStringLiteral("for")); // sorted by name
    // The hint shows the template as it will be inserted: real line breaks and no caret mark.
    EXPECT_EQ(popup.List()->topLevelItem(1)->toolTip(0), QStringLiteral("while ()\n{\n}"));
    EXPECT_EQ(popup.List()->topLevelItem(0)->toolTip(0), QStringLiteral("for (i = 0, j = 9; i < j; ++i, --j)"));
    popup.List()->setCurrentItem(popup.List()->topLevelItem(1));
    popup.InsertSelected();
    EXPECT_EQ(memo.Text(), QStringLiteral("xwhile ()\n{\n}"));
    // The caret stands between the parentheses: 1 for the "x" already there and 7 for "while (".
    EXPECT_EQ(memo.SelStart(), 8);
    EXPECT_EQ(inserted, 1);
    EXPECT_FALSE(popup.isVisible());

    // A file without sections: an empty list, no selection.
    QFile(file).resize(0);
    popup.ShowFor(&memo, file, QPoint(0, 0));
    EXPECT_EQ(popup.List()->topLevelItemCount(), 0);
    EXPECT_EQ(popup.List()->currentItem(), nullptr);
    popup.hide();
}

// Sections written by hand: "[name]" without a '|', and a description after
// a blank. Each is listed and inserts its own text.
TEST_F(TemplatePopupTest, HandWrittenSectionsInsertTheirText)
{
    const QString file = Folders().Path(QStringLiteral("H.tpl"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[foo]\nTemplate=foo text\n[bar| with blank ]\nTemplate=bar|text\n[foo|x]\nTemplate=other\n");
    }
    TTemplatePopupForm popup;
    // In list order, not file order: "bar" sorts before both "foo" sections. The '|' in "bar|text"
    // is the caret mark and disappears.
    const QStringList expected{QStringLiteral("bartext"), QStringLiteral("foo text"), QStringLiteral("other")};
    for (int row = 0; row < 3; ++row) {
        // A fresh memo for each row, so its text is that row's insertion alone. The popup is
        // reused and must be shown again, since inserting hides it; the count of 3 also proves
        // that the list is refilled, not appended to.
        TPlusMemoU memo;
        popup.ShowFor(&memo, file, QPoint(0, 0));
        ASSERT_EQ(popup.List()->topLevelItemCount(), 3);
        popup.List()->setCurrentItem(popup.List()->topLevelItem(row));
        popup.InsertSelected();
        EXPECT_EQ(memo.Text(), expected[row]) << row;
    }
}

// Two sections that list alike ("[a]" and "[a|]", "[a|d]" and "[a| d]") are
// two templates: each row inserts its own section's text, never the other's.
TEST_F(TemplatePopupTest, SectionsThatListAlikeInsertTheirOwnText)
{
    // Each pair appears in both orders, so a lookup that simply takes the first or the last match
    // in the file fails.
    const std::pair<const char*, const char*> pairs[] = {
        {"a", "a|"}, {"a|", "a"}, {"a|d", "a| d"}, {"a| d", "a|d"},
    };
    for (const auto& [first, second] : pairs) {
        SCOPED_TRACE(std::string(first) + " / " + second);
        const QString file = Folders().Path(QStringLiteral("P.tpl"));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("[") + first + "]\nTemplate=one\n[" + second + "]\nTemplate=two\n");
        }
        TTemplatePopupForm popup;
        QStringList inserted;
        for (int row = 0; row < 2; ++row) {
            TPlusMemoU memo;
            popup.ShowFor(&memo, file, QPoint(0, 0));
            ASSERT_EQ(popup.List()->topLevelItemCount(), 2);
            QTreeWidgetItem* item = popup.List()->topLevelItem(row);
            popup.List()->setCurrentItem(item);
            // Read before inserting. Neither template has a mark or a break, so hint and inserted
            // text must be equal, which ties the row the user sees to the section that is used.
            const QString hint = item->toolTip(0);
            popup.InsertSelected();
            EXPECT_EQ(memo.Text(), hint);
            inserted << memo.Text();
        }
        // Which of the two alike rows comes first is left open; it only matters that each text was
        // inserted once.
        inserted.sort();
        EXPECT_EQ(inserted, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    }
}

} // namespace

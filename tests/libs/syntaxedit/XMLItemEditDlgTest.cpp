// The section and item dialog: what OK accepts, the section templates, the
// coupling of code folding and context number, and what a confirmed dialog
// writes into the definition.

#include "tests/libs/syntaxedit/SyntaxEditFixture.h"

#include "syntax/HiliteTestSupport.h"

#include "libs/syntaxedit/XMLItemEditDlgU.h"
#include "syntax/hilite/BrnHilit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FakeDialogService.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

// GoogleTest builds a new fixture for each test, so a test may add, delete or change sections in
// Doc without upsetting the next one. Message boxes go to the fake service, which records them, so
// a refused entry can be checked without a window that waits for an answer.
class XMLItemEditDlg : public SyntaxEditFolders
{
protected:
    XMLItemEditDlg() : Doc(LoadSyntaxDoc(SyntaxFile(QStringLiteral("PAS_Syntax.xml")))) {}

    QString FirstKeywordSection() const { return Doc.Keywords().Item(0).ItemName(); }

    TFakeDialogService Dialogs;
    // Declared after Dialogs because it is given its address: members are destroyed in reverse
    // order, so the override ends before the service it points to.
    TScopedDialogService UseDialogs{&Dialogs};
    TXMLSyntaxDoc Doc;
};

// Acts on the dialog once it is the modal window.
void WhenModal(std::function<void(TXMLItemEditDlg&)> act)
{
    // Call this before the function that opens the dialog: that call blocks in the dialog's own
    // event loop, and the timer fires inside it. The timer is on the heap because it must outlive
    // this function.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dlg = qobject_cast<TXMLItemEditDlg*>(QApplication::activeModalWidget());
        // Until the dialog is up there is nothing to act on, so the next tick, 5 ms later, looks
        // again.
        if (!dlg)
            return;
        // Stopped before act runs, so that act is called once even if it starts an event loop of
        // its own. Deletion is deferred because this code runs inside the timer's own signal.
        timer->stop();
        timer->deleteLater();
        // The timer below has dlg as its context, so it is dropped if the dialog is destroyed
        // within the two seconds. Its result 3 is neither QDialog::Rejected (0) nor
        // QDialog::Accepted (1).
        act(*dlg);
        // A check that refused keeps the dialog open: close it so the test fails, not hangs.
        QTimer::singleShot(2000, dlg, [dlg] { dlg->done(3); });
    });
    timer->start();
}

const QString kExists = QStringLiteral("The Section name you entered already exists.\r\nPlease re-enter a valid name");
const QString kNoName = QStringLiteral("You need to enter a name for the new section.");
const QString kNoStart = QStringLiteral("You need to have a value for the \"Start Key\" for a valid entry.");
const QString kNoKeys = QStringLiteral("You need to have a value for the \"Start Key\" and \"Stop Key\" for a valid entry.");

} // namespace

// Calls Validate directly, with no modal loop: a row with a Warning must be refused with exactly
// that one message, the others accepted in silence. Mode 1 adds and 2 edits; Kind 1 is a keyword
// section, 2 a start-stop section and 4 the sub-highlighter. A name clashes when adding in the
// same case, not when the case differs, and a missing stop key is refused for Kind 4 but not for
// Kind 2.
TEST_F(XMLItemEditDlg, OkAcceptsOnlyWhatTheDefinitionCanTake)
{
    ASSERT_GT(Doc.Keywords().Count(), 1);
    const QString existing = FirstKeywordSection();
    const QString other = Doc.Keywords().Item(1).ItemName();
    // For the second row a name already in lower case is raised and any other is lowered, so it
    // differs from the existing name in case alone.
    const struct
    {
        const char* Case;
        int Mode, Kind;
        QString Name, Start, Stop;
        bool StartStopShown;
        QString Warning; // empty: accepted
    } cases[] = {
        {"add, same name", 1, 1, existing, {}, {}, false, kExists},
        {"add, name in another case", 1, 1, existing.toLower() == existing ? existing.toUpper() : existing.toLower(), {}, {}, false, {}},
        {"edit to another section's name", 2, 1, other, {}, {}, false, {}},
        {"empty name", 1, 1, {}, {}, {}, false, kNoName},
        {"start-stop without a start key", 1, 2, QStringLiteral("New"), {}, QStringLiteral("*/"), true, kNoStart},
        {"start-stop without a stop key", 1, 2, QStringLiteral("New"), QStringLiteral("/*"), {}, true, {}},
        {"sub-highlighter without a stop key", 0, 4, {}, QStringLiteral("<?"), {}, true, kNoKeys},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // Drops what the previous row recorded, or the count of one below would be wrong.
        Dialogs.Clear();
        TXMLItemEditDlg dlg;
        dlg.Mode = c.Mode;
        dlg.Kind = c.Kind;
        dlg.Doc = Doc;
        // The dialog is never shown here, so this only settles whether the group would appear
        // along with it.
        dlg.StartStopGroupBox->setVisible(c.StartStopShown);
        // The sub-highlighter row leaves the name empty and still expects the message about the
        // keys: a hidden name field must not be asked for.
        if (c.Kind == 4)
            dlg.ItemNameEdit->hide();
        dlg.ItemNameEdit->setText(c.Name);
        dlg.StartKeyEdit->setText(c.Start);
        dlg.StopKeyEdit->setText(c.Stop);
        EXPECT_EQ(dlg.Validate(), c.Warning.isEmpty());
        if (c.Warning.isEmpty()) {
            EXPECT_TRUE(Dialogs.Shown().empty());
        } else {
            ASSERT_EQ(Dialogs.Shown().size(), 1u);
            EXPECT_EQ(Dialogs.Shown()[0].Message.Message, c.Warning);
        }
    }

    TXMLItemEditDlg dlg;
    dlg.Kind = 2;
    dlg.ItemNameEdit->setText(QStringLiteral("x"));
    dlg.StartKeyEdit->setText(QStringLiteral("{"));
    // The stop key is blank as well, which Kind 2 allows, so the empty context is the only thing
    // left to complete. It is filled in as 1 both in the stored number and in the visible field.
    dlg.ContextNoEdit->clear();
    EXPECT_TRUE(dlg.Validate());
    EXPECT_EQ(dlg.ContextNumber(), 1) << "an empty context is stored as 1";
    EXPECT_EQ(dlg.ContextNoEdit->text(), QStringLiteral("1"));
}

TEST_F(XMLItemEditDlg, TemplatesAndTheFoldingContext)
{
    const struct
    {
        int Index;
        const char* Name;
        const char* Context;
        bool WholeWords, Folding;
    } rows[] = {
        {0, "Comments", "3", false, false},
        {1, "Operators", "4", false, false},
        {2, "Strings", "2", false, false},
        {3, "Code Folding", "1", true, true},
    };
    for (const auto& row : rows) {
        TXMLItemEditDlg dlg;
        // The boxes start out opposite to what the template should leave, so a template that
        // forgets to set one of them fails. For "Code Folding" the whole-words box starts cleared
        // and must end checked; for the other three it is the reverse.
        dlg.MatchCaseCB->setChecked(true);
        dlg.WholeWordsOnlyCB->setChecked(!row.WholeWords);
        dlg.StartParCB->setChecked(true);
        dlg.TemplateComboSelect(row.Index);
        EXPECT_EQ(dlg.ItemNameEdit->text(), QString::fromLatin1(row.Name));
        EXPECT_EQ(dlg.ContextNoEdit->text(), QString::fromLatin1(row.Context));
        EXPECT_FALSE(dlg.MatchCaseCB->isChecked()) << row.Name;
        EXPECT_TRUE(dlg.NonePosRulesRB->isChecked()) << row.Name;
        EXPECT_EQ(dlg.WholeWordsOnlyCB->isChecked(), row.WholeWords) << row.Name;
        EXPECT_EQ(dlg.CodeFoldingCB->isChecked(), row.Folding) << row.Name;
    }

    TXMLItemEditDlg dlg;
    dlg.TemplateComboSelect(3);
    // The coupling runs both ways: leaving context 1 clears the folding box, and checking the box
    // puts 1 back. setText emits textChanged but not textEdited, so a change made by code has to
    // count too.
    dlg.ContextNoEdit->setText(QStringLiteral("2"));
    EXPECT_FALSE(dlg.CodeFoldingCB->isChecked()) << "another context is no fold";
    dlg.CodeFoldingCB->click();
    EXPECT_EQ(dlg.ContextNoEdit->text(), QStringLiteral("1"));
}

TEST_F(XMLItemEditDlg, ANewStartStopSectionHasExactlyOneKey)
{
    // Doubles as the zero-based position of the new section, which is appended at the end.
    const int before = Doc.StartStopKeys().Count();
    WhenModal([](TXMLItemEditDlg& dlg) {
        // The template goes first because it fills in the name as well; chosen after setText, it
        // would put "Comments" back. It also supplies the context 3 checked below.
        dlg.TemplateComboSelect(0);
        dlg.ItemNameEdit->setText(QStringLiteral("Block Comments")); // PAS has "Comments"
        dlg.StartKeyEdit->setText(QStringLiteral("(*"));
        dlg.StopKeyEdit->setText(QStringLiteral("*)"));
        dlg.OKBtn->click();
    });
    ASSERT_TRUE(ShowAddSectionDialog(2, Doc));
    ASSERT_EQ(Doc.StartStopKeys().Count(), before + 1);
    const TXMLStartStopKeys added = Doc.StartStopKeys().Item(before);
    EXPECT_EQ(added.ItemName(), QStringLiteral("Block Comments"));
    EXPECT_EQ(added.ContextID(), 3);
    // ItemIndex counts from 1 while Item counts from 0: with two sections before, the new one is
    // Item(2) and has ItemIndex 3.
    EXPECT_EQ(added.ItemIndex(), before + 1);
    ASSERT_EQ(added.StartStopItems().Count(), 1);
    EXPECT_EQ(added.StartStopItems().Item(0).StartKey(), QStringLiteral("(*"));
    EXPECT_EQ(added.StartStopItems().Item(0).StopKey(), QStringLiteral("*)"));

    // Cancel writes nothing.
    WhenModal([](TXMLItemEditDlg& dlg) { dlg.cancelBtn->click(); });
    EXPECT_FALSE(ShowAddSectionDialog(1, Doc));
    EXPECT_EQ(Doc.StartStopKeys().Count(), before + 1);
}

// A section that folds under a context number of its own (block comments)
// keeps its number and its folding through an edit confirmed as it was shown,
// from either form.
TEST_F(XMLItemEditDlg, AnEditKeepsAFoldingSectionOfAnotherContext)
{
    // A handle on the section inside Doc, not a copy: the setters write through it although it is
    // const, and after the dialog it reads what the dialog wrote.
    const TXMLStartStopKeys section = Doc.StartStopKeys().Item(0);
    // Folding normally goes with context 1, so filling the form with 3 must not trigger the
    // coupling that clears the box when a user types another number.
    section.SetContextID(3);
    section.SetssoCollapsible(true);
    for (const bool keyForm : {false, true}) {
        SCOPED_TRACE(keyForm ? "key form" : "section form");
        QString shown;
        bool folding = false;
        WhenModal([&](TXMLItemEditDlg& dlg) {
            shown = dlg.ContextNoEdit->text();
            folding = dlg.CodeFoldingCB->isChecked();
            dlg.OKBtn->click();
        });
        // Both calls edit the first start-stop section, one through its key and one through the
        // section itself. The second pass starts from what the first one stored.
        ASSERT_TRUE(keyForm ? ShowStartStopDialog(0, section, false) : ShowEditSectionDialog(0, 2, Doc));
        EXPECT_EQ(shown, QStringLiteral("3"));
        EXPECT_TRUE(folding);
        EXPECT_EQ(section.ContextID(), 3);
        EXPECT_TRUE(section.ssoCollapsible());
    }
}

// A comment section made from the template takes the comment's look alone:
// no keyword or number of the class shows inside it.
TEST_F(XMLItemEditDlg, ACommentSectionFromTheTemplateHighlightsAsOneComment)
{
    // Removes the sections of the file itself, so only the new one can colour the comment. The
    // rest move up after each deletion, hence index 0 every time.
    while (Doc.StartStopKeys().Count() > 0)
        Doc.StartStopKeys().Delete(0);
    WhenModal([](TXMLItemEditDlg& dlg) {
        dlg.TemplateComboSelect(0);
        dlg.StartKeyEdit->setText(QStringLiteral("//"));
        dlg.ParStopCB->setChecked(true);
        dlg.OKBtn->click();
    });
    ASSERT_TRUE(ShowAddSectionDialog(2, Doc));
    TKindFixture f;
    TBrnHilit hilit;
    hilit.LoadFromSyntaxDoc(QStringLiteral("PAS"), Doc, 3, nullptr);
    f.Engine.SetHighlighter(&hilit);
    // The comment is 19 characters long and must come out as one run with the template's context
    // 3, although it holds a keyword, a number and a string. Offsets restart on the second line,
    // where "begin" is a keyword again because the section ended with its line.
    EXPECT_EQ(f.Runs(QStringLiteral("// begin 42 'x' end\nbegin")),
              (QStringList{"0-19:3", "0-5:1"}));
}

// The shortened dialog of a keyword section (no start-stop keys) still shows
// Ok and Cancel whole.
TEST_F(XMLItemEditDlg, AShortenedDialogKeepsItsButtonsInside)
{
    for (const bool edit : {true, false}) {
        QRect ok;
        QRect cancel;
        QRect inside;
        WhenModal([&](TXMLItemEditDlg& dlg) {
            // Measured while the dialog is open and copied out for the checks below. geometry() is
            // relative to the parent widget, so comparing it with rect() relies on both buttons
            // being direct children of the dialog.
            inside = dlg.rect();
            ok = dlg.OKBtn->geometry();
            cancel = dlg.cancelBtn->geometry();
            dlg.cancelBtn->click();
        });
        if (edit)
            EXPECT_FALSE(ShowEditSectionDialog(0, 1, Doc));
        else
            EXPECT_FALSE(ShowAddSectionDialog(1, Doc));
        EXPECT_TRUE(inside.contains(ok)) << (edit ? "edit " : "add ") << ok.y() << " in " << inside.height();
        EXPECT_TRUE(inside.contains(cancel)) << (edit ? "edit " : "add ") << cancel.y() << " in " << inside.height();
    }
}

// Every form of the dialog shows each of its controls whole: inside the
// dialog, and on none of the others.
TEST_F(XMLItemEditDlg, EveryFormShowsItsControlsApart)
{
    const TXMLStartStopKeys startStop = Doc.StartStopKeys().Item(0);
    const TXMLHTML_Elements html = Doc.HTML_Elements();
    struct TForm
    {
        const char* Name;
        std::function<bool()> Show;
    };
    // The calls are stored, not made, because each form blocks once opened and WhenModal has to be
    // armed first.
    const TForm forms[] = {
        {"add keyword section", [&] { return ShowAddSectionDialog(1, Doc); }},
        {"edit keyword section", [&] { return ShowEditSectionDialog(0, 1, Doc); }},
        {"add start-stop section", [&] { return ShowAddSectionDialog(2, Doc); }},
        {"edit start-stop section", [&] { return ShowEditSectionDialog(0, 2, Doc); }},
        {"add start-stop key", [&] { return ShowStartStopDialog(0, startStop, true); }},
        {"edit start-stop key", [&] { return ShowStartStopDialog(0, startStop, false); }},
        {"add element", [&] { return ShowHTMLElementDialog(0, html, Doc, true); }},
        {"edit element", [&] { return ShowHTMLElementDialog(0, html, Doc, false); }},
        {"sub-highlighter", [&] { return ShowSubHighlighterDialog(Doc); }},
    };
    for (const TForm& form : forms) {
        SCOPED_TRACE(form.Name);
        QStringList faults;
        WhenModal([&](TXMLItemEditDlg& dlg) {
            QList<QWidget*> controls;
            for (QWidget* w : dlg.findChildren<QWidget*>()) {
                const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                                     qobject_cast<QComboBox*>(w) || qobject_cast<QLabel*>(w);
                // Controls that this form hides are left out, and so are the inner parts of a
                // combo box, which lie on the box by design. Group boxes are not collected at all,
                // since they enclose other controls.
                if (control && w->isVisibleTo(&dlg) && !qobject_cast<QComboBox*>(w->parentWidget()))
                    controls << w;
            }
            // A control inside a group box has a position relative to that box; mapping to the
            // dialog makes them comparable.
            auto place = [&](QWidget* w) { return QRect(w->mapTo(&dlg, QPoint(0, 0)), w->size()); };
            auto name = [](QWidget* w) {
                if (auto* button = qobject_cast<QAbstractButton*>(w))
                    return button->text();
                if (auto* label = qobject_cast<QLabel*>(w))
                    return label->text();
                return w->objectName();
            };
            for (QWidget* w : controls)
                if (!dlg.rect().contains(place(w)))
                    faults << name(w) + QStringLiteral(" outside");
            // Starting at i + 1 compares each pair once and no control with itself. Neighbours
            // that merely touch share no pixel and do not count as overlapping.
            for (int i = 0; i < controls.size(); ++i)
                for (int j = i + 1; j < controls.size(); ++j)
                    if (place(controls[i]).intersects(place(controls[j])))
                        faults << name(controls[i]) + QStringLiteral(" on ") + name(controls[j]);
            dlg.cancelBtn->click();
        });
        // The result is of no interest, as the callback cancels each form; faults is filled before
        // this call returns.
        form.Show();
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral(", ")).toStdString();
    }
}

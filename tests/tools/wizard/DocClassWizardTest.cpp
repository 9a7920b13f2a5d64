/*
 * Checks the wizard that adds and removes user-defined document classes. CheckDocClassInput is
 * tested on its own; the other tests run a real store and type manager in a temporary data folder,
 * with scripted dialogs and a recorder in place of the desktop's file associations. Adding a class
 * has to reach the store, the type manager's lists and the associations alike, and removing it has
 * to take it out of all three. The last test follows a new class further, through its syntax
 * document into the highlighter.
 */
#include "tools/wizard/DocClassWizardU.h"

#include "syntax/HiliteTestSupport.h"

#include "syntax/hilite/BrnHilit.h"

#include "core/docclasses/FileExtManagerU.h"
#include "core/docclasses/FileHandlerU.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FakeDialogService.h"
#include "support/TempFolders.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>

namespace {

// Stands in for the desktop. An extension is recorded before it is refused, so Registered lists
// attempts, not successes.
class TRecordingAssociations : public IFileAssociations
{
public:
    bool RegisterFileType(const QString& extension, QString& error) override
    {
        Registered << extension;
        if (extension != Refused)
            return true;
        error = QStringLiteral("the desktop's list could not be written");
        return false;
    }
    void UnregisterFileType(const QString& extension) override { Unregistered << extension; }
    QStringList Registered;
    QStringList Unregistered;
    QString Refused;
};

class DocClassWizardTest : public TempFoldersTest
{
protected:
    // The members are built before this body runs, so Store and Types are constructed at a time
    // when these folders may not exist yet.
    DocClassWizardTest()
    {
        QDir().mkpath(Folders().DataDir() + QStringLiteral("System"));
        QDir().mkpath(Folders().DataDir() + QStringLiteral("SyntaxDocs"));
        SetFileAssociations(&Associations);
    }
    // The associations are set through a global function. Resetting them here, before the members
    // are destroyed, keeps that pointer from outliving Associations.
    ~DocClassWizardTest() override { SetFileAssociations(nullptr); }

    TFakeDialogService Dialogs;
    TScopedDialogService Use{&Dialogs};
    TRecordingAssociations Associations;
    // Must stay above Types, which is constructed from it.
    TFileHandler Store{Folders().DataDir()};
    TFileExtManager Types{Store};
};

TEST(DocClassWizardInput, ChecksInOrderWithTheirMessages)
{
    const QString nameMissing = QStringLiteral("The Class name is compulsory!");
    const QString membersMissing = QStringLiteral("The Class members are compulsory!");
    const QString badName = QStringLiteral("The Class name may not contain blanks, double quotes or any of / \\ [ ] , ; =");
    const QString supported = QStringLiteral("This Extension is already supported!");
    // The break in this message is "\n\r", in that order, and the comparison is exact.
    const auto wrong = [](const char* member) -> QString {
        return QStringLiteral("Wrong member defined!\n\r") + QString::fromUtf8(member) +
               QStringLiteral(" is not a valid Document Member!");
    };
    // The rows also fix the order of the checks. "mine" is taken, yet with no members it gets the
    // message about members, so missing input is reported before a duplicate name. A leading dot
    // is accepted, as in ".C", but a name of dots alone is not. In "cpp,*.h" the message names
    // just the member that is wrong.
    struct TCase
    {
        const char* Name;
        const char* Members;
        QString Message;
    } cases[] = {
        {"", "*.x", nameMissing},
        {"mine", "", membersMissing},
        {"asm", "*.s", supported},
        {"Asm", "*.s", supported},
        {"mine", "*.m", supported}, // a user class already
        {".C", "*.c2", QString()},
        {"C++2", "*.cc", QString()},
        {"A]B", "*.ab", badName},
        {"A B", "*.ab", badName},
        {"../X", "*.x", badName},
        {"A,B", "*.x", badName},
        {"...", "*.x", badName},
        {"NEW", "cpp,*.h", wrong("cpp")},
        {"NEW", "*.*", wrong("*.*")},
        {"NEW", "*.cpp, *.h", QString()},
    };
    // "MINE" is the list of existing user classes; the row with "mine" shows that the comparison
    // ignores case.
    for (const TCase& c : cases)
        EXPECT_EQ(CheckDocClassInput(QString::fromUtf8(c.Name), QString::fromUtf8(c.Members), {"MINE"}), c.Message)
            << c.Name << " / " << c.Members;
    // The optional last argument receives the members as a list, without the blank after the
    // comma.
    QStringList members;
    CheckDocClassInput(QStringLiteral("new"), QStringLiteral("*.cpp, *.h"), {}, &members);
    EXPECT_EQ(members, (QStringList{"*.cpp", "*.h"}));
}

TEST_F(DocClassWizardTest, OkAddsTheClassAndRegistersItsExtensions)
{
    TDocClassWizard wizard(Store, Types);
    int menuFills = 0;
    wizard.FillSyntaxMenu = [&] { ++menuFills; };
    wizard.show();
    // The blanks and the mixed case are deliberate: the class must be stored as "MYLANG".
    wizard.DocClassNameEdit->setText(QStringLiteral(" myLang "));
    wizard.DocClassMembersEdit->setText(QStringLiteral("*.cpp, *.h"));
    wizard.OkBtnClick();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    EXPECT_TRUE(Dialogs.Shown().empty());
    QStringList classes;
    Store.GetClasses(classes);
    EXPECT_TRUE(classes.contains(QStringLiteral("MYLANG")));
    // The star is dropped: the member "*.cpp" is registered as the extension ".cpp".
    EXPECT_EQ(Associations.Registered, (QStringList{".cpp", ".h"}));
    EXPECT_EQ(menuFills, 1);
    EXPECT_TRUE(Types.UserClasses.contains(QStringLiteral("MYLANG"), Qt::CaseInsensitive));

    // A refused input is shown and leaves the wizard open with its text.
    wizard.setResult(0);
    wizard.DocClassNameEdit->setText(QStringLiteral("A B"));
    wizard.DocClassMembersEdit->setText(QStringLiteral("*.ab"));
    wizard.OkBtnClick();
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    // This works only because the result was set back to 0 above; otherwise the Accepted of the
    // first click would still be there.
    EXPECT_EQ(wizard.result(), 0);
    EXPECT_EQ(wizard.DocClassNameEdit->text(), QStringLiteral("A B"));
    wizard.hide();
}

// A member whose files cannot be associated: the class is added all the
// same, and the user is told which and why.
TEST_F(DocClassWizardTest, AFailedAssociationIsToldAndTheClassStays)
{
    TDocClassWizard wizard(Store, Types);
    // Compared as a whole string, so the dot belongs to it and the star does not.
    Associations.Refused = QStringLiteral(".h2");
    ASSERT_TRUE(wizard.AddDocClass(QStringLiteral("MINE"), QStringLiteral("*.c2,*.h2")));
    EXPECT_EQ(Associations.Registered, (QStringList{".c2", ".h2"}));
    QStringList classes;
    Store.GetClasses(classes);
    EXPECT_TRUE(classes.contains(QStringLiteral("MINE")));
    // One message for the whole operation, with the extension and the reason joined as ".h2:
    // reason".
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_TRUE(Dialogs.Shown()[0].Message.Message.contains(QStringLiteral(".h2: the desktop's list could not be written")))
        << Dialogs.Shown()[0].Message.Message.toStdString();
}

TEST_F(DocClassWizardTest, RemovingTheSecondOfThreeKeepsTheOthersInStep)
{
    TDocClassWizard wizard(Store, Types);
    for (const char* name : {"ONE", "TWO", "THREE"})
        ASSERT_TRUE(wizard.AddDocClass(QString::fromUtf8(name), QStringLiteral("*.") + QString::fromUtf8(name).toLower()));
    // SyntaxDocFiles runs parallel to the type lists: the built-in types first, then one entry for
    // each user class, so user class i is at builtIn + i. The loop below pads the front with empty
    // names until the three new classes sit at those places.
    const qsizetype builtIn = TFileExtManager::BuiltInTypeNames().size();
    // The syntax files of the built-in types come first.
    while (Types.SyntaxDocFiles.size() < builtIn + 3)
        Types.SyntaxDocFiles.prepend(QString());
    QStringList removed;
    // The callback gets the name as the caller wrote it, "two", although the class is stored as
    // "TWO".
    wizard.RemoveClassFiles = [&](const QString& name) { removed << name; };
    // Removal asks first, so the Yes has to be queued before the call.
    Dialogs.QueueMessageAnswer(mrYes);
    wizard.RemoveDocClass(QStringLiteral("two"));
    EXPECT_EQ(removed, QStringList{"two"});
    EXPECT_EQ(Associations.Unregistered, QStringList{".two"});
    EXPECT_EQ(Types.UserClasses, (QStringList{"ONE", "THREE"}));
    ASSERT_EQ(Types.SyntaxDocFiles.size(), builtIn + 2);
    // After the removal "ONE" is still at builtIn and "THREE" has moved up from builtIn + 2 to
    // builtIn + 1, the same order as in UserClasses. Removing at the plain user index would have
    // taken out a padding entry instead.
    EXPECT_EQ(Types.SyntaxDocFiles.at(builtIn), Store.GetSyntaxDocFileName(QStringLiteral("ONE")));
    EXPECT_EQ(Types.SyntaxDocFiles.at(builtIn + 1), Store.GetSyntaxDocFileName(QStringLiteral("THREE")));
    QStringList classes;
    Store.GetClasses(classes);
    EXPECT_FALSE(classes.contains(QStringLiteral("TWO"), Qt::CaseInsensitive));

    // A built-in class is no user class: untouched, nothing asked.
    Dialogs.Clear();
    // Without this the ".two" recorded above would make the last check fail.
    Associations.Unregistered.clear();
    wizard.RemoveDocClass(QStringLiteral("TXT"));
    EXPECT_TRUE(Dialogs.Shown().empty());
    EXPECT_TRUE(Associations.Unregistered.isEmpty());
}

// The class the wizard makes from the shipped template shows a comment in the
// comment's look alone (no string or number inside it) and a string's text in
// the string's.
TEST_F(DocClassWizardTest, ANewClassFromTheTemplateKeepsCommentsAndStringsWhole)
{
    // QFile::copy does not create folders, so it relies on the SyntaxDocs folder made by the
    // fixture. The template must be in place before AddDocClass builds the new class from it.
    ASSERT_TRUE(QFile::copy(QStringLiteral(OV_SOURCE_DIR "/data/SyntaxDocs/Template.xml"),
                            Folders().DataDir() + QStringLiteral("SyntaxDocs/Template.xml")));
    TDocClassWizard wizard(Store, Types);
    ASSERT_TRUE(wizard.AddDocClass(QStringLiteral("MINE"), QStringLiteral("*.mine")));
    const TXMLSyntaxDoc doc = LoadSyntaxDoc(Store.GetSyntaxDocFileName(QStringLiteral("MINE")));
    TKindFixture f;
    TBrnHilit hilit;
    hilit.LoadFromSyntaxDoc(QStringLiteral("MINE"), doc, 3, nullptr);
    f.Engine.SetHighlighter(&hilit);
    // Each run reads start-end:kind with the end exclusive; here 3 is comment, 2 string and 5
    // number. In the second line the comment covers 0 to 14, through its closing mark, and the
    // number 42 covers 15 to 17; the blank between them is not listed. In the third line the
    // comment marks inside the quotes open nothing, so the string is 0 to 10 and the last 42 is
    // again a number.
    EXPECT_EQ(f.Runs(QStringLiteral("// say \"x\" 42 /* no\n/* \"y\" 7 // */ 42\n\"// /* 42\" 42")),
              (QStringList{"0-19:3", "0-14:3 15-17:5", "0-10:2 11-13:5"}));
}

} // namespace

// The rules of the syntax editor form on its model: what a showing loads, what
// the apply step writes and sends, and what OK, Cancel and the close leave.

#include "tests/libs/syntaxedit/SyntaxEditFixture.h"

#include "libs/syntaxedit/SyntaxItemDialogs.h"
#include "libs/syntaxedit/SharedHilitMemo.h"
#include "core/docclasses/FileHandlerU.h"
#include "core/settings/BrnMemoPrefsU.h"
#include "platform/ini/IniFiles.h"
#include "platform/registry/Registry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// The preference test plants values here behind the model's back and reads them again after Ok, so
// it must be the key TBrnMemoPrefs loads from.
const QString kPrefsKey = QStringLiteral("\\Software\\Brenmoor Software\\Orvanta\\Application\\EditorPreferences");

// Runs the model without a form: Show plays the part of ShowEdit, the tests set the model's public
// fields as the controls would, and Calls collects what each apply sends.
class SyntaxEditModel : public SyntaxEditFolders
{
protected:
    // The model gets a factory instead of a channel. Every channel made by it records into the
    // same Calls, so the record does not depend on how long a channel lives.
    SyntaxEditModel()
        : Prefs(TPrefsBuild::SyntaxEditorLibrary),
          Model(Store, Prefs, [this] { return std::make_unique<TRecordingBackChannel>(Calls); })
    {
    }

    // A showing of a class as ShowEdit starts it.
    void Show(const QString& className, const QString& triggers = QStringLiteral("."))
    {
        // The incoming values must be in place before Load, which derives the trigger and class
        // lists from them. Loading is cleared last, when the showing is ready for edits.
        Model.CurrentSyntax = className;
        Model.SyntaxXML = ClassXml(className + QStringLiteral("_Syntax.xml"));
        Model.CCTriggers = triggers;
        // The quotes keep the name with a blank together: the list splits into PAS, JS and My
        // Class.
        Model.ExtensionList = QStringLiteral("PAS,JS,\"My Class\"");
        Model.Load();
        Model.Loading = false;
    }

    // Declaration order matters: Model is built from Store and Prefs, and its channels write to
    // Calls, so it comes last and is destroyed first.
    TFileHandler Store;
    TBrnMemoPrefs Prefs;
    std::vector<TRecordingBackChannel::TCall> Calls;
    TSyntaxEditModel Model;
};

} // namespace

TEST(SyntaxEditTriggers, SplitsTheJoinedText)
{
    // Only "->" is a trigger of two characters; any other character stands alone. In "-->" the
    // first "-" is followed by another "-", so it is split off and the rest gives "->". A "-" at
    // the end has no partner, and ">-" is the wrong way round.
    const struct
    {
        const char* In;
        QStringList Out;
    } cases[] = {
        {"->ab", {"->", "a", "b"}},
        {"ab-", {"a", "b", "-"}},
        {"-->", {"-", "->"}},
        {">-", {">", "-"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitCCTriggers(QString::fromLatin1(c.In)), c.Out) << c.In;
}

TEST_F(SyntaxEditModel, AShowingLoadsTheClassFreshAndNamesIt)
{
    EXPECT_EQ(SyntaxFormCaption(QStringLiteral("PAS")), QStringLiteral("Orvanta Syntax Builder - {PAS Syntax}"));
    Show(QStringLiteral("PAS"), QStringLiteral("->ab"));
    EXPECT_EQ(Model.TriggerList, (QStringList{"->", "a", "b"}));
    EXPECT_EQ(Model.ClassList, (QStringList{"PAS", "JS", "My Class"}));
    EXPECT_FALSE(Model.HTMLMode);
    ASSERT_TRUE(Model.EditDoc);
    EXPECT_EQ(Model.EditDocXml(), Model.SyntaxXML);
    // No completion file stored: the default is stored and made empty.
    EXPECT_EQ(Model.CCFileName, Folders().DataDir() + QStringLiteral("SyntaxDocs/PAS.cc"));
    EXPECT_TRUE(QFileInfo::exists(Model.CCFileName));

    // All three names get the JS definition as their file, so the mode can only come from the
    // class name. The comparison is case-sensitive: "html" is not HTML mode.
    for (const auto& [name, html] : {std::pair{"HTML", true}, {"XML", true}, {"html", false}}) {
        Model.CurrentSyntax = QString::fromLatin1(name);
        Write(SyntaxFile(Model.CurrentSyntax + QStringLiteral("_Syntax.xml")), Bytes(SyntaxFile(QStringLiteral("JS_Syntax.xml"))));
        Model.Load();
        EXPECT_EQ(Model.HTMLMode, html) << name;
    }

    // A second showing for another class has only that class's triggers.
    Show(QStringLiteral("JS"), QStringLiteral("."));
    EXPECT_EQ(Model.TriggerList, QStringList{"."});

    // SyntaxXML still holds the JS text of the last showing, so what fails here is the class's
    // file and not the incoming XML.
    Model.CurrentSyntax = QStringLiteral("NONE");
    EXPECT_ANY_THROW(Model.Load()) << "a class without a readable file fails the showing";
}

TEST_F(SyntaxEditModel, ApplyWritesPendingControlsOnlyWithAChange)
{
    Show(QStringLiteral("PAS"));
    const bool folding = Model.CodeFoldingTick;
    const QString incoming = Model.SyntaxXML;

    // Nothing changed, nothing pending: the document goes as it came, and a
    // flipped tick that raised nothing is not written.
    Model.CodeFoldingTick = !folding;
    // An apply without a change still sends one call; XMLChanged, not the number of calls, tells
    // whether the document was rewritten.
    ASSERT_TRUE(Model.ApplySyntax());
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Xml, incoming);
    EXPECT_EQ(Calls[0].Triggers, QStringLiteral("."));
    EXPECT_EQ(Model.EditDoc->CodeFolding(), folding);
    EXPECT_FALSE(Model.XMLChanged);

    // The level alone changes the document, so the whole step runs.
    Model.HighlightLevelIndex = Model.EditDoc->HighLightLevel() == 1 ? 2 : 0;
    ASSERT_TRUE(Model.ApplySyntax());
    ASSERT_EQ(Calls.size(), 2u);
    EXPECT_TRUE(Model.XMLChanged);
    EXPECT_EQ(Model.EditDoc->HighLightLevel(), Model.HighlightLevelIndex + 1);
    // The tick flipped before the first apply is written only now, carried along by the level's
    // change.
    EXPECT_EQ(Model.EditDoc->CodeFolding(), !folding);
    EXPECT_NE(Calls[1].Xml, incoming);
    EXPECT_EQ(Model.SyntaxXML, Calls[1].Xml);

    // OK after Apply: nothing more through the back channel; the result is the last XML.
    ASSERT_TRUE(Model.Ok());
    EXPECT_EQ(Calls.size(), 2u);
    EXPECT_EQ(Model.SyntaxXML, Calls[1].Xml);
}

TEST_F(SyntaxEditModel, CancelAndCloseNeverWriteTheClassFile)
{
    const QByteArray before = Bytes(SyntaxFile(QStringLiteral("PAS_Syntax.xml")));
    Show(QStringLiteral("PAS"), QStringLiteral("->."));
    // The document is edited directly, past the controls, so the pending flag is set by hand;
    // Cancel and Close then have a real edit to discard.
    Model.EditDoc->SetCaseSensitive(!Model.EditDoc->CaseSensitive());
    Model.PendingChanges = true;
    Model.Cancel();
    Model.Close();
    EXPECT_FALSE(Model.EditDoc);
    EXPECT_TRUE(Calls.empty());
    EXPECT_EQ(Bytes(SyntaxFile(QStringLiteral("PAS_Syntax.xml"))), before);
    // The triggers are stored whatever the close.
    EXPECT_EQ(TIniFile(Store.IniFileName()).ReadString(QStringLiteral("PASCodeCompletionTrigger"), QStringLiteral("Trigers"), {}),
              QStringLiteral("->,."));
}

TEST_F(SyntaxEditModel, TheCompletionListGoesToTheClasssOwnFile)
{
    const QString chosen = Folders().DataDir() + QStringLiteral("Lists/pascal.cc");
    const QString fallback = Folders().DataDir() + QStringLiteral("SyntaxDocs/PAS.cc");
    Write(chosen, "begin\r\nend\r\n");
    Write(fallback, "default\r\n");
    // The stored name must be set before the showing, because Load picks the completion file. Both
    // files exist with different text, so a mix-up would show.
    Store.SetCCDocFileName(QStringLiteral("PAS"), chosen);

    Show(QStringLiteral("PAS"));
    EXPECT_EQ(Model.CCFileName, chosen);
    // The last line break is dropped on loading and put back on writing, so a list that is loaded
    // and saved does not grow by an empty line.
    EXPECT_EQ(Model.CompletionList, QStringLiteral("begin\r\nend"));
    // Characters beyond the code page are written as they are.
    Model.CompletionList = QStringLiteral("begin\r\nend\r\nrepeat \u03A9 \u4E2D");
    Model.CompletionListTouched = true;
    ASSERT_TRUE(Model.ApplySyntax());
    EXPECT_EQ(Calls.size(), 1u);
    // The file is written as UTF-8: U+03A9 becomes CE A9 and U+4E2D becomes E4 B8 AD.
    EXPECT_EQ(Bytes(chosen), QByteArray("begin\r\nend\r\nrepeat \xCE\xA9 \xE4\xB8\xAD\r\n"));
    Show(QStringLiteral("PAS"));
    EXPECT_EQ(Model.CompletionList, QStringLiteral("begin\r\nend\r\nrepeat \u03A9 \u4E2D"));
    EXPECT_EQ(Bytes(fallback), QByteArray("default\r\n")) << "the default list is not the class's";
}

TEST_F(SyntaxEditModel, OkStoresOnlyItsOwnPreferenceOverFreshOnes)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kPrefsKey, true));
    reg.WriteBool(QStringLiteral("OverwriteSyntaxSettings"), true);
    Prefs.LoadFromRegistry();
    Prefs.OverwriteSyntaxSettings = false; // an Apply followed by Cancel left this in memory

    Show(QStringLiteral("PAS"));
    EXPECT_TRUE(Prefs.OverwriteSyntaxSettings) << "a showing reads the preferences again";
    // The tick is the reverse of the preference: a stored true shows as unticked, and the tick set
    // below is stored as false.
    EXPECT_FALSE(Model.OverwriteSyntaxSettingsTick);

    // The preferences dialog changes another value while the form is open.
    reg.WriteString(QStringLiteral("DefaultFont"), QStringLiteral("Changed Meanwhile"));
    Model.OverwriteSyntaxSettingsTick = true;
    ASSERT_TRUE(Model.Ok());
    EXPECT_EQ(reg.ReadBool(QStringLiteral("OverwriteSyntaxSettings")), false);
    EXPECT_EQ(reg.ReadString(QStringLiteral("DefaultFont")), QStringLiteral("Changed Meanwhile"));
    EXPECT_TRUE(Calls.empty()) << "OK sends nothing through the back channel";
}

TEST_F(SyntaxEditModel, AFailingProgramIsLoggedAndTheFormStays)
{
    class TRefusing : public ISyntaxBackChannel
    {
        void ApplySyntaxChanges(const QString&, const QString&) override { throw std::runtime_error("refused"); }
    };
    TSyntaxEditModel model(Store, Prefs, [] { return std::make_unique<TRefusing>(); });
    model.CurrentSyntax = QStringLiteral("PAS");
    model.SyntaxXML = QStringLiteral("<SyntaxDoc/>");
    model.Load();
    // The channel's exception ends inside ApplySyntax and comes out as false, so the caller can
    // keep the form open.
    EXPECT_FALSE(model.ApplySyntax());
    EXPECT_EQ(model.SyntaxXML, model.EditDocXml()) << "the new text is kept for the result";
}

// The template dialog: OK only for a name and description the template file
// can hold; Cancel gives the viewer its text back, the close box keeps the edit.
TEST(SyntaxTemplateDialog, ValidationAndTheViewersText)
{
    // The name is required and may hold neither "|" nor "]". The description may be empty and may
    // hold "|", but not "]".
    const struct
    {
        const char* Name;
        const char* Description;
        bool Ok;
    } cases[] = {
        {"", "", false},        {"", "desc", false},   {"for", "", true},    {"for", "loop", true},
        {"a|b", "loop", false}, {"a]", "loop", false}, {"for", "a]", false}, {"for", "a|b", true},
    };
    TSyntaxTemplateSubForm dialog;
    for (const auto& c : cases) {
        // Setting an unchanged text raises no signal in Qt, so the first row, with both fields
        // empty, checks the button's state in a new dialog.
        dialog.nameEdit->setText(QString::fromLatin1(c.Name));
        dialog.descriptionEdit->setText(QString::fromLatin1(c.Description));
        EXPECT_EQ(dialog.okBtn->isEnabled(), c.Ok) << c.Name << " / " << c.Description;
        EXPECT_EQ(TSyntaxTemplateSubForm::IsAcceptable(QString::fromLatin1(c.Name), QString::fromLatin1(c.Description)), c.Ok);
    }

    TSharedHilitMemo viewer;
    // The step is queued first and runs inside the dialog's event loop once Edit blocks. It holds
    // button by reference, so it must run before Edit returns. The viewer is reset each time, so
    // no run sees the text of the one before.
    const auto run = [&](const char* button) {
        viewer.SetText(QStringLiteral("before"));
        QTimer::singleShot(0, &dialog, [&] {
            dialog.nameEdit->setText(QStringLiteral("t"));
            dialog.TemplateEditor->SetText(QStringLiteral("edited"));
            if (button)
                dialog.findChild<QPushButton*>(QString::fromLatin1(button))->click();
            else
                dialog.close();
        });
        return dialog.Edit(viewer);
    };
    EXPECT_EQ(run("okBtn"), 1);
    EXPECT_EQ(viewer.Text(), QStringLiteral("edited"));
    EXPECT_EQ(run("CancelBtn"), 2);
    EXPECT_EQ(viewer.Text(), QStringLiteral("before"));
    // Cancel and the close box both return 2; only the viewer's text tells them apart.
    EXPECT_EQ(run(nullptr), 2);
    EXPECT_EQ(viewer.Text(), QStringLiteral("edited")) << "the close box keeps the edit in the viewer";
}

TEST(SyntaxToolDialog, EnterInTheNameIsOk)
{
    TToolForm form;
    // Queued before exec, whose event loop then delivers it. The Return key is all that can end
    // the dialog here, so exec would not come back if the name field swallowed it.
    QTimer::singleShot(0, &form, [&] {
        form.profileNameEdit->setFocus();
        form.profileNameEdit->setText(QStringLiteral("Compile"));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(form.profileNameEdit, &press);
    });
    EXPECT_EQ(form.exec(), 1);
    EXPECT_EQ(form.profileNameEdit->text(), QStringLiteral("Compile"));
}

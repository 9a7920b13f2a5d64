// The form's pages over a class fixture: what OK leaves untouched, what one
// edit per page changes in the applied definition, and the preview showing an
// edit before any Apply.

#include "tests/libs/syntaxedit/SyntaxEditFixture.h"

#include "libs/syntaxedit/SharedHilitMemo.h"
#include "libs/syntaxedit/SyntaxClass.h"

#include "core/docclasses/FileHandlerU.h"
#include "core/settings/BrnMemoPrefsU.h"
#include "core/settings/RegistryHandlerU.h"
#include "editor/BrnMemo.h"
#include "platform/memo/PlusStyleSource.h"
#include "platform/registry/Registry.h"
#include "platform/ui/ColorPicker.h"
#include "platform/ui/Colors.h"
#include "platform/ui/FakeDialogService.h"
#include "platform/ui/Dialogs.h"
#include "syntax/manager/BrnMemoHilitManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Runs the syntax editor form against a temporary store and checks what reaches the files, the
// model and the back channel. The constructor seeds a PAS class, then builds the form on the
// fixture's Store, Prefs and Registry. Show fills the model and runs FormShow without a modal
// loop, so a test can go on working the widgets; one test calls ShowModalFor instead. ApplySyntax
// delivers its result to Calls, while OKBtnClick leaves it in the model's SyntaxXML. StoreFiles
// gives the bytes to compare before and after, and Dialogs records messages and supplies queued
// answers.
class SyntaxFormPages : public SyntaxEditFolders
{
protected:
    SyntaxFormPages() : Prefs(TPrefsBuild::SyntaxEditorLibrary)
    {
        // The class file carries what no page shows: a comment and an
        // element this program does not know.
        QByteArray xml = Bytes(SyntaxFile(QStringLiteral("PAS_Syntax.xml")));
        // The pattern matches opening tags only, since a closing tag has a slash after the
        // bracket. Both additions therefore land just before the styling element, where the apply
        // test looks for them again.
        xml.replace("<SyntaxMemoStyling", "<!-- kept as written --><Unknown Flag=\"1\"/><SyntaxMemoStyling");
        Write(SyntaxFile(QStringLiteral("PAS_Syntax.xml")), xml);
        // Extra and the Other section belong to no page. A save that rebuilt the file from known
        // keys would drop them, and the byte comparison of StoreFiles would then fail.
        Write(Store.IniFileName(), "[PASCodeCompletionTrigger]\r\nTrigers=.\r\nExtra=kept\r\n"
                                   "[PASCCDoc]\r\nFileName=SyntaxDocs/PAS.cc\r\n"
                                   "[PASTemplate]\r\nFileName=Templates/PAS.tpl\r\n[Other]\r\nKey=value\r\n");
        Write(Folders().DataDir() + QStringLiteral("SyntaxDocs/PAS.cc"), "begin\r\nend\r\n");
        Write(Folders().DataDir() + QStringLiteral("Templates/PAS.tpl"), "[for|loop]\r\nTemplate=for i := 0 to n do\r\n");
        Registry.AddTool(QStringLiteral("PAS"), QStringLiteral("Compile"), TToolSettings{});
        // The editor preferences as a running program has them stored.
        Prefs.LoadFromRegistry();
        // Input goes through a load and Xml() so that later comparisons set serialised text
        // against serialised text, and a difference in the file's raw formatting cannot fail a
        // test.
        Input = QString::fromUtf8(LoadSyntaxDoc(SyntaxFile(QStringLiteral("PAS_Syntax.xml"))).Document()->Xml());
        Highlighting = &InstallBrnHighlighting(Folders().DataDir());
        // Each channel the factory makes records into the same Calls vector, so a test sees what
        // was sent however many channels the form asks for. The lambda captures the fixture, which
        // therefore has to outlive the form.
        Form = std::make_unique<TSyntaxForm>(Store, Prefs, Highlighting,
                                             [this] { return std::make_unique<TRecordingBackChannel>(Calls); });
        Form->ToolStore = &Registry;
    }
    ~SyntaxFormPages() override
    {
        // The form holds the Highlighting pointer, so it must go before the highlighting is
        // uninstalled. Left to the member destructors, it would be destroyed only after this body
        // had run.
        Form.reset();
        UninstallBrnHighlighting();
    }

    void Show()
    {
        // The model has to be filled before FormShow, which builds the pages from it. These values
        // match the seeded store: class PAS and the single trigger ".".
        Form->Model().SyntaxXML = Input;
        Form->Model().CurrentSyntax = QStringLiteral("PAS");
        Form->Model().ExtensionList = QStringLiteral("PAS,JS");
        Form->Model().CCTriggers = QStringLiteral(".");
        Form->FormShow();
    }

    QList<QByteArray> StoreFiles() const
    {
        // Read from disk on each call, in a fixed order, so the index in a failure message tells
        // the file: 0 is the ini file, 3 is user.reg, 4 is the class file.
        return {Bytes(Store.IniFileName()), Bytes(Folders().DataDir() + QStringLiteral("Templates/PAS.tpl")),
                Bytes(Folders().DataDir() + QStringLiteral("SyntaxDocs/PAS.cc")),
                Bytes(Folders().ConfigDir() + QStringLiteral("user.reg")),
                Bytes(SyntaxFile(QStringLiteral("PAS_Syntax.xml")))};
    }

    // The look of the first run that covers a column of the preview's first line.
    THighlightInfo PreviewRunAt(qsizetype column)
    {
        std::vector<TPlusStyleRun> runs;
        Form->PreviewMemo->StyleSource()->StyleRuns(0, runs);
        // The end of a run is exclusive: with Start 0 and Length 6 it covers columns 0 to 5, and
        // column 6 belongs to the next run.
        for (const TPlusStyleRun& run : runs)
            if (column >= run.Start && column < run.Start + run.Length)
                return run.Info;
        // A column without a run gives a default-constructed look instead of failing the test
        // here.
        return {};
    }

    TFileHandler Store;
    TBrnMemoPrefs Prefs;
    TRegistryHandler Registry;
    std::vector<TRecordingBackChannel::TCall> Calls;
    TBrnMemoHilitManager* Highlighting = nullptr;
    std::unique_ptr<TSyntaxForm> Form;
    QString Input;
    TFakeDialogService Dialogs;
    // Holds the address of Dialogs, so it must be declared after it: members are destroyed in
    // reverse order, and the service then outlives its registration. Both exist before the
    // constructor body builds the form.
    TScopedDialogService UseDialogs{&Dialogs};
};

} // namespace

TEST_F(SyntaxFormPages, OkWithoutAChangeLeavesEverythingAsItWas)
{
    // Taken before Show, so a write made merely by opening the form counts as a change too.
    const QList<QByteArray> before = StoreFiles();
    Show();
    // Walk the pages as a user looks around.
    for (int page = 0; page < Form->SyntaxPageControl->count(); ++page)
        Form->SyntaxPageControl->setCurrentIndex(page);
    for (int sub = 0; sub < Form->XMLSyntaxPageControl->count(); ++sub)
        Form->XMLSyntaxPageControl->setCurrentIndex(sub);
    // No modal loop is running here, so the test calls the OK handler and the close handler
    // itself, in the order a closing dialog would.
    Form->OKBtnClick();
    Form->FormClose();
    EXPECT_EQ(Form->Model().SyntaxXML, Input);
    EXPECT_TRUE(Calls.empty());
    const QList<QByteArray> after = StoreFiles();
    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i], before[i]) << "store file " << i;
    EXPECT_EQ(Dialogs.Shown().size(), 0u);
}

TEST_F(SyntaxFormPages, OneEditPerPageChangesOnlyThat)
{
    Show();
    TSyntaxEditModel& model = Form->Model();
    // Keywords: the first section gets a keyword.
    ASSERT_EQ(model.CurrentKind, 1);
    // SetText runs the memo's change handling at once, which is why PendingChanges can be checked
    // two lines further down without waiting for events.
    Form->KeywordMemo->SetText(QString(Form->KeywordMemo->Text() + QStringLiteral("\nzzword")));
    // Read back from the memo instead of being built by hand, so the expected definition gets
    // exactly the line breaks the memo holds.
    const QString keywords = Form->KeywordMemo->Text();
    EXPECT_TRUE(model.PendingChanges);
    // Misc.: the numbers' colour.
    Form->XMLSyntaxPageControl->setCurrentWidget(Form->MiscTabSheet);
    Form->MiscButtons[1]->click();
    Form->MiscFGColorSelector->ChooseColor(0x00AA00);
    // Styling: the gutter, by its "Default" choice.
    Form->SyntaxPageControl->setCurrentWidget(Form->MoreColorTab);
    // Index 4 is the gutter's tag, the same number StylingDefaultColor takes. Its default is a
    // system colour value, not a plain RGB one.
    Form->StylingPickers[4]->ChooseDefault();
    Form->ApplySyntax();

    // The same edits made straight on the input are the applied definition.
    const TXMLSyntaxDoc expected = GetSyntaxDoc(LoadSyntaxDoc(SyntaxFile(QStringLiteral("PAS_Syntax.xml"))).Document());
    expected.Keywords().Item(0).SetEntries(keywords);
    expected.MiscStyling().Numbers().Color().SetFGColor(0x00AA00);
    // The literal does not fit a signed int, so it is cast; the stored number is the negative
    // -16777201 with the same bits.
    expected.SyntaxMemoStyling().GutterColor().Color().SetBGColor(int(0xFF00000F));
    ASSERT_EQ(Calls.size(), 1u);
    // Comparing the whole text proves more than reading the three edited values: a fourth change
    // anywhere in the definition would fail here as well.
    EXPECT_EQ(Calls[0].Xml, QString::fromUtf8(expected.Document()->Xml()));
    EXPECT_TRUE(Calls[0].Xml.contains(QStringLiteral("<!-- kept as written -->")));
    EXPECT_TRUE(Calls[0].Xml.contains(QStringLiteral("<Unknown Flag=\"1\"/>")));
}

// Asked to show again while it is up (a command that reached the program
// some way other than its keys), the form comes forward and changes nothing:
// the model is not loaded again under it nor closed, and the edits made
// before and after are what OK hands back.
TEST_F(SyntaxFormPages, ShowingAgainWhileUpKeepsTheEditsForOk)
{
    int again = -1;
    QString keywords;
    // ShowModalFor below blocks, so the work is queued first and runs inside its event loop. The
    // locals captured by reference stay alive because this function cannot return before that loop
    // ends.
    QTimer::singleShot(0, Form.get(), [&] {
        Form->KeywordMemo->SetText(QString(Form->KeywordMemo->Text() + QStringLiteral("\r\nzzbefore")));
        const QString xml = Form->Model().SyntaxXML;
        // The document, syntax, extension list and triggers all differ from those of the outer
        // call, so a reload would show in the checks that follow. The call returns 2 at once
        // instead of starting a second loop.
        again = Form->ShowModalFor(QStringLiteral("<SyntaxDoc/>"), QStringLiteral("JS"), QStringLiteral("JS"),
                                   QString(), 2);
        EXPECT_EQ(Form->Model().SyntaxXML, xml);
        EXPECT_EQ(Form->Model().CurrentSyntax, QStringLiteral("PAS"));
        EXPECT_TRUE(Form->Model().EditDoc.has_value());
        EXPECT_TRUE(Form->isVisible());
        EXPECT_EQ(Form->SyntaxPageControl->currentWidget(), Form->XMLSyntaxPage);
        Form->KeywordMemo->SetText(QString(Form->KeywordMemo->Text() + QStringLiteral("\r\nzzafter")));
        keywords = Form->KeywordMemo->Text();
        // Ends the outer modal loop, which then returns 1. Without it the test would hang in
        // ShowModalFor.
        Form->OKBtnClick();
    });
    EXPECT_EQ(Form->ShowModalFor(Input, QStringLiteral("PAS"), QStringLiteral("PAS,JS"), QStringLiteral(".")), 1);
    // The variable started at -1, so this also fails if the queued work never ran.
    EXPECT_EQ(again, 2);
    EXPECT_FALSE(Form->Showing());
    const TXMLSyntaxDoc expected = GetSyntaxDoc(LoadSyntaxDoc(SyntaxFile(QStringLiteral("PAS_Syntax.xml"))).Document());
    expected.Keywords().Item(0).SetEntries(keywords);
    EXPECT_EQ(Form->Model().SyntaxXML, QString::fromUtf8(expected.Document()->Xml()));
    EXPECT_TRUE(Form->Model().SyntaxXML.contains(QStringLiteral("zzbefore")));
    EXPECT_TRUE(Form->Model().SyntaxXML.contains(QStringLiteral("zzafter")));
}

TEST_F(SyntaxFormPages, ThePreviewShowsAKeywordAndAColourBeforeApply)
{
    Show();
    // Columns 0 to 5 hold "zzword" and 7 to 11 hold "begin", so column 1 probes the new word and
    // column 8 a word the section already has.
    Form->PreviewMemo->SetText(QStringLiteral("zzword begin"));
    ASSERT_EQ(Form->Model().CurrentKind, 1);
    EXPECT_EQ(PreviewRunAt(1).Foreground, pcNoColor);

    Form->KeywordMemo->SetText(QString(Form->KeywordMemo->Text() + QStringLiteral("\r\nzzword")));
    Form->RePaintLocalMemos(); // what the pause after typing runs
    const THighlightInfo added = PreviewRunAt(1);
    EXPECT_EQ(added, PreviewRunAt(8)) << "the new keyword looks like the section's others";

    // No repaint is called by hand after this one: choosing a colour has to reach both the edited
    // document and the preview by itself.
    Form->FGColorBtn->ChooseColor(0x0000AA);
    EXPECT_EQ(Form->Model().EditDoc->Keywords().Item(0).Color().FGColor(), 0x0000AA);
    // The earlier look was copied into a local, so this compares the colour before the choice with
    // the one after it.
    EXPECT_NE(PreviewRunAt(1).Foreground, added.Foreground);
    EXPECT_EQ(PreviewRunAt(1), PreviewRunAt(8));
    EXPECT_TRUE(Calls.empty()) << "nothing was applied";
}

TEST_F(SyntaxFormPages, SwitchingTheSyntaxFileLoadsItAndAsksFirst)
{
    const QString other = SyntaxFile(QStringLiteral("JS_Syntax.xml"));
    const QByteArray otherBytes = Bytes(other);
    Show();
    // Raised by hand, since the question about losing edits is what this test is after and no real
    // edit is needed for it.
    Form->Model().PendingChanges = true;
    // Answers are queued ahead in the order the form asks: first the file, then the question.
    Dialogs.QueueFolderAnswer(other);
    Dialogs.QueueMessageAnswer(mrNo);
    Form->BrowseFolderBtnClick();
    EXPECT_EQ(Form->Model().SyntaxFileName, SyntaxFile(QStringLiteral("PAS_Syntax.xml"))) << "No keeps the file";
    ASSERT_FALSE(Dialogs.Shown().empty());
    EXPECT_EQ(MessageDlgDefaultButton(Dialogs.Shown().back().Message), mbNo) << "Enter keeps the edits";

    // The refusal left the pending edits in place, so the second try asks again and needs both
    // answers once more.
    Dialogs.QueueFolderAnswer(other);
    Dialogs.QueueMessageAnswer(mrYes);
    Form->BrowseFolderBtnClick();
    EXPECT_EQ(Form->Model().SyntaxFileName, other);
    EXPECT_EQ(Form->Model().EditDocXml(), QString::fromUtf8(LoadSyntaxDoc(other).Document()->Xml()));
    // The choice is stored for the class at once, before OK is pressed.
    EXPECT_EQ(Store.GetSyntaxDocFileName(QStringLiteral("PAS")), other);
    Form->OKBtnClick();
    Form->FormClose();
    EXPECT_EQ(Bytes(other), otherBytes) << "the old definition is never saved over the chosen file";
    EXPECT_TRUE(Form->Model().SyntaxXML.contains(QStringLiteral("SyntaxName=\"JS\"")) ||
                Form->Model().SyntaxXML == QString::fromUtf8(LoadSyntaxDoc(other).Document()->Xml()));
}

TEST_F(SyntaxFormPages, StylingEditsAreKeptByOkAndTheBoxIsInverted)
{
    // Set in the object and, below, in the registry as well, so the preference is true whichever
    // of the two the form reads.
    Prefs.OverwriteSyntaxSettings = true;
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Brenmoor Software\\Orvanta\\Application\\EditorPreferences"), true));
    reg.WriteBool(QStringLiteral("OverwriteSyntaxSettings"), true);
    Show();
    // The box shows the opposite of the preference: true in the store appears as unticked.
    EXPECT_FALSE(Form->OverwriteSyntaxSettingsBox->isChecked());
    EXPECT_FALSE(Form->Model().PendingChanges) << "loading raises nothing";
    Form->StylingPickers[7]->ChooseColor(0x123456);
    EXPECT_TRUE(Form->Model().PendingChanges);
    // Taken after the edit but before OK, so the comparison covers just what OK and closing do to
    // the file.
    const QByteArray classFile = Bytes(SyntaxFile(QStringLiteral("PAS_Syntax.xml")));
    Form->OKBtnClick();
    Form->FormClose();
    EXPECT_EQ(Bytes(SyntaxFile(QStringLiteral("PAS_Syntax.xml"))), classFile) << "the program saves the class file, not the form";
    const TXMLSyntaxDoc result = NewSyntaxDoc();
    result.Document()->SetXml(Form->Model().SyntaxXML.toUtf8());
    // The picker at index 7 is the line marker's, and its colour is kept as a background.
    EXPECT_EQ(GetSyntaxDoc(result.Document()).SyntaxMemoStyling().LineMarker().Color().BGColor(), 0x123456);
    EXPECT_TRUE(Prefs.OverwriteSyntaxSettings) << "the box was left unticked";
}

TEST_F(SyntaxFormPages, ToolBoxesStoreOnlyOnTheUsersClick)
{
    TToolSettings catching;
    catching.CatchOutput = true;
    catching.Shortcut = QStringLiteral("F2");
    Registry.AddTool(QStringLiteral("PAS"), QStringLiteral("Run"), catching);
    // Taken after Run is added, so that write is not counted as one made by the page.
    const QByteArray before = Bytes(Folders().ConfigDir() + QStringLiteral("user.reg"));
    Show();
    ASSERT_EQ(Form->profileCombo->count(), 2);
    // Switching between tools whose boxes differ stores nothing.
    for (int i : {1, 0, 1}) {
        // The index is set in code and the selection handler called after it. The sequence 1, 0, 1
        // ends on Run, whose CatchOutput differs from Compile's, so the box really changes state
        // on each switch.
        Form->profileCombo->setCurrentIndex(i);
        Form->profileComboSelect();
    }
    EXPECT_EQ(Bytes(Folders().ConfigDir() + QStringLiteral("user.reg")), before);
    EXPECT_TRUE(Form->CatchCheckbox->isChecked());

    // click() emits the signal a user's click does, whereas setChecked would not, and only such a
    // click may store the setting.
    Form->CatchCheckbox->click();
    EXPECT_FALSE(Registry.LoadToolSettings(QStringLiteral("PAS"), QStringLiteral("Run")).CatchOutput);

    // Compile may not take Run's F2.
    Form->profileCombo->setCurrentIndex(Form->profileCombo->findText(QStringLiteral("Compile")));
    Form->profileComboSelect();
    Form->ShortcutCombo->setCurrentIndex(Form->ShortcutCombo->findText(QStringLiteral("F2")));
    Form->ShortcutComboSelect();
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Shown()[0].Message.Message, QStringLiteral("This Shortcut has already been taken."));
    // The refused choice is taken back in the combo too, so the page goes on showing what the
    // store holds.
    EXPECT_EQ(Form->ShortcutCombo->currentText(), QString());
    EXPECT_EQ(Registry.LoadToolSettings(QStringLiteral("PAS"), QStringLiteral("Compile")).Shortcut, QString());
}

TEST_F(SyntaxFormPages, ACompletionListThatCannotBeWrittenIsShown)
{
    Show();
    // The class's list file lies below a plain file: no write can succeed,
    // not even as root.
    Write(Folders().Path(QStringLiteral("plain")), "x");
    // Redirected after Show, so the list was loaded from its real file and only the save meets the
    // blocked path.
    Form->Model().CCFileName = Folders().Path(QStringLiteral("plain/PAS.cc"));
    Form->CodeCompletionMemo->SetText(QStringLiteral("begin\r\nend\r\nrepeat"));
    Form->Model().CompletionListTouched = true;
    Form->ApplySyntax();
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Shown()[0].Message.DlgType, mtError);
    EXPECT_EQ(Calls.size(), 1u) << "the definition is applied all the same";
    // The real list file keeps its old two lines, without "repeat".
    EXPECT_EQ(Bytes(Folders().DataDir() + QStringLiteral("SyntaxDocs/PAS.cc")), QByteArray("begin\r\nend\r\n"));
}

// The tools page's help gives this system's folders for the folder
// placeholders (those the tool runner puts in), a Linux example, and room
// for every text.
TEST_F(SyntaxFormPages, TheToolHelpNamesThisSystemsFoldersUncut)
{
    Show();
    // The page as the user sees it: the current one, in the form on screen.
    Form->SyntaxPageControl->setCurrentWidget(Form->ExecuteToolPage);
    Form->show();
    // Lets the pending show and layout events run, as the label widths measured below mean nothing
    // before that.
    QCoreApplication::processEvents();
    auto* help = Form->findChild<QGroupBox*>(QStringLiteral("ToolHelpGroup"));
    ASSERT_TRUE(help);
    help->layout()->activate();
    QStringList texts;
    for (QLabel* label : help->findChildren<QLabel*>()) {
        texts << label->text();
        // A label narrower than its size hint would cut its text.
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    }
    EXPECT_LE(help->layout()->minimumSize().height(), help->height());
    // Joining with '|' lets one search cover neighbouring labels: "%ProgFiles%|= /opt" matches
    // only if the value label follows its placeholder directly.
    const QString all = texts.join(u'|');
    for (const char* shown : {"%Win%|= /usr", "%System32%|= /usr/bin", "%ProgFiles%|= /opt", "Program:|/usr/bin/javac"})
        EXPECT_TRUE(all.contains(QLatin1String(shown))) << shown << " in " << all.toStdString();
    // The entry is "System32 path" and not "System32", because the placeholder %System32% itself
    // has to stay in the help.
    for (const char* windows : {"C:\\", ".exe", "Windows", "System32 path", "Program Files"})
        EXPECT_FALSE(all.contains(QLatin1String(windows))) << windows;
}

// The extension commands on real pages and editors: document queries,
// applying editor preferences, zip packaging through a fake brnGUI, syntax
// changes and class names from outside, and encryption through the real
// encoder library with its key dialog answered.

#include "DocumentsFixture.h"

#include "app/commands/DocumentRoutines.h"
#include "app/commands/ExtensionCommands.h"
#include "app/extport/BrnExtensionPort.h"
#include "app/extport/DispatcherExtensionHost.h"
#include "editor/EditorPrefs.h"
#include "libs/encoder/ModalDriver.h"
#include "libs/gui/brnGUI_TLB.h"
#include "platform/codepage/CodePage.h"
#include "platform/memo/PlusMemo.h"
#include "core/syntaxdoc/IXMLSyntax.h"
#include "syntax/manager/BrnEditorHighlighting.h"
#include "tools/extensions/ExtensionManagerU.h"

#include <QDir>
#include <QFile>

namespace {

using enum TEventId;

// What the fake brnGUI answers and what it was asked.
struct TGuiScript
{
    int32_t StartResult = -1;
    int32_t AddResult = -1;
    int32_t EndResult = -1;
    HRESULT BulletsResult = S_OK;
    QStringList Calls;
};
TGuiScript* g_gui = nullptr;

class TFakeGui final : public TComDispatchObject<ICoGUI>
{
public:
    HRESULT ShowAsciiForm() override
    {
        g_gui->Calls << QStringLiteral("Ascii");
        return S_OK;
    }
    HRESULT ShowAboutForm() override
    {
        g_gui->Calls << QStringLiteral("About");
        return S_OK;
    }
    HRESULT ShowPreferenceForm(int32_t) override { return S_OK; }
    HRESULT Init() override { return S_OK; }
    HRESULT UnInit() override { return S_OK; }
    HRESULT RefreshDocClassList() override { return S_OK; }
    HRESULT Zip_Start(BSTR* aFileName, int32_t aStripPath, int32_t* Value) override
    {
        g_gui->Calls << QStringLiteral("Start %1 %2").arg(BstrToQString(*aFileName)).arg(aStripPath);
        *Value = g_gui->StartResult;
        return S_OK;
    }
    HRESULT Zip_Add(BSTR aFileName, int32_t* Value) override
    {
        g_gui->Calls << QStringLiteral("Add ") + BstrToQString(aFileName);
        *Value = g_gui->AddResult;
        return S_OK;
    }
    HRESULT Zip_End(int32_t* Value) override
    {
        g_gui->Calls << QStringLiteral("End");
        *Value = g_gui->EndResult;
        return S_OK;
    }
    HRESULT CustomizeBullets(int32_t* Value) override
    {
        g_gui->Calls << QStringLiteral("Bullets");
        *Value = -1;
        return g_gui->BulletsResult;
    }
};

class TManagerHost : public IExtensionManagerHost
{
public:
    int HandleViewEvent(QObject*, TEventId, TViewArgs) override { return 0; }
    int HandleExtensionEvent(QObject*, TEventId, QString&, TExtArgs) override { return 0; }
};

class ExtensionCommands : public DocumentsTest
{
protected:
    ~ExtensionCommands() override
    {
        FreeExtensionManagerFrm();
        SetExtensionManagerHost(nullptr);
        if (m_guiCookie)
            CoRevokeClassObject(m_guiCookie);
        g_gui = nullptr;
    }

    // The extension manager exists, and brnGUI is the fake.
    void WithManagerAndGui()
    {
        g_gui = &Gui;
        const ComPtr<IClassFactory> factory(new TComClassFactory<TFakeGui>());
        ASSERT_EQ(CoRegisterClassObject(CLASS_CoGUI, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                        &m_guiCookie),
                  S_OK);
        SetExtensionManagerHost(&ManagerHost);
        ASSERT_NE(ExtensionManagerFrm(), nullptr);
    }

    int Ext(TEventId id, QString& out, TExtArgs args = {}, QObject* sender = nullptr)
    {
        return D->HandleExtensionEvent(sender, id, out, args);
    }

    TGuiScript Gui;
    TManagerHost ManagerHost;

private:
    uint32_t m_guiCookie = 0;
};

// ---------------------------------------------------------------------------

// The document queries read the editor of the request: an editor Sender,
// else the current page's; an extension page has none.
TEST_F(ExtensionCommands, DocumentQueriesReadTheEditorOfTheRequest)
{
    TEditorParentFrm* page = NewEditorPage(pkUnicode);
    ASSERT_NE(page, nullptr);
    page->MainEditor()->SetFileName(QStringLiteral("/tmp/one.txt"));
    const QString wide = QStringLiteral("x \u4E2D y");
    page->MainEditor()->Memo().SetText(wide);

    QString out = QStringLiteral("before");
    Ext(evGetDocFileName, out);
    EXPECT_EQ(out, QStringLiteral("/tmp/one.txt"));
    // Text outside the code page comes back as it is.
    Ext(evGetDocText, out);
    EXPECT_EQ(out, wide);

    // The split editor's own modified flag.
    page->ToggleSplit(1);
    TBrnCustomMemo* split = page->SplitEditor();
    ASSERT_NE(split, nullptr);
    split->Memo().SetText(QStringLiteral("changed"));
    page->MainEditor()->MarkSaved();
    page->MainEditor()->ModifiedMarkShown = false;
    EXPECT_EQ(Ext(evIsDocModified, out, {}, Widget(split)), 2);
    split->MarkSaved();
    EXPECT_EQ(Ext(evIsDocModified, out, {}, Widget(split)), 0);

    // Into an ANSI editor, text keeps only what the code page holds.
    TEditorParentFrm* ansi = NewEditorPage(pkAnsi);
    ASSERT_NE(ansi, nullptr);
    Ext(evSetDocText, out, {.S = QStringLiteral("a\u4E2Db")});
    EXPECT_EQ(ansi->MainEditor()->Memo().Text().size(), 3);
    EXPECT_FALSE(ansi->MainEditor()->Memo().Text().contains(QChar(0x4E2D)));

    // An extension page: Out stays.
    NewPage(pkExtension);
    out = QStringLiteral("kept");
    Ext(evGetDocFileName, out);
    Ext(evGetDocText, out);
    EXPECT_EQ(out, QStringLiteral("kept"));
    EXPECT_EQ(Ext(evIsDocModified, out), 0);
}

// Preferences reach every open editor, the fonts and the update mode
// included; the split editor's margin line sits at twice the main one's and
// it takes the split font.
TEST_F(ExtensionCommands, EditorPreferencesReachMainAndSplitEditors)
{
    EditorServices().CreateHighlighters = CreateBrnHighlighters;
    const TFinally plain([] { EditorServices().CreateHighlighters = nullptr; });
    EditorPrefs().UpdateMode = umBackground;
    TEditorParentFrm* page = NewEditorPage(pkUnicode);
    ASSERT_NE(page, nullptr);
    page->ToggleSplit(1);
    TBrnCustomMemo* main = page->MainEditor();
    TBrnCustomMemo* split = page->SplitEditor();
    ASSERT_NE(split, nullptr);
    ASSERT_NE(HighlightingOf(*main), nullptr);
    EXPECT_EQ(HighlightingOf(*main)->Engine.UpdateMode(), umBackground) << "a new editor takes it too";
    const QImage picture = main->Memo().BackgroundBmp();

    struct TCase
    {
        const char* Name;
        bool VirtualSpacing;
        bool EndOfLine;
        int FontSize;
        int UpdateMode;
    };
    for (const TCase& c : {TCase{"virtual spacing, end mark", true, true, 17, umBackground},
                           TCase{"neither", false, false, 11, umImmediate}}) {
        SCOPED_TRACE(c.Name);
        TBrnMemoPrefs& prefs = EditorPrefs();
        prefs.RightMarginLine = 80;
        prefs.RightMarginLineColor = 0x0000FF;
        prefs.RightLineStyleIndex = 3;
        prefs.UseVirtualSpacing = c.VirtualSpacing;
        prefs.ShowEndOfLine = c.EndOfLine;
        prefs.BackgroundBmpPath = Folders().Path(QStringLiteral("missing.bmp"));
        prefs.OverwriteSyntaxSettings = true;
        prefs.DefaultFont = QStringLiteral("DejaVu Serif");
        prefs.DefaultFontSize = c.FontSize;
        prefs.DefaultSplitFontName = QStringLiteral("DejaVu Sans");
        prefs.DefaultSplitFontSize = c.FontSize + 1;
        prefs.UseCustomLineHeight = false;
        prefs.UpdateMode = c.UpdateMode;
        ASSERT_TRUE(prefs.SaveToRegistry());
        QString out;
        Ext(evApplyEditorPrefs, out);

        EXPECT_EQ(main->Memo().RightLinePos(), 80);
        EXPECT_EQ(split->Memo().RightLinePos(), 160);
        for (TBrnCustomMemo* editor : {main, split}) {
            const TPlusMemoOptions options = editor->Memo().Options();
            EXPECT_EQ(bool(options & pmoWrapCaret), !c.VirtualSpacing);
            EXPECT_EQ(bool(options & pmoKeepColumnPos), c.VirtualSpacing);
            EXPECT_EQ(bool(options & pmoPutExtraSpaces), c.VirtualSpacing);
            EXPECT_EQ(editor->Memo().RightLinePen().Style, psDot);
            EXPECT_EQ(editor->Memo().EndOfTextMark().Style, c.EndOfLine ? psDot : psClear);
            EXPECT_EQ(HighlightingOf(*editor)->Engine.UpdateMode(), c.UpdateMode);
        }
        EXPECT_EQ(main->Memo().Font().pointSize(), c.FontSize);
        EXPECT_EQ(main->Memo().LineHeight(), 2 * c.FontSize) << "the line height follows the font";
        EXPECT_EQ(split->Memo().Font().pointSize(), c.FontSize + 1);
        // A path to a missing picture changes nothing.
        EXPECT_EQ(main->Memo().BackgroundBmp().cacheKey(), picture.cacheKey());
    }
}

// The archive is named from the base name and the clock; a name taken gets
// "_1", "_2"; a failing brnGUI gives 1 and still names the archive; the end
// call follows every successful start.
TEST_F(ExtensionCommands, ZipFilesNamesAnArchiveOfItsOwn)
{
    WithManagerAndGui();
    const QString temp = D->DataFolder() + QStringLiteral("Temp/");
    const QString stamp = QStringLiteral("02012024_030405");

    QString out = QStringLiteral("\"/tmp/a.png\",/tmp/b.png");
    EXPECT_EQ(Ext(evZipFiles, out, {.S = QStringLiteral("SnapShot")}), 0);
    EXPECT_EQ(out, temp + QStringLiteral("SnapShot_") + stamp + QStringLiteral(".zip"));
    EXPECT_EQ(Gui.Calls, (QStringList{QStringLiteral("Start ") + out + QStringLiteral(" -1"),
                                      QStringLiteral("Add \"/tmp/a.png\",/tmp/b.png"), QStringLiteral("End")}));

    // Two archives in one second.
    QDir().mkpath(temp);
    QFile(out).open(QIODevice::WriteOnly);
    QFile(temp + QStringLiteral("SnapShot_") + stamp + QStringLiteral("_1.zip")).open(QIODevice::WriteOnly);
    out = QStringLiteral("/tmp/a.png");
    EXPECT_EQ(Ext(evZipFiles, out, {.S = QStringLiteral("SnapShot")}), 0);
    EXPECT_EQ(out, temp + QStringLiteral("SnapShot_") + stamp + QStringLiteral("_2.zip"));

    struct TCase
    {
        const char* Name;
        int32_t Start, Add, End;
        QStringList Calls;
    };
    const QStringList all = {QStringLiteral("Start"), QStringLiteral("Add"), QStringLiteral("End")};
    for (const TCase& c : {TCase{"start fails", 0, -1, -1, {QStringLiteral("Start")}},
                           TCase{"add fails", -1, 0, -1, all}, TCase{"end fails", -1, -1, 0, all}}) {
        SCOPED_TRACE(c.Name);
        Gui = {c.Start, c.Add, c.End, {}};
        out = QStringLiteral("/tmp/a.png");
        EXPECT_EQ(Ext(evZipFiles, out, {.S = QStringLiteral("Mail")}), 1);
        EXPECT_EQ(out, temp + QStringLiteral("Mail_") + stamp + QStringLiteral(".zip"));
        QStringList verbs;
        for (const QString& call : Gui.Calls)
            verbs << call.section(u' ', 0, 0);
        EXPECT_EQ(verbs, c.Calls);
    }

    // A base name that leads elsewhere packs nothing.
    Gui.Calls.clear();
    for (const QString& bad : {QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral("a\\b"),
                               QStringLiteral("a\nb"), QString()}) {
        out = QStringLiteral("/tmp/a.png");
        EXPECT_EQ(Ext(evZipFiles, out, {.S = bad}), 1) << bad.toStdString();
    }
    EXPECT_TRUE(Gui.Calls.isEmpty());
}

// Without a manager or brnGUI, zip packaging fails quietly.
TEST_F(ExtensionCommands, ZipFilesWithoutBrnGuiFails)
{
    QString out = QStringLiteral("/tmp/a.png");
    EXPECT_EQ(Ext(evZipFiles, out, {.S = QStringLiteral("SnapShot")}), 1);
    EXPECT_TRUE(out.endsWith(QStringLiteral("Temp/SnapShot_02012024_030405.zip"))) << out.toStdString();
}

// A syntax definition from outside: found by the class's stored spelling,
// saved to that class's file, cached, and given to the class's editors.
TEST_F(ExtensionCommands, SyntaxChangesGoToTheStoredClass)
{
    TEditorParentFrm* page = NewEditorPage(pkUnicode);
    ASSERT_NE(page, nullptr);
    page->MainEditor()->SetDocClass(QStringLiteral("PAS"));
    const QString file = D->DataFolder() + QStringLiteral("SyntaxDocs/PAS_Syntax.xml");
    TXMLSyntaxDoc doc = LoadSyntaxDoc(file);
    doc.SetSyntaxName(QStringLiteral("Pas"));
    doc.Delimiters().SetDelimiterString(QStringLiteral(";,"));
    QString out = QString::fromUtf8(doc.Document()->Xml());

    ASSERT_EQ(Ext(evApplySyntaxChanges, out), 0);
    ASSERT_EQ(Fakes.Highlighting.Replaced().size(), 1u);
    EXPECT_EQ(Fakes.Highlighting.Replaced()[0].ClassName, QStringLiteral("PAS"));
    EXPECT_EQ(LoadSyntaxDoc(file).Delimiters().DelimiterString(), QStringLiteral(";,"));
    EXPECT_FALSE(QFile::exists(D->DataFolder() + QStringLiteral("SyntaxDocs/Pas_Syntax.xml")));
    ASSERT_TRUE(page->MainEditor()->SyntaxDoc);
    EXPECT_EQ(page->MainEditor()->SyntaxDoc->Delimiters().DelimiterString(), QStringLiteral(";,"));

    // Names that are no class, or that could lead elsewhere, write nothing.
    const QByteArray before = ReadFile(file);
    for (const QString& bad : {QStringLiteral("../PAS"), QStringLiteral("NoSuchClass"), QStringLiteral("PA\tS")}) {
        SCOPED_TRACE(bad.toStdString());
        doc.SetSyntaxName(bad);
        out = QString::fromUtf8(doc.Document()->Xml());
        EXPECT_THROW(Ext(evApplySyntaxChanges, out), EOleSysError);
        EXPECT_THROW(Ext(evRemoveDocClass, out, {.S = bad}), EOleSysError);
    }
    EXPECT_EQ(ReadFile(file), before);
    EXPECT_EQ(Fakes.Highlighting.Replaced().size(), 1u);
    // A built-in class is no user class: it cannot be removed.
    EXPECT_THROW(Ext(evRemoveDocClass, out, {.S = QStringLiteral("PAS")}), EOleSysError);
}

// Encryption through the real encoder library: a round trip gives the text
// back; a wrong password changes nothing; into an ANSI editor the decrypted
// characters the code page cannot hold are counted in the status text.
TEST_F(ExtensionCommands, EncryptAndDecryptThroughTheEncoder)
{
    const TScopedEnv programDir("ORVANTA_PROGRAM_DIR", OV_PROGRAM_BIN_DIR);
    SetExtensionManagerHost(&ManagerHost);
    ASSERT_NE(ExtensionManagerFrm(), nullptr);
    Spy(evSetStatusText);

    TEditorParentFrm* page = NewEditorPage(pkUnicode);
    ASSERT_NE(page, nullptr);
    TCustomPlusMemo& memo = page->MainEditor()->Memo();
    const QString text = QStringLiteral("Gr\u00FC\u00DFe \u4E2D\nline two");
    memo.SetText(text);
    QString out;
    {
        TModalDriver driver;
        driver.Key(QStringLiteral("secret"));
        Ext(evEncryptDocument, out);
        EXPECT_TRUE(driver.Done());
    }
    const QString sealed = memo.Text();
    EXPECT_NE(sealed, text);
    {
        TModalDriver driver;
        driver.Key(QStringLiteral("wrong")).Answer();
        Ext(evDecryptDocument, out);
        EXPECT_TRUE(driver.Done());
    }
    EXPECT_EQ(memo.Text(), sealed);
    {
        TModalDriver driver;
        driver.Key(QStringLiteral("secret"));
        Ext(evDecryptDocument, out);
        EXPECT_TRUE(driver.Done());
    }
    EXPECT_EQ(memo.Text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")), text);
    EXPECT_TRUE(Calls().empty());

    // The sealed text decrypted into an ANSI editor that stays ANSI: what its
    // code page lacks becomes "?", and the status bar says so.
    TEditorParentFrm* ansi = NewEditorPage(pkAnsi);
    ASSERT_NE(ansi, nullptr);
    ansi->MainEditor()->Memo().SetText(sealed);
    {
        TModalDriver driver;
        driver.Key(QStringLiteral("secret"));
        Ext(evDecryptDocument, out);
        EXPECT_TRUE(driver.Done());
    }
    EXPECT_FALSE(ansi->MainEditor()->Memo().Text().contains(QChar(0x4E2D)));
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].S,
              QStringLiteral("1 character(s) became \"?\": not in code page %1").arg(TCodePage::System().Number()));
}

// The port on the program's host: the current page's editor is read and
// replaced, and a replaced document counts as unmodified.
TEST_F(ExtensionCommands, ThePortReadsAndReplacesTheCurrentDocument)
{
    TDispatcherExtensionHost host(*D);
    SetExtensionHost(&host);
    ComPtr<IBrnExtensionPort> port = MakeComObject<TBrnExtensionPort, IBrnExtensionPort>();
    TEditorParentFrm* page = NewEditorPage(pkUnicode);
    ASSERT_NE(page, nullptr);

    TVariant lines;
    ASSERT_EQ(port->GetDocLines(lines.Receive()), S_OK);
    EXPECT_EQ(lines.Type(), VT_ARRAY | VT_UI1);
    EXPECT_TRUE(lines.ToBytes().isEmpty());

    Type(QStringLiteral("typed"));
    int32_t value = -1;
    ASSERT_EQ(port->IsDocDirty(&value), S_OK);
    EXPECT_EQ(value, 2);
    D->HandleViewEvent(nullptr, evDocumentChanged);
    EXPECT_TRUE(page->MainEditor()->DisplayName.endsWith(QStringLiteral(" *")));
    ASSERT_EQ(port->SetDocLines(TVariant::FromBytes("one\r\ntwo\r\n").Get(), &value), S_OK);
    EXPECT_EQ(page->MainEditor()->Memo().ParagraphCount(), 2);
    EXPECT_EQ(page->MainEditor()->Memo().Paragraph(1), QStringLiteral("two"));
    EXPECT_FALSE(DocumentModified(*page->MainEditor()));
    // The modified mark the typing put up is gone again.
    EXPECT_FALSE(page->MainEditor()->DisplayName.endsWith(QStringLiteral(" *")));
    ASSERT_EQ(port->GetDocLines(lines.Receive()), S_OK);
    EXPECT_EQ(lines.ToBytes(), QByteArray("one\r\ntwo\r\n"));

    // The replacement is one undo step: undo brings the typed text back
    // exactly, redo the lines.
    TCustomPlusMemo& memo = page->MainEditor()->Memo();
    memo.Undo();
    EXPECT_EQ(memo.ParagraphCount(), 1);
    EXPECT_EQ(memo.Paragraph(0), QStringLiteral("typed"));
    memo.Redo();
    EXPECT_EQ(memo.ParagraphCount(), 2);
    EXPECT_EQ(memo.Paragraph(0), QStringLiteral("one"));

    // Every byte of the code page but the breaks comes back as it went in,
    // on lines long enough to fill several of the editor's blocks.
    QByteArray all;
    for (int round = 0; round < 200; ++round) {
        for (int b = 1; b < 256; ++b)
            if (b != '\r' && b != '\n')
                all += char(b);
        all += "\r\n";
    }
    ASSERT_EQ(port->SetDocLines(TVariant::FromBytes(all).Get(), &value), S_OK);
    EXPECT_EQ(memo.ParagraphCount(), 200);
    ASSERT_EQ(port->GetDocLines(lines.Receive()), S_OK);
    EXPECT_EQ(lines.ToBytes(), all);
    memo.Undo();
    EXPECT_EQ(memo.Paragraph(1), QStringLiteral("two"));
    SetExtensionHost(nullptr);
}

} // namespace

// The lookup table, the bullet dialog and the about box come from the dialog
// library; a failing bullet call reaches the caller as its error.
TEST_F(ExtensionCommands, LookupTableAndBulletDialogGoToTheDialogLibrary)
{
    // Without the extension manager nothing happens.
    EXPECT_EQ(D->HandleEvent(nullptr, evShowAsciiTable), 0);
    EXPECT_EQ(D->HandleEvent(nullptr, evCustomizeBullets), 0);
    EXPECT_EQ(D->HandleViewEvent(nullptr, evShowAbout), 0);

    WithManagerAndGui();
    EXPECT_EQ(D->HandleEvent(nullptr, evShowAsciiTable), 0);
    EXPECT_EQ(D->HandleEvent(nullptr, evCustomizeBullets), 0);
    EXPECT_EQ(D->HandleViewEvent(nullptr, evShowAbout), 0);
    EXPECT_EQ(Gui.Calls, (QStringList{"Ascii", "Bullets", "About"}));
    Gui.BulletsResult = E_FAIL;
    EXPECT_THROW(D->HandleEvent(nullptr, evCustomizeBullets), EOleSysError);
}

// After the window's first activation the extension-load timer makes the
// extension manager, which then loads the extensions.
TEST_F(ExtensionCommands, TheExtensionLoadTimerMakesTheManager)
{
    SetExtensionManagerHost(&ManagerHost);
    QString out;
    Ext(evLoadExtensionsDeferred, out);
    EXPECT_EQ(ExistingExtensionManagerFrm(), nullptr);
    Fakes.Timers.Advance(800);
    EXPECT_NE(ExistingExtensionManagerFrm(), nullptr);
}

// Document pages: the split view's state machine and sizes, the names and
// settings of the split editor, the extension page and its control, and a
// page closed while its editor waits for its file.

#include "PagesFixture.h"

#include "platform/com/ComServer.h"
#include "platform/ui/UpdateLock.h"

#include <QApplication>
#include <QLineEdit>
#include <QSplitter>

namespace {

using enum TEventId;

// The expected pairs leave 7 for the splitter, so where there is room Main + 7 + Split gives the
// extent back: 170 + 7 + 223 = 400, and 11 + 7 + 12 = 30. An odd remainder goes to the split pane.
TEST(SplitGeometry, SizesOfTheTwoPanes)
{
    struct Row
    {
        int Mode;
        int Extent;
        TSplitSizes Expected;
    };
    const Row rows[] = {
        {1, 400, {170, 223}}, // half less 30, 7 for the splitter, the rest
        {2, 800, {392, 401}}, // half less 8
        {1, 61, {27, 27}}, // half less 30 would leave the main pane nothing: half and half
        {1, 30, {11, 12}}, // an unshown child's height
        {2, 5, {0, 0}}, // no room even for the splitter
    };
    for (const Row& row : rows) {
        const TSplitSizes sizes = SplitSizes(row.Mode, row.Extent);
        EXPECT_EQ(sizes.Main, row.Expected.Main) << row.Mode << " " << row.Extent;
        EXPECT_EQ(sizes.Split, row.Expected.Split) << row.Mode << " " << row.Extent;
    }
}

TEST(SplitGeometry, LineHeightOfTheSplitFont)
{
    // An empty optional and 0 are different answers: the first means no line height is to be set,
    // the second is a value that is set.
    EXPECT_EQ(SplitLineHeight(QStringLiteral("Terminal"), 10), std::nullopt); // kept
    EXPECT_EQ(SplitLineHeight(QStringLiteral("Terminal"), 9), 12);
    EXPECT_EQ(SplitLineHeight(QStringLiteral("Courier New"), 10), 14);
    EXPECT_EQ(SplitLineHeight(QStringLiteral("Courier New"), 11), 0); // the font's own spacing
}

// The parameter is the page kind, so the whole table runs once for each kind of editor page.
class SplitTest : public PagesTest, public ::testing::WithParamInterface<int>
{
};

// Each row is a sequence of ToggleSplit calls on a fresh page of the kind.
TEST_P(SplitTest, SequenceTable)
{
    const int kind = GetParam();
    struct Row
    {
        const char* Name;
        std::vector<int> Modes;
        // The mode after the last call, where 0 means the split view is closed.
        int SplitMode;
        bool SplitFocused; // else the main editor has the focus
        // Counts each change to an open split view, including a direct switch: {1, 2} opens twice,
        // while {1, 1} opens once and then closes.
        int Openings;
    };
    const Row rows[] = {
        {"horizontal", {1}, 1, true, 1},
        {"vertical", {2}, 2, true, 1},
        {"horizontal twice closes", {1, 1}, 0, false, 1},
        {"vertical twice closes", {2, 2}, 0, false, 1},
        {"horizontal then vertical switches directly", {1, 2}, 2, true, 2},
        {"vertical then horizontal switches directly", {2, 1}, 1, true, 2},
        {"closed and opened again", {1, 1, 1}, 1, true, 2},
        {"another mode only makes the panes", {3}, 0, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // The spied calls are counted per row, so those of the row before have to go first.
        ClearCalls();
        Spy(evApplyHighlighting);
        Spy(evSetSplitterColors);
        TEditorParentFrm* page = NewEditorPage(kind);
        ASSERT_TRUE(page);
        TBrnCustomMemo* firstSplit = nullptr;
        for (int mode : row.Modes) {
            page->ToggleSplit(mode);
            // The text is set only at the first opening. If a later call made a new editor, both
            // the pointer and the text would differ below.
            if (!firstSplit && page->SplitEditor()) {
                firstSplit = page->SplitEditor();
                firstSplit->Memo().SetText(u"split text");
            }
        }
        EXPECT_EQ(page->SplitMode, row.SplitMode);
        EXPECT_EQ(Pages.GetSplitMode(), row.SplitMode);
        ASSERT_TRUE(page->PageSplitter);
        ASSERT_TRUE(page->SplitPanel);
        // isHidden tells whether the panel itself was hidden. isVisible would also depend on
        // whether its parents are shown.
        EXPECT_EQ(!page->SplitPanel->isHidden(), row.SplitMode != 0);
        EXPECT_EQ(Pages.GetSplitMemo() != nullptr, row.SplitMode != 0);
        // Mode 3 leaves the splitter and the panel in place but makes no editor, so there is no
        // text or focus to compare.
        if (row.Openings == 0) {
            EXPECT_FALSE(page->SplitEditor());
        } else {
            // One split editor for the page's life, text kept.
            EXPECT_EQ(page->SplitEditor(), firstSplit);
            EXPECT_EQ(page->SplitEditor()->Memo().Text(), QStringLiteral("split text"));
            EXPECT_EQ(QApplication::focusWidget(),
                      Widget(row.SplitFocused ? page->SplitEditor() : page->MainEditor()));
        }
        // Each opening must ask for highlighting once, and for the split editor alone; a request
        // for the main editor fails on its sender.
        int highlightings = 0;
        int colourings = 0;
        for (const TCall& call : Calls()) {
            if (call.Id == evApplyHighlighting) {
                ++highlightings;
                EXPECT_EQ(call.Sender, Widget(page->SplitEditor()));
            }
            if (call.Id == evSetSplitterColors) {
                ++colourings;
                EXPECT_EQ(call.Sender, page->PageSplitter);
            }
        }
        EXPECT_EQ(highlightings, row.Openings);
        // Only the ANSI page has the view dispatcher colour its splitter.
        EXPECT_EQ(colourings, kind == pkAnsi ? row.Openings : 0);
        // Each update lock taken during the toggles must have been given back, including on the
        // paths that close or switch the view.
        EXPECT_EQ(UpdateLockCount(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(BothKinds, SplitTest, ::testing::Values(int(pkUnicode), int(pkAnsi)));

// Mode 1 puts the panes one above the other and divides the height, mode 2 puts them side by side
// and divides the width. The sizes are those of the table above for 400 and 800.
TEST_F(PagesTest, SplitSizesFollowTheLaidOutPage)
{
    TEditorParentFrm* page = NewEditorPage();
    page->ToggleSplit(1);
    EXPECT_EQ(page->PageSplitter->orientation(), Qt::Vertical);
    EXPECT_EQ(page->PageSplitter->sizes(), QList<int>({170, 223}));
    page->ToggleSplit(2);
    EXPECT_EQ(page->PageSplitter->orientation(), Qt::Horizontal);
    EXPECT_EQ(page->PageSplitter->sizes(), QList<int>({392, 401}));
}

TEST_F(PagesTest, APageSplitBeforeItIsLaidOutKeepsItsMainEditor)
{
    // Declared before the page so that it is destroyed after it: the page then leaves its parent
    // first, and the parent never tries to delete an object on the stack.
    QStackedWidget hidden; // never shown: its page keeps the size of an unshown child
    NewPageTag = 40;
    TMemoParentFrm page(&hidden, Pages);
    page.ToggleSplit(1);
    const QList<int> sizes = page.PageSplitter->sizes();
    ASSERT_EQ(sizes.size(), 2);
    // At a height of 30 the plain rule would give 15 - 30 = -15 for the main pane, so this holds
    // only through the half and half division.
    EXPECT_GT(sizes[0], 0);
    EXPECT_GT(sizes[1], 0);
}

TEST_F(PagesTest, NamesAndSettingsOfTheSplitEditor)
{
    struct Row
    {
        int Kind;
        const char* Page;
        const char* Main;
        const char* Split;
    };
    const Row rows[] = {
        {pkUnicode, "BrnMemoParentFrm", "BrnMemo", "SplitMemo"},
        {pkAnsi, "BrnMemoAnsiParentFrm", "BrnAnsi", "SplitAnsi"},
    };
    for (const Row& row : rows) {
        TEditorParentFrm* page = NewEditorPage(row.Kind);
        const QString n = QString::number(page->PageTag);
        // Set before the split, because the split editor takes over the class when it opens.
        page->MainEditor()->DocClass = QStringLiteral("PAS");
        page->ToggleSplit(1);
        TBrnCustomMemo* main = page->MainEditor();
        TBrnCustomMemo* split = page->SplitEditor();
        EXPECT_EQ(page->objectName(), QLatin1String(row.Page) + n);
        EXPECT_EQ(Widget(main)->objectName(), QLatin1String(row.Main) + n);
        EXPECT_EQ(Widget(split)->objectName(), QLatin1String(row.Split) + n);
        // The display name counts from 1 while object names use the tag itself: tag 0 gives
        // SplitMemo0 but SplitDocument1.
        EXPECT_EQ(split->DisplayName, QStringLiteral("SplitDocument") + QString::number(page->PageTag + 1));
        EXPECT_EQ(main->Tag, page->PageTag);
        EXPECT_EQ(split->Tag, page->PageTag);
        EXPECT_EQ(split->MemoKind, row.Kind);
        EXPECT_TRUE(split->SplitMemo);
        // The split view starts in the document's class.
        EXPECT_EQ(split->DocClass, main->DocClass);
        EXPECT_EQ(main->PartnerMemo, split);
        EXPECT_EQ(split->PartnerMemo, main);
    }
    // The first page of the run has tag 0.
    EXPECT_EQ(Pages.GetPageTagAt(0), 0);
    // This relies on the Unicode row coming first, and on its split view still being open after
    // the second page was made.
    EXPECT_EQ(Pages.GetMemoViaName(QStringLiteral("SplitMemo0")), Pages.GetSplitMemoAt(0));
}

// ---------------------------------------------------------------------------
// Closing a page whose editor waits for its file

TEST_F(PagesTest, APageClosedWhileItsEditorLoadsGoesOnlyAfterTheLoad)
{
    const QString fileName = Folders().Path(QStringLiteral("big.txt"));
    {
        // The block closes the file, and so writes out its buffer, before the editor reads it.
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(200000, 'x'));
    }
    TEditorParentFrm* page = NewEditorPage();
    // Turns null by itself when the page is destroyed, so it can be tested after the deletion.
    QPointer<TPageManager> alive = page;
    TBrnCustomMemo* editor = page->MainEditor();
    const int tag = page->PageTag;

    // The close comes while the editor waits for its worker (the wait
    // processes events); the deletion it asks for is delivered at once.
    const TBrnNotifyEvent started = editor->OnStreamStart;
    // The original handler runs first, so the load starts as usual and the page is removed in the
    // middle of it. The captured locals outlive the call because LoadFile returns before the test
    // ends.
    editor->OnStreamStart = [&](TBrnCustomMemo* e) {
        started(e);
        Tabs.DeleteTab(tag);
        Pages.RemovePage(tag);
        // Deferred deletions normally wait for the event loop. Forcing them here would destroy the
        // page under its loading editor if RemovePage had already asked for its deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive);
    };
    EXPECT_TRUE(editor->LoadFile(fileName, 5));
    // The editor belongs to the page, so the test must stop here if the page is gone, before the
    // pointer is used again.
    ASSERT_TRUE(alive);
    EXPECT_EQ(editor->Memo().Text().size(), 200000);
    // The end of the load is still heard after the page left the list.
    EXPECT_FALSE(Fakes.MainWindow.Flags().Streaming);
    EXPECT_EQ(Pages.Count(), 0);

    QCoreApplication::processEvents();
    // processEvents does not deliver deferred deletions, so they are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
}

// ---------------------------------------------------------------------------
// Extension page

struct TFtpRecord
{
    std::vector<int> Inits;
    int UnInits = 0;
    // Starts at -1 so that the expected 0 can only come from a property put.
    int Border = -1;
    QPointer<QWidget> Window;
    bool Released = false;
};
// The class factory creates the control, so the test has no pointer to it and both meet in this
// global. A test that uses it resets it first.
TFtpRecord g_ftp;

class TFakeFtpControl final : public TComObject<IBrn_FTPX>
{
public:
    ~TFakeFtpControl() override { g_ftp.Released = true; }

    HRESULT GetTypeInfoCount(uint32_t* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID&, char16_t**, uint32_t, LCID, DISPID*) override { return E_NOTIMPL; }
    // Accepts only a put of the border style with a single VT_I4 argument. Anything else is
    // refused and leaves Border at -1. The argument count is checked before the first argument is
    // read.
    HRESULT Invoke(DISPID id, const IID&, LCID, uint16_t flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                   uint32_t*) override
    {
        if (id != DISPID_AxBorderStyle || !(flags & DISPATCH_PROPERTYPUT) || params->cArgs != 1 ||
            params->rgvarg[0].vt != VT_I4)
            return DISP_E_MEMBERNOTFOUND;
        g_ftp.Border = params->rgvarg[0].lVal;
        return S_OK;
    }
    // The window becomes a child of the given parent, which then owns and deletes it; the record
    // only watches it.
    HRESULT CreateControlWindow(QWidget* parent, QWidget** window) override
    {
        *window = new QWidget(parent);
        g_ftp.Window = *window;
        return S_OK;
    }
    HRESULT InitPage(int32_t pageTag) override
    {
        g_ftp.Inits.push_back(pageTag);
        return S_OK;
    }
    HRESULT UnInitPage() override
    {
        ++g_ftp.UnInits;
        return S_OK;
    }
};

// No class object is registered here, so creating the control fails, yet the page still counts as
// the current generic page.
TEST_F(PagesTest, WithoutTheFtpClientTheExtensionPageStaysEmpty)
{
    auto* page = qobject_cast<TGenericParentFrm*>(NewPage(pkExtension));
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->CreateFtpControl());
    EXPECT_FALSE(page->FtpControl());
    EXPECT_FALSE(page->FtpWindow());
    EXPECT_EQ(Pages.CurrentPageKind(), pkExtension);
    EXPECT_EQ(Pages.GetCurrentGenericPage(), page);
    EXPECT_FALSE(Pages.GetActiveMemo());
}

TEST_F(PagesTest, TheFtpClientKnowsItsPageFromCreationToTheEnd)
{
    g_ftp = {};
    ComPtr<IClassFactory> factory;
    factory.Attach(OvNewClassFactory<TFakeFtpControl>());
    // Attach takes the pointer without counting a reference, so one is added by hand.
    factory->AddRef();
    uint32_t cookie = 0;
    // Registration has to come before CreateFtpControl, which can only find the fake through its
    // class id. The cookie is needed to revoke it at the end.
    ASSERT_EQ(CoRegisterClassObject(CLSID_Brn_FTPX, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              S_OK);

    // Takes tag 0, so the extension page gets 1 and the tag passed to InitPage cannot be mistaken
    // for a default zero.
    NewPage(pkUnicode); // tag 0
    auto* page = qobject_cast<TGenericParentFrm*>(NewPage(pkExtension));
    ASSERT_TRUE(page->CreateFtpControl());
    EXPECT_TRUE(page->CreateFtpControl()); // made once
    // One entry after two calls shows that the second found the existing control and did not
    // initialise it again.
    EXPECT_EQ(g_ftp.Inits, std::vector<int>({1}));
    EXPECT_EQ(g_ftp.Border, 0);
    ASSERT_TRUE(g_ftp.Window);
    EXPECT_TRUE(page->isAncestorOf(g_ftp.Window));

    Tabs.DeleteTab(1);
    Pages.RemovePage(1);
    // Delivers the page's deferred deletion now, so that the checks below see the control told,
    // its window destroyed and its last reference dropped.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(g_ftp.UnInits, 1);
    EXPECT_FALSE(g_ftp.Window);
    EXPECT_TRUE(g_ftp.Released);
    // Without this the fake would stay registered for later tests in the same process.
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
}

TEST_F(PagesTest, TheExtensionPagesFocusEditMakesCaptionAndCommandsFollow)
{
    // The spies are in place before the page is made, so the exact list below also rules out extra
    // events from making it.
    Spy(evDocumentChanged);
    Spy(evUpdateCommandStates);
    auto* page = qobject_cast<TGenericParentFrm*>(NewPage(pkExtension));
    page->FocusEdit->setFocus();
    EXPECT_EQ(CalledIds(), std::vector<TEventId>({evDocumentChanged, evUpdateCommandStates}));
    for (const TCall& call : Calls())
        EXPECT_EQ(call.Sender, nullptr);
}

} // namespace

#include "app/pages/PageManagerU.h"

#include "app/dispatch/OvEventHandlerU.h"
#include "app/pages/PageCollectionU.h"
#include "editor/BrnMemo.h"
#include "editor/EditorPrefs.h"
#include "platform/com/ComDispatch.h"
#include "platform/com/ComRuntime.h"
#include "platform/ui/UpdateLock.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QSplitter>
#include <QVBoxLayout>

int NewPageTag = 0;

namespace {

QVBoxLayout* NewLayout(QWidget* widget)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

QString Named(const char* name, int tag)
{
    return QLatin1String(name) + QString::number(tag);
}

// Releases the window-update lock it took, whatever happens in between.
class TUpdateLockScope
{
public:
    explicit TUpdateLockScope(QWidget* window) { BeginUpdateLock(window, true); }
    ~TUpdateLockScope() { EndUpdateLock(); }
    TUpdateLockScope(const TUpdateLockScope&) = delete;
    TUpdateLockScope& operator=(const TUpdateLockScope&) = delete;
};

// The page's own editors are made by the application's editor classes.
template <class TEditor>
TBrnCustomMemo* NewEditorOf(QWidget* parent)
{
    return new TEditor(parent);
}

const TEditorPageKind kUnicodePage{1, "BrnMemoParentFrm", "BrnMemo", "SplitMemo", &NewEditorOf<TBrnMemo>, false};
const TEditorPageKind kAnsiPage{2, "BrnMemoAnsiParentFrm", "BrnAnsi", "SplitAnsi", &NewEditorOf<TBrnMemoAnsi>, true};

// Editors show no menu of their own: the page collection pops up the
// program's menus on a right click.
void NoOwnMenu(QWidget* editor)
{
    editor->setContextMenuPolicy(Qt::NoContextMenu);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(editor))
        area->viewport()->setContextMenuPolicy(Qt::NoContextMenu);
}

} // namespace

// ---------------------------------------------------------------------------
// Free routines

TSplitSizes SplitSizes(int mode, int extent)
{
    const int main = extent / 2 - (mode == 1 ? 30 : 8);
    const int usable = std::max(extent - SplitterWidth, 0);
    if (main <= 0 || main > usable)
        return {usable / 2, usable - usable / 2};
    return {main, extent - main - SplitterWidth};
}

std::optional<int> SplitLineHeight(const QString& fontName, int fontSize)
{
    if (fontName == QLatin1String("Terminal")) {
        if (fontSize == 9)
            return 12;
        return std::nullopt;
    }
    return fontSize == 10 ? 14 : 0;
}

void ApplySplitFont(TBrnCustomMemo& split, const TBrnMemoPrefs& prefs)
{
    TCustomPlusMemo& memo = split.Memo();
    memo.SetFontColor(prefs.SplitFontColor);
    QFont font(prefs.DefaultSplitFontName);
    if (prefs.DefaultSplitFontSize > 0)
        font.setPointSize(prefs.DefaultSplitFontSize);
    memo.SetFont(font);
    const QFontMetrics metrics(memo.Font());
    if (const std::optional<int> height = SplitLineHeight(prefs.DefaultSplitFontName, prefs.DefaultSplitFontSize))
        memo.SetLineHeight(*height > 0 ? *height : metrics.lineSpacing());
    else if (memo.LineHeight() < metrics.height())
        // The height kept from the font before would cut this one's glyphs.
        memo.SetLineHeight(metrics.lineSpacing());
}

TBrnCustomMemo* EditorOfObject(QObject* object)
{
    return dynamic_cast<TBrnCustomMemo*>(object);
}

QWidget* EditorWidget(TBrnCustomMemo& editor)
{
    return &editor.Memo();
}

// ---------------------------------------------------------------------------
// TEditorAccess

QObject* TEditorAccess::Object()
{
    return EditorWidget(m_editor);
}

int TEditorAccess::EditorKind() const
{
    return m_editor.MemoKind;
}

int TEditorAccess::Tag() const
{
    return m_editor.Tag;
}

bool TEditorAccess::IsSplitEditor() const
{
    return m_editor.SplitMemo;
}

QString TEditorAccess::DocClassName() const
{
    return m_editor.DocClass.isEmpty() ? QStringLiteral("TXT") : m_editor.DocClass;
}

std::optional<TXMLSyntaxDoc> TEditorAccess::SyntaxDoc() const
{
    return m_editor.SyntaxDoc;
}

bool TEditorAccess::HighlightingApplied() const
{
    return m_editor.HighlightingApplied;
}

void TEditorAccess::SetHighlightingApplied(bool applied)
{
    m_editor.HighlightingApplied = applied;
}

// ---------------------------------------------------------------------------
// TPageManager

TPageManager::TPageManager(QWidget* owner, TPageCollectionManager& pages, int kind)
    : QWidget(owner), PageTag(NewPageTag), PageKind(kind), m_pages(pages)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    NewLayout(this);
    CreateMainPanel();
}

TPageManager::~TPageManager() = default;

void TPageManager::CreateMainPanel()
{
    MainPanel = new QWidget(this);
    MainPanel->setObjectName(Named("MainMemoParentPanel", PageTag));
    NewLayout(MainPanel);
    layout()->addWidget(MainPanel);
}

void TPageManager::CreateSplitPanel()
{
    SplitPanel = new QWidget(this);
    SplitPanel->setObjectName(Named("SplitMemoParentPanel", PageTag));
    NewLayout(SplitPanel);
    SplitPanel->hide();
}

void TPageManager::CreateSplitter()
{
    // The splitter holds both panels; the panes follow while it is dragged.
    PageSplitter = new QSplitter(this);
    PageSplitter->setObjectName(Named("Splitter", PageTag));
    PageSplitter->setHandleWidth(SplitterWidth);
    PageSplitter->setOpaqueResize(true);
    layout()->replaceWidget(MainPanel, PageSplitter);
    PageSplitter->addWidget(MainPanel);
    // A child made after its window is shown stays hidden until told.
    PageSplitter->show();
}

void TPageManager::LockBackground()
{
    EraseLocked = true;
    setUpdatesEnabled(false);
}

void TPageManager::UnlockBackground()
{
    EraseLocked = false;
    setUpdatesEnabled(true);
}

bool TPageManager::event(QEvent* event)
{
    // A page closed while one of its editors waits for its file goes after
    // the wait: its editors go with it, and the wait still runs inside one.
    if (event->type() == QEvent::DeferredDelete && Waiting()) {
        RunWhenIdle([page = QPointer<TPageManager>(this)] {
            if (page)
                page->deleteLater();
        });
        return true;
    }
    return QWidget::event(event);
}

// ---------------------------------------------------------------------------
// TEditorParentFrm

TEditorParentFrm::TEditorParentFrm(QWidget* owner, TPageCollectionManager& pages, const TEditorPageKind& kind)
    : TPageManager(owner, pages, kind.Kind), m_kind(kind)
{
    setObjectName(Named(kind.PageName, PageTag));
    CreateMainEditor();
    m_pages.SetCurrentPage(this);
}

TEditorParentFrm::~TEditorParentFrm()
{
    // The editors go with the page's widgets, after this. Nothing they do on
    // the way (a focus moving from one to the other) may reach the
    // collection, and neither may use its partner.
    for (TBrnCustomMemo* editor : {m_main, m_split}) {
        if (!editor)
            continue;
        TPageCollectionManager::ClearEditorEvents(*editor);
        editor->PartnerMemo = nullptr;
    }
}

void TEditorParentFrm::CreateMainEditor()
{
    m_main = m_kind.NewEditor(MainPanel);
    QWidget* widget = EditorWidget(*m_main);
    widget->setObjectName(Named(m_kind.MainName, PageTag));
    m_main->Tag = PageTag;
    MainPanel->layout()->addWidget(widget);
    m_main->Created = QDateTime::currentDateTime();
    NoOwnMenu(widget);
    m_main->ScrollSync = EditorPrefs().LockBuddyScroll;
    if (m_main->Gutter)
        m_main->Gutter->Repaint();
    m_mainAccess = std::make_unique<TEditorAccess>(*m_main);
    m_pages.BindEditor(*m_main);
}

void TEditorParentFrm::CreateSplitEditor()
{
    const TBrnMemoPrefs& prefs = EditorPrefs();
    m_split = m_kind.NewEditor(SplitPanel);
    QWidget* widget = EditorWidget(*m_split);
    widget->setObjectName(Named(m_kind.SplitName, PageTag));
    m_split->Tag = PageTag;
    SplitPanel->layout()->addWidget(widget);
    widget->show();
    m_split->Created = QDateTime::currentDateTime();

    ApplySplitFont(*m_split, prefs);
    // Its name until it is saved: the display name is made from it again
    // whenever the view's modified state is shown, and Save Split Window
    // proposes it.
    m_split->DefaultName = QStringLiteral("SplitDocument") + QString::number(PageTag + 1);
    m_split->DisplayName = m_split->DefaultName;
    m_split->SplitMemo = true;
    // The split view is a second view of the page's document: it starts in
    // the document's class and highlighting, so that its text looks the same
    // and the tab (which shows the class of the view in use) keeps its icon.
    m_split->SetDocClass(m_main->DocClass);
    m_split->HighlightLevel = m_main->HighlightLevel;
    NoOwnMenu(widget);
    m_split->ScrollSync = prefs.LockBuddyScroll;
    m_main->SetPartnerMemo(m_split);
    m_split->SetPartnerMemo(m_main);
    m_split->ShowGutter(m_main->ShowGutterFlag);
    if (m_split->Gutter)
        m_split->Gutter->Repaint();
    m_splitAccess = std::make_unique<TEditorAccess>(*m_split);
    m_pages.BindEditor(*m_split);
}

void TEditorParentFrm::ToggleSplit(int mode)
{
    if (!SplitPanel)
        CreateSplitPanel();
    if (!PageSplitter) {
        CreateSplitter();
        PageSplitter->addWidget(SplitPanel);
    }

    TUpdateLockScope lock(this);
    if (mode != 1 && mode != 2)
        return;
    if (SplitMode == 0) {
        OpenSplit(mode);
        return;
    }
    const int shown = SplitMode;
    CloseSplit();
    if (shown != mode)
        ToggleSplit(mode);
}

void TEditorParentFrm::OpenSplit(int mode)
{
    PageSplitter->setOrientation(mode == 1 ? Qt::Vertical : Qt::Horizontal);
    if (!m_split)
        CreateSplitEditor();
    if (m_kind.ColourSplitter)
        if (TOvEventHandler* dispatcher = m_pages.Dispatcher())
            dispatcher->HandleViewEvent(PageSplitter, TEventId::evSetSplitterColors);
    SplitPanel->show();
    PageSplitter->refresh();

    // The sizes come from the page as it is laid out now; a page not laid out
    // yet is split half and half.
    if (parentWidget() && parentWidget()->layout())
        parentWidget()->layout()->activate();
    layout()->activate();
    const int extent = mode == 1 ? PageSplitter->height() : PageSplitter->width();
    const TSplitSizes sizes = SplitSizes(mode, extent);
    PageSplitter->setSizes({sizes.Main, sizes.Split});

    m_split->Memo().SetRightLinePos(2 * EditorPrefs().RightMarginLine);
    SplitMode = mode;
    // An editor whose highlighting is in place is not highlighted again.
    if (TOvEventHandler* dispatcher = m_pages.Dispatcher())
        dispatcher->HandleEvent(EditorWidget(*m_split), TEventId::evApplyHighlighting,
                                {.I2 = m_split->HighlightingApplied ? 1 : 0});
    EditorWidget(*m_split)->setFocus();
}

void TEditorParentFrm::CloseSplit()
{
    SplitPanel->hide();
    SplitMode = 0;
    EditorWidget(*m_main)->setFocus();
}

bool TEditorParentFrm::Waiting() const
{
    return m_main->Waiting() || (m_split && m_split->Waiting());
}

void TEditorParentFrm::RunWhenIdle(std::function<void()> action)
{
    for (TBrnCustomMemo* editor : {m_main, m_split})
        if (editor && editor->Waiting()) {
            editor->RunWhenIdle(std::move(action));
            return;
        }
    action();
}

IEditorAccess* TEditorParentFrm::AccessOf(QObject* object)
{
    if (!object)
        return nullptr;
    if (object == EditorWidget(*m_main))
        return m_mainAccess.get();
    if (m_split && object == EditorWidget(*m_split))
        return m_splitAccess.get();
    return nullptr;
}

TMemoParentFrm::TMemoParentFrm(QWidget* owner, TPageCollectionManager& pages)
    : TEditorParentFrm(owner, pages, kUnicodePage)
{
}

TBrnMemo* TMemoParentFrm::MainEditor() const
{
    return static_cast<TBrnMemo*>(TEditorParentFrm::MainEditor());
}

TBrnMemo* TMemoParentFrm::SplitEditor() const
{
    return static_cast<TBrnMemo*>(TEditorParentFrm::SplitEditor());
}

TMemoParentFrmAnsi::TMemoParentFrmAnsi(QWidget* owner, TPageCollectionManager& pages)
    : TEditorParentFrm(owner, pages, kAnsiPage)
{
}

TBrnMemoAnsi* TMemoParentFrmAnsi::MainEditor() const
{
    return static_cast<TBrnMemoAnsi*>(TEditorParentFrm::MainEditor());
}

TBrnMemoAnsi* TMemoParentFrmAnsi::SplitEditor() const
{
    return static_cast<TBrnMemoAnsi*>(TEditorParentFrm::SplitEditor());
}

// ---------------------------------------------------------------------------
// TGenericParentFrm

TGenericParentFrm::TGenericParentFrm(QWidget* owner, TPageCollectionManager& pages)
    : TPageManager(owner, pages, pkExtension)
{
    setObjectName(Named("BrnGenericParentFrm", PageTag));
    // Out of sight, but a child that Qt still lets take the focus.
    FocusEdit = new QLineEdit(this);
    FocusEdit->move(-100000, 0);
    FocusEdit->installEventFilter(this);
    m_pages.SetCurrentPage(this);
}

TGenericParentFrm::~TGenericParentFrm()
{
    if (m_control) {
        m_control->UnInitPage();
        delete m_controlWindow.data();
        m_control.Reset();
    }
}

bool TGenericParentFrm::CreateFtpControl()
{
    if (!m_control) {
        try {
            ComPtr<IBrn_FTPX> control;
            if (SUCCEEDED(CoCreateInstance(CLSID_Brn_FTPX, &control)))
                m_control = control;
        } catch (...) {
            // Whatever went wrong, the page stays empty.
        }
    }
    if (!m_control)
        return false;
    if (m_controlWindow)
        return true;

    try {
        DispSetProperty(m_control.Get(), DISPID_AxBorderStyle, TVariant(int32_t(0)));
    } catch (...) {
        // A control without a border setting keeps its own.
    }
    QWidget* window = nullptr;
    if (FAILED(m_control->CreateControlWindow(MainPanel, &window)) || !window) {
        m_control.Reset();
        return false;
    }
    m_controlWindow = window;
    MainPanel->layout()->addWidget(window);
    window->show();
    m_control->InitPage(PageTag);
    return true;
}

bool TGenericParentFrm::eventFilter(QObject* watched, QEvent* event)
{
    // The caption and the command states follow the page.
    if (watched == FocusEdit && event->type() == QEvent::FocusIn)
        if (TOvEventHandler* dispatcher = m_pages.Dispatcher()) {
            dispatcher->RunGuarded("TGenericParentFrm", "FocusEditEnter", [dispatcher] {
                dispatcher->HandleViewEvent(nullptr, TEventId::evDocumentChanged);
                dispatcher->HandleViewEvent(nullptr, TEventId::evUpdateCommandStates);
            });
        }
    return TPageManager::eventFilter(watched, event);
}

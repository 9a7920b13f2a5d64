// The inserts at the caret, the caret history, the question before a long
// operation, and the settings of an external tool.

#include "app/commands/Commands.h"
#include "app/commands/DocumentRoutines.h"
#include "app/commands/DocClassAccess.h"
#include "app/commands/ToolCommands.h"
#include "app/entry/ContextFormU.h"
#include "app/shared/MainImages.h"
#include "core/routines/BrnRoutines.h"
#include "platform/ui/BarManager.h"
#include "platform/ui/KeyTable.h"
#include "app/dialogs/DialogHandlerU.h"
#include "app/dispatch/CommandTable.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "editor/BrnCustomMemo.h"
#include "platform/memo/PlusMemo.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Dialogs.h"
#include "core/settings/BrnMemoPrefsU.h"
#include "core/settings/RegistryHandlerU.h"
#include "core/text/FormatSettings.h"
#include "core/docclasses/FileHandlerU.h"
#include "tools/dialogs/CommentU.h"
#include "tools/externaltools/ToolHandlerU.h"
#include "core/docclasses/FileExtManagerU.h"
#include "libs/syntaxedit/brnSyntaxEdit_TLB.h"
#include "tools/templates/TemplatePopupClass.h"
#include "tools/wizard/DocClassWizardU.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

using enum TEventId;

namespace {

// 89: asks before an operation named S that takes long on a document of
// J1 bytes or more; 0 to go on, 2 when the user declined. The size is the
// file's, or the text's in memory (two bytes a character in a Unicode
// editor) for a document without one.
int ConfirmLongOperation(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs& a)
{
    qint64 size = 0;
    if (TBrnCustomMemo* editor = SenderOrActiveMemo(d, sender)) {
        if (!editor->FileName.isEmpty())
            size = QFileInfo(editor->FileName).size();
        else
            size = qint64(editor->Memo().TextLength()) * (editor->MemoKind == mkAnsi ? 1 : 2);
    }
    if (a.J1 > size)
        return 0;
    bool verified = false;
    const int answer = d.GetDialogHandler().ShowTaskDialog(
        a.S + QStringLiteral("..."), QStringLiteral("Continue?"), verified, QString(), -1,
        QStringLiteral("Due to the size of the current Document"),
        QStringLiteral("the ") + a.S + QStringLiteral(" can take a while to Execute.\r\n"),
        QStringLiteral("Do you want to Continue?"), QString(), QStringLiteral("Yes"), QStringLiteral("No"), QString(),
        QString(), tiQuestion);
    return answer == 0 ? 0 : 2;
}

// The caret's place in the history and the inserts of the current moment.
template <class F>
int OnMemo(TOvEventHandler& d, QObject* sender, F&& action)
{
    if (TBrnCustomMemo* editor = SenderOrActiveMemo(d, sender))
        action(*editor);
    return 0;
}

int InsertMoment(TOvEventHandler& d, QObject* sender, TEventId id, TMainArgs&)
{
    const TFormatSettings& settings = FormatSettings();
    QString pattern;
    switch (id) {
    case evInsertTime:
        pattern = settings.LongTimeFormat;
        break;
    case evInsertShortDate:
        pattern = settings.ShortDateFormat;
        break;
    default:
        pattern = QStringLiteral("ddd, mmm d, yyyy ");
        break;
    }
    const QString text = FormatDateTimeText(pattern, d.Clock().Now(), settings);
    return OnMemo(d, sender, [&](TBrnCustomMemo& editor) {
        editor.InsertTextAtCursor(text);
        d.HandleViewEvent(SenderOf(&editor), evUpdateCaption);
    });
}

// 76: the colour chosen as "$" and its red, green and blue parts in two
// hexadecimal digits each.
int InsertColor(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs&)
{
    TBrnCustomMemo* editor = SenderOrActiveMemo(d, sender);
    if (!editor)
        return 0;
    const std::optional<QColor> color = ShowColorDialog(d.MainWindow().Widget(), Qt::black);
    if (!color)
        return 0;
    QPointer<QObject> target = SenderOf(editor);
    d.HandleEvent(target.data(), evFocusEditor);
    editor = target ? MemoOf(target.data()) : nullptr;
    if (!editor)
        return 0;
    editor->InsertTextAtCursor(FormatColorText(*color));
    d.HandleViewEvent(target.data(), evUpdateCaption);
    return 0;
}

// 83, 84: the view one line up or down; a caret that would leave the view
// follows it by a line, keeping its column, and takes the line mark along.
int ScrollLine(TOvEventHandler& d, QObject* sender, TEventId id, TMainArgs&)
{
    TBrnCustomMemo* editor = SenderOrActiveMemo(d, sender);
    if (!editor || editor->CompareMode || !MemoHasFocus(*editor))
        return 0;
    TCustomPlusMemo& memo = editor->Memo();
    const bool up = id == evScrollLineUp;
    const qsizetype col = memo.CaretCol();
    memo.verticalScrollBar()->triggerAction(up ? QAbstractSlider::SliderSingleStepSub
                                               : QAbstractSlider::SliderSingleStepAdd);
    const int top = memo.CaretPoint().y();
    const int height = memo.viewport()->height();
    const bool outside = up ? top > height - memo.LineHeight() * 3 / 2 : top < 0;
    if (!outside)
        return 0;
    const qsizetype line = memo.CaretLine();
    const qsizetype next = up ? line - 1 : line + 1;
    if (next < 0 || next >= memo.LineCount())
        return 0;
    editor->MarkCaretParagraph(editor->GetClearLineColor());
    memo.SetCaretLine(next);
    memo.SetCaretCol(col);
    editor->MarkCaretParagraph();
    return 0;
}

// 75: an empty line above the caret's line (I2 0) or below it (I2 1); the
// caret goes onto it and takes the current-line mark along.
int InsertLine(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs& a)
{
    TBrnCustomMemo* editor = SenderOrActiveMemo(d, sender);
    if (!editor)
        return 0;
    {
        TUpdateLockScope lock;
        TCustomPlusMemo& memo = editor->Memo();
        const qsizetype par = memo.CaretPar();
        editor->MarkCaretParagraph(editor->GetClearLineColor());
        memo.SetSelLength(0);
        const qsizetype target = a.I2 == 1 ? par + 1 : par;
        if (a.I2 == 1) {
            memo.SetCaretPar(par);
            memo.SetCaretCol(memo.Paragraph(par).size());
        } else {
            memo.SetCaretPar(par);
            memo.SetCaretCol(0);
        }
        memo.SetSelText(memo.LineBreakText());
        memo.SetCaretPar(target);
        memo.SetCaretCol(0);
        editor->MarkCaretParagraph();
    }
    d.HandleViewEvent(SenderOf(editor), evUpdateCaption);
    return 0;
}

// 72: bracket matching on or off, for the editor at hand and from now on.
int ToggleMatchBrackets(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs&)
{
    if (!MemoPrefs)
        return 0;
    MemoPrefs->MatchBrackets = !MemoPrefs->MatchBrackets;
    if (TBrnCustomMemo* editor = SenderOrActiveMemo(d, sender)) {
        if (MemoPrefs->MatchBrackets)
            editor->TryMatchBracket();
        else
            ResetBracketMatch(*editor, editor->MemoKind);
        editor->ReApplyKeywords();
    }
    if (TBarManager* bars = d.MainWindow().Bars())
        bars->SetDown(QStringLiteral("MatchBracketsMenuItem"), MemoPrefs->MatchBrackets);
    return 0;
}

// 90: the Paste+ text as typed ("#13#10") and as Paste+ appends it.
int PastePlusEntryDone(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    if (!MemoPrefs)
        return 0;
    MemoPrefs->PasteText = DecodeCharCodes(MemoPrefs->PastePLUSText, u'#');
    if (TBarManager* bars = d.MainWindow().Bars())
        if (QLineEdit* edit = bars->EditOf(QStringLiteral("dxPastePlusEntry")))
            edit->setText(MemoPrefs->PastePLUSText);
    return 0;
}

// 150: the definition of the tool that Sender runs, value by value.
int LoadToolSettings(TOvEventHandler&, QObject* sender, TEventId, TMainArgs&)
{
    auto* tool = qobject_cast<TToolHandler*>(sender);
    if (!tool)
        return 0;
    TRegistryUse registry;
    const QString& c = tool->DocClass;
    const QString& n = tool->ToolName;
    registry->GetToolExecutable(c, n, tool->Executable);
    registry->GetToolParams(c, n, tool->Params);
    registry->GetToolDirectory(c, n, tool->Directory);
    tool->PromptForParams = registry->GetToolPromptForParams(c, n);
    tool->BackupAll = registry->GetToolBackupAll(c, n);
    registry->GetToolShortcut(c, n, tool->Shortcut);
    tool->CatchOutput = registry->GetToolCatchOutput(c, n);
    tool->UseOutputFile = registry->GetToolUseOutputFile(c, n);
    registry->GetToolOutputFilePath(c, n, tool->OutputFilePath);
    registry->GetToolSearchPath(c, n, tool->SearchPath);
    tool->RecursiveDirSearch = registry->GetToolRecursiveDirSearch(c, n);
    return 0;
}

// The class store and the type list the wizard works on: the program's, or
// for a command run without them, ones of the dispatcher's data folder.
TFileHandler& ClassStore(TOvEventHandler& d)
{
    // The program's store, when it is the one of this dispatcher's folder.
    if (FileHandler && FileHandler->DataFolder() == d.DataFolder())
        return *FileHandler;
    static std::unique_ptr<TFileHandler> own;
    if (!own || own->DataFolder() != d.DataFolder())
        own = std::make_unique<TFileHandler>(d.DataFolder());
    return *own;
}

TFileExtManager& TypeList(TOvEventHandler& d)
{
    if (FileExtManager && FileHandler && &ClassStore(d) == FileHandler)
        return *FileExtManager;
    static std::unique_ptr<TFileExtManager> own;
    static const TFileHandler* ownStore = nullptr;
    TFileHandler& store = ClassStore(d);
    if (!own || ownStore != &store) {
        own = std::make_unique<TFileExtManager>(store);
        ownStore = &store;
    }
    return *own;
}

// The wizard, made on first use and kept.
TDocClassWizard& Wizard(TOvEventHandler& d)
{
    static QPointer<TDocClassWizard> wizard;
    static TFileHandler* store = nullptr;
    if (wizard && store != &ClassStore(d))
        delete wizard.data();
    if (!wizard) {
        store = &ClassStore(d);
        wizard = new TDocClassWizard(*store, TypeList(d), d.MainWindow().Widget());
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, wizard.data(), &QObject::deleteLater);
        wizard->FillSyntaxMenu = [&d] { d.HandleViewEvent(nullptr, evFillSyntaxMenu); };
        wizard->RemoveClassFiles = [&d](const QString& name) {
            d.HandleEvent(nullptr, evRemoveClassSpellFiles, {.S = name});
        };
        wizard->RemoveSyntaxMenuItem = [&d](const QString& name) {
            QMenu* menu = d.MainWindow().Bars() ? d.MainWindow().Bars()->Popup(QStringLiteral("SyntaxDropDown")) : nullptr;
            if (!menu)
                return;
            const QList<QAction*> items = menu->actions();
            for (qsizetype i = items.size() - 1; i >= 0; --i)
                if (TBarManager::PlainCaption(items.at(i)->text()).compare(name, Qt::CaseInsensitive) == 0) {
                    menu->removeAction(items.at(i));
                    break;
                }
        };
        wizard->Redraw = [&d] {
            if (QMainWindow* window = d.MainWindow().Widget())
                window->update();
        };
    }
    return *wizard;
}

// 71: the files of a removed class: its two user dictionaries, its syntax,
// completion and template files. Only for a name the store could have made,
// and only regular files inside the data folder.
int RemoveClassSpellFiles(TOvEventHandler& d, QObject*, TEventId, TMainArgs& a)
{
    QString name = a.S;
    if (name.startsWith(u'.'))
        name.remove(0, 1);
    if (!IsValidClassName(name) || name == u"." || name == u"..")
        return 0;
    const QString dataFolder = QDir(d.DataFolder()).canonicalPath();
    if (dataFolder.isEmpty())
        return 0;
    TFileHandler& store = ClassStore(d);
    const QString spell = d.DataFolder() + QStringLiteral("SpellChecker/");
    const QStringList files = {spell + name + QStringLiteral("_sp.adl"), spell + name + QStringLiteral(".adu"),
                               store.GetSyntaxDocFileName(name), store.GetCCDocFileName(name),
                               store.GetTemplateFileName(name)};
    for (const QString& file : files) {
        const QFileInfo info(file);
        if (file.isEmpty() || info.isSymLink() || !info.isFile())
            continue;
        const QString canonical = info.canonicalFilePath();
        if (!canonical.startsWith(dataFolder + u'/'))
            continue;
        QFile::remove(canonical);
    }
    TRegistryUse registry;
    registry->DeleteSpellCheckerEntry(name);
    return 0;
}

// The one template popup, made on first use and kept.
TTemplatePopupForm& TemplatePopup()
{
    static QPointer<TTemplatePopupForm> popup;
    if (!popup) {
        popup = new TTemplatePopupForm;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, popup.data(), &QObject::deleteLater);
    }
    return *popup;
}

// 149: the templates of the active editor's class, or the offer to make
// some in the syntax editor.
int ShowTemplates(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    TBrnCustomMemo* editor = ActiveMemo(d);
    const QString docClass = editor ? editor->DocClass : QString();
    QString templateFile;
    if (editor && !docClass.isEmpty())
        templateFile = FileHandler ? FileHandler->GetTemplateFileName(docClass)
                                   : TFileHandler(d.DataFolder()).GetTemplateFileName(docClass);
    if (editor && !templateFile.isEmpty() && QFileInfo(templateFile).isFile()) {
        TTemplatePopupForm& popup = TemplatePopup();
        QPointer<QObject> target = SenderOf(editor);
        popup.Inserted = [&d, target] {
            TBrnCustomMemo* memo = target ? MemoOf(target.data()) : nullptr;
            if (!memo)
                return;
            memo->MarkCaretParagraph();
            d.HandleViewEvent(target.data(), evUpdateCaption);
            d.HandleEvent(nullptr, evFocusEditor);
        };
        TCustomPlusMemo& memo = editor->Memo();
        const QPoint caret = memo.CaretPoint();
        const QPoint at = memo.viewport()->mapToGlobal(QPoint(caret.x(), caret.y() + memo.LineHeight()));
        popup.ShowFor(&memo, templateFile, at);
        return 0;
    }
    bool verified = false;
    const int answer = d.GetDialogHandler().ShowTaskDialog(
        QStringLiteral("Templates..."), QStringLiteral("No Templates associated!"), verified, QString(), -1,
        QStringLiteral("There are No templates associated to the current Document Class ") + docClass +
            QStringLiteral("."),
        QString(), QStringLiteral("Do you want to Create a Template for ") + docClass + QStringLiteral("?"),
        QString(), QStringLiteral("Yes"), QStringLiteral("No"), QString(), QString(), tiQuestion);
    // Templates are made on the syntax editor's templates page.
    if (answer == 0)
        d.HandleEvent(nullptr, evEditSyntax, {.J1 = sepCodeCompletionAndTemplates});
    return 0;
}

// 189: the tools of the editor's document class and their F-keys.
int LoadClassTools(TOvEventHandler& d, QObject* sender, TEventId, TViewArgs&)
{
    TBrnCustomMemo* editor = SenderOrActiveMemo(d, sender);
    if (!editor || editor->DocClass.isEmpty())
        return 0;
    TRegistryUse registry;
    QStringList& tools = d.GetToolList();
    tools.clear();
    registry->GetToolNames(editor->DocClass, tools);
    // A shortcut slot per tool, and ten at most: a larger "ToolCount" than
    // the tools that exist reads nothing beyond them.
    std::array<int, 10>& shortcutSlots = d.State().ToolShortcuts;
    shortcutSlots.fill(0);
    const int count = std::min({registry->GetToolCount(editor->DocClass), int(tools.size()), int(shortcutSlots.size())});
    for (int i = 0; i < count; ++i) {
        QString shortcut;
        registry->GetToolShortcut(editor->DocClass, tools.at(i), shortcut);
        shortcutSlots[size_t(i)] = FunctionKeyToVK(shortcut).value_or(0);
    }
    d.HandleViewEvent(nullptr, evBuildToolsMenu);
    return 0;
}

// The tool bar of the class's tools; made the first time, as every bar made
// at run time is (on the window itself where there is no bar manager).
QToolBar* ToolBarOf(TOvEventHandler& d, QMainWindow* window)
{
    if (!window)
        return nullptr;
    if (auto* bar = window->findChild<QToolBar*>(QStringLiteral("ToolBar"), Qt::FindDirectChildrenOnly))
        return bar;
    if (TBarManager* bars = d.MainWindow().Bars()) {
        d.HandleViewEvent(nullptr, evSetupToolbar,
                          {.I1 = 0, .I2 = 1, .S1 = QStringLiteral("Tool Bar"), .S2 = QStringLiteral("ToolBar"),
                           .J1 = 250, .J2 = 0});
        if (QToolBar* bar = bars->Bar(QStringLiteral("ToolBar")))
            return bar;
    }
    auto* bar = new QToolBar(QStringLiteral("Tool Bar"), window);
    bar->setObjectName(QStringLiteral("ToolBar"));
    window->addToolBar(Qt::TopToolBarArea, bar);
    bar->hide();
    return bar;
}

// The icon of a tool's program; the tool image when the program has none.
QIcon ToolIcon(QString executable)
{
    if (executable.startsWith(u'"'))
        executable.remove(0, 1);
    if (executable.endsWith(u'"'))
        executable.chop(1);
    const QFileInfo info(executable);
    if (!executable.isEmpty() && info.isFile()) {
        const QIcon icon = QFileIconProvider().icon(info);
        if (!icon.isNull())
            return icon;
    }
    return MainIcon(84);
}

// 190: the Tools menu keeps its own entries and lists the tools after them,
// as does "Tool Bar", shown only while it holds some.
int BuildToolsMenu(TOvEventHandler& d, QObject*, TEventId, TViewArgs&)
{
    TBarManager* bars = d.MainWindow().Bars();
    QMenu* menu = bars ? bars->Popup(QStringLiteral("ToolsMenu")) : nullptr;
    QMainWindow* window = d.MainWindow().Widget();
    QToolBar* bar = ToolBarOf(d, window);
    QObject* owner = window ? static_cast<QObject*>(window) : static_cast<QObject*>(menu);
    if (!owner)
        return 0;
    // An old item may be the one whose trigger is still on the stack (its
    // menu reports it after the trigger): it leaves the menu, the bar and
    // the window now and is deleted once control is back in the event loop.
    for (QAction* old : owner->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!old->property("ovToolItem").toBool())
            continue;
        old->setProperty("ovToolItem", false);
        const QList<QObject*> holders = old->associatedObjects();
        for (QObject* holder : holders)
            if (auto* widget = qobject_cast<QWidget*>(holder))
                widget->removeAction(old);
        old->deleteLater();
    }

    const QStringList& tools = d.GetToolList();
    TBrnCustomMemo* active = ActiveMemo(d);
    const QString docClass = active ? active->DocClass : QString();
    TRegistryUse registry;
    for (int i = 0; i < tools.size(); ++i) {
        if (i == 0 && menu) {
            QAction* separator = menu->addSeparator();
            separator->setParent(owner);
            separator->setProperty("ovToolItem", true);
        }
        auto* item = new QAction(tools.at(i), owner);
        item->setProperty("ovToolItem", true);
        item->setProperty("tag", i);
        item->setObjectName(QStringLiteral("ToolItem%1").arg(i));
        const int vk = i < int(d.State().ToolShortcuts.size()) ? d.State().ToolShortcuts[size_t(i)] : 0;
        if (vk >= VK_F1 && vk < VK_F1 + 12) {
            item->setShortcut(QKeySequence(Qt::Key_F1 + (vk - VK_F1)));
            item->setShortcutContext(Qt::WindowShortcut);
        }
        QString executable;
        registry->GetToolExecutable(docClass, tools.at(i), executable);
        item->setIcon(ToolIcon(executable));
        // The run waits for the tool in an event loop of its own, where the
        // menu can be rebuilt: it starts once the trigger is over, not
        // inside it.
        QObject::connect(item, &QAction::triggered, item, [i] {
            QTimer::singleShot(0, qApp, [i] {
                if (IMessageFilterHandlers* filter = MessageFilterHandlers())
                    filter->RunTool(i);
            });
        });
        if (menu)
            menu->addAction(item);
        if (bar)
            bar->addAction(item);
        if (window)
            window->addAction(item); // the F-key works while the menu is closed
    }
    if (bar)
        bar->setVisible(!tools.isEmpty());
    return 0;
}

class TToolRunner : public IToolRunner
{
public:
    TToolRunner(TOvEventHandler& d, const TToolRunRequest& request) : m_d(d)
    {
        m_handler.ToolName = request.ToolName;
        m_handler.DocClass = request.DocClass;
        m_handler.DocumentFileName = request.FileName;
        m_handler.DataFolder = d.DataFolder();
        m_handler.ShowMessage = [](const QString& text, bool error) {
            ShowMessageDlg(text, error ? mtError : mtInformation, mbOK);
        };
        m_handler.BeginRun = [] {
            if (ContextForm)
                ContextForm->BeginToolRun();
        };
        m_handler.Output = [](int kind, const QByteArray& data) {
            if (ContextForm)
                ContextForm->ProcessToolOutput(kind, data);
        };
        m_handler.RunningChanged = [this](bool running) { RunningChanged(running); };
    }

    QObject* Object() override { return &m_handler; }
    void ExecuteTool() override { m_handler.ExecuteTool(); }

private:
    // While the tool runs the status bar's Cancel stops it; afterwards the
    // button and the callback are what they were.
    void RunningChanged(bool running)
    {
        if (running) {
            m_savedCancel = m_d.State().CancelCallback;
            TToolHandler* handler = &m_handler;
            m_d.State().CancelCallback = [handler] { handler->Cancel(); };
            m_d.HandleViewEvent(nullptr, evShowReloadButton, {.J1 = 3});
        } else {
            m_d.State().CancelCallback = m_savedCancel;
            m_d.HandleViewEvent(nullptr, evShowReloadButton, {.J1 = 0});
        }
    }

    TOvEventHandler& m_d;
    TToolHandler m_handler;
    std::function<void()> m_savedCancel;
};

// 74: the comment dialog on the editor's selection; I2 asks to uncomment.
int CommentDialog(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs& a)
{
    TBrnCustomMemo* editor = SenderOrActiveMemo(d, sender);
    if (!editor)
        return 0;
    ShowCommentDialog(editor->Memo(), editor->FileName, a.I2 != 0, d.MainWindow().Widget());
    d.HandleEvent(nullptr, evFocusEditor);
    return 0;
}

} // namespace

QString FormatColorText(const QColor& color)
{
    return QStringLiteral("$%1%2%3")
        .arg(color.red(), 2, 16, QLatin1Char('0'))
        .arg(color.green(), 2, 16, QLatin1Char('0'))
        .arg(color.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

std::unique_ptr<IToolRunner> CreateExternalToolRunner(TOvEventHandler& d, const TToolRunRequest& request)
{
    return std::make_unique<TToolRunner>(d, request);
}

void RegisterInsertCommands(TCommandTable& table)
{
    table.AddMain(evCommentDialog, CommentDialog);
    table.AddMain(evConfirmLongOperation, ConfirmLongOperation);
    table.AddMain(evInsertTime, InsertMoment);
    table.AddMain(evInsertShortDate, InsertMoment);
    table.AddMain(evInsertLongDate, InsertMoment);
    table.AddMain(evNavigateBack, [](TOvEventHandler& d, QObject* sender, TEventId, TMainArgs&) {
        return OnMemo(d, sender, [](TBrnCustomMemo& editor) { editor.HistoryBack(true); });
    });
    table.AddMain(evNavigateForward, [](TOvEventHandler& d, QObject* sender, TEventId, TMainArgs&) {
        return OnMemo(d, sender, [](TBrnCustomMemo& editor) { editor.HistoryForward(true); });
    });
    table.AddMain(evCenterOnCaret, [](TOvEventHandler& d, QObject* sender, TEventId, TMainArgs&) {
        OnMemo(d, sender, [](TBrnCustomMemo& editor) { editor.ScrollToMiddle(); });
        d.HandleEvent(nullptr, evFocusEditor);
        return 0;
    });
    table.AddMain(evLoadToolSettings, LoadToolSettings);
    table.AddMain(evInsertLine, InsertLine);
    table.AddMain(evScrollLineUp, ScrollLine);
    table.AddMain(evScrollLineDown, ScrollLine);
    table.AddMain(evInsertColor, InsertColor);
    table.AddMain(evToggleMatchBrackets, ToggleMatchBrackets);
    table.AddMain(evPastePlusEntryDone, PastePlusEntryDone);
    table.AddMain(evOpenAutosaveFolder, [](TOvEventHandler& d, QObject*, TEventId, TMainArgs&) {
        const QString folder = d.DataFolder() + QStringLiteral("Autosave/");
        QDir().mkpath(folder);
        d.Shell().OpenFolder(folder);
        return 0;
    });
    table.AddMain(evGutterPopup, [](TOvEventHandler& d, QObject*, TEventId, TMainArgs&) {
        if (TBarManager* bars = d.MainWindow().Bars())
            if (QMenu* menu = bars->Popup(QStringLiteral("GutterPopupMenu")))
                menu->popup(QCursor::pos());
        return 0;
    });
    table.AddMain(evShowTemplates, ShowTemplates);
    table.AddMain(evBuildDocumentClass, [](TOvEventHandler& d, QObject*, TEventId, TMainArgs&) {
        Wizard(d).exec();
        return 0;
    });
    table.AddMain(evRemoveClassSpellFiles, RemoveClassSpellFiles);
    // evAddDocClass and evRemoveDocClass, which extensions ask for, are the
    // extension commands' (ExtensionCommands.cpp): they check the class name
    // and reach the wizard through SharedDocClassWizard.
    table.AddView(evLoadClassTools, LoadClassTools);
    table.AddView(evBuildToolsMenu, BuildToolsMenu);
}

TDocClassWizard& SharedDocClassWizard(TOvEventHandler& d)
{
    return Wizard(d);
}

TFileHandler& SharedClassStore(TOvEventHandler& d)
{
    return ClassStore(d);
}

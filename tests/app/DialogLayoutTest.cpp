// Every dialog and panel of the program, made as the program makes them (its
// commands, with the dialog libraries from the built program folder), laid
// out at the default font and at 125 %: no caption is wider or taller than
// its control, no control reaches out of the one that holds it, and no two
// visible controls lie on top of each other. Each page of a tabbed dialog
// is looked at, and the dialogs a dialog opens. On the small screens that
// their own ctest entries set up, the tallest dialogs are looked at again,
// and each must lie within the screen's free area, buttons and all.

#include "ProgramFixture.h"

#include "core/dispatch/EventIds.h"
#include "core/docclasses/FileHandlerU.h"
#include "platform/ui/CancelDlgU.h"
#include "tools/compare/CompareFrameU.h"
#include "tools/mail/MailFrameU.h"
#include "tools/search/BrnSearchManager.h"
#include "tools/xmlview/DataDlg.h"
#include "tools/xmlview/XMLViewFrameU.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRubberBand>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <functional>

using enum TEventId;

namespace {

// What a control's caption looks like on screen: "&" marks no letter.
QString Shown(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

QString NameOf(const QWidget* widget)
{
    QString name = widget->objectName();
    if (name.isEmpty()) {
        name = QString::fromLatin1(widget->metaObject()->className());
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            name += u" \"" + label->text().left(40) + u'"';
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            name += u" \"" + button->text().left(40) + u'"';
        else if (const auto* group = qobject_cast<const QGroupBox*>(widget))
            name += u" \"" + group->title().left(40) + u'"';
    }
    return name;
}

QString PathOf(const QWidget* widget, const QWidget* root)
{
    QStringList parts;
    for (const QWidget* w = widget; w && w != root; w = w->parentWidget())
        parts.prepend(NameOf(w));
    parts.prepend(NameOf(root));
    return parts.join(QStringLiteral(" / "));
}

// Qt's own parts of its composite controls (a spin box's edit, a scroll
// area's viewport, a tab widget's stack): Qt lays those out itself.
bool IsQtPart(const QWidget* widget)
{
    return widget->objectName().startsWith(QStringLiteral("qt_"));
}

// Whether the widget is a scroll area's content, or lies right in it, where
// more than the view shows is the point.
bool ScrolledContent(const QWidget* widget)
{
    const auto viewport = [](const QWidget* w) {
        return w && w->objectName() == QStringLiteral("qt_scrollarea_viewport");
    };
    const QWidget* parent = widget->parentWidget();
    return viewport(parent) || (parent && viewport(parent->parentWidget()));
}

// A plain widget under another that it holds entirely, painting its
// background: lying under it is its purpose.
bool Backdrop(const QWidget* under, const QWidget* over)
{
    const QString kind = QString::fromLatin1(under->metaObject()->className());
    return (kind == QStringLiteral("QWidget") || kind == QStringLiteral("QFrame")) &&
           under->geometry().contains(over->geometry()) && under->children().isEmpty();
}

// Widgets that float over others by design.
bool Floats(const QWidget* widget)
{
    return widget->isWindow() || qobject_cast<const QRubberBand*>(widget) || qobject_cast<const QSizeGrip*>(widget) ||
           qobject_cast<const QFocusFrame*>(widget);
}

// A button's caption as drawn: its text, and its icon beside it.
int CaptionWidth(const QAbstractButton* button, bool withIcon = true)
{
    int width = button->fontMetrics().horizontalAdvance(Shown(button->text()));
    if (withIcon && !button->icon().isNull())
        width += button->iconSize().width() + 4;
    return width;
}

QStyleOptionButton ButtonOption(const QAbstractButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    return option;
}

// The room a caption needs against the room its control gives it.
void CheckCaption(QWidget* widget, const QWidget* root, QStringList& faults)
{
    const QString where = PathOf(widget, root);
    const auto room = [&](const char* what, QSize needed, QSize has) {
        if (needed.width() > has.width() + 1)
            faults << where + QStringLiteral(": %1 needs %2 px, has %3").arg(QLatin1String(what)).arg(needed.width()).arg(has.width());
        if (needed.height() > has.height() + 1)
            faults << where + QStringLiteral(": %1 needs %2 px of height, has %3")
                                  .arg(QLatin1String(what))
                                  .arg(needed.height())
                                  .arg(has.height());
    };
    const QSize size = widget->size();
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->text().isEmpty() || !label->pixmap().isNull())
            return;
        // A wrapped text needs the height its lines take at its width.
        if (label->wordWrap())
            room("wrapped text", QSize(0, label->heightForWidth(size.width())), size);
        else
            room("text", label->minimumSizeHint(), size);
        return;
    }
    if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        if (!box->title().isEmpty())
            room("title", QSize(box->fontMetrics().horizontalAdvance(Shown(box->title())) + 8, 0), size);
        return;
    }
    if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget)) {
        auto* button = static_cast<QAbstractButton*>(widget);
        if (button->text().isEmpty())
            return;
        // The caption against the room beside the indicator.
        const QStyleOptionButton option = ButtonOption(button);
        const QRect beside = button->style()->subElementRect(
            qobject_cast<QCheckBox*>(widget) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &option,
            button);
        room("caption", QSize(CaptionWidth(button), button->fontMetrics().height()),
             QSize(beside.width(), size.height()));
        return;
    }
    if (auto* tool = qobject_cast<QToolButton*>(widget)) {
        if (tool->text().isEmpty() || tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return;
        // The caption, its icon beside it and the menu arrow, inside the
        // button's frame.
        const int frame = tool->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tool);
        int needed = CaptionWidth(tool, tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon) + 2 * frame;
        if (tool->menu() || tool->popupMode() == QToolButton::MenuButtonPopup)
            needed += tool->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, tool);
        room("caption", QSize(needed, tool->fontMetrics().height()), size);
        return;
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        if (button->text().isEmpty())
            return;
        // The style's own minimum width says nothing about the caption: the
        // caption and icon against the room inside the button's frame.
        QStyleOptionButton option = ButtonOption(button);
        if (button->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        if (button->menu())
            option.features |= QStyleOptionButton::HasMenu;
        const QRect inside = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        int needed = CaptionWidth(button);
        if (button->menu())
            needed += button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button);
        room("caption", QSize(needed, button->fontMetrics().height()), inside.size());
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        if (combo->isEditable() || combo->currentText().isEmpty())
            return;
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = false;
        option.frame = combo->hasFrame();
        option.currentText = combo->currentText();
        option.currentIcon = combo->itemIcon(combo->currentIndex());
        option.iconSize = combo->iconSize();
        const QRect field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        int needed = combo->fontMetrics().horizontalAdvance(combo->currentText());
        if (!option.currentIcon.isNull())
            needed += option.iconSize.width() + 4;
        room("shown item", QSize(needed, 0), field.size());
        return;
    }
    if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
        if (tabs->documentMode() || tabs->count() == 0)
            return;
        room("tabs", QSize(tabs->tabRect(tabs->count() - 1).right() - tabs->tabRect(0).left() + 1, 0), size);
    }
}

// Every visible control under root: its caption, its place inside its
// parent, and its siblings.
void CollectFaults(QWidget* root, QStringList& faults)
{
    const std::function<void(QWidget*)> visit = [&](QWidget* parent) {
        QList<QWidget*> shown;
        for (QObject* child : parent->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (!widget || widget->isHidden() || Floats(widget))
                continue;
            if (widget->width() <= 0 || widget->height() <= 0)
                continue;
            shown << widget;
        }
        for (QWidget* widget : std::as_const(shown)) {
            // A tab widget's own bar counts: its tabs should all show.
            if (qobject_cast<QTabBar*>(widget))
                CheckCaption(widget, root, faults);
            if (!IsQtPart(widget)) {
                if (!qobject_cast<QTabBar*>(widget))
                    CheckCaption(widget, root, faults);
                if (!ScrolledContent(widget) && !parent->rect().adjusted(-1, -1, 1, 1).contains(widget->geometry()))
                    faults << PathOf(widget, root) +
                                  QStringLiteral(": reaches out of its parent (%1,%2 %3x%4 in %5x%6)")
                                      .arg(widget->x())
                                      .arg(widget->y())
                                      .arg(widget->width())
                                      .arg(widget->height())
                                      .arg(parent->width())
                                      .arg(parent->height());
            }
            visit(widget);
        }
        // Pages of a stack lie on each other by design; only one shows.
        if (qobject_cast<QStackedWidget*>(parent))
            return;
        for (qsizetype i = 0; i < shown.size(); ++i)
            for (qsizetype j = i + 1; j < shown.size(); ++j) {
                if (IsQtPart(shown[i]) || IsQtPart(shown[j]))
                    continue;
                if (Backdrop(shown[i], shown[j]) || Backdrop(shown[j], shown[i]))
                    continue;
                const QRect overlap = shown[i]->geometry().intersected(shown[j]->geometry());
                if (overlap.width() > 1 && overlap.height() > 1)
                    faults << PathOf(shown[i], root) + QStringLiteral(" and ") + NameOf(shown[j]) +
                                  QStringLiteral(": overlap by %1x%2").arg(overlap.width()).arg(overlap.height());
            }
    };
    visit(root);
}

// The screen a ctest entry set up for the run ("1366x768", in the
// program's own pixels), or nothing on the platform's default screen.
QSize LayoutScreen()
{
    const QStringList size = QString::fromLatin1(qgetenv("ORVANTA_LAYOUT_SCREEN")).split(u'x');
    return size.size() == 2 ? QSize(size[0].toInt(), size[1].toInt()) : QSize();
}

// A window within its screen's free area, its frame too: nothing of it out
// of the user's reach.
void CheckFitsScreen(QWidget* window, QStringList& faults)
{
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    if (!room.contains(frame))
        faults << NameOf(window) + QStringLiteral(": %1x%2 at %3,%4 does not fit the screen's %5x%6 at %7,%8")
                                       .arg(frame.width())
                                       .arg(frame.height())
                                       .arg(frame.x())
                                       .arg(frame.y())
                                       .arg(room.width())
                                       .arg(room.height())
                                       .arg(room.x())
                                       .arg(room.y());
    // A window that scrolls all of its controls where the screen is too
    // small for them scrolls none on these screens: it has room for them.
    for (const QAbstractScrollArea* area : window->findChildren<QAbstractScrollArea*>(Qt::FindDirectChildrenOnly)) {
        if (area->isHidden() || area->size() != window->size())
            continue;
        for (const QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()})
            if (bar->isVisible())
                faults << NameOf(window) + QStringLiteral(": %1 px of its controls scrolled out of sight (%2 scroll bar)")
                                               .arg(bar->maximum())
                                               .arg(QLatin1String(bar->orientation() == Qt::Horizontal ? "horizontal" : "vertical"));
    }
}

void Settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Brings the pages that hold widget to the front of their tab widgets.
void Reveal(QWidget* widget, const QWidget* root)
{
    for (QWidget* w = widget; w && w != root; w = w->parentWidget()) {
        QWidget* stack = w->parentWidget();
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (tabs && tabs->indexOf(w) >= 0)
            tabs->setCurrentWidget(w);
    }
}

// A window's title is for the user to read: never the name of the class or
// object behind it.
void CheckTitle(const QWidget* window, QStringList& faults)
{
    static const QRegularExpression className(QStringLiteral("^T?[A-Z][A-Za-z]*(Frm|Form|Dlg|Dialog)$"));
    const QString title = window->windowTitle();
    if ((!title.isEmpty() && title == window->objectName()) || className.match(title).hasMatch())
        faults << NameOf(window) + QStringLiteral(": the title \"%1\" names no window a user knows").arg(title);
}

// The faults of root as shown, and of every page of each of its tab
// widgets, nested ones too.
QStringList LayoutFaults(QWidget* root)
{
    QStringList faults;
    Settle();
    if (root->isWindow())
        CheckTitle(root, faults);
    CollectFaults(root, faults);
    for (QTabWidget* tabs : root->findChildren<QTabWidget*>()) {
        if (tabs->isHidden())
            continue;
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabEnabled(i))
                continue;
            Reveal(tabs->widget(i), root);
            Settle();
            CollectFaults(root, faults);
        }
    }
    faults.removeDuplicates();
    return faults;
}

// Looks at every modal window that comes up while it runs, then closes it;
// a window with an action of its own gets it before it closes (to open the
// dialogs it opens in turn).
class TModalWatcher
{
public:
    explicit TModalWatcher(std::map<QString, std::function<void(QWidget*)>> actions = {})
        : m_actions(std::move(actions))
    {
        Schedule();
    }
    ~TModalWatcher() { m_alive = false; }

    QStringList Seen;
    QStringList Faults;

private:
    void Schedule()
    {
        QTimer::singleShot(10, &m_context, [this] { Tick(); });
    }
    void Tick()
    {
        if (!m_alive)
            return;
        // The next look is due while this one's window runs modally.
        Schedule();
        QPointer<QWidget> modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        for (const QPointer<QWidget>& done : std::as_const(m_done))
            if (done == modal)
                return;
        m_done << modal;
        Seen << modal->objectName();
        Faults << LayoutFaults(modal);
        if (LayoutScreen().isValid())
            CheckFitsScreen(modal, Faults);
        if (auto action = m_actions.find(modal->objectName()); action != m_actions.end() && modal)
            action->second(modal);
        if (!modal)
            return;
        if (auto* dialog = qobject_cast<QDialog*>(modal.data()))
            dialog->reject();
        else
            modal->close();
    }

    std::map<QString, std::function<void(QWidget*)>> m_actions;
    QList<QPointer<QWidget>> m_done;
    QObject m_context;
    bool m_alive = true;
};

class DialogLayoutTest;

struct TLayoutRow
{
    const char* Name;
    // Opens a panel and gives it, or runs a modal dialog (under the watcher)
    // and gives nullptr.
    std::function<QWidget*(DialogLayoutTest&)> Open;
    // The modal windows the row must have shown, by name, in order.
    QStringList Modal;
    std::map<QString, std::function<void(QWidget*)>> Actions;
};

// The application font at a scale, for the life of a test.
class TScaledFont
{
public:
    explicit TScaledFont(int percent) : m_saved(QApplication::font())
    {
        QFont font = m_saved;
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * percent / 100.0);
        else
            font.setPixelSize(font.pixelSize() * percent / 100);
        QApplication::setFont(font);
    }
    ~TScaledFont() { QApplication::setFont(m_saved); }

private:
    QFont m_saved;
};

class DialogLayoutFont
{
protected:
    explicit DialogLayoutFont(int percent) : m_font(percent) {}
    TScaledFont m_font;
};

class DialogLayoutTest : public DialogLayoutFont,
                         public TProgramFolderEnv,
                         public ProgramTest,
                         public testing::WithParamInterface<std::tuple<TLayoutRow, int>>
{
public:
    DialogLayoutTest() : DialogLayoutFont(std::get<1>(GetParam())), TProgramFolderEnv(OV_PROGRAM_BIN_DIR) {}

    TOvEventHandler& D() { return Services->Dispatcher(); }
    TBrnMainForm& W() { return *Window; }
    TBrnCustomMemo* Memo() const { return Editor(); }
};

// Clicks a button of a dialog by name, which opens another.
std::function<void(QWidget*)> Click(const char* name)
{
    return [name](QWidget* dialog) {
        if (auto* button = dialog->findChild<QAbstractButton*>(QLatin1String(name)))
            button->click();
    };
}

// Every edit a user types into has a label that names it: a dialog's title
// alone is not enough, as a desktop without title bars shows none.
void ExpectEveryEditNamed(QWidget* dialog)
{
    for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
        if (!edit->isVisible() || edit->isReadOnly() || qobject_cast<QComboBox*>(edit->parentWidget()))
            continue;
        bool named = false;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            named = named || (label->buddy() == edit && label->isVisible() && !label->text().isEmpty());
        EXPECT_TRUE(named) << "no label names " << edit->objectName().toStdString();
    }
}

QWidget* Modal(DialogLayoutTest& t, TEventId id, TMainArgs args = {})
{
    t.D().HandleEvent(nullptr, id, args);
    return nullptr;
}

QWidget* ModalView(DialogLayoutTest& t, TEventId id, TViewArgs args = {})
{
    t.D().HandleViewEvent(nullptr, id, args);
    return nullptr;
}

// A window of the program that is not modal, shown by a command.
QWidget* TopLevel(const char* name)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QLatin1String(name) && top->isVisible())
            return top;
        if (auto* inner = top->findChild<QWidget*>(QLatin1String(name)); inner && inner->isVisible())
            return inner;
    }
    return nullptr;
}

using TOpen = std::function<QWidget*(DialogLayoutTest&)>;

// A modal dialog of a command, looked at by the watcher.
TOpen Runs(TEventId id, TMainArgs args = {})
{
    return [=](DialogLayoutTest& t) { return Modal(t, id, args); };
}

// A window of the program that a command shows.
TOpen Shows(TEventId id, const char* name, TMainArgs args = {})
{
    return [=](DialogLayoutTest& t) {
        Modal(t, id, args);
        return TopLevel(name);
    };
}

// A bottom panel's page: 0 results, 1 output, 2 bookmarks, 3 captures.
QWidget* BottomPage(DialogLayoutTest& t, int page, TDockPanel* panel)
{
    t.D().HandleViewEvent(nullptr, evShowBottomPanel, {.J1 = page});
    return panel ? panel->widget() : nullptr;
}

const TLayoutRow kRows[] = {
    // Dialogs of the dialog libraries.
    {"SyntaxEditor",
     Runs(evEditSyntax),
     {"SyntaxForm", "XMLItemEditDlg", "SyntaxTemplateSubForm", "ToolForm"},
     {{"SyntaxForm",
       [](QWidget* form) {
           // The keyword list keeps room for a keyword beside the section
           // buttons, whatever the font.
           if (QWidget* keywords = form->findChild<QWidget*>(QStringLiteral("SyntaxMemo_101"))) {
               Reveal(keywords, form);
               Settle();
               EXPECT_GE(keywords->width(), 20 * form->fontMetrics().averageCharWidth())
                   << "the keyword list is " << keywords->width() << " px wide";
           } else {
               ADD_FAILURE() << "no keyword list";
           }
           Click("AddSectionBtn")(form);
           Click("addBtn")(form);
           Click("newToolBtn")(form);
       }}}},
    {"Preferences", Runs(evShowPreferences), {"PreferenceForm"}},
    {"About", [](DialogLayoutTest& t) { return ModalView(t, evShowAbout); }, {"AboutForm"}},
    {"CustomBullets", Runs(evCustomizeBullets), {"CustomBulletFrm"}},
    {"AsciiTable", Shows(evShowAsciiTable, "AsciiForm"), {}},
    {"ExtensionManager",
     [](DialogLayoutTest& t) {
         // The first call makes it, the second shows it.
         t.D().HandleExtensionEvent(nullptr, evShowExtensionManager);
         t.D().HandleExtensionEvent(nullptr, evShowExtensionManager);
         return TopLevel("ExtensionManagerFrm");
     },
     {}},
    {"EncoderKey",
     [](DialogLayoutTest& t) -> QWidget* {
         t.D().HandleExtensionEvent(nullptr, evShowExtensionManager);
         if (QWidget* manager = TopLevel("ExtensionManagerFrm"))
             manager->hide();
         t.Memo()->Memo().SetText(QStringLiteral("a secret"));
         t.D().HandleExtensionEvent(nullptr, evEncryptDocument);
         return nullptr;
     },
     {"EncoderFrm"},
     {{"EncoderFrm", ExpectEveryEditNamed}}},
    // Dialogs of the program and its tools.
    {"DocClassWizard", Runs(evBuildDocumentClass), {"DocClassWizard"}},
    {"GotoLine", Runs(evGotoLineDialog), {"GotoForm"}},
    {"Comment", Runs(evCommentDialog), {"CommentForm"}},
    {"BreakLines", Shows(evShowBreakLineDialog, "BreakLineForm"), {}},
    {"Search", Shows(evShowSearchPage, "BrnSearchForm", {.J1 = 0}), {}},
    {"FontSelector",
     [](DialogLayoutTest& t) {
         ModalView(t, evShowFontSelector, {.I1 = 1});
         return TopLevel("FontSelectorForm");
     },
     {}},
    {"Templates",
     [](DialogLayoutTest& t) {
         const QString file = FileHandler->GetTemplateFileName(t.Memo()->DocClass);
         QDir().mkpath(QFileInfo(file).absolutePath());
         QFile out(file);
         if (out.open(QIODevice::WriteOnly))
             out.write("[while|a loop]\nTemplate=while (|)\x03{\x03}\n[for|a counted loop with a long "
                       "description]\nTemplate=for (;;)\n");
         out.close();
         Modal(t, evShowTemplates);
         return TopLevel("TemplatePopupForm");
     },
     {}},
    {"SmtpSettings",
     [](DialogLayoutTest& t) -> QWidget* {
         t.D().HandleViewEvent(nullptr, evToggleMailPanel);
         t.W().MailFrame_->ShowSmtpSettings(&t.W());
         return nullptr;
     },
     {"SmtpSettingsDlg"}},
    {"CustomizeBars",
     [](DialogLayoutTest& t) -> QWidget* {
         t.W().Bars().ShowCustomizeDialog(&t.W());
         return nullptr;
     },
     {"BarCustomizeDialog"}},
    {"XmlNodeData",
     [](DialogLayoutTest& t) -> QWidget* {
         t.Memo()->Memo().SetText(QStringLiteral("<a x=\"1\"><b>text</b></a>"));
         ModalView(t, evToggleXMLPanel, {.I1 = 1});
         auto* frame = t.W().findChild<TXMLViewFrame*>();
         if (frame)
             frame->DataDlg().exec();
         return nullptr;
     },
     {"frmDataDlg"}},
    {"ReplaceProgress",
     [](DialogLayoutTest& t) -> QWidget* {
         // Shown as a long Replace All shows it, two thirds through; it is
         // modal to the program, so the watcher looks at it, and its Esc
         // (the watcher's reject) cancels without closing it.
         std::unique_ptr<TCancelDlg> progress =
             OpenReplaceProgress(&t.W(), QStringLiteral("a long search text"));
         ShowReplaceProgress(*progress, 670, 1000);
         const QDeadlineTimer deadline(5000);
         while (!progress->Cancelled && !deadline.hasExpired())
             QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
         return nullptr;
     },
     {"ReplaceProgressDlg"}},
    // Panels and bars.
    {"CompareBar",
     [](DialogLayoutTest& t) -> QWidget* {
         t.Memo()->Memo().SetText(QStringLiteral("one\ntwo\nthree"));
         ModalView(t, evSplitVertical);
         Modal(t, evCompareDocuments);
         t.W().CompareFrame_->SetCompareBarVisible(true);
         return t.W().CompareFrame_;
     },
     {}},
    {"Thumbnails",
     [](DialogLayoutTest& t) -> QWidget* {
         QImage picture(320, 200, QImage::Format_RGB32);
         picture.fill(Qt::darkCyan);
         t.W().ClipboardEntryChosen(QString(), picture);
         t.W().ClipboardEntryChosen(QString(), picture);
         return Shows(evSnapshotThumbnails, "ThumbnailForm")(t);
     },
     {}},
    // The docked panels.
    {"MailStrip",
     [](DialogLayoutTest& t) -> QWidget* {
         t.D().HandleViewEvent(nullptr, evToggleMailPanel);
         return t.W().MailFrame_;
     },
     {}},
    {"MailStripExpanded",
     [](DialogLayoutTest& t) -> QWidget* {
         t.D().HandleViewEvent(nullptr, evToggleMailPanel);
         t.W().MailFrame_->ExpandBtnClick();
         return t.W().MailFrame_;
     },
     {}},
    {"MailStripBesideTheRightDock",
     [](DialogLayoutTest& t) -> QWidget* {
         t.W().resize(640, 480);
         ModalView(t, evShowProjectPanel, {.I1 = 1});
         t.D().HandleViewEvent(nullptr, evToggleMailPanel);
         t.W().MailFrame_->ExpandBtnClick();
         return t.W().MailFrame_;
     },
     {}},
    {"SearchResults", [](DialogLayoutTest& t) { return BottomPage(t, 0, t.W().SearchDP); }, {}},
    {"Output", [](DialogLayoutTest& t) { return BottomPage(t, 1, t.W().OutputDP); }, {}},
    {"Bookmarks", [](DialogLayoutTest& t) { return BottomPage(t, 2, t.W().BookMarksDP); }, {}},
    {"Snapshots", [](DialogLayoutTest& t) { return BottomPage(t, 3, t.W().SnapShotsDP); }, {}},
    {"Projects",
     [](DialogLayoutTest& t) {
         ModalView(t, evShowProjectPanel, {.I1 = 1});
         return t.W().dxProjectDockPanel->widget();
     },
     {}},
    {"ParsedXml",
     [](DialogLayoutTest& t) {
         t.Memo()->Memo().SetText(QStringLiteral("<a x=\"1\"><b>text</b><c/></a>"));
         ModalView(t, evToggleXMLPanel, {.I1 = 1});
         return t.W().dxXMLDockPanel->widget();
     },
     {}},
    {"FileExplorer",
     [](DialogLayoutTest& t) {
         ModalView(t, evShowFileExplorer, {.I1 = 1});
         return t.W().dxExplorerDockPanel->widget();
     },
     {}},
    {"ClipboardHistory",
     [](DialogLayoutTest& t) {
         t.W().ShowClipboardPanel();
         if (t.W().ClipboardHistory) {
             t.W().ClipboardHistory(false, QStringLiteral("a copied line\nand another"), QImage());
             QImage picture(64, 48, QImage::Format_RGB32);
             picture.fill(Qt::darkCyan);
             t.W().ClipboardHistory(true, QString(), picture);
         }
         return t.W().dxClipboardDockPanel->widget();
     },
     {}},
    {"HtmlColors",
     [](DialogLayoutTest& t) {
         t.W().Bars().Click(QStringLiteral("ToggleLeftDockMenuItem"));
         return t.W().dxHTMLColorDockPanel->widget();
     },
     {}},
};

void PrintTo(const TLayoutRow& row, std::ostream* out)
{
    *out << row.Name;
}

std::string RowName(const testing::TestParamInfo<std::tuple<TLayoutRow, int>>& info)
{
    return std::string(std::get<0>(info.param).Name) + "_at" + std::to_string(std::get<1>(info.param));
}

} // namespace

TEST_P(DialogLayoutTest, NothingIsCutOffOrOverlaps)
{
    const TLayoutRow& row = std::get<0>(GetParam());
    TModalWatcher watcher(row.Actions);
    QPointer<QWidget> panel = row.Open(*this);
    QStringList faults = watcher.Faults;
    if (panel) {
        Settle();
        EXPECT_TRUE(panel->isVisible()) << "the panel does not show";
        EXPECT_FALSE(panel->findChildren<QWidget*>().isEmpty()) << "the panel is empty";
        faults << LayoutFaults(panel);
    }
    EXPECT_EQ(watcher.Seen, row.Modal);
    // A row looks at something: a panel, or its dialogs.
    EXPECT_TRUE(panel || !row.Modal.isEmpty()) << "nothing to look at";
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(u'\n'));
}

INSTANTIATE_TEST_SUITE_P(EveryDialogAndPanel, DialogLayoutTest,
                         testing::Combine(testing::ValuesIn(kRows), testing::Values(100, 125)), RowName);

// The dialogs whose texts were cut or squeezed at a large font, at 150 %.
std::vector<TLayoutRow> LargeFontRows()
{
    std::vector<TLayoutRow> rows;
    for (const TLayoutRow& row : kRows)
        for (const char* name : {"SyntaxEditor", "AsciiTable", "EncoderKey"})
            if (QLatin1String(row.Name) == QLatin1String(name))
                rows.push_back(row);
    return rows;
}

INSTANTIATE_TEST_SUITE_P(LargeFont, DialogLayoutTest,
                         testing::Combine(testing::ValuesIn(LargeFontRows()), testing::Values(150)), RowName);

// The tallest dialogs on small screens, at the default font and at 150 %:
// run by the ctest entries that set a screen up (tests/app/CMakeLists.txt).
class SmallScreenLayoutTest : public DialogLayoutTest
{
protected:
    void SetUp() override
    {
        if (!LayoutScreen().isValid())
            GTEST_SKIP() << "no small screen set up for this run";
    }
};

TEST_P(SmallScreenLayoutTest, FitsTheScreen)
{
    const TLayoutRow& row = std::get<0>(GetParam());
    ASSERT_TRUE(QGuiApplication::primaryScreen());
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), LayoutScreen()) << "not the screen set up";
    TModalWatcher watcher(row.Actions);
    QPointer<QWidget> panel = row.Open(*this);
    QStringList faults = watcher.Faults;
    // A window that shows without holding the program up fits as well.
    if (panel && panel->isWindow()) {
        Settle();
        CheckFitsScreen(panel, faults);
    }
    EXPECT_EQ(watcher.Seen, row.Modal);
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(u'\n'));
}

std::vector<TLayoutRow> TallestDialogs()
{
    std::vector<TLayoutRow> rows;
    for (const TLayoutRow& row : kRows)
        for (const char* name : {"Preferences", "AsciiTable"})
            if (QLatin1String(row.Name) == QLatin1String(name))
                rows.push_back(row);
    return rows;
}

INSTANTIATE_TEST_SUITE_P(SmallScreens, SmallScreenLayoutTest,
                         testing::Combine(testing::ValuesIn(TallestDialogs()), testing::Values(100, 150)), RowName);

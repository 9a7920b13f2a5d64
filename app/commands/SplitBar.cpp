/*
 * Makes the toolbar of a split page, fills it with its buttons and connects their clicks; later
 * calls only change how two of those buttons look. BuildSplitBar first makes sure the items exist,
 * then the bar, then the bar's contents, and binds the click handlers last. The handlers hold a
 * guarded pointer to the dispatcher and turn a click into an event or a command call. Items and
 * the bar are found by name in the bar manager, so the setters have nothing to do until the items
 * are there. The form of the compare button is kept on its action, where SetCompareButtonMode
 * writes it and the click reads it.
 */
#include "app/commands/SplitBar.h"

#include "app/commands/CompareCommands.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "app/shared/MainImages.h"
#include "platform/ui/BarManager.h"
#include "tools/compare/CompareFrameU.h"

#include <QAction>
#include <QPointer>
#include <QToolBar>

using enum TEventId;

namespace {

// The compare button's two forms. Its one click handler reads the form from
// the action, so switching never rebinds anything.
struct TCompareForm
{
    const char* Caption;
    int Image;
    int HelpContext;
    const char* ScreenTip;
};
constexpr TCompareForm kCompareForm = {"Compare Documents", MainImage::CompareDocuments, 1035, "dxCompareBtnScreenTip"};
constexpr TCompareForm kRestoreForm = {"Restore Previous Documents", MainImage::RestoreCompare, 1036,
                                       "dxRestoreBtnScreenTip"};
// A new action lacks this property. SetCompareButtonMode tells "not set" apart from false, so its
// first call writes the form whichever one is asked for.
constexpr const char* kCompareProperty = "compareForm";

// The result is null while the main window has no bar manager; callers check it before use.
TBarManager* BarsOf(TOvEventHandler& d)
{
    return d.MainWindow().Bars();
}

} // namespace

// One item stands for the six, but the bar must exist as well. A bar of this name without the item
// counts as not built, so BuildSplitBar still runs and adds what is missing.
bool SplitBarBuilt(TOvEventHandler& d)
{
    TBarManager* bars = BarsOf(d);
    return bars && bars->Item(QString::fromLatin1(SplitMaximizeLeftBtn)) &&
           bars->Bar(QString::fromLatin1(SplitBarName));
}

void BuildSplitBar(TOvEventHandler& d)
{
    TBarManager* bars = BarsOf(d);
    QMainWindow* window = d.MainWindow().Widget();
    if (!bars || !window || SplitBarBuilt(d))
        return;

    using namespace MainImage;
    // The order here is the order on the bar. The three splitter buttons share one handler that
    // passes on the action itself, and their Tag values 2, 1 and 0 set them apart.
    const TBarItemDef items[] = {
        {.Name = SplitCompareBtn, .Category = "Split Bar", .Caption = kCompareForm.Caption,
         .Image = kCompareForm.Image, .ScreenTip = kCompareForm.ScreenTip, .HelpContext = kCompareForm.HelpContext},
        {.Name = SplitLineCompareBtn, .Category = "Split Bar", .Caption = "Toggle Line Comparison Mode",
         .Flags = bfToggle | bfAllUp, .Group = 0, .Image = LineCompare, .ScreenTip = "dxToggleLineCompareBtnScreenTip",
         .HelpContext = 1037},
        {.Name = SplitScrollLockBtn, .Category = "Split Bar", .Caption = "Synchronized Scrolling",
         .Flags = bfToggle | bfAllUp | bfDown, .Tag = 0, .Image = ScrollLock, .ScreenTip = "dxScrollLockBtnScreenTip",
         .HelpContext = 1041},
        {.Name = SplitMaximizeLeftBtn, .Category = "Split Bar", .Caption = "Maximize Left side", .Tag = 2,
         .Image = MaximizeLeft, .ScreenTip = "dxEnlargeLeftSideBtnScreenTip"},
        {.Name = SplitCenterBtn, .Category = "Split Bar", .Caption = "Center Splitter", .Tag = 1,
         .Image = CenterSplitter, .ScreenTip = "dxCenterSplitBtnScreenTip"},
        {.Name = SplitMaximizeRightBtn, .Category = "Split Bar", .Caption = "Maximize Right side", .Tag = 0,
         .Image = MaximizeRight, .ScreenTip = "dxEnlargeRightSideBtnScreenTip"},
    };
    // An item that is there already is kept, so no name is added twice.
    for (const TBarItemDef& item : items)
        if (!bars->Item(QString::fromLatin1(item.Name)))
            bars->AddItem(item);

    const QString name = QString::fromLatin1(SplitBarName);
    // The bar is set up the way every bar made at run time is; a program
    // without that command makes it here, in the same place.
    if (!bars->Bar(name))
        d.HandleViewEvent(nullptr, evSetupToolbar, {.I1 = 0, .I2 = 0, .S1 = name, .S2 = name, .J1 = 200, .J2 = 52});
    if (!bars->Bar(name))
        bars->AddBar(window, {.Name = SplitBarName, .Caption = SplitBarName, .Area = Qt::TopToolBarArea,
                              .Visible = false});
    // A stored layout may have given the bar its items already.
    if (bars->BarItemNames(name).isEmpty()) {
        int position = 0;
        for (const TBarItemDef& item : items) {
            // The last argument is true for positions 0 to 3, the compare button up to Maximize
            // Left, and false for the last two. Moving an entry in the table changes which items
            // get it.
            bars->AddItemToBar(name, QString::fromLatin1(item.Name), -1, position < 4);
            ++position;
        }
    }
    bars->SetEnabled(QString::fromLatin1(SplitCompareBtn), true);
    bars->SetEnabled(QString::fromLatin1(SplitLineCompareBtn), true);
    // This has to follow the adding of the items. It gives the action its form property; without
    // it a click would read false and send evRestoreCompare.
    SetCompareButtonMode(*bars, true);

    // The handlers are kept by the bar manager and may outlive the dispatcher. The QPointer turns
    // null when the dispatcher is destroyed, and a later click then does nothing.
    const QPointer<TOvEventHandler> dispatcher(&d);
    const auto bind = [&](const char* item, auto handler) {
        // The item name is captured as a bare pointer, so bind may only be given strings that live
        // as long as the handler, such as constants.
        bars->SetItemHandler(QString::fromLatin1(item), [dispatcher, item, handler](QAction* action) {
            if (dispatcher)
                dispatcher->RunGuarded("TBrnMainForm", item, [&] { handler(*dispatcher, action); });
        });
    };
    bind(SplitCompareBtn, [](TOvEventHandler& h, QAction* action) {
        h.HandleEvent(nullptr, action->property(kCompareProperty).toBool() ? evCompareDocuments : evRestoreCompare);
    });
    bind(SplitLineCompareBtn, [](TOvEventHandler& h, QAction*) {
        ToggleCompareBar(h);
        h.HandleEvent(nullptr, evFocusEditor);
    });
    bind(SplitScrollLockBtn, [](TOvEventHandler& h, QAction* action) {
        h.HandleEvent(action, evToggleLockBuddyScroll, {.I2 = 1});
        h.HandleEvent(nullptr, evFocusEditor);
    });
    for (const char* item : {SplitMaximizeLeftBtn, SplitCenterBtn, SplitMaximizeRightBtn})
        bind(item, [](TOvEventHandler& h, QAction* action) { h.HandleViewEvent(action, evAlignSplitter); });
}

void SetCompareButtonMode(TBarManager& bars, bool compare)
{
    const QString name = QString::fromLatin1(SplitCompareBtn);
    QAction* action = bars.Item(name);
    // Asked again for the form it has: nothing to redo.
    if (!action || (action->property(kCompareProperty).isValid() && action->property(kCompareProperty).toBool() == compare))
        return;
    const TCompareForm& form = compare ? kCompareForm : kRestoreForm;
    const QString caption = QString::fromLatin1(form.Caption);
    // The property changes along with the look, so a click sends the command that the caption
    // names.
    action->setProperty(kCompareProperty, compare);
    action->setProperty("helpContext", form.HelpContext);
    bars.SetCaption(name, caption);
    bars.SetHint(name, caption);
    bars.SetGlyph(name, MainIcon(form.Image));
    bars.SetScreenTip(name, form.ScreenTip);
}

void SetCompareButtonMode(TOvEventHandler& d, bool compare)
{
    if (TBarManager* bars = BarsOf(d))
        SetCompareButtonMode(*bars, compare);
}

void ShowScrollLock(TBarManager& bars, bool locked)
{
    const QString name = QString::fromLatin1(SplitScrollLockBtn);
    if (!bars.Item(name))
        return;
    bars.SetDown(name, locked);
    bars.SetGlyph(name, MainIcon(locked ? MainImage::ScrollLock : MainImage::ScrollFree));
}

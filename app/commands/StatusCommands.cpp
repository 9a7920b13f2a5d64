// The view commands of the status bar: messages and indicator texts, the
// caret position and line count, the hover over the bar, a document's size
// and encoding, the reload button, the circular progress and the highlight
// level's hint.

#include "app/commands/StatusCommands.h"

#include "app/commands/Commands.h"
#include "app/commands/DocumentRoutines.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "app/shared/MainImages.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "core/codec/TextEncoding.h"
#include "core/routines/BrnRoutines.h"
#include "editor/BrnCustomMemo.h"
#include "editor/BrnMemo.h"
#include "platform/ui/BarManager.h"
#include "platform/ui/ImageRoutines.h"

namespace {

using enum TEventId;

// Messages sent to SetStatusText with J1 = -1 are shown in this panel.
constexpr int kMessagePanel = 6;
// For this button the status number and the panel number are the same, so the constant serves as
// both.
constexpr int kReloadPanel = 7;
constexpr int kDocumentKindPanel = 12;

// The message shows this long unless the caller keeps it.
constexpr int kMessageMilliseconds = 1000;

// The status numbers that address a button, with the menu item that follows
// "<ON>" for two of them.
bool IsButtonNumber(int number)
{
    // Of the numbers 0 to 12 this leaves 2, 3, 4, 6 and 12, which SetStatusText treats as text
    // panels.
    switch (number) {
    case 0:
    case 1:
    case 5:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
        return true;
    default:
        return false;
    }
}

// The status number of a button is its panel's, but for the first two
// numbers, which name the buttons of panels 1 and 2.
int PanelOfNumber(int number)
{
    // Number 0 gives panel 1 and number 1 gives panel 2; 5 stays 5. Only numbers that passed
    // IsButtonNumber belong here.
    return number == 0 ? 1 : number == 1 ? 2 : number;
}

// S1 is the text and J1 picks the target: -1 for the message panel, a button number, or a text
// panel. I1 lets the text through during shutdown, and I2 keeps a message from being cleared by
// the timer. The branches are tried in order, so an open wide panel wins over any J1.
int SetStatusText(TOvEventHandler& d, QObject*, TEventId, TViewArgs& a)
{
    const TDispatcherState& state = d.State();
    // StatusHold blocks the text even when I1 is set; I1 lifts only the shutdown block.
    if ((state.ShuttingDown && !a.I1) || state.StatusHold)
        return 0;
    IStatusBar* bar = d.MainWindow().StatusBar();
    if (!bar)
        return 0;
    if (bar->PanelWidth(0) > 0) {
        // The wide panel is open for the type-ahead search: it takes every
        // text, and the buttons stay as they are.
        bar->SetPanelText(0, a.S1);
    } else if (a.J1 == -1) {
        // A message equal to the one shown is skipped whole, so repeating it does not start its
        // display time again.
        if (bar->PanelText(kMessagePanel) != a.S1) {
            bar->SetPanelText(kMessagePanel, a.S1);
            // A message that is to stay is not cleared by the timer of an
            // earlier one; an empty one has nothing to clear.
            if (a.I2) {
                if (IOneShotTimer* timer = d.Timer(TDispatcherTimer::Status))
                    timer->Stop();
            } else if (!a.S1.isEmpty()) {
                d.HandleViewEvent(nullptr, evSetStatusTextDeferred, {.J1 = kMessageMilliseconds});
            }
        }
    } else if (IsButtonNumber(a.J1)) {
        // For a button the text is a switch: "<ON>" means on and anything else means off. The
        // reload button differs, as any other text becomes its caption.
        const bool on = a.S1 == u"<ON>";
        if (TBarManager* bars = d.MainWindow().Bars()) {
            // The two menu items follow the same switch, so they are released again by any text
            // other than "<ON>".
            if (a.J1 == 9)
                bars->SetDown(QStringLiteral("PastePlusMenuItem"), on);
            else if (a.J1 == 11)
                bars->SetDown(QStringLiteral("AutoSaveMenu"), on);
        }
        const int panel = PanelOfNumber(a.J1);
        if (on)
            bar->SetButtonTextColor(panel, state.StatusOnColor);
        else if (a.J1 == kReloadPanel)
            bar->SetButtonCaption(panel, a.S1);
        else
            bar->SetButtonTextColor(panel, state.StatusOffColor);
    } else if (a.J1 >= 2 && a.J1 <= 12) {
        // A text panel (or a container, which keeps the text unseen).
        if (bar->PanelText(a.J1) != a.S1)
            bar->SetPanelText(a.J1, a.S1);
    } else {
        // Reached for numbers below -1 or above 12; nothing was changed, so the repaint is skipped
        // too.
        return 0; // no such panel
    }
    bar->RepaintNow();
    return 0;
}

// Writes panels 3 and 4 directly instead of through SetStatusText, so neither a status hold nor an
// open wide panel stops these two texts.
int SetStatusPanels(TOvEventHandler& d, QObject*, TEventId, TViewArgs& a)
{
    if (IStatusBar* bar = d.MainWindow().StatusBar()) {
        bar->SetPanelText(3, a.S1);
        bar->SetPanelText(4, a.S2);
        bar->RepaintNow();
    }
    return 0;
}

// J1 and J2 are the mouse position in the bar. The hovered panel decides the text; a place that
// matches no panel leaves it empty, and the empty text is sent too.
int StatusBarHover(TOvEventHandler& d, QObject*, TEventId, TViewArgs& a)
{
    IStatusBar* bar = d.MainWindow().StatusBar();
    // An open wide panel has the bar to itself, so hovering must not write over what is typed
    // there.
    if (!bar || bar->PanelWidth(0) > 0 || d.MainWindow().Flags().Streaming)
        return 0;
    QString text;
    const int x = a.J1;
    const auto inside = [&](int panel) {
        const int left = bar->PanelLeft(panel);
        // Both edges are left out, and 6 more pixels at the right. A panel at 100 with width 50
        // counts for x from 101 to 143.
        return left < x && x < left + bar->PanelWidth(panel) - 6;
    };
    if (a.J2 >= 3 && a.J2 <= 20) {
        if (inside(3)) {
            text = bar->PanelText(3);
        } else if (inside(4)) {
            text = bar->PanelText(4);
        } else if (inside(kMessagePanel)) {
            TPageCollectionManager* pages = PageList(d);
            if (pages && pages->Count() > 0 && !d.State().ShuttingDown) {
                TBrnCustomMemo* editor = MainMemo(d);
                if (editor && !editor->FileName.isEmpty() && !editor->MissingOnDisk) {
                    // ShowDocumentStatus sends the text itself. Going on from here would overwrite
                    // it with the empty one.
                    d.HandleViewEvent(SenderOf(editor), evShowDocumentStatus);
                    return 0;
                }
            }
        }
    }
    d.HandleViewEvent(nullptr, evSetStatusText, {.S1 = text});
    return 0;
}

// The kind panel is refreshed before the editor is looked at, so it is also emptied when there is
// no document. The size text follows only for an editor that is not streaming.
int ShowDocumentStatus(TOvEventHandler& d, QObject* sender, TEventId, TViewArgs& a)
{
    // A tab switch asks for the document's status: its kinds come along.
    ShowDocumentKind(d);
    TBrnCustomMemo* editor = SenderOrMainMemo(d, sender);
    if (!editor || editor->Streaming)
        return 0;
    const QString text = GetFileSizeText(editor->FileName, editor->EncodingName, editor->LineBreakName);
    // I1 is handed on so that a caller who may write during shutdown still can.
    d.HandleViewEvent(nullptr, evSetStatusText, {.I1 = a.I1, .S1 = text});
    return 0;
}

int SetProgressPosition(TOvEventHandler& d, QObject*, TEventId, TViewArgs& a)
{
    if (IStatusBar* bar = d.MainWindow().StatusBar())
        bar->SetProgressPosition(a.J1);
    return 0;
}

// Empties the wide panel 0 and sets its width: I1 opens it at 10000, otherwise it closes to 0. Its
// width is the flag that SetStatusText and StatusBarHover test to see whether it is open.
int ClearStatusText(TOvEventHandler& d, QObject*, TEventId, TViewArgs& a)
{
    // A clearing still pending from an earlier message is called off before the panel changes.
    if (IOneShotTimer* timer = d.Timer(TDispatcherTimer::Status))
        timer->Stop();
    if (IStatusBar* bar = d.MainWindow().StatusBar()) {
        bar->SetPanelText(0, QString());
        bar->SetPanelWidth(0, a.I1 ? 10000 : 0);
    }
    return 0;
}

// J1 chooses the form: 1 Reload, 2 Resave, 3 Cancel. Any other number, such as the -1 that
// UpdateCommandStates sends without an editor, leaves glyph and text empty and so hides the
// button.
int ShowReloadButton(TOvEventHandler& d, QObject*, TEventId, TViewArgs& a)
{
    IStatusBar* bar = d.MainWindow().StatusBar();
    if (!bar)
        return 0;
    QPixmap glyph;
    QString text;
    switch (a.J1) {
    case 1:
        glyph = DrawImageToGlyph(StatusBarImageList(), QSize(16, 16), StatusImage::Reload);
        text = QStringLiteral("Reload");
        break;
    case 2:
        glyph = DrawImageToGlyph(StatusBarImageList(), QSize(16, 16), StatusImage::Resave);
        text = QStringLiteral("Resave");
        break;
    case 3:
        glyph = DrawImageToGlyph(MainIconsENA(), QSize(16, 16), MainImage::Cancel);
        text = QStringLiteral("Cancel");
        break;
    default:
        break;
    }
    bar->SetButtonGlyph(kReloadPanel, glyph);
    bar->SetButtonVisible(kReloadPanel, !text.isEmpty());
    // Set on each call, so a button that was Cancel goes back to its ordinary click when its form
    // changes.
    bar->SetButtonCancelsWork(kReloadPanel, a.J1 == 3);
    // SetStatusText takes this as the caption, since number 7 with a text other than "<ON>" is not
    // a colour change.
    d.HandleViewEvent(nullptr, evSetStatusText, {.S1 = text, .J1 = kReloadPanel});
    // While Updating is set, UpdateCommandStates is running and invalidates the whole bar at its
    // end.
    if (!d.State().Updating)
        bar->Invalidate();
    return 0;
}

// A level outside 1 to 3, or no editor, leaves the text ending after the colon.
int HighlightLevelHint(TOvEventHandler& d, QObject*, TEventId, TViewArgs&)
{
    QString text = QStringLiteral("Highlighting Level (Alt+Z): ");
    if (TBrnCustomMemo* editor = MainMemo(d)) {
        switch (editor->HighlightLevel) {
        case 1:
            text += QStringLiteral("Minimum");
            break;
        case 2:
            text += QStringLiteral("Medium");
            break;
        case 3:
            text += QStringLiteral("Maximum");
            break;
        default:
            break;
        }
    }
    d.HandleViewEvent(nullptr, evSetStatusText, {.S1 = text});
    return 0;
}

} // namespace

// Builds the short text and the hint from the main editor of the current page. Either part may be
// missing: the separators are added only between parts that exist, and without an editor both
// strings stay empty and clear the panel.
void ShowDocumentKind(TOvEventHandler& d)
{
    IStatusBar* bar = d.MainWindow().StatusBar();
    if (!bar)
        return;
    QString text;
    QString hint;
    if (TBrnCustomMemo* editor = MainMemo(d)) {
        QString encoding = EncodingName(editor->EncodingKind);
        // An ANSI editor whose encoding kind has no name is still shown as ANSI.
        if (encoding.isEmpty() && dynamic_cast<TBrnMemoAnsi*>(editor))
            encoding = EncodingName(ekAnsi);
        const bool bom = editor->EncodingKind == ekUTF8 && editor->Utf8BOM;
        static const char* const kBreaks[] = {"CRLF", "CR", "LF"};
        // The kind is used as an index into kBreaks, so the range is checked first. The table has
        // to keep the order of the kinds from lbWindows to lbUnix.
        const bool known = editor->LineBreakKind >= lbWindows && editor->LineBreakKind <= lbUnix;
        const QString breaks = known ? QLatin1String(kBreaks[editor->LineBreakKind]) : QString();
        // A UTF-8 file with a byte-order mark and LF breaks reads "UTF-8 BOM  LF", with two spaces
        // before the break kind.
        text = encoding + (bom ? QStringLiteral(" BOM") : QString());
        if (!breaks.isEmpty())
            text += (text.isEmpty() ? QString() : QStringLiteral("  ")) + breaks;
        if (!encoding.isEmpty())
            hint = QStringLiteral("Encoding: ") + encoding +
                   (bom ? QStringLiteral(" with byte-order mark") : QString());
        if (known)
            hint += (hint.isEmpty() ? QString() : QStringLiteral("\n")) + QStringLiteral("Line breaks: ") +
                    LineBreakName(editor->LineBreakKind) + QStringLiteral(" (") + breaks + u')';
    }
    // The text is set only when it differs; the hint is set each time, as it can be renewed
    // without a change of text.
    if (bar->PanelText(kDocumentKindPanel) != text)
        bar->SetPanelText(kDocumentKindPanel, text);
    bar->SetPanelHint(kDocumentKindPanel, hint);
}

// The handlers above are local to this unit, so the table is the way they are reached.
void RegisterStatusCommands(TCommandTable& table)
{
    table.AddView(evSetStatusPanels, SetStatusPanels);
    table.AddView(evStatusBarHover, StatusBarHover);
    table.AddView(evShowDocumentStatus, ShowDocumentStatus);
    table.AddView(evSetStatusText, SetStatusText);
    table.AddView(evSetProgressPosition, SetProgressPosition);
    table.AddView(evClearStatusText, ClearStatusText);
    table.AddView(evShowReloadButton, ShowReloadButton);
    table.AddView(evHighlightLevelHint, HighlightLevelHint);
}

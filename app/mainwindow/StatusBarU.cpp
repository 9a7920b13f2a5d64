/*
 * Builds the main window's status bar from text labels and tool buttons, placed by panel number on
 * one child widget, and a ring that shows progress. Looks, texts, hints and widths are kept in
 * arrays indexed by panel, and every position follows from the widths, so a change of width ends
 * in Layout. Bind has to supply the dispatcher, the bars and the window before clicks, hovers and
 * drop-downs have an effect. From then on a click or a mouse move runs guarded and ends as an
 * event to the dispatcher, except for the clipboard button, which calls the window.
 */
#include "app/mainwindow/StatusBarU.h"

#include "app/dispatch/OvEventHandlerU.h"
#include "app/mainwindow/MainBindings.h"
#include "app/shared/MainImages.h"
#include "core/settings/BrnMemoPrefsU.h"
#include "core/settings/PreferencesHandlerU.h"
#include "platform/ui/BarManager.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/InputTurn.h"
#include "platform/ui/ThemeLooks.h"
#include "platform/memo/PlusMemo.h"
#include "syntax/manager/BrnMemoHilitManager.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolTip>

namespace {

using enum TEventId;

// Buttons and labels start at y 1, so 1 + 18 leaves one pixel free below them in a bar of 20.
constexpr int kBarHeight = 20;
constexpr int kButtonHeight = 18;

struct TButtonDef
{
    int Panel;
    const char* Name;
    const char* Caption;
    const char* Hint;
    bool NoFocus;
    bool DropDown;
};

// DropDown decides the class the constructor creates. Bind casts the buttons of spPastePlus and
// spClipboard to TStatusDropButton without a check, so these two rows must keep it true. An empty
// caption starts the button as icon only, and a null hint leaves it without a tooltip.
constexpr TButtonDef kButtons[] = {
    {spReadWrite, "ReadWriteBtn", "", nullptr, true, true},
    {spHighlightLevel, "HighlightLevelBtn", "", "Toggle Highlight Level", true, false},
    {spSpellChecker, "SpellCheckerBtn", "", nullptr, true, false},
    {spReload, "ReBtn", "", nullptr, false, false},
    {spOverwrite, "OVRBtn", "OVR", "Toggle Overwrite", true, false},
    {spPastePlus, "PASTEPLUSBtn", "PASTE+", "Toggle Paste+", false, true},
    {spClipboard, "CLIPBOARDBtn", "CLIPBOARD", "Toggle Catch Clipboard", false, true},
    {spAutoSave, "AUTOSAVEBtn", "AUTOSAVE", "Toggle Auto-Save", true, false},
};

// The panels that show their text.
constexpr int kTextPanels[] = {0, 3, 4, 6, 12};

// A button shows what it has now: its glyph, its caption, or its glyph with
// the caption beside it, whichever of the two was set first (the status
// commands set the glyph, then the caption).
void FitStatusButtonStyle(QToolButton& button)
{
    const bool glyph = !button.icon().isNull();
    const bool caption = !button.text().isEmpty();
    // A button with neither glyph nor caption falls to the last case and counts as icon only.
    button.setToolButtonStyle(glyph && caption ? Qt::ToolButtonTextBesideIcon
                              : caption        ? Qt::ToolButtonTextOnly
                                               : Qt::ToolButtonIconOnly);
}

const char* OnOff(bool on)
{
    return on ? "ON" : "OFF";
}

bool LiveSpellingActive()
{
    // Either of the two highlighters is enough; a missing manager or highlighter counts as off.
    if (!BrnHilitManager)
        return false;
    const auto active = [](const auto& highlighter) { return highlighter && highlighter->Active(); };
    return active(BrnHilitManager->LiveSpell) || active(BrnHilitManager->LiveSpellAnsi);
}

} // namespace

// ---------------------------------------------------------------------------
// Buttons with a drop-down arrow of the program's

namespace {
constexpr int kDropArrowSize = 5;
constexpr int kDropArrowGap = 1; // between a caption and its arrow
} // namespace

bool TStatusDropButton::GroupsItsArrow() const
{
    // Bind sets MenuButtonPopup only when it has found the menu, so a button without one is
    // painted and clicked as a plain tool button. A button without a caption leaves its arrow to
    // the style.
    return popupMode() == QToolButton::MenuButtonPopup && !text().isEmpty();
}

TStatusDropButton::TDropLayout TStatusDropButton::DropLayout() const
{
    // At the panel's left: what the panel has to spare goes to the right,
    // between the arrow and the next panel's caption (a centred group would
    // split it, and a full panel would leave none).
    const int caption = fontMetrics().horizontalAdvance(text());
    // With a caption of 40 the group is 40 + 1 + 5 = 46 wide. A button of width 60 has 14 to
    // spare, which the clamp cuts to a left margin of 1, and the arrow starts at 1 + 40 + 1 = 42.
    // At a width of 46 or less the margin is 0 and the group starts at the edge.
    const int group = caption + kDropArrowGap + kDropArrowSize;
    const int left = std::clamp(width() - group, 0, 1);
    return {QRect(left, 0, caption, height()),
            QRect(left + caption + kDropArrowGap, (height() - kDropArrowSize) / 2, kDropArrowSize, kDropArrowSize)};
}

bool TStatusDropButton::OnArrowPart(const QPoint& pos) const
{
    // Without a group of its own the button asks the style where the menu part lies, since that
    // differs from style to style.
    if (!GroupsItsArrow()) {
        QStyleOptionToolButton option;
        initStyleOption(&option);
        return style()->hitTestComplexControl(QStyle::CC_ToolButton, &option, pos, this) == QStyle::SC_ToolButtonMenu;
    }
    // The arrow part runs on to the button's right edge, so the spare room beside the arrow opens
    // the popup too. Half of a gap of 1 is 0 in integers, so the part begins at the arrow's own
    // left edge.
    return rect().contains(pos) && pos.x() >= DropLayout().Arrow.left() - kDropArrowGap / 2;
}

bool TStatusDropButton::hitButton(const QPoint& pos) const
{
    // QAbstractButton asks this on press and on release. Leaving the arrow out means that a press
    // begun on the caption and let go over the arrow does not click.
    if (GroupsItsArrow() && OnArrow)
        return rect().contains(pos) && !OnArrowPart(pos);
    return QToolButton::hitButton(pos);
}

void TStatusDropButton::mousePressEvent(QMouseEvent* event)
{
    // A button without OnArrow, such as the one of spReadWrite, skips this block and lets
    // QToolButton open its menu.
    if (OnArrow && popupMode() == QToolButton::MenuButtonPopup && event->button() == Qt::LeftButton) {
        if (OnArrowPart(event->position().toPoint())) {
            // The press ends here without the base class, so the button neither goes down nor
            // opens the menu under itself; OnArrow places the popup instead.
            event->accept();
            OnArrow();
            return;
        }
        // The caption: a click, which the tool button would take for its
        // own menu part where the style puts that.
        if (GroupsItsArrow()) {
            QAbstractButton::mousePressEvent(event);
            return;
        }
    }
    QToolButton::mousePressEvent(event);
}

void TStatusDropButton::paintEvent(QPaintEvent* event)
{
    if (!GroupsItsArrow()) {
        QToolButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The panel, its hover and press looks, without the style's caption and
    // arrow: those go below, as one group.
    option.features &= ~(QStyleOptionToolButton::MenuButtonPopup | QStyleOptionToolButton::HasMenu);
    option.subControls = QStyle::SC_ToolButton;
    // The menu part is taken out of the active parts as well, so that the style draws no hover or
    // press look for an arrow it no longer paints.
    option.activeSubControls &= QStyle::SC_ToolButton;
    option.text.clear();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    const TDropLayout layout = DropLayout();
    // ButtonText is the role ApplyButtonPalette fills, so a colour given to SetButtonTextColor
    // also reaches this hand-drawn caption.
    painter.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(layout.Caption, Qt::AlignCenter, text());
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = layout.Arrow;
    painter.drawPrimitive(QStyle::PE_IndicatorArrowDown, arrow);
}

// ---------------------------------------------------------------------------
// Circular progress

TCircularProgress::TCircularProgress(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CircularProgress"));
    setFixedSize(20, 20);
    hide();
}

void TCircularProgress::SetPosition(int position)
{
    // Position 0 is not an empty ring but the busy state, in which paintEvent draws a turning arc.
    // Values outside 0 to 100 are clamped, so a negative one means busy too.
    m_position = std::clamp(position, 0, 100);
    update();
}

void TCircularProgress::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = QRectF(rect()).adjusted(3, 3, -3, -3);
    painter.setPen(QPen(palette().color(QPalette::Mid), 3));
    painter.drawEllipse(ring);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 3));
    // Qt counts arcs in sixteenths of a degree, from three o'clock and counterclockwise; 90 * 16
    // is the top and a negative span runs clockwise. Position 25 gives a span of -25 * 360 * 16 /
    // 100 = -1440, a quarter from the top. In the busy state the arc is always a quarter and its
    // start moves on 30 degrees with each phase: phase 3 starts at 0, three o'clock.
    if (m_position > 0)
        painter.drawArc(ring, 90 * 16, -m_position * 360 * 16 / 100);
    else
        painter.drawArc(ring, (90 - m_phase * 30) * 16, -90 * 16);
}

void TCircularProgress::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The timer runs only while the ring is shown, and the test keeps a second show event from
    // starting another one whose id would replace the first.
    if (!m_timer)
        m_timer = startTimer(100);
}

void TCircularProgress::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_timer)
        killTimer(m_timer);
    // Zero marks the timer as stopped; with the old id left here the next showEvent would start
    // none and the arc would stand still.
    m_timer = 0;
}

void TCircularProgress::timerEvent(QTimerEvent*)
{
    // Twelve phases of 30 degrees make a full turn, which at 100 ms a tick takes 1.2 seconds. The
    // phase goes on counting at other positions, but only the busy state depends on it and needs
    // the repaint.
    m_phase = (m_phase + 1) % 12;
    if (m_position == 0)
        update();
}

// ---------------------------------------------------------------------------
// Status bar

TOvStatusBar::TOvStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("dxMainStatusBar"));
    setSizeGripEnabled(false);
    setFixedHeight(kBarHeight);
    QFont small = font();
    small.setPointSize(8);
    setFont(small);

    // The panels' area covers the bar; its mouse moves are the bar's hover.
    m_area = new QWidget(this);
    m_area->setObjectName(QStringLiteral("StatusPanels"));
    m_area->setMouseTracking(true);
    m_area->installEventFilter(this);

    for (int panel : kTextPanels) {
        auto* label = new QLabel(m_area);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(panel));
        label->setAlignment(panel == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        label->setMouseTracking(true);
        // With the labels transparent, moves and tooltip requests over them arrive at m_area in
        // its own coordinates, and eventFilter gets both from there.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        m_labels[size_t(panel)] = label;
    }
    for (const TButtonDef& def : kButtons) {
        QToolButton* button = def.DropDown ? new TStatusDropButton(m_area) : new QToolButton(m_area);
        button->setObjectName(QString::fromLatin1(def.Name));
        button->setText(QString::fromLatin1(def.Caption));
        if (def.Hint)
            button->setToolTip(QString::fromLatin1(def.Hint));
        button->setAutoRaise(true);
        button->setMouseTracking(true);
        button->setAttribute(Qt::WA_Hover);
        // Neither a click nor the Tab key moves the focus to these buttons; the others keep the
        // tool button's own policy.
        if (def.NoFocus)
            button->setFocusPolicy(Qt::NoFocus);
        button->setToolButtonStyle(QString::fromLatin1(def.Caption).isEmpty() ? Qt::ToolButtonIconOnly
                                                                              : Qt::ToolButtonTextOnly);
        button->installEventFilter(this);
        const int panel = def.Panel;
        // The lambda reads m_dispatcher at the time of the click, so the buttons can be connected
        // before Bind is called and do nothing until then.
        connect(button, &QToolButton::clicked, this, [this, panel] {
            if (m_dispatcher)
                m_dispatcher->RunGuarded("TBrnMainForm", "StatusButtonClick", [&] { ClickButton(panel); });
        });
        m_buttons[size_t(panel)] = button;
    }
    m_buttons[spAutoSave]->setEnabled(false);
    // The button stays hidden until SetButtonVisible shows it, and ClickButton ignores it while it
    // is hidden.
    m_buttons[spReload]->hide();
    m_buttons[spReadWrite]->setIcon(QIcon(StatusBarImageList().at(StatusImage::Writable)));
    m_buttons[spHighlightLevel]->setIcon(QIcon(StatusBarImageList().at(StatusImage::LevelMinimum)));
    m_buttons[spSpellChecker]->setIcon(QIcon(StatusBarImageList().at(StatusImage::SpellOff)));
    Layout();
}

void TOvStatusBar::Bind(TOvEventHandler* dispatcher, TBarManager* bars, QWidget* window)
{
    // The pointers are stored even when bars is null; clicks and hovers then work, but no menu and
    // no hook is set.
    m_dispatcher = dispatcher;
    m_bars = bars;
    m_window = window;
    if (!bars)
        return;

    // Each drop-down button opens its popup where the window says, not under
    // the button.
    if (QMenu* popup = bars->Popup(QStringLiteral("MainPopupMenu"))) {
        m_buttons[spReadWrite]->setMenu(popup);
        m_buttons[spReadWrite]->setPopupMode(QToolButton::MenuButtonPopup);
    }
    for (int panel : {int(spPastePlus), int(spClipboard)}) {
        // The cast holds because both panels have DropDown set in kButtons.
        auto* button = static_cast<TStatusDropButton*>(m_buttons[size_t(panel)]);
        const QString popup = panel == spPastePlus ? QStringLiteral("PASTEPopupMenu") : QStringLiteral("CLIPBOARDPopupMenu");
        if (QMenu* menu = bars->Popup(popup)) {
            button->setMenu(menu);
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
        // OnArrow is set even if the menu was not found; the popup mode then stays as it was, and
        // mousePressEvent tests that mode before it calls OnArrow.
        button->OnArrow = [this, panel] { OpenDropDown(panel); };
    }

    // The Paste+ text is edited in the popup: shown as stored, and stored
    // whenever the popup closes, changed or not.
    bars->SetOpenHook(QStringLiteral("PASTEPopupMenu"), [this](QMenu*) {
        // The edit is looked up at each opening rather than captured, and without MemoPrefs it is
        // shown empty.
        if (QLineEdit* edit = m_bars ? m_bars->EditOf(QStringLiteral("dxPastePlusEntry")) : nullptr)
            edit->setText(MemoPrefs ? MemoPrefs->PastePLUSText : QString());
    });
    bars->SetCloseHook(QStringLiteral("PASTEPopupMenu"), [this](QMenu*) {
        if (!m_dispatcher)
            return;
        m_dispatcher->RunGuarded("TBrnMainForm", "PASTEPopupMenuCloseUp", [&] {
            QLineEdit* edit = m_bars ? m_bars->EditOf(QStringLiteral("dxPastePlusEntry")) : nullptr;
            if (edit && MemoPrefs)
                MemoPrefs->PastePLUSText = edit->text();
            // The text is stored before this event goes out, so a handler that reads MemoPrefs
            // finds the new text. The focus goes back to the editor last.
            m_dispatcher->HandleEvent(nullptr, evPastePlusEntryDone);
            m_dispatcher->HandleEvent(nullptr, evFocusEditor);
        });
    });
    bars->SetOpenHook(QStringLiteral("CLIPBOARDPopupMenu"), [this](QMenu*) {
        if (!m_bars || !GeneralPrefs)
            return;
        // The ticks are set from the preferences at each opening, so a change made elsewhere shows
        // the next time the popup opens.
        m_bars->SetDown(QStringLiteral("dxCatchOuterClipboardPopupItem"), GeneralPrefs->WebOutsideCLipboard);
        m_bars->SetDown(QStringLiteral("dxCatchInnerClipboardPopupItem"), GeneralPrefs->WebOwnCLipboard);
    });
}

void TOvStatusBar::SetPanelWidths(const TStatusPanelWidths& widths)
{
    // Panel 0 keeps its width whatever the caller passes, because PanelLeft adds it to the left
    // edge of every later panel. Only SetPanelWidth changes it.
    const int panel0 = m_widths[0];
    m_widths = widths;
    m_widths[0] = panel0;
    Layout();
}

TStatusPanelWidths TOvStatusBar::FitTextPanels(TStatusPanelWidths widths) const
{
    // The texts the editor sets (line: column, and the count), with digits
    // as wide as the font's widest.
    const struct {
        int Panel;
        const char* Longest;
    } texts[] = {{3, "88888888:  88888"}, {4, " 88888888 Lns"}};
    for (const auto& text : texts) {
        const QLabel* label = m_labels[size_t(text.Panel)];
        // Frame and margin stand on both sides of the text, hence twice each; four more pixels are
        // spare.
        const int frame = 2 * label->frameWidth() + 2 * label->margin();
        const int need = label->fontMetrics().horizontalAdvance(QLatin1String(text.Longest)) + frame + 4;
        // Panels are only ever widened: with a need of 104 a width of 90 becomes 104 and one of
        // 120 stays. The result is a changed copy, which takes effect only when it is passed to
        // SetPanelWidths.
        widths[size_t(text.Panel)] = std::max(widths[size_t(text.Panel)], need);
    }
    return widths;
}

int TOvStatusBar::PanelLeft(int panel) const
{
    if (panel <= 0 || panel >= StatusPanelCount)
        return 0;
    const TStatusPanelEdges edges = Edges();
    // The edges do not include panel 0, whose width is added below. Panel 5 starts at m_widths[0]
    // + edges[4]; panel 12 has no edge of its own here and starts where panel 11, from edges[10],
    // ends.
    int left = panel == 1 ? edges[0] : panel <= 11 ? edges[size_t(panel - 1)] : edges[10] + m_widths[11];
    return m_widths[0] + left;
}

void TOvStatusBar::Layout()
{
    m_area->setGeometry(rect());
    for (int panel = 0; panel < StatusPanelCount; ++panel) {
        const QRect box(PanelLeft(panel), 1, std::max(0, m_widths[size_t(panel)]), kButtonHeight);
        const bool wide = panel == 12;
        // The last panel ignores its stored width and takes all the room up to the bar's right
        // edge, which is why a resize needs a new Layout. In a bar 800 wide, with its left at 650,
        // it gets 150.
        const QRect area = wide ? QRect(box.left(), 1, std::max(0, width() - box.left()), kButtonHeight) : box;
        if (QLabel* label = m_labels[size_t(panel)])
            label->setGeometry(area);
        if (QToolButton* button = m_buttons[size_t(panel)])
            button->setGeometry(area);
    }
    // Only a hidden ring is moved; one that is showing stays where ShowProgress put it.
    if (m_progress && m_progress->isHidden())
        m_progress->move(PanelLeft(6) + m_widths[6] / 2 - 40, 0);
}

void TOvStatusBar::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    Layout();
}

QToolButton* TOvStatusBar::Button(int panel) const
{
    // Null stands for a number out of range as well as for a panel without a button, and the
    // button setters rely on it to ignore both.
    return panel >= 0 && panel < StatusPanelCount ? m_buttons[size_t(panel)] : nullptr;
}

QLabel* TOvStatusBar::Label(int panel) const
{
    return panel >= 0 && panel < StatusPanelCount ? m_labels[size_t(panel)] : nullptr;
}

int TOvStatusBar::PanelOfButton(const QObject* button) const
{
    for (int panel = 0; panel < StatusPanelCount; ++panel)
        if (m_buttons[size_t(panel)] == button)
            return panel;
    // The answer -1 tells eventFilter that the watched object is none of the buttons.
    return -1;
}

// --- IStatusBar -------------------------------------------------------------

QString TOvStatusBar::PanelText(int panel) const
{
    return panel >= 0 && panel < StatusPanelCount ? m_texts[size_t(panel)] : QString();
}

void TOvStatusBar::SetPanelText(int panel, const QString& text)
{
    if (panel < 0 || panel >= StatusPanelCount)
        return;
    // The text is kept even for a panel without a label, so PanelText returns what was set there.
    m_texts[size_t(panel)] = text;
    if (QLabel* label = m_labels[size_t(panel)])
        label->setText(text);
}

void TOvStatusBar::SetPanelHint(int panel, const QString& hint)
{
    if (panel >= 0 && panel < StatusPanelCount)
        m_hints[size_t(panel)] = hint;
}

QString TOvStatusBar::PanelHint(int panel) const
{
    return panel >= 0 && panel < StatusPanelCount ? m_hints[size_t(panel)] : QString();
}

int TOvStatusBar::PanelWidth(int panel) const
{
    return panel >= 0 && panel < StatusPanelCount ? m_widths[size_t(panel)] : 0;
}

void TOvStatusBar::SetPanelWidth(int panel, int width)
{
    if (panel < 0 || panel >= StatusPanelCount)
        return;
    // A negative width counts as 0. The panels to the right start from this width, so all of them
    // are placed again.
    m_widths[size_t(panel)] = std::max(0, width);
    Layout();
}

bool TOvStatusBar::HasButton(int panel) const
{
    return Button(panel) != nullptr;
}

void TOvStatusBar::SetButtonTextColor(int panel, const QColor& colour)
{
    QToolButton* button = Button(panel);
    if (!button)
        return;
    // The colour is remembered because ApplyButtonPalette builds the palette anew each time. An
    // invalid colour brings back the text colour of the parent.
    m_colours[size_t(panel)] = colour;
    ApplyButtonPalette(panel);
}

void TOvStatusBar::ApplyButtonPalette(int panel)
{
    QToolButton* button = Button(panel);
    if (!button)
        return;
    const size_t i = size_t(panel);
    // Starting from the parent's palette and not the button's own drops whatever an earlier look
    // has set.
    QPalette palette = button->parentWidget()->palette();
    if (m_colours[i].isValid())
        palette.setColor(QPalette::ButtonText, m_colours[i]);
    // A painted button's background shades from its default colour down to
    // its face. The style draws the hover and press panels from the button
    // colour alone, which a gradient brush does not have (they came out
    // black): that stays the solid face.
    if (m_painted[i] && m_faces[i].isValid()) {
        palette.setColor(QPalette::Button, m_faces[i]);
        if (m_defaultColours[i].isValid()) {
            // In object mode the points are fractions of the filled shape, so 0 to 1 runs from the
            // button's top to its bottom at any height.
            QLinearGradient shade(0, 0, 0, 1);
            shade.setCoordinateMode(QGradient::ObjectMode);
            shade.setColorAt(0, m_defaultColours[i]);
            shade.setColorAt(1, m_faces[i]);
            palette.setBrush(QPalette::Window, QBrush(shade));
        } else {
            palette.setColor(QPalette::Window, m_faces[i]);
        }
    }
    // The automatic fill takes the brush of the background role. With Window as that role the
    // gradient lies behind the button, while the style goes on drawing from the solid Button
    // colour.
    button->setBackgroundRole(QPalette::Window);
    button->setAutoFillBackground(m_painted[i] && m_faces[i].isValid());
    button->setPalette(palette);
}

void TOvStatusBar::SetButtonLook(int panel, const QColor& face, const QColor& defaultColour, bool painted)
{
    if (!Button(panel))
        return;
    const size_t i = size_t(panel);
    // The three values are stored first because ApplyButtonPalette reads them from the arrays. A
    // painted button whose face is invalid gets no fill.
    m_faces[i] = face;
    m_defaultColours[i] = defaultColour;
    m_painted[i] = painted;
    ApplyButtonPalette(panel);
    Button(panel)->update();
}

bool TOvStatusBar::ButtonPainted(int panel) const
{
    return HasButton(panel) && m_painted[size_t(panel)];
}

QColor TOvStatusBar::ButtonFace(int panel) const
{
    return HasButton(panel) ? m_faces[size_t(panel)] : QColor();
}

void TOvStatusBar::SetPaintStyle(int style)
{
    m_paintStyle = style;
    ApplyStatusBarStyle(this, TStatusBarPaintStyle(style));
}

QColor TOvStatusBar::ButtonTextColor(int panel) const
{
    return HasButton(panel) ? m_colours[size_t(panel)] : QColor();
}

void TOvStatusBar::SetButtonCaption(int panel, const QString& caption)
{
    if (QToolButton* button = Button(panel)) {
        // The caption goes in before the style is fitted, which reads the button's present text
        // and icon.
        button->setText(caption);
        FitStatusButtonStyle(*button);
    }
}

QString TOvStatusBar::ButtonCaption(int panel) const
{
    QToolButton* button = Button(panel);
    return button ? button->text() : QString();
}

void TOvStatusBar::SetButtonVisible(int panel, bool visible)
{
    if (QToolButton* button = Button(panel))
        button->setVisible(visible);
}

bool TOvStatusBar::ButtonVisible(int panel) const
{
    QToolButton* button = Button(panel);
    // isHidden tells whether the button itself was hidden, so the answer does not change while the
    // bar or its window is not on screen.
    return button && !button->isHidden();
}

void TOvStatusBar::SetButtonGlyph(int panel, const QPixmap& glyph)
{
    if (QToolButton* button = Button(panel)) {
        // A null pixmap takes the glyph away, and a button with a caption falls back to its text
        // alone.
        button->setIcon(glyph.isNull() ? QIcon() : QIcon(glyph));
        FitStatusButtonStyle(*button);
    }
}

void TOvStatusBar::SetButtonCancelsWork(int panel, bool cancels)
{
    TInputTurn::SetCancelsWork(Button(panel), cancels);
}

void TOvStatusBar::RepaintNow()
{
    // repaint draws before it returns, so a change shows even during work that keeps the event
    // loop from running; update in Invalidate waits for that loop.
    repaint();
}

void TOvStatusBar::Invalidate()
{
    update();
}

TCircularProgress* TOvStatusBar::CircularProgress()
{
    // The ring is made on first use and belongs to the bar as its child.
    if (!m_progress) {
        m_progress = new TCircularProgress(this);
        m_progress->move(PanelLeft(6) + m_widths[6] / 2 - 40, 0);
    }
    return m_progress;
}

void TOvStatusBar::SetProgressPosition(int position)
{
    CircularProgress()->SetPosition(position);
}

void TOvStatusBar::ShowProgress(int left)
{
    // This call creates the ring, so m_progress can be used below. A ring that exists already
    // keeps its position.
    if (!m_progress)
        SetProgressPosition(0);
    m_progress->setEnabled(true);
    m_progress->move(left, 1);
    m_progress->show();
    // The panels' area covers the whole bar, so the ring has to be above it to be seen.
    m_progress->raise();
}

void TOvStatusBar::HideProgress()
{
    if (!m_progress)
        return;
    m_progress->setEnabled(false);
    m_progress->hide();
    // Going back to 0 lets the next ShowProgress start in the busy state and not at the last
    // percentage.
    m_progress->SetPosition(0);
}

// --- Clicks -----------------------------------------------------------------

bool TOvStatusBar::ClickAllowed() const
{
    if (!m_dispatcher)
        return false;
    return m_dispatcher->Pages().CurrentPageKind() != pkNone && !m_dispatcher->MainWindow().Flags().Streaming;
}

void TOvStatusBar::ClickButton(int panel)
{
    if (!m_dispatcher)
        return;
    TOvEventHandler& d = *m_dispatcher;
    // The clipboard button works without a document.
    if (panel == spClipboard) {
        if (m_window)
            QMetaObject::invokeMethod(m_window, "ShowClipboardPanel");
        return;
    }
    // A document that loads or saves cannot be switched meanwhile.
    if (!ClickAllowed())
        return;
    switch (panel) {
    case spReadWrite:
        d.HandleEvent(nullptr, evToggleReadOnly);
        break;
    case spHighlightLevel:
        CycleHighlightLevel();
        break;
    case spSpellChecker:
        d.HandleEvent(nullptr, evToggleLiveSpelling);
        break;
    case spReload: {
        if (!ButtonVisible(spReload))
            break;
        // The caption is the button's state: it selects the event here and the hint in HoverText.
        // Code that sets it must use exactly these words, as any other caption makes the click do
        // nothing.
        const QString caption = ButtonCaption(spReload);
        if (caption == u"Resave")
            d.HandleEvent(nullptr, evResaveDocument);
        else if (caption == u"Reload")
            d.HandleEvent(nullptr, evReloadDocument);
        else if (caption == u"Cancel")
            d.HandleEvent(nullptr, evReloadQueryCancel);
        break;
    }
    case spOverwrite:
        d.HandleEvent(nullptr, evToggleOverwrite);
        break;
    case spPastePlus:
        d.HandleEvent(nullptr, evTogglePastePlus);
        d.HandleEvent(nullptr, evFocusEditor);
        break;
    default:
        break; // the auto-save button is disabled
    }
}

void TOvStatusBar::CycleHighlightLevel()
{
    if (!m_bars)
        return;
    // Minimum, Medium, Maximum, Minimum ...; with no level down, nothing.
    static const int following[] = {0, 2, 3, 1};
    // The level is used as an index and must lie within 0 to 3. Medium (2) leads to 3, Maximum (3)
    // to 1; no level (0) stays 0 and sends no event.
    const int next = following[HighlightLevelItemDown(*m_bars)];
    TWaitMessage wait(QStringLiteral("Applying Changes..."), QStringLiteral("Applying Syntax Changes,\r\nPlease Wait..."));
    // m_dispatcher is not tested here; ClickButton has done so before it calls this method.
    if (next != 0)
        m_dispatcher->HandleEvent(nullptr, evSetHighlightLevel, {.J1 = next});
}

void TOvStatusBar::OpenDropDown(int panel)
{
    if (!m_bars || !m_window)
        return;
    QMenu* menu = m_bars->Popup(panel == spPastePlus ? QStringLiteral("PASTEPopupMenu")
                                                     : QStringLiteral("CLIPBOARDPopupMenu"));
    if (!menu)
        return;
    const TStatusPanelEdges edges = Edges();
    const int x = edges[size_t(panel == spPastePlus ? 9 : 10)];
    // The popup's top is measured up from the bar's bottom edge. With the bar at 580 and 20 high,
    // that edge is 600, so the Paste+ popup opens at 552 and the clipboard popup at 527.
    const int y = geometry().top() + height() - (panel == spPastePlus ? 48 : 73);
    menu->popup(m_window->mapToGlobal(QPoint(x, y)));
}

// --- Hover ------------------------------------------------------------------

QString TOvStatusBar::HoverText(int panel) const
{
    switch (panel) {
    case spReadWrite:
        return m_dispatcher ? m_dispatcher->State().ReadOnlyStateText : QString();
    case spSpellChecker:
        return QStringLiteral("Live Spellcheck: ") + QLatin1String(OnOff(LiveSpellingActive()));
    case spReload: {
        // Captions other than these two, such as Cancel, give an empty text, which clears the
        // status text when Hover sends it.
        const QString caption = ButtonCaption(spReload);
        if (caption == u"Reload")
            return QStringLiteral("Reload File");
        if (caption == u"Resave")
            return QStringLiteral("Resave File");
        return {};
    }
    case spOverwrite:
        return QStringLiteral("Overwrite: ") +
               QLatin1String(OnOff(m_dispatcher && m_dispatcher->State().Overwrite));
    case spPastePlus:
        return QStringLiteral("Paste+: ") + QLatin1String(OnOff(MemoPrefs && MemoPrefs->SpecialPaste));
    case spClipboard:
        return QStringLiteral("Catch system cut & copy: ") +
               QLatin1String(OnOff(GeneralPrefs && GeneralPrefs->WebOutsideCLipboard));
    case spAutoSave:
        return QStringLiteral("AutoSave: ") + QLatin1String(OnOff(MemoPrefs && MemoPrefs->AutoSave));
    default:
        return {};
    }
}

void TOvStatusBar::Hover(int panel, int y)
{
    if (!m_dispatcher)
        return;
    TOvEventHandler& d = *m_dispatcher;
    // The highlight level has an event of its own, so HoverText has no case for it. Outside the
    // band every panel sends an empty text, which takes the last hint away.
    if (InHoverBand(y) && panel == spHighlightLevel)
        d.HandleViewEvent(nullptr, evHighlightLevelHint);
    else
        d.HandleViewEvent(nullptr, evSetStatusText, {.S1 = InHoverBand(y) ? HoverText(panel) : QString()});
}

bool TOvStatusBar::eventFilter(QObject* watched, QEvent* event)
{
    // The text panels let the mouse through to the bar: the bar shows their
    // hints.
    if (event->type() == QEvent::ToolTip && watched == m_area) {
        const auto* help = static_cast<QHelpEvent*>(event);
        for (int panel : kTextPanels) {
            QLabel* label = m_labels[size_t(panel)];
            // The labels are children of m_area, so their geometry and the event's position share
            // one coordinate system.
            if (label && label->geometry().contains(help->pos()) && !m_hints[size_t(panel)].isEmpty()) {
                // The rectangle passed last makes Qt take the tooltip down once the mouse leaves
                // this panel.
                QToolTip::showText(help->globalPos(), m_hints[size_t(panel)], m_area, label->geometry());
                return true;
            }
        }
        // Over a panel without a hint a tooltip still showing from another panel is removed, and
        // the event counts as handled.
        QToolTip::hideText();
        return true;
    }
    if (event->type() == QEvent::MouseMove && m_dispatcher) {
        const auto* move = static_cast<QMouseEvent*>(event);
        const QPoint at = move->position().toPoint();
        if (watched == m_area) {
            m_dispatcher->RunGuarded("TBrnMainForm", "dxMainStatusBarMouseMove", [&] {
                m_dispatcher->HandleViewEvent(nullptr, evStatusBarHover, {.J1 = at.x(), .J2 = at.y()});
            });
        } else if (const int panel = PanelOfButton(watched); panel >= 0) {
            // The y here is relative to the button, not to the bar. While a mouse button is held
            // the move goes on to the tool button, which needs it to follow whether the pointer is
            // still over it.
            m_dispatcher->RunGuarded("TBrnMainForm", "StatusButtonMouseMove", [&] { Hover(panel, at.y()); });
            // A move over a button is the button's, not the bar's: passed on,
            // it would reach the bar's own hover and clear the text again.
            if (move->buttons() == Qt::NoButton)
                return true;
        }
    }
    return QStatusBar::eventFilter(watched, event);
}

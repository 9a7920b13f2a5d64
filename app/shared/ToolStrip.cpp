/*
 * Builds the thin strip of small buttons and sends their clicks to the dispatcher. The constructor
 * makes them all through Add, which places them and ties all but one to an event id: loose buttons
 * on the left, then, after a stretch, the attach button and two framed boxes. Clicks do nothing
 * until Bind has given a dispatcher. The strip sets just the starting state of its buttons;
 * commands reach them by object name to change it.
 */
#include "app/shared/ToolStrip.h"

#include "app/dispatch/OvEventHandlerU.h"
#include "app/shared/MainImages.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

using enum TEventId;

// A rounded white frame behind a group of buttons.
class TToolStrip::TPaintBox : public QWidget
{
public:
    // The side margins equal the corner radius in paintEvent, which keeps the buttons off the
    // curves. Three 14-pixel buttons need 3 + 42 + 2 + 3 = 50 pixels.
    TPaintBox(TToolStrip& strip, const char* name) : QWidget(&strip), m_strip(strip)
    {
        setObjectName(QString::fromLatin1(name));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(3, 0, 3, 0);
        row->setSpacing(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(m_strip.FrameColor());
        painter.setBrush(Qt::white);
        // The half-pixel inset centres the one-pixel outline on whole pixels; on the full
        // rectangle its outer half would be cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }

private:
    TToolStrip& m_strip;
};

TToolStrip::TToolStrip(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("SeparatorPanel"));
    setFixedHeight(15);
    // The row has to exist before the first Add, which puts loose buttons into layout().
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(2);

    using namespace MainImage;
    // An explicitly hidden button stays hidden when the strip is shown and needs a show() of its
    // own.
    Add("ColSelBtn", "Set Column Selection", ColumnSelection, false, evSetColumnSelection, nullptr)->hide();
    QToolButton* colSel =
        Add("ColSelCB", "Toggle Continuous Column Selection", ColumnSelection, false, evToggleContinuousColumnSelection, nullptr);
    colSel->setCheckable(true);
    colSel->hide();
    Add("HTMLViewBtn", "Open HTML/XML in default browser", HtmlView, false, evOpenInBrowser, nullptr)->hide();
    Add("cxParseXMLBtn", "Parse Document in XML tree", ParseXml, false, evToggleXMLPanel, nullptr)->hide();
    QToolButton* wrap = Add("cxWrapAtRightMarginBtn", "Wrap at Right Margin when Word Wrap is on", WrapAtMargin, false,
                            evToggleWrapAtRightMargin, nullptr);
    wrap->setCheckable(true);
    wrap->hide();
    row->addStretch(1);

    auto* nav = new TPaintBox(*this, "PaintBox1");
    auto* macros = new TPaintBox(*this, "MacroPaintBox");
    m_boxes = {nav, macros};
    // A one-button group: once pressed it stays down until a command
    // releases it.
    QToolButton* attach = Add("AttachSplitDocBtn", "Save Split Document with Main Document", AttachSplit, true,
                              TEventId::evUnused105, nullptr);
    attach->setCheckable(true);
    // A click toggles a checkable button before clicked is emitted, so a press while it is down
    // has already released it, and this puts it down again. setChecked(false) from code emits no
    // clicked, so that release holds.
    connect(attach, &QToolButton::clicked, attach, [attach] { attach->setChecked(true); });
    attach->hide();
    row->addWidget(attach);
    Add("UndoNavBtn", "Navigate Backwards to Previous Caret Position", NavigateBack, true, evNavigateBack, nav)
        ->setEnabled(false);
    Add("CenterNavBtn", "Center on Caret Position", NavigateCenter, true, evCenterOnCaret, nav)->setEnabled(false);
    Add("RedoNavBtn", "Navigate Forwards to Previous Caret Position", NavigateForward, true, evNavigateForward, nav)
        ->setEnabled(false);
    row->addWidget(nav);
    Add("MacroRecordBtn", "Start Macro Recording", MacroRecord, true, evMacroRecord, macros);
    Add("MacroStopBtn", "Stop Macro Recording", MacroStop, true, evMacroStop, macros)->setEnabled(false);
    Add("MacroPlayBtn", "Playback Macro Recording", MacroPlay, true, evMacroPlay, macros)->setEnabled(false);
    Add("MacroLoadBtn", "Load Macro Recording", MacroLoad, true, evMacroLoad, macros);
    row->addWidget(macros);
    hide();
}

// A button with a box goes into the box's row, and one with neither box nor right goes into the
// strip's. With right but no box it is left unplaced for the caller, as the attach button is. The
// name serves both as lookup key and, with "Click" added, as the method name given to RunGuarded.
QToolButton* TToolStrip::Add(const char* name, const char* hint, int image, bool right, TEventId id, QWidget* box)
{
    auto* button = new QToolButton(box ? box : this);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(QString::fromLatin1(hint));
    button->setIcon(MainIcon(image));
    button->setIconSize(QSize(12, 12));
    button->setFixedSize(14, 13);
    button->setAutoRaise(true);
    // A click leaves the keyboard focus where it was, for instance in the editor.
    button->setFocusPolicy(Qt::NoFocus);
    if (box)
        box->layout()->addWidget(button);
    else if (!right)
        static_cast<QHBoxLayout*>(layout())->addWidget(button);
    // This id stands for "no event": the button gets no connection here.
    if (id != TEventId::evUnused105) {
        const QString method = QString::fromLatin1(name) + QStringLiteral("Click");
        // The dispatcher is read at the time of the click, so Bind may come after the buttons are
        // made. The QPointer turns null if the dispatcher is destroyed, and the click is then
        // ignored.
        connect(button, &QToolButton::clicked, this, [this, id, button, method] {
            if (!m_dispatcher)
                return;
            m_dispatcher->RunGuarded("TBrnMainForm", method.toLatin1().constData(), [&] {
                // The XML panel goes through the view events with I1 set to 1, and the browser
                // event passes the button as sender; the others pass no sender.
                if (id == TEventId::evToggleXMLPanel)
                    m_dispatcher->HandleViewEvent(nullptr, id, {.I1 = 1});
                else if (id == TEventId::evOpenInBrowser)
                    m_dispatcher->HandleEvent(button, id);
                else
                    m_dispatcher->HandleEvent(nullptr, id);
            });
        });
    }
    return button;
}

void TToolStrip::Bind(TOvEventHandler* dispatcher)
{
    m_dispatcher = dispatcher;
}

QToolButton* TToolStrip::Button(const QString& name) const
{
    return findChild<QToolButton*>(name);
}

QList<QToolButton*> TToolStrip::Buttons() const
{
    // The search is recursive, so it also finds hidden buttons and those inside the boxes.
    return findChildren<QToolButton*>();
}

void TToolStrip::SetFrameColor(const QColor& colour)
{
    m_frameColour = colour;
    // The boxes keep no copy of the colour but read it while painting, so a repaint is enough.
    for (QWidget* box : m_boxes)
        box->update();
}

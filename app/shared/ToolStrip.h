#pragma once

#include "core/dispatch/EventIds.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>

class QToolButton;
class TOvEventHandler;

// The strip under the bars with the macro and caret-history buttons and the
// buttons that the view commands show for some documents.
class TToolStrip : public QFrame
{
    Q_OBJECT

public:
    explicit TToolStrip(QWidget* parent = nullptr);
    void Bind(TOvEventHandler* dispatcher);
    // The buttons, by their names (MacroRecordBtn, UndoNavBtn, ...).
    QToolButton* Button(const QString& name) const;
    QList<QToolButton*> Buttons() const;
    // The colour of the two rounded frames (the theme's frame colour).
    void SetFrameColor(const QColor& colour);
    QColor FrameColor() const { return m_frameColour; }

private:
    class TPaintBox;
    QToolButton* Add(const char* name, const char* hint, int image, bool right, TEventId id, QWidget* box);

    QPointer<TOvEventHandler> m_dispatcher;
    QColor m_frameColour = QColor(0xC0, 0xC0, 0xC0);
    QList<QWidget*> m_boxes;
};

#pragma once

// A colour picker button: it shows the chosen colour as a swatch and offers,
// in its drop-down, a palette, an optional default choice ("Default" or
// "None", each with the value it stands for) and "More Colors..." through the
// colour dialog of the dialogs service.
//
// The picker keeps the colour value exactly as it was set or chosen, system
// colours ($FF0000xx) and "none" ($1FFFFFFF) included, so a value that is
// loaded and stored again comes back unchanged; only painting resolves it.
//
//   TColorPicker picker;
//   picker.SetDefaultChoice(QStringLiteral("Default"), clBtnFace);
//   picker.SetColor(storedValue);                 // no signal
//   connect(&picker, &TColorPicker::ColorChanged, ...); // the user's choice
//   storedValue = picker.Color();

#include "platform/ui/ColorValues.h"

#include <QToolButton>

#include <optional>

class QMenu;

class TColorPicker : public QToolButton
{
    Q_OBJECT

public:
    explicit TColorPicker(QWidget* parent = nullptr);

    TColor Color() const { return m_color; }
    // Sets the shown value; emits nothing.
    void SetColor(TColor color);

    // The default choice of the drop-down: its caption and the value it
    // gives. An empty caption removes the choice.
    void SetDefaultChoice(const QString& caption, TColor value);
    QString DefaultCaption() const { return m_defaultCaption; }
    TColor DefaultValue() const { return m_defaultValue; }

    // A number the owner sorts its pickers by (the default value by tag).
    int Tag = 0;

    // The palette of the drop-down, in order.
    static const QList<TColor>& PaletteColors();

    // What the drop-down's entries do, as if the user chose them: the value
    // is taken and the signals follow.
    void ChooseColor(TColor color);
    void ChooseDefault();
    // "More Colors...": the colour dialog, started at the current colour;
    // a cancel changes nothing.
    void ChooseMoreColors();

    // The drop-down, made on first use.
    QMenu* DropDown();

signals:
    // Every choice by the user, after the value was taken.
    void ColorChanged(TColor color);
    // The default choice, before ColorChanged.
    void DefaultSelected();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void BuildMenu();

    TColor m_color = clNone;
    QString m_defaultCaption;
    TColor m_defaultValue = clNone;
    QMenu* m_menu = nullptr;
};

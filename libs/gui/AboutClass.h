#pragma once

// The about box, and the painted rounded frame it shares with the bullet
// characters dialog.

#include <QColor>
#include <QDialog>

class QLabel;

// Paints a rounded rectangle over its whole area (corner 6), filled with the
// button face colour and outlined in the given colour.
class TRoundedPaintBox : public QWidget
{
public:
    TRoundedPaintBox(const QColor& outline, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_outline;
};

class TAboutForm : public QDialog
{
public:
    // version: "a.b.c.d"; the running build's when empty.
    explicit TAboutForm(const QString& version = QString(), QWidget* parent = nullptr);

    QLabel* VersionLabel() const { return m_version; }
    static QString BuildText(const QString& version);

private:
    QLabel* m_version;
};

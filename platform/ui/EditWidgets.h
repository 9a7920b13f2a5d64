#pragma once

// Small widgets that dialogs share: a font family box with its coupled size
// box, a four-toggle font-style selector with a picture of the combined
// style, a button with a separate arrow part, and a grey frame with rounded
// corners drawn around a group of fields.

#include <QComboBox>
#include <QFontComboBox>
#include <QPushButton>
#include <QWidget>

class QToolButton;
class QLabel;

// The family the editor draws text of a family in. Settings written elsewhere
// name families such as "Courier New" that are not installed here, and the
// font matcher's fallback for them is often a proportional or thin face in
// which underscores vanish. A missing family is drawn in Liberation Mono,
// which has the metrics of Courier New, or else in the system's monospace
// font; an installed family is its own.
QString EditorFontFamily(const QString& family);

// The sizes offered follow the family chosen in the coupled font box; any
// size can still be typed. A click into either box selects its whole text,
// so typing replaces it.
class TFontSizeBox : public QComboBox
{
    Q_OBJECT

public:
    explicit TFontSizeBox(QWidget* parent = nullptr);

    // The typed or chosen size, 0 when the text is not a positive number.
    int Size() const;
    void SetSize(int size);
    // Refills the list with the sizes of the family, keeping the text.
    void FillSizes(const QString& family);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class TFontBox : public QFontComboBox
{
    Q_OBJECT

public:
    explicit TFontBox(QWidget* parent = nullptr);

    // The size box that follows this box's family.
    void Couple(TFontSizeBox* sizeBox);
    // The family name as shown (a family that is not installed is kept as text).
    QString FontName() const { return currentText(); }
    void SetFontName(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFontSizeBox* m_sizeBox = nullptr;
};

// Four toggles, "Bold", "Italic", "Underline" and "Alt Font", each with its
// picture, and a picture of the style they make together.
class TFontStyleSelector : public QWidget
{
    Q_OBJECT

public:
    explicit TFontStyleSelector(QWidget* parent = nullptr);

    // The four pictures in the toggles' order.
    void SetPictures(const QList<QPixmap>& pictures);
    // Sets the toggles; emits nothing.
    void SetStyle(bool bold, bool italic, bool underline, bool altFont);
    bool IsSet(int tool) const;
    // The picture of the combined style: the pictures of the set toggles,
    // side by side, over a blank of the same size for the others.
    QPixmap CombinedPicture() const;

    // What a click on toggle n does (n 0-3); the toggle flips first.
    void SelectTool(int tool);

    QToolButton* Tool(int tool) const { return m_tools[tool]; }
    QLabel* Picture() const { return m_picture; }

signals:
    void ToolSelected(int tool);

private:
    void RefreshPicture();

    QToolButton* m_tools[4] = {};
    QLabel* m_picture = nullptr;
    QList<QPixmap> m_pictures;
};

// A button with an arrow part on its right: a click on the main part is the
// button's clicked(); a click on the arrow part gives ArrowClicked() instead.
// Checkable buttons are checked by either part.
class TSplitButton : public QPushButton
{
    Q_OBJECT

public:
    explicit TSplitButton(const QString& text = QString(), QWidget* parent = nullptr);

    static constexpr int ArrowWidth = 14;
    bool InArrow(const QPoint& point) const;

signals:
    void ArrowClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_arrowPressed = false;
};

// A frame drawn in grey ($808080) with rounded corners, behind its children.
class TRoundedFrame : public QWidget
{
    Q_OBJECT

public:
    explicit TRoundedFrame(QWidget* parent = nullptr);
    int Radius = 6;

protected:
    void paintEvent(QPaintEvent* event) override;
};

#pragma once

#include "platform/ui/ColorValues.h"

#include <QColor>
#include <QDateTime>
#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QString>

#include <vector>

class QLabel;
class QPainter;
class QRect;
class QToolButton;
class TCheckboxItemContainer;

// What an entry of the clipboard history holds.
enum TClipItemKind : int
{
    ckText = 0,
    ckPicture = 1,
};

// The colour of each row of a vertical gradient from `from` (top) to `to`
// over `height` rows, as RGB values. The step per channel is kept in long
// double and each row rounds its offset up, so the rows are the same on
// every machine; a channel wraps at 256.
std::vector<QRgb> GradientRows(TColor from, TColor to, int height);

// Draws the gradient over rect, one horizontal line per row.
void DrawGradient(QPainter& painter, const QRect& rect, TColor from, TColor to);

// One entry of the clipboard history: a copied text or picture and when it
// was copied, 45 pixels high, with a button that hands the content back.
class TbrnClipboardItem : public QFrame
{
    Q_OBJECT

public:
    // Made by TCheckboxItemContainer::AddItem only, parented to its list.
    TbrnClipboardItem(TCheckboxItemContainer& owner, QWidget* parent, TClipItemKind kind,
                      const QString& text, const QImage& picture, const QIcon& glyph,
                      const QDateTime& now);
    ~TbrnClipboardItem() override;

    // The narrowest an entry may be with none of its parts on another.
    static int MinimumWidth();

    TClipItemKind Kind() const { return m_kind; }
    // The entry added before this one, or none.
    TbrnClipboardItem* Next = nullptr;

    // A text entry: the copied text. A picture entry: "Date:  " + date + CR LF
    // + "Time:  " + time.
    const QString& Text() const { return m_text; }
    // The caption of a text entry's label: the copied text, in Unicode.
    QString ClipText() const;
    // A picture entry's full picture (none for a text entry).
    const QImage& Picture() const { return m_picture; }
    // A picture entry's 40 x 40 thumbnail (none for a text entry).
    const QImage& Bitmap() const { return m_bitmap; }
    void SetBitmap(const QImage& bitmap);
    // The text has more than two line feeds: the "..." marker shows.
    bool MultiLine() const { return m_multiLine; }

    const QDateTime& TimeStamp() const { return m_timeStamp; }
    // Sets the time label, and for a picture entry the date label and Text.
    void SetTimeStamp(const QDateTime& value);

    TColor FromColor = MakeColor(15793151);
    TColor ToColor = clWhite;
    TColor BorderColor = clSilver;
    TColor SelBorderColor = MakeColor(255);

    // The child controls, for the panel's owner and the tests.
    QWidget* ItemPaintBox = nullptr;
    QLabel* DateLabel = nullptr; // picture entries only
    QLabel* TimeLabel = nullptr;
    QLabel* TextLabel = nullptr; // text entries only
    QFrame* TimePanel = nullptr; // text entries only
    QLabel* EllipsisPanel = nullptr; // text entries with more than two line feeds
    QLabel* ThumbImage = nullptr; // picture entries only
    QToolButton* Button = nullptr;

    // The button's work: hands the text, or the picture under the desktop's
    // update lock, to the list's OnHintPress. The lock is released whatever
    // the handler does; its exceptions go on to the caller.
    void Press();
    // Selects this entry in its list and repaints the list.
    void ItemClick();
    // Places the children for the entry's width: the button and the time
    // labels keep their distance from the right edge, a text label stretches.
    void Relayout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void PlaceTimeLabels();
    void PaintBox(QWidget* box);

    TCheckboxItemContainer& m_owner;
    TClipItemKind m_kind;
    QString m_text;
    QImage m_picture;
    QImage m_bitmap;
    QDateTime m_timeStamp;
    bool m_multiLine = false;
    int m_textRight = 0; // the text label's distance from the right edge
    int m_builtWidth = -1; // the width the children were placed for
};

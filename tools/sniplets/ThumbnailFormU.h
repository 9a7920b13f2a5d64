#pragma once

#include <QImage>
#include <QList>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QScrollArea;

// Shrinks source into a size x size square (24-bit), each side scaled on its
// own: every destination pixel averages its block of source pixels, then the
// inside is sharpened. A source no larger than size either way is copied
// unchanged, in its own size.
void MakeThumbnail(const QImage& source, QImage& dest, int size);

// The thumbnail window: every capture as a 50 x 50 picture, in rows, in a
// scroll area; a double click opens the capture in a full view.
class TThumbnailForm : public QWidget
{
    Q_OBJECT

public:
    explicit TThumbnailForm(QWidget* parent = nullptr);
    ~TThumbnailForm() override;

    // Rebuilds the thumbnails from the captures, in order; the first failure
    // stops the filling, the thumbnails made so far stay.
    void Fill(const QList<QImage>& captures);
    // A new thumbnail for capture index at the next place; returns it.
    QLabel* AddThumb(int index);
    void FreeThumbs();

    // The thumbnails made, in order.
    const std::vector<QLabel*>& Thumbs() const { return m_thumbs; }
    QScrollArea* ImageScrollBox = nullptr;
    int NextTop = 10;
    int NextLeft = 10;
    int ThumbCount() const { return int(m_thumbs.size()); }
    // A thumbnail was double-clicked: the capture's index.
    std::function<void(int index)> OnOpen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_area = nullptr;
    std::vector<QLabel*> m_thumbs;
};

// One capture in its own size on a lime ground, in a window of its own that
// stays within the screen and scrolls what does not fit; Esc closes it, and
// the window goes when it closes.
class TFullViewImage : public QWidget
{
    Q_OBJECT

public:
    TFullViewImage();
    void ShowPicture(const QImage& picture);
    QLabel* Image1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FitToScreen();
};

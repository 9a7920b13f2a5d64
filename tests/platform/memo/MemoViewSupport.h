/*
 * Shows a memo of known line height, margin and colours, turns columns and lines into viewport
 * pixels, sends it keys and clicks and reads back what it painted. SetUp has to run before X is
 * used, because it measures the character width; a fixture that overrides SetUp calls this one
 * first. One that changes the margin needs its own column arithmetic, since X adds kMargin.
 */
#pragma once
// A memo widget on the offscreen platform with a fixed font and geometry, so
// that pixel positions can be computed from the character width.

#include "MemoTestSupport.h"

#include "platform/memo/PlusMemo.h"
#include "platform/ui/Colors.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QTest>

class MemoViewTest : public ::testing::Test
{
protected:
    static constexpr int kLineHeight = 16;
    static constexpr int kMargin = 4;

    void SetUp() override
    {
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(12);
        memo.SetFont(font);
        memo.SetAltFont(font);
        memo.SetLineHeight(kLineHeight);
        memo.SetLeftMargin(kMargin);
        memo.SetColor(clWhite);
        memo.SetFontColor(clBlack);
        memo.SetSelBackColor(clLime);
        memo.SetSelTextColor(clBlack);
        memo.SetOptions(pmoAutoScrollBars);
        memo.resize(400, 20 * kLineHeight);
        memo.show();
        QApplication::setActiveWindow(&memo);
        memo.setFocus();
        // Delivers the pending show and focus events before a test sends input.
        QApplication::processEvents();
        charWidth = QFontMetricsF(font).horizontalAdvance(u'x');
    }

    QImage Render()
    {
        // RGB32 carries no alpha, so pixels compare equal to opaque colours.
        return memo.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The x of a character column on an unwrapped, unscrolled line.
    int X(int col) const { return kMargin + int(std::lround(col * charWidth)); }
    static int Y(int line) { return line * kLineHeight; }

    void Keys(const QString& text) { QTest::keyClicks(&memo, text); }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(&memo, key, modifiers); }
    void Click(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(memo.viewport(), Qt::LeftButton, modifiers, at);
    }

    TPlusMemoU memo;
    qreal charWidth = 7;
};

// "line 0", "line 1", ... joined by CR LF.
inline QString NumberedLines(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    return lines.join(u"\r\n");
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in QColor's namespace, the
// global one.
inline void PrintTo(const QColor& color, std::ostream* os)
{
    *os << color.name().toStdString();
}

inline QColor Pixel(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

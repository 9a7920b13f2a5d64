/*
 * Paints small pictures for buttons: an image from a list on a fuchsia or transparent ground, and
 * "Ab" samples of font styles. The samples are cached under a name built from their flags.
 */
#include "platform/ui/ImageRoutines.h"

#include <QFont>
#include <QHash>
#include <QPainter>

QImage DrawImageToBitmap(const QList<QPixmap>& images, QSize size, int index)
{
    // This format has no alpha, so the fill colour remains wherever the image is transparent or
    // does not reach.
    QImage bitmap(size, QImage::Format_RGB888);
    bitmap.fill(QColor::fromRgb(GlyphTransparentColor));
    if (index >= 0 && index < images.size()) {
        QPainter painter(&bitmap);
        painter.drawPixmap(0, 0, images[index]);
    }
    return bitmap;
}

QPixmap DrawImageToGlyph(const QList<QPixmap>& images, QSize size, int index)
{
    if (index < 0 || index >= images.size())
        return {};
    QPixmap glyph(size);
    // A new pixmap's pixels are undefined until filled.
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.drawPixmap(0, 0, images[index]);
    return glyph;
}

QString FontStyleBitmapName(bool bold, bool italic, bool underline, bool highlight, bool altFont)
{
    QStringList parts{altFont ? QStringLiteral("ALT") : QStringLiteral("FS")};
    if (bold)
        parts << QStringLiteral("BOLD");
    if (italic)
        parts << QStringLiteral("ITALIC");
    if (underline)
        parts << QStringLiteral("UNDERLINE");
    if (highlight)
        parts << QStringLiteral("HIL");
    // Bold and highlight give "FS_BOLD_HIL", or "ALT_BOLD_HIL" with the alternate font.
    if (parts.size() == 1 && !altFont)
        parts << QStringLiteral("NORMAL");
    return parts.join(u'_');
}

QPixmap LoadFontStyleBitmap(bool bold, bool italic, bool underline, bool highlight, bool altFont)
{
    // Five flags make at most 32 entries, so nothing is evicted.
    static QHash<QString, QPixmap> cache;
    const QString name = FontStyleBitmapName(bold, italic, underline, highlight, altFont);
    if (const auto found = cache.constFind(name); found != cache.constEnd())
        return *found;

    QPixmap picture(24, 16);
    picture.fill(highlight ? QColor(Qt::yellow) : QColor(Qt::transparent));
    QPainter painter(&picture);
    QFont font(altFont ? QStringLiteral("Serif") : QStringLiteral("Sans Serif"));
    font.setStyleHint(altFont ? QFont::Serif : QFont::SansSerif);
    // Sized in pixels, not points, so the screen's DPI cannot make the text outgrow the 16-pixel
    // height.
    font.setPixelSize(13);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Ab"));
    // Painting ends before the implicitly shared pixmap is copied into the cache.
    painter.end();
    cache.insert(name, picture);
    return picture;
}

/*
 * Draws the program's small icons at run time from text glyphs, so no image files are loaded here.
 * Two constant tables pair an image index with a glyph and a colour, and PaintList turns such a
 * table into a list of pixmaps addressed by that index. Both lists are painted once, on first use,
 * and then shared by reference; MainIcon wraps an entry of the first one. SyntaxIcon keeps its own
 * table and cache, looked up by position. Pixmaps need a running QGuiApplication, so none of these
 * functions may be called before it exists.
 */
#include "app/mainwindow/MainImages.h"

#include <QFont>
#include <QPainter>
#include <QString>

#include <array>

namespace {

constexpr int kSize = 16;

struct TGlyph
{
    // Place in the painted list. PaintList writes there without a check, so it must lie between 0
    // and the count passed in, exclusive.
    int Index;
    const char16_t* Text; // drawn centred
    // Laid out as 0xAARRGGBB; the leading FF makes the glyph opaque.
    QRgb Colour;
};

// Symbols the shipped fonts have; a letter or two where none fits.
constexpr TGlyph kMainGlyphs[] = {
    {MainImage::New, u"\u2605", 0xFF2E7D32},         {MainImage::NewAnsi, u"A", 0xFF2E7D32},
    {MainImage::NewUnicode, u"U", 0xFF2E7D32},      {MainImage::Open, u"\u25A4", 0xFFB8860B},
    {MainImage::Save, u"\u25BC", 0xFF1565C0},       {MainImage::SaveAll, u"\u25BC\u25BC", 0xFF1565C0},
    {MainImage::Search, u"\u2315", 0xFF37474F},     {MainImage::Print, u"\u2399", 0xFF37474F},
    {MainImage::Mail, u"\u2709", 0xFF6A1B9A},       {MainImage::LineNumbers, u"#", 0xFF37474F},
    {MainImage::Spell, u"\u2713", 0xFFC62828},      {MainImage::Ruler, u"\u2505", 0xFF5D4037},
    {MainImage::Wrap, u"\u21B5", 0xFF00695C},       {MainImage::Undo, u"\u21B6", 0xFF1565C0},
    {MainImage::Redo, u"\u21B7", 0xFF1565C0},       {MainImage::IndentLeft, u"\u21E4", 0xFF37474F},
    {MainImage::IndentRight, u"\u21E5", 0xFF37474F}, {MainImage::SplitHorizontal, u"\u2550", 0xFF455A64},
    {MainImage::SplitVertical, u"\u2551", 0xFF455A64}, {MainImage::Bullets, u"\u2022", 0xFF37474F},
    {MainImage::Marker, u"\u270E", 0xFFF9A825},     {MainImage::Syntax, u"{}", 0xFF6A1B9A},
    {MainImage::Parse, u"P", 0xFF00695C},           {MainImage::ParseProject, u"PP", 0xFF00695C},
    {MainImage::GrabSelection, u"\u2B1A", 0xFF455A64}, {MainImage::Cancel, u"\u2716", 0xFFC62828},
    {MainImage::Projects, u"\u2630", 0xFFB8860B},   {MainImage::KeyLookup, u"\u2328", 0xFF37474F},
    {MainImage::Font, u"F", 0xFF1565C0},            {MainImage::Run, u">_", 0xFF37474F},
    {MainImage::AddFile, u"+", 0xFF2E7D32},         {MainImage::RemoveFile, u"\u2212", 0xFFC62828},
    {MainImage::Cut, u"\u2702", 0xFF37474F},        {MainImage::Copy, u"\u2398", 0xFF37474F},
    {MainImage::Paste, u"\u2399", 0xFF6D4C41},      {MainImage::Close, u"\u2715", 0xFF37474F},
    {MainImage::Exit, u"\u23FB", 0xFFC62828},       {MainImage::Export, u"\u21EA", 0xFF00695C},
    {MainImage::Bookmarks, u"\u2691", 0xFF1565C0},  {MainImage::Clipboard, u"\u2398", 0xFF6D4C41},
    {MainImage::Snapshot, u"\u25A3", 0xFF455A64},   {MainImage::ParseXml, u"<>", 0xFF00695C},
    {MainImage::Extensions, u"\u2756", 0xFF6A1B9A}, {MainImage::Preferences, u"\u2699", 0xFF455A64},
    {MainImage::Help, u"?", 0xFF1565C0},            {MainImage::LevelMinimum, u"H", 0xFF9E9E9E},
    {MainImage::MacroRecord, u"\u25CF", 0xFFC62828}, {MainImage::MacroStop, u"\u25A0", 0xFF37474F},
    {MainImage::MacroPlay, u"\u25B6", 0xFF2E7D32},  {MainImage::MacroLoad, u"\u25A4", 0xFFB8860B},
    {MainImage::NavigateBack, u"\u25C0", 0xFF1565C0}, {MainImage::NavigateCenter, u"\u25C9", 0xFF1565C0},
    {MainImage::NavigateForward, u"\u25B6", 0xFF1565C0}, {MainImage::ColumnSelection, u"\u2503", 0xFF37474F},
    {MainImage::HtmlView, u"\u25CE", 0xFF00695C},   {MainImage::AlignLeft, u"\u2261", 0xFF37474F},
    {MainImage::AlignCenter, u"\u2263", 0xFF37474F}, {MainImage::AlignRight, u"\u2261", 0xFF37474F},
    {MainImage::AttachSplit, u"\u2295", 0xFF455A64}, {MainImage::WrapAtMargin, u"\u21B2", 0xFF00695C},
    {MainImage::Tool, u"\u2692", 0xFF455A64},
    {MainImage::ScrollLock, u"\u21C5", 0xFF1565C0},  {MainImage::LineCompare, u"\u2194", 0xFF00695C},
    {MainImage::CenterSplitter, u"\u2503", 0xFF455A64}, {MainImage::MaximizeLeft, u"\u25E7", 0xFF455A64},
    {MainImage::MaximizeRight, u"\u25E8", 0xFF455A64}, {MainImage::CompareDocuments, u"\u2260", 0xFFC62828},
    {MainImage::RestoreCompare, u"\u21BA", 0xFF2E7D32},
};

// Related states may share a glyph and differ by colour alone: the three levels are one H in grey,
// blue and red.
constexpr TGlyph kStatusGlyphs[] = {
    {StatusImage::Writable, u"\u270E", 0xFF2E7D32},  {StatusImage::ReadOnly, u"\u26BF", 0xFFC62828},
    {StatusImage::ReadOnlyUnknown, u"?", 0xFF9E9E9E}, {StatusImage::SpellOff, u"\u2713", 0xFF9E9E9E},
    {StatusImage::SpellOn, u"\u2713", 0xFFC62828},   {StatusImage::Reload, u"\u21BB", 0xFF1565C0},
    {StatusImage::LevelMinimum, u"H", 0xFF9E9E9E},   {StatusImage::LevelMedium, u"H", 0xFF1565C0},
    {StatusImage::LevelMaximum, u"H", 0xFFC62828},   {StatusImage::Resave, u"\u25BC", 0xFF1565C0},
};

QPixmap Paint(const char16_t* text, QRgb colour)
{
    QPixmap pixmap(kSize, kSize);
    // A new pixmap's contents are undefined, so without this fill stray pixels could surround the
    // glyph.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // No length is given, so the text is read up to its terminating zero.
    const QString glyph = QString::fromUtf16(text);
    QFont font = painter.font();
    font.setBold(true);
    // Two characters need a smaller font to fit 16 pixels: "PP" gets 9, "A" gets 13. The size
    // counts UTF-16 units, so a symbol stored as a surrogate pair would also get 9.
    font.setPixelSize(glyph.size() > 1 ? 9 : 13);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(colour));
    painter.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, glyph);
    return pixmap;
}

// N comes from the table itself, while count sets the length of the list; the two may differ.
template <size_t N>
QList<QPixmap> PaintList(const TGlyph (&glyphs)[N], int count)
{
    QList<QPixmap> list;
    // Blanks go in first so that each index below count exists before the glyphs are assigned in
    // table order. An index with no glyph stays a transparent 16 by 16 picture, not a null pixmap.
    for (int i = 0; i < count; ++i) {
        QPixmap blank(kSize, kSize);
        blank.fill(Qt::transparent);
        list << blank;
    }
    // The table's order is free, since Index decides the place; of two entries with the same
    // Index, the later one wins.
    for (const TGlyph& glyph : glyphs)
        list[glyph.Index] = Paint(glyph.Text, glyph.Colour);
    return list;
}

} // namespace

const QList<QPixmap>& MainIconsENA()
{
    static const QList<QPixmap> list = PaintList(kMainGlyphs, MainImage::Count);
    return list;
}

const QList<QPixmap>& StatusBarImageList()
{
    static const QList<QPixmap> list = PaintList(kStatusGlyphs, StatusImage::Count);
    return list;
}

QIcon MainIcon(int index)
{
    const QList<QPixmap>& list = MainIconsENA();
    // QList::at must not be given an index outside the list, so such an index yields a null icon.
    if (index < 0 || index >= list.size())
        return {};
    return QIcon(list.at(index));
}

QIcon SyntaxIcon(int index)
{
    // Two letters on the class's colour.
    struct TClassGlyph
    {
        const char16_t* Text;
        QRgb Colour;
    };
    // The position is the index callers pass: 0 gives "T", 2 gives "C#", 17 the last symbol. An
    // entry inserted in the middle shifts those after it.
    static const TClassGlyph glyphs[] = {
        {u"T", 0xFF607D8B},  {u"C+", 0xFF1565C0}, {u"C#", 0xFF6A1B9A}, {u"P", 0xFFC62828}, {u"J", 0xFFE65100},
        {u"VB", 0xFF283593}, {u"As", 0xFF4E342E}, {u"<>", 0xFFD84315}, {u"X", 0xFF00838F}, {u"SQ", 0xFF2E7D32},
        {u"JS", 0xFFF9A825}, {u"VS", 0xFF3949AB}, {u"Ph", 0xFF5E35B1}, {u"3D", 0xFF455A64}, {u"Py", 0xFF1976D2},
        {u"Pl", 0xFF00695C}, {u"U", 0xFF757575},  {u"\u2756", 0xFF6A1B9A},
    };
    static QList<QIcon> icons;
    // Only the first call paints; later calls find the list filled.
    if (icons.isEmpty()) {
        for (const TClassGlyph& glyph : glyphs) {
            QPixmap pixmap(kSize, kSize);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(glyph.Colour));
            // The half-pixel inset makes the square run from 0.5 to 15.5, which keeps its smoothed
            // edge inside the pixmap.
            painter.drawRoundedRect(QRectF(0.5, 0.5, kSize - 1, kSize - 1), 3, 3);
            QFont font = painter.font();
            font.setBold(true);
            font.setPixelSize(std::char_traits<char16_t>::length(glyph.Text) > 1 ? 8 : 11);
            painter.setFont(font);
            // Text is drawn with the pen, which was switched off for the square.
            painter.setPen(Qt::white);
            painter.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, QString::fromUtf16(glyph.Text));
            // Painting ends before the icon takes its copy of the pixmap.
            painter.end();
            icons << QIcon(pixmap);
        }
    }
    return index >= 0 && index < icons.size() ? icons.at(index) : QIcon();
}

/*
 * Turns picture indices into freedesktop icon names, icons and 16-pixel pixmaps for the main
 * window's items and status buttons. Two constant tables pair index with name; the name lookups
 * search them and the list builders walk them. Both lists are built on their first call and kept
 * for the rest of the run, while MainIcon asks for the theme's icon on each call. Syntax pictures,
 * apart from the extension page's, are painted here once and cached. Whatever makes a pixmap needs
 * the GUI application to exist first.
 */
#include "app/shared/MainImages.h"

#include "platform/ui/ThemeIcons.h"

#include <QFont>
#include <QPainter>
#include <QString>

#include <string>

namespace {

constexpr int kSize = 16;

struct TPictureName
{
    // An index may stand only once in a table: FindPicture takes the first match, while
    // PictureList lets a later entry overwrite an earlier one. Names may repeat, as
    // "document-open" does for Open and MacroLoad.
    int Index;
    const char* Name; // freedesktop icon name
    // Shown greyed: the "off" look of a status button whose "on" picture is
    // the same.
    bool Greyed = false;
};

// Entries are matched by Index, so their order does not matter. The indices have gaps, 67 to 83,
// 89 to 96 and 101, which come out as blank pictures in the list and as empty names.
constexpr TPictureName kMainPictures[] = {
    {MainImage::New, "document-new"},
    {MainImage::NewAnsi, "text-x-generic"},
    {MainImage::NewUnicode, "character-set"},
    {MainImage::Open, "document-open"},
    {MainImage::Save, "document-save"},
    {MainImage::SaveAll, "document-save-all"},
    {MainImage::Search, "edit-find"},
    {MainImage::Print, "document-print"},
    {MainImage::Mail, "mail-send"},
    {MainImage::LineNumbers, "format-list-ordered"},
    {MainImage::Spell, "tools-check-spelling"},
    {MainImage::Ruler, "measure"},
    {MainImage::Wrap, "text-wrap"},
    {MainImage::Undo, "edit-undo"},
    {MainImage::Redo, "edit-redo"},
    {MainImage::IndentLeft, "format-indent-less"},
    {MainImage::IndentRight, "format-indent-more"},
    {MainImage::SplitHorizontal, "view-split-top-bottom"},
    {MainImage::SplitVertical, "view-split-left-right"},
    {MainImage::Bullets, "format-list-unordered"},
    {MainImage::Marker, "draw-highlight"},
    {MainImage::Syntax, "format-text-code"},
    {MainImage::Parse, "code-function"},
    {MainImage::ParseProject, "project-open"},
    {MainImage::GrabSelection, "select-rectangular"},
    {MainImage::Cancel, "process-stop"},
    {MainImage::Projects, "folder"},
    {MainImage::KeyLookup, "accessories-character-map"},
    {MainImage::Font, "preferences-desktop-font"},
    {MainImage::Run, "system-run"},
    {MainImage::AddFile, "list-add"},
    {MainImage::RemoveFile, "list-remove"},
    {MainImage::Cut, "edit-cut"},
    {MainImage::Copy, "edit-copy"},
    {MainImage::Paste, "edit-paste"},
    {MainImage::Close, "document-close"},
    {MainImage::Exit, "application-exit"},
    {MainImage::Export, "document-export"},
    {MainImage::Bookmarks, "bookmarks"},
    {MainImage::Clipboard, "klipper"},
    {MainImage::Snapshot, "camera-photo"},
    {MainImage::ParseXml, "text-xml"},
    {MainImage::Extensions, "plugins"},
    {MainImage::Preferences, "configure"},
    {MainImage::Help, "help-contents"},
    {MainImage::LevelMinimum, "format-text-color"},
    {MainImage::MacroRecord, "media-record"},
    {MainImage::MacroStop, "media-playback-stop"},
    {MainImage::MacroPlay, "media-playback-start"},
    {MainImage::MacroLoad, "document-open"},
    {MainImage::NavigateBack, "go-previous"},
    {MainImage::NavigateCenter, "crosshairs"},
    {MainImage::NavigateForward, "go-next"},
    {MainImage::ColumnSelection, "object-columns"},
    {MainImage::HtmlView, "text-html"},
    {MainImage::AlignLeft, "format-justify-left"},
    {MainImage::AlignCenter, "format-justify-center"},
    {MainImage::AlignRight, "format-justify-right"},
    {MainImage::AttachSplit, "insert-link"},
    {MainImage::WrapAtMargin, "trim-margins"},
    {MainImage::Picture, "image-x-generic"},
    {MainImage::GrabFullScreen, "view-fullscreen"},
    {MainImage::GrabClientArea, "window"},
    {MainImage::FullView, "zoom-original"},
    {MainImage::Thumbnails, "view-list-icons"},
    {MainImage::DeleteImage, "edit-delete"},
    {MainImage::Document, "text-x-generic"},
    {MainImage::Tool, "application-x-executable"},
    {MainImage::ScrollLock, "object-locked"},
    {MainImage::ScrollFree, "object-unlocked"},
    {MainImage::LineCompare, "view-split-effect"},
    {MainImage::CenterSplitter, "distribute-horizontal-center"},
    {MainImage::MaximizeLeft, "view-right-close"},
    {MainImage::MaximizeRight, "view-left-close"},
    {MainImage::CompareDocuments, "vcs-diff"},
    {MainImage::RestoreCompare, "document-revert"},
    {MainImage::Customize, "configure"},
};

// SpellOff and SpellOn share one name, as do LevelMinimum and LevelMedium, and just the greyed
// flag tells them apart. StatusIconName therefore gives the same text for 3 and 4, with no hint of
// the grey look.
constexpr TPictureName kStatusPictures[] = {
    {StatusImage::Writable, "object-unlocked"},
    {StatusImage::ReadOnly, "object-locked"},
    {StatusImage::ReadOnlyUnknown, "dialog-question"},
    {StatusImage::SpellOff, "tools-check-spelling", true},
    {StatusImage::SpellOn, "tools-check-spelling"},
    {StatusImage::Reload, "view-refresh"},
    {StatusImage::LevelMinimum, "format-text-color", true},
    {StatusImage::LevelMedium, "format-text-color"},
    {StatusImage::LevelMaximum, "color-management"},
    {StatusImage::Resave, "document-save"},
};

// Taking the table by reference lets the compiler deduce its length N. The scan accepts any int: a
// negative index, a gap or a number past the end matches nothing and gives nullptr.
template <size_t N>
const TPictureName* FindPicture(const TPictureName (&pictures)[N], int index)
{
    for (const TPictureName& picture : pictures)
        if (picture.Index == index)
            return &picture;
    return nullptr;
}

// The list as image lists hold it: one 16-pixel picture per index, blank
// where an index has none.
template <size_t N>
QList<QPixmap> PictureList(const TPictureName (&pictures)[N], int count)
{
    QPixmap blank(kSize, kSize);
    // A new QPixmap has undefined contents, so it has to be cleared before it is copied into the
    // slots.
    blank.fill(Qt::transparent);
    // The list gets its full length here because the loop assigns by index and operator[] does not
    // grow a list. With MainImage::Count at 103, the highest item index, 102, is the last slot.
    QList<QPixmap> list(count, blank);
    for (const TPictureName& picture : pictures)
        list[picture.Index] = ThemeIcon(QString::fromLatin1(picture.Name))
                                  .pixmap(QSize(kSize, kSize), picture.Greyed ? QIcon::Disabled : QIcon::Normal);
    return list;
}

} // namespace

const QList<QPixmap>& MainIconsENA()
{
    // Being local to the function, the list is made on the first call and not during static
    // initialization, when there is no application object yet. A theme changed afterwards does not
    // alter it.
    static const QList<QPixmap> list = PictureList(kMainPictures, MainImage::Count);
    return list;
}

const QList<QPixmap>& StatusBarImageList()
{
    static const QList<QPixmap> list = PictureList(kStatusPictures, StatusImage::Count);
    return list;
}

QString MainIconName(int index)
{
    const TPictureName* picture = FindPicture(kMainPictures, index);
    return picture ? QString::fromLatin1(picture->Name) : QString();
}

QString StatusIconName(int index)
{
    const TPictureName* picture = FindPicture(kStatusPictures, index);
    return picture ? QString::fromLatin1(picture->Name) : QString();
}

QIcon MainIcon(int index)
{
    // The theme's own icon rather than the list's pixmap: it stays sharp at
    // whatever size a bar or menu draws it.
    return ThemeIcon(MainIconName(index));
}

QIcon SyntaxIcon(int index)
{
    // Two letters on the class's colour; an extension's page has the
    // extensions' picture.
    constexpr int kExtensionPage = 17;
    // Answered before the glyphs are looked at, since their table ends at 16.
    if (index == kExtensionPage)
        return MainIcon(MainImage::Extensions);
    struct TClassGlyph
    {
        const char16_t* Text;
        QRgb Colour;
    };
    // The position is the class index, from 0 for "T" to 16 for "U", so inserting an entry shifts
    // the pictures of all classes after it. An 18th entry would never show, because 17 returns
    // above. Colours are 0xAARRGGBB, all opaque.
    static const TClassGlyph glyphs[] = {
        {u"T", 0xFF607D8B},  {u"C+", 0xFF1565C0}, {u"C#", 0xFF6A1B9A}, {u"P", 0xFFC62828}, {u"J", 0xFFE65100},
        {u"VB", 0xFF283593}, {u"As", 0xFF4E342E}, {u"<>", 0xFFD84315}, {u"X", 0xFF00838F}, {u"SQ", 0xFF2E7D32},
        {u"JS", 0xFFF9A825}, {u"VS", 0xFF3949AB}, {u"Ph", 0xFF5E35B1}, {u"3D", 0xFF455A64}, {u"Py", 0xFF1976D2},
        {u"Pl", 0xFF00695C}, {u"U", 0xFF757575},
    };
    static QList<QIcon> icons;
    // Painted on the first call that gets this far; later calls just index the cached list.
    if (icons.isEmpty()) {
        for (const TClassGlyph& glyph : glyphs) {
            QPixmap pixmap(kSize, kSize);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(glyph.Colour));
            // Without a pen the fill spans 0.5 to 15.5 on both axes, half a pixel in from each
            // edge.
            painter.drawRoundedRect(QRectF(0.5, 0.5, kSize - 1, kSize - 1), 3, 3);
            QFont font = painter.font();
            font.setBold(true);
            // The length counts UTF-16 units: "C+" has 2 and is drawn at 8 pixels, "T" has 1 and
            // gets 11. A size in pixels, not points, keeps the text in proportion to the 16-pixel
            // square whatever the screen's resolution.
            font.setPixelSize(std::char_traits<char16_t>::length(glyph.Text) > 1 ? 8 : 11);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, QString::fromUtf16(glyph.Text));
            // Painting has to end before the pixmap is copied into the icon, as the painter would
            // otherwise still be active on it.
            painter.end();
            icons << QIcon(pixmap);
        }
    }
    // An index of -1 or 18 gives an empty icon.
    return index >= 0 && index < icons.size() ? icons.at(index) : QIcon();
}

#pragma once

// The pictures of the main window's items and status buttons, by index. Each
// index stands for a freedesktop icon name (platform/ui/ThemeIcons.h: the
// desktop's theme first, the program's own copy otherwise). Indices are
// stable: commands name pictures by them.

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>

// The items' pictures (the enabled look; Qt greys them out when disabled).
namespace MainImage {
enum : int {
    New = 0,
    NewAnsi,
    NewUnicode,
    Open,
    Save,
    SaveAll,
    Search,
    Print,
    Mail,
    LineNumbers,
    Spell, // 10
    Ruler,
    Wrap,
    Undo,
    Redo,
    IndentLeft,
    IndentRight,
    SplitHorizontal,
    SplitVertical,
    Bullets,
    Marker, // 20
    Syntax,
    Parse,
    ParseProject,
    GrabSelection,
    Cancel = 25, // the reload button's "Cancel" picture
    Projects,
    KeyLookup,
    Font,
    Run,
    AddFile, // 30
    RemoveFile,
    Cut,
    Copy,
    Paste,
    Close,
    Exit,
    Export,
    Bookmarks,
    Clipboard,
    Snapshot, // 40
    ParseXml,
    Extensions,
    Preferences,
    Help,
    LevelMinimum,
    MacroRecord,
    MacroStop,
    MacroPlay,
    MacroLoad,
    NavigateBack, // 50
    NavigateCenter,
    NavigateForward,
    ColumnSelection,
    HtmlView,
    AlignLeft = 55,
    AlignCenter = 56,
    AlignRight = 57,
    AttachSplit,
    WrapAtMargin,
    Picture = 60, // a picture in the clipboard history
    // The Sniplet Bar's buttons that have no picture above.
    GrabFullScreen,
    GrabClientArea,
    FullView,
    Thumbnails,
    DeleteImage,
    Document, // an open document in a list of them
    Tool = 84, // an external tool without a picture of its own
    // The Split Bar's buttons: synchronized scrolling on (85) and off (86).
    ScrollLock = 85,
    ScrollFree = 86,
    LineCompare,
    CenterSplitter,
    MaximizeLeft = 97,
    MaximizeRight = 98,
    CompareDocuments = 99,
    RestoreCompare = 100,
    Customize = 102, // the bullet menu's "Customize" item
    Count
};
}

// The status bar's pictures, by the indices the commands use: 3 live
// spelling off, 4 on, 5 reload, 6 to 8 the highlight levels minimum, medium,
// maximum, 9 re-save; 0 to 2 read-only off, on and unknown.
namespace StatusImage {
enum : int {
    Writable = 0,
    ReadOnly = 1,
    ReadOnlyUnknown = 2,
    SpellOff = 3,
    SpellOn = 4,
    Reload = 5,
    LevelMinimum = 6,
    LevelMedium = 7,
    LevelMaximum = 8,
    Resave = 9,
    Count
};
}

// The document classes' pictures (SyntaxIcons): 0 to 15 the built-in classes
// in the order of the syntax menu, 16 a class of the user's, 17 an extension
// page.
QIcon SyntaxIcon(int index);

// The picture of an item; an empty icon for an index without one.
QIcon MainIcon(int index);
// The freedesktop name behind MainIcon and StatusBarImageList; empty for an
// index without a picture.
QString MainIconName(int index);
QString StatusIconName(int index);
// MainIcons_ENA as a list (DrawImageToBitmap takes lists).
const QList<QPixmap>& MainIconsENA();
// StatusBarImageList.
const QList<QPixmap>& StatusBarImageList();

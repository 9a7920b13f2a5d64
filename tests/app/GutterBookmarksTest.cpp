// Save As and the open road read an editor's bookmarks from the gutter widget
// behind its gutter part.

#include "app/commands/DocumentRoutines.h"
#include "core/settings/BrnMemoPrefsU.h"
#include "core/settings/PreferencesHandlerU.h"
#include "editor/BrnMemo.h"
#include "editor/BrnPlusGutter.h"
#include "editor/EditorPartMakers.h"

#include "support/TempFolders.h"

#include <QWidget>

TEST(GutterBookmarks, AreReadFromTheEditorsGutter)
{
    TTempFolders folders;
    TPreferencesHandler holders;
    TBrnMemoPrefs prefs; // the editor's preferences for this test only
    InstallEditorParts();
    {
        QWidget window;
        TBrnMemo editor(&window);
        editor.Memo().SetText(QStringLiteral("one\r\ntwo\r\nthree"));
        EXPECT_TRUE(GutterBookmarks(editor).empty());

        TBrnCustomPlusGutter* gutter = GutterOf(editor);
        ASSERT_NE(gutter, nullptr);
        const qsizetype offset = editor.Memo().Document().OffsetOf({2, 1});
        ASSERT_TRUE(gutter->ToggleBookmark(2, offset, 3, 1));

        const std::vector<TGutterBookmark> marks = GutterBookmarks(editor);
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0].Index, 3);
        EXPECT_EQ(marks[0].Paragraph, 2);
        EXPECT_EQ(marks[0].Column, 1);
    }
    RemoveEditorParts();
}

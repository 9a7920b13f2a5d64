// The dispatcher reaches the program's highlighting manager through an adapter.

#include "app/dispatch/HighlightingAdapter.h"
#include "app/pages/PageManagerU.h"
#include "core/settings/BrnMemoPrefsU.h"
#include "core/settings/PreferencesHandlerU.h"
#include "editor/BrnMemo.h"
#include "syntax/manager/BrnEditorHighlighting.h"
#include "syntax/manager/BrnMemoHilitManager.h"

#include "support/TempFolders.h"

#include <QDir>
#include <QFile>
#include <QWidget>

// Runs the adapter against the real highlighting manager: it applies the C++ class to an editor,
// checks that a keyword gets a context, then removes it and expects context 0.
TEST(HighlightingAdapter, AppliesAndRemovesAClassThroughTheManager)
{
    TTempFolders folders;
    TPreferencesHandler holders;
    TBrnMemoPrefs prefs;
    // The manager reads from the temporary data folder, so the syntax file must be there before it
    // is installed.
    QDir().mkpath(folders.DataDir() + QStringLiteral("SyntaxDocs"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(OV_SOURCE_DIR "/data/SyntaxDocs/C++_Syntax.xml"),
                            folders.DataDir() + QStringLiteral("SyntaxDocs/C++_Syntax.xml")));
    TBrnHighlightingAdapter adapter(InstallBrnHighlighting(folders.DataDir()));
    {
        // The inner block destroys the editor and its window before the manager is uninstalled.
        // The editor is declared after its parent, so it goes first and is not deleted twice.
        QWidget window;
        TBrnMemo editor(&window);
        editor.SetDocClass(QStringLiteral("C++"));
        editor.HighlightLevel = 3;
        editor.Memo().SetText(QStringLiteral("int x;"));
        TEditorAccess access(editor);

        adapter.SetMemoHighlight(access);
        ASSERT_NE(HilitOf(editor), nullptr);
        TBrnEditorHighlighting* highlighting = HighlightingOf(editor);
        ASSERT_NE(highlighting, nullptr);
        EXPECT_NE(highlighting->Engine.ContextAt(1), 0); // inside the keyword "int"

        adapter.RemoveMemoHighlight(access, true);
        EXPECT_EQ(highlighting->Engine.ContextAt(1), 0);
    }
    UninstallBrnHighlighting();
}

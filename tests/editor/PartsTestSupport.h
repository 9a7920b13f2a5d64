#pragma once
// Editors with the program's gutter, fold bar, ruler and completion popup, in
// a window on the offscreen platform, drawn with a fixed font and line height
// so that pixels can be told in advance.

#include "EditorTestSupport.h"

#include "editor/EditorPartMakers.h"

#include <QApplication>
#include <QImage>
#include <QtTest/QTest>

#include <memory>

inline void PrintTo(const QColor& color, std::ostream* os)
{
    *os << color.name().toStdString();
}

class PartsTest : public EditorTest
{
protected:
    static constexpr int kLineHeight = 16;

    PartsTest()
    {
        InstallEditorParts();
        window.resize(600, 400);
    }
    ~PartsTest() override
    {
        // The editors go first, with their gutters; then the parts.
        editors.clear();
        RemoveEditorParts();
    }

    // A new editor of that kind in the window, at x with the given size.
    template <class TEditor>
    TEditor& Make(int x = 40, int width = 400, int height = 20 * kLineHeight)
    {
        auto* editor = new TEditor(&window);
        editors.emplace_back(editor);
        TCustomPlusMemo& memo = editor->Memo();
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(12);
        memo.SetFont(font);
        memo.SetLineHeight(kLineHeight);
        memo.SetColor(clWhite);
        memo.SetFontColor(clBlack);
        memo.setGeometry(x, 10, width, height);
        window.show();
        QApplication::setActiveWindow(&window);
        memo.setFocus();
        QApplication::processEvents();
        return *editor;
    }

    static QImage Render(TBrnCustomMemo& editor)
    {
        return editor.Memo().viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Clicks a key into the editor as the user types it.
    static void Key(TBrnCustomMemo& editor, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&editor.Memo(), key, modifiers);
    }

    QWidget window;
    std::vector<std::unique_ptr<TBrnCustomMemo>> editors;
};

#pragma once

// An editor shown at a window's size with a file loaded into it, as the
// benchmarks that watch the screen start from.

#include "core/codec/TextEncoding.h"
#include "editor/BrnMemo.h"

#include <QString>

// False when the load failed.
inline bool LoadShown(TBrnMemo& editor, const QString& file)
{
    editor.resize(800, 600);
    editor.show();
    return editor.LoadFile(file, ekDetect);
}

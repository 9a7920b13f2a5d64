#pragma once

// The codec's output going into the editor's block buffer, as a load does.

#include "core/codec/BrnStreamer.h"
#include "platform/memo/ParagraphBuilder.h"

class TBuilderTarget : public IBrnTextTarget
{
public:
    TParagraphBuilder Builder;

    void BeginText(qsizetype sizeHint) override { Builder.BeginText(sizeHint); }
    void AppendText(QStringView piece) override { Builder.AppendText(piece); }
    void EndText(bool complete) override { Builder.EndText(complete); }
};

#pragma once

#include "MemoTestSupport.h"

#include "platform/memo/PlusExtHighlighter.h"
#include "platform/memo/PlusHighlightEngine.h"
#include "platform/memo/PlusMemoCore.h"

#include <QString>

#include <string>

// The kinds the fixtures use.
enum TTestKind : int {
    tkKeyword = 1,
    tkString = 2,
    tkComment = 3,
    tkLineComment = 4,
    tkBrace = 9,
    tkTodo = 7,
};

// A small C-like definition: keywords, block and line comments, strings and
// collapsible braces whose insides know the keywords too.
inline void DefineC(TCustomExtHighlighterU& h)
{
    h.BeginUpdate();
    for (const char* word : {"int", "return", "if"}) {
        h.Keywords().Add(QString::fromLatin1(word), woMatchCase | woWholeWordsOnly, psBold, tkKeyword, 0, 0, 0,
                         pcClNone, 0x800000);
        h.Keywords().Add(QString::fromLatin1(word), woMatchCase | woWholeWordsOnly, psBold, tkKeyword, tkBrace, 0, 0,
                         pcClNone, 0x800000);
    }
    h.Keywords().Add(QStringLiteral("TODO"), woMatchCase | woWholeWordsOnly, psBold, tkTodo, tkComment, 0, 0, pcClNone, 0xFF);
    for (int scope : {0, int(tkBrace)}) {
        h.StartStopKeys().Add(QStringLiteral("/*"), QStringLiteral("*/"), woMatchCase, psItalic, tkComment, scope, 0, 0, pcClNone, 0x8000,
                              ssoCollapsible);
        h.StartStopKeys().Add(QStringLiteral("//"), {}, woMatchCase, psItalic, tkLineComment, scope, 0, 0, pcClNone, 0x8000,
                              ssoParStop);
        h.StartStopKeys().Add(QStringLiteral("\""), QStringLiteral("\""), woMatchCase, 0, tkString, scope, 0, 0, pcClNone, 0x80, ssoParStop);
        h.StartStopKeys().Add(QStringLiteral("{"), QStringLiteral("}"), woMatchCase, 0, tkBrace, scope, 0, 0, pcClNone, pcClNone,
                              ssoCollapsible);
    }
    h.EndUpdate();
}

// The runs of a paragraph that are not plain text, as "start-end:kind ...".
inline std::string Spans(TPlusHighlightEngine& engine, qsizetype par)
{
    std::vector<TPlusStyleRun> runs;
    engine.StyleRuns(par, runs);
    std::string text;
    for (const TPlusStyleRun& run : runs) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(run.Start) + '-' + std::to_string(run.Start + run.Length) + ':' +
                std::to_string(run.Kind);
    }
    return text;
}

// A memo, an engine on it and a highlighter, with blocks small enough that
// fixtures of a few paragraphs cross blocks.
struct THighlightFixture {
    explicit THighlightFixture(TBlockLimits limits = TinyBlocks()) : Memo(TPlusTextKind::Unicode, limits), Engine(Memo)
    {
        Engine.RequestIdle = [] {}; // idle work runs only when a test calls it
    }

    void Use(TPlusHighlighter& head) { Engine.SetHighlighter(&head); }
    TPlusDocument& Document() { return Memo.Document(); }
    // The offset of a column.
    qsizetype At(qsizetype par, qsizetype col) { return Memo.Document().OffsetOf({par, col}); }

    TPlusMemoCore Memo;
    TPlusHighlightEngine Engine;
};

/*
 * Decides whether a file goes into a new page, the current page or its split view, and as which
 * page kind. One TOpenChoice carries the result from step to step: first from the page, then from
 * the user's answer, then from the encoding. The encoding step has to follow the answer, because a
 * Yes clears NewPage again. No state is kept between calls.
 */
#include "app/commands/OpenDecision.h"

#include "core/codec/TextEncoding.h"

TOpenChoice ChooseOpenPage(const TOpenPageState& page, int j1, int j2)
{
    TOpenChoice choice;
    if (page.Kind != 1 && page.Kind != 2)
        return choice; // no editor page: a new page, its kind from the encoding
    if (page.Kind == 1 && j1 == OpenAsAnsi) {
        choice.PageKind = 2;
        return choice;
    }
    choice.Empty = page.MainEmpty;
    choice.Unnamed = page.MainUnnamed;
    // Both conditions must hold: an empty page with a file name still leads to a new page, unless
    // J1 asks for a reload.
    choice.NewPage = !((choice.Empty && choice.Unnamed) || j1 == OpenReload);
    choice.PageKind = page.Kind;
    if (j2 == OpenDroppedOnSplit && page.HasSplitEditor) {
        // The split view takes the main view's place.
        choice.Empty = page.SplitEmpty;
        if (choice.Empty) {
            choice.NewPage = false;
            choice.IntoSplit = true;
        } else {
            choice.AskReplaceSplit = true;
        }
    }
    return choice;
}

void ApplyReplaceSplitAnswer(TOpenChoice& choice, TReplaceSplitAnswer answer)
{
    choice.AskReplaceSplit = false;
    switch (answer) {
    case TReplaceSplitAnswer::Yes:
        choice.ReplaceSplit = true;
        choice.IntoSplit = true;
        choice.NewPage = false;
        break;
    case TReplaceSplitAnswer::No:
        choice.NewPage = true;
        break;
    case TReplaceSplitAnswer::Cancel:
        break;
    }
}

void AdjustForEncoding(TOpenChoice& choice, int encoding)
{
    // A UTF-8 file meant for the split view of an ANSI page (kind 2) gets NewPage here and loses
    // IntoSplit below.
    if (encoding >= ekUTF8 && encoding <= ekUTF16BE)
        choice.NewPage = choice.NewPage || choice.PageKind != 1;
    else if (encoding == ekAnsi)
        choice.NewPage = choice.NewPage || choice.PageKind != 2;
    if (choice.NewPage)
        choice.IntoSplit = false;
}

bool EncodingMismatchApplies(const TOpenChoice& choice, int j2, int pageCount)
{
    return (j2 == OpenDropped || j2 == OpenDroppedOnSplit) && choice.NewPage && pageCount > 0 &&
           ((choice.Empty && choice.Unnamed) || choice.ReplaceSplit);
}

int NewPageKind(const TOpenChoice& choice, int encoding, int j1)
{
    // Tested before the encoding, so J1 -105 gives kind 2 even for a UTF-16 file.
    if (j1 == OpenAsAnsi)
        return 2;
    if (encoding >= ekUTF8 && encoding <= ekUTF16BE)
        return 1;
    if (encoding == ekAnsi)
        return 2;
    return choice.PageKind;
}

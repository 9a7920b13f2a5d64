#pragma once

// Where the open command puts a file: into a new page or into the current
// one, and of which kind. The decision depends on the current page, the
// file's encoding and the options of the call; it is kept apart from the
// command so that it can be checked case by case.
//
// The options (arguments of evOpenFile) it reads:
//   J1 -103  reload into the current page
//   J1 -105  a new ANSI page
//   J2 262   dropped onto the window;  J2 263 dropped onto the split view
//   J2 -101  the page kind stays whatever the encoding

inline constexpr int OpenReload = -103;
inline constexpr int OpenEncodingFromDialog = -104;
inline constexpr int OpenAsAnsi = -105;
inline constexpr int OpenDropped = 262;
inline constexpr int OpenDroppedOnSplit = 263;
inline constexpr int OpenKeepKind = -101;
inline constexpr int OpenProjectAsText = -102;
inline constexpr int OpenProjectAsText2 = -106;
inline constexpr int OpenFromProjectTree = -107;

// The current page as the decision sees it.
struct TOpenPageState
{
    int Kind = 0; // 0 none, 1 Unicode, 2 ANSI, 4 extension
    bool MainEmpty = false; // the main editor holds no text
    bool MainUnnamed = false; // the main editor has no file name
    bool HasSplitEditor = false;
    bool SplitEmpty = true;
};

struct TOpenChoice
{
    bool NewPage = true;
    int PageKind = 0; // the kind of the page the file goes to (0 while none)
    bool Empty = false;
    bool Unnamed = false;
    bool IntoSplit = false; // the file goes into the current page's split view
    bool ReplaceSplit = false; // ... replacing the text it holds
    bool AskReplaceSplit = false; // the split view holds text: the user decides
};

// The first decision, from the page: with AskReplaceSplit the caller asks
// and applies the answer.
TOpenChoice ChooseOpenPage(const TOpenPageState& page, int j1, int j2);

enum class TReplaceSplitAnswer { Yes, No, Cancel };
// Yes: into the split view, replacing its text. No: a new page (unless the
// file is open already, which the caller tests). Cancel: the caller stops.
void ApplyReplaceSplitAnswer(TOpenChoice& choice, TReplaceSplitAnswer answer);

// A new page unless the page's editor suits the encoding (0-2 the Unicode
// editor, 3 the ANSI editor); other encodings change nothing.
void AdjustForEncoding(TOpenChoice& choice, int encoding);

// Whether a file dropped into an empty document (or over the split view's
// text) is about to go elsewhere, so that the user decides about the
// encoding.
bool EncodingMismatchApplies(const TOpenChoice& choice, int j2, int pageCount);

// The kind of a new page: 1 for the Unicode encodings, 2 for ANSI and for
// J1 -105, else the kind chosen before.
int NewPageKind(const TOpenChoice& choice, int encoding, int j1);

/*
 * Gives links and emoticon tokens their look and passes clicks on them to the owner's handlers.
 * TBrnURLHilit restyles the link kinds of its base class, decides which links answer a click and
 * picks a handler by the modifier keys; BrnLinkUrl turns a link's text into a URL.
 * TBrnImgHighlighter finds its tokens in Refine and marks them with its base context, which
 * MouseHook later looks for at the caret. Both take the same link style calls and each ignores the
 * styles that belong to the other, so a caller can send every style to both.
 */
#include "syntax/hilite/BrnURLHilit.h"

#include "platform/memo/PlusHighlightEngine.h"
#include "platform/memo/PlusMemoCore.h"
#include "platform/memo/PlusScanContext.h"
#include "platform/ui/ColorValues.h"

#include <QGuiApplication>

namespace {

// Prefix positions of the framework's table.
enum : int {
    // These must keep step with the order of that table, since LinkForClick compares them with the
    // position LinkAtCaret returns.
    kFtp = 6,
    kFtpHost = 7,
    kGopherHost = 9,
};

constexpr unsigned kPressed = pmhLeftPressed | pmhRightPressed;

// The look with another style byte, its cursor kept.
THighlightInfo WithStyle(THighlightInfo info, std::uint8_t style)
{
    info.Style = style;
    // AltFont repeats a bit of the style byte, so the two have to change together.
    info.AltFont = style & psAltFont;
    return info;
}

THighlightInfo WithColors(THighlightInfo info, TPlusColor foreground, TPlusColor background)
{
    // Goes through PlusHighlightInfo to get the colours in their stored form, then takes over just
    // those two fields, so the style and cursor stay.
    const THighlightInfo colored = PlusHighlightInfo(info.Style, background, foreground);
    info.Foreground = colored.Foreground;
    info.Background = colored.Background;
    return info;
}

} // namespace

// --- TBrnURLHilit -----------------------------------------------------------------

TBrnURLHilit::TBrnURLHilit() = default;

void TBrnURLHilit::SetLinkColors(TBrnLinkStyle style, TPlusColor foreground, TPlusColor background)
{
    switch (style) {
    case lsFileURL:
        SetFileURL(WithColors(FileURL(), foreground, background));
        break;
    case lsWebURL:
        SetWebURL(WithColors(WebURL(), foreground, background));
        break;
    case lsEmailURL:
        SetEmailURL(WithColors(EmailURL(), foreground, background));
        break;
    case lsOtherURL:
        SetOtherURL(WithColors(OtherURL(), foreground, background));
        break;
    case lsEmotIcon:
        break;
    }
}

void TBrnURLHilit::SetLinkFontStyle(TBrnLinkStyle style, std::uint8_t fontStyle)
{
    switch (style) {
    case lsFileURL:
        SetFileURL(WithStyle(FileURL(), fontStyle));
        break;
    case lsWebURL:
        SetWebURL(WithStyle(WebURL(), fontStyle));
        break;
    case lsEmailURL:
        SetEmailURL(WithStyle(EmailURL(), fontStyle));
        break;
    case lsOtherURL:
        SetOtherURL(WithStyle(OtherURL(), fontStyle));
        break;
    case lsEmotIcon:
        break;
    }
}

bool TBrnURLHilit::LinkForClick(TPlusHighlightEngine& editor, QString& text) const
{
    const int prefix = LinkAtCaret(editor, text);
    // Negative means no link at the caret. Both ftp forms are refused as well, and text may
    // already be filled by then, so it counts only when the result is true.
    if (prefix < 0 || prefix == kFtp || prefix == kFtpHost)
        return false;
    // This form is recognised without a scheme, so one is put in front before the text is handed
    // on.
    if (prefix == kGopherHost)
        text.prepend(QStringLiteral("gopher://"));
    return true;
}

unsigned TBrnURLHilit::ClickPresses() const
{
    return kPressed;
}

void TBrnURLHilit::Launch(TPlusHighlightEngine& editor)
{
    // The editor's own source of modifiers goes before the system's. The mask drops other flags,
    // such as the keypad's, which would spoil the exact comparison below.
    const Qt::KeyboardModifiers modifiers =
        (editor.KeyboardModifiers ? editor.KeyboardModifiers() : QGuiApplication::queryKeyboardModifiers()) &
        (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Ctrl has to be the only modifier: Ctrl+Shift goes to OnURLClickNoCtrl. With Ctrl alone and
    // no OnURLLaunch set, nothing is called.
    if (modifiers == Qt::ControlModifier) {
        if (OnURLLaunch)
            OnURLLaunch(this, m_click.LinkText);
    } else if (OnURLClickNoCtrl) {
        OnURLClickNoCtrl(this, m_click.LinkText);
    }
}

// --- Opening links --------------------------------------------------------------

QUrl BrnLinkUrl(const QString& linkText)
{
    const QString text = linkText.trimmed();
    if (text.isEmpty())
        return {};
    // StrictMode rejects characters a URL may not hold, where the default mode would repair them.
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty() && text.contains(u':'))
        return url;
    // The forms without a scheme the recogniser knows.
    QString withScheme;
    // The order matters: a text that starts with "ftp." gets ftp even if it holds an "@". An "@"
    // without a slash makes a mail address; with a slash it falls through to http.
    if (text.startsWith(QLatin1String("ftp."), Qt::CaseInsensitive))
        withScheme = QStringLiteral("ftp://") + text;
    else if (text.contains(u'@') && !text.contains(u'/'))
        withScheme = QStringLiteral("mailto:") + text;
    else
        withScheme = QStringLiteral("http://") + text;
    const QUrl guessed(withScheme, QUrl::StrictMode);
    // An empty QUrl is the one sign of failure, for blank text as well as for text that no guessed
    // scheme makes valid.
    return guessed.isValid() ? guessed : QUrl();
}

const QStringList& BrnLinkSchemes()
{
    // In lower case, as QUrl::scheme() returns them. The ftp scheme is not listed, although
    // BrnLinkUrl can return such a URL.
    static const QStringList schemes{QStringLiteral("http"),   QStringLiteral("https"), QStringLiteral("mailto"),
                                     QStringLiteral("news"),   QStringLiteral("nntp"),  QStringLiteral("gopher"),
                                     QStringLiteral("telnet"), QStringLiteral("tn3270"), QStringLiteral("wais"),
                                     QStringLiteral("prospero")};
    return schemes;
}

// --- TBrnImgHighlighter ---------------------------------------------------------

namespace {

struct IMGRecord {
    QStringView Text;
    TIMGType Kind;
    bool AfterBlank; // only at the start of the text or after a blank or tab
};

// A token's position here is added to the base context in Refine, so reordering changes context
// numbers. MouseHook compares with the base context itself, so only the first token answers
// clicks.
constexpr IMGRecord kImgTokens[] = {{u":)", imgEmotionIcon, true}};

} // namespace

TBrnImgHighlighter::TBrnImgHighlighter()
    : m_emotIcon(PlusHighlightInfo(psItalic, clInfoBk, 0xC0C0C0, -21))
{
}

TBrnImgHighlighter::~TBrnImgHighlighter() = default;

void TBrnImgHighlighter::SetBaseContext(int baseContext)
{
    // Setting the same value again must not report a change.
    if (baseContext == m_baseContext)
        return;
    m_baseContext = baseContext;
    Changed();
}

void TBrnImgHighlighter::SetEmotIcon(const THighlightInfo& info)
{
    if (info == m_emotIcon)
        return;
    m_emotIcon = info;
    Changed();
}

void TBrnImgHighlighter::SetLinkColors(TBrnLinkStyle style, TPlusColor foreground, TPlusColor background)
{
    if (style == lsEmotIcon)
        SetEmotIcon(WithColors(m_emotIcon, foreground, background));
}

void TBrnImgHighlighter::SetLinkFontStyle(TBrnLinkStyle style, std::uint8_t fontStyle)
{
    if (style == lsEmotIcon)
        SetEmotIcon(WithStyle(m_emotIcon, fontStyle));
}

void TBrnImgHighlighter::Refine(TPlusScanContext& context, qsizetype from, qsizetype to)
{
    // At the nesting limit the range is left without emoticon runs.
    if (context.Depth() >= kPlusMaxNesting)
        return;
    const QStringView text = context.Text();
    for (qsizetype i = from; i < to; ++i) {
        for (size_t k = 0; k < std::size(kImgTokens); ++k) {
            const IMGRecord& token = kImgTokens[k];
            // Near the end of the text mid() returns a shorter view, which simply does not match.
            if (text.mid(i, token.Text.size()) != token.Text)
                continue;
            // Looks at the character before i even when that lies before from, so a range that
            // begins inside a word is not mistaken for the start of the text.
            if (token.AfterBlank && i > 0 && !IsSpaceOrTab(text[i - 1]))
                continue;
            // The run takes in the rest of the word, less trailing punctuation, but never less
            // than the token. In "see :)smile.," the token starts at 4, the word ends at 13, and
            // dropping the last two characters gives a run from 4 to 11.
            qsizetype end = i + token.Text.size();
            while (end < to && !IsSpaceOrTab(text[end]))
                ++end;
            while (end > i + token.Text.size() && QStringView(u",.;").contains(text[end - 1]))
                --end;
            // The owner can refuse a token by the kind of block it lies in; without a handler
            // every token is accepted.
            if (OnIMG && !OnIMG(this, context.TopKind(), token.Kind))
                continue;
            context.SetRun(i, end, m_emotIcon, m_baseContext + int(k), context.ChainOffset() + int(k));
            context.Engine().Listen(this);
            // The loop's own increment then goes on at end, so a token inside this run is not
            // marked again.
            i = end - 1;
            break;
        }
    }
}

void TBrnImgHighlighter::MouseHook(TPlusHighlightEngine& editor, unsigned flags, TPlusHilitMessage message)
{
    // Captures by reference, so it is valid only during this MouseHook call. It answers false
    // unless the caret lies in a run of the base context.
    const auto find = [&](QString& text) {
        const qsizetype caret = editor.Memo().SelStart();
        if (editor.ContextAt(caret) != m_baseContext)
            return false;
        text = QStringLiteral("IMG://") + editor.RunAt(caret, true).Text;
        return true;
    };
    m_click.MouseHook(*this, editor, flags, message, kPressed, LaunchURLs, DblClickLaunch, find, [this] { Launch(); });
}

void TBrnImgHighlighter::Launch()
{
    // An "IMG://" text names nothing the desktop should open: the owner is
    // told, and nothing is started from here.
    if (OnIMGLaunch)
        OnIMGLaunch(this, m_click.LinkText);
}

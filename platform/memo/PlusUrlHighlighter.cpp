/*
 * Finds links in a scanned paragraph and later tells which link a click has hit. Refine walks its
 * range with FindLink and sets a run for each link found, whose kind is the base context plus the
 * position of its prefix. That kind is the only thing a click goes by: LinkAtCaret reads it back
 * from the engine at the caret and subtracts the base. TPlusLinkClick holds the click between
 * mouse messages, and hands it on through Launch, at once or at a later release. The tables here
 * are indexed by prefix position, so they must keep the same order.
 */
#include "platform/memo/PlusUrlHighlighter.h"

#include "platform/memo/PlusHighlightEngine.h"
#include "platform/memo/PlusMemoCore.h"
#include "platform/memo/PlusScanContext.h"

namespace {

constexpr std::array<QStringView, TUrlHighlighterU::kPrefixCount> kPrefixes = {
    u"HTTP://", u"WWW.",      u"MAILTO:",   u"@",       u"NEWS:",   u"NNTP://",     u"FTP://",  u"FTP.",
    u"GOPHER://", u"GOPHER.", u"TELNET://", u"TN3270://", u"WAIS://", u"PROSPERO://", u"HTTPS://",
};

// Whether a prefix other than "@" begins with this upper-case unit.
bool BeginsPrefix(char16_t upper)
{
    // FindLink asks this before it goes through the table, so a prefix with a new first letter
    // must be added here too or it is never tried. "@" is left out because FindLink deals with it
    // earlier.
    switch (upper) {
    case u'H':
    case u'W':
    case u'M':
    case u'N':
    case u'F':
    case u'G':
    case u'T':
    case u'P':
        return true;
    default:
        return false;
    }
}
// The position of "@" in kPrefixes. The table loop in FindLink skips it, since an address is
// looked for on both sides of the sign.
constexpr int kMailPrefix = 3;

// The style group of each prefix: web, mail, news, file, other.
constexpr std::array<int, TUrlHighlighterU::kPrefixCount> kGroups = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4, 4, 4, 4, 0};

bool EndsLink(QChar c)
{
    return c.unicode() < 32 || c == u' ' || c == u'<' || c == u'>' || c == u'"';
}

bool IsTrailing(QChar c)
{
    return c == u'.' || c == u',' || c == u';' || c == u':' || c == u'!' || c == u'?' || c == u')';
}

bool IsAsciiAlnum(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool IsMailNameChar(QChar c)
{
    return IsAsciiAlnum(c) || c == u'.' || c == u'_' || c == u'%' || c == u'+' || c == u'-';
}

// Where a link whose text goes on at from ends.
qsizetype LinkEnd(QStringView text, qsizetype from, qsizetype to)
{
    qsizetype end = from;
    while (end < to && !EndsLink(text[end]))
        ++end;
    while (end > from && IsTrailing(text[end - 1]))
        --end;
    return end;
}

bool PrefixAt(QStringView text, qsizetype at, qsizetype to, QStringView prefix)
{
    if (at + prefix.size() > to)
        return false;
    // Only the text is folded to upper case, so the prefixes in the table have to be upper case
    // already.
    for (qsizetype i = 0; i < prefix.size(); ++i)
        if (PlusUpper(text[at + i].unicode()) != prefix[i].unicode())
            return false;
    return true;
}

} // namespace

QStringView TUrlHighlighterU::Prefix(int k)
{
    return k >= 0 && k < kPrefixCount ? kPrefixes[size_t(k)] : QStringView();
}

std::optional<TUrlHighlighterU::TLink> TUrlHighlighterU::FindLink(QStringView text, qsizetype from, qsizetype to,
                                                                  const TPlusCharBits& separators)
{
    to = std::min(to, text.size());
    for (qsizetype i = from; i < to; ++i) {
        const QChar c = text[i];
        if (c == u'@') {
            qsizetype start = i;
            // The name is followed back no further than from. Refine passes the end of the last
            // link there, so a new link cannot reach into the one before it.
            while (start > from && IsMailNameChar(text[start - 1]))
                --start;
            const qsizetype end = LinkEnd(text, i + 1, to);
            const QStringView host = text.mid(i + 1, end - i - 1);
            const qsizetype dot = host.indexOf(u'.');
            if (start < i && !host.isEmpty() && IsAsciiAlnum(host[0]) && dot > 0 && dot + 1 < host.size())
                return TLink{start, end, kMailPrefix};
            continue;
        }
        const char16_t upper = PlusUpper(c.unicode());
        // The unit before i is looked at even when it lies before from, so a scan that begins in
        // the middle of a word finds no prefix there.
        if (!BeginsPrefix(upper) || (i > 0 && !separators.Has(text[i - 1].unicode())))
            continue;
        for (int k = 0; k < kPrefixCount; ++k) {
            const QStringView prefix = kPrefixes[size_t(k)];
            if (k == kMailPrefix || prefix[0].unicode() != upper || !PrefixAt(text, i, to, prefix))
                continue;
            const qsizetype end = LinkEnd(text, i + prefix.size(), to);
            if (end > i + prefix.size())
                return TLink{i, end, k};
        }
    }
    return std::nullopt;
}

TUrlHighlighterU::TUrlHighlighterU()
{
    THighlightInfo link;
    link.Style = psUnderline;
    link.Foreground = 0xFF0000; // blue, as the editor classes write colours
    link.Cursor = PlusCursorFromVcl(-21);
    m_styles.fill(link);
}

void TUrlHighlighterU::SetBaseContext(int baseContext)
{
    if (baseContext == m_baseContext)
        return;
    // Runs set earlier carry the old base while LinkAtCaret tests against the new one, so the
    // change has to be announced.
    m_baseContext = baseContext;
    Changed();
}

void TUrlHighlighterU::SetStyle(int group, const THighlightInfo& info)
{
    if (info == m_styles[size_t(group)])
        return;
    m_styles[size_t(group)] = info;
    Changed();
}

const THighlightInfo& TUrlHighlighterU::StyleOf(int prefix) const
{
    // A position out of range is clamped to the first or the last prefix, and both of these have
    // the web style.
    return m_styles[size_t(kGroups[size_t(std::clamp(prefix, 0, kPrefixCount - 1))])];
}

void TUrlHighlighterU::SetSeparators(const TPlusCharSet& separators)
{
    if (m_separators.Assign(separators))
        Changed();
}

void TUrlHighlighterU::Refine(TPlusScanContext& context, qsizetype from, qsizetype to)
{
    const TPlusCharBits& separators = m_separators.Bits(context.Ansi());
    const QStringView text = context.Text();
    for (qsizetype at = from; at < to;) {
        const std::optional<TLink> link = FindLink(text, at, to, separators);
        if (!link)
            break;
        context.SetRun(link->Start, link->End, StyleOf(link->Prefix), m_baseContext + link->Prefix,
                       context.ChainOffset() + link->Prefix);
        // A link is never empty, so the scan always moves on and the runs cannot overlap.
        at = link->End;
    }
}

int TUrlHighlighterU::LinkAtCaret(TPlusHighlightEngine& editor, QString& text) const
{
    const qsizetype caret = editor.Memo().SelStart();
    const int kind = editor.ContextAt(caret);
    // Kinds outside this window are not links of this member; text is then left as it was.
    if (kind < m_baseContext || kind >= m_baseContext + kPrefixCount)
        return -1;
    text = editor.RunAt(caret, true).Text;
    return kind - m_baseContext;
}

bool TUrlHighlighterU::LinkForClick(TPlusHighlightEngine& editor, QString& text) const
{
    return LinkAtCaret(editor, text) >= 0;
}

void TUrlHighlighterU::MouseHook(TPlusHighlightEngine& editor, unsigned flags, TPlusHilitMessage message)
{
    // The presses, the search and the launch go through virtual methods, so a derived class can
    // change them and keep the click handling.
    m_click.MouseHook(
        *this, editor, flags, message, ClickPresses(), LaunchURLs, DblClickLaunch,
        [&](QString& text) { return LinkForClick(editor, text); }, [&] { Launch(editor); });
}

void TPlusLinkClick::MouseHook(TPlusHighlighter& member, TPlusHighlightEngine& editor, unsigned flags,
                               TPlusHilitMessage message, unsigned pressFlags, bool launchURLs, bool dblClickLaunch,
                               const std::function<bool(QString& text)>& find, const std::function<void()>& launch)
{
    if (launchURLs && (flags & pressFlags)) {
        // A press that comes while a double click waits only ends the wait: no link is looked up
        // for it.
        if (DblClickPending) {
            DblClickPending = false;
            return;
        }
        QString text;
        if (!find(text))
            return;
        LinkText = text;
        ClickOffset = editor.Memo().SelStart();
        // Listening is what brings the later messages here, so it is asked for only when the
        // launch has to wait for a release.
        if (dblClickLaunch || (editor.RightPressPending && editor.RightPressPending())) {
            editor.Listen(&member);
        } else {
            DblClickPending = false;
            launch();
        }
        return;
    }
    if (flags & pmhStop) {
        editor.Unlisten(&member);
        // Without a link text LeftUp launches nothing, even if DblClickPending is still set.
        LinkText.clear();
        return;
    }
    if (!(flags & pmhMessage))
        return;
    switch (message) {
    case TPlusHilitMessage::LeftUp:
        if (DblClickPending && !LinkText.isEmpty()) {
            // Cleared before the launch, so that a release handled while the owner is still busy
            // with the link does not launch it again.
            DblClickPending = false;
            launch();
            if (ClickOffset >= 0)
                editor.Memo().SetSelStart(ClickOffset);
        }
        editor.Unlisten(&member);
        break;
    case TPlusHilitMessage::LeftDoubleClick:
        DblClickPending = true;
        break;
    case TPlusHilitMessage::KeyDown:
    case TPlusHilitMessage::LeftDown:
    case TPlusHilitMessage::RightOrMiddle:
    case TPlusHilitMessage::Wheel:
        editor.Unlisten(&member);
        break;
    case TPlusHilitMessage::Move:
    case TPlusHilitMessage::None:
        break;
    }
}

void TUrlHighlighterU::Launch(TPlusHighlightEngine&)
{
    // Both handlers get the stored text by reference: what OnURL changes is what OnURLLaunch sees,
    // and LinkText gives the changed text afterwards. The answer of OnURLLaunch is not used here.
    if (OnURL)
        OnURL(this, m_click.LinkText);
    if (OnURLLaunch)
        OnURLLaunch(this, m_click.LinkText);
}

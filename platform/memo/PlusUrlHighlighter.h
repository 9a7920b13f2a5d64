#pragma once
// Links as a refining member of a highlighter chain: web, mail, news, file
// and other addresses, recognised by a table of prefixes, each link run of
// kind BaseContext + the prefix's position. A left click on a link (reported
// through the mouse hook) hands it to the owner; the framework opens nothing
// itself.
//
// Recognition: a prefix is compared without case and must start a word (a
// separator or the paragraph start before it); "@" finds a bare mail address
// around it (a name of letters, digits and "._%+-" before it, a host with a
// dot after it). The link runs to the first blank, control character, "<",
// ">" or '"', without trailing ".,;:!?)", and holds more than its prefix.

#include "platform/memo/PlusCharBits.h"
#include "platform/memo/PlusCharSet.h"
#include "platform/memo/PlusHighlighter.h"

#include <QString>
#include <QStringView>

#include <array>
#include <functional>

class TUrlHighlighterU;

// (sender, var URL)
using TPlusUrlEvent = std::function<void(TUrlHighlighterU* sender, QString& url)>;
// (sender, var URL): whether the link may be opened.
using TPlusUrlLaunchEvent = std::function<bool(TUrlHighlighterU* sender, QString& url)>;

// How a click on a link of a member goes: a press on a link hands it on at
// once, or, for a double click (or while a right press waits), at the release
// that ends the click, with the caret put back where the click left it; any
// other key or mouse action forgets it.
class TPlusLinkClick
{
public:
    QString LinkText; // the link of the last click
    bool DblClickPending = false;
    qsizetype ClickOffset = -1;

    // find: whether the caret stands on a link, whose text it gives; launch:
    // hands LinkText on. pressFlags: the presses that count as the click.
    void MouseHook(TPlusHighlighter& member, TPlusHighlightEngine& editor, unsigned flags, TPlusHilitMessage message,
                   unsigned pressFlags, bool launchURLs, bool dblClickLaunch,
                   const std::function<bool(QString& text)>& find, const std::function<void()>& launch);
};

class TUrlHighlighterU : public TPlusHighlighter
{
public:
    static constexpr int kPrefixCount = 15;
    // 0 "HTTP://", 1 "WWW.", 2 "MAILTO:", 3 "@", 4 "NEWS:", 5 "NNTP://",
    // 6 "FTP://", 7 "FTP.", 8 "GOPHER://", 9 "GOPHER.", 10 "TELNET://",
    // 11 "TN3270://", 12 "WAIS://", 13 "PROSPERO://", 14 "HTTPS://".
    static QStringView Prefix(int k);

    struct TLink {
        qsizetype Start = 0;
        qsizetype End = 0;
        int Prefix = 0;
        friend bool operator==(const TLink&, const TLink&) = default;
    };
    // The first link of text that starts in [from, to) and ends by to.
    static std::optional<TLink> FindLink(QStringView text, qsizetype from, qsizetype to,
                                         const TPlusCharBits& separators);

    TUrlHighlighterU();

    // Link runs are of kind BaseContext + prefix position (1024 unless set).
    int BaseContext() const { return m_baseContext; }
    void SetBaseContext(int baseContext);
    // The looks of the links: "HTTP://", "WWW." and "HTTPS://" WebURL;
    // "MAILTO:" and "@" EmailURL; "NEWS:" and "NNTP://" NNTP_URL; "FTP://" and
    // "FTP." FileURL; the rest OtherURL. Blue and underlined, with the hand
    // cursor, unless set.
    const THighlightInfo& WebURL() const { return m_styles[0]; }
    const THighlightInfo& EmailURL() const { return m_styles[1]; }
    const THighlightInfo& NNTP_URL() const { return m_styles[2]; }
    const THighlightInfo& FileURL() const { return m_styles[3]; }
    const THighlightInfo& OtherURL() const { return m_styles[4]; }
    void SetWebURL(const THighlightInfo& info) { SetStyle(0, info); }
    void SetEmailURL(const THighlightInfo& info) { SetStyle(1, info); }
    void SetNNTP_URL(const THighlightInfo& info) { SetStyle(2, info); }
    void SetFileURL(const THighlightInfo& info) { SetStyle(3, info); }
    void SetOtherURL(const THighlightInfo& info) { SetStyle(4, info); }
    const THighlightInfo& StyleOf(int prefix) const;

    const TPlusCharSet& Separators() const { return m_separators.Set(); }
    void SetSeparators(const TPlusCharSet& separators);

    // A click on a link hands it on (on), at once or at the double click (DblClickLaunch).
    bool LaunchURLs = true;
    bool DblClickLaunch = false;
    // Told of every link clicked, then asked whether to open it; the owner opens it.
    TPlusUrlEvent OnURL;
    TPlusUrlLaunchEvent OnURLLaunch;

    // The link of the last click, and whether a double click waits to launch it.
    const QString& LinkText() const { return m_click.LinkText; }
    bool DoubleClickPending() const { return m_click.DblClickPending; }

    int ContextCount() const override { return kPrefixCount; }
    void MouseHook(TPlusHighlightEngine& editor, unsigned flags, TPlusHilitMessage message) override;

protected:
    void Refine(TPlusScanContext& context, qsizetype from, qsizetype to) override;
    // Hands the clicked link to the owner: OnURL, then OnURLLaunch.
    virtual void Launch(TPlusHighlightEngine& editor);
    // The link kind at the caret (-1 none) and its text.
    int LinkAtCaret(TPlusHighlightEngine& editor, QString& text) const;
    // The link a click at the caret hands on; false when it hands on none.
    virtual bool LinkForClick(TPlusHighlightEngine& editor, QString& text) const;
    // The presses that click a link.
    virtual unsigned ClickPresses() const { return pmhLeftPressed; }

    TPlusLinkClick m_click;

private:
    void SetStyle(int group, const THighlightInfo& info);

    int m_baseContext = 1024;
    std::array<THighlightInfo, 5> m_styles;
    TPlusSeparators m_separators;
};

using TURLHighlighter = TUrlHighlighterU;

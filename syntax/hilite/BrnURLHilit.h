#pragma once
// The link highlighters. TBrnURLHilit (Unicode editor) and TBrnURLHilitAnsi
// (ANSI editor) mark web, mail, news, FTP and other links (the framework's
// recogniser, run kinds 1024 + the prefix's position) and report a click on
// one to the editor's owner: with Ctrl held through OnURLLaunch, without it
// through OnURLClickNoCtrl. FTP links are never reported; "gopher." links
// get "gopher://" in front. The highlighter opens nothing itself.
//
// The owner opens a reported link through the shell service with
// BrnLinkUrl() and BrnLinkSchemes(), so that the text of a document can only
// ever reach the desktop's handlers of web, mail and news addresses, never a
// local file or a script.
//
// TBrnImgHighlighter, the image-link highlighter of the ANSI editor, marks
// the emoticon token ":)". No chain includes it; its click only raises
// OnIMGLaunch.

#include "editor/EditorParts.h"
#include "platform/memo/PlusUrlHighlighter.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class TBrnURLHilit : public TUrlHighlighterU, public IBrnLinkHilit
{
public:
    TBrnURLHilit();

    // A click on a link without Ctrl held (sender, var URL).
    TPlusUrlEvent OnURLClickNoCtrl;

    // IBrnLinkHilit: the four link styles of the class (lsEmotIcon is not one).
    void SetLinkColors(TBrnLinkStyle style, TPlusColor foreground, TPlusColor background) override;
    void SetLinkFontStyle(TBrnLinkStyle style, std::uint8_t fontStyle) override;

protected:
    // Exactly Ctrl (of the keyboard's modifiers): OnURLLaunch; otherwise OnURLClickNoCtrl.
    void Launch(TPlusHighlightEngine& editor) override;
    // FTP links are never handed on; a bare gopher host gets its scheme.
    bool LinkForClick(TPlusHighlightEngine& editor, QString& text) const override;
    // A right press clicks a link as well as a left one.
    unsigned ClickPresses() const override;
};

class TBrnURLHilitAnsi : public TBrnURLHilit
{
};

// The address a link's text stands for, with the scheme its prefix implies:
// "www." and bare host names become http, a bare mail address mailto, "ftp."
// ftp. An empty URL for text that names no address.
QUrl BrnLinkUrl(const QString& linkText);
// The schemes a clicked link may be opened with.
const QStringList& BrnLinkSchemes();

// The image-link token kinds.
enum TIMGType { imgEmotionIcon };

class TBrnImgHighlighter : public TPlusHighlighter, public IBrnLinkHilit
{
public:
    TBrnImgHighlighter();
    ~TBrnImgHighlighter() override;

    int BaseContext() const { return m_baseContext; }
    void SetBaseContext(int baseContext);
    // Italic, on the tooltip colour, grey, with the hand cursor unless set.
    const THighlightInfo& EmotIcon() const { return m_emotIcon; }
    void SetEmotIcon(const THighlightInfo& info);
    bool LaunchURLs = true;
    bool DblClickLaunch = false;
    // (sender, the current scope, the token's kind): whether to mark it.
    std::function<bool(TBrnImgHighlighter* sender, int currentContext, TIMGType type)> OnIMG;
    // (sender, var link): told of a clicked token, "IMG://" and its text.
    std::function<bool(TBrnImgHighlighter* sender, QString& url)> OnIMGLaunch;

    // The link text of the last click.
    const QString& LinkText() const { return m_click.LinkText; }

    // IBrnLinkHilit: lsEmotIcon only.
    void SetLinkColors(TBrnLinkStyle style, TPlusColor foreground, TPlusColor background) override;
    void SetLinkFontStyle(TBrnLinkStyle style, std::uint8_t fontStyle) override;

    void MouseHook(TPlusHighlightEngine& editor, unsigned flags, TPlusHilitMessage message) override;

protected:
    void Refine(TPlusScanContext& context, qsizetype from, qsizetype to) override;

private:
    void Launch();

    int m_baseContext = 1024;
    THighlightInfo m_emotIcon;
    TPlusLinkClick m_click;
};

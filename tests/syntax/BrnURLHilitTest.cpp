/*
 * Checks which pieces of text are marked as links or emoticons, and what a mouse click on one of
 * them sets off. The link fixture feeds the engine modifier keys and button state from its own
 * fields, and its two callbacks record whether a click was launched or merely reported. A launched
 * link is also turned into an address and handed to a fake shell, so the tests can compare the
 * text clicked with the address opened. Clicks are simulated by placing the caret and then
 * notifying the engine.
 */
#include "HiliteTestSupport.h"

#include "syntax/hilite/BrnURLHilit.h"

#include "app/dispatch/FakeServices.h"

namespace {

struct TLinkFixture : TKindFixture {
    TLinkFixture()
    {
        url.SetPriority(true);
        Engine.SetHighlighter(&url);
        // Both hooks read the fixture's fields at the time of the call, so a test can change the
        // keys or the pending button between two notifications.
        Engine.KeyboardModifiers = [this] { return modifiers; };
        Engine.RightPressPending = [this] { return rightPending; };
        url.OnURLLaunch = [this](TUrlHighlighterU*, QString& link) {
            launched << link;
            // What the page collection does with it.
            shell.OpenUrl(BrnLinkUrl(link), BrnLinkSchemes());
            return true;
        };
        url.OnURLClickNoCtrl = [this](TUrlHighlighterU*, QString& link) { clicked << link; };
    }
    // A left press with the caret inside the first link of text.
    void Click(const QString& text, Qt::KeyboardModifiers held, qsizetype at = 2)
    {
        Memo.SetText(text);
        modifiers = held;
        // The caret decides which link is hit, so it has to be in place before the press. The
        // default of 2 lies inside a link that starts at offset 0.
        Memo.SetSelStart(at);
        Engine.MouseNotify(pmhLeftPressed);
    }

    TBrnURLHilit url;
    Qt::KeyboardModifiers modifiers;
    bool rightPending = false;
    QStringList launched;
    QStringList clicked;
    TFakeShellService shell;
};

} // namespace

TEST(BrnURLHilit, LinksOfEachKind)
{
    struct TCase {
        QString Text;
        std::string Runs;
    } cases[] = {
        {"see http://a.b/c.", "4-16:1024"},   {"WWW.x.org", "0-9:1025"},       {"mailto:me@x.org", "0-15:1026"},
        {"me@x.org", "0-8:1027"},             {"news:comp.lang", "0-14:1028"}, {"nntp://h/g", "0-10:1029"},
        {"ftp://h/f", "0-9:1030"},            {"ftp.x.org", "0-9:1031"},       {"gopher://h", "0-10:1032"},
        {"gopher.x", "0-8:1033"},             {"telnet://h", "0-10:1034"},     {"tn3270://h", "0-10:1035"},
        {"wais://h", "0-8:1036"},             {"prospero://h", "0-12:1037"},   {"https://a", "0-9:1038"},
        {"xwww.a", ""},
    };
    TLinkFixture f;
    for (const TCase& c : cases)
        EXPECT_EQ(f.Run(c.Text).toStdString(), c.Runs) << c.Text.toStdString();
}

TEST(BrnURLHilit, AClickOnEachKind)
{
    struct TCase {
        QString Text;
        QString Launched; // with Ctrl held, "" for nothing
        QString Opened; // what reaches the desktop, "" for nothing
    } cases[] = {
        {"http://a.b/c", "http://a.b/c", "http://a.b/c"},
        {"https://a.b", "https://a.b", "https://a.b"},
        {"www.x.org/p", "www.x.org/p", "http://www.x.org/p"},
        {"me@x.org", "me@x.org", "mailto:me@x.org"},
        {"mailto:me@x.org", "mailto:me@x.org", "mailto:me@x.org"},
        {"news:comp.lang", "news:comp.lang", "news:comp.lang"},
        {"ftp://h/f", "", ""}, // FTP links are never opened
        {"ftp.x.org", "", ""},
        {"gopher.x", "gopher://gopher.x", "gopher://gopher.x"},
        {"telnet://h", "telnet://h", "telnet://h"},
    };
    for (const TCase& c : cases) {
        TLinkFixture f;
        f.Click(c.Text, Qt::ControlModifier);
        // value(0) gives an empty string for an empty list, which is how a case with "" expects
        // that nothing was launched.
        EXPECT_EQ(f.launched.value(0), c.Launched) << c.Text.toStdString();
        EXPECT_TRUE(f.clicked.isEmpty());
        EXPECT_EQ(f.shell.Calls().empty() ? QString() : f.shell.Calls()[0].Target, c.Opened) << c.Text.toStdString();

        // Without Ctrl (or with more than Ctrl): only told, never opened.
        for (Qt::KeyboardModifiers held : {Qt::KeyboardModifiers(), Qt::ControlModifier | Qt::ShiftModifier}) {
            // A fresh fixture for each set of keys keeps earlier clicks out of the recorded lists.
            TLinkFixture g;
            g.Click(c.Text, held);
            EXPECT_TRUE(g.launched.isEmpty());
            EXPECT_EQ(g.clicked.value(0), c.Launched) << c.Text.toStdString();
            EXPECT_TRUE(g.shell.Calls().empty());
        }
    }
}

TEST(BrnURLHilit, DeferredClicks)
{
    // A right press pending: the release of another button cancels.
    TLinkFixture f;
    f.rightPending = true;
    f.Click("http://a.b", Qt::ControlModifier);
    EXPECT_TRUE(f.launched.isEmpty());
    f.Engine.MouseNotify(pmhMessage, TPlusHilitMessage::RightOrMiddle);
    f.Engine.MouseNotify(pmhMessage, TPlusHilitMessage::LeftUp);
    EXPECT_TRUE(f.launched.isEmpty());

    // Launch on double click: at the release after it, the caret back at the click.
    TLinkFixture g;
    g.url.DblClickLaunch = true;
    // The link covers 2-12, so offset 5 is inside it. The caret is moved to 0 before the release,
    // and the final check expects it back at 5.
    g.Click("x http://a.b", Qt::ControlModifier, 5);
    EXPECT_TRUE(g.launched.isEmpty());
    g.Engine.MouseNotify(pmhMessage, TPlusHilitMessage::LeftDoubleClick);
    g.Memo.SetSelStart(0);
    g.Engine.MouseNotify(pmhMessage, TPlusHilitMessage::LeftUp);
    EXPECT_EQ(g.launched, QStringList{"http://a.b"});
    EXPECT_EQ(g.Memo.SelStart(), 5);
}

TEST(BrnURLHilit, OnlyAddressesReachTheDesktop)
{
    TFakeShellService shell;
    for (const QString& text : {QStringLiteral("file:///etc/passwd"), QStringLiteral("javascript:alert(1)"),
                                QStringLiteral("smb://host/share"), QStringLiteral("")})
        EXPECT_FALSE(shell.OpenUrl(BrnLinkUrl(text), BrnLinkSchemes())) << text.toStdString();
    EXPECT_TRUE(shell.Calls().empty());
}

TEST(BrnImgHighlighter, MarksTheEmoticonAndOpensNothing)
{
    TKindFixture f(TPlusTextKind::Ansi);
    TBrnImgHighlighter img;
    img.SetPriority(true);
    f.Engine.SetHighlighter(&img);
    // The emoticon in x:) follows a letter and is not marked. The last one starts at 9 and takes
    // in -b, ending at 13 before the comma.
    EXPECT_EQ(f.Run(":) a x:) :)-b, c"), "0-2:1024 9-13:1024");
    EXPECT_EQ(img.EmotIcon().Style, psItalic);

    QStringList launched;
    img.OnIMGLaunch = [&](TBrnImgHighlighter*, QString& url) {
        launched << url;
        return true;
    };
    f.Memo.SetSelStart(10);
    f.Engine.MouseNotify(pmhLeftPressed);
    EXPECT_EQ(launched, QStringList{"IMG://:)-b"});
}

// The memo's mouse and key messages reaching the highlighters of its engine:
// a click on a link, a double click for a member that launches on one, the
// messages that end listening, and the link cursor.

#include "support/QtPrinters.h"
#include "HighlightTestSupport.h"
#include "MemoViewSupport.h"

#include "platform/memo/PlusHilitMouse.h"
#include "platform/memo/PlusUrlHighlighter.h"

namespace {

// Joins a memo, an engine and a link highlighter, with the mouse hook between them. Addresses to
// be launched are collected in a list, so a test can tell both whether and how often a click got
// through.
class HilitMouse : public MemoViewTest
{
protected:
    // The memo belongs to the base class, so it exists before the engine that is built on it and
    // is destroyed after it.
    HilitMouse() : engine(memo) {}

    void SetUp() override
    {
        MemoViewTest::SetUp();
        // Requests for idle work are accepted and dropped, so nothing runs behind a test's back.
        engine.RequestIdle = [] {};
        engine.SetHighlighter(&urls);
        engine.SetStyleSink(&memo);
        memo.SetStyleSource(&engine);
        urls.OnURLLaunch = [this](TUrlHighlighterU*, QString& url) {
            launched << url;
            return true;
        };
        mouse = std::make_unique<TPlusHilitMouse>(memo, engine);
        memo.SetText(u"see http://a.b/c now");
    }
    void TearDown() override
    {
        // The hook goes first, since it was made from both the memo and the engine. Then the two
        // are parted: the engine is destroyed before the memo, which must not keep it as its style
        // source.
        mouse.reset();
        memo.SetStyleSource(nullptr);
        engine.SetStyleSink(nullptr);
    }

    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        // Qt reports the buttons still down after the event, so the released button is left out
        // while a pressed one is included.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, at, memo.viewport()->mapToGlobal(at), button, held, Qt::NoModifier);
        // Delivery is synchronous: whatever the event causes has happened when this returns, and a
        // test can check it on the next line.
        QApplication::sendEvent(memo.viewport(), &event);
    }

    TPlusHighlightEngine engine;
    TUrlHighlighterU urls;
    std::unique_ptr<TPlusHilitMouse> mouse;
    QStringList launched;
    const QPoint link{X(8) + 2, 8}; // inside "http://a.b/c"
    const QPoint plain{X(1) + 2, 8}; // inside "see"
};

} // namespace

TEST_F(HilitMouse, AClickOnALinkReachesTheLinkHighlighter)
{
    Click(plain);
    EXPECT_TRUE(launched.isEmpty());
    Click(link);
    EXPECT_EQ(launched, QStringList{"http://a.b/c"});
    // The fixture never sets this callback, so finding it filled shows that the hook supplied it.
    EXPECT_TRUE(bool(engine.KeyboardModifiers)) << "the members can read the keyboard";
}

TEST_F(HilitMouse, ADoubleClickLaunchesAMemberThatWaitsForOne)
{
    urls.DblClickLaunch = true;
    Send(QEvent::MouseButtonPress, link);
    Send(QEvent::MouseButtonRelease, link);
    EXPECT_TRUE(launched.isEmpty()) << "a single click waits";
    // Qt sends press, release, double click, release; the launch is expected only after the last
    // of these.
    Send(QEvent::MouseButtonDblClick, link);
    Send(QEvent::MouseButtonRelease, link);
    EXPECT_EQ(launched, QStringList{"http://a.b/c"});
    EXPECT_FALSE(engine.IsListening(&urls));
}

TEST_F(HilitMouse, KeysWheelAndOtherButtonsEndListening)
{
    // Stays true throughout, so in every case the press on the link starts listening instead of
    // launching.
    bool rightPending = true;
    engine.RightPressPending = [&] { return rightPending; };
    struct TCase {
        std::function<void()> Message;
        const char* Name;
    } cases[] = {
        {[&] { Key(Qt::Key_Left); }, "key"},
        {[&] {
             Send(QEvent::MouseButtonPress, plain, Qt::RightButton);
             Send(QEvent::MouseButtonRelease, plain, Qt::RightButton);
         },
         "right button"},
        {[&] {
             QWheelEvent wheel(QPointF(link), memo.viewport()->mapToGlobal(QPointF(link)), {}, QPoint(0, -120),
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(memo.viewport(), &wheel);
         },
         "wheel"},
        {[&] { mouse->Stop(); }, "stop"},
    };
    for (const TCase& c : cases) {
        Send(QEvent::MouseButtonPress, link); // deferred: a right press is pending
        EXPECT_TRUE(engine.IsListening(&urls)) << c.Name;
        c.Message();
        EXPECT_FALSE(engine.IsListening(&urls)) << c.Name;
        // Had the listening gone on, this release could launch the link; the empty list at the end
        // shows that it does not.
        Send(QEvent::MouseButtonRelease, link);
    }
    EXPECT_TRUE(launched.isEmpty());
}

TEST_F(HilitMouse, TheLinkCursorShowsOverLinks)
{
    QTest::mouseMove(memo.viewport(), link);
    EXPECT_EQ(memo.viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(memo.viewport(), plain);
    EXPECT_EQ(memo.viewport()->cursor().shape(), Qt::IBeamCursor);
    // Same height as the link but beyond the text, where the ordinary text cursor is expected.
    QTest::mouseMove(memo.viewport(), QPoint(X(30), 8)); // past the end of the line
    EXPECT_EQ(memo.viewport()->cursor().shape(), Qt::IBeamCursor);
}

TEST_F(HilitMouse, LeavesTheMemoWhenItGoes)
{
    Send(QEvent::MouseButtonPress, link);
    // The press has launched already. With the hook gone, neither the release that belongs to it
    // nor a whole new click adds to the list.
    mouse.reset();
    Send(QEvent::MouseButtonRelease, link);
    Click(link);
    EXPECT_EQ(launched.size(), 1) << "only the click made while the hook was there";
}

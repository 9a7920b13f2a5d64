/*
 * Checks which URLs may be handed to the desktop and how one-shot timers fire. Each URL case gets
 * a fresh fake shell, whose call list shows whether the URL got through. The timer cases run
 * twice, once on a manual clock and once on the Qt event loop, with a small driver hiding the
 * difference so that both must give the same firings. A last test uses the manual clock alone,
 * where exact due times can be compared.
 */
#include "app/dispatch/FakeServices.h"
#include "app/dispatch/OneShotTimer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

TEST(ServicesTest, OnlyTheSchemesACallerAllowsReachTheDesktop)
{
    const QStringList web = {QStringLiteral("http"), QStringLiteral("https")};
    const struct
    {
        const char* Url;
        // Schemes match without regard to case, so "HTTP" passes a list that holds "http"; a
        // relative address has no scheme to match and is refused.
        bool Allowed;
    } rows[] = {
        {"https://example.org/help", true},
        {"HTTP://example.org", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"mailto:someone@example.org", false},
        {"relative/page.html", false},
        {"", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Url);
        TFakeShellService shell;
        const QUrl url(QString::fromLatin1(row.Url));
        EXPECT_EQ(IsUrlSchemeAllowed(url, web), row.Allowed);
        EXPECT_EQ(shell.OpenUrl(url, web), row.Allowed);
        EXPECT_EQ(shell.Calls().size(), row.Allowed ? 1u : 0u) << "a refused URL never reaches the desktop";
    }
    TFakeShellService shell;
    EXPECT_TRUE(shell.OpenUrl(QUrl(QStringLiteral("file:///tmp/a.html")), {QStringLiteral("file")}));
}

namespace {

// Drives either kind of timer until nothing is left to fire.
struct TTimerDriver
{
    const char* Name;
    std::function<std::unique_ptr<ITimerFactory>()> Make;
    std::function<void(ITimerFactory&, const std::vector<IOneShotTimer*>&)> RunUntilIdle;
};

bool AnyActive(const std::vector<IOneShotTimer*>& timers)
{
    for (IOneShotTimer* timer : timers)
        if (timer->IsActive())
            return true;
    return false;
}

} // namespace

// The same cases for the program's timers and the manual ones, so that the
// tests that use the manual timers test what the program does.
TEST(ServicesTest, OneShotTimersFireOncePerSeriesOfStarts)
{
    const TTimerDriver drivers[] = {
        {"manual", [] { return std::make_unique<TManualTimerFactory>(); },
         [](ITimerFactory& f, const std::vector<IOneShotTimer*>&) { static_cast<TManualTimerFactory&>(f).RunAll(); }},
        {"qt", [] { return std::make_unique<TQtTimerFactory>(); },
         [](ITimerFactory&, const std::vector<IOneShotTimer*>& timers) {
             // Qt timers fire only while events are processed, so the loop pumps them in slices of
             // up to 10 ms. The 5 second deadline keeps a timer that stays active from hanging the
             // test.
             QDeadlineTimer deadline(5000);
             while (AnyActive(timers) && !deadline.hasExpired())
                 QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
         }},
    };
    for (const TTimerDriver& driver : drivers) {
        SCOPED_TRACE(driver.Name);
        std::unique_ptr<ITimerFactory> factory = driver.Make();
        std::unique_ptr<IOneShotTimer> a = factory->CreateTimer();
        std::unique_ptr<IOneShotTimer> b = factory->CreateTimer();
        std::unique_ptr<IOneShotTimer> c = factory->CreateTimer();
        std::vector<int> fired;
        a->SetHandler([&] { fired.push_back(1); });
        b->SetHandler([&] {
            fired.push_back(2);
            // Started again from its own handler: fires once more.
            if (std::count(fired.begin(), fired.end(), 2) == 1)
                b->Start();
        });
        c->SetHandler([&] { fired.push_back(3); });

        a->SetInterval(5);
        a->Start();
        // The second Start replaces the first instead of adding to it, so a puts a single 1 into
        // the list.
        a->Start();
        EXPECT_TRUE(a->IsActive());
        b->SetInterval(-1);
        EXPECT_EQ(b->Interval(), 0);
        b->Start();
        c->SetInterval(1);
        c->Start();
        c->Stop();
        EXPECT_FALSE(c->IsActive());

        driver.RunUntilIdle(*factory, {a.get(), b.get(), c.get()});
        // Sorting drops the order of firing and leaves the counts: one for a, two for b, and none
        // for c, which was stopped before it fell due.
        std::sort(fired.begin(), fired.end());
        EXPECT_EQ(fired, (std::vector<int>{1, 2, 2}));
        EXPECT_FALSE(a->IsActive());
    }
}

TEST(ServicesTest, ManualTimersFireInTheOrderTheyFallDue)
{
    TManualTimerFactory timers;
    std::vector<std::pair<char, long long>> fired;
    auto slow = timers.CreateTimer();
    auto fast = timers.CreateTimer();
    slow->SetInterval(300);
    fast->SetInterval(100);
    slow->SetHandler([&] { fired.emplace_back('s', timers.Now()); });
    fast->SetHandler([&] {
        fired.emplace_back('f', timers.Now());
        // Only the first firing restarts the timer: the size is 1 at time 100 and 2 at time 200,
        // so fast ends there and slow follows at 300.
        if (fired.size() == 1)
            fast->Start(); // due again at 200, still before the slow one
    });
    slow->Start();
    fast->Start();
    timers.Advance(1000);
    EXPECT_EQ(fired, (std::vector<std::pair<char, long long>>{{'f', 100}, {'f', 200}, {'s', 300}}));
    EXPECT_EQ(timers.Now(), 1000);
    // Destroying a timer takes it out of the factory's count: two were made and slow is left.
    fast.reset();
    EXPECT_EQ(timers.TimerCount(), 1);
}

#include "platform/ui/LoopGuard.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// Guards held in a nest, let go out of order; a close ends what ends on a
// close, the session's end the rest, each once and the innermost first; an
// end that lets another guard go before its turn leaves that one alone.
TEST(LoopGuard, CountsTheWorkAndEndsItOnceTheInnermostFirst)
{
    QStringList ended;
    const auto end = [&ended](const char* name) { return [&ended, name] { ended << QString::fromLatin1(name); }; };
    std::optional<TLoopGuard> inner;
    {
        TLoopGuard change(QStringLiteral("change"), end("change"));
        auto tool = std::make_unique<TLoopGuard>(QStringLiteral("tool"), end("tool"), TLoopGuard::EndOnClose);
        inner.emplace(QStringLiteral("wait"));
        EXPECT_EQ(LoopGuardCount(), 3);
        EXPECT_EQ(LoopGuardNames(), (QStringList{"change", "tool", "wait"}));

        EndGuardedWork(false);
        EXPECT_EQ(ended, QStringList{"tool"});
        EXPECT_TRUE(tool->Ended());
        EXPECT_FALSE(change.Ended());
        EndGuardedWork(false);
        EXPECT_EQ(ended, QStringList{"tool"}) << "once";

        // The last one held goes first; the count follows.
        tool.reset();
        EXPECT_EQ(LoopGuardNames(), (QStringList{"change", "wait"}));

        TLoopGuard later(QStringLiteral("later"), [&] {
            ended << QStringLiteral("later");
            inner.reset(); // its loop quits at once
        });
        EndGuardedWork(true);
        EXPECT_EQ(ended, (QStringList{"tool", "later", "change"}));
        EXPECT_FALSE(inner.has_value());
        EXPECT_TRUE(change.Ended());
        EXPECT_EQ(LoopGuardCount(), 2);
    }
    EXPECT_EQ(LoopGuardCount(), 0);
    EXPECT_TRUE(LoopGuardNames().isEmpty());
}

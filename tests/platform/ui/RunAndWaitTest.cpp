/*
 * Runs real programs through /bin/sh and checks the exit code handed back, with -1 for one that
 * cannot start or dies by a signal.
 */
#include "platform/ui/RunAndWait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

TEST(RunAndWait, ExitCodesArgumentsAndEventsMeanwhile)
{
    // Arguments reach the program as they are: no shell reads them.
    EXPECT_EQ(RunAndWait(u"/bin/sh"_qs, {u"-c"_qs, u"exit $#"_qs, u"sh"_qs, u"a b; exit 9"_qs, u"$(false)"_qs}), 2);
    EXPECT_EQ(RunAndWait(u"/bin/sh"_qs, {u"-c"_qs, u"exit 3"_qs}), 3);
    EXPECT_EQ(RunAndWait(u"/no/such/program"_qs, {}), -1);
    EXPECT_EQ(RunAndWait(u"/bin/sh"_qs, {u"-c"_qs, u"kill -9 $$"_qs}), -1);

    // The zero timer fires only if events are processed during the wait.
    bool delivered = false;
    QTimer::singleShot(0, [&] { delivered = true; });
    EXPECT_EQ(RunAndWait(u"/bin/sh"_qs, {u"-c"_qs, u"sleep 0.2"_qs}), 0);
    EXPECT_TRUE(delivered);
}

/*
 * Checks the nested lock that stops windows from repainting. Begin and end calls are counted, and
 * only the first and the last of them switch a window's updates; a null window locks every
 * top-level window. The count outlives a single test, so the fixture resets it.
 */
#include "platform/ui/UpdateLock.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <memory>

namespace {

class UpdateLock : public ::testing::Test
{
protected:
    // Runs after a failed test too, so a lock left held cannot reach the next one.
    void TearDown() override { ResetUpdateLock(); }
};

} // namespace

TEST_F(UpdateLock, OnlyTheOutermostLevelLocksAndUnlocks)
{
    QWidget window;
    BeginUpdateLock(&window, true);
    EXPECT_FALSE(window.updatesEnabled());
    BeginUpdateLock(&window, true);
    // Inner levels only add to the count, even with other arguments than the outermost.
    BeginUpdateLock(nullptr, false);
    EXPECT_EQ(UpdateLockCount(), 3);
    EndUpdateLock();
    EndUpdateLock();
    EXPECT_FALSE(window.updatesEnabled());
    EndUpdateLock();
    EXPECT_TRUE(window.updatesEnabled());
    EXPECT_EQ(UpdateLockCount(), 0);
    EndUpdateLock(); // one too many
    EXPECT_EQ(UpdateLockCount(), 0);
    EXPECT_TRUE(window.updatesEnabled());
}

TEST_F(UpdateLock, TheDesktopLockTakesEveryWindowAndGivesBackOnlyItsOwn)
{
    QWidget first;
    QWidget second;
    QWidget stoppedElsewhere;
    // Off before the lock began, so its end must not switch it on.
    stoppedElsewhere.setUpdatesEnabled(false);
    auto closing = std::make_unique<QWidget>();
    BeginUpdateLock(nullptr, false);
    EXPECT_FALSE(first.updatesEnabled());
    EXPECT_FALSE(second.updatesEnabled());
    EXPECT_FALSE(closing->updatesEnabled());
    closing.reset(); // a window that goes while the lock is held
    EndUpdateLock();
    EXPECT_TRUE(first.updatesEnabled());
    EXPECT_TRUE(second.updatesEnabled());
    EXPECT_FALSE(stoppedElsewhere.updatesEnabled());
}

TEST_F(UpdateLock, ResetReleasesEveryLevelAndMessagesWaitForTheLock)
{
    QWidget window;
    int delivered = 0;
    BeginUpdateLock(&window, true);
    BeginUpdateLock(&window, true);
    // Queued, so it runs only once events are processed, which SafeProcessMessages puts off while
    // a lock is held.
    QMetaObject::invokeMethod(qApp, [&] { ++delivered; }, Qt::QueuedConnection);
    SafeProcessMessages();
    EXPECT_EQ(delivered, 0);
    ResetUpdateLock();
    EXPECT_EQ(UpdateLockCount(), 0);
    EXPECT_TRUE(window.updatesEnabled());
    SafeProcessMessages();
    EXPECT_EQ(delivered, 1);
}

#include "MemoTestSupport.h"

#include "platform/memo/BlockText.h"
#include "platform/memo/ParagraphBuilder.h"

#include <memory>

// Blocks of a large text are carved from a region one after another; the
// newest gives back what it did not use and may grow in place, any other
// moves to the heap when it grows, and the region outlives the arena.
TEST(BlockText, RegionStorageIsPackedAndOutlivesTheArena)
{
    auto arena = std::make_unique<TTextArena>();
    TBlockText first;
    first.Allocate(100, arena.get());
    ASSERT_TRUE(first.InRegion());
    first.Append(u"hello", 5);
    first.Fit(arena.get()); // keeps a little room for typing
    EXPECT_GE(first.Capacity(), 5);
    EXPECT_LT(first.Capacity(), 100);
    TBlockText second;
    second.Allocate(100, arena.get());
    EXPECT_EQ(second.Data(), first.Data() + first.Capacity());
    second.Append(u"world", 5);
    second.Reserve(300, arena.get()); // the newest grows where it is
    EXPECT_EQ(second.Data(), first.Data() + first.Capacity());
    EXPECT_EQ(second.Capacity(), 300);
    first.Replace(5, 0, u"!!", 2);
    EXPECT_TRUE(first.InRegion());
    const QString more(200, u'+');
    first.Replace(7, 0, reinterpret_cast<const char16_t*>(more.utf16()), more.size()); // no room: to the heap, text kept
    EXPECT_FALSE(first.InRegion());
    EXPECT_EQ(QStringView(first.Data(), first.Size()), QString(u"hello!!" + more));
    const TBlockText copy(second);
    EXPECT_FALSE(copy.InRegion());
    arena.reset();
    EXPECT_EQ(QStringView(second.Data(), second.Size()), u"world");
    EXPECT_EQ(QStringView(copy.Data(), copy.Size()), u"world");
}

TEST(BlockText, ALargeTextBuildsIntoRegionsAndEditsLikeAnyOther)
{
    QString text;
    for (int i = 0; text.size() < 5'000'000; ++i)
        text.append(QStringLiteral("paragraph number %1 with some words\n").arg(i));
    TPlusDocument document;
    document.AdoptParagraphs(TParagraphBuilder::Build(text));
    document.SetLineBreak(pbLF);
    ASSERT_EQ(document.Text(), text);
    EXPECT_TRUE(document.Buffer().CheckInvariants());
    EXPECT_LE(document.Buffer().HeapBytes(), text.size() * 2 * 11 / 10);
    const TPlusSnapshot snapshot = document.Snapshot();
    const qsizetype middle = document.ParagraphCount() / 2;
    document.Replace({middle, 3}, {middle + 2000, 5}, u"joined\nacross blocks");
    document.Replace({0, 0}, {0, 0}, QString(70000, u'x')); // past a block's size
    EXPECT_TRUE(document.Buffer().CheckInvariants());
    document.Undo();
    document.Undo();
    EXPECT_EQ(document.Text(), text);
    EXPECT_EQ(snapshot.Text(), text);
}

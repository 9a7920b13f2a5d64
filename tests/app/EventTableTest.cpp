/*
 * Holds the event-id list and the command table to routing rules written out here by hand.
 * ExpectedEntry maps an id to its entry point, and the first test walks the whole list against it;
 * the second ties chosen ids to their number and name. The last two work on TCommandTable, first
 * filled by the program's own registration, then by hand to see what it refuses. A new id
 * therefore needs changes here too: the count and, as a rule, the ranges.
 */
#include "app/commands/Commands.h"
#include "app/dispatch/CommandTable.h"
#include "core/dispatch/EventIds.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Which entry point serves an id, from the ranges the dispatcher is built
// around: written out here independently of EventIds.def.
TEventEntry ExpectedEntry(int id)
{
    // Has to be checked before the ranges, since each of these ids lies inside one: 105 would
    // otherwise count as Main, 220 as View and 268 as Ext.
    static const std::set<int> withoutCommand = {105, 106, 115, 116, 176, 220, 234, 239, 247, 258, 268, 269};
    if (withoutCommand.count(id))
        return TEventEntry::None;
    if ((id >= 0 && id <= 93) || (id >= 99 && id <= 180) || id == 282)
        return TEventEntry::Main;
    if (id >= 94 && id <= 98)
        return TEventEntry::Search;
    if ((id >= 181 && id <= 259) || id == 283 || id == 284)
        return TEventEntry::View;
    if (id >= 260 && id <= 281)
        return TEventEntry::Ext;
    // Reached only by ids below 0 or above 284, as the ranges cover everything between.
    return TEventEntry::None;
}

} // namespace

TEST(EventTableTest, ListIsContiguousRoutedAsTheRangesSayAndNamedOnce)
{
    ASSERT_EQ(EventIdCount, 285);
    std::set<std::string> names;
    for (int position = 0; position < EventIdCount; ++position) {
        SCOPED_TRACE(position);
        EXPECT_EQ(ListedEventId(position), position) << "ids must run without gaps, in order";
        EXPECT_EQ(EventEntry(position), ExpectedEntry(position)) << EventName(position);
        // Copied into a std::string so that the set compares the text; bare pointers could differ
        // for equal names.
        const std::string name = EventName(position);
        EXPECT_TRUE(name.starts_with("ev")) << name;
        EXPECT_TRUE(names.insert(name).second) << "name used twice: " << name;
    }
    // 285 is the first id past the end. Lookups beyond the list must give None and an empty name,
    // not a null pointer, which EXPECT_STREQ would tell apart.
    EXPECT_EQ(EventEntry(285), TEventEntry::None);
    EXPECT_EQ(EventEntry(65535), TEventEntry::None);
    EXPECT_STREQ(EventName(285), "");
}

TEST(EventTableTest, NamesSitAtTheirIds)
{
    // A line lost or added in the list shifts every name after it.
    const struct
    {
        // The rows take both sides of each change of range, such as 93 and 94 or 259 and 260,
        // where a shift by one would also change the entry point.
        TEventId Id;
        int Number;
        const char* Name;
    } rows[] = {
        {TEventId::evNewDocument, 0, "evNewDocument"},
        {TEventId::evOpenFile, 8, "evOpenFile"},
        {TEventId::evCreateCaptureFrame, 93, "evCreateCaptureFrame"},
        {TEventId::evReplace, 94, "evReplace"},
        {TEventId::evQuickSearch, 98, "evQuickSearch"},
        {TEventId::evFocusEditor, 99, "evFocusEditor"},
        {TEventId::evApplyHighlighting, 102, "evApplyHighlighting"},
        {TEventId::evDeferEvent, 156, "evDeferEvent"},
        {TEventId::evCopyFilePath, 180, "evCopyFilePath"},
        {TEventId::evDocumentChanged, 181, "evDocumentChanged"},
        {TEventId::evGotoLine, 231, "evGotoLine"},
        {TEventId::evUpdateProjectButtons, 259, "evUpdateProjectButtons"},
        {TEventId::evLoadExtensionsDeferred, 260, "evLoadExtensionsDeferred"},
        {TEventId::evApplySyntaxChanges, 281, "evApplySyntaxChanges"},
        {TEventId::evLoadResourceLibrary, 282, "evLoadResourceLibrary"},
        {TEventId::evMainFormCloseQuery, 284, "evMainFormCloseQuery"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ToInt(row.Id), row.Number) << row.Name;
        EXPECT_STREQ(EventName(row.Number), row.Name);
    }
}

TEST(EventTableTest, EveryCommandFileRegistersUnderItsOwnEntryPointOnce)
{
    TCommandTable table;
    // Throws when two files take one id or an id sits behind the wrong entry.
    ASSERT_NO_THROW(RegisterAllCommands(table));
    for (int id = 0; id < EventIdCount; ++id) {
        const auto eventId = static_cast<TEventId>(id);
        // Counts in how many of the four tables the id has a handler. None at all is accepted even
        // for an id with an entry point, so this does not show that every command is implemented.
        const int held = (table.FindMain(eventId) ? 1 : 0) + (table.FindView(eventId) ? 1 : 0) +
                         (table.FindExt(eventId) ? 1 : 0) + (table.FindSearch(eventId) ? 1 : 0);
        EXPECT_LE(held, 1) << EventName(id);
        if (EventEntry(id) == TEventEntry::None) {
            EXPECT_EQ(held, 0) << EventName(id);
        }
    }
}

TEST(EventTableTest, RegistrationRefusesASecondHandlerAndAForeignEntryPoint)
{
    TCommandTable table;
    const TMainHandler main = [](TOvEventHandler&, QObject*, TEventId, TMainArgs&) { return 0; };
    const TViewHandler view = [](TOvEventHandler&, QObject*, TEventId, TViewArgs&) { return 0; };

    table.AddMain(TEventId::evOpenFile, main);
    EXPECT_THROW(table.AddMain(TEventId::evOpenFile, main), std::logic_error);
    // The handler must suit the id's entry point: evOpenFile (8) belongs to Main, evGotoLine (231)
    // to View, 105 to none, and 300 is past the list.
    EXPECT_THROW(table.AddView(TEventId::evOpenFile, view), std::logic_error);
    EXPECT_THROW(table.AddMain(TEventId::evGotoLine, main), std::logic_error);
    EXPECT_THROW(table.AddMain(TEventId::evUnused105, main), std::logic_error);
    EXPECT_THROW(table.AddMain(static_cast<TEventId>(300), main), std::logic_error);
    EXPECT_THROW(table.AddMain(TEventId::evClosePage, TMainHandler()), std::logic_error);

    // Replacing hands back what was there, so a test can put it back.
    const TMainHandler old = table.ReplaceMain(TEventId::evOpenFile, nullptr);
    EXPECT_TRUE(static_cast<bool>(old));
    // Replacing with nullptr empties the place, though AddMain refuses an empty handler. The entry
    // point still binds, so ReplaceView throws for a Main id.
    EXPECT_EQ(table.FindMain(TEventId::evOpenFile), nullptr);
    EXPECT_THROW(table.ReplaceView(TEventId::evOpenFile, view), std::logic_error);
}

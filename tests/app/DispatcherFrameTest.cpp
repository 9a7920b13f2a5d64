#include "DispatcherFixture.h"

#include "core/dispatch/EventSink.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <QDialog>
#include <QStringList>
#include <QtTest/QTest>

namespace {

class EFailed : public std::runtime_error
{
public:
    EFailed() : std::runtime_error("command failed") {}
};

} // namespace

using FrameTest = DispatcherTest;

TEST_F(FrameTest, AnIdAnEntryPointDoesNotServeDoesNothingAndAnswersZero)
{
    // Spies on the ids tried, so a call routed to the wrong entry point
    // would show up.
    Spy(TEventId::evOpenFile, 7);
    Spy(TEventId::evGotoLine, 7);
    Spy(TEventId::evFind, 7);
    Spy(TEventId::evGetDocText, 7);

    const struct
    {
        TEventEntry Entry;
        int Id;
    } rows[] = {
        {TEventEntry::Main, 95},  {TEventEntry::Main, 105},  {TEventEntry::Main, 176}, {TEventEntry::Main, 231},
        {TEventEntry::Main, 264}, {TEventEntry::Main, 283},  {TEventEntry::Main, 9999},
        {TEventEntry::View, 8},   {TEventEntry::View, 220},  {TEventEntry::View, 264}, {TEventEntry::View, 300},
        {TEventEntry::Ext, 8},    {TEventEntry::Ext, 231},   {TEventEntry::Ext, 268},
        {TEventEntry::Search, 8}, {TEventEntry::Search, 99},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << EntryName(row.Entry) << " " << row.Id);
        const auto id = static_cast<TEventId>(row.Id);
        QString out = QStringLiteral("kept");
        int result = -1;
        switch (row.Entry) {
        case TEventEntry::Main: result = D->HandleEvent(nullptr, id); break;
        case TEventEntry::View: result = D->HandleViewEvent(nullptr, id); break;
        case TEventEntry::Ext: result = D->HandleExtensionEvent(nullptr, id, out); break;
        case TEventEntry::Search: result = D->HandleSearchEvent(nullptr, id); break;
        case TEventEntry::None: break;
        }
        EXPECT_EQ(result, 0);
        EXPECT_EQ(out, u"kept");
        EXPECT_TRUE(Calls().empty());
        EXPECT_EQ(D->NestingCount(), 0);
        EXPECT_FALSE(D->Busy());
    }

    // The same ids on their own entry points reach their commands.
    EXPECT_EQ(D->HandleEvent(nullptr, TEventId::evOpenFile), 7);
    EXPECT_EQ(D->HandleViewEvent(nullptr, TEventId::evGotoLine), 7);
    EXPECT_EQ(D->HandleSearchEvent(nullptr, TEventId::evFind), 7);
    EXPECT_EQ(D->HandleExtensionEvent(nullptr, TEventId::evGetDocText), 7);
    EXPECT_EQ(Calls().size(), 4u);
}

TEST_F(FrameTest, CounterAndBusyFlagAcrossNestedCalls)
{
    struct
    {
        int InnerCount = -1;
        bool InnerBusy = false;
        int CountAfterInner = -1;
        bool BusyAfterInner = true;
    } seen;

    D->Commands().ReplaceView(TEventId::evUpdateCaption, [&seen](TOvEventHandler& d, QObject*, TEventId, TViewArgs&) {
        seen.InnerCount = d.NestingCount();
        seen.InnerBusy = d.Busy();
        return 0;
    });
    D->Commands().ReplaceMain(TEventId::evOpenFile, [&seen](TOvEventHandler& d, QObject*, TEventId, TMainArgs&) {
        EXPECT_TRUE(d.Busy());
        d.HandleViewEvent(nullptr, TEventId::evUpdateCaption);
        seen.CountAfterInner = d.NestingCount();
        seen.BusyAfterInner = d.Busy();
        return 2;
    });

    EXPECT_EQ(D->HandleEvent(nullptr, TEventId::evOpenFile), 2);
    EXPECT_EQ(seen.InnerCount, 2);
    EXPECT_TRUE(seen.InnerBusy);
    // Every way out clears the flag, the inner one too, while the outer
    // command still runs.
    EXPECT_EQ(seen.CountAfterInner, 1);
    EXPECT_FALSE(seen.BusyAfterInner);
    EXPECT_EQ(D->NestingCount(), 0);
    EXPECT_FALSE(D->Busy());
}

TEST_F(FrameTest, AThrowingCommandLeavesTheFrameBalancedAndTheErrorGoesOn)
{
    D->Commands().ReplaceExt(TEventId::evZipFiles, [](TOvEventHandler&, QObject*, TEventId, QString&, TExtArgs&) -> int {
        throw EFailed();
    });
    int countInOuter = -1;
    D->Commands().ReplaceMain(TEventId::evSaveAllDocuments,
                              [&countInOuter](TOvEventHandler& d, QObject*, TEventId, TMainArgs&) {
                                  try {
                                      d.HandleExtensionEvent(nullptr, TEventId::evZipFiles);
                                  } catch (const EFailed&) {
                                      countInOuter = d.NestingCount();
                                  }
                                  return 0;
                              });

    EXPECT_THROW(D->HandleExtensionEvent(nullptr, TEventId::evZipFiles), EFailed);
    EXPECT_EQ(D->NestingCount(), 0);
    EXPECT_FALSE(D->Busy());

    EXPECT_EQ(D->HandleEvent(nullptr, TEventId::evSaveAllDocuments), 0);
    EXPECT_EQ(countInOuter, 1);
    EXPECT_EQ(D->NestingCount(), 0);
}

TEST_F(FrameTest, CommandsGetTheUsualValuesAndTheirOwnCopy)
{
    TMainArgs mainSeen;
    TViewArgs viewSeen;
    TExtArgs extSeen;
    D->Commands().ReplaceMain(TEventId::evOpenFile, [&](TOvEventHandler&, QObject*, TEventId, TMainArgs& a) {
        mainSeen = a;
        a.S = QStringLiteral("changed");
        return 0;
    });
    D->Commands().ReplaceView(TEventId::evGotoLine, [&](TOvEventHandler&, QObject*, TEventId, TViewArgs& a) {
        viewSeen = a;
        return 0;
    });
    D->Commands().ReplaceExt(TEventId::evGetDocText, [&](TOvEventHandler&, QObject*, TEventId, QString& out, TExtArgs& a) {
        extSeen = a;
        out += QStringLiteral(" out");
        return 0;
    });

    const TMainArgs given{.S = QStringLiteral("a.txt")};
    D->HandleEvent(nullptr, TEventId::evOpenFile, given);
    EXPECT_EQ(given.S, u"a.txt");
    EXPECT_EQ(mainSeen.S, u"a.txt");
    EXPECT_EQ(mainSeen.I1, nullptr);
    EXPECT_EQ(mainSeen.I4, nullptr);
    EXPECT_EQ(mainSeen.I2 + mainSeen.I3, 0);
    EXPECT_EQ(mainSeen.J1 + mainSeen.J2 + mainSeen.J3, -3);

    D->HandleViewEvent(nullptr, TEventId::evGotoLine);
    EXPECT_EQ(viewSeen.I1 + viewSeen.I2, 0);
    EXPECT_EQ(viewSeen.J1 + viewSeen.J2, -2);

    QString out = QStringLiteral("in");
    D->HandleExtensionEvent(nullptr, TEventId::evGetDocText, out);
    EXPECT_EQ(out, u"in out");
    EXPECT_EQ(extSeen.J1 + extSeen.J2, -2);
    EXPECT_EQ(extSeen.J3, 0);
}

TEST_F(FrameTest, CoreServicesReachTheEntryPointOfTheirId)
{
    ASSERT_NE(EventSink, nullptr);
    Spy(TEventId::evSetDocumentClass, 4);
    Spy(TEventId::evSetStatusText, 5);
    Spy(TEventId::evGetStatusText, 6);
    Spy(TEventId::evFind, 9);

    TEventArgs args;
    args.S = QStringLiteral("text");
    args.J1 = 3;
    EXPECT_EQ(SendEvent(nullptr, ToInt(TEventId::evSetDocumentClass), args), 4);
    EXPECT_EQ(SendEvent(nullptr, ToInt(TEventId::evSetStatusText), args), 5);
    EXPECT_EQ(SendEvent(nullptr, ToInt(TEventId::evGetStatusText), args), 6);
    // A search request cannot be said in these arguments.
    EXPECT_EQ(SendEvent(nullptr, ToInt(TEventId::evFind), args), 0);
    EXPECT_EQ(SendEvent(nullptr, 70000, args), 0);

    ASSERT_EQ(Calls().size(), 3u);
    EXPECT_EQ(Calls()[0].J1, 3);
    EXPECT_EQ(Calls()[0].S, u"text");
    EXPECT_EQ(Calls()[1].Entry, TEventEntry::View);
    EXPECT_EQ(Calls()[1].S, u"text"); // as S1
    EXPECT_EQ(Calls()[2].Entry, TEventEntry::Ext);

    // It stops being the sink when it goes.
    D.reset();
    EXPECT_EQ(EventSink, nullptr);
    EXPECT_EQ(SendEvent(nullptr, ToInt(TEventId::evSetDocumentClass), args), 2);
}

// What was put off while a file loaded runs once no load waits and the
// command that loaded is over, in its order; a command among it also waits
// for a modal dialog, a key does not (it goes into the dialog).
TEST_F(FrameTest, PutOffWorkRunsInItsOrderOnceTheLoadAndItsCommandAreOver)
{
    QStringList ran;
    TMainWindowFlags& flags = Fakes.MainWindow.Flags();
    flags.Streaming = true;
    D->PutOff([&] { ran << "key 1"; }, false);
    D->PutOff([&] { ran << "open"; }, true);
    D->PutOff([&] { ran << "key 2"; }, false);
    QTest::qWait(120);
    EXPECT_TRUE(ran.isEmpty()) << "the load waits";

    // The load is over, its command not yet: the events it lets in run nothing.
    D->Commands().ReplaceMain(TEventId::evOpenFile, [&](TOvEventHandler&, QObject*, TEventId, TMainArgs&) {
        flags.Streaming = false;
        QTest::qWait(120);
        ran << "command ends";
        return 0;
    });
    D->HandleEvent(nullptr, TEventId::evOpenFile);
    EXPECT_EQ(ran, QStringList{"command ends"});

    // A modal dialog: the key before the command goes into it; the command
    // and what follows it wait for its end.
    QDialog dialog;
    dialog.setModal(true);
    dialog.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran.size() == 2; }, 2000));
    QTest::qWait(60);
    EXPECT_EQ(ran, (QStringList{"command ends", "key 1"})) << "the command waits for the dialog";
    dialog.hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !D->HasPutOffWork(); }, 2000));
    EXPECT_EQ(ran, (QStringList{"command ends", "key 1", "open", "key 2"}));
}

// A command that loads or saves holds the keys typed into the document
// window for as long as it runs, the commands it runs in turn included; the
// command that ran it does not, once it is over. Held by the outer one, they
// wait for the outer one's end.
TEST_F(FrameTest, KeysWaitForTheCommandThatLoadsOrSavesUntilItIsOver)
{
    QStringList seen;
    const auto look = [&](const char* where) {
        seen << QStringLiteral("%1 %2").arg(where).arg(D->KeysWaitForCommand() ? "held" : "free");
    };
    D->Commands().ReplaceView(TEventId::evUpdateCaption, [&](TOvEventHandler&, QObject*, TEventId, TViewArgs&) {
        look("inner");
        return 0;
    });
    D->Commands().ReplaceMain(TEventId::evSaveDocument, [&](TOvEventHandler& d, QObject*, TEventId, TMainArgs&) {
        look("save before");
        d.HoldKeysUntilCommandEnds();
        d.HandleViewEvent(nullptr, TEventId::evUpdateCaption);
        look("save after");
        return 0;
    });
    D->Commands().ReplaceMain(TEventId::evSaveDocumentAs, [&](TOvEventHandler& d, QObject*, TEventId, TMainArgs&) {
        d.HandleEvent(nullptr, TEventId::evSaveDocument);
        look("outer after the save");
        return 0;
    });
    D->Commands().ReplaceMain(TEventId::evSaveAllDocuments, [&](TOvEventHandler& d, QObject*, TEventId, TMainArgs&) {
        d.HoldKeysUntilCommandEnds();
        d.HandleEvent(nullptr, TEventId::evSaveDocument);
        look("holding outer after the save");
        return 0;
    });

    D->HandleEvent(nullptr, TEventId::evSaveDocumentAs);
    EXPECT_EQ(seen, (QStringList{"save before free", "inner held", "save after held", "outer after the save free"}));
    EXPECT_FALSE(D->KeysWaitForCommand());
    seen.clear();
    D->HandleEvent(nullptr, TEventId::evSaveAllDocuments);
    EXPECT_EQ(seen, (QStringList{"save before held", "inner held", "save after held", "holding outer after the save held"}));
    EXPECT_FALSE(D->KeysWaitForCommand());
    // Outside a command there is nothing to wait for.
    D->HoldKeysUntilCommandEnds();
    EXPECT_FALSE(D->KeysWaitForCommand());
}

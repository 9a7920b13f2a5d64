/*
 * Feeds errors to the dispatcher's LogErrorHandler and checks three results: the by-reference
 * doLog flag, the messages shown and the close requests on the fake main window. The table test
 * covers the choice between writing an entry, closing the program and showing the
 * regular-expression message. The RegExprHookTest cases add a syntax definition on disk and an
 * editor that uses it, and follow both after a pattern error. The last test goes through a real
 * TBrnLogger with the hook installed and reads the log file back. Direct calls start with doLog
 * true, so a false afterwards can only come from the handler.
 */
#include "DispatcherFixture.h"

#include "core/log/BrnLoggerU.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using LogHookTest = DispatcherTest;
using enum TEventId;

namespace {

const QString kSeriousText = QStringLiteral("Closing application because of a serious error...");
const QString kRegExprCaption = QStringLiteral("Regular Expression Error!");

} // namespace

// Class and method decide together: EAccessViolation in CloseBtnClick closes the program, in
// SaveBtnClick it is merely written, and EConvertError in CloseBtnClick is written too. Letter
// case counts, as "formcreate" and "EregExpr" are both treated as ordinary entries.
// TPcre::ERegExprSyntax shows that the class need not equal ERegExpr to count as a pattern error.
TEST_F(LogHookTest, WhichEntriesAreDroppedAndWhatTheUserIsTold)
{
    const struct
    {
        const char* ExceptionClass;
        const char* Method;
        bool Created; // the main window has finished its creation
        // The value doLog must have after the call; false means the entry is dropped.
        bool Written;
        const char* Caption; // of the one message shown; nullptr: none
        int CloseRequests;
        // Counted apart from CloseRequests: EConvertError in FormCreate gives 1 and 0 with the
        // window created, but 0 and 1 before that.
        int ClosesWithoutQuery;
    } rows[] = {
        {"EAccessViolation", "CloseBtnClick", true, false, "INTERNAL ERROR!", 1, 0},
        {"EAccessViolation", "SaveBtnClick", true, true, nullptr, 0, 0},
        {"EConvertError", "CloseBtnClick", true, true, nullptr, 0, 0},
        {"EConvertError", "FormCreate", true, false, "INTERNAL ERROR!", 1, 0},
        {"EBrnStreamError", "FormShow", true, false, "INTERNAL ERROR!", 1, 0},
        // Before the main window is there, nothing can be lost by closing at once.
        {"EConvertError", "FormCreate", false, false, "INTERNAL ERROR!", 0, 1},
        {"EConvertError", "formcreate", true, true, nullptr, 0, 0},
        {"ERegExpr", "Apply", true, false, "Regular Expression Error!", 0, 0},
        {"TPcre::ERegExprSyntax", "Apply", true, false, "Regular Expression Error!", 0, 0},
        {"EregExpr", "Apply", true, true, nullptr, 0, 0},
        // The serious case wins over the regular-expression one.
        {"ERegExpr", "FormShow", true, false, "INTERNAL ERROR!", 1, 0},
        {"EOutOfResources", "LoadFile", true, true, nullptr, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.ExceptionClass << " in " << row.Method);
        // The fakes outlive a row, so both are reset here; otherwise messages and close counts of
        // earlier rows would add up.
        Dialogs.Clear();
        Fakes.MainWindow = TFakeMainWindow();
        // Set after the fresh window is assigned, which would overwrite it.
        Fakes.MainWindow.Created = row.Created;

        bool doLog = true;
        D->LogErrorHandler(nullptr, QString::fromLatin1(row.ExceptionClass), QStringLiteral("what went wrong"),
                           QString::fromLatin1(row.Method), doLog);

        EXPECT_EQ(doLog, row.Written);
        if (row.Caption) {
            // Asserted because the next line reads element 0. A failure here ends the whole test,
            // so the later rows are not run.
            ASSERT_EQ(Dialogs.Shown().size(), 1u);
            const TMessageRequest& shown = Dialogs.Shown()[0].Message;
            EXPECT_EQ(shown.Caption, QString::fromLatin1(row.Caption));
            EXPECT_EQ(shown.DlgType, mtError);
            EXPECT_EQ(shown.Buttons, mbOK);
            // The pattern message carries the exception's own text after the fixed part, and
            // startsWith leaves room for more behind it. The serious text is compared whole, so
            // "what went wrong" must not appear in it.
            if (shown.Caption == kRegExprCaption)
                EXPECT_TRUE(shown.Message.startsWith(u"The Definitions of the Regular Expressions are not correct.\r\n"
                                                     u"Please Re-define the Regular Expressions.\r\n"
                                                     u"Orvanta will Disable the Regular Expressions for now.\r\n\r\n"
                                                     u"what went wrong"));
            else
                EXPECT_EQ(shown.Message, kSeriousText);
        } else {
            EXPECT_TRUE(Dialogs.Shown().empty());
        }
        EXPECT_EQ(Fakes.MainWindow.CloseRequests, row.CloseRequests);
        EXPECT_EQ(Fakes.MainWindow.ClosesWithoutQuery, row.ClosesWithoutQuery);
        // A closing program must really end, not hide in the tray.
        EXPECT_EQ(Fakes.MainWindow.Flags().ExitFromTray, row.CloseRequests + row.ClosesWithoutQuery > 0);
    }
}

// Gives the tests the class PERL with regular expressions on, in two copies: the file and
// Editor.Doc. Both start out true, so each test can tell which copy the handler changed.
class RegExprHookTest : public DispatcherTest
{
protected:
    RegExprHookTest()
    {
        // The folder has to exist before the definition is saved into it.
        QDir().mkpath(Folders().DataDir() + QStringLiteral("SyntaxDocs"));
        TXMLSyntaxDoc doc = NewSyntaxDoc();
        doc.SetSyntaxName(QStringLiteral("PERL"));
        doc.SetRegularExpressions(true);
        doc.Document()->SaveToFile(SyntaxFile);
        Editor.ClassName = QStringLiteral("PERL");
        Editor.Doc = LoadSyntaxDoc(SyntaxFile);
        // Starts as true so that a later false shows the handler marked the highlighting as out of
        // date.
        Editor.Applied = true;
        Spy(evApplyHighlighting);
    }

    // Loads the file anew on each call, so it tells what is on disk and not what the editor holds.
    bool FileSaysRegularExpressions() const { return LoadSyntaxDoc(SyntaxFile).RegularExpressions(); }

    // Set by its initializer, so it is ready when the constructor body saves and loads through it.
    const QString SyntaxFile = Folders().DataDir() + QStringLiteral("SyntaxDocs/PERL_Syntax.xml");
    TFakeEditor Editor{pkUnicode, 3};
};

TEST_F(RegExprHookTest, OnAnEditorPageTheClassLosesItsRegularExpressionsAndIsHighlightedAgain)
{
    // A second editor on the same page. Exactly one evApplyHighlighting is expected all the same,
    // with the main editor as its sender.
    TFakeEditor split(pkUnicode, 3);
    Fakes.Pages.ShowEditorPage(&Editor, &split);

    bool doLog = true;
    D->LogErrorHandler(nullptr, QStringLiteral("ERegExpr"), QStringLiteral("bad pattern"), QStringLiteral("Apply"), doLog);

    EXPECT_FALSE(doLog);
    EXPECT_FALSE(Editor.Doc->RegularExpressions());
    EXPECT_FALSE(FileSaysRegularExpressions());
    ASSERT_EQ(Fakes.Highlighting.Replaced().size(), 1u);
    EXPECT_EQ(Fakes.Highlighting.Replaced()[0].ClassName, u"PERL");
    EXPECT_FALSE(Fakes.Highlighting.Replaced()[0].Doc.RegularExpressions());
    EXPECT_FALSE(Editor.Applied);
    ASSERT_EQ(CalledIds(), std::vector<TEventId>{evApplyHighlighting});
    EXPECT_EQ(Calls()[0].Sender, &Editor);
}

TEST_F(RegExprHookTest, OnAPageWithoutEditorsOnlyTheMessageIsShown)
{
    Fakes.Pages.ShowExtensionPage();
    // The PERL editor is still open, but not on the page shown. Its highlighting, its file and the
    // class list must all stay as they were.
    Fakes.Pages.OtherEditors = {&Editor};

    bool doLog = true;
    D->LogErrorHandler(nullptr, QStringLiteral("ERegExpr"), QStringLiteral("bad pattern"), QStringLiteral("Apply"), doLog);

    EXPECT_FALSE(doLog);
    EXPECT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_TRUE(FileSaysRegularExpressions());
    EXPECT_TRUE(Editor.Applied);
    EXPECT_TRUE(Fakes.Highlighting.Replaced().empty());
    EXPECT_TRUE(Calls().empty());
}

TEST_F(RegExprHookTest, AnUnwritableSyntaxFileIsReportedAndTheRestStillHappens)
{
    Fakes.Pages.ShowEditorPage(&Editor);
    // A folder in the file's place: the definition cannot be written.
    QFile::remove(SyntaxFile);
    // The file is removed first because mkpath cannot make a folder where a file stands.
    // Editor.Doc was loaded earlier and is not affected.
    QDir().mkpath(SyntaxFile);

    bool doLog = true;
    D->LogErrorHandler(nullptr, QStringLiteral("ERegExpr"), QStringLiteral("bad pattern"), QStringLiteral("Apply"), doLog);

    EXPECT_FALSE(doLog);
    // The regular-expression message comes first; the failed write is the second, at index 1, and
    // names the file.
    ASSERT_EQ(Dialogs.Shown().size(), 2u);
    EXPECT_TRUE(Dialogs.Shown()[1].Message.Message.contains(u"PERL_Syntax.xml"));
    EXPECT_FALSE(Editor.Doc->RegularExpressions());
    EXPECT_EQ(Fakes.Highlighting.Replaced().size(), 1u);
    EXPECT_EQ(CalledIds(), std::vector<TEventId>{evApplyHighlighting});
}

// The first pattern error is dropped by the hook, which shows the message and sends
// evApplyHighlighting. The replaced command then logs the second pattern error while the first is
// still being handled, and that one must reach the file.
TEST_F(RegExprHookTest, ThroughTheLogOnlyOtherEntriesAreWrittenAndAnErrorWhileReapplyingIsWrittenOnce)
{
    TBrnLogger logger;
    ASSERT_TRUE(logger.SetupLogFiles());
    D->InstallLogHook(&logger);
    Fakes.Pages.ShowEditorPage(&Editor);
    // Highlighting again fails with another pattern error: it is written, not
    // taken as a reason to start over.
    D->Commands().ReplaceMain(evApplyHighlighting, [&logger](TOvEventHandler&, QObject*, TEventId, TMainArgs&) {
        logger.LogError(QStringLiteral("second pattern"), QStringLiteral("ERegExpr"), QStringLiteral("THilit"),
                        QStringLiteral("Apply"));
        return 0;
    });

    logger.LogError(QStringLiteral("first pattern"), QStringLiteral("ERegExpr"), QStringLiteral("THilit"),
                    QStringLiteral("Apply"));
    // An ordinary error logged afterwards shows that the hook still lets other entries through.
    logger.LogError(QStringLiteral("disk full"), QStringLiteral("EWriteError"), QStringLiteral("TBrnMemo"),
                    QStringLiteral("SaveToFile"));

    QFile log(logger.ErrorLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_FALSE(text.contains("first pattern"));
    EXPECT_TRUE(text.contains("second pattern"));
    EXPECT_TRUE(text.contains("disk full"));
    // Two pattern errors were logged but only one message appears, so the nested one did not start
    // the handling again.
    EXPECT_EQ(Dialogs.Shown().size(), 1u);

    // The hook goes with the dispatcher.
    D.reset();
    // The logger is a local and would be destroyed before the fixture's dispatcher. Resetting D
    // first lets the hook be removed while the logger still exists.
    EXPECT_FALSE(static_cast<bool>(logger.OnLogError));
}

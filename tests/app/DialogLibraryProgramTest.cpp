// The dialog library's lookup table and zip packaging through the running
// program, with brnGUI.so from the program folder.

#include "ProgramFixture.h"

#include "core/dispatch/EventIds.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

// Sends events through the running program's dispatcher and checks the outcome from outside: the
// top-level windows Qt reports, or the archive left on disk. Both tests show the lookup table
// first. The packing test closes it again and then passes its file list through the extension
// entry point.
class DialogLibraryProgramTest : public ProgramTest
{
protected:
    // The library comes from the program folder; the program started before.
    TScopedEnv ProgramDir{"ORVANTA_PROGRAM_DIR", OV_PROGRAM_BIN_DIR};

    static QList<QWidget*> LookupTables()
    {
        QList<QWidget*> tables;
        // Only visible windows count, so one that is closed but not yet deleted is left out.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QStringLiteral("AsciiForm") && widget->isVisible())
                tables << widget;
        return tables;
    }
};

TEST_F(DialogLibraryProgramTest, TheLookupTableOpensOnce)
{
    EXPECT_EQ(Services->Dispatcher().HandleEvent(nullptr, TEventId::evShowAsciiTable), 0);
    EXPECT_EQ(Services->Dispatcher().HandleEvent(nullptr, TEventId::evShowAsciiTable), 0);
    const QList<QWidget*> tables = LookupTables();
    ASSERT_EQ(tables.size(), 1);
    tables[0]->close();
    // Deferred deletions normally wait for the event loop, so any that closing posted are
    // delivered here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(LookupTables().isEmpty());
    // The library itself reported nothing.
    for (const auto& shown : Dialogs.Shown())
        EXPECT_FALSE(shown.Message.Message.contains(QStringLiteral("brnGUI"))) << shown.Message.Message.toStdString();
}

TEST_F(DialogLibraryProgramTest, DocumentsPackIntoAnArchive)
{
    QTemporaryDir files;
    for (const char* name : {"a.txt", "b c.txt"}) {
        // Leaving the loop body closes the file, which flushes its content before packing starts.
        QFile file(files.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name);
    }
    // The extension manager gives the program its dialog library.
    EXPECT_EQ(Services->Dispatcher().HandleEvent(nullptr, TEventId::evShowAsciiTable), 0);
    for (QWidget* table : LookupTables())
        table->close();

    // The string goes in as a comma-separated list, with the name containing a space in quotes,
    // and comes back as the archive's path.
    QString out = files.filePath("a.txt") + u",\"" + files.filePath("b c.txt") + u'"';
    ASSERT_EQ(Services->Dispatcher().HandleExtensionEvent(nullptr, TEventId::evZipFiles, out, {.S = QStringLiteral("Docs")}),
              0);
    ASSERT_TRUE(QFile::exists(out)) << out.toStdString();
    QProcess unzip;
    // These options print bare entry names, one per line, so stored folder paths would fail the
    // comparison.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), out});
    ASSERT_TRUE(unzip.waitForFinished(10000));
    QStringList names = QString::fromUtf8(unzip.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    names.sort();
    EXPECT_EQ(names, (QStringList{"a.txt", "b c.txt"}));
}

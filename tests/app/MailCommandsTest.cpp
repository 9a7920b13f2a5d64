// The mail commands in the whole program: the strip shown and hidden with
// its menu item and button, files added to its attachments, and the
// current document as the strip takes it.

#include "ProgramFixture.h"

#include "tools/mail/MailFrameU.h"
#include "tools/mail/MailHost.h"
#include "platform/ui/UpdateLock.h"

#include <QFile>
#include <QLineEdit>

namespace {

using enum TEventId;

class MailCommandsTest : public ProgramTest
{
protected:
    TOvEventHandler& D() { return Services->Dispatcher(); }
    TMailFrame& Frame() { return *Window->MailFrame_; }
    // The item name is the key; the menu item and the tool button are separate items, so the tests
    // ask for both.
    bool Down(const char* name) { return Window->Bars().IsDown(QString::fromLatin1(name)); }
};

TEST_F(MailCommandsTest, TheStripTogglesWithItsMenuItemAndButton)
{
    // Asserted first, since Frame() dereferences this pointer.
    ASSERT_TRUE(Window->MailFrame_);
    EXPECT_TRUE(Frame().isHidden());
    // The strip's controls are made no earlier than its first showing.
    EXPECT_FALSE(Frame().ControlsBuilt());

    D().HandleViewEvent(nullptr, evToggleMailPanel);
    EXPECT_FALSE(Frame().isHidden());
    EXPECT_GT(Frame().height(), 0);
    // Nothing is attached yet, so the attachments box stays hidden even in the shown strip.
    EXPECT_TRUE(Frame().AttachmentsEdit->isHidden());
    EXPECT_TRUE(Down("EMailMenuItem"));
    EXPECT_TRUE(Down("EMailToolBtn"));

    // I1 shows: a shown strip stays.
    D().HandleViewEvent(nullptr, evToggleMailPanel, {.I1 = 1});
    EXPECT_FALSE(Frame().isHidden());

    // Without I1 the same event flips the state, so the shown strip goes away and gives up its
    // height.
    D().HandleViewEvent(nullptr, evToggleMailPanel);
    EXPECT_TRUE(Frame().isHidden());
    EXPECT_EQ(Frame().height(), 0);
    EXPECT_FALSE(Down("EMailMenuItem"));
    EXPECT_FALSE(Down("EMailToolBtn"));
    // Update locks taken during the three toggles must all have been released again.
    EXPECT_EQ(UpdateLockCount(), 0);
}

// The steps build on each other's text, so their order matters. With I2 at 0 the files are
// appended after "; ", with 1 they replace what is there. A list in I4 is used instead of S: "/c"
// plus the list gives "/c; /x one; /y", and "ignored" does not appear.
TEST_F(MailCommandsTest, FilesAreAppendedToTheAttachments)
{
    QStringList list{QStringLiteral("/x one"), QStringLiteral("/y")};
    struct TStep
    {
        QString S;
        int I2;
        QStringList* I4;
        QString Want;
    };
    const TStep steps[] = {
        {QStringLiteral("/a"), 0, nullptr, QStringLiteral("/a")},
        {QStringLiteral("/b"), 0, nullptr, QStringLiteral("/a; /b")},
        {QStringLiteral("/c"), 1, nullptr, QStringLiteral("/c")},
        {QStringLiteral("ignored"), 0, &list, QStringLiteral("/c; /x one; /y")},
        {QString(), 1, &list, QStringLiteral("/x one; /y")},
    };
    for (const TStep& step : steps) {
        EXPECT_EQ(D().HandleEvent(nullptr, evSetMailAttachments, {.S = step.S, .I2 = step.I2, .I4 = step.I4}), 0);
        EXPECT_EQ(Frame().AttachmentsEdit->text(), step.Want);
    }
    // The hidden strip shows the attachments when it comes.
    D().HandleViewEvent(nullptr, evToggleMailPanel);
    EXPECT_FALSE(Frame().AttachmentsEdit->isHidden());
    // With attachments waiting, the strip opens on them and not on the address box.
    EXPECT_TRUE(Frame().ToEdit->isHidden());
    EXPECT_EQ(Frame().AttachmentsEdit->text(), QStringLiteral("/x one; /y"));
}

TEST_F(MailCommandsTest, CaptureMailCommandsShowTheStrip)
{
    // Without a capture nothing happens.
    D().HandleEvent(nullptr, evMailImage);
    EXPECT_TRUE(Frame().isHidden());
    // Pasting this small picture from the clipboard provides the capture that the first
    // evMailImage lacked.
    QGuiApplication::clipboard()->setImage(QImage(8, 8, QImage::Format_RGB32));
    D().HandleEvent(nullptr, evSnapshotPasteClipboard);
    // Queued before the command that asks. Even a cancelled question leaves the strip shown.
    Dialogs.QueueMessageAnswer(mrCancel); // the picture-format question
    D().HandleEvent(nullptr, evMailImage);
    EXPECT_FALSE(Frame().isHidden());
    EXPECT_TRUE(Down("EMailToolBtn"));
}

TEST_F(MailCommandsTest, TheStripTakesTheCurrentDocument)
{
    D().HandleViewEvent(nullptr, evToggleMailPanel);
    IMailHost* host = Frame().Host();
    ASSERT_TRUE(host);
    ASSERT_TRUE(Editor());
    Editor()->Memo().setFocus();
    Type(QStringLiteral("abc"));
    // The typed text has not been saved: there is no file name, the document counts as modified
    // and its caption ends in " *". The extension therefore has to come from DefaultExt.
    const std::optional<TMailDocument> doc = host->CurrentDocument();
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->FileName.isEmpty());
    EXPECT_TRUE(doc->Modified);
    EXPECT_TRUE(doc->Caption.endsWith(QStringLiteral(" *"))) << doc->Caption.toStdString();
    EXPECT_EQ(doc->DefaultExt, QStringLiteral(".txt"));
    EXPECT_EQ(doc->Text, QStringLiteral("abc"));

    const QString temp = host->TempFolder();
    ASSERT_FALSE(temp.isEmpty());
    // The name is composed first and the file created from it; an empty result means no file could
    // be made.
    const QString copy = CreateMailCopyFile(MailCopyName(temp, doc->Caption, true, host->Now(), doc->DefaultExt));
    ASSERT_FALSE(copy.isEmpty());
    QString reason;
    ASSERT_TRUE(host->SaveDocumentCopy(copy, reason)) << reason.toStdString();
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Looks for the text within the bytes, so an encoding mark in front of it would do no harm.
    EXPECT_TRUE(file.readAll().contains("abc"));
    // The caption's asterisk must be left out of the name, as Windows does not allow it in file
    // names.
    EXPECT_FALSE(QFileInfo(copy).fileName().contains(u'*'));
}

} // namespace

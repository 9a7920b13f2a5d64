// The mail strip over a fake host: its layout and choices, the names it
// makes, the hand-over to a fake xdg-email, and SMTP against a local
// aiosmtpd server with STARTTLS on a test certificate.

#include "support/TempFolders.h"

#include "core/settings/PreferencesHandlerU.h"
#include "core/settings/RegistryHandlerU.h"
#include "core/settings/SecretStoreU.h"
#include "platform/registry/RegistryStore.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FakeDialogService.h"
#include "tools/mail/MailFrameU.h"
#include "tools/mail/MailHost.h"
#include "tools/mail/OutLookMail.h"
#include "tools/mail/SmtpMail.h"
#include "tools/mail/SmtpSettingsDlg.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTimer>
#include <QToolButton>

namespace {

// The macro holds the folder with the recorder script, the test certificate and its key.
// TSmtpServer::Start builds its arguments from it, and the SMTP fixture hands the same certificate
// to the client to trust.
const QString kTestDir = QStringLiteral(OV_MAIL_TEST_DIR);
// A fixed time makes the names of copies predictable. Minutes, seconds and milliseconds of
// 14:05:12.345 give the "0512345" in the expected names; the hour does not appear there.
const QDateTime kClock(QDate(2026, 12, 15), QTime(14, 5, 12, 345));

// Stands in for the editor around the strip. Tests set the public fields to arrange what the strip
// finds, and read the counters, lists and texts afterwards to see what it asked for. Nothing
// resets them between two sends of one test, so expected counts add up over the test.
class TFakeMailHost : public IMailHost
{
public:
    bool Pages = true;
    std::optional<TMailDocument> Doc;
    QList<TMailDocument> AllDocs; // Index set, Text what a copy holds
    QString Temp;
    QStringList TempFiles;
    QStringList Status;
    QStringList Chosen;
    int Focused = 0;
    int Images = 0;
    int AllImages = 0;
    QString OutputCaption;
    QString Output;

    bool HasPages() override { return Pages; }
    std::optional<TMailDocument> CurrentDocument() override { return Doc; }
    // The document is checked first, so without one no file is made and the call fails. Writing
    // zero bytes still counts as success, so an empty document can be copied.
    bool SaveDocumentCopy(const QString& fileName, QString&) override
    {
        QFile file(fileName);
        return Doc && file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(Doc->Text.toUtf8()) >= 0;
    }
    QList<TMailDocument> AllDocuments() override { return AllDocs; }
    // Finds the document by its Index and not by its place in AllDocs, so that a caller mixing up
    // the two gets the wrong text or a failure. An unknown index fails without creating a file.
    bool SaveDocumentCopyAt(int index, const QString& fileName, QString&) override
    {
        QFile file(fileName);
        for (const TMailDocument& doc : AllDocs)
            if (doc.Index == index)
                return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(doc.Text.toUtf8()) >= 0;
        return false;
    }
    // The folder is made on demand, so a test need not create it before a copy is written. Temp
    // ends in a slash because the expected paths are built by putting the file name straight
    // behind it.
    QString TempFolder() override
    {
        QDir().mkpath(Temp);
        return Temp;
    }
    // Keeps the order of the calls; the hand-over tests compare this list with the copies they
    // expect, so a copy that is made but not reported here fails them.
    void AddTempFile(const QString& fileName) override { TempFiles << fileName; }
    QDateTime Now() override { return kClock; }
    // Empty texts are kept too: a successful hand-over is expected to leave the opening message
    // followed by an empty one that clears the status.
    void SetStatusText(const QString& text) override { Status << text; }
    void MailImage() override { ++Images; }
    void MailImages() override { ++AllImages; }
    QStringList ChooseAttachments() override { return Chosen; }
    void FocusEditor() override { ++Focused; }
    void ShowOutput(const QString& caption, const QString& text) override
    {
        OutputCaption = caption;
        Output = text;
    }
    // Each text starts a new line behind what ShowOutput set. Tests can therefore check the start
    // of Output for the first status and its end for the outcome.
    void AppendOutput(const QString& text) override { Output += u'\n' + text; }
};

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same
// here. A test that must tell them apart asks QFile::exists.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE returns from the function it stands in, which is why this helper has to return void.
// A failure marks the test as failed but does not stop the caller. The file is closed on return,
// so the bytes can be read back at once.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The order of the members matters. Frame holds the address of Host and UseDialogs that of
// Dialogs, so each comes after what it points to and is destroyed before it. The dialogs go to the
// fake service, which records them and gives queued answers, so no test waits for a user.
class MailFrameTest : public TempFoldersTest
{
protected:
    MailFrameTest()
    {
        Host.Temp = Folders().DataDir() + QStringLiteral("Temp/");
        // An unsaved document: it has no file name, so sending it as a file needs a copy. Its
        // caption "Doc1 *" becomes "Doc1" in the name of that copy, and ".txt" is the ending the
        // copy gets.
        Host.Doc = TMailDocument{QString(), QStringLiteral("Text of the document"), true, QStringLiteral(".txt"),
                                 QStringLiteral("Doc1 *")};
        Frame.SetHost(&Host);
        Frame.resize(800, 30);
        // Takes the place of the modal settings dialog, which would block the test. It counts the
        // calls and returns the answer of SettingsGiven; an unset function tests as false, so the
        // result is then that of Cancel.
        Frame.ShowSmtpSettings = [this](QWidget*) {
            ++SettingsShown;
            return SettingsGiven && SettingsGiven();
        };
        // The tests reach into the strip's buttons and fields directly, so it is opened here,
        // before any test body runs. With true the strip ends up shown; the layout test uses false
        // to flip it between shown and hidden.
        Frame.TogglePanel(true);
    }

    TPreferencesHandler Prefs;
    TFakeDialogService Dialogs;
    TScopedDialogService UseDialogs{&Dialogs};
    TFakeMailHost Host;
    TMailFrame Frame;
    int SettingsShown = 0;
    // What the user does in the settings dialog: true for OK. Unset, the
    // dialog is cancelled.
    std::function<bool()> SettingsGiven;
};

// ---------------------------------------------------------------------------
// The strip

// The strip is as tall as what it shows: the button row, the attachments
// too while there are any, every field when expanded; the fields line up
// under their labels' column and reach to the right edge.
TEST_F(MailFrameTest, LayoutHeightsFollowExpansionAndAttachments)
{
    // Sizes are read only after this: it makes the layout compute its geometry now and lets the
    // waiting resize and layout events through. Without it the heights compared below could be
    // those of the previous state.
    const auto settle = [this] {
        Frame.layout()->activate();
        QCoreApplication::processEvents();
    };
    ASSERT_TRUE(Frame.ControlsBuilt());
    EXPECT_FALSE(Frame.isHidden());
    settle();
    const int collapsed = Frame.height();
    // The bounds are lower limits built from size hints, since margins, spacing and the widget
    // style add to the real height. Only the return to the collapsed height is compared exactly.
    EXPECT_GE(collapsed, Frame.OutlookMailBtn->sizeHint().height());
    EXPECT_TRUE(Frame.AttachmentsEdit->isHidden());

    Frame.AppendAttachment(QStringLiteral("/tmp/a"));
    Frame.UpdateLayout();
    settle();
    const int withAttachments = Frame.height();
    EXPECT_GE(withAttachments, collapsed + Frame.AttachmentsEdit->sizeHint().height());
    EXPECT_FALSE(Frame.AttachmentsEdit->isHidden());
    EXPECT_GE(Frame.AttachmentsEdit->y(), Frame.OutlookMailBtn->geometry().bottom());
    EXPECT_TRUE(Frame.ToEdit->isHidden());

    Frame.ExpandBtnClick();
    settle();
    EXPECT_TRUE(Frame.Expanded);
    // Four rows come in addition: To, CC, BCC and Subject. The row of the attachments is already
    // part of withAttachments, as it was shown before the strip was expanded.
    EXPECT_GE(Frame.height(), withAttachments + 4 * Frame.ToEdit->sizeHint().height());
    // Carries the bottom edge of the row before, starting with the buttons, so each field must
    // begin below its predecessor. The list in the loop is therefore the expected order from top
    // to bottom.
    int above = Frame.OutlookMailBtn->geometry().bottom();
    for (QLineEdit* edit : {Frame.ToEdit, Frame.CCEdit, Frame.BCCEdit, Frame.SubjectEdit, Frame.AttachmentsEdit}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        EXPECT_FALSE(edit->isHidden());
        EXPECT_GT(edit->y(), above);
        above = edit->geometry().bottom();
        EXPECT_EQ(edit->x(), Frame.ToEdit->x());
        // Near the right edge, and wide of its label.
        EXPECT_GE(edit->geometry().right(), Frame.width() - 12);
        EXPECT_LE(edit->geometry().bottom(), Frame.height());
    }

    // Collapsing alone would leave the attachments row in place, because the field still holds a
    // name. Clearing the fields removes that row too, and only then can the height equal the first
    // one.
    Frame.ExpandBtnClick();
    Frame.clearBtnClick();
    settle();
    EXPECT_EQ(Frame.height(), collapsed);

    // Toggling hides the strip at height 0; the fields stay.
    Frame.ToEdit->setText(QStringLiteral("kept@x.org"));
    Frame.TogglePanel(false);
    EXPECT_TRUE(Frame.isHidden());
    EXPECT_EQ(Frame.height(), 0);
    Frame.TogglePanel(false);
    EXPECT_FALSE(Frame.isHidden());
    EXPECT_EQ(Frame.ToEdit->text(), QStringLiteral("kept@x.org"));
}

// A themed strip shades its buttons, and a button under the mouse shows the
// face colour, never a black panel with the caption lost in it.
TEST_F(MailFrameTest, AThemedButtonUnderTheMouseKeepsItsFace)
{
    const QColor face(0xD6, 0xE4, 0xF8);
    Frame.SetThemeColors(face, QColor(Qt::white), true);
    Frame.show();
    for (QToolButton* button : {Frame.OutlookMailBtn, Frame.SMTPMailBtn}) {
        // Setting the attribute puts the button into its hovered state without a real mouse, and
        // grab() paints it in that state into an image whose pixels can be counted.
        button->setAttribute(Qt::WA_UnderMouse, true);
        const QImage image = button->grab().toImage();
        int dark = 0;
        // Lightness runs from 0 to 255, and a pixel below 60 counts as dark. The caption and the
        // icon may be dark, so up to a quarter of the area is tolerated; a black panel would be
        // far above that.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += image.pixelColor(x, y).lightness() < 60;
        EXPECT_LT(dark, image.width() * image.height() / 4) << button->objectName().toStdString();
    }
}

// AttachChoiceClick works on the state after the clicked item has already changed its tick. In the
// first case both document items are ticked, the clicked one is the new one, and the other is
// dropped. In the fifth case the clicked item is already unticked, and its counterpart goes as
// well. The document's text has no counterpart and combines with the rest.
TEST_F(MailFrameTest, ChoicesExcludeTheirCounterparts)
{
    struct TCase
    {
        int Clicked;
        std::vector<int> Before;
        std::vector<int> After;
    };
    const TCase cases[] = {
        {mcDocumentAsFile, {mcDocumentAsFile, mcAllDocuments}, {mcDocumentAsFile}},
        {mcAllDocuments, {mcDocumentAsFile, mcAllDocuments}, {mcAllDocuments}},
        {mcCurrentSnapshot, {mcCurrentSnapshot, mcAllSnapshots, mcDocumentAsText}, {mcCurrentSnapshot, mcDocumentAsText}},
        {mcAllSnapshots, {mcCurrentSnapshot, mcAllSnapshots}, {mcAllSnapshots}},
        // Unticking an item also unticks its counterpart.
        {mcDocumentAsFile, {mcAllDocuments}, {}},
        {mcDocumentAsText, {mcDocumentAsText, mcDocumentAsFile, mcAllSnapshots}, {mcDocumentAsText, mcDocumentAsFile, mcAllSnapshots}},
    };
    for (const TCase& c : cases) {
        // All five items, 0 to 4, are set either way, so no tick of the case before survives into
        // this one.
        for (int i = 0; i < 5; ++i)
            Frame.SetChoice(i, std::find(c.Before.begin(), c.Before.end(), i) != c.Before.end());
        Frame.AttachChoiceClick(c.Clicked);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Frame.Choice(i), std::find(c.After.begin(), c.After.end(), i) != c.After.end())
                << "clicked " << c.Clicked << ", item " << i;
    }
}

TEST_F(MailFrameTest, AttachButtonAppendsTheChosenFiles)
{
    Frame.AppendAttachment(QStringLiteral("/old"));
    // The first name has quotes in it, which must be gone from the field. The new names are joined
    // by ";" and put behind the old text with "; ", giving "/old; /a/x.txt;/b/y.txt".
    // LastAttachedFiles holds only the files of this choice, without "/old", and the button's hint
    // shows them.
    Host.Chosen = {QStringLiteral("/a/\"x\".txt"), QStringLiteral("/b/y.txt")};
    Frame.attachBtnClick();
    EXPECT_EQ(Frame.AttachmentsEdit->text(), QStringLiteral("/old; /a/x.txt;/b/y.txt"));
    EXPECT_EQ(Frame.LastAttachedFiles, QStringLiteral("/a/x.txt;/b/y.txt"));
    EXPECT_TRUE(Frame.attachBtn->toolTip().contains(Frame.LastAttachedFiles)) << Frame.attachBtn->toolTip().toStdString();
    // A cancel gives the editor the focus back.
    Host.Chosen.clear();
    // An empty choice is what a cancelled dialog returns. It must change neither the field nor add
    // a separator to it.
    Frame.attachBtnClick();
    EXPECT_EQ(Host.Focused, 1);
    EXPECT_EQ(Frame.AttachmentsEdit->text(), QStringLiteral("/old; /a/x.txt;/b/y.txt"));
}

// ---------------------------------------------------------------------------
// Names and splits

TEST(MailNames, SplitsOfTheAttachmentField)
{
    // This split ends at the first empty part instead of skipping it: "a;;b" gives only "a", and
    // ";a" gives nothing. Blanks around a name are cut. ExistingAttachments, checked below, goes
    // on past empty parts, so the two are not interchangeable.
    const std::pair<const char*, QStringList> handOver[] = {
        {"a; b", {"a", "b"}}, {"a;;b", {"a"}}, {"a;", {"a"}}, {"", {}}, {" a ;b ", {"a", "b"}}, {";a", {}},
    };
    for (const auto& [field, want] : handOver)
        EXPECT_EQ(SplitHandOverAttachments(QString::fromUtf8(field)), want) << field;

    TTempFolders folders;
    const QString a = folders.Path(QStringLiteral("a b.txt"));
    const QString b = folders.Path(QStringLiteral("b.bin"));
    WriteFile(a, "a");
    WriteFile(b, "b");
    // The third name is the test's own folder: it exists but is not a file, so it is dropped like
    // the missing one. The blank inside "a b.txt" belongs to the name and stays, while those
    // around it go.
    EXPECT_EQ(ExistingAttachments(QStringLiteral(" %1 ;;%2; /no/such/file;%3").arg(a, b, folders.Root())),
              QStringList({a, b}))
        << "names trimmed, empty ones skipped, only existing files kept";
    // Both ";" and "," separate addresses, empty parts between them vanish, and the line break at
    // the end is trimmed. The display name stays with its address here; MailboxOf then takes the
    // bare address out of the angle brackets.
    EXPECT_EQ(SplitMailAddresses(QStringLiteral("a@x.org; b@y.org ,, Name <c@z.org>\r\n")),
              QStringList({"a@x.org", "b@y.org", "Name <c@z.org>"}));
    EXPECT_EQ(MailboxOf(QStringLiteral("Name <c@z.org>")), QStringLiteral("c@z.org"));
}

TEST(MailNames, CopyNamesStayInTheTemporaryFolder)
{
    const QString temp = QStringLiteral("/data/Temp/");
    struct TCase
    {
        const char* Caption;
        bool Modified;
        const char* Ext;
        const char* Want;
    };
    // A name is made of the folder, the cleaned caption, "_", the time and the ending. Slashes,
    // backslashes and control characters each become "_", as does a dot at the start, so "../x"
    // turns into "_._x" and cannot leave the folder. An empty caption becomes "_", which with the
    // separator gives the two underscores of the last case.
    const TCase cases[] = {
        {"Doc1 *", true, ".txt", "/data/Temp/Doc1_0512345.txt"},
        {"Doc1", false, ".pas", "/data/Temp/Doc1_0512345.pas"},
        {"../x", false, ".txt", "/data/Temp/_._x_0512345.txt"},
        {"a/b\\c\x01\x7f", false, ".txt", "/data/Temp/a_b_c___0512345.txt"},
        {".hidden", true, ".txt", "/data/Temp/_hidden_0512345.txt"},
        {"", false, ".txt", "/data/Temp/__0512345.txt"},
    };
    for (const TCase& c : cases) {
        const QString name = MailCopyName(temp, QString::fromUtf8(c.Caption), c.Modified, kClock, QString::fromUtf8(c.Ext));
        EXPECT_EQ(name, QString::fromUtf8(c.Want)) << c.Caption;
        // Asks the path rules themselves whether the file lies directly in the temporary folder,
        // independently of the exact name expected above.
        EXPECT_EQ(QFileInfo(name).absolutePath() + u'/', temp) << c.Caption;
    }

    // The copy is created exclusively: an existing file is never written over.
    TTempFolders folders;
    const QString name = folders.Path(QStringLiteral("Doc1_0512345.txt"));
    WriteFile(name, "someone else's");
    // The wanted name is taken, so "_1" is put before the ending and the name really used is
    // returned. Callers have to go on with the returned name and not with the one they asked for.
    const QString made = CreateMailCopyFile(name);
    EXPECT_EQ(made, folders.Path(QStringLiteral("Doc1_0512345_1.txt")));
    EXPECT_EQ(ReadAll(name), QByteArray("someone else's"));
    // When the file cannot be created because its folder is missing, the answer is an empty
    // string, and no folder is made for it.
    EXPECT_TRUE(CreateMailCopyFile(folders.Path(QStringLiteral("no/such/folder/x.txt"))).isEmpty());
}

TEST(MailNames, SmtpUrlsOfTheHostSetting)
{
    // An empty result means the setting is refused. Without a port 25 is used, port 465 selects
    // smtps, and others give smtp; 0, 70000 and "abc" are no ports. An address such as "::1" has
    // several colons, so it is read as a whole and put into brackets instead of being split at its
    // last colon.
    const std::pair<const char*, const char*> cases[] = {
        {"mail.x.org", "smtp://mail.x.org:25"},
        {" mail.x.org:587 ", "smtp://mail.x.org:587"},
        {"mail.x.org:465", "smtps://mail.x.org:465"},
        {"[::1]:2525", "smtp://[::1]:2525"},
        {"::1", "smtp://[::1]:25"},
        {"", ""},
        {"mail.x.org:abc", ""},
        {"mail.x.org:0", ""},
        {"mail.x.org:70000", ""},
        {"a b", ""},
        {"mail.x.org\r\nRCPT TO:<x>", ""},
        {"user@mail.x.org", ""},
        {"smtp://mail.x.org", ""},
        // Only host names and addresses: refused when entered, not by the send.
        {"mail(server)", ""},
        {"-mail.x.org", ""},
        {"mail..x.org", ""},
        {"mail.x.org.", "smtp://mail.x.org.:25"},
        {"my_mail.lan:2525", "smtp://my_mail.lan:2525"},
        {"[zz::1]", ""},
        {"300.1.1.1", ""},
        {"192.168.1.20", "smtp://192.168.1.20:25"},
        {"smtp.bücher.example", "smtp://smtp.bücher.example:25"},
        // An address of the link names its interface after "%": a name or a
        // number, which the URL carries behind "%25".
        {"fe80::1%eth0", "smtp://[fe80::1%25eth0]:25"},
        {"[fe80::1%eth0.100]:587", "smtp://[fe80::1%25eth0.100]:587"},
        {"[fe80::1%wl-p_1]:465", "smtps://[fe80::1%25wl-p_1]:465"},
        {"fe80::1%2", "smtp://[fe80::1%252]:25"},
        {"fe80::1%25", "smtp://[fe80::1%2525]:25"},
        {"fe80::1%25eth0", "smtp://[fe80::1%2525eth0]:25"},
        {"fe80::1%abcdefghijklmno", "smtp://[fe80::1%25abcdefghijklmno]:25"},
        // Anything else after the "%" gives no URL that sends.
        {"::%:>é", ""},
        {"[::%:>é]:25", ""},
        {"::%:>", ""},
        {"fe80::1%", ""},
        {"[fe80::1%]:25", ""},
        {"fe80::1%eth:0", ""},
        {"fe80::1%eth0%1", ""},
        {"fe80::1%e~x", ""},
        {"fe80::1%[x]", ""},
        {"fe80::1%.", ""},
        {"fe80::1%..", ""},
        {"fe80::1%abcdefghijklmnop", ""},
        {"fe80::1%été", ""},
    };
    // The interface name behind "%" is taken as typed and never decoded, which is why "%25" in the
    // setting becomes "%2525" in the URL. Names of 15 characters pass and 16 are refused, the
    // longest an interface name can be on Linux.
    for (const auto& [setting, want] : cases)
        EXPECT_EQ(SmtpUrlOfHost(QString::fromUtf8(setting)), QString::fromUtf8(want)) << setting;

    const std::pair<const char*, bool> loopback[] = {
        {"smtp://127.0.0.1:25", true}, {"smtp://127.8.0.1:25", true}, {"smtp://localhost:25", true},
        {"smtp://[::1]:25", true},     {"smtp://10.0.0.1:25", false}, {"smtp://mail.x.org:25", false},
    };
    for (const auto& [url, want] : loopback)
        EXPECT_EQ(IsLoopbackSmtpUrl(QString::fromUtf8(url)), want) << url;
}

TEST(MailNames, HeaderTextIsEncodedAndCannotAddLines)
{
    EXPECT_EQ(EncodeHeaderText(QStringLiteral("Plain subject")), QStringLiteral("Plain subject"));
    // Mixes characters of two, three and four bytes in UTF-8. The 40 repeated letters alone take
    // 80 bytes, more than one encoded word can hold, so the text has to be broken somewhere in the
    // middle of them.
    const QString subject = QStringLiteral("Grüße aus 東京 – ") + QString(40, QChar(0x00E9)) + QStringLiteral(" 😀");
    const QString encoded = EncodeHeaderText(subject);
    QByteArray decoded;
    for (const QString& word : encoded.split(u' ')) {
        ASSERT_TRUE(word.startsWith(QStringLiteral("=?UTF-8?B?")) && word.endsWith(QStringLiteral("?="))) << word.toStdString();
        // 75 characters is the limit of RFC 2047 for one encoded word, with its frame included.
        EXPECT_LE(word.size(), 75);
        // Every word holds whole characters.
        const QByteArray bytes = QByteArray::fromBase64(word.mid(10, word.size() - 12).toLatin1());
        // A character cut in two at the end of a word would decode to the replacement character
        // and would not come back as the same bytes. Mail programs may decode each word by itself,
        // so each has to be valid alone.
        EXPECT_TRUE(QString::fromUtf8(bytes).toUtf8() == bytes && !QString::fromUtf8(bytes).contains(QChar::ReplacementCharacter));
        decoded += bytes;
    }
    // The words are joined without the blanks between them, as a mail reader does with
    // neighbouring encoded words. The subject's own blanks must therefore be inside the encoded
    // text.
    EXPECT_EQ(QString::fromUtf8(decoded), subject);
    // Carriage return, line feed and the Unicode line separator each become one blank, hence two
    // blanks before "Bcc". Left in place, the break would begin a new header line.
    EXPECT_EQ(HeaderSafe(QStringLiteral("Hi\r\nBcc: x@y\u2028z")), QStringLiteral("Hi  Bcc: x@y z"));
}

// ---------------------------------------------------------------------------
// Hand-over to the desktop's mail program

class HandOverTest : public MailFrameTest
{
protected:
    // The desktop's folders are the test's own: no mail program is set up.
    HandOverTest()
        : m_dataHome("XDG_DATA_HOME", XdgFolder("xdg-data")), m_dataDirs("XDG_DATA_DIRS", XdgFolder("xdg-system")),
          m_configHome("XDG_CONFIG_HOME", XdgFolder("xdg-config")),
          m_configDirs("XDG_CONFIG_DIRS", XdgFolder("xdg-config-system"))
    {
        // PATH belongs to the whole process, so the old value is kept here before any test
        // replaces it. The destructor puts it back even when an ASSERT ended the test early.
        m_oldPath = qgetenv("PATH");
        Bin = Folders().Path(QStringLiteral("bin"));
        QDir().mkpath(Bin);
        ArgsFile = Folders().Path(QStringLiteral("args"));
    }
    ~HandOverTest() override { qputenv("PATH", m_oldPath); }

    // A fake xdg-email first on PATH: it writes each argument, NUL-ended,
    // and ends with the exit code given.
    void FakeXdgEmail(int exitCode)
    {
        const QString script = Bin + QStringLiteral("/xdg-email");
        // NUL is the one character an argument cannot contain, so blanks and line breaks in the
        // arguments come through intact. The ">" empties the file on each run, and the line on the
        // error output is there to turn up in the warning for exit code 1.
        WriteFile(script, QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '%1'\n"
                                         "echo 'something went wrong' >&2\nexit %2\n")
                              .arg(ArgsFile)
                              .arg(exitCode)
                              .toUtf8());
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // PATH then holds this one folder, so an xdg-email installed on the machine cannot be
        // found by mistake. The script still runs, as it names its shell by full path and uses
        // only printf and echo, which the shell has built in.
        qputenv("PATH", Bin.toLocal8Bit());
    }
    QStringList RecordedArgs()
    {
        // Each argument ends in NUL, so the split leaves one empty piece at the end: "a", NUL,
        // "b", NUL gives "a", "b" and "". That piece is removed. A missing file gives a single
        // empty piece and so an empty list, while an empty argument in the middle is kept.
        QStringList args = QString::fromUtf8(ReadAll(ArgsFile)).split(QChar(0));
        if (!args.isEmpty() && args.last().isEmpty())
            args.removeLast();
        return args;
    }
    // Sends and waits for the fake program to end.
    void Send()
    {
        Frame.OutlookMailBtnClick();
        QList<QPointer<QProcess>> started;
        // The processes are collected right after the click, before any event is handled, as the
        // frame may delete one as soon as it has ended. QPointer turns null in that case, and
        // running() then takes the process as finished.
        for (QProcess* process : Frame.findChildren<QProcess*>())
            started << process;
        const auto running = [&started] {
            for (const QPointer<QProcess>& p : started)
                if (p && p->state() != QProcess::NotRunning)
                    return true;
            return false;
        };
        QElapsedTimer clock;
        clock.start();
        // Events are handled while waiting, because the end of the process reaches the frame only
        // through the event loop. The wait stops after 5 seconds, so a program that hangs makes
        // the checks fail instead of blocking the run.
        while (clock.elapsed() < 5000 && running())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
        // Carries out pending deleteLater calls now, which processEvents may leave waiting. A
        // later Send in the same test then does not find old processes among the frame's children.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs while the members are still being constructed, so it may use nothing but the base
    // class, which is complete by then. The same name gives the same path each time, so a test can
    // call it again to find a folder the constructor made.
    QByteArray XdgFolder(const char* name)
    {
        const QString path = Folders().Path(QLatin1String(name));
        QDir().mkpath(path);
        return QFile::encodeName(path);
    }

    QString Bin;
    QString ArgsFile;

private:
    QByteArray m_oldPath;
    TScopedEnv m_dataHome;
    TScopedEnv m_dataDirs;
    TScopedEnv m_configHome;
    TScopedEnv m_configDirs;
};

// The button, its hint, the status and the error name the desktop's mail
// program: the default for mailto links, else one that takes them, else a
// plain "Mail Program".
TEST_F(HandOverTest, TheDesktopsMailProgramIsNamed)
{
    const QString apps = QFile::decodeName(XdgFolder("xdg-data")) + QStringLiteral("/applications/");
    // Writes a desktop entry with the file name as its program. Only the numbered markers are
    // filled in; "%u" stays in the text as the place for the link. An empty types argument makes
    // an entry that announces no link types.
    const auto entry = [&](const char* id, const char* name, const char* types) {
        WriteFile(apps + QLatin1String(id), QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2 %u\n"
                                                            "MimeType=%3\n")
                                                 .arg(QLatin1String(name), QLatin1String(id), QLatin1String(types))
                                                 .toUtf8());
    };
    QDir().mkpath(apps);
    EXPECT_EQ(MailProgramName(), QStringLiteral("Mail Program"));
    // An entry that opens only images must not be taken for a mail program, so the next check has
    // a wrong candidate to pass over.
    entry("viewer.desktop", "Viewer", "image/png;");
    entry("zed.desktop", "Zed Mail", "x-scheme-handler/mailto;");
    EXPECT_EQ(MailProgramName(), QStringLiteral("Zed Mail")) << "one that takes mailto links";
    entry("mailer.desktop", "Mailer", "");
    // Three rules meet here. The default list is used before the added associations, so "Viewer"
    // loses although it is associated with mailto. The first default has no entry file and is
    // passed over. "Mailer" then wins, even though its own entry names no types.
    WriteFile(QFile::decodeName(XdgFolder("xdg-config")) + QStringLiteral("/mimeapps.list"),
              "[Added Associations]\nx-scheme-handler/mailto=viewer.desktop;\n"
              "[Default Applications]\nx-scheme-handler/mailto=gone.desktop;mailer.desktop;\n");
    EXPECT_EQ(MailProgramName(), QStringLiteral("Mailer")) << "the default, past one that is not installed";

    // The strip was first opened by the base class's constructor, before these entries existed.
    // Opening it again makes the button and its hint take up the name found now.
    Frame.TogglePanel(true);
    EXPECT_EQ(Frame.OutlookMailBtn->text(), QStringLiteral("Send via Mailer"));
    EXPECT_EQ(Frame.OutlookMailBtn->toolTip(), QStringLiteral("Sending email via Mailer"));
    FakeXdgEmail(1);
    Send();
    EXPECT_EQ(Host.Status.value(0), QStringLiteral("Opening Mailer..."));
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    // Only the end is compared, since the text begins with the exit code and the program's own
    // error output. The test of the failures checks the whole message.
    const QString shown = Dialogs.Shown()[0].Message.Message;
    EXPECT_TRUE(shown.endsWith(QStringLiteral("An error occurred while trying to open Mailer"))) << shown.toStdString();
}

TEST_F(HandOverTest, TheRecordBecomesTheArgumentVector)
{
    FakeXdgEmail(0);
    const QString a = Folders().Path(QStringLiteral("one file.txt"));
    const QString b = Folders().Path(QStringLiteral("two.bin"));
    // The address beginning with "-" must be missing from the arguments, because xdg-email would
    // read it as an option. The other two, though separated by different signs, are both passed
    // on.
    Frame.ToEdit->setText(QStringLiteral("to@x.org; -evil@x.org, two@x.org"));
    Frame.CCEdit->setText(QStringLiteral("cc@x.org"));
    Frame.BCCEdit->setText(QStringLiteral("bcc@x.org"));
    Frame.SubjectEdit->setText(QStringLiteral("Hello\r\nthere ü"));
    Frame.AppendAttachment(a);
    Frame.AppendAttachment(b);
    Frame.SetChoice(mcDocumentAsText, true);
    Frame.SetChoice(mcCurrentSnapshot, true);
    Send();
    // Options come first and the To addresses last, as they carry no option of their own. The line
    // break in the subject has become two blanks. The two attachments were never created on disk,
    // so the hand-over passes names on without checking that the files exist.
    EXPECT_EQ(RecordedArgs(), QStringList({"--utf8", "--cc", "cc@x.org", "--bcc", "bcc@x.org", "--subject",
                                           "Hello  there ü", "--body", "Text of the document", "--attach", a,
                                           "--attach", b, "to@x.org", "two@x.org"}));
    // The snapshot does not appear among the arguments; the strip asks the host for it once.
    // Afterwards the status is cleared and the attachments are emptied, as after any hand-over
    // that worked.
    EXPECT_EQ(Host.Images, 1);
    EXPECT_EQ(Host.Status, QStringList({"Opening Mail Program...", ""}));
    EXPECT_TRUE(Frame.AttachmentsEdit->text().isEmpty());
    EXPECT_TRUE(Dialogs.Shown().empty());
}

TEST_F(HandOverTest, AnUnsavedDocumentGoesAsACopyAndALongBodyAsAFile)
{
    FakeXdgEmail(0);
    Frame.SetChoice(mcDocumentAsFile, true);
    Frame.SetChoice(mcDocumentAsText, true);
    // Over 40 KB is too long for the argument list here, so the text goes as a file and no
    // "--body" is given. The letter at the end takes more than one byte in UTF-8 and shows that
    // both files are written in that encoding to their very end.
    const QString body = QString(40 * 1024, u'x') + QStringLiteral(" Ω");
    Host.Doc->Text = body;
    Send();
    const QString copy = Host.Temp + QStringLiteral("Doc1_0512345.txt");
    // Both files are made from the same caption at the same fixed time, so the second finds its
    // name taken and gets "_1". They are reported to the host in the order they were made.
    const QString bodyFile = Host.Temp + QStringLiteral("Doc1_0512345_1.txt");
    EXPECT_EQ(RecordedArgs(), QStringList({"--utf8", "--attach", copy, "--attach", bodyFile}));
    EXPECT_EQ(ReadAll(copy), body.toUtf8());
    EXPECT_EQ(ReadAll(bodyFile), body.toUtf8());
    EXPECT_EQ(Host.TempFiles, QStringList({copy, bodyFile}));

    // A saved document goes as its file.
    Host.Doc->FileName = QStringLiteral("/home/u/doc.txt");
    Host.Doc->Text = QStringLiteral("short");
    Frame.SetChoice(mcDocumentAsText, false);
    Send();
    EXPECT_EQ(RecordedArgs(), QStringList({"--utf8", "--attach", "/home/u/doc.txt"}));
}

// "All Documents" attaches every editor page's document: a saved one as its
// file, an unsaved one as a copy in the temporary folder.
TEST_F(HandOverTest, AllDocumentsGoEachAsAFile)
{
    FakeXdgEmail(0);
    // The second document has Index 2 but stands at place 1 in the list. The copy succeeds only if
    // it is asked for by Index, since the fake host knows no document 1. Its ending comes from the
    // document, so the copy is a ".pas" file.
    Host.AllDocs = {TMailDocument{QStringLiteral("/home/u/a.txt"), QStringLiteral("a"), false, QStringLiteral(".txt"),
                                  QStringLiteral("a.txt"), 0},
                    TMailDocument{QString(), QStringLiteral("unsaved text"), true, QStringLiteral(".pas"),
                                  QStringLiteral("Doc2 *"), 2}};
    Frame.SetChoice(mcAllDocuments, true);
    Send();
    const QString copy = Host.Temp + QStringLiteral("Doc2_0512345.pas");
    EXPECT_EQ(RecordedArgs(), QStringList({"--utf8", "--attach", "/home/u/a.txt", "--attach", copy}));
    EXPECT_EQ(ReadAll(copy), QByteArray("unsaved text"));
    EXPECT_EQ(Host.TempFiles, QStringList{copy});
}

TEST_F(HandOverTest, FailuresOfTheMailProgramAreShown)
{
    struct TCase
    {
        int ExitCode; // -1: no program at all
        QString Message;
        int Type;
    };
    // Exit code 3 is how xdg-email reports that it found no program to open, so it gets the same
    // message as a missing xdg-email. Other failures give a warning with the exit code, what the
    // program wrote to its error output, and the general text.
    const TCase cases[] = {
        {-1, MailProgramNotFoundText, mtInformation},
        {3, MailProgramNotFoundText, mtInformation},
        {1, QStringLiteral("The mail program ended with exit code 1. something went wrong\n\r") + MailProgramErrorText(),
         mtWarning},
    };
    for (const TCase& c : cases) {
        Dialogs.Clear();
        if (c.ExitCode < 0)
            qputenv("PATH", Bin.toLocal8Bit()); // holds no xdg-email
        else
            FakeXdgEmail(c.ExitCode);
        Frame.AppendAttachment(QStringLiteral("/x"));
        Send();
        ASSERT_EQ(Dialogs.Shown().size(), 1u) << c.ExitCode;
        EXPECT_EQ(Dialogs.Shown()[0].Message.Message, c.Message);
        EXPECT_EQ(Dialogs.Shown()[0].Message.DlgType, c.Type);
        if (c.Type == mtWarning) {
            EXPECT_EQ(Dialogs.Shown()[0].Message.Caption, MailProgramErrorCaption);
        }
        // Removes the script, so that each case starts with an empty folder and has a program only
        // if it writes one itself.
        QFile::remove(Bin + QStringLiteral("/xdg-email"));
    }
    // Nothing is built or sent without a page.
    FakeXdgEmail(0);
    // The cases above left a record behind. It is deleted first, so that a file found after the
    // click could only come from a new run.
    QFile::remove(ArgsFile);
    Host.Pages = false;
    Send();
    EXPECT_FALSE(QFile::exists(ArgsFile));
}

// ---------------------------------------------------------------------------
// SMTP

// The recorder script on 127.0.0.1, STARTTLS with the test certificate
// unless told otherwise.
class TSmtpServer
{
public:
    static QString Python()
    {
        // Debian's interpreter, where python3-aiosmtpd installs.
        if (QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable())
            return QStringLiteral("/usr/bin/python3");
        // Empty when no interpreter is found. The probe in Available then fails to start, and the
        // SMTP tests are skipped.
        return QStandardPaths::findExecutable(QStringLiteral("python3"));
    }
    // The probe starts an interpreter, which takes time, so its answer is kept in a static and
    // asked once per test process. An interpreter that does not start, hangs for 20 seconds or
    // cannot import the module counts as not available.
    static bool Available()
    {
        static const bool available = [] {
            QProcess probe;
            probe.start(Python(), {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")});
            return probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
        }();
        return available;
    }

    // Returns once the script has printed its first line, which must be "PORT " and a number:
    // "PORT 40123" sets Port to 40123. The tests learn the port only from there. The wait also
    // ends when the script exits or after 20 seconds; a missing line or a port that is not above 0
    // gives false.
    bool Start(const QString& recordFile, const QStringList& options = {})
    {
        m_record = recordFile;
        m_process.start(Python(), QStringList{kTestDir + QStringLiteral("/smtp_recorder.py"), recordFile,
                                              QStringLiteral("--cert"), kTestDir + QStringLiteral("/test-smtp-cert.pem"),
                                              QStringLiteral("--key"), kTestDir + QStringLiteral("/test-smtp-key.pem")} +
                                      options);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000 && !m_process.canReadLine() && m_process.state() != QProcess::NotRunning)
            m_process.waitForReadyRead(100);
        const QByteArray line = m_process.readLine().trimmed();
        if (!line.startsWith("PORT "))
            return false;
        Port = line.mid(5).toInt();
        return Port > 0;
    }
    // Closes the script's standard input and gives it 5 seconds to end before killing it. The last
    // wait lets the process be gone before the QProcess member is destroyed.
    ~TSmtpServer()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }
    // The file holds one JSON object per line and is read anew on each call, so a result reflects
    // the moment it was asked for. Fetch it again after another send.
    QList<QJsonObject> Records() const
    {
        QList<QJsonObject> out;
        for (const QByteArray& line : ReadAll(m_record).split('\n'))
            if (!line.isEmpty())
                out << QJsonDocument::fromJson(line).object();
        return out;
    }
    // Picks the lines with a recipient list, in the order of arrival. Other lines, such as those
    // for a login, are left out, so the size is the number of mails received.
    QList<QJsonObject> Messages() const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& r : Records())
            if (r.contains(QStringLiteral("rcpt")))
                out << r;
        return out;
    }
    // True as soon as any login was tried on this server, whether or not a mail followed. It shows
    // whether a password was sent at all.
    bool AuthSeen() const
    {
        for (const QJsonObject& r : Records())
            if (r.contains(QStringLiteral("auth")))
                return true;
        return false;
    }

    int Port = 0;

private:
    QString m_record;
    QProcess m_process;
};

class SmtpTest : public MailFrameTest
{
protected:
    // This cannot move into the constructor: GTEST_SKIP and ASSERT_TRUE have to be able to return
    // early and keep the test body from running, and a virtual call there would not reach the
    // ServerOptions of a derived fixture. The settings name a complete, working account, so each
    // test spoils only what it is about.
    void SetUp() override
    {
        if (!TSmtpServer::Available())
            GTEST_SKIP() << "python3-aiosmtpd is not installed";
        ASSERT_TRUE(Server.Start(Folders().Path(QStringLiteral("record.jsonl")), ServerOptions()));
        InternetPrefs->SenderAddress = QStringLiteral("Sender <me@x.org>");
        InternetPrefs->SmtpHost = QStringLiteral("127.0.0.1:%1").arg(Server.Port);
        InternetPrefs->SmtpLogin = QStringLiteral("user");
        InternetPrefs->SmtpPassword = Password;
        Frame.SubjectEdit->setText(QStringLiteral("A subject"));
        // A mail with a text: an empty one is asked about.
        Frame.SetChoice(mcDocumentAsText, true);
        // Makes the client accept the test certificate, which no authority on the machine vouches
        // for. Taking this hook away is how one test gets a certificate that is refused.
        Frame.PrepareRequest = [](TSmtpRequest& request) {
            request.CaFile = kTestDir + QStringLiteral("/test-smtp-cert.pem");
        };
    }
    virtual QStringList ServerOptions() const { return {}; }

    // Sends and waits for the outcome; the timer counts its ticks meanwhile.
    TSmtpResult Send(int* ticks = nullptr)
    {
        std::optional<TSmtpResult> result;
        QEventLoop loop;
        // The callback writes to variables of this function, so it must be taken off the frame
        // again before the function returns, as is done below.
        Frame.SendFinished = [&](const TSmtpResult& r) {
            result = r;
            loop.quit();
        };
        QTimer tick;
        // The timer fires only while the event loop runs. A send that held up this thread would
        // leave the count close to zero, and the test of the large mail relies on that.
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [ticks] {
            if (ticks)
                ++*ticks;
        });
        tick.start();
        // Ends the wait after 30 seconds if no outcome comes. With the loop as its context, the
        // timer does nothing once the loop is gone, so it cannot reach into a later send.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        Frame.SMTPMailBtnClick();
        // The click may end without a send, when a question is declined or an address is missing,
        // or the send may already be over. No outcome would arrive then, and the loop would run
        // into its time limit.
        if (Frame.Sending())
            loop.exec();
        Frame.SendFinished = nullptr;
        // If the callback never ran, the result is a failure with a text of its own, so it is not
        // mistaken for an error of the server.
        return result.value_or(TSmtpResult{false, QStringLiteral("no outcome")});
    }

    // A mail to one address, sent without a login.
    TSmtpResult SendWithoutLogin()
    {
        // Both stay cleared in the settings for the rest of the test, so a later plain Send would
        // go without a login too.
        InternetPrefs->SmtpLogin.clear();
        InternetPrefs->SmtpPassword.clear();
        Frame.ToEdit->setText(QStringLiteral("to@x.org"));
        return Send();
    }

    QString Attachment(const QString& name, const QByteArray& bytes)
    {
        const QString path = Folders().Path(name);
        WriteFile(path, bytes);
        return path;
    }

    // This password and the wrong one used below both contain "pw". One search for these two
    // letters in the output is therefore enough to show that neither was printed.
    const QString Password = QStringLiteral("secret-pw");
    TSmtpServer Server;
};

QString Sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

TEST_F(SmtpTest, BlindCopiesStayInTheEnvelopeAndEverySendIsItsOwnMessage)
{
    // Since 7 and 256 have no common factor, each run of 256 bytes contains every byte value once.
    // NUL, carriage return and line feed are among them, the ones a careless transfer would change
    // or stop at.
    QByteArray binary;
    for (int i = 0; i < 3000; ++i)
        binary += char(i * 7 % 256);
    const QString a = Attachment(QStringLiteral("data.bin"), binary);
    // The two lines end differently on purpose. An attachment has to arrive as it was, so neither
    // ending may be adapted to the other; the checksum further down would differ.
    const QString b = Attachment(QStringLiteral("notes.txt"), "line one\r\nline two\n");
    Frame.ToEdit->setText(QStringLiteral("to@x.org; Second <two@x.org>"));
    Frame.CCEdit->setText(QStringLiteral("cc@x.org"));
    Frame.BCCEdit->setText(QStringLiteral("hidden@x.org"));
    Frame.SubjectEdit->setText(QStringLiteral("Grüße – 東京\r\nBcc: injected@x.org"));
    Frame.AppendAttachment(a);
    // The missing file is left out without failing the send. That is why three parts are expected
    // later: the text and the two files that exist.
    Frame.AppendAttachment(b + QStringLiteral("; /no/such/file"));
    Frame.SetChoice(mcDocumentAsText, true);
    Host.Doc->Text = QStringLiteral("Body with Ω and ✓ and 😀\nsecond line");

    const TSmtpResult result = Send();
    ASSERT_TRUE(result.Ok) << result.Error.toStdString();
    EXPECT_TRUE(Host.Output.endsWith(QStringLiteral("Mail sent."))) << Host.Output.toStdString();
    EXPECT_EQ(Host.OutputCaption, QStringLiteral(" Mail sending... "));
    EXPECT_TRUE(Host.Output.startsWith(QStringLiteral("Status...")));
    EXPECT_TRUE(Frame.AttachmentsEdit->text().isEmpty());

    QList<QJsonObject> messages = Server.Messages();
    ASSERT_EQ(messages.size(), 1);
    const QJsonObject first = messages[0];
    EXPECT_TRUE(first[QStringLiteral("tls")].toBool());
    EXPECT_EQ(first[QStringLiteral("from")].toString(), QStringLiteral("me@x.org"));
    QStringList rcpt;
    for (const QJsonValue& v : first[QStringLiteral("rcpt")].toArray())
        rcpt << v.toString();
    // The envelope lists To, CC and BCC in this order with the bare addresses. The blind copy must
    // appear here, as its mail would not be delivered otherwise, but nowhere in the message
    // itself.
    EXPECT_EQ(rcpt, QStringList({"to@x.org", "two@x.org", "cc@x.org", "hidden@x.org"}));
    // The record keeps the raw message in Base64. The search for the blind address covers all of
    // it, headers and body, and the check of the header names comes in addition.
    const QByteArray data = QByteArray::fromBase64(first[QStringLiteral("data")].toString().toLatin1());
    EXPECT_FALSE(data.contains("hidden@x.org")) << data.left(2000).toStdString();
    EXPECT_FALSE(first[QStringLiteral("headers")].toArray().contains(QStringLiteral("bcc")));
    EXPECT_EQ(first[QStringLiteral("subject")].toString(), QStringLiteral("Grüße – 東京  Bcc: injected@x.org"));
    EXPECT_EQ(first[QStringLiteral("to")].toString(), QStringLiteral("to@x.org, Second <two@x.org>"));
    EXPECT_EQ(first[QStringLiteral("cc")].toString(), QStringLiteral("cc@x.org"));
    const QJsonArray parts = first[QStringLiteral("parts")].toArray();
    ASSERT_EQ(parts.size(), 3);
    // Lines of a mail's text travel with CR LF, so the carriage returns are taken out before
    // comparing with the document, which uses line feeds only.
    EXPECT_EQ(parts[0][QStringLiteral("text")].toString().remove(u'\r'), Host.Doc->Text);
    EXPECT_EQ(parts[1][QStringLiteral("filename")].toString(), QStringLiteral("data.bin"));
    EXPECT_EQ(parts[1][QStringLiteral("sha256")].toString(), Sha256(binary));
    EXPECT_EQ(parts[2][QStringLiteral("filename")].toString(), QStringLiteral("notes.txt"));
    EXPECT_EQ(parts[2][QStringLiteral("sha256")].toString(), Sha256("line one\r\nline two\n"));

    // The second send carries its own body and parts only.
    Frame.SetChoice(mcDocumentAsText, false);
    // A successful send empties the attachments but keeps the addresses. With the blind copy
    // cleared, the two To addresses and the one CC remain, which makes the three recipients
    // checked at the end.
    Frame.BCCEdit->clear();
    const QString c = Attachment(QStringLiteral("third.txt"), "third");
    Frame.AppendAttachment(c);
    ASSERT_TRUE(Send().Ok);
    messages = Server.Messages();
    ASSERT_EQ(messages.size(), 2);
    const QJsonArray second = messages[1][QStringLiteral("parts")].toArray();
    ASSERT_EQ(second.size(), 2);
    // Without the document's text the mail still has a text part, which is empty. The new file is
    // therefore the second part and not the first.
    EXPECT_EQ(second[0][QStringLiteral("text")].toString(), QString());
    EXPECT_EQ(second[1][QStringLiteral("filename")].toString(), QStringLiteral("third.txt"));
    EXPECT_EQ(messages[1][QStringLiteral("rcpt")].toArray().size(), 3);
}

TEST_F(SmtpTest, FailuresAreShownAndKeepTheFields)
{
    struct TCase
    {
        const char* Name;
        std::function<void()> Arrange;
        const char* Expected; // in the Output text
    };
    // Listening once makes the system choose a port that is free. After closing it nobody answers
    // there, so a connection to that number is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const int closedPort = closed.serverPort();
    closed.close();
    const TCase cases[] = {
        {"wrong password", [this] { InternetPrefs->SmtpPassword = QStringLiteral("wrong-pw"); },
         "Mail not sent: The server refused the login"},
        {"closed port", [&] { InternetPrefs->SmtpHost = QStringLiteral("127.0.0.1:%1").arg(closedPort); },
         "Mail not sent: "},
        {"untrusted certificate",
         [this] {
             // The cases before changed the host and the password. Both are put right again, so
             // that the certificate, no longer accepted without the hook, is the one thing left to
             // fail.
             InternetPrefs->SmtpHost = QStringLiteral("127.0.0.1:%1").arg(Server.Port);
             InternetPrefs->SmtpPassword = Password;
             Frame.PrepareRequest = nullptr;
         },
         "Mail not sent: "},
    };
    const QString a = Attachment(QStringLiteral("a.txt"), "a");
    for (const TCase& c : cases) {
        c.Arrange();
        Frame.ToEdit->setText(QStringLiteral("to@x.org"));
        // The fields are filled afresh for each case and must hold the same texts after the
        // failure, so the user can correct the settings and send again without retyping.
        Frame.AttachmentsEdit->setText(a);
        const TSmtpResult result = Send();
        EXPECT_FALSE(result.Ok) << c.Name;
        EXPECT_FALSE(result.Error.isEmpty()) << c.Name;
        EXPECT_TRUE(Host.Output.contains(QString::fromUtf8(c.Expected))) << c.Name << ": " << Host.Output.toStdString();
        EXPECT_EQ(Frame.ToEdit->text(), QStringLiteral("to@x.org")) << c.Name;
        EXPECT_EQ(Frame.AttachmentsEdit->text(), a) << c.Name;
        EXPECT_TRUE(Frame.SMTPMailBtn->isEnabled()) << c.Name;
        EXPECT_FALSE(Host.Output.contains(QStringLiteral("pw"))) << c.Name;
    }
    EXPECT_TRUE(Server.Messages().isEmpty());
}

// A mail without a subject goes only when the user says so; the captures
// chosen go with an SMTP send as with the hand-over.
TEST_F(SmtpTest, AnEmptySubjectIsAskedAboutAndTheCapturesGoToo)
{
    Frame.ToEdit->setText(QStringLiteral("to@x.org"));
    Frame.SubjectEdit->clear();
    // Answers No to the question about the subject. The send must stop before the output window is
    // used, so Output stays empty.
    Dialogs.QueueMessageAnswer(mrNo);
    Frame.SMTPMailBtnClick();
    EXPECT_FALSE(Frame.Sending());
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Shown()[0].Message.DlgType, mtConfirmation);
    EXPECT_TRUE(Host.Output.isEmpty());

    Dialogs.QueueMessageAnswer(mrYes);
    // The host is asked for all captures once, by the send that was confirmed. The mail then
    // arrives with its subject still empty: agreeing to send does not fill one in.
    Frame.SetChoice(mcAllSnapshots, true);
    ASSERT_TRUE(Send().Ok) << Host.Output.toStdString();
    EXPECT_EQ(Host.AllImages, 1);
    ASSERT_EQ(Server.Messages().size(), 1);
    EXPECT_EQ(Server.Messages()[0][QStringLiteral("subject")].toString(), QString());
}

// A mail that has nowhere to go says so first: no question about its
// subject or its text is asked of a send that cannot happen.
TEST_F(SmtpTest, NoRecipientIsSaidBeforeAnyQuestion)
{
    // With no text, no subject and no attachment, each of the questions would be due. That no
    // dialog appears shows that the recipients are checked first.
    Frame.SetChoice(mcDocumentAsText, false);
    Frame.SubjectEdit->clear();
    Frame.AttachmentsEdit->clear();
    // The second value holds only separators and blanks. It is not an empty string, yet it splits
    // into no address and must be treated the same.
    for (const char* to : {"", " ; , "}) {
        SCOPED_TRACE(to);
        Dialogs.Clear();
        Host.Output.clear();
        Frame.ToEdit->setText(QString::fromLatin1(to));
        Frame.CCEdit->setText(QStringLiteral(" "));
        Frame.BCCEdit->clear();
        Frame.SMTPMailBtnClick();
        EXPECT_FALSE(Frame.Sending());
        EXPECT_TRUE(Dialogs.Shown().empty()) << "asked " << Dialogs.Shown()[0].Message.Message.toStdString();
        EXPECT_TRUE(Host.Output.contains(QStringLiteral("Mail not sent: The mail has no recipient.")))
            << Host.Output.toStdString();
    }
    // A blind copy alone is a recipient: the questions come, and the mail
    // goes.
    Dialogs.Clear();
    Frame.ToEdit->clear();
    Frame.BCCEdit->setText(QStringLiteral("hidden@x.org"));
    // Two answers are needed, one for the missing subject and one for the empty mail. The count of
    // two dialogs confirms that both were asked.
    Dialogs.QueueMessageAnswer(mrYes);
    Dialogs.QueueMessageAnswer(mrYes);
    ASSERT_TRUE(Send().Ok) << Host.Output.toStdString();
    EXPECT_EQ(Dialogs.Shown().size(), 2u);
    EXPECT_EQ(Server.Messages().size(), 1);
}

// A mail with no text and nothing attached goes only when the user says
// so, and the question's Enter keeps it; text or an attachment that exists
// goes without a question.
TEST_F(SmtpTest, AnEmptyMailIsAskedAboutAndEnterKeepsIt)
{
    Frame.SetChoice(mcDocumentAsText, false);
    Frame.ToEdit->setText(QStringLiteral("to@x.org"));
    // The field is not empty, but the file does not exist. The question looks at the files that
    // would really be sent, so this still counts as a mail without an attachment.
    Frame.AttachmentsEdit->setText(QStringLiteral("/no/such/file"));
    Dialogs.QueueMessageAnswer(mrNo);
    Frame.SMTPMailBtnClick();
    EXPECT_FALSE(Frame.Sending());
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    const TMessageRequest& asked = Dialogs.Shown()[0].Message;
    EXPECT_EQ(asked.DlgType, mtConfirmation);
    EXPECT_EQ(asked.Message, QStringLiteral("The mail has no text and no attachment.\r\nSend it anyway?"));
    EXPECT_EQ(MessageDlgDefaultButton(asked), mbNo);
    EXPECT_TRUE(Host.Output.isEmpty()) << "nothing said of a send that did not start";

    Dialogs.QueueMessageAnswer(mrYes);
    ASSERT_TRUE(Send().Ok) << Host.Output.toStdString();
    ASSERT_EQ(Server.Messages().size(), 1);

    // The document's text as the body, or a file attached: no question.
    struct TCase
    {
        const char* Name;
        std::function<void()> Arrange;
    };
    const TCase cases[] = {
        {"document as text", [this] { Frame.SetChoice(mcDocumentAsText, true); }},
        {"an attachment",
         [this] {
             // Turns off the text that the case before had chosen, so the attachment alone has to
             // be enough to avoid the question.
             Frame.SetChoice(mcDocumentAsText, false);
             Frame.AttachmentsEdit->setText(Attachment(QStringLiteral("a.txt"), "a"));
         }},
    };
    for (const TCase& c : cases) {
        Dialogs.Clear();
        c.Arrange();
        ASSERT_TRUE(Send().Ok) << c.Name;
        EXPECT_TRUE(Dialogs.Shown().empty()) << c.Name;
    }
    // One mail was confirmed with Yes and two went without a question; the first click, answered
    // with No, adds none.
    EXPECT_EQ(Server.Messages().size(), 3);
}

// OK in the settings dialog that a send opened goes on with the send; Cancel
// stops it.
TEST_F(SmtpTest, TheSendGoesOnAfterOkInTheSettingsItOpened)
{
    const QString host = InternetPrefs->SmtpHost;
    Frame.ToEdit->setText(QStringLiteral("to@x.org"));
    Frame.AttachmentsEdit->setText(Attachment(QStringLiteral("a.txt"), "a"));
    InternetPrefs->SmtpHost.clear();
    // Cancel: the dialog is shown once, and the send is given up without a connection.
    SettingsGiven = [] { return false; };
    Frame.SMTPMailBtnClick();
    EXPECT_EQ(SettingsShown, 1);
    EXPECT_FALSE(Frame.Sending());

    // The user fills in the server and presses OK: one click sends.
    SettingsGiven = [&] {
        InternetPrefs->SmtpHost = host;
        return true;
    };
    // Removes the warning of the cancelled try, so that the single dialog counted below belongs to
    // this click. SettingsShown is not reset and so reaches 2.
    Dialogs.Clear();
    ASSERT_TRUE(Send().Ok) << Host.Output.toStdString();
    EXPECT_EQ(SettingsShown, 2);
    ASSERT_EQ(Dialogs.Shown().size(), 1u) << "the warning only";
    EXPECT_EQ(Dialogs.Shown()[0].Message.Caption, QStringLiteral("SMTP Server Setup!"));
    EXPECT_EQ(Server.Messages().size(), 1);

    // OK on settings that still lack something asks again, until Cancel.
    InternetPrefs->SenderAddress.clear();
    int asked = 0;
    // Answers OK twice and Cancel the third time, without ever filling in the sender. The settings
    // are checked again after each OK, so the loop ends only through the third answer, with asked
    // at 3.
    SettingsGiven = [&] { return ++asked < 3; };
    Frame.SMTPMailBtnClick();
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(Frame.Sending());
    EXPECT_EQ(Server.Messages().size(), 1);
}

TEST_F(MailFrameTest, MissingSettingsWarnThenOfferTheDialog)
{
    struct TCase
    {
        const char* Sender;
        const char* Host;
        const char* Caption;
    };
    // The sender is looked at before the server: when both are missing, the warning is the one
    // about the sender. A server setting that gives no URL is treated like an empty one.
    const TCase cases[] = {
        {"me@x.org", "", "SMTP Server Setup!"},
        // Stored before the settings looked at what follows the "%".
        {"me@x.org", "::%:>é", "SMTP Server Setup!"},
        {"", "mail.x.org", "SMTP Data Entry!"},
        {"", "", "SMTP Data Entry!"},
    };
    for (const TCase& c : cases) {
        Dialogs.Clear();
        SettingsShown = 0;
        InternetPrefs->SenderAddress = QString::fromUtf8(c.Sender);
        InternetPrefs->SmtpHost = QString::fromUtf8(c.Host);
        // SettingsGiven is unset here, so the dialog that follows the warning is cancelled. That
        // gives exactly one warning and one dialog for each case.
        Frame.SMTPMailBtnClick();
        EXPECT_FALSE(Frame.Sending());
        ASSERT_EQ(Dialogs.Shown().size(), 1u);
        EXPECT_EQ(Dialogs.Shown()[0].Message.Caption, QString::fromUtf8(c.Caption));
        EXPECT_EQ(Dialogs.Shown()[0].Message.DlgType, mtWarning);
        EXPECT_EQ(SettingsShown, 1);
    }
    // Dialogs was last cleared at the start of the final case, so this is the warning for a
    // missing sender.
    EXPECT_EQ(Dialogs.Shown()[0].Message.Message,
              QStringLiteral("Please enter the sender's address in the SMTP Settings."));
    // No recipient was entered either, yet nothing is said of it: the settings are checked before
    // the recipients.
    EXPECT_TRUE(Host.Output.isEmpty());
}

// The server only counts the bytes here: the parts are checked byte for
// byte above, and parsing megabytes in the server would only slow the test.
class SmtpLargeTest : public SmtpTest
{
protected:
    QStringList ServerOptions() const override { return {QStringLiteral("--sizes-only")}; }
};

TEST_F(SmtpLargeTest, TheWindowRunsWhileALargeMailGoesOut)
{
    // 20 MB with a changing byte at the start of every 4096, enough for the send to take
    // noticeable time without spending much on filling it.
    QByteArray big(20 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < big.size(); i += 4096)
        big[i] = char(i / 4096);
    const QString file = Attachment(QStringLiteral("big.bin"), big);
    Frame.ToEdit->setText(QStringLiteral("to@x.org"));
    Frame.AppendAttachment(file);
    int ticks = 0;
    ASSERT_TRUE(Send(&ticks).Ok);
    // At 5 ms a tick, more than five ticks mean that the event loop kept running during the send.
    // The bound is low, so that a fast machine passes too.
    EXPECT_GT(ticks, 5) << "the user-interface thread was blocked during the send";
    const QList<QJsonObject> messages = Server.Messages();
    ASSERT_EQ(messages.size(), 1);
    // Base64 makes four bytes of three, in lines of 76 with their breaks.
    EXPECT_GT(messages[0][QStringLiteral("size")].toDouble(), big.size() * 4.0 / 3.0);
}

class SmtpWithoutTlsTest : public SmtpTest
{
protected:
    QStringList ServerOptions() const override { return {QStringLiteral("--no-starttls")}; }
};

TEST_F(SmtpWithoutTlsTest, NoLoginWithoutEncryptionUnlessLocalAndAllowed)
{
    Frame.ToEdit->setText(QStringLiteral("to@x.org"));
    // The server already is on this computer, so it is the permission not yet given that stops the
    // login. The send has to end before the password is used, which the record of the server
    // shows.
    const TSmtpResult refused = Send();
    EXPECT_FALSE(refused.Ok);
    EXPECT_TRUE(Host.Output.contains(QStringLiteral("STARTTLS"))) << Host.Output.toStdString();
    EXPECT_FALSE(Server.AuthSeen()) << "the password went out unencrypted";
    EXPECT_TRUE(Server.Messages().isEmpty());
    EXPECT_EQ(Frame.ToEdit->text(), QStringLiteral("to@x.org"));

    // The opt-out holds for this computer only.
    InternetPrefs->SmtpAllowPlainLocal = true;
    // Uses the name in place of the address, so the exception has to recognise "localhost" as
    // well. The mail then goes through unencrypted, as the record confirms.
    InternetPrefs->SmtpHost = QStringLiteral("localhost:%1").arg(Server.Port);
    ASSERT_TRUE(Send().Ok) << Host.Output.toStdString();
    ASSERT_EQ(Server.Messages().size(), 1);
    EXPECT_FALSE(Server.Messages()[0][QStringLiteral("tls")].toBool());
}

// Without a login nothing secret goes out: a server on a trusted network
// that offers no encryption takes the mail, and the user is told once.
TEST_F(SmtpWithoutTlsTest, WithoutALoginTheMailGoesAndTheUserIsWarnedOnce)
{
    const TSmtpResult first = SendWithoutLogin();
    ASSERT_TRUE(first.Ok) << first.Error.toStdString();
    EXPECT_FALSE(first.Encrypted);
    EXPECT_TRUE(Host.Output.endsWith(QStringLiteral("Mail sent, without encryption."))) << Host.Output.toStdString();
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Shown()[0].Message.DlgType, mtWarning);
    EXPECT_TRUE(Dialogs.Shown()[0].Message.Message.contains(QStringLiteral("without encryption")));

    // The settings and the frame are the same as before, so the second mail goes out with no
    // further dialog. The count stays at 1 because Dialogs was not cleared in between.
    ASSERT_TRUE(SendWithoutLogin().Ok);
    EXPECT_EQ(Dialogs.Shown().size(), 1u) << "warned once";
    ASSERT_EQ(Server.Messages().size(), 2);
    EXPECT_FALSE(Server.AuthSeen());
}

// Without a login, a server that offers encryption gets it.
TEST_F(SmtpTest, WithoutALoginEncryptionIsTakenWhenOffered)
{
    // The fixture's server offers STARTTLS and its certificate is accepted. Encryption must then
    // be used although there is no password to protect, and the warning about a plain send must
    // not come.
    const TSmtpResult result = SendWithoutLogin();
    ASSERT_TRUE(result.Ok) << result.Error.toStdString();
    EXPECT_TRUE(result.Encrypted);
    ASSERT_EQ(Server.Messages().size(), 1);
    EXPECT_TRUE(Server.Messages()[0][QStringLiteral("tls")].toBool());
    EXPECT_TRUE(Dialogs.Shown().empty());
}

// ---------------------------------------------------------------------------
// The settings dialog

TEST_F(MailFrameTest, SettingsDialogStoresTheValuesAndKeepsThePasswordOutOfFiles)
{
    // The store writes to the test's config folder, while the secrets are kept in memory. A
    // password found in a file would therefore have come through the ordinary preferences.
    TRegistryStore store(Folders().ConfigDir());
    TMemorySecretStore secrets;
    TRegistryHandler handler(&store, &secrets);
    const QString password = QStringLiteral("Very-Secret-77");
    {
        TSmtpSettingsDlg dialog;
        // The line break at the end, as it comes along with pasted text, must be gone from the
        // stored address.
        dialog.SenderEdit->setText(QStringLiteral("Me <me@x.org>\r\n"));
        // Each of these gives no URL. Store then shows one message and returns false, and the
        // setting stays empty, so a refused entry does not replace what was stored.
        for (const char* bad : {"bad host", "mail(server)", "::%:>é"}) {
            Dialogs.Clear();
            dialog.HostEdit->setText(QString::fromUtf8(bad));
            EXPECT_FALSE(dialog.Store()) << bad;
            ASSERT_EQ(Dialogs.Shown().size(), 1u) << bad;
            EXPECT_TRUE(InternetPrefs->SmtpHost.isEmpty()) << bad;
        }

        dialog.HostEdit->setText(QStringLiteral("mail.x.org:587"));
        dialog.LoginEdit->setText(QStringLiteral("me"));
        dialog.PasswordEdit->setText(password);
        dialog.AllowPlainLocalBox->setChecked(true);
        ASSERT_TRUE(dialog.Store());
    }
    EXPECT_EQ(InternetPrefs->SenderAddress, QStringLiteral("Me <me@x.org>"));
    EXPECT_EQ(InternetPrefs->SmtpHost, QStringLiteral("mail.x.org:587"));
    EXPECT_TRUE(InternetPrefs->SmtpAllowPlainLocal);

    // The values are read back into fresh objects. They can only come from what was written, not
    // from the preferences the dialog changed in memory.
    TGeneralPersistent general;
    TInternetPersistent loaded;
    handler.LoadGeneralPreferences(general, loaded);
    EXPECT_EQ(loaded.SmtpLogin, QStringLiteral("me"));
    EXPECT_TRUE(loaded.SmtpAllowPlainLocal);
    EXPECT_EQ(loaded.SmtpPassword, password);
    // No file of the config or data folder holds the password.
    for (const QString& root : {Folders().ConfigDir(), Folders().DataDir()}) {
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            EXPECT_FALSE(ReadAll(file).contains(password.toUtf8())) << file.toStdString();
        }
    }
    // The dialog shows what is stored.
    TSmtpSettingsDlg again;
    EXPECT_EQ(again.HostEdit->text(), QStringLiteral("mail.x.org:587"));
    EXPECT_TRUE(again.AllowPlainLocalBox->isChecked());
}

} // namespace

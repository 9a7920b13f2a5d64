/*
 * Drives the screen capture tool from grab to saved, zipped or opened file and checks both pixels
 * and messages. Most tests go through one fixture, in which the handler under test works against a
 * fake host, a fake screen grabber and a scripted dialog service. A test queues the dialog answers
 * first, calls a handler command, then reads what the fakes logged and what lies in the temporary
 * folder. Thumbnails, the JPEG writer, program lookup and the capture windows are tested directly,
 * without that fixture.
 */
#include "support/PictureChecks.h"
#include "support/TempFolders.h"

#include "core/routines/OpenWith.h"
#include "platform/screen/ScreenGrabber.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FakeDialogService.h"
#include "tools/sniplets/JpegWriter.h"
#include "tools/sniplets/SnipletFrameU.h"
#include "tools/sniplets/SnipletHandlerU.h"
#include "tools/sniplets/SnipletHost.h"
#include "tools/sniplets/SnipletMeasurementExU.h"
#include "tools/sniplets/ThumbnailFormU.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>

#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

class TFakeSnipletHost : public ISnipletHost
{
public:
    QString Folder;
    // The clock stands still, so captures handled in one test get the same time stamp. That makes
    // file names predictable and forces the name clashes some tests rely on.
    QDateTime Clock = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
    int ZipResult = 0;
    QString ZipName = QStringLiteral("/tmp/SnapShot.zip");
    QStringList TempFiles;
    QStringList ZipCalls; // "files|base"
    QStringList Attached;
    QStringList Opened;
    std::vector<std::string> Events;
    // Holds the latest state by button name. MakeSnipletBar fills it and SetBarButtonEnabled
    // overwrites single entries, so tests read the current state here and not a history.
    std::map<QString, bool> Buttons;
    int BarsMade = 0;

    QString TempFolder() override { return Folder; }
    void AddTempFile(const QString& fileName) override { TempFiles << fileName; }
    QDateTime Now() override { return Clock; }
    // The list of names is both input and output. It is logged as it came in, then on result 0
    // replaced by the archive's name, which is how the caller learns what to attach. Any other
    // result leaves it as it was.
    int ZipFiles(QString& files, const QString& baseName) override
    {
        ZipCalls << files + QLatin1Char('|') + baseName;
        if (ZipResult == 0)
            files = ZipName;
        return ZipResult;
    }
    void SetMailAttachments(const QString& fileName) override { Attached << fileName; }
    void OpenWith(const QString& fileName) override { Opened << fileName; }
    // Turns true after the first MakeSnipletBar, so BarsMade shows whether the panel asks for a
    // second bar.
    bool SnipletBarExists() override { return BarsMade > 0; }
    void MakeSnipletBar(const std::vector<TSnipletButton>& buttons) override
    {
        ++BarsMade;
        for (const TSnipletButton& button : buttons)
            Buttons[QString::fromLatin1(button.Name)] = button.Enabled;
    }
    void SetBarButtonEnabled(const QString& name, bool enabled) override { Buttons[name] = enabled; }
    void ShowPreview(const QImage&) override { Events.push_back("preview"); }
    void HidePreview() override { Events.push_back("hide"); }
    void ShowFullView() override { Events.push_back("fullview"); }
};

QImage Solid(int width, int height, QColor color)
{
    QImage picture(width, height, QImage::Format_RGB888);
    picture.fill(color);
    return picture;
}

// Gives an empty array when the file cannot be opened and fewer bytes when it is shorter than
// asked. Either way the signature checks below come out false instead of stopping the test.
QByteArray Head(const QString& fileName, int size)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(size);
}

bool IsJpeg(const QString& fileName)
{
    // Looks at the content and not at the extension, so a bitmap saved under a .jpg name is
    // noticed.
    return Head(fileName, 2) == QByteArray("\xFF\xD8", 2);
}

bool IsBmp(const QString& fileName)
{
    return Head(fileName, 2) == "BM";
}

class SnipletsTest : public TempFoldersTest
{
protected:
    SnipletsTest() : m_use(&Dialogs)
    {
        // The trailing slash is part of the folder's contract here: tests build expected names as
        // Host.Folder + stamp with nothing in between.
        Host.Folder = Folders().Path(QStringLiteral("Temp")) + QLatin1Char('/');
        QDir().mkpath(Host.Folder);
        // The handler gets just a pointer to the fake, so a test can change the screen, cursor or
        // areas at any time before the grab is taken.
        Handler.Grabber = &Grabber;
        Grabber.Screen = Solid(400, 300, Qt::darkCyan);
    }

    TSnipletFrame& Frame() { return Handler.Frame(); }
    // Each picture is 8 x 6 in one plain colour, so a single pixel tells which capture is on show.
    // The last one added becomes the current one.
    void AddCaptures(std::initializer_list<QColor> colors)
    {
        for (const QColor& color : colors)
            Frame().AddPicture(Solid(8, 6, color));
    }
    QString Path(const QString& name) const { return Folders().Path(name); }

    // The order of these members matters. Handler refers to Host and Grabber and is declared after
    // them, so it is destroyed first. m_use comes last of all, so Dialogs exists before it is
    // installed and outlives it.
    TFakeDialogService Dialogs;
    TFakeSnipletHost Host;
    TFakeScreenGrabber Grabber;
    TSnipletHandler Handler{Host};

private:
    TScopedDialogService m_use;
};

// Reads a JPEG back with libjpeg.
QImage DecodeJpeg(const QByteArray& bytes)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    // The error manager has to be in place before the decompressor is created, as creation can
    // already report through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    // The source is read in place and not copied, so the bytes must stay alive until decoding
    // ends.
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()), (unsigned long)bytes.size());
    jpeg_read_header(&info, TRUE);
    // Reading the header sets the default output format, so the choice of RGB must come after it
    // and before decompression starts. The output size used below is known only once decompression
    // has started.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    QImage picture(int(info.output_width), int(info.output_height), QImage::Format_RGB888);
    while (info.output_scanline < info.output_height) {
        // Asking for each row by number respects the padding QImage puts at the end of a row.
        // jpeg_read_scanlines moves output_scanline on by the rows it delivered, which is what
        // ends the loop.
        JSAMPROW row = picture.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return picture;
}

} // namespace

// ---------------------------------------------------------------------------
// MakeThumbnail

TEST(MakeThumbnailTest, BlocksAreAveragedThenSharpened)
{
    // 200 x 100 into 50 x 50: each destination pixel is one 4 x 2 block.
    QImage source(200, 100, QImage::Format_RGB888);
    // The colour is constant inside each 4 x 2 block, so a block's average depends on one value.
    // Destination column 10 comes from x = 40 to 43 and has red 50; its neighbours have 45 and 55.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            source.setPixelColor(x, y, QColor((x / 4) * 5, (y / 2) * 5, 255));
    QImage thumb;
    MakeThumbnail(source, thumb, 50);
    ASSERT_EQ(thumb.size(), QSize(50, 50));
    ASSERT_EQ(thumb.format(), QImage::Format_RGB888);
    // Before the sharpen: 255 * 8 * (65535 div 8) >> 16 = 254; v * 8 the same way.
    const auto average = [](int v) { return int((uint64_t(v) * 8 * (65535 / 8)) >> 16); };
    // The first row and column are not sharpened.
    EXPECT_EQ(thumb.pixelColor(0, 0), QColor(average(0), average(0), 254));
    // Column 7 has red 35 before averaging. The scaled division rounds down, so 35 * 8 * 8191 >>
    // 16 gives 34.
    EXPECT_EQ(thumb.pixelColor(7, 0), QColor(average(35), average(0), 254));
    // Inside, the sharpen in place: row 1 uses row 0 as it stands and row 2
    // as averaged; a flat channel stays flat: (12 * 254 - 4 * 254) / 8.
    EXPECT_EQ(thumb.pixelColor(10, 10).blue(), 254);
    // 50 becomes 49 through the rounding down, and the neighbours 45 and 55 become 44 and 54.
    const int centre = average(50);
    // The centre weighs 12 and the four neighbours 2 each, which are taken away before dividing by
    // 8. Red does not change from row to row, so the two diagonals on the left both hold 44 and
    // those on the right both 54: (588 - 196) / 8 = 49. The clamp keeps steep edges within a byte.
    const int sharpened = std::clamp((12 * centre - (average(45) + average(55)) * 2) / 8, 0, 255);
    EXPECT_EQ(thumb.pixelColor(10, 1).red(), sharpened);
}

TEST(MakeThumbnailTest, SmallPicturesAreCopiedAndEveryRowIsCovered)
{
    QImage thumb;
    // No larger than the size either way: an unchanged copy of its own size.
    const QImage small = Solid(30, 30, Qt::red);
    // The target is 50, but 30 x 30 is not enlarged to it.
    MakeThumbnail(small, thumb, 50);
    EXPECT_EQ(thumb.size(), QSize(30, 30));
    EXPECT_EQ(thumb.pixelColor(29, 29), QColor(Qt::red));

    // A 300 x 20 strip of four horizontal bands: every destination row comes
    // from one band, none is left black.
    const QColor bands[4] = {QColor(200, 10, 10), QColor(10, 200, 10), QColor(10, 10, 200), QColor(200, 200, 10)};
    // The strip is wide but only 20 high, so reaching 50 rows means stretching the height while
    // the width shrinks. Several destination rows then share one source row, and a block height
    // rounded down to zero would leave rows unfilled.
    QImage strip(300, 20, QImage::Format_RGB888);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 300; ++x)
            strip.setPixelColor(x, y, bands[y / 5]);
    MakeThumbnail(strip, thumb, 50);
    for (int y = 0; y < 50; ++y) {
        // The first column is never sharpened: what the average gave.
        const QColor got = thumb.pixelColor(0, y);
        // A tolerance of 1 covers the average's rounding down, such as 200 turning into 199. The
        // bands differ by far more than that, so a mix of two bands or a black row still fails.
        bool isBand = false;
        for (const QColor& band : bands)
            isBand = isBand || (std::abs(got.red() - band.red()) <= 1 && std::abs(got.green() - band.green()) <= 1 &&
                                std::abs(got.blue() - band.blue()) <= 1);
        EXPECT_TRUE(isBand) << "row " << y << " " << got.name().toStdString();
    }

    // 4 x 4 into 2 x 2: plain averages, no sharpen.
    QImage four(4, 4, QImage::Format_RGB888);
    // Red grows with x and green with y, so swapped axes would show up in the off-centre sums.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            four.setPixelColor(x, y, QColor(x * 40, y * 40, 100));
    MakeThumbnail(four, thumb, 2);
    // The same scaled division as above, now for blocks of four pixels: 65535 / 4 is 16383. Four
    // times 100 gives 400 * 16383 >> 16 = 99, and the top left red sum of 80 gives 19.
    const auto mean = [](int sum) { return int((uint64_t(sum) * (65535 / 4)) >> 16); };
    EXPECT_EQ(thumb.pixelColor(0, 0), QColor(mean(0 + 40 + 0 + 40), mean(0 + 0 + 40 + 40), mean(400)));
    // The bottom right block covers x and y of 2 and 3, hence 80 and 120 twice each in both red
    // and green.
    EXPECT_EQ(thumb.pixelColor(1, 1), QColor(mean(2 * 80 + 2 * 120), mean(2 * 80 + 2 * 120), mean(400)));
}

// ---------------------------------------------------------------------------
// JPEG

TEST(JpegWriterTest, GradientRoundTrip)
{
    // The factors keep the channels within a byte: 63 * 4 = 252 and 47 * 5 = 235. A smooth
    // gradient loses little in JPEG, which allows a tight limit on the error.
    QImage gradient(64, 48, QImage::Format_RGB888);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            gradient.setPixelColor(x, y, QColor(x * 4, y * 5, 128));
    const QByteArray bytes = TJpegWriter::Encode(gradient);
    ASSERT_TRUE(bytes.startsWith(QByteArray("\xFF\xD8", 2)));
    const QImage back = DecodeJpeg(bytes);
    ASSERT_EQ(back.size(), gradient.size());
    double error = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const QColor a = gradient.pixelColor(x, y);
            const QColor b = back.pixelColor(x, y);
            error += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        }
    // The sum runs over 64 * 48 pixels with three channels, 9216 samples, so the limit is a mean
    // difference of 4 levels per sample. Single pixels may be further off.
    EXPECT_LT(error / (64 * 48 * 3), 4.0);
    QString message;
    // A null picture cannot be encoded. The result is empty and the reason goes to the optional
    // message.
    EXPECT_TRUE(TJpegWriter::Encode(QImage(), &message).isEmpty());
    EXPECT_FALSE(message.isEmpty());
}

// ---------------------------------------------------------------------------
// Saving

TEST_F(SnipletsTest, SaveRulesFollowTheFilterAndTheExtension)
{
    // Filter 1 stands for JPEG and 2 for bitmap, as the rows show. A name without an extension
    // takes the filter's. A .jpg typed with filter 2 still wins over the filter, while .png is
    // replaced by the filter's own extension. Letter case is kept, as in shot.JPG.
    struct TCase
    {
        const char* Typed;
        int Filter;
        const char* Written;
        bool Jpeg;
    };
    const TCase cases[] = {
        {"shot", 2, "shot.bmp", false},
        {"shot.png", 1, "shot.jpg", true},
        {"shot.JPG", 1, "shot.JPG", true},
        {"shot.jpg", 2, "shot.jpg", true},
        {"other", 1, "other.jpg", true},
    };
    AddCaptures({Qt::red});
    for (const TCase& c : cases) {
        const QString typed = Path(QString::fromLatin1(c.Typed));
        Dialogs.QueueFileAnswer({typed}, c.Filter);
        Handler.SaveImage();
        const QString written = Path(QString::fromLatin1(c.Written));
        ASSERT_TRUE(QFile::exists(written)) << c.Typed;
        EXPECT_EQ(IsJpeg(written), c.Jpeg) << c.Typed;
        EXPECT_EQ(IsBmp(written), !c.Jpeg) << c.Typed;
        // Two rows write shot.jpg. Removing the file after each row keeps a leftover from passing
        // for the later row's result.
        QFile::remove(written);
    }
    // The replaced extension must not leave a file under the typed name as well.
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("shot.png"))));
    // Cancelled: nothing is written.
    Dialogs.QueueFileCancel();
    Handler.SaveImage();
    EXPECT_EQ(Dialogs.Unscripted(), 0);
}

TEST_F(SnipletsTest, SaveAllNamesEachCaptureAndListsWhatWasSaved)
{
    AddCaptures({Qt::red, Qt::green, Qt::blue});
    Dialogs.QueueFileAnswer({Path(QStringLiteral("all.jpg"))}, 1);
    Handler.SaveAllImages();
    QString list;
    // The typed name all.jpg is a pattern: the capture's index from 0 goes before the extension.
    // The expected list is built in the same loop, each name ending in a line feed and then a
    // carriage return, in that order.
    for (int i = 0; i < 3; ++i) {
        const QString name = Path(QStringLiteral("all_%1.jpg").arg(i));
        EXPECT_TRUE(IsJpeg(name)) << i;
        list += name + QStringLiteral("\n\r");
    }
    // Entry 0 of the log is the file dialog, so the summary is entry 1.
    ASSERT_EQ(Dialogs.Shown().size(), 2u);
    EXPECT_EQ(Dialogs.Shown()[1].Message.Message,
              QStringLiteral("The following Screenshots were saved successfully:\n\r\n\r") + list);
    EXPECT_EQ(Dialogs.Shown()[1].Message.Caption, QStringLiteral("Save Query!"));

    // A target that cannot be written at i = 1: one error, and the summary
    // lists only the first.
    Dialogs.Clear();
    // A folder with the second capture's name makes opening that file for writing fail, whatever
    // rights the test runs with.
    QDir().mkpath(Path(QStringLiteral("bad_1.bmp")));
    Dialogs.QueueFileAnswer({Path(QStringLiteral("bad"))}, 2);
    Handler.SaveAllImages();
    // File dialog, error, summary. The summary still comes after a failure, because one picture
    // was saved before it.
    ASSERT_EQ(Dialogs.Shown().size(), 3u);
    EXPECT_EQ(Dialogs.Shown()[1].Message.DlgType, mtError);
    EXPECT_EQ(Dialogs.Shown()[1].Message.Caption, QStringLiteral("Internal Error!"));
    EXPECT_EQ(Dialogs.Shown()[2].Message.Message, QStringLiteral("The following Screenshots were saved successfully:\n\r\n\r") +
                                                      Path(QStringLiteral("bad_0.bmp")) + QStringLiteral("\n\r"));
    EXPECT_TRUE(IsBmp(Path(QStringLiteral("bad_0.bmp"))));
    // Saving stops at the first failure, so the third capture is never tried.
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("bad_2.bmp"))));
}

// ---------------------------------------------------------------------------
// Attaching

TEST_F(SnipletsTest, AttachCurrentImageFlows)
{
    AddCaptures({Qt::red});
    // The stamp is hour, minute, second, day, month, year: 14:07:09 on 5 March 2024 gives 14 07 09
    // 05 03 2024.
    const QString stamp = CaptureStamp(Host.Clock);
    EXPECT_EQ(stamp, QStringLiteral("14070905032024"));

    // Cancel: nothing is raised.
    Dialogs.QueueMessageAnswer(mrCancel);
    EXPECT_FALSE(Handler.AttachCurrentImage());
    EXPECT_TRUE(Host.ZipCalls.isEmpty());

    // Yes: a JPEG, zipped as "SnapShot" and attached.
    Dialogs.QueueMessageAnswer(mrYes);
    EXPECT_TRUE(Handler.AttachCurrentImage());
    const QString jpg = Host.Folder + stamp + QStringLiteral(".jpg");
    ASSERT_EQ(Host.ZipCalls.size(), 1);
    // The name is passed in quotes even when there is just one, so that blanks in the folder do
    // not split it.
    EXPECT_EQ(Host.ZipCalls[0], QLatin1Char('"') + jpg + QStringLiteral("\"|SnapShot"));
    EXPECT_TRUE(IsJpeg(jpg));
    EXPECT_EQ(Host.Attached, QStringList{Host.ZipName});
    // Both the picture and the archive are handed over as temporary files, since both are left on
    // disk after attaching.
    EXPECT_TRUE(Host.TempFiles.contains(jpg));
    EXPECT_TRUE(Host.TempFiles.contains(Host.ZipName));

    // The zip fails: the message, false, nothing attached.
    Host.ZipResult = 1;
    Dialogs.Clear();
    // No picks bitmap where Yes picked JPEG. The picture is written before the zip fails, which is
    // why the .bmp checked at the end exists.
    Dialogs.QueueMessageAnswer(mrNo);
    EXPECT_FALSE(Handler.AttachCurrentImage());
    ASSERT_EQ(Dialogs.Shown().size(), 2u);
    EXPECT_EQ(Dialogs.Shown()[1].Message.Message, QStringLiteral("Couldn't zip the image files..."));
    // Still the one attachment from the successful run before.
    EXPECT_EQ(Host.Attached.size(), 1);
    // The second file of the same second did not overwrite the first.
    EXPECT_TRUE(IsBmp(Host.Folder + stamp + QStringLiteral(".bmp")));
}

TEST_F(SnipletsTest, AttachAllZipsWhatWasSaved)
{
    AddCaptures({Qt::red, Qt::green, Qt::blue});
    const QString stamp = CaptureStamp(Host.Clock);
    // All three saved: one zip of the quoted names joined by ",".
    Dialogs.QueueMessageAnswer(mrNo);
    EXPECT_TRUE(Handler.AttachAllImages());
    EXPECT_EQ(Dialogs.Shown()[0].Message.Message, QStringLiteral("Do you want the images in JPG Format?"));
    ASSERT_EQ(Host.ZipCalls.size(), 1);
    QStringList quoted;
    for (int i = 0; i < 3; ++i)
        quoted << QLatin1Char('"') + Host.Folder + stamp + QStringLiteral("_%1.bmp\"").arg(i);
    // The index is added to the stamp here even though the stamp alone is shared by all three, so
    // the names stay apart within one second. The separator is a bare comma with no blank.
    EXPECT_EQ(Host.ZipCalls[0], quoted.join(QLatin1Char(',')) + QStringLiteral("|SnapShot"));

    // Nothing could be saved: the error once, false, no zip.
    for (const auto& capture : Frame().Captures())
        capture->Image = QImage();
    Dialogs.Clear();
    Dialogs.QueueMessageAnswer(mrYes);
    // With nothing saved there is nothing to zip. The log holds the format question and one error,
    // not one error for each of the three captures, and ZipCalls keeps the single entry from the
    // first run.
    EXPECT_FALSE(Handler.AttachAllImages());
    ASSERT_EQ(Dialogs.Shown().size(), 2u);
    EXPECT_EQ(Dialogs.Shown()[1].Message.DlgType, mtError);
    EXPECT_EQ(Dialogs.Shown()[1].Message.Caption, QStringLiteral("Internal Error!"));
    EXPECT_EQ(Host.ZipCalls.size(), 1);
}

TEST_F(SnipletsTest, AttachAllStopsAtTheFirstFailureAndZipsTheRest)
{
    AddCaptures({Qt::red, Qt::green});
    // An empty picture cannot be encoded: the second capture fails.
    Frame().ShowCapture(1);
    // Emptying the picture behind the panel's back makes encoding fail without touching the disk
    // or the capture count.
    Frame().Captures()[1]->Image = QImage();
    Dialogs.QueueMessageAnswer(mrYes);
    // True despite the error: the result tells whether something was attached, and the first
    // capture was saved before the failure. The archive therefore holds the file numbered 0 alone.
    EXPECT_TRUE(Handler.AttachAllImages());
    ASSERT_EQ(Dialogs.Shown().size(), 2u);
    EXPECT_EQ(Dialogs.Shown()[1].Message.DlgType, mtError);
    ASSERT_EQ(Host.ZipCalls.size(), 1);
    EXPECT_EQ(Host.ZipCalls[0],
              QLatin1Char('"') + Host.Folder + CaptureStamp(Host.Clock) + QStringLiteral("_0.jpg\"|SnapShot"));
}

TEST_F(SnipletsTest, NoTemporaryFolderWritesNothing)
{
    AddCaptures({Qt::red});
    // An empty folder would turn the stamped names into relative ones, and the pictures would land
    // in the current directory. The last check of the test looks for exactly that.
    Host.Folder.clear();
    Dialogs.QueueMessageAnswer(mrYes);
    EXPECT_FALSE(Handler.AttachCurrentImage());
    Handler.OpenImageWith();
    // The format question comes first, then one refusal from attaching and one from opening.
    // Opening asks no question of its own.
    ASSERT_EQ(Dialogs.Shown().size(), 3u);
    EXPECT_EQ(Dialogs.Shown()[1].Message.Message, QStringLiteral("The temporary folder could not be created."));
    EXPECT_EQ(Dialogs.Shown()[2].Message.Message, QStringLiteral("The temporary folder could not be created."));
    EXPECT_TRUE(Host.TempFiles.isEmpty());
    EXPECT_TRUE(Host.Opened.isEmpty());
    EXPECT_TRUE(QDir::current().entryList({CaptureStamp(Host.Clock) + QStringLiteral("*")}).isEmpty());
}

// ---------------------------------------------------------------------------
// Commands without a capture, and Open With

TEST_F(SnipletsTest, CommandsOnTheCurrentCaptureDoNothingWithoutOne)
{
    for (int round = 0; round < 2; ++round) {
        // Round 0: before the panel exists; round 1: after its last capture went.
        Handler.OpenImageWith();
        // No dialog answers are queued, because none of these commands may get as far as asking.
        // The empty dialog log below checks it.
        Handler.SaveImage();
        Handler.SaveAllImages();
        Handler.DeleteCurrentImage();
        Handler.ShowFullView();
        Handler.PrintImage();
        EXPECT_FALSE(Handler.AttachCurrentImage());
        EXPECT_FALSE(Handler.AttachAllImages());
        Handler.ShowThumbnails();
        EXPECT_TRUE(Dialogs.Shown().empty());
        EXPECT_TRUE(Host.TempFiles.isEmpty());
        EXPECT_TRUE(Host.ZipCalls.isEmpty());
        EXPECT_TRUE(Host.Opened.isEmpty());
        EXPECT_EQ(Handler.ExistingThumbnails(), nullptr);
        // Adding a capture creates the panel and deleting it leaves the panel empty, which sets up
        // round 1. The commands must come before this, since a call to Frame() in round 0 would
        // create the panel too early.
        AddCaptures({Qt::red});
        Frame().DeleteCurrent();
        EXPECT_EQ(Frame().Count, 0);
    }
    EXPECT_TRUE(QDir(Host.Folder).isEmpty());
}

TEST_F(SnipletsTest, OpenWithGivesEachCaptureItsOwnFileAndReusesIt)
{
    AddCaptures({Qt::red, Qt::blue});
    // The same second for both: the second file gets "_1".
    Handler.OpenImageWith();
    // Blue was added last and is current, so it was opened first and took the plain stamp. Red is
    // now made current and finds that name in use.
    Frame().ShowCapture(0);
    Handler.OpenImageWith();
    const QString stamp = CaptureStamp(Host.Clock);
    const QString first = Host.Folder + stamp + QStringLiteral(".bmp");
    const QString second = Host.Folder + stamp + QStringLiteral("_1.bmp");
    EXPECT_EQ(Host.Opened, (QStringList{first, second}));
    EXPECT_EQ(QImage(first).pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(QImage(second).pixelColor(0, 0), QColor(Qt::red));
    // Opening a capture again reuses its file.
    Handler.OpenImageWith();
    EXPECT_EQ(Host.Opened.last(), second);
    // Three openings but two files: the third one neither writes nor registers a new file.
    EXPECT_EQ(Host.TempFiles, (QStringList{first, second}));
}

// The system's type database: the first folder of XDG_DATA_DIRS whose "mime"
// holds a built database. The user's own "mime" folder (in XDG_DATA_HOME,
// made by any program that installs a type for the user) holds only their
// types, and would leave the test without the system's.
namespace {
QString SystemMimeFolder()
{
    // An unset or empty variable means the two standard folders, as the XDG base directory
    // specification lays down.
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : dirs.split(u':', Qt::SkipEmptyParts))
        if (QFileInfo::exists(dir + QStringLiteral("/mime/mime.cache")))
            return dir + QStringLiteral("/mime");
    return {};
}
} // namespace

// The programs for a file's type: entries that list it under an alias or
// have it given by a mimeapps.list count; with none, nothing is started and
// the reason is given.
TEST(OpenWithTest, ProgramsByTypeAliasOrAssociationAndAReasonWithoutAny)
{
    // The system's type database without its programs.
    TTempFolders folders;
    const QString data = folders.Path(QStringLiteral("xdg-data"));
    const QString config = folders.Path(QStringLiteral("xdg-config"));
    const QString none = folders.Path(QStringLiteral("none"));
    const QString system = folders.Path(QStringLiteral("system"));
    // This has to be looked up before XDG_DATA_DIRS is redirected below, or it would search the
    // test's own folders.
    const QString mimeFolder = SystemMimeFolder();
    ASSERT_FALSE(mimeFolder.isEmpty()) << "no type database in XDG_DATA_DIRS";
    ASSERT_TRUE(QDir().mkpath(system));
    // Linking just the mime folder gives the test the real types and aliases, while the programs
    // installed on the machine stay out of the result.
    ASSERT_TRUE(QFile::link(mimeFolder, system + QStringLiteral("/mime")));
    const TScopedEnv dataHome("XDG_DATA_HOME", QFile::encodeName(data));
    const TScopedEnv dataDirs("XDG_DATA_DIRS", QFile::encodeName(system));
    const TScopedEnv configHome("XDG_CONFIG_HOME", QFile::encodeName(config));
    const TScopedEnv configDirs("XDG_CONFIG_DIRS", QFile::encodeName(none));
    // An ASSERT returns only from the lambda, so after a failed write the test goes on and fails
    // at the checks of the names.
    const auto write = [](const QString& path, const QByteArray& text) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write(data + QStringLiteral("/applications/viewer.desktop"),
          "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer %f\nMimeType=image/x-bmp;\n");
    write(data + QStringLiteral("/applications/painter.desktop"),
          "[Desktop Entry]\nType=Application\nName=Painter\nExec=painter %f\n");
    write(data + QStringLiteral("/applications/hidden.desktop"),
          "[Desktop Entry]\nType=Application\nName=Hidden\nExec=hidden %f\nMimeType=image/bmp;\nNoDisplay=true\n");
    // Painter declares no type itself and is found through this association alone. Viewer is found
    // through the alias in its own entry, and Hidden is left out because of NoDisplay, although it
    // names the type directly.
    write(config + QStringLiteral("/mimeapps.list"), "[Added Associations]\nimage/x-ms-bmp=painter.desktop;\n");

    // No such file is written, so the type has to come from the name's extension.
    const QString picture = folders.Path(QStringLiteral("capture.bmp"));
    QStringList names;
    for (const TDesktopApp& app : ApplicationsFor(picture))
        names << app.Name;
    // The order counts as well: the program started below is the first of this list.
    EXPECT_EQ(names, (QStringList{"Painter", "Viewer"}));

    QStringList started;
    // Replaces the real launch with a log and reports success. The starter refers to the local
    // list, so it must be reset before the test returns; an ASSERT between the two calls could
    // leave too early and skip that.
    SetProgramStarter([&](const QString& program, const QStringList& arguments) {
        started << program + u' ' + arguments.join(u' ');
        return true;
    });
    QString error;
    EXPECT_TRUE(ShowOpenWithDialog(picture, &error));
    EXPECT_EQ(started, QStringList{QStringLiteral("painter ") + picture});
    EXPECT_TRUE(error.isEmpty());

    started.clear();
    // An extension with no known program, to reach the failing path. The reason has to name the
    // file.
    const QString odd = folders.Path(QStringLiteral("model.x3z9"));
    EXPECT_FALSE(ShowOpenWithDialog(odd, &error));
    EXPECT_TRUE(started.isEmpty()) << "nothing is started for a type no program takes";
    EXPECT_TRUE(error.contains(QStringLiteral("model.x3z9"))) << error.toStdString();
    SetProgramStarter({});
}

TEST(OpenWithTest, ExecLinesBecomeArgumentVectors)
{
    // Row by row: a path with a blank stays one argument; %U gives a URL with the blank as %20,
    // and %i vanishes without leaving an empty argument; quotes group a program name, %% becomes a
    // single percent sign, and %F yields the one file.
    struct TCase
    {
        const char* Exec;
        QStringList Expected;
    };
    const QString file = QStringLiteral("/tmp/a b.bmp");
    const TCase cases[] = {
        {"viewer %f", {QStringLiteral("viewer"), file}},
        {"viewer --new %U %i", {QStringLiteral("viewer"), QStringLiteral("--new"), QStringLiteral("file:///tmp/a%20b.bmp")}},
        {"\"my viewer\" -x 100%% %F", {QStringLiteral("my viewer"), QStringLiteral("-x"), QStringLiteral("100%"), file}},
        // A name with blanks stays one argument; nothing reaches a shell.
        {"viewer --file=%f", {QStringLiteral("viewer"), QStringLiteral("--file=") + file}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ExpandExec(QString::fromLatin1(c.Exec), file), c.Expected) << c.Exec;
}

// ---------------------------------------------------------------------------
// Capture frame and preview

TEST(CaptureFrameTest, HitZones)
{
    using F = TSnipletMeasurementFormEx;
    // Points on a 230 x 146 frame. The four corners give 13, 14, 16 and 17, the edges 12, 15, 10
    // and 11, the middle 2 and a point outside 0. The point (228, 140) lies 6 above the bottom and
    // still counts as the corner, so a corner zone is deeper than the 3 pixels the other points
    // use.
    const struct
    {
        QPoint Point;
        int Code;
    } cases[] = {
        {{2, 2}, 13}, {{227, 3}, 14}, {{2, 143}, 16}, {{228, 140}, 17}, {{115, 2}, 12},
        {{115, 143}, 15}, {{3, 70}, 10}, {{227, 70}, 11}, {{115, 70}, 2}, {{300, 70}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(F::hitZone(c.Point, 230, 146, true), c.Code) << c.Point.x() << "," << c.Point.y();
    // The same corner point gives 0 when the last argument is false.
    EXPECT_EQ(F::hitZone({2, 2}, 230, 146, false), 0);

    // In preview mode a zone under the mouse starts the hide timer.
    F preview(false);
    EXPECT_FALSE(preview.HideTimer.isActive());
    // The event is built by hand and sent straight to the window, so neither a shown window nor a
    // real mouse is needed. (2, 2) is inside the corner zone.
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&preview, &move);
    EXPECT_TRUE(preview.HideTimer.isActive());
    EXPECT_EQ(preview.HideTimer.interval(), 1500);
}

TEST(CaptureFrameTest, KeysMoveSizeCloseAndCapture)
{
    TSnipletMeasurementFormEx frame(true);
    // Its buttons show pictures on any desktop.
    EXPECT_EQ(PictureFault(frame.SnapshotBtn->icon()), QString());
    EXPECT_EQ(PictureFault(frame.CloseBtn->icon()), QString());
    // Without a delay the capture has to be reported before HandleKey returns, as the checks below
    // run no event loop in between.
    frame.CaptureDelayMs = 0;
    std::vector<QRect> captures;
    frame.OnCapture = [&](int l, int t, int r, int b) { captures.push_back(QRect(QPoint(l, t), QPoint(r, b))); };
    frame.setGeometry(100, 80, 230, 146);
    frame.show();
    // Shift resizes and Ctrl moves, one pixel a key press: four times Right takes the width from
    // 230 to 234, and one Up takes the height from 146 to 145.
    for (int i = 0; i < 4; ++i)
        frame.HandleKey(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(frame.width(), 234);
    frame.HandleKey(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(frame.height(), 145);
    frame.HandleKey(Qt::Key_Up, Qt::ControlModifier);
    frame.HandleKey(Qt::Key_Left, Qt::ControlModifier);
    const QRect moved = frame.frameGeometry();
    // One step up and one left from (100, 80). Resizing before did not shift the corner.
    EXPECT_EQ(moved.topLeft(), QPoint(99, 79));
    frame.HandleKey(Qt::Key_Right, Qt::NoModifier);
    EXPECT_EQ(frame.frameGeometry(), moved);

    // Escape closes the frame without a capture.
    frame.HandleKey(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(frame.isVisible());
    EXPECT_TRUE(captures.empty());

    frame.show();
    frame.HandleKey(Qt::Key_Space, Qt::NoModifier);
    // The frame must be gone when the picture is taken, or it would be part of it.
    EXPECT_FALSE(frame.isVisible());
    // QRect serves just as a holder of two corners here. Built from points it counts the second
    // one as inside, so its own width would be one more than the region's; comparing two built
    // alike avoids that.
    ASSERT_EQ(captures.size(), 1u);
    // (Left, Top, Left + Width, Top + Height)
    EXPECT_EQ(captures[0], QRect(QPoint(99, 79), QPoint(99 + 234, 79 + 145)));
}

TEST(CaptureFrameTest, OnlyASmallerPictureShrinksThePreview)
{
    // The window starts at 238 x 180. A larger picture leaves it alone, and so does one as wide as
    // the window though lower: less height by itself is not enough to shrink it.
    const struct
    {
        QSize Picture;
        QSize Window;
    } cases[] = {
        {{100, 60}, {100, 60}},
        {{800, 600}, {238, 180}},
        {{238, 60}, {238, 180}},
    };
    for (const auto& c : cases) {
        TSnipletMeasurementFormEx preview(false);
        preview.resize(238, 180);
        preview.ShowPicture(Solid(c.Picture.width(), c.Picture.height(), Qt::red));
        EXPECT_EQ(preview.size(), c.Window) << c.Picture.width();
    }
}

// The full view of a capture stays within the screen and scrolls what does
// not fit; a small one keeps its own size; Esc closes it.
TEST(CaptureFrameTest, TheFullViewFitsTheScreenAndEscClosesIt)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The first picture exceeds the screen in both directions, so both scroll bars are needed; the
    // second needs neither. The sizes follow the actual screen, so the test does not depend on its
    // resolution.
    for (const QSize picture : {screen.size() + QSize(300, 200), QSize(120, 80)}) {
        SCOPED_TRACE(picture.width());
        // The view deletes itself when closed. QPointer turns null at that moment, which lets the
        // test see it without touching a dead object.
        QPointer<TFullViewImage> view = new TFullViewImage;
        view->ShowPicture(Solid(picture.width(), picture.height(), Qt::blue));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        EXPECT_TRUE(screen.contains(view->frameGeometry())) << "the view leaves the screen";
        auto* area = view->findChild<QScrollArea*>();
        ASSERT_NE(area, nullptr);
        const bool large = picture.width() > screen.width();
        EXPECT_EQ(area->horizontalScrollBar()->maximum() > 0, large);
        EXPECT_EQ(area->verticalScrollBar()->maximum() > 0, large);
        // The label keeps the picture's full size even when the window is smaller, so the picture
        // is scrolled and not scaled down.
        EXPECT_EQ(view->Image1->size(), picture);
        QTest::keyClick(view, Qt::Key_Escape);
        // deleteLater waits for an event loop, and none runs here, so the pending deletion is
        // carried out by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(view.isNull()) << "Esc leaves the view open";
        // Does nothing after a proper close, as the pointer is null by then. If the check above
        // failed, it removes the view before the next round.
        delete view.data();
    }
}

// ---------------------------------------------------------------------------
// Panel

TEST_F(SnipletsTest, PanelSteppingDeletingAndButtons)
{
    AddCaptures({Qt::red, Qt::green, Qt::blue});
    TSnipletFrame& frame = Frame();
    EXPECT_EQ(Host.BarsMade, 1);
    EXPECT_EQ(frame.IndexEdit->text(), QStringLiteral("3:3"));
    EXPECT_TRUE(Host.Buttons["SnipletSaveAllBtn"]);
    EXPECT_FALSE(frame.UpDown1->isHidden());
    // The stepper counts from 1, as the count beside it does.
    EXPECT_EQ(frame.UpDown1->text(), QStringLiteral("3"));

    // The stepper's value counts from 0 while its text counts from 1, so value 1 shows "2" and
    // selects the green capture.
    frame.UpDown1->setValue(1);
    EXPECT_EQ(frame.IndexEdit->text(), QStringLiteral("2:3"));
    EXPECT_EQ(frame.UpDown1->text(), QStringLiteral("2"));
    EXPECT_EQ(frame.Picture().pixelColor(0, 0), QColor(Qt::green));
    // A veto: position 5 of 3 is refused and nothing changes.
    frame.UpDown1->setValue(5);
    EXPECT_EQ(frame.IndexEdit->text(), QStringLiteral("2:3"));
    // The refused step is also taken back in the stepper, so its value and the capture on show
    // stay together.
    EXPECT_EQ(frame.UpDown1->value(), 1);
    // A number typed in is the capture's number.
    frame.UpDown1->findChild<QLineEdit*>()->setText(QStringLiteral("1"));
    // Makes the spin box read its edit field at once, as it would when the user finishes typing.
    // The text "1" becomes value 0.
    frame.UpDown1->interpretText();
    EXPECT_EQ(frame.IndexEdit->text(), QStringLiteral("1:3"));
    EXPECT_EQ(frame.Picture().pixelColor(0, 0), QColor(Qt::red));
    // Back to the green capture, so that the next deletion hits one in the middle.
    frame.UpDown1->setValue(1);

    frame.DeleteCurrent();
    // Deleting the second of three moves to the one before it, here red. Deleting red next has
    // none before it, and blue takes its place.
    EXPECT_EQ(frame.IndexEdit->text(), QStringLiteral("1:2"));
    EXPECT_EQ(frame.Picture().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_TRUE(Host.Buttons["SnipletSaveBtn"]);
    frame.DeleteCurrent();
    // With one capture left there is nothing to step through or to save as a set, so both the
    // button and the stepper go. isHidden reports the widget's own state, which holds even though
    // the panel is never shown.
    EXPECT_FALSE(Host.Buttons["SnipletSaveAllBtn"]);
    EXPECT_TRUE(frame.UpDown1->isHidden());
    frame.DeleteCurrent();
    EXPECT_EQ(frame.IndexEdit->text(), QStringLiteral("0:0"));
    EXPECT_TRUE(frame.Picture().isNull());
    for (const char* name : {"SnipletFullViewBtn", "SnipletSaveBtn", "SnipletSaveAllBtn", "SnipletOpenWithBtn",
                             "SnipletDeleteBtn", "SnipletThumbnailsBtn"})
        EXPECT_FALSE(Host.Buttons[QString::fromLatin1(name)]) << name;
    // Deleting with none left does nothing.
    frame.DeleteCurrent();
    EXPECT_EQ(frame.Count, 0);
    // Six changes of the count used one and the same bar.
    EXPECT_EQ(Host.BarsMade, 1);
}

TEST_F(SnipletsTest, ImageMouseHandlers)
{
    AddCaptures({Qt::red});
    QLabel* image = Frame().Image1;
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(image, &enter);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(image, &press);
    // After a click the preview no longer opens.
    QCoreApplication::sendEvent(image, &enter);
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(image, &twice);
    // The second enter adds no "preview", and the double click ends in the full view.
    EXPECT_EQ(Host.Events, (std::vector<std::string>{"preview", "hide", "hide", "fullview"}));
}

TEST_F(SnipletsTest, CaptureRegionCutsFromTheWholeScreen)
{
    // Two monitors' worth of screen; the region reaches past its right edge.
    Grabber.Screen = Solid(400, 300, Qt::darkCyan);
    Grabber.Screen.setPixelColor(390, 10, Qt::yellow);
    // Right and bottom are not part of the region: 420 - 380 by 25 - 5 gives 40 x 20. Subtracting
    // the corner (380, 5) puts the yellow pixel from (390, 10) at (10, 5).
    Frame().CaptureRegion(380, 5, 420, 25);
    const QImage& picture = Frame().Picture();
    ASSERT_EQ(picture.size(), QSize(40, 20));
    EXPECT_EQ(picture.pixelColor(10, 5), QColor(Qt::yellow));
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::darkCyan));
    // This is (410, 15) on a screen 400 wide. What lies past the edge is filled with black, and
    // the picture keeps the size asked for.
    EXPECT_EQ(picture.pixelColor(30, 10), QColor(Qt::black));
}

TEST_F(SnipletsTest, ThumbnailPositionsWrapAtTheWindowsWidth)
{
    AddCaptures({Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta, Qt::yellow});
    Handler.ShowThumbnails();
    TThumbnailForm* thumbs = Handler.ExistingThumbnails();
    ASSERT_NE(thumbs, nullptr);
    ASSERT_EQ(thumbs->ThumbCount(), 6);
    // Places are 60 apart, a 50 pixel cell and a gap of 10. The fifth cell ends at 300, and the
    // sixth starts a new row. The small captures do not pull the grid together.
    const QPoint expected[] = {{10, 10}, {70, 10}, {130, 10}, {190, 10}, {250, 10}, {10, 70}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(thumbs->Thumbs()[size_t(i)]->pos(), expected[i]) << i;
        EXPECT_EQ(thumbs->Thumbs()[size_t(i)]->toolTip(), QStringLiteral("Image No: %1").arg(i + 1));
    }
    // Small captures keep their own size.
    EXPECT_EQ(thumbs->Thumbs()[0]->pixmap().size(), QSize(8, 6));
    // The second time closes the window.
    Handler.ShowThumbnails();
    // The pointer is still used after closing, so closing may hide the window but not delete it on
    // the spot.
    EXPECT_FALSE(thumbs->isVisible());
}

// ---------------------------------------------------------------------------
// Grabs

TEST_F(SnipletsTest, GrabsWaitAndTakeTheirPicture)
{
    // The screen is 400 wide and the primary monitor covers its left half, so a full screen grab
    // must come out 200 x 300.
    Grabber.Primary = QRect(0, 0, 200, 300);
    Grabber.ClientArea = QRect(20, 30, 50, 40);
    Grabber.Screen.fill(Qt::white);
    QImage client = Solid(50, 40, Qt::magenta);
    {
        // The inner block ends the painter before the grabber hands out the image it draws on.
        QPainter painter(&Grabber.Screen);
        painter.drawImage(20, 30, client);
    }
    Grabber.CursorShown = true;
    Grabber.CursorImage = QImage(3, 3, QImage::Format_ARGB32_Premultiplied);
    Grabber.CursorImage.fill(Qt::black);
    // With the hot spot at (1, 1) the 3 x 3 cursor covers (40, 40) to (42, 42) on the screen.
    Grabber.CursorPos = QPoint(41, 41);
    Grabber.HotSpot = QPoint(1, 1);
    Handler.FullScreenDelayMs = 1;
    Handler.ClientAreaDelayMs = 1;

    Handler.GrabFullScreen();
    // A second grab while the first waits is ignored.
    Handler.GrabClientArea();
    EXPECT_TRUE(Handler.GrabPending());
    // Nothing may be taken yet: the grab waits for its delay, which gives windows time to leave
    // the screen.
    EXPECT_EQ(Grabber.Grabs, 0);
    // ExistingFrame is asked because it does not create the panel; it stays null until the first
    // picture arrives.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Handler.ExistingFrame() && Handler.ExistingFrame()->Count == 1; }));
    EXPECT_EQ(Frame().Picture().size(), QSize(200, 300));

    Handler.GrabClientArea();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Frame().Count == 2; }));
    const QImage& picture = Frame().Picture();
    EXPECT_EQ(picture.size(), QSize(50, 40));
    EXPECT_EQ(picture.format(), QImage::Format_RGB888);
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(Qt::magenta));
    // The cursor's hot spot at (41, 41) lies at (21, 11) of the client area.
    EXPECT_EQ(picture.pixelColor(20, 10), QColor(Qt::black));
    // The cursor covers (20, 10) to (22, 12) of the client area, so this is the first pixel
    // diagonally beyond it.
    EXPECT_EQ(picture.pixelColor(23, 13), QColor(Qt::magenta));
    // Two pictures from three requests, which confirms that the one made during the wait was
    // dropped and not put off.
    EXPECT_EQ(Grabber.Grabs, 2);
}

TEST_F(SnipletsTest, NoGrabOnThisDisplaySaysSo)
{
    // A null screen is how the fake says that it cannot grab.
    Grabber.Screen = QImage();
    Handler.GrabFullScreen();
    Handler.GrabClientArea();
    Frame().CaptureRegion(0, 0, 10, 10);
    // No waiting here: the refusals come at once, before a delay starts, so no grab is left
    // pending.
    ASSERT_EQ(Dialogs.Shown().size(), 3u);
    for (const auto& shown : Dialogs.Shown())
        EXPECT_EQ(shown.Message.Message, QStringLiteral("Screen capture is not available on this display."));
    EXPECT_FALSE(Handler.GrabPending());
    EXPECT_EQ(Frame().Count, 0);
    // The offscreen platform itself offers no grab.
    EXPECT_FALSE(MakeSystemScreenGrabber()->Available());
    EXPECT_TRUE(MakeSystemScreenGrabber()->CaptureScreen(0).isNull());
}

TEST_F(SnipletsTest, PasteImageTakesAPictureOrFails)
{
    QGuiApplication::clipboard()->setImage(Solid(5, 4, Qt::red));
    Handler.PasteImage();
    EXPECT_EQ(Frame().Count, 1);
    EXPECT_EQ(Frame().Picture().size(), QSize(5, 4));
    QGuiApplication::clipboard()->setText(QStringLiteral("text"));
    // Text on the clipboard is no picture. The command throws instead of adding an empty capture,
    // and the count stays at 1.
    EXPECT_THROW(Handler.PasteImage(), std::exception);
    EXPECT_EQ(Frame().Count, 1);
}

TEST(SnipletBarTest, TableIsWhole)
{
    const auto& buttons = SnipletBarButtons();
    ASSERT_EQ(buttons.size(), 10u);
    std::set<int> events;
    std::set<std::string> names;
    for (size_t i = 0; i < buttons.size(); ++i) {
        events.insert(buttons[i].Event);
        names.insert(buttons[i].Name);
        // Images follow the order of the table, 43 to 52, so inserting or moving a button shifts
        // the ones after it.
        EXPECT_EQ(buttons[i].Image, int(43 + i));
        // Only the first three work without a capture; the others start disabled.
        EXPECT_EQ(buttons[i].Enabled, i < 3);
    }
    // The set ignores the order but not a repeated number, as a duplicate would leave it short of
    // ten.
    EXPECT_EQ(events, (std::set<int>{53, 54, 55, 56, 57, 58, 59, 60, 61, 62}));
    EXPECT_EQ(names.size(), 10u);
}

/*
 * Drives the picture events through the dispatcher and checks what reaches the snapshot host. A
 * recording host is installed for the fixture's lifetime and logs each call as text, so one
 * ordered list shows both which calls arrived and which did not. The handlers return 0 either way,
 * so only that list tells a pasted picture from an ignored one.
 */
#include "DocumentsFixture.h"

#include "app/commands/SnapshotCommands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPixmap>

#include <string>
#include <vector>

using enum TEventId;

namespace {

class TRecordingSnapshotHost : public ISnapshotHost
{
public:
    void AddPicture(const QImage& picture) override { Calls.push_back("add " + Size(picture)); }
    void ShowPreview(const QImage& picture) override { Calls.push_back("preview " + Size(picture)); }
    void HidePreview() override { Calls.push_back("hide"); }
    void CreateCaptureFrame() override { Calls.push_back("frame"); }
    static std::string Size(const QImage& picture)
    {
        // A 4 by 3 picture becomes "4x3"; the test gives its sources different sizes, so the text
        // also tells which one was used.
        return std::to_string(picture.width()) + "x" + std::to_string(picture.height());
    }
    std::vector<std::string> Calls;
};

class SnapshotCommandsTest : public DocumentsTest
{
protected:
    SnapshotCommandsTest() { SetSnapshotHost(&Host); }
    // Runs before Host is destroyed, so the global pointer never outlives the object it points to.
    ~SnapshotCommandsTest() override { SetSnapshotHost(nullptr); }
    static QImage Picture(int width, int height)
    {
        QImage picture(width, height, QImage::Format_RGB32);
        // A new QImage has uninitialised pixels until it is filled.
        picture.fill(Qt::red);
        return picture;
    }
    TRecordingSnapshotHost Host;
};

} // namespace

TEST_F(SnapshotCommandsTest, PicturesGoToTheHostFromTheClipboardOrTheSender)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A picture alone on the clipboard is pasted; one beside text is not.
    clipboard->setImage(Picture(4, 3));
    EXPECT_EQ(D->HandleEvent(nullptr, evPasteImage), 0);
    // The clipboard takes ownership in setMimeData, so this is not deleted here.
    auto* both = new QMimeData;
    both->setImageData(Picture(5, 5));
    both->setText(QStringLiteral("text"));
    clipboard->setMimeData(both);
    EXPECT_EQ(D->HandleEvent(nullptr, evPasteImage), 0);
    clipboard->setText(QStringLiteral("only text"));
    EXPECT_EQ(D->HandleEvent(nullptr, evPasteImage), 0);

    // A sender's picture, as an image or a pixmap; a sender without one adds nothing.
    QObject image;
    image.setProperty("picture", Picture(7, 2));
    QObject pixmap;
    pixmap.setProperty("picture", QPixmap::fromImage(Picture(2, 9)));
    QObject none;
    EXPECT_EQ(D->HandleEvent(&image, evPasteImage), 0);
    EXPECT_EQ(D->HandleEvent(&pixmap, evPasteImage), 0);
    EXPECT_EQ(D->HandleEvent(&none, evPasteImage), 0);

    EXPECT_EQ(D->HandleEvent(&image, evShowImagePreview), 0);
    EXPECT_EQ(D->HandleEvent(nullptr, evHideImagePreview), 0);
    EXPECT_EQ(D->HandleEvent(nullptr, evCreateCaptureFrame), 0);
    // No "add 5x5" appears, which shows the picture beside text was skipped.
    EXPECT_EQ(Host.Calls, (std::vector<std::string>{"add 4x3", "add 7x2", "add 2x9", "preview 7x2", "hide", "frame"}));

    // No host: nothing happens, and nothing fails.
    SetSnapshotHost(nullptr);
    clipboard->setImage(Picture(4, 3));
    EXPECT_EQ(D->HandleEvent(nullptr, evPasteImage), 0);
    EXPECT_EQ(D->HandleEvent(&image, evShowImagePreview), 0);
    // Calls is not cleared, so the six earlier entries remain and a seventh would mean a call got
    // through.
    EXPECT_EQ(Host.Calls.size(), 6u);
}

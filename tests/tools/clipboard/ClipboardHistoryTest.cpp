// The clipboard history's list and panel, offscreen, with a fixed clock.

#include "app/mainwindow/ClipboardCapture.h"
#include "platform/ui/UpdateLock.h"
#include "tools/clipboard/CheckboxItemContainerU.h"
#include "tools/clipboard/ClipboardPanel.h"

#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Day and month differ and each part has one digit, so the expected "07/03/2026" and "09:05:03"
// prove both the day-first order and the zero padding.
const QDateTime kNow(QDate(2026, 3, 7), QTime(9, 5, 3));

// The colour of each pixel depends on its position, so a scaled, shifted or mirrored copy compares
// unequal to the source. The mask keeps each channel within 0 to 255; at x = 256 the red starts
// again at 0.
QImage Picture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF));
    return picture;
}

// Every test gets a new panel with an empty list, because gtest builds the fixture anew for each
// one. The tests add entries through List() and then read the widgets' public parts directly.
class ClipboardHistory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The expected numbers rest on this size: 300 by 400 leaves the list 290 wide and 360
        // high, which decides how many entries are in view and when the scroll bar appears.
        Panel.resize(300, 400);
        Panel.show();
        // Set before any test adds an entry, so the date and time labels never depend on the real
        // time.
        List().Clock = [] { return kNow; };
    }
    TCheckboxItemContainer& List() { return *Panel.CLipboardContainer; }
    // The entry's top within the list's content.
    int Top(const TbrnClipboardItem* entry) { return List().TopOf(entry); }

    TClipboardPanel Panel;
};

TEST_F(ClipboardHistory, NewestOnTopAndClearAllStartsAgainAtTheTop)
{
    auto* first = List().AddItem(ckText, QStringLiteral("one"), {}, {});
    auto* second = List().AddItem(ckPicture, {}, Picture(60, 30), {});
    auto* third = List().AddItem(ckText, QStringLiteral("three"), {}, {});
    ASSERT_EQ(List().Count(), 3);
    EXPECT_EQ(Top(third), 0);
    // Entries are 45 high with a gap of 4, so they repeat every 49 pixels: 0, 49, 98.
    EXPECT_EQ(Top(second), 49);
    EXPECT_EQ(Top(first), 98);
    // Next leads from a newer entry to the one before it and ends in null at the oldest.
    EXPECT_EQ(third->Next, second);
    EXPECT_EQ(second->Next, first);
    EXPECT_EQ(first->Next, nullptr);
    EXPECT_EQ(third->height(), 45);
    EXPECT_EQ(third->x(), 2);

    // The clear takes the three entries above out of the list, so their pointers are not used
    // after this click.
    QTest::mouseClick(Panel.ClearClipboardBtn, Qt::LeftButton);
    EXPECT_EQ(List().Count(), 0);
    EXPECT_EQ(List().SelectedItem(), nullptr);
    auto* next = List().AddItem(ckText, QStringLiteral("again"), {}, {});
    EXPECT_EQ(Top(next), 0);
    // A null Next shows that the new entry is not linked to one that was cleared.
    EXPECT_EQ(next->Next, nullptr);
    EXPECT_EQ(List().Count(), 1);

    // Past the first room for entries (and again past twice that), every
    // entry stays one place below the one after it, the content as tall as
    // the entries.
    for (int i = 1; i < 130; ++i)
        List().AddItem(ckText, QString::number(i), {}, {});
    // Items() runs from oldest to newest, the reverse of the order on screen. With 130 entries,
    // index 0 is expected at 129 * 49 = 6321 and index 129 at 0.
    const int count = List().Count();
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(Top(List().Items()[size_t(i)]), (count - 1 - i) * 49) << i;
    // The gap lies between entries only, none below the last: 130 * 49 - 4 = 6366.
    EXPECT_EQ(List().widget()->height(), count * 49 - 4);
}

TEST_F(ClipboardHistory, EntriesInViewShowAlsoAfterScrolling)
{
    for (int i = 0; i < 40; ++i)
        List().AddItem(ckText, QString::number(i), {}, {});
    // isVisibleTo tells whether the entry itself is hidden, not whether it is scrolled out of
    // sight. So this checks that the list hides the entries outside its view and shows them again
    // when they come in.
    auto shown = [&](int i) { return List().Items()[size_t(i)]->isVisibleTo(List().widget()); };
    EXPECT_TRUE(shown(39));
    // Entry 33 has six newer ones above it, so it takes up 294 to 339 of the 360 in view.
    EXPECT_TRUE(shown(33)); // the lowest in view (the list is 360 high)
    EXPECT_FALSE(shown(0));
    // The content is 40 * 49 - 4 = 1956 high, so at the end the view starts near 1596. Entry 6, at
    // 33 * 49 = 1617, lies just inside it, while entry 39 at 0 is far above.
    List().verticalScrollBar()->setValue(List().verticalScrollBar()->maximum());
    EXPECT_TRUE(shown(0));
    EXPECT_TRUE(shown(6));
    EXPECT_FALSE(shown(39));
    // A new entry brings the list back to the top.
    auto* next = List().AddItem(ckText, QStringLiteral("new"), {}, {});
    EXPECT_EQ(List().verticalScrollBar()->value(), 0);
    EXPECT_TRUE(next->isVisibleTo(List().widget()));
    // Entry 39 is now second from the top, at 49, so it has to be shown again after having been
    // hidden.
    EXPECT_TRUE(shown(39));
    EXPECT_FALSE(shown(0));
}

TEST_F(ClipboardHistory, TextEntryShowsTheTextAndMarksMoreThanTwoLineFeeds)
{
    struct TCase
    {
        const char* Text;
        bool MultiLine;
    };
    const TCase cases[] = {
        {"abc", false},
        {"a\nb\nc", false}, // three lines, two line feeds
        {"a\nb\nc\nd", true},
        {"a\r\nb\r\nc\r\nd", true},
        {"\n\n\n", true},
        {"a\rb\rc\rd", false}, // carriage returns alone are not counted
    };
    // The entries pile up in the one list; each round checks only the entry that AddItem returned.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const QString text = QString::fromUtf8(c.Text);
        TbrnClipboardItem* entry = List().AddItem(ckText, text, {}, {});
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->Kind(), ckText);
        EXPECT_EQ(entry->Text(), text);
        EXPECT_EQ(entry->ClipText(), text);
        EXPECT_EQ(entry->MultiLine(), c.MultiLine);
        // The panel exists only for entries marked as multi-line. This has to be an ASSERT, since
        // the lines below dereference the pointer.
        ASSERT_EQ(entry->EllipsisPanel != nullptr, c.MultiLine);
        if (c.MultiLine) {
            EXPECT_EQ(entry->EllipsisPanel->text(), QStringLiteral("..."));
            EXPECT_EQ(entry->EllipsisPanel->geometry(), QRect(20, 32, 20, 11));
        }
        EXPECT_EQ(entry->TimeLabel->text(), QStringLiteral("Time:  09:05:03"));
        // In a text entry the time label is a child of TimePanel, so its position is relative to
        // that panel and not to the entry.
        EXPECT_EQ(entry->TimeLabel->parentWidget(), entry->TimePanel);
        EXPECT_TRUE(entry->Picture().isNull());
        EXPECT_EQ(entry->ThumbImage, nullptr);
    }
    // Copied markup stays text.
    TbrnClipboardItem* markup = List().AddItem(ckText, QStringLiteral("<b>x</b>"), {}, {});
    // By default a QLabel guesses the format and would render the tags; plain text shows them as
    // they were copied.
    EXPECT_EQ(markup->TextLabel->textFormat(), Qt::PlainText);
}

TEST_F(ClipboardHistory, PictureEntryGetsAThumbnailAndItsDateAndTime)
{
    struct TCase
    {
        QSize Source;
        QSize Thumb;
    };
    // A picture larger than 40 in either direction becomes 40 by 40 without keeping its
    // proportions: 1 by 300 is squeezed in height and stretched in width.
    const TCase cases[] = {
        {{800, 600}, {40, 40}},
        {{30, 20}, {30, 20}}, // small pictures are shown as they are
        {{1, 300}, {40, 40}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Source.width());
        const QImage picture = Picture(c.Source.width(), c.Source.height());
        TbrnClipboardItem* entry = List().AddItem(ckPicture, {}, picture, {});
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->Kind(), ckPicture);
        // The entry keeps the picture at full size; only Bitmap() and the thumbnail are reduced.
        EXPECT_EQ(entry->Picture(), picture);
        EXPECT_EQ(entry->Bitmap().size(), c.Thumb);
        EXPECT_EQ(entry->ThumbImage->size(), c.Thumb);
        EXPECT_EQ(entry->ThumbImage->pos(), QPoint(6, 2));
        EXPECT_EQ(entry->DateLabel->text(), QStringLiteral("Date:  07/03/2026"));
        EXPECT_EQ(entry->TimeLabel->text(), QStringLiteral("Time:  09:05:03"));
        // The text of a picture entry is its two labels joined by a CR LF, and the button hands on
        // the same string.
        EXPECT_EQ(entry->Text(), QStringLiteral("Date:  07/03/2026\r\nTime:  09:05:03"));
        // What the preview and the snapshot commands read from their sender.
        EXPECT_EQ(entry->property("picture").value<QImage>(), picture);
    }
    // No picture, or an unknown kind: nothing is added.
    const int count = List().Count();
    EXPECT_EQ(List().AddItem(ckPicture, {}, QImage(), {}), nullptr);
    EXPECT_EQ(List().AddItem(TClipItemKind(7), QStringLiteral("x"), {}, {}), nullptr);
    EXPECT_EQ(List().Count(), count);
}

TEST_F(ClipboardHistory, ButtonHandsBackTextOrPictureUnderTheUpdateLock)
{
    // One record for each call of the handler. LockCount is read while the handler runs, as the
    // count is back at 0 once the click is over.
    struct TCall
    {
        TbrnClipboardItem* Entry;
        QString Text;
        bool HasPicture;
        QImage Picture;
        int LockCount;
    };
    std::vector<TCall> calls;
    // The pointer is null for a text entry. The picture is copied during the call, so the record
    // does not depend on how long the pointer stays valid.
    List().OnHintPress = [&](TbrnClipboardItem* entry, const QString& text, const QImage* picture) {
        calls.push_back({entry, text, picture != nullptr, picture ? *picture : QImage(), UpdateLockCount()});
    };
    const QImage picture = Picture(800, 600);
    auto* text = List().AddItem(ckText, QStringLiteral("abc"), {}, {});
    auto* image = List().AddItem(ckPicture, {}, picture, {});

    QTest::mouseClick(text->Button, Qt::LeftButton);
    QTest::mouseClick(image->Button, Qt::LeftButton);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Entry, text);
    EXPECT_EQ(calls[0].Text, QStringLiteral("abc"));
    EXPECT_FALSE(calls[0].HasPicture);
    EXPECT_EQ(calls[0].LockCount, 0);
    EXPECT_EQ(calls[1].Entry, image);
    EXPECT_EQ(calls[1].Text, QStringLiteral("Date:  07/03/2026\r\nTime:  09:05:03"));
    EXPECT_TRUE(calls[1].HasPicture);
    EXPECT_EQ(calls[1].Picture, picture);
    // The picture is handed over with one update lock held, the text above with none.
    EXPECT_EQ(calls[1].LockCount, 1);
    EXPECT_EQ(UpdateLockCount(), 0);

    // A failing handler: the lock is let go, and the click reports and goes on.
    List().OnHintPress = [](TbrnClipboardItem*, const QString&, const QImage*) {
        throw std::runtime_error("no editor");
    };
    // Press() lets the exception through to its caller but still gives up the lock on the way. The
    // click below takes the same path from a Qt event, where the exception must not get out.
    EXPECT_THROW(image->Press(), std::runtime_error);
    EXPECT_EQ(UpdateLockCount(), 0);
    QTest::mouseClick(image->Button, Qt::LeftButton);
    EXPECT_EQ(UpdateLockCount(), 0);

    // A handler that empties the list while its entry's button is down.
    List().OnHintPress = [&](TbrnClipboardItem*, const QString&, const QImage*) { List().ClearItems(); };
    QTest::mouseClick(image->Button, Qt::LeftButton);
    EXPECT_EQ(List().Count(), 0);
    // Deletions put off with deleteLater wait for an event loop, which this test does not run.
    // Sending them by hand makes them happen here, before the last check of the lock.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(UpdateLockCount(), 0);
}

// However narrow its dock is made, the list keeps its entries wide enough
// for their parts: the time beside the text, not over its last line, and a
// picture's date beside its thumbnail.
TEST_F(ClipboardHistory, ANarrowListKeepsTheEntriesPartsApart)
{
    auto* text = List().AddItem(ckText, u"one\ntwo\nthree\nfour"_s, {}, {});
    auto* picture = List().AddItem(ckPicture, {}, Picture(120, 80), {});
    ASSERT_TRUE(text->EllipsisPanel);
    // Far narrower than the parts of an entry need, so the entries can only pass by keeping a
    // minimum width of their own.
    Panel.resize(20, 400);
    QCoreApplication::processEvents();
    for (TbrnClipboardItem* entry : {text, picture}) {
        QList<QWidget*> parts;
        // Parts that this kind of entry lacks are null and are left out, as are hidden ones.
        for (QWidget* part : std::initializer_list<QWidget*>{entry->TextLabel, entry->EllipsisPanel,
                                                             entry->TimePanel, entry->ThumbImage,
                                                             entry->DateLabel, entry->Button})
            if (part && !part->isHidden())
                parts << part;
        // geometry() is relative to the parent. Only in the picture entry can the time label be
        // compared with the others; in the text entry it lies inside TimePanel, which is already
        // in the list.
        if (entry->DateLabel)
            parts << entry->TimeLabel;
        for (QWidget* part : parts)
            EXPECT_TRUE(entry->rect().contains(part->geometry())) << part->metaObject()->className();
        // Starting j at i + 1 compares each pair once and no part with itself.
        for (qsizetype i = 0; i < parts.size(); ++i)
            for (qsizetype j = i + 1; j < parts.size(); ++j) {
                // The "..." marks the foot of the text it continues.
                if (parts[i] == entry->TextLabel && parts[j] == entry->EllipsisPanel)
                    continue;
                EXPECT_FALSE(parts[i]->geometry().intersects(parts[j]->geometry()))
                    << i << " and " << j << " of the " << (entry == text ? "text" : "picture") << " entry";
            }
    }
}

TEST_F(ClipboardHistory, HintsAndThumbnailHover)
{
    auto* text = List().AddItem(ckText, QStringLiteral("a<b>c"), {}, {});
    auto* image = List().AddItem(ckPicture, {}, Picture(100, 100), {});
    // The hover events are made by hand and sent straight to the widgets, so no real pointer
    // movement is needed.
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);

    QCoreApplication::sendEvent(text->Button, &enter);
    // The hint is rich text, so the copied angle brackets must be escaped or they would be taken
    // for a tag.
    EXPECT_TRUE(text->Button->toolTip().contains(QStringLiteral("a&lt;b&gt;c")));
    QCoreApplication::sendEvent(text->Button, &leave);
    // The hint is filled in on entering and emptied on leaving, so it has to be read between the
    // two events.
    EXPECT_TRUE(text->Button->toolTip().isEmpty());
    QCoreApplication::sendEvent(image->Button, &enter);
    EXPECT_TRUE(image->Button->toolTip().contains(QStringLiteral("Import from Clipboard")));

    // A large copy's hint stays within a screen: a few lines, none too
    // long, and marks where it was cut; line breaks of every kind count.
    QString large;
    // Each row is 300 times one letter, and the row endings take turns: CR LF, LF, CR.
    for (int i = 0; i < 400; ++i)
        large += QString(300, QChar(u'a' + i % 26)) + (i % 3 == 0 ? u"\r\n"_s : i % 3 == 1 ? u"\n"_s : u"\r"_s);
    auto* big = List().AddItem(ckText, large, {}, {});
    QCoreApplication::sendEvent(big->Button, &enter);
    QTextDocument shown;
    // The document turns the HTML back into plain text, so the lines counted are those a user
    // would see.
    shown.setHtml(big->Button->toolTip());
    const QStringList lines = shown.toPlainText().split(u'\n');
    EXPECT_LE(lines.size(), 21);
    // Row 1 is all "b", cut to 80 characters plus the ellipsis. Finding it at index 1 also shows
    // that the CR LF after row 0 counts as one break; as two, it would leave an empty line here.
    EXPECT_EQ(lines.value(1), QString(80, u'b') + u'\u2026');
    EXPECT_EQ(lines.last(), u"\u2026"_s);
    for (const QString& line : lines)
        EXPECT_LE(line.size(), 81);

    std::vector<std::pair<QString, TbrnClipboardItem*>> events;
    List().OnImageEnter = [&](TbrnClipboardItem* entry) { events.emplace_back("enter", entry); };
    List().OnImageLeave = [&](TbrnClipboardItem* entry) { events.emplace_back("leave", entry); };
    // Puts the real pointer well away from the panel, so that it does not rest on the thumbnail
    // while the events are sent.
    QCursor::setPos(Panel.mapToGlobal(QPoint(-500, -500)));
    QCoreApplication::sendEvent(image->ThumbImage, &enter);
    QCoreApplication::sendEvent(image->ThumbImage, &leave);
    const std::vector<std::pair<QString, TbrnClipboardItem*>> expected = {{"enter", image},
                                                                          {"leave", image}};
    // Comparing the whole list checks the order as well as the number of calls: one enter, then
    // one leave, both with the picture's entry.
    EXPECT_EQ(events, expected);
    // A failing preview stays inside the event.
    List().OnImageEnter = [](TbrnClipboardItem*) { throw std::runtime_error("no preview"); };
    EXPECT_NO_THROW(QCoreApplication::sendEvent(image->ThumbImage, &enter));
}

TEST(ClipboardGradient, RowsRoundUpTheStepPerChannel)
{
    struct TCase
    {
        TColor From;
        TColor To;
        int Height;
        std::vector<QRgb> Rows;
    };
    // The first row is the From colour itself. The step is the difference divided by the height,
    // so the last row stops short of To: blue ends at 240 + 12 = 252, not 255. One row is just
    // From, and a height of 0 gives no rows.
    const TCase cases[] = {
        // The blue step is 3.75; its ceilings are 4, 8 and 12.
        {15793151, clWhite, 4,
         {qRgb(255, 251, 240), qRgb(255, 252, 244), qRgb(255, 253, 248), qRgb(255, 254, 252)}},
        // Downwards the ceiling goes toward zero: -3.75 gives -3.
        {clWhite, 15793151, 4,
         {qRgb(255, 255, 255), qRgb(255, 254, 252), qRgb(255, 253, 248), qRgb(255, 252, 244)}},
        {clBlack, clWhite, 1, {qRgb(0, 0, 0)}},
        {clBlack, clWhite, 0, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Height);
        EXPECT_EQ(GradientRows(c.From, c.To, c.Height), c.Rows);
    }
}

TEST_F(ClipboardHistory, EntryPaintsTheGradientAndItsOutline)
{
    auto* entry = List().AddItem(ckText, QStringLiteral("abc"), {}, {});
    // Made for 45 rows, the height of an entry, so that row y of the gradient belongs to pixel row
    // y of the grab.
    const std::vector<QRgb> rows = GradientRows(15793151, clWhite, 45);
    // Each call draws the box anew, so the same lambda shows it before and after the click.
    auto paint = [&] { return entry->ItemPaintBox->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    QImage image = paint();
    ASSERT_EQ(image.height(), 45);
    // The rows are taken away from the top and bottom edges, because the outline is drawn over the
    // gradient there. The mask leaves out the alpha byte.
    for (int y : {3, 20, 40})
        EXPECT_EQ(image.pixel(image.width() / 2, y) & 0xFFFFFF, rows[size_t(y)] & 0xFFFFFF) << y;
    EXPECT_EQ(QColor(image.pixel(image.width() / 2, 0)), QColor(192, 192, 192));
    // The entry last clicked has a red outline.
    QTest::mouseClick(entry->ItemPaintBox, Qt::LeftButton, {}, QPoint(100, 20));
    EXPECT_EQ(List().SelectedItem(), entry);
    image = paint();
    EXPECT_EQ(QColor(image.pixel(image.width() / 2, 0)), QColor(255, 0, 0));
}

TEST_F(ClipboardHistory, PanelAndEntriesFollowTheWidth)
{
    // The list keeps 5 pixels from the left, top and right: 300 - 10 = 290. It ends at 365, which
    // puts the button 5 below it at 370.
    EXPECT_EQ(List().geometry(), QRect(5, 5, 290, 360));
    EXPECT_EQ(Panel.ClearClipboardBtn->y(), 370);
    EXPECT_EQ(Panel.ClearClipboardBtn->text(), QStringLiteral("Clear All"));

    auto* entry = List().AddItem(ckText, QStringLiteral("abc"), {}, {});
    EXPECT_EQ(entry->width(), 290 - 7);
    EXPECT_EQ(entry->Button->geometry(), QRect(entry->width() - 20, 2, 17, 16));
    // Both values are taken before the panel is widened: the text label has to grow by the full
    // 100, while the time panel keeps its distance from the right edge.
    const int labelWidth = entry->TextLabel->width();
    const int timeRight = entry->width() - entry->TimePanel->geometry().right();

    Panel.resize(400, 400);
    EXPECT_EQ(List().width(), 390);
    EXPECT_EQ(entry->width(), 390 - 7);
    EXPECT_EQ(entry->Button->x(), entry->width() - 20);
    EXPECT_EQ(entry->TextLabel->width(), labelWidth + 100);
    EXPECT_EQ(entry->width() - entry->TimePanel->geometry().right(), timeRight);

    // Once the entries outgrow the list its scroll bar shows and every entry
    // narrows to leave room for it.
    for (int i = 0; i < 10; ++i)
        List().AddItem(ckText, QString::number(i), {}, {});
    for (TbrnClipboardItem* e : List().Items())
        EXPECT_EQ(e->width(), 390 - 26);

    // An entry made in the wide list keeps its text readable, left of its
    // button, when the panel narrows well below that width again.
    Panel.resize(200, 400);
    EXPECT_LT(entry->TextLabel->geometry().right(), entry->Button->x());
    EXPECT_GT(entry->TextLabel->width(), 100);
}

TEST(ClipboardCapture, DataMarkedSecretNeverEntersTheHistory)
{
    struct TCase
    {
        const char* Name;
        const char* Hint; // none when null
        bool Image;
        int Entries;
    };
    // A line break after "secret" must not let the data through, while a hint with another value
    // must not keep it out.
    const TCase cases[] = {
        {"plain text", nullptr, false, 1},
        {"secret text", "secret", false, 0},
        {"secret with a line break", "secret\n", false, 0},
        {"other hint", "public", false, 1},
        {"secret picture", "secret", true, 0},
        {"plain picture", nullptr, true, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QMimeData data;
        if (c.Image)
            data.setImageData(Picture(10, 10));
        else
            data.setText(QStringLiteral("hunter2"));
        // Without a hint the format is left out altogether, which is not the same as setting it
        // with an empty value.
        if (c.Hint)
            data.setData(QLatin1String(kPasswordManagerHint), QByteArray(c.Hint));

        TClipboardChange change;
        // The same in every case, so a difference between two cases with the same kind of data can
        // only come from the hint.
        change.CaptureOutside = true;
        change.HasText = data.hasText();
        change.HasImage = data.hasImage();
        change.Secret = IsSecretClipboardData(&data);
        // A list of its own for each case, without a panel, so that Count() is just what this case
        // added.
        TCheckboxItemContainer list;
        // The decision only names the kind of entry and does not touch the list; adding it is left
        // to the caller, here the test.
        switch (DecideClipboardCapture(change)) {
        case TClipboardEntry::Text:
            list.AddItem(ckText, data.text(), {}, {});
            break;
        case TClipboardEntry::Picture:
            list.AddItem(ckPicture, {}, qvariant_cast<QImage>(data.imageData()), {});
            break;
        case TClipboardEntry::None:
            break;
        }
        EXPECT_EQ(list.Count(), c.Entries);
    }
    // Null data is accepted and counts as not secret.
    EXPECT_FALSE(IsSecretClipboardData(nullptr));
}

} // namespace

// A whole search in files from the dialog's Search in Files page: the run
// with its progress window, hits reaching the results panel, the question
// after a cancel, and documents without a file searched in private copies.

#include "SearchTestSupport.h"

#include "platform/memo/PlusMemo.h"
#include "platform/ui/CancelDlgU.h"
#include "tools/search/BrnSearchU.h"
#include "tools/search/SearchInFilesU.h"
#include "tools/search/SearchResultFrameU.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <QTest>
#include <QThread>

#include <atomic>
#include <functional>

using namespace Qt::StringLiterals;

#include <sys/stat.h>

namespace {

// Runs searches in files from the form's controls to what the user sees: the result tree, the
// caption, the bottom panel and the messages. SetUp writes three small files and creates the form
// on a recording host; a test then fills the controls and calls SearchInFiles, which returns 1
// after a run and 0 when none started. Hits are read back from frame, captions and panel states
// from host. That call also raises the messages, so their answers are queued before it. The last
// two tests work below the dialog, on the private copies made of unsaved documents.
class SearchInFilesRunTest : public SearchTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes up first and, in TearDown, goes down last, so the form lives
        // entirely within it.
        SearchTest::SetUp();
        host.Frame = &frame;
        form = &EnsureSearchForm(host);
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            QFile file(tree.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // Two hits in each file, one at the end of a line and one at the start of the next, so
            // a full search for "foo" gives 3 * 2 = 6. The QFile closes at the end of each pass,
            // which puts the bytes on disk before a search reads them.
            file.write("one foo\nfoo two\n");
        }
    }
    void TearDown() override
    {
        // The form was created on host, so it goes while host and frame, members of the fixture,
        // still exist. A test may have freed it already, so this call can be the second one.
        FreeSearchForm();
        SearchTest::TearDown();
    }

    // The Search in Files page set for a folder search of the tree.
    int RunFolderSearch(const QString& text)
    {
        form->SearchPageControl->setCurrentIndex(1);
        form->FindCombo->setCurrentText(text);
        form->SearchDirRadioBtn->setChecked(true);
        form->FileFilterEdit->setText(QStringLiteral("*.txt"));
        form->ComplexExCB->setChecked(false);
        // The folder is passed as an argument, while the text, the mask and the options are taken
        // from the controls set above.
        return BrnSearchManager->SearchInFiles(tree.path());
    }

    // The tree has one top-level item for each file with hits and one child below it for each hit,
    // so summing the children counts hits and not files.
    int HitNodes() const
    {
        int hits = 0;
        for (int i = 0; i < frame.ResultTreeView->topLevelItemCount(); ++i)
            hits += frame.ResultTreeView->topLevelItem(i)->childCount();
        return hits;
    }

    // The order matters: frame is constructed with a reference to host, so host must be declared
    // before it, to be built earlier and destroyed later.
    QTemporaryDir tree;
    TRecordingSearchHost host;
    TSearchResultFrame frame{host};
    TBrnSearchForm* form = nullptr;
};

TEST_F(SearchInFilesRunTest, HitsReachThePanelAndTheCaptionCountsThem)
{
    EXPECT_EQ(RunFolderSearch(QString()), 0); // an empty find box starts nothing
    EXPECT_EQ(RunFolderSearch(QStringLiteral("foo")), 1);
    EXPECT_EQ(frame.ResultTreeView->topLevelItemCount(), 3);
    EXPECT_EQ(HitNodes(), 6);
    EXPECT_EQ(host.Caption, QStringLiteral(" Search for 'foo', Found: 6"));
    // The host records each state asked of the bottom panel; the last one counts here, 0 for a
    // panel left open and -2, further down, for a closed one.
    EXPECT_EQ(host.BottomPanel.back(), 0);
    EXPECT_TRUE(Messages().isEmpty());

    // Nothing found: an empty tree, the count 0, the panel closed, and the
    // user told so.
    dialogs.QueueMessageAnswer(mrOk);
    EXPECT_EQ(RunFolderSearch(QStringLiteral("absent")), 1);
    EXPECT_EQ(frame.ResultTreeView->topLevelItemCount(), 0);
    EXPECT_EQ(host.Caption, QStringLiteral(" Search for 'absent', Found: 0"));
    EXPECT_EQ(host.BottomPanel.back(), -2);
    EXPECT_EQ(Messages(), QStringList{u"No Match found for \"absent\"\r\nScope: "_s + tree.path()});
}

// Complex expressions match whole words: when one finds nothing, the
// message says so and how to find a part of a word.
TEST_F(SearchInFilesRunTest, AComplexSearchWithoutHitsSaysItMatchesWholeWords)
{
    QFile needle(tree.filePath(u"needle.txt"_s));
    ASSERT_TRUE(needle.open(QIODevice::WriteOnly));
    needle.write("hay NEEDLE_qqq hay\n");
    // The QFile stays in scope during the searches, so it is closed by hand; otherwise the text
    // could still sit in its buffer when the worker opens the file.
    needle.close();
    const QString scope = u"\r\nScope: "_s + tree.path();
    const QString wordsOnly = u"\r\n\r\nComplex expressions match whole words only. "_s;
    // The file's only words are "hay" and "NEEDLE_qqq". NEEDLE_ is just the front of a word and
    // finds nothing, NEEDLE_* finds it once, and EEDLE* fails because no word begins there. In
    // "hay AND NEEDLE" the first word is present, but the second is not a whole word, so the
    // expression as a whole has no hit.
    const struct {
        const char* name;
        QString text;
        bool complex;
        int hits;
        QString message; // none when hits
    } cases[] = {
        {"part of a word", u"NEEDLE_"_s, true, 0,
         u"No Match found for \"NEEDLE_\""_s + scope + wordsOnly +
             u"To find the words that begin with \"NEEDLE_\", search for \"NEEDLE_*\"; to find \"NEEDLE_\" "
             u"anywhere, also inside words, untick \"Complex Expressions\"."_s},
        {"the wildcard it offers", u"NEEDLE_*"_s, true, 1, {}},
        {"the option off", u"NEEDLE_"_s, false, 1, {}},
        {"an expression of several words", u"hay AND NEEDLE"_s, true, 0,
         u"No Match found for \"hay AND NEEDLE\""_s + scope + wordsOnly +
             u"To find the words that begin with a text, end it with the wildcard * (print* finds printer); to find "
             u"a text anywhere, also inside words, untick \"Complex Expressions\"."_s},
        {"a word that ends in the wildcard already", u"EEDLE*"_s, true, 0,
         u"No Match found for \"EEDLE*\""_s + scope + wordsOnly +
             u"A word ending in * finds the words that begin with it; to find a text anywhere, also inside words, "
             u"untick \"Complex Expressions\"."_s},
        {"an expression whose last word ends in the wildcard", u"hay AND EEDLE*"_s, true, 0,
         u"No Match found for \"hay AND EEDLE*\""_s + scope + wordsOnly +
             u"A word ending in * finds the words that begin with it; to find a text anywhere, also inside words, "
             u"untick \"Complex Expressions\"."_s},
        {"a plain search says nothing of words", u"absent"_s, false, 0, u"No Match found for \"absent\""_s + scope},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages() is compared as a complete list below, so what an earlier case left must be
        // gone before the next run.
        dialogs.Clear();
        dialogs.QueueMessageAnswer(mrOk);
        // RunFolderSearch is no use here: it would set the mask back to *.txt and untick the
        // complex option that the cases vary.
        form->SearchPageControl->setCurrentIndex(1);
        form->FindCombo->setCurrentText(c.text);
        form->SearchDirRadioBtn->setChecked(true);
        form->FileFilterEdit->setText(u"needle.txt"_s);
        form->ComplexExCB->setChecked(c.complex);
        EXPECT_EQ(BrnSearchManager->SearchInFiles(tree.path()), 1);
        EXPECT_EQ(HitNodes(), c.hits);
        EXPECT_EQ(Messages(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
    }
}

// Each case must be refused before a run begins: SearchInFiles returns 0, exactly one message
// appears, and the form stays open with the input still to be corrected.
TEST_F(SearchInFilesRunTest, BadInputIsSaidAndTheDialogStaysForTheFix)
{
    QFile plain(tree.filePath(u"plain"_s));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString missing = tree.filePath(u"missing"_s);
    // A folder of blanks counts as no folder at all. In "foo bar" the missing operator is reported
    // where the second phrase starts: "foo " takes four characters and positions count from 1,
    // hence character 5.
    const struct {
        const char* name;
        QString folder;
        QString text;
        bool complex;
        QString message;
    } cases[] = {
        {"missing folder", missing, u"foo"_s, false, u"The folder \""_s + missing + u"\" doesn't exist!"_s},
        {"a file", plain.fileName(), u"foo"_s, false, u"\""_s + plain.fileName() + u"\" is not a folder!"_s},
        {"no folder", u"  "_s, u"foo"_s, false, u"Please type the folder to search in, or choose it with Browse."_s},
        {"unfinished expression", tree.path(), u"(uint32_t AND"_s, true,
         u"\"(uint32_t AND\" is not a valid complex expression:\r\nA phrase is missing at the end.\r\n\r\n"
         u"Untick \"Complex Expressions\" to search for the text as it is."_s},
        {"two phrases", tree.path(), u"foo bar"_s, true,
         u"\"foo bar\" is not a valid complex expression:\r\nAn operator is missing between phrases, at character "
         u"5.\r\n\r\nUntick \"Complex Expressions\" to search for the text as it is."_s},
    };
    // Shown first, because the check that the form is still visible after a refusal would mean
    // nothing for a form that was never open.
    form->show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.Clear();
        dialogs.QueueMessageAnswer(mrOk);
        form->SearchPageControl->setCurrentIndex(1);
        form->FindCombo->setEditText(c.text);
        form->SearchDirRadioBtn->setChecked(true);
        form->ComplexExCB->setChecked(c.complex);
        EXPECT_EQ(BrnSearchManager->SearchInFiles(c.folder), 0);
        EXPECT_EQ(Messages(), QStringList{c.message});
        EXPECT_TRUE(form->isVisible());
        // The host is new for each test, so an empty record proves that none of the cases up to
        // this one touched the panel.
        EXPECT_TRUE(host.BottomPanel.empty()); // no run started
    }
}

TEST_F(SearchInFilesRunTest, TheFolderBoxSearchesWhatWasTyped)
{
    // A typed folder stays as typed, though the history holds a longer one
    // that begins alike; "~" is the home folder.
    form->show();
    form->activateWindow();
    form->SearchPageControl->setCurrentIndex(1);
    form->SearchDirRadioBtn->setChecked(true);
    // Lets the window appear and become active before the lambda gives focus to an edit line and
    // sends it keys.
    QCoreApplication::processEvents();
    // Real key presses are needed, since completion reacts to typing and not to a text set by
    // code. The history entry is longer than the typed text and begins with it, so inline
    // completion would leave "foobar" where "foo" was typed. The box is emptied first because
    // adding an item to an empty box can select it.
    const auto type = [](QComboBox* box, const QString& history, const QString& text) {
        box->addItem(history);
        box->setEditText(QString());
        box->lineEdit()->setFocus();
        QTest::keyClicks(box->lineEdit(), text);
        EXPECT_EQ(box->currentText(), text);
    };
    // SearchEngineCombo is the box that holds the folder. The line after it leaves "foo" in
    // FindCombo, which the search for "~" below relies on.
    type(form->SearchEngineCombo, tree.path() + u"/sub"_s, tree.path());
    type(form->FindCombo, u"foobar"_s, u"foo"_s);
    form->hide();

    const QByteArray home = qgetenv("HOME");
    // With HOME pointing at the test's tree, "~" leads to the three files of SetUp and their 6
    // hits. The variable belongs to the whole process, so the old value is put back right after
    // the search.
    qputenv("HOME", QFile::encodeName(tree.path()));
    form->FileFilterEdit->setText(u"*.txt"_s);
    form->ComplexExCB->setChecked(false);
    EXPECT_EQ(BrnSearchManager->SearchInFiles(u"~"_s), 1);
    qputenv("HOME", home);
    EXPECT_EQ(HitNodes(), 6);
}

// A cancel keeps the hits found so far, those still on their way to the
// panel too, asks nothing, and the panel's caption says the list stops
// there; with nothing found yet the panel still shows and says so. The
// progress box opens centred on the program's window, wherever that lies.
TEST_F(SearchInFilesRunTest, ACancelKeepsTheHitsFoundSoFarAndSaysSo)
{
    QWidget owner;
    // Placed away from the screen's origin and given an uneven shape, so that a box centred on
    // something else would be noticed.
    owner.setGeometry(40, 30, 500, 300);
    owner.show();
    host.Owner = &owner;
    struct TCase
    {
        const char* Name;
        const char* Text;
        int Hits;
    };
    const TCase cases[] = {
        // The first file's hits reach the panel; the second file's are
        // found, and wait, when the user cancels.
        {"hits shown and waiting", "foo", 4},
        {"nothing found yet", "absent", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        dialogs.Clear();
        // Both are atomic because the hook below runs on the worker's side while the timer runs on
        // the window's thread.
        std::atomic<bool> cancelled{false};
        std::atomic<int> files{0};
        BrnSearchManager->WorkerAfterFile = [&] {
            // files++ yields the old value, so the first call passes straight through and the
            // second one, with the count now 2, holds the worker until the cancel. The wait ends
            // after about five seconds in any case, so a box that never appears fails the test
            // instead of hanging it.
            if (files++ == 1)
                for (int i = 0; i < 5000 && !cancelled; ++i)
                    QThread::msleep(1);
        };
        // The user cancels once the worker is at its second file; the box
        // is up by then.
        QPoint boxCentre;
        // SearchInFiles does not return until the run is over, so the cancel has to come from a
        // timer that fires while the progress box is handling events.
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (cancelled || files < 2)
                return;
            // The box is created inside the run and the test has no pointer to it, so it is looked
            // up among the visible top-level windows. Its centre is taken before the click, which
            // may close it.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<TCancelDlg*>(top); box && box->isVisible()) {
                    boxCentre = box->frameGeometry().center();
                    box->CancelBtnClick();
                    cancelled = true;
                }
        });
        poll.start();
        EXPECT_EQ(RunFolderSearch(QString::fromLatin1(c.Text)), 1);
        poll.stop();
        // Without a cancel the run would simply have finished, and the checks that follow would
        // speak of something else.
        ASSERT_TRUE(cancelled);
        EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'|').toStdString();
        EXPECT_EQ(HitNodes(), c.Hits);
        EXPECT_EQ(host.Caption, QString(u" Search for '"_s + QLatin1String(c.Text) + u"', Found: "_s +
                                        QString::number(c.Hits) + u" (the search was cancelled)"_s));
        EXPECT_EQ(host.BottomPanel.back(), 0);
        // Centres are whole pixels, so halving odd sizes may shift them slightly; a distance of 2
        // over both axes allows for that.
        EXPECT_LE((boxCentre - owner.frameGeometry().center()).manhattanLength(), 2);
        // The flag is down again after a cancelled run, so the next search does not start out
        // cancelled.
        EXPECT_FALSE(BrnSearchManager->Cancelled);
    }
}

TEST_F(SearchInFilesRunTest, ARunKeepsNoMoreThanTheLimitAndSaysSo)
{
    // The tree holds 6 hits, so a limit of 3 cuts inside the second file with hits: two from the
    // first and one from the next.
    BrnSearchManager->HitLimit = 3;
    dialogs.QueueMessageAnswer(mrOk);
    EXPECT_EQ(RunFolderSearch(QStringLiteral("foo")), 1);
    EXPECT_EQ(HitNodes(), 3);
    EXPECT_EQ(host.Caption, u" Search for 'foo', Found: 3 (the search stopped there)");
    EXPECT_EQ(Messages(), QStringList{u"The search stopped after 3 hits: the results show the first 3.\r\nNarrow the "
                                      u"search (a longer text, fewer files) to see the rest."_s});
    // Exactly the limit is no reason to stop.
    BrnSearchManager->HitLimit = 6;
    dialogs.Clear();
    EXPECT_EQ(RunFolderSearch(QStringLiteral("foo")), 1);
    EXPECT_EQ(HitNodes(), 6);
    EXPECT_EQ(host.Caption, u" Search for 'foo', Found: 6");
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(SearchInFilesRunTest, UnsavedDocumentsInTheSameMillisecondGetCopiesOfTheirOwn)
{
    const QDateTime fixed = QDateTime::currentDateTime();
    const auto clock = TBrnSearchManager::Clock;
    // Both copies are named from the same instant, which forces the clash that real clocks seldom
    // give. Clock is shared by all managers, so it is restored right after DocumentSources and
    // before the first ASSERT, which could leave the test early.
    TBrnSearchManager::Clock = [fixed] { return fixed; };
    std::unique_ptr<TBrnCustomMemo> first = MakeEditor(mkUnicode);
    std::unique_ptr<TBrnCustomMemo> second = MakeEditor(mkAnsi);
    first->DefaultName = QStringLiteral("Document1");
    second->DefaultName = QStringLiteral("Document2");
    first->Memo().SetText(QStringLiteral("foo in the first"));
    second->Memo().SetText(QStringLiteral("the second foo"));
    host.Pages = {{1, first.get(), nullptr, first.get()}, {2, second.get(), nullptr, second.get()}};

    const std::vector<TSearchSource> sources = BrnSearchManager->DocumentSources(1);
    TBrnSearchManager::Clock = clock;
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_NE(sources[0].Path, sources[1].Path);
    // The host is told of each copy, in the order of the sources.
    EXPECT_EQ(host.TempFiles, (QStringList{sources[0].Path, sources[1].Path}));
    for (const TSearchSource& source : sources) {
        struct stat info {};
        // lstat describes a link itself instead of its target, so a link in place of the copy
        // would fail the S_ISREG check. The modes 0600 and 0700 keep the copy and its folder to
        // their owner.
        ASSERT_EQ(::lstat(QFile::encodeName(source.Path).constData(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        struct stat folder {};
        ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(source.Path).path()).constData(), &folder), 0);
        EXPECT_EQ(folder.st_mode & 0777, 0700u);
    }

    TSearchJob job;
    job.Scope = 1;
    job.SearchText = QStringLiteral("foo");
    job.Files = sources;
    const std::vector<TSearchResults> hits = RunSearch(job);
    ASSERT_EQ(hits.size(), 2u);
    // Hits carry the document's name and not the path of its copy. Offsets count bytes: 0 shows
    // that nothing, not even a byte-order mark, precedes the first text, and "the second " puts 11
    // bytes before the other "foo".
    EXPECT_EQ(hits[0].FileName, QStringLiteral("Document1"));
    EXPECT_EQ(hits[0].Offset, 0);
    EXPECT_EQ(hits[1].FileName, QStringLiteral("Document2"));
    EXPECT_EQ(hits[1].Offset, 11);
    // The copies go with the search tools at the end of the program.
    FreeSearchForm();
    for (const TSearchSource& source : sources)
        EXPECT_FALSE(QFile::exists(source.Path));
}

// WriteTempCopy must create its file anew and must not open a name that is already taken, even by
// a link that leads nowhere.
TEST_F(SearchInFilesRunTest, APlantedLinkIsNeverWrittenThrough)
{
    // Another user's link in place of a copy's name: the copy takes the
    // next name and the link's target stays as it was.
    const QDateTime fixed = QDateTime::currentDateTime();
    const QString folder = PrivateTempFolder();
    ASSERT_FALSE(folder.isEmpty());
    // Has to match the name WriteTempCopy builds from the same time, down to the millisecond; a
    // different pattern would leave the link out of its way and the test would prove nothing.
    const QString planted = folder + u'/' + fixed.toString(QStringLiteral("ddMMyyyyhhmmsszzz"));
    const QString target = tree.filePath(QStringLiteral("target"));
    // The target does not exist, so the link dangles. Writing through it would create the target,
    // which is what the check after the copy looks for.
    ASSERT_TRUE(QFile::link(target, planted));
    std::unique_ptr<TBrnCustomMemo> editor = MakeEditor(mkUnicode);
    editor->Memo().SetText(QStringLiteral("text"));
    const QString copy = WriteTempCopy(*editor, fixed);
    EXPECT_EQ(copy, planted + QStringLiteral("-1"));
    EXPECT_FALSE(QFile::exists(target));
    // Neither name was made under tree, whose removal therefore does not cover them; removing the
    // link takes the link only.
    QFile::remove(planted);
    QFile::remove(copy);
}

} // namespace

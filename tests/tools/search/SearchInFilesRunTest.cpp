// A whole search in files from the dialog's Search in Files page: the run
// with its progress window, hits reaching the results panel, the question
// after a cancel, and documents without a file searched in private copies.

#include "SearchTestSupport.h"

#include "platform/memo/PlusMemo.h"
#include "platform/ui/CancelDlgU.h"
#include "tools/search/BrnSearchU.h"
#include "tools/search/SearchInFilesU.h"
#include "tools/search/SearchResultFrameU.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <QThread>

#include <atomic>

#include <sys/stat.h>

namespace {

class SearchInFilesRunTest : public SearchTest
{
protected:
    void SetUp() override
    {
        SearchTest::SetUp();
        host.Frame = &frame;
        form = &EnsureSearchForm(host);
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            QFile file(tree.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("one foo\nfoo two\n");
        }
    }
    void TearDown() override
    {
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
        return BrnSearchManager->SearchInFiles(tree.path());
    }

    int HitNodes() const
    {
        int hits = 0;
        for (int i = 0; i < frame.ResultTreeView->topLevelItemCount(); ++i)
            hits += frame.ResultTreeView->topLevelItem(i)->childCount();
        return hits;
    }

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
    EXPECT_EQ(host.BottomPanel.back(), 0);
    EXPECT_TRUE(Messages().isEmpty());

    // Nothing found: an empty tree, the count 0, the panel closed.
    EXPECT_EQ(RunFolderSearch(QStringLiteral("absent")), 1);
    EXPECT_EQ(frame.ResultTreeView->topLevelItemCount(), 0);
    EXPECT_EQ(host.Caption, QStringLiteral(" Search for 'absent', Found: 0"));
    EXPECT_EQ(host.BottomPanel.back(), -2);
}

TEST_F(SearchInFilesRunTest, CancelThenNoEmptiesTheTreeAndYesKeepsTheHits)
{
    for (const int answer : {mrNo, mrYes}) {
        dialogs.QueueMessageAnswer(answer);
        // The worker waits after its first file until the panel has shown
        // that file's hits and the user has cancelled.
        std::atomic<bool> cancelled{false};
        std::atomic<int> files{0};
        BrnSearchManager->WorkerAfterFile = [&] {
            if (files++ == 0)
                for (int i = 0; i < 5000 && !cancelled; ++i)
                    QThread::msleep(1);
        };
        BrnSearchManager->OnHitsShown = [&](TCancelDlg& dialog, int) {
            if (!cancelled) {
                dialog.CancelBtnClick();
                cancelled = true;
            }
        };
        EXPECT_EQ(RunFolderSearch(QStringLiteral("foo")), 1);
        ASSERT_EQ(Messages().size(), answer == mrNo ? 1 : 2);
        EXPECT_EQ(Messages().back(), QStringLiteral("Do you wish to see the search results?"));
        if (answer == mrNo) {
            EXPECT_EQ(frame.ResultTreeView->topLevelItemCount(), 0);
            EXPECT_EQ(host.BottomPanel.back(), -2);
        } else {
            // The first file's hits, each under its file, with its line.
            EXPECT_EQ(HitNodes(), 2);
            for (int i = 0; i < frame.ResultTreeView->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* file = frame.ResultTreeView->topLevelItem(i);
                for (int j = 0; j < file->childCount(); ++j) {
                    const auto hit = TSearchResultFrame::HitOf(file->child(j));
                    ASSERT_TRUE(hit);
                    EXPECT_EQ(hit->FileName, file->text(0));
                    EXPECT_TRUE(hit->LineText.contains(QStringLiteral("foo")));
                }
            }
            EXPECT_EQ(host.BottomPanel.back(), 0);
        }
    }
    EXPECT_FALSE(BrnSearchManager->Cancelled);
}

TEST_F(SearchInFilesRunTest, UnsavedDocumentsInTheSameMillisecondGetCopiesOfTheirOwn)
{
    const QDateTime fixed = QDateTime::currentDateTime();
    const auto clock = TBrnSearchManager::Clock;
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
    EXPECT_EQ(host.TempFiles, (QStringList{sources[0].Path, sources[1].Path}));
    for (const TSearchSource& source : sources) {
        struct stat info {};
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
    EXPECT_EQ(hits[0].FileName, QStringLiteral("Document1"));
    EXPECT_EQ(hits[0].Offset, 0);
    EXPECT_EQ(hits[1].FileName, QStringLiteral("Document2"));
    EXPECT_EQ(hits[1].Offset, 11);
    // The copies go with the search tools at the end of the program.
    FreeSearchForm();
    for (const TSearchSource& source : sources)
        EXPECT_FALSE(QFile::exists(source.Path));
}

TEST_F(SearchInFilesRunTest, APlantedLinkIsNeverWrittenThrough)
{
    // Another user's link in place of a copy's name: the copy takes the
    // next name and the link's target stays as it was.
    const QDateTime fixed = QDateTime::currentDateTime();
    const QString folder = PrivateTempFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QString planted = folder + u'/' + fixed.toString(QStringLiteral("ddMMyyyyhhmmsszzz"));
    const QString target = tree.filePath(QStringLiteral("target"));
    ASSERT_TRUE(QFile::link(target, planted));
    std::unique_ptr<TBrnCustomMemo> editor = MakeEditor(mkUnicode);
    editor->Memo().SetText(QStringLiteral("text"));
    const QString copy = WriteTempCopy(*editor, fixed);
    EXPECT_EQ(copy, planted + QStringLiteral("-1"));
    EXPECT_FALSE(QFile::exists(target));
    QFile::remove(planted);
    QFile::remove(copy);
}

} // namespace

#pragma once

#include "PagesFixture.h"

#include "app/pages/PageManagerU.h"
#include "core/settings/PreferencesHandlerU.h"
#include "editor/EditorPrefs.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Named pipes made in a test, and whoever opens one of them for reading: an
// open for writing that does not wait succeeds only while a reader has the
// pipe open, and lets that reader go with an end of file, so that a read
// that should never happen fails the test instead of hanging it.
class TPipeReaderWatch
{
public:
    explicit TPipeReaderWatch(const QStringList& pipes) : m_pipes(pipes)
    {
        for (const QString& pipe : pipes)
            if (::mkfifo(QFile::encodeName(pipe).constData(), 0600) != 0)
                ADD_FAILURE() << "cannot make the pipe " << pipe.toStdString();
        m_watch = std::thread([this] {
            while (!m_done) {
                for (const QString& pipe : m_pipes) {
                    const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0) {
                        m_readerSeen = true;
                        ::close(fd);
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~TPipeReaderWatch()
    {
        m_done = true;
        m_watch.join();
    }
    bool ReaderSeen() const { return m_readerSeen; }

private:
    QStringList m_pipes;
    std::atomic_bool m_done = false;
    std::atomic_bool m_readerSeen = false;
    std::thread m_watch;
};

// Pages, tab strip and dispatcher with the document commands, on a data
// folder seeded with the shipped syntax definitions, general preferences and
// a main window whose first activation is over. Files are written into the
// test's temporary folder.
class DocumentsTest : public PagesTest
{
protected:
    DocumentsTest()
    {
        const QString target = Folders().DataDir() + QStringLiteral("SyntaxDocs/");
        QDir().mkpath(target);
        const QDir seed(QStringLiteral(OV_SOURCE_DIR "/data/SyntaxDocs"));
        for (const QString& name : seed.entryList(QDir::Files))
            QFile::copy(seed.filePath(name), target + name);
        Fakes.MainWindow.Panel = &Container;
        Fakes.MainWindow.Flags().FirstActivation = false;
        EditorPrefs().HighLightLevelMaxUsage = true;
        EditorPrefs().HighlightLevelMax = 1500;
        EditorPrefs().DefaultSyntax = QStringLiteral("TXT");
    }

    // Writes the bytes into a file of the temporary folder and returns its path.
    QString WriteFile(const QString& name, const QByteArray& bytes) const
    {
        return WriteTestFile(Folders().Path(name), bytes);
    }
    static QByteArray ReadFile(const QString& path) { return ReadTestFile(path); }

    int Open(const QString& path, TMainArgs args = {})
    {
        args.S = path;
        return D->HandleEvent(nullptr, TEventId::evOpenFile, args);
    }
    int NewDocument(int kind)
    {
        return D->HandleEvent(nullptr, TEventId::evNewDocument, {.J1 = kind});
    }

    TBrnCustomMemo* Main() const { return Pages.GetMainMemo(); }
    QObject* MainSender() const { return Main() ? Widget(Main()) : nullptr; }
    // Types text into the current page's main editor, so that it is modified.
    void Type(const QString& text) const
    {
        Main()->Memo().SetSelStart(Main()->Memo().TextLength());
        Main()->Memo().TypeText(text);
    }

    // The split view opens as the view command would open it.
    void SplitOnRequest()
    {
        D->Commands().ReplaceView(TEventId::evSplitVertical, [this](TOvEventHandler&, QObject*, TEventId, TViewArgs&) {
            if (auto* page = qobject_cast<TEditorParentFrm*>(Pages.CurrentPage()))
                page->ToggleSplit(2);
            return 0;
        });
    }

    // Opens the current page's split view and types the text into it, as the
    // user would; the page, or nullptr when it has no split view.
    TEditorParentFrm* TypeIntoSplitView(const QString& text)
    {
        auto* page = qobject_cast<TEditorParentFrm*>(Pages.CurrentPage());
        if (!page)
            return nullptr;
        D->HandleViewEvent(nullptr, TEventId::evSplitVertical);
        if (!page->SplitEditor())
            return nullptr;
        page->SplitEditor()->Memo().TypeText(text);
        return page;
    }

    TPreferencesHandler General;
};

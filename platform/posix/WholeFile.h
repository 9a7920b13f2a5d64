#pragma once

// Writing a file whole or not at all.
//
// The bytes go to a new file beside the target; only when every write, the
// flush to the disk and the close have succeeded does that file take the
// target's name. Any failure removes it and leaves the target as it was, and
// the failure carries the system's reason ("No space left on device"). A
// stream that buffers the bytes and writes some of them only as it closes
// (the toolkit's own atomic file keeps 16 KiB so) can report success for a
// file the full disk cut short: every file the program writes goes through
// here instead.
//
// The temporary file is named after the target, "<name>.tmp-XXXXXX", in the
// target's folder (a rename does not cross file systems); a process that
// dies while it writes leaves it there.

#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <optional>

#include <sys/types.h>

struct TWholeFileOptions
{
    // The new file's mode. Without it the file keeps the mode of the one it
    // replaces; a file that is new gets 0666 less the umask.
    std::optional<mode_t> Mode;
    // The target must not exist: a file that has the name, or takes it
    // meanwhile, is never replaced, and the write fails with "File exists".
    bool NoReplace = false;
    // A symbolic link is followed and the file it names is replaced, as an
    // editor saving through a link is expected to; false replaces the link
    // itself.
    bool ThroughSymlinks = true;
};

// A file being written whole: open(), write() as a device (in parts, seeking
// back if need be), then Commit(). Destroyed or closed without a commit, it
// leaves no trace. The device writes every part straight to the system, so
// a failed write() returns -1 at once with errorString() the reason.
class TWholeFile : public QIODevice
{
public:
    explicit TWholeFile(const QString& fileName, const TWholeFileOptions& options = {});
    ~TWholeFile() override;
    TWholeFile(const TWholeFile&) = delete;
    TWholeFile& operator=(const TWholeFile&) = delete;

    // WriteOnly only: creates the temporary file beside the target.
    bool open(OpenMode mode) override;
    // Without a commit: the temporary file goes, the target stays as it was.
    void close() override;
    bool isSequential() const override { return false; }
    bool seek(qint64 pos) override;
    qint64 size() const override;

    // Flushes what was written so far to the disk; false with the reason
    // when the disk did not take it (the file is dropped then).
    bool Flush();
    // Flushes the bytes to the disk and puts the file in the target's
    // place; false with the reason (errorString(), Reason()) when any step
    // failed, the target then untouched. Closes the device either way.
    bool Commit();
    // Drops what was written; the target stays as it was.
    void Cancel();
    // open(), the bytes as the whole content, then Commit(): false with the
    // reason of the step that failed (Error() EEXIST for a name taken, with
    // NoReplace).
    bool WriteAndCommit(QByteArrayView bytes);

    // The system's reason for the first failure, empty while none.
    QString Reason() const { return m_reason; }
    // The error number of that failure, 0 while none.
    int Error() const { return m_error; }
    // The file written, after symbolic links were followed.
    QString FileName() const { return m_target; }

    // Stops as a crash would: the temporary file stays where it is. For
    // tests of what a later write finds.
    void AbandonForTesting();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool Fail(int error);
    void RemoveTemporary();

    QString m_target;
    TWholeFileOptions m_options;
    QByteArray m_temporary; // encoded name of the temporary file
    int m_fd = -1;
    mode_t m_mode = 0; // applied at the commit when m_setMode
    bool m_setMode = false;
    QString m_reason;
    int m_error = 0;
};

// Writes bytes as the file's whole content; false with the system's reason
// in *reason (when given) on failure, the old file then as it was.
bool WriteWholeFile(const QString& fileName, QByteArrayView bytes, QString* reason = nullptr,
                    const TWholeFileOptions& options = {});

// The system's text for an error number ("No space left on device").
QString SystemErrorText(int error);

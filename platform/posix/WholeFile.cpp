#include "platform/posix/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Links lead on to links at most this often; beyond, the name is taken as it
// is (a loop of links).
constexpr int kWholeFileLinkDepth = 40;

QString WholeFileTarget(const QString& fileName, bool throughSymlinks)
{
    QFileInfo info(fileName);
    if (!throughSymlinks || !info.isSymLink())
        return fileName;
    // A dangling link too names the file to make.
    for (int depth = 0; depth < kWholeFileLinkDepth && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? fileName : info.filePath();
}

QByteArray WholeFileTemporaryName(const QByteArray& target)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = target + ".tmp-";
    for (int i = 0; i < 6; ++i)
        name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    return name;
}

void SyncWholeFileFolder(const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // The file is in place already; this only hastens the new name to the disk.
    (void)::fsync(fd);
    ::close(fd);
}

} // namespace

QString SystemErrorText(int error)
{
    char buffer[256];
    // The GNU form: the text may be a constant rather than the buffer.
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text);
}

TWholeFile::TWholeFile(const QString& fileName, const TWholeFileOptions& options)
    : m_target(fileName), m_options(options)
{
}

TWholeFile::~TWholeFile()
{
    Cancel();
}

bool TWholeFile::Fail(int error)
{
    if (m_error == 0) {
        m_error = error;
        m_reason = SystemErrorText(error);
        setErrorString(m_reason);
    }
    RemoveTemporary();
    return false;
}

void TWholeFile::RemoveTemporary()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(m_temporary.constData());
        m_temporary.clear();
    }
}

bool TWholeFile::open(OpenMode mode)
{
    if (isOpen() || (mode & ~(WriteOnly | Truncate | Unbuffered)) != 0 || !(mode & WriteOnly))
        return Fail(EINVAL);
    m_error = 0;
    m_reason.clear();
    m_target = WholeFileTarget(m_target, m_options.ThroughSymlinks);
    const QByteArray target = QFile::encodeName(m_target);
    if (target.isEmpty())
        return Fail(ENOENT);

    struct stat st;
    const bool exists = ::lstat(target.constData(), &st) == 0;
    if (exists) {
        if (m_options.NoReplace)
            return Fail(EEXIST);
        if (S_ISDIR(st.st_mode))
            return Fail(EISDIR);
        // A file the user may not write is not replaced behind its back,
        // although the folder would let it be.
        if (!S_ISLNK(st.st_mode) && ::access(target.constData(), W_OK) != 0)
            return Fail(errno);
    }
    m_setMode = true;
    if (m_options.Mode)
        m_mode = *m_options.Mode;
    else if (exists && !S_ISLNK(st.st_mode))
        m_mode = st.st_mode & 07777;
    else
        m_setMode = false;
    // Private while it is written when it is to get a mode of its own; a new
    // file takes the usual mode, less the umask, as it is made.
    const mode_t createMode = m_setMode ? 0600 : 0666;

    for (int attempt = 0;; ++attempt) {
        m_temporary = WholeFileTemporaryName(target);
        m_fd = ::open(m_temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        if (m_fd >= 0)
            break;
        const int error = errno;
        m_temporary.clear();
        if (error != EEXIST || attempt >= 100)
            return Fail(error);
    }
    return QIODevice::open(WriteOnly | Unbuffered);
}

qint64 TWholeFile::readData(char*, qint64)
{
    return -1;
}

qint64 TWholeFile::writeData(const char* data, qint64 size)
{
    if (m_fd < 0) {
        if (m_error == 0)
            Fail(EBADF);
        return -1;
    }
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A regular file takes no bytes only when it has no room left.
            Fail(n < 0 ? errno : ENOSPC);
            return -1;
        }
        done += n;
    }
    return done;
}

bool TWholeFile::seek(qint64 pos)
{
    if (m_fd < 0 || ::lseek(m_fd, off_t(pos), SEEK_SET) < 0) {
        if (m_fd >= 0)
            Fail(errno);
        return false;
    }
    return QIODevice::seek(pos);
}

qint64 TWholeFile::size() const
{
    struct stat st;
    return m_fd >= 0 && ::fstat(m_fd, &st) == 0 ? qint64(st.st_size) : 0;
}

bool TWholeFile::Flush()
{
    if (m_fd < 0)
        return m_error == 0 ? Fail(EBADF) : false;
    return ::fsync(m_fd) == 0 || Fail(errno);
}

bool TWholeFile::Commit()
{
    const auto done = [this](bool ok) {
        QIODevice::close();
        return ok;
    };
    if (m_fd < 0) {
        if (m_error == 0)
            Fail(EBADF);
        return done(false);
    }
    if (!Flush())
        return done(false);
    if (m_setMode && ::fchmod(m_fd, m_mode) != 0)
        return done(Fail(errno));
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0)
        return done(Fail(errno));
    const QByteArray target = QFile::encodeName(m_target);
    if (m_options.NoReplace) {
        // Fails when the name was taken meanwhile: nothing is replaced. A file
        // system that cannot rename so takes a hard link, which fails alike.
        if (::renameat2(AT_FDCWD, m_temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) != 0) {
            const int error = errno;
            if (error != EINVAL && error != ENOSYS && error != ENOTSUP)
                return done(Fail(error));
            if (::link(m_temporary.constData(), target.constData()) != 0)
                return done(Fail(errno));
            ::unlink(m_temporary.constData());
        }
    } else if (::rename(m_temporary.constData(), target.constData()) != 0) {
        return done(Fail(errno));
    }
    m_temporary.clear();
    SyncWholeFileFolder(target);
    return done(true);
}

void TWholeFile::Cancel()
{
    RemoveTemporary();
    if (isOpen())
        QIODevice::close();
}

void TWholeFile::close()
{
    Cancel();
}

void TWholeFile::AbandonForTesting()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_temporary.clear();
    if (isOpen())
        QIODevice::close();
}

bool TWholeFile::WriteAndCommit(QByteArrayView bytes)
{
    return open(QIODevice::WriteOnly) && (bytes.isEmpty() || write(bytes.data(), bytes.size()) == bytes.size()) &&
           Commit();
}

bool WriteWholeFile(const QString& fileName, QByteArrayView bytes, QString* reason, const TWholeFileOptions& options)
{
    TWholeFile file(fileName, options);
    const bool ok = file.WriteAndCommit(bytes);
    if (!ok && reason)
        *reason = file.Reason();
    return ok;
}

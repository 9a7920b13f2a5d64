#include "platform/ipc/InstanceLock.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TInstanceLock::~TInstanceLock()
{
    Release();
}

TInstanceState TInstanceLock::Acquire(const QString& folder, const QString& name)
{
    Release();
    m_error.clear();
    QString path = folder;
    if (!path.endsWith(u'/'))
        path += u'/';
    path += name + QStringLiteral(".lock");

    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) {
        m_error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return TInstanceState::First;
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        // Nobody else holds it. Every instance keeps only a shared lock, so
        // that a later start sees this one and another instance started
        // beside it can hold one too.
        ::flock(m_fd, LOCK_SH);
        m_held = true;
        return TInstanceState::First;
    }
    if (errno == EWOULDBLOCK)
        return TInstanceState::OtherRuns;
    m_error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return TInstanceState::First;
}

bool TInstanceLock::HoldShared()
{
    if (m_fd < 0)
        return false;
    if (!m_held)
        m_held = ::flock(m_fd, LOCK_SH | LOCK_NB) == 0;
    return m_held;
}

void TInstanceLock::Release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_held = false;
}

#pragma once

// Writes that fail as on a full disk, without a disk to fill or root: a child
// process whose files may not grow past a limit (RLIMIT_FSIZE), with SIGXFSZ
// ignored, gets EFBIG ("File too large") from the write that would pass it,
// as a full disk gives ENOSPC.

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <exception>
#include <functional>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs body in a forked child whose files may hold limit bytes at most and
// returns the text body returned there ("crashed: ..." when the child did
// not end on its own). The parent's limits stay as they are. The child
// shares the parent's files at the fork and leaves through _exit, so that
// nothing of the parent's is torn down or flushed twice.
inline QString RunWithFileSizeLimit(qint64 limit, const std::function<QString()>& body)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return QStringLiteral("crashed: no pipe");
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return QStringLiteral("crashed: no fork");
    }
    if (child == 0) {
        ::close(channel[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small {};
        ::getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = rlim_t(limit);
        QByteArray answer;
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0) {
            answer = "crashed: setrlimit";
        } else {
            try {
                answer = body().toUtf8();
            } catch (const std::exception& e) {
                answer = QByteArray("crashed: ") + e.what();
            } catch (...) {
                answer = "crashed: an exception";
            }
        }
        for (qsizetype done = 0; done < answer.size();) {
            const ssize_t n = ::write(channel[1], answer.constData() + done, size_t(answer.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray answer;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        answer.append(buffer, n);
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status))
        return QStringLiteral("crashed: signal %1").arg(WIFSIGNALED(status) ? WTERMSIG(status) : -1);
    return QString::fromUtf8(answer);
}

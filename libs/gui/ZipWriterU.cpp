#include "libs/gui/ZipWriterU.h"

#include "core/text/CommaText.h"
#include "platform/posix/WholeFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// The zip end-of-central-directory record of an archive without entries.
constexpr char kEmptyArchive[22] = {'P', 'K', 5, 6};

// The level zip(1) uses by default: libzip would pick the slowest one.
constexpr zip_uint32_t kDeflateLevel = 6;

bool HasMask(const QString& name)
{
    return name.contains(u'*') || name.contains(u'?');
}

// The archive's file as libzip sees it: read from the file as it is, and
// written whole through a new file that replaces it only once complete, so
// that a full disk leaves the old archive and says why.
struct TZipFileSource
{
    QByteArray Name; // encoded
    int ReadFd = -1;
    std::unique_ptr<TWholeFile> Out;
    zip_error_t Error;

    explicit TZipFileSource(const QString& fileName) : Name(QFile::encodeName(fileName)) { zip_error_init(&Error); }
    ~TZipFileSource()
    {
        if (ReadFd >= 0)
            ::close(ReadFd);
        zip_error_fini(&Error);
    }

    zip_int64_t Failed(int zipCode, int systemError)
    {
        zip_error_set(&Error, zipCode, systemError);
        return -1;
    }
};

zip_int64_t ZipFileSourceCall(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto* source = static_cast<TZipFileSource*>(user);
    switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_WRITABLE;
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->Error, data, len);
    case ZIP_SOURCE_FREE:
        delete source;
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &source->Error);
        if (!st)
            return -1;
        struct stat info;
        // A missing file is a new archive: libzip asks for exactly this answer.
        if (::stat(source->Name.constData(), &info) != 0)
            return source->Failed(ZIP_ER_READ, errno);
        zip_stat_init(st);
        st->size = zip_uint64_t(info.st_size);
        st->mtime = info.st_mtime;
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN:
        if (source->ReadFd >= 0)
            ::close(source->ReadFd);
        source->ReadFd = ::open(source->Name.constData(), O_RDONLY | O_CLOEXEC);
        return source->ReadFd >= 0 ? 0 : source->Failed(ZIP_ER_OPEN, errno);
    case ZIP_SOURCE_READ: {
        ssize_t n;
        do
            n = ::read(source->ReadFd, data, size_t(len));
        while (n < 0 && errno == EINTR);
        return n >= 0 ? zip_int64_t(n) : source->Failed(ZIP_ER_READ, errno);
    }
    case ZIP_SOURCE_CLOSE:
        if (source->ReadFd >= 0)
            ::close(source->ReadFd);
        source->ReadFd = -1;
        return 0;
    case ZIP_SOURCE_SEEK: {
        struct stat info;
        const off_t at = ::lseek(source->ReadFd, 0, SEEK_CUR);
        if (at < 0 || ::fstat(source->ReadFd, &info) != 0)
            return source->Failed(ZIP_ER_SEEK, errno);
        const zip_int64_t to =
            zip_source_seek_compute_offset(zip_uint64_t(at), zip_uint64_t(info.st_size), data, len, &source->Error);
        if (to < 0)
            return -1;
        return ::lseek(source->ReadFd, off_t(to), SEEK_SET) < 0 ? source->Failed(ZIP_ER_SEEK, errno) : 0;
    }
    case ZIP_SOURCE_TELL: {
        const off_t at = ::lseek(source->ReadFd, 0, SEEK_CUR);
        return at >= 0 ? zip_int64_t(at) : source->Failed(ZIP_ER_TELL, errno);
    }
    case ZIP_SOURCE_BEGIN_WRITE:
        // libzip's own file replaced a link to the archive with the archive.
        source->Out = std::make_unique<TWholeFile>(QFile::decodeName(source->Name),
                                                   TWholeFileOptions{.ThroughSymlinks = false});
        if (!source->Out->open(QIODevice::WriteOnly)) {
            const int error = source->Out->Error();
            source->Out.reset();
            return source->Failed(ZIP_ER_TMPOPEN, error);
        }
        return 0;
    case ZIP_SOURCE_WRITE:
        if (!source->Out || source->Out->write(static_cast<const char*>(data), qint64(len)) != qint64(len))
            return source->Failed(ZIP_ER_WRITE, source->Out ? source->Out->Error() : EBADF);
        return zip_int64_t(len);
    case ZIP_SOURCE_SEEK_WRITE: {
        if (!source->Out)
            return source->Failed(ZIP_ER_SEEK, EBADF);
        const zip_int64_t to = zip_source_seek_compute_offset(zip_uint64_t(source->Out->pos()),
                                                              zip_uint64_t(source->Out->size()), data, len,
                                                              &source->Error);
        if (to < 0)
            return -1;
        return source->Out->seek(to) ? 0 : source->Failed(ZIP_ER_SEEK, source->Out->Error());
    }
    case ZIP_SOURCE_TELL_WRITE:
        return source->Out ? zip_int64_t(source->Out->pos()) : source->Failed(ZIP_ER_TELL, EBADF);
    case ZIP_SOURCE_COMMIT_WRITE: {
        const std::unique_ptr<TWholeFile> out = std::move(source->Out);
        if (!out || !out->Commit())
            return source->Failed(ZIP_ER_WRITE, out ? out->Error() : EBADF);
        return 0;
    }
    case ZIP_SOURCE_ROLLBACK_WRITE:
        source->Out.reset();
        return 0;
    case ZIP_SOURCE_REMOVE:
        // An archive without entries is written by End itself.
        return 0;
    default:
        return source->Failed(ZIP_ER_OPNOTSUPP, 0);
    }
}

} // namespace

TZipWriter::TZipWriter(const QString& fileName, bool stripPath)
    : m_fileName(fileName)
    , m_stripPath(stripPath)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(ZipFileSourceCall, new TZipFileSource(fileName), &error);
    if (source)
        m_archive = zip_open_from_source(source, ZIP_CREATE, &error);
    if (!m_archive) {
        if (source)
            zip_source_free(source);
        const QString reason = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw std::runtime_error(
            QStringLiteral("The archive \"%1\" cannot be opened: %2").arg(fileName, reason).toStdString());
    }
    zip_error_fini(&error);
}

TZipWriter::~TZipWriter()
{
    if (m_archive)
        zip_discard(m_archive);
}

QString TZipWriter::EntryName(const QString& path, bool stripPath)
{
    const QString cleaned = QDir::cleanPath(QString(path).replace(u'\\', u'/'));
    QString name = stripPath ? QFileInfo(cleaned).fileName() : cleaned;
    if (!stripPath && name.startsWith(u'/'))
        name.remove(0, 1);
    if (name.isEmpty() || name.startsWith(u'/'))
        return {};
    for (QStringView part : QStringView(name).split(u'/'))
        if (part == u"..")
            return {};
    return name;
}

bool TZipWriter::MatchesMask(const QString& name, const QString& mask)
{
    // "*.*" is every file, as in a file filter, also a name without a dot.
    if (mask == u"*.*")
        return true;
    // Greedy match with one backtrack point: enough for "*" and "?". A "*"
    // of the mask is always a wildcard, also against a "*" in the name.
    qsizetype n = 0, m = 0, starM = -1, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == u'?' || (mask[m] != u'*' && mask[m] == name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == u'*') {
            starM = m++;
            starN = n;
        } else if (starM >= 0) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}

bool TZipWriter::AddFile(const QString& path)
{
    const QString name = EntryName(path, m_stripPath);
    if (name.isEmpty())
        return false;
    const QByteArray utf8 = name.toUtf8();
    if (zip_name_locate(m_archive, utf8.constData(), 0) >= 0)
        return true;
    // libzip reads the file only when the archive is written; an entry that
    // is not a regular file must fail here, where the caller still hears it.
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    zip_source_t* source = zip_source_file(m_archive, QFile::encodeName(path).constData(), 0, -1);
    if (!source)
        return false;
    const zip_int64_t index = zip_file_add(m_archive, utf8.constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    zip_set_file_compression(m_archive, zip_uint64_t(index), ZIP_CM_DEFLATE, kDeflateLevel);
    return true;
}

bool TZipWriter::Add(const QString& commaText)
{
    if (!m_archive)
        return false;
    const QStringList entries = FromCommaText(commaText);
    // Names that would escape the archive's folder are refused before any of
    // the call's files goes in.
    for (const QString& entry : entries)
        if (!entry.isEmpty() && EntryName(entry, m_stripPath).isEmpty())
            return false;
    for (const QString& entry : entries) {
        if (entry.isEmpty())
            continue;
        const QString slashed = QString(entry).replace(u'\\', u'/');
        const QFileInfo entryInfo(slashed);
        if (!HasMask(entryInfo.fileName())) {
            if (!AddFile(slashed))
                return false;
            continue;
        }
        const QString folder = entryInfo.path();
        const QString mask = entryInfo.fileName();
        // The archive itself, when it lies in the masked folder, is not
        // packed into itself.
        const QFileInfo archiveInfo(m_fileName);
        const QString self = QFileInfo(folder).canonicalFilePath() == archiveInfo.absoluteDir().canonicalPath()
                                 ? archiveInfo.fileName()
                                 : QString();
        std::vector<QString> names;
        QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            it.next();
            const QString fileName = it.fileName();
            if (!fileName.startsWith(u'.') && fileName != self && MatchesMask(fileName, mask))
                names.push_back(fileName);
        }
        std::sort(names.begin(), names.end());
        for (const QString& fileName : names)
            if (!AddFile(folder + u'/' + fileName))
                return false;
    }
    return true;
}

bool TZipWriter::End()
{
    zip* archive = m_archive;
    m_archive = nullptr;
    if (!archive)
        return false;
    if (zip_get_num_entries(archive, 0) == 0) {
        // libzip writes nothing (and removes an old file) for an archive
        // without entries; the caller expects an archive, so write the
        // empty one ourselves.
        zip_discard(archive);
        return WriteWholeFile(m_fileName, QByteArrayView(kEmptyArchive, sizeof kEmptyArchive), &m_error);
    }
    if (zip_close(archive) != 0) {
        m_error = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        return false;
    }
    return true;
}

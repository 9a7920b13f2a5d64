#include "libs/gui/ZipWriterU.h"

#include "core/text/CommaText.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zip.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

// The zip end-of-central-directory record of an archive without entries.
constexpr char kEmptyArchive[22] = {'P', 'K', 5, 6};

// The level zip(1) uses by default: libzip would pick the slowest one.
constexpr zip_uint32_t kDeflateLevel = 6;

std::runtime_error ZipError(const QString& fileName, int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString reason = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return std::runtime_error(QStringLiteral("The archive \"%1\" cannot be opened: %2").arg(fileName, reason).toStdString());
}

bool HasMask(const QString& name)
{
    return name.contains(u'*') || name.contains(u'?');
}

} // namespace

TZipWriter::TZipWriter(const QString& fileName, bool stripPath)
    : m_fileName(fileName)
    , m_stripPath(stripPath)
{
    int code = 0;
    m_archive = zip_open(QFile::encodeName(fileName).constData(), ZIP_CREATE, &code);
    if (!m_archive)
        throw ZipError(fileName, code);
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
        QSaveFile file(m_fileName);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(kEmptyArchive, sizeof kEmptyArchive);
        return file.commit();
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return false;
    }
    return true;
}

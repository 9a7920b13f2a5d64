#include "core/routines/BrnRoutines.h"

#include "core/constants/BrnConstU.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/OvPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <pwd.h>
#include <unistd.h>

namespace {

bool SameAscii(QStringView text, const char* ascii)
{
    return text.compare(QLatin1StringView(ascii), Qt::CaseInsensitive) == 0;
}

bool AnyOf(QStringView text, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (SameAscii(text, name))
            return true;
    return false;
}

QMutex g_dataFolderLock;
QString g_dataFolderCache;

} // namespace

// ---------------------------------------------------------------------------
// Document classes and extensions

int DocClassIndex(QStringView className)
{
    static constexpr const char* kClasses[] = {"TXT", "C++", "C#",  "PAS", "JAVA", "VB",     "ASM",  "HTML",
                                               "XML", "SQL", "JS",  "VBS", "PHP",  "X",      "PYTHON", "PERL"};
    for (int i = 0; i < int(std::size(kClasses)); ++i)
        if (SameAscii(className, kClasses[i]))
            return i;
    return int(std::size(kClasses));
}

QString ExtToDocClass(QStringView extension)
{
    // Project files are XML, although the C++ list names ".vcproj" too.
    if (AnyOf(extension, {".vcproj", ".ovp"}))
        return QStringLiteral("XML");
    const QString kind = KindOfExtension(extension);
    return kind.isEmpty() ? QStringLiteral("TXT") : kind;
}

bool IsProjectFileExt(QStringView extension)
{
    return AnyOf(extension, {".dpr", ".vbp", ".ovp", ".dsp", ".vcproj"});
}

bool IsShortcutExt(QStringView extension)
{
    return SameAscii(extension, ".lnk");
}

bool IsInfoFileExt(QStringView extension)
{
    return AnyOf(extension, {".nfo", ".diz", ".1st"});
}

bool IsInfoOrRegFileExt(QStringView extension)
{
    return IsInfoFileExt(extension) || SameAscii(extension, ".reg");
}

QString ResolveShortcut(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const qsizetype slash = fileName.lastIndexOf(u'/');
    if (dot > slash && IsShortcutExt(QStringView(fileName).mid(dot)))
        return {};
    return fileName;
}

// ---------------------------------------------------------------------------
// Folders and files

QString GetAppDataFolder()
{
    QMutexLocker lock(&g_dataFolderLock);
    if (g_dataFolderCache.isEmpty())
        g_dataFolderCache = OvDataFolder();
    return g_dataFolderCache;
}

void ClearDataFolderCache()
{
    QMutexLocker lock(&g_dataFolderLock);
    g_dataFolderCache.clear();
}

QString GetTempFolder()
{
    QString folder = QDir::tempPath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString GetWindowsUserName()
{
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_name)
        return QFile::decodeName(entry->pw_name);
    return qEnvironmentVariable("USER");
}

namespace {

void AddSubFolders(const QString& folder, QStringList& list)
{
    QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName().startsWith(u'.') || entry.isSymLink())
            continue;
        const QString path = folder + u'/' + entry.fileName();
        list.append(path);
        AddSubFolders(path, list);
    }
}

} // namespace

bool ListSubFolders(const QString& folder, QStringList& list)
{
    QString start = folder;
    while (start.size() > 1 && start.endsWith(u'/'))
        start.chop(1);
    list.append(start);
    if (!QFileInfo(start).isDir())
        return false;
    AddSubFolders(start == u"/" ? QString() : start, list);
    return true;
}

qint64 GetFileSize64(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.size();
}

qint64 GetFileSizeByName(const QString& fileName)
{
    const QFileInfo info(fileName);
    return info.isFile() ? info.size() : 0;
}

qint64 GetFileTextLength(const QString& fileName, const QString& encodingName)
{
    // The size used to be halved for the Unicode encodings, which was neither
    // the byte count nor the character count; the status bar says "bytes".
    Q_UNUSED(encodingName);
    return GetFileSize64(fileName);
}

QString GetFileSizeText(const QString& fileName, const QString& encodingName, const QString& extra)
{
    if (!QFileInfo(fileName).isFile())
        return {};
    QString text = QString::number(GetFileTextLength(fileName, encodingName));
    text += extra.isEmpty() ? QStringLiteral(" bytes") : QStringLiteral(" bytes,  ") + extra;
    if (!encodingName.isEmpty())
        text += QStringLiteral(",  ") + encodingName;
    return text;
}

QString ShortenPath(const QString& path, int left, int right)
{
    const qsizetype nameStart = path.lastIndexOf(u'/') + 1;
    if (nameStart == 0)
        return path; // a bare name
    // The separators: the first ends the head (the root "/" or a first folder
    // of a relative path), the others end one folder each.
    QList<qsizetype> separators;
    for (qsizetype i = 0; i < nameStart; ++i)
        if (path[i] == u'/')
            separators.append(i);
    const qsizetype count = separators.size() - 1; // separators after the head
    right = std::max(right, 1);
    left = std::max(left, 0);
    if (count < qsizetype(left) + right)
        return path;
    // Head plus the first `left` folders end at separator `left`; the last
    // `right` elements start after separator count - right + 1.
    const qsizetype headEnd = separators[left] + 1;
    const qsizetype tailStart = separators[count - right + 1] + 1;
    return path.left(headEnd) + QStringLiteral(".../") + path.mid(tailStart);
}

QString MakeTabCaption(const QString& fileName, bool shorten, bool withFolder, bool modified)
{
    const qsizetype nameStart = fileName.lastIndexOf(u'/') + 1;
    QString caption = fileName.mid(nameStart);
    if (shorten && caption.size() > 15) {
        // Never half a character: a pair of surrogates is kept whole or cut whole.
        const qsizetype cut = caption[14].isHighSurrogate() ? 14 : 15;
        caption = caption.left(cut) + QStringLiteral("...");
    }
    if (modified)
        caption += QStringLiteral(" *");
    if (withFolder)
        caption.prepend(fileName.left(nameStart));
    return caption;
}

// ---------------------------------------------------------------------------
// Text

void StripStyleCodes(QString& text)
{
    // Removed from the text itself: going through the 8-bit code page and back
    // would destroy every character the page cannot hold.
    text.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 1 && u <= 4) || u == 21;
    });
}

QString DecodeCharCodes(QStringView text, QChar prefix)
{
    const TCodePage& page = TCodePage::System();
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == prefix && i + 1 < text.size() && text[i + 1].isDigit() && text[i + 1].unicode() < 128) {
            int code = 0;
            ++i;
            while (i < text.size() && text[i].unicode() >= u'0' && text[i].unicode() <= u'9') {
                code = (code * 10 + (text[i].unicode() - u'0')) % 256;
                ++i;
            }
            result += QChar(page.ToUnicode(static_cast<unsigned char>(code)));
            continue;
        }
        result += c;
        ++i;
    }
    return result;
}

std::optional<int> FunctionKeyToVK(QStringView text)
{
    // A shortcut text that is not F1 to F12 only means "no shortcut"; it must
    // never stop the menu that is being built.
    if (text.size() < 2 || text.size() > 3 || (text[0] != u'F' && text[0] != u'f'))
        return std::nullopt;
    bool ok = false;
    const int number = text.mid(1).toInt(&ok);
    if (!ok || number < 1 || number > 12 || !text[1].isDigit() || text[1] == u'0')
        return std::nullopt;
    return 111 + number;
}


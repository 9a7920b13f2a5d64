/*
 * Edits the user's own freedesktop files that tie the program to file types: its desktop entry,
 * mimeapps.list and one MIME package per extension. The two key files go through one cycle:
 * TDesktopFile loads the lines, single keys are replaced, added or removed, and the whole text is
 * written back. Values enter and leave TDesktopFile raw, so a caller escapes them first; an Exec
 * argument is quoted before it is escaped. Nothing is kept between calls: paths and files are read
 * anew. The desktop's caches follow only after RunDesktopDatabaseUpdates, which the writers here
 * leave to their caller.
 */
#include "core/settings/DesktopEntryU.h"

#include "core/routines/ExeVersionU.h"
#include "platform/posix/WholeFile.h"
#include "platform/ui/ShippedIcons.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// The mode bits of the toolkit's permissions (the owner's, which on this
// system are the user's).
mode_t DesktopFileMode(QFileDevice::Permissions permissions)
{
    // Starts with no rights and adds one octal bit per flag: read and write for the owner with
    // read for group and others gives 0400 + 0200 + 040 + 04 = 0644.
    mode_t mode = 0;
    const std::pair<QFileDevice::Permission, mode_t> bits[] = {
        {QFileDevice::ReadOwner, 0400}, {QFileDevice::WriteOwner, 0200}, {QFileDevice::ExeOwner, 0100},
        {QFileDevice::ReadGroup, 040},  {QFileDevice::WriteGroup, 020},  {QFileDevice::ExeGroup, 010},
        {QFileDevice::ReadOther, 04},   {QFileDevice::WriteOther, 02},   {QFileDevice::ExeOther, 01},
    };
    for (const auto& [permission, bit] : bits)
        if (permissions.testFlag(permission))
            mode |= bit;
    return mode;
}

// An unset, empty or relative variable falls back to a folder below the home folder. cleanPath
// drops a trailing slash, so "/data/" followed by "/mimeapps.list" does not get a doubled one.
QString XdgHome(const char* variable, const QString& fallback)
{
    const QString value = qEnvironmentVariable(variable);
    // The base directory rules ignore a relative path.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::homePath() + fallback;
}

// The bracket must stand in the first column, while blanks after the closing one are allowed: "[A]
// " opens a group, "  [A]" does not.
bool IsGroupLine(const QString& line) { return line.startsWith(u'[') && line.trimmed().endsWith(u']'); }

// Expects a line that IsGroupLine accepted, since it cuts one character off each end without
// looking: "[Desktop Entry]" gives "Desktop Entry".
QString GroupName(const QString& line)
{
    const QString t = line.trimmed();
    return t.mid(1, t.size() - 2);
}

// The key of a "key=value" line, empty for comments and blank lines.
QString LineKey(const QString& line)
{
    if (line.startsWith(u'#'))
        return QString();
    // Blanks around the key do not count, so "Name = x" has the key "Name". A line without "=" has
    // none.
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.left(eq).trimmed();
}

QString LineValue(const QString& line)
{
    // Only the first "=" separates; later ones belong to the value, as in "Exec=tool --mode=a",
    // which gives "tool --mode=a".
    const qsizetype eq = line.indexOf(u'=');
    return line.mid(eq + 1).trimmed();
}

// The HTML escapes for <, >, & and the double quote are entities that XML predefines too, so the
// result fits both text and quoted attributes.
QString XmlEscape(const QString& text) { return text.toHtmlEscaped(); }

// The program carries its icon compiled in (platform/ui/icons). An entry
// written for a program that was never installed finds the icon by name once
// it is in the user's icon folder.
const QString& kEntryIconName = kProgramIconName;

void InstallUserProgramIcon()
{
    const QString relative = QStringLiteral("icons/hicolor/scalable/apps/") + kEntryIconName + QStringLiteral(".svg");
    QFile source(ShippedIconPath(kEntryIconName));
    // The search covers the user's data folder and the system ones, so an icon already present in
    // either place is not written again.
    if (!QStandardPaths::locate(QStandardPaths::GenericDataLocation, relative).isEmpty() || !source.exists())
        return;
    const QString target = OvXdgDataHome() + u'/' + relative;
    if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !source.open(QIODevice::ReadOnly))
        return;
    // Without it the entry only shows a generic icon: nothing to report.
    WriteWholeFile(target, source.readAll());
}

} // namespace

QString OvXdgDataHome() { return XdgHome("XDG_DATA_HOME", QStringLiteral("/.local/share")); }
QString OvXdgConfigHome() { return XdgHome("XDG_CONFIG_HOME", QStringLiteral("/.config")); }
QString OvUserDesktopEntryFile() { return OvXdgDataHome() + QStringLiteral("/applications/") + kDesktopFileId; }
QString OvUserMimeAppsFile() { return OvXdgConfigHome() + QStringLiteral("/mimeapps.list"); }

// ext comes without its dot, as AssociationMembers gives it: "foo" leads to orvanta-foo.xml.
// Writing and removing a package both take the path from here and so meet the same file.
QString OvMimePackageFile(const QString& ext)
{
    return OvXdgDataHome() + QStringLiteral("/mime/packages/orvanta-") + ext + QStringLiteral(".xml");
}

QString EscapeDesktopValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    // Goes once over the source, so a backslash added here is not escaped a second time. A blank
    // followed by a\b becomes \sa\\b; blanks further in stay as they are.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c == u' ' && i == 0)
            out += QStringLiteral("\\s"); // a reader trims blanks after "="
        else
            out += c;
    }
    return out;
}

QString UnescapeDesktopValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash at the very end has no partner and is kept. Without the second test the read
        // of the next character would run past the end.
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's': out += u' '; break;
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case 'r': out += u'\r'; break;
        case '\\': out += u'\\'; break;
        // An unknown escape keeps both characters, so that "\;" comes back unchanged.
        default: out += u'\\'; out += next; break;
        }
    }
    return out;
}

QString QuoteExecArgument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument needs the quotes, or it would vanish from the command line.
    bool quote = argument.isEmpty();
    for (QChar c : argument)
        if (reserved.contains(c))
            quote = true;
    QString out;
    // Whether to quote is settled before this loop, because the backslashes are only added inside
    // quotes. /opt/a b$c becomes "/opt/a b\$c", while 50% becomes 50%% and stays unquoted.
    // EscapeDesktopValue then doubles the backslashes for the file.
    for (QChar c : argument) {
        if (c == u'%')
            out += QStringLiteral("%%");
        else if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            out += u'\\', out += c;
        else
            out += c;
    }
    return quote ? u'"' + out + u'"' : out;
}

bool TDesktopFile::Load(const QString& fileName)
{
    // Cleared first, so that a missing or unreadable file leaves no lines of an earlier load.
    Lines.clear();
    QFile file(fileName);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    Lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // Text ending in a line break splits into one empty item too many. It is dropped because Save
    // puts the last line break back; an empty file ends up with no lines.
    if (!Lines.isEmpty() && Lines.last().isEmpty())
        Lines.removeLast();
    // Lines are kept without a carriage return, so a file with CRLF line ends is written back with
    // LF.
    for (QString& line : Lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    return true;
}

bool TDesktopFile::Save(const QString& fileName, QFileDevice::Permissions permissions, QString* reason) const
{
    if (!QDir().mkpath(QFileInfo(fileName).absolutePath())) {
        if (reason)
            *reason = QStringLiteral("the folder %1 cannot be made").arg(QFileInfo(fileName).absolutePath());
        return false;
    }
    return WriteWholeFile(fileName, (Lines.join(u'\n') + u'\n').toUtf8(), reason,
                          {.Mode = DesktopFileMode(permissions)});
}

// Walks all lines once. The key may be found in a later block of a repeated group, while groupEnd
// belongs to the first block. For "[A]", "x=1", "", "[B]" the end of A is first 3, then steps back
// over the blank line to 2, so an insert there lands right below x=1.
qsizetype TDesktopFile::Find(const QString& group, const QString& key, qsizetype* groupEnd) const
{
    bool inGroup = false;
    qsizetype found = -1;
    if (groupEnd)
        *groupEnd = -1;
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        const QString& line = Lines[i];
        if (IsGroupLine(line)) {
            if (inGroup && groupEnd && *groupEnd < 0)
                *groupEnd = i;
            inGroup = GroupName(line) == group;
            continue;
        }
        if (inGroup && found < 0 && LineKey(line) == key)
            found = i;
    }
    // The last group has no header after it to close it, so it ends with the file.
    if (inGroup && groupEnd && *groupEnd < 0)
        *groupEnd = Lines.size();
    // A group named twice: its first block is where new keys go. Blank lines at
    // the group's end stay after the added key.
    if (groupEnd && *groupEnd > 0)
        while (*groupEnd > 0 && Lines[*groupEnd - 1].trimmed().isEmpty() && !IsGroupLine(Lines[*groupEnd - 1]))
            --*groupEnd;
    return found;
}

// True for a key with an empty value as well, which Value cannot tell from a missing one.
bool TDesktopFile::HasKey(const QString& group, const QString& key) const { return Find(group, key) >= 0; }

QString TDesktopFile::Value(const QString& group, const QString& key) const
{
    const qsizetype i = Find(group, key);
    return i < 0 ? QString() : LineValue(Lines[i]);
}

void TDesktopFile::SetValue(const QString& group, const QString& key, const QString& value)
{
    qsizetype end = -1;
    const qsizetype i = Find(group, key, &end);
    const QString line = key + u'=' + value;
    // The first matching line is replaced where it stands, which keeps the order of keys and the
    // comments around them.
    if (i >= 0) {
        Lines[i] = line;
    } else if (end >= 0) {
        Lines.insert(end, line);
    } else {
        // Sets the new group off with a blank line, unless the file is empty or already ends in
        // one.
        if (!Lines.isEmpty() && !Lines.last().trimmed().isEmpty())
            Lines.append(QString());
        Lines.append(u'[' + group + u']');
        Lines.append(line);
    }
}

void TDesktopFile::RemoveKey(const QString& group, const QString& key)
{
    // Searches again after each removal: the indexes have shifted, and Find reports only the first
    // of several equal keys.
    for (qsizetype i = Find(group, key); i >= 0; i = Find(group, key))
        Lines.removeAt(i);
}

QStringList SplitDesktopList(const QString& value)
{
    QStringList items;
    for (const QString& item : value.split(u';'))
        if (!item.trimmed().isEmpty())
            items.append(item.trimmed());
    return items;
}

// Each item gets its closing semicolon, so two items give "a;b;". An empty list gives an empty
// text and not a lone ";".
QString JoinDesktopList(const QStringList& items) { return items.isEmpty() ? QString() : items.join(u';') + u';'; }

bool WriteProgramEntry(const QString& fileName, const QString& comment, const QString& program,
                       const QStringList* mimeTypes, QFileDevice::Permissions permissions, QString* reason)
{
    TDesktopFile entry;
    // Stops here when an existing entry cannot be read: going on with no lines would replace the
    // user's file by just the keys set below.
    if (!entry.Load(fileName)) {
        if (reason)
            *reason = QStringLiteral("it cannot be read");
        return false;
    }
    entry.SetValue(kDesktopGroup, QStringLiteral("Type"), QStringLiteral("Application"));
    entry.SetValue(kDesktopGroup, QStringLiteral("Name"), QStringLiteral("Orvanta"));
    entry.SetValue(kDesktopGroup, QStringLiteral("Comment"), EscapeDesktopValue(comment));
    // The program by its absolute path: run from its build or program folder
    // it is on no search path, and a bare name would start nothing.
    entry.SetValue(kDesktopGroup, QStringLiteral("Exec"),
                   EscapeDesktopValue(QuoteExecArgument(program) + QStringLiteral(" %F")));
    entry.SetValue(kDesktopGroup, QStringLiteral("Path"), EscapeDesktopValue(QFileInfo(program).absolutePath()));
    entry.SetValue(kDesktopGroup, QStringLiteral("Terminal"), QStringLiteral("false"));
    // This entry hides the installed one of the same name, icon included; an
    // icon the user chose stays.
    if (!entry.HasKey(kDesktopGroup, QStringLiteral("Icon")))
        entry.SetValue(kDesktopGroup, QStringLiteral("Icon"), kEntryIconName);
    if (!entry.HasKey(kDesktopGroup, QStringLiteral("Categories")))
        entry.SetValue(kDesktopGroup, QStringLiteral("Categories"), QStringLiteral("Utility;TextEditor;Development;"));
    // Three cases: null leaves the line alone, an empty list removes it, and a filled list
    // replaces it as a whole.
    if (mimeTypes) {
        if (mimeTypes->isEmpty())
            entry.RemoveKey(kDesktopGroup, QStringLiteral("MimeType"));
        else
            entry.SetValue(kDesktopGroup, QStringLiteral("MimeType"), JoinDesktopList(*mimeTypes));
    }
    if (!entry.Save(fileName, permissions, reason))
        return false;
    // Comes after the entry is saved and has no say in the result, since an entry without its icon
    // still works.
    InstallUserProgramIcon();
    return true;
}

QStringList ProgramEntryMimeTypes()
{
    TDesktopFile entry;
    entry.Load(OvUserDesktopEntryFile());
    return SplitDesktopList(entry.Value(kDesktopGroup, QStringLiteral("MimeType")));
}

QString UserDefaultApplication(const QString& mimeType)
{
    TDesktopFile apps;
    apps.Load(OvUserMimeAppsFile());
    // value(0) gives an empty string for an empty list, where indexing would be out of range.
    return SplitDesktopList(apps.Value(kDefaultAppsGroup, mimeType)).value(0);
}

bool SetUserDefaultApplication(const QString& mimeType, const QString& desktopId, QString* reason)
{
    TDesktopFile apps;
    if (!apps.Load(OvUserMimeAppsFile())) {
        if (reason)
            *reason = QStringLiteral("it cannot be read");
        return false;
    }
    // The line is replaced as a whole, so other ids listed for the type go. RegisterFileType reads
    // the first of them beforehand to be able to restore it.
    if (desktopId.isEmpty())
        apps.RemoveKey(kDefaultAppsGroup, mimeType);
    else
        apps.SetValue(kDefaultAppsGroup, mimeType, JoinDesktopList({desktopId}));
    // The user's file keeps its mode; a new one is readable as the desktop writes it.
    const QString file = OvUserMimeAppsFile();
    const QFileDevice::Permissions mode = QFile::exists(file)
                                            ? QFile::permissions(file)
                                            : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                  | QFileDevice::ReadOther;
    return apps.Save(file, mode, reason);
}

bool WriteMimePackage(const QString& ext, const QString& mimeType, QString* reason)
{
    const QString file = OvMimePackageFile(ext);
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
        if (reason)
            *reason = QStringLiteral("the folder %1 cannot be made").arg(QFileInfo(file).absolutePath());
        return false;
    }
    // For "foo" with the type text/x-orvanta-foo this yields the comment "FOO file" and the glob
    // "*.foo". All three values go into one arg call, so a "%" sequence inside one is not taken
    // for a placeholder.
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"%1\">\n"
        "    <comment>%2 file</comment>\n"
        "    <sub-class-of type=\"text/plain\"/>\n"
        "    <glob pattern=\"%3\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n")
                            .arg(XmlEscape(mimeType), XmlEscape(ext.toUpper()), XmlEscape(QStringLiteral("*.") + ext));
    return WriteWholeFile(file, xml.toUtf8(), reason);
}

bool RemoveMimePackage(const QString& ext)
{
    const QString file = OvMimePackageFile(ext);
    // A package that does not exist counts as removed, so a repeated unregister does not fail.
    return !QFile::exists(file) || QFile::remove(file);
}

namespace {

void RunTool(const QString& tool, const QStringList& arguments)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // Blocks the caller for at most 15 seconds, then kills the tool and gives it one more second
    // to go. The exit code is not looked at.
    if (!process.waitForFinished(15000))
        process.kill(), process.waitForFinished(1000);
}

} // namespace

void RunDesktopDatabaseUpdates(bool mime, bool desktop)
{
    if (mime) {
        const QString folder = OvXdgDataHome() + QStringLiteral("/mime");
        // The folder is made first, because the tool works on the packages folder below the one it
        // is given.
        if (QDir().mkpath(folder + QStringLiteral("/packages")))
            RunTool(QStringLiteral("update-mime-database"), {folder});
    }
    if (desktop) {
        const QString folder = OvXdgDataHome() + QStringLiteral("/applications");
        // Unlike the MIME folder this one is not created: without it there are no user entries to
        // index.
        if (QDir(folder).exists())
            RunTool(QStringLiteral("update-desktop-database"), {folder});
    }
}

QString ProgramEntryComment()
{
    return QStringLiteral("Orvanta ") + QStringLiteral("(BUILD %1)").arg(GetExeVersionString());
}

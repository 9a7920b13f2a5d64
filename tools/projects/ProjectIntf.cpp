/*
 * Converts between project files on disk and plain path lists, and holds the path and wording
 * helpers that go with them. Reading runs from the file's bytes through a libxml2 tree to a
 * content struct of strings, so no tree node outlives its parse function. Writing checks the
 * paths, builds the markup by hand as UTF-16 bytes and passes them on to be stored. Failures on
 * either way are thrown as EProjectFileError, and no state is kept between calls.
 */
#include "tools/projects/ProjectIntf.h"

#include "core/text/XmlParseError.h"
#include "core/text/XmlText.h"
#include "platform/posix/WholeFile.h"

#include <QFile>
#include <QFileInfo>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

namespace {

const xmlChar* X(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

QString XmlText(const xmlChar* text)
{
    return Utf8Text(reinterpret_cast<const char*>(text));
}

QString Attribute(xmlNode* node, const char* name, bool* present = nullptr)
{
    // libxml2 returns an allocated copy of the value, so it is converted to a QString before being
    // freed below. A null here means that the attribute is missing, which present lets a caller
    // tell from an empty one.
    xmlChar* value = xmlGetNoNsProp(node, X(name));
    if (present)
        *present = value != nullptr;
    const QString result = XmlText(value);
    xmlFree(value);
    return result;
}

// A null node is simply no match, which lets Root pass on whatever it got. The type test skips the
// text nodes that line breaks and indentation leave between elements.
bool IsElement(xmlNode* node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, X(name)) == 0;
}

using TDocPtr = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// Parses with no network, no entity substitution and no DTD: an entity
// that names a file stays unexpanded and nothing is fetched.
TDocPtr ParseSafely(const QByteArray& bytes, const QString& fileName)
{
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context)
        throw EProjectFileError(QStringLiteral("%1: the XML parser could not be started.").arg(fileName));
    // The errors are kept to say why the file was refused, never printed.
    TXmlErrorKeeper errors;
    errors.Attach(context);
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDoc* doc = xmlCtxtReadMemory(context, bytes.constData(), int(bytes.size()), nullptr, nullptr, options);
    QString problem;
    // libxml2 can hand back a partial tree for a broken file, so a non-null doc alone does not
    // mean success.
    if (!doc || !context->wellFormed) {
        const TXmlParseError error = errors.Reason();
        problem = !error.Reason.isEmpty() ? QStringLiteral("line %1: %2").arg(error.Line).arg(error.Reason)
                                          : QStringLiteral("the file is not well-formed XML");
        if (doc)
            xmlFreeDoc(doc);
        doc = nullptr;
    }
    // Freeing the context does not free the document, so a refused one is released separately
    // above. The context goes before the throw, so both ways out release it.
    xmlFreeParserCtxt(context);
    if (!doc)
        throw EProjectFileError(QStringLiteral("%1: %2").arg(fileName, problem));
    return TDocPtr(doc, &xmlFreeDoc);
}

xmlNode* Root(xmlDoc* doc, const char* name, const QString& fileName)
{
    xmlNode* root = xmlDocGetRootElement(doc);
    if (!IsElement(root, name))
        throw EProjectFileError(QStringLiteral("%1: the document element is not \"%2\".")
                                    .arg(fileName, QString::fromLatin1(name)));
    return root;
}

// Looks at direct children only and returns the first match, or null. The parent must not be null.
xmlNode* FirstChild(xmlNode* parent, const char* name)
{
    for (xmlNode* child = parent->children; child; child = child->next)
        if (IsElement(child, name))
            return child;
    return nullptr;
}

QByteArray ReadWhole(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EProjectFileError(QStringLiteral("%1: the file cannot be read: %2").arg(fileName, file.errorString()));
    return file.readAll();
}

// Tab, line feed and carriage return are written as character references because an XML parser
// turns the literal characters into spaces inside an attribute: a name "a", tab, "b" would read
// back as "a b". Each character is replaced once, so a name holding "&lt;" becomes "&amp;lt;" and
// survives the round trip.
QString Escaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\t': out += QLatin1String("&#9;"); break;
        case '\n': out += QLatin1String("&#10;"); break;
        case '\r': out += QLatin1String("&#13;"); break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

QByteArray ProjectFileBytes(const QStringList& paths)
{
    QString markup = QStringLiteral("<Project><Files Count=\"%1\">").arg(paths.size());
    for (const QString& path : paths)
        markup += QStringLiteral("<File Path=\"%1\"/>").arg(Escaped(path));
    markup += QStringLiteral("</Files></Project>\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    bytes.reserve(2 + markup.size() * 2);
    // Low byte first, to match the FF FE mark: U+0416 becomes 16 04. A character beyond U+FFFF
    // goes out as its two surrogates, which is what UTF-16 asks for.
    for (QChar c : markup) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

void WriteProjectFile(const QString& fileName, const QStringList& paths)
{
    // All paths are checked before anything is written, so one bad name leaves the existing file
    // untouched.
    for (const QString& path : paths)
        if (!IsStorableProjectPath(path))
            throw EProjectFileError(QStringLiteral("The project \"%1\" could not be written:\r\n%2")
                                        .arg(fileName, RefusedAdditionMessage({.Unstorable = {path}})),
                                    QStringLiteral("a file name holds a character a project file cannot store"));
    QString reason;
    if (!WriteWholeFile(fileName, ProjectFileBytes(paths), &reason))
        throw EProjectFileError(
            QStringLiteral("The project \"%1\" could not be written:\r\n%2").arg(fileName, reason), reason);
}

TOvpContent ParseProjectBytes(const QByteArray& bytes, const QString& fileName)
{
    const TDocPtr doc = ParseSafely(bytes, fileName);
    xmlNode* root = Root(doc.get(), "Project", fileName);
    xmlNode* files = FirstChild(root, "Files");
    bool present = false;
    const QString countText = files ? Attribute(files, "Count", &present) : QString();
    bool numeric = false;
    // An empty text, a word or a number too large for int clears numeric. "-1" does parse, hence
    // the separate test for a negative count.
    const int count = countText.trimmed().toInt(&numeric);
    if (!files || !present || !numeric || count < 0)
        throw EProjectFileError(QStringLiteral("%1: the Files element has no valid Count.").arg(fileName));
    TOvpContent content;
    // Keeps the stated number even when it differs from the elements found: a Count of 5 with
    // three File elements gives Count 5 and three paths, while a Count of 2 gives the first two.
    content.Count = count;
    // Count is the file's own claim: it bounds the reading, never an
    // allocation.
    for (xmlNode* child = files->children; child && content.Paths.size() < count; child = child->next)
        if (IsElement(child, "File"))
            content.Paths << Attribute(child, "Path");
    return content;
}

TOvpContent LoadProjectFile(const QString& fileName)
{
    return ParseProjectBytes(ReadWhole(fileName), fileName);
}

TVCProjContent ParseVCProjBytes(const QByteArray& bytes, const QString& fileName)
{
    const TDocPtr doc = ParseSafely(bytes, fileName);
    xmlNode* root = Root(doc.get(), "VisualStudioProject", fileName);
    TVCProjContent content;
    // A project without a Files element is valid here and gives three empty lists, unlike an own
    // project file, which is refused.
    xmlNode* files = FirstChild(root, "Files");
    if (!files)
        return content;
    for (xmlNode* filter = files->children; filter; filter = filter->next) {
        if (!IsElement(filter, "Filter"))
            continue;
        const QString name = Attribute(filter, "Name");
        // Stays null for a filter of any other name, which is then passed over. Filters that share
        // a name add to the same list in document order.
        QStringList* list = nullptr;
        if (name.compare(QLatin1String("Source Files"), Qt::CaseInsensitive) == 0)
            list = &content.SourceFiles;
        else if (name.compare(QLatin1String("Header Files"), Qt::CaseInsensitive) == 0)
            list = &content.HeaderFiles;
        else if (name.compare(QLatin1String("Resource Files"), Qt::CaseInsensitive) == 0)
            list = &content.ResourceFiles;
        if (!list)
            continue;
        // Only the filter's own File children: nested filters are skipped.
        for (xmlNode* file = filter->children; file; file = file->next)
            if (IsElement(file, "File"))
                *list << Attribute(file, "RelativePath");
    }
    return content;
}

TVCProjContent LoadVCProjFile(const QString& fileName)
{
    return ParseVCProjBytes(ReadWhole(fileName), fileName);
}

QChar ProjectPathSeparator(const QString& path)
{
    return path.contains(u'\\') && !path.contains(u'/') ? QChar(u'\\') : QChar(u'/');
}

QString JoinProjectPath(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    QString base = folder;
    // Taken before the trimming: "C:\" loses its only backslash below, and asking afterwards would
    // give "/". The root folder "/" is trimmed to nothing and still joins to "/name".
    const QChar separator = ProjectPathSeparator(base);
    while (!base.isEmpty() && base.back() == separator)
        base.chop(1);
    return base + separator + name;
}

void SplitProjectPath(const QString& path, QString& folder, QString& name)
{
    // Without a separator cut is -1, so the folder is empty and the name is the whole path. For
    // "/src/a.cpp" cut is 4, giving "/src/" and "a.cpp".
    const qsizetype cut = path.lastIndexOf(ProjectPathSeparator(path));
    folder = path.left(cut + 1);
    name = path.mid(cut + 1);
}

bool IsStorableProjectPath(const QString& path)
{
    return FindNonXmlChar(path) < 0;
}

bool IsOwnProjectFile(const QString& fileName)
{
    // Only the part after the last dot counts, so "A.OVP" passes and "a.ovp.bak" does not. The
    // file's content is not looked at.
    return QFileInfo(fileName).suffix().compare(QLatin1String("ovp"), Qt::CaseInsensitive) == 0;
}

QString NotOwnProjectMessage(const QString& fileName)
{
    return QStringLiteral("\"%1\" is not an Orvanta project file (.ovp): files can be added to and removed from "
                          "Orvanta project files only. The project was left as it is.")
        .arg(fileName);
}

TProjectAddition SortProjectAddition(const QStringList& listed, const QStringList& candidates)
{
    // A repeated candidate lands in Listed too: with "a" listed and "b", "a", "b" given, Added is
    // "b" and Listed is "a", "b". The storable test comes first, so an unstorable path is reported
    // as such even if it is already listed.
    TProjectAddition addition;
    for (const QString& path : candidates) {
        if (!IsStorableProjectPath(path))
            addition.Unstorable << path;
        else if (listed.contains(path) || addition.Added.contains(path))
            addition.Listed << path;
        else
            addition.Added << path;
    }
    return addition;
}

namespace {

// A name as the user can read it: what a project file cannot store shows as
// its code.
QString ShownPath(const QString& path)
{
    QString shown;
    qsizetype start = 0;
    for (;;) {
        // The index found is relative to start, not to the whole path.
        const qsizetype at = FindNonXmlChar(QStringView(path).mid(start));
        if (at < 0)
            return shown + path.mid(start);
        // For "a", U+0001, "b" this adds "a<U+0001>" and moves start to 2, and the next round
        // appends "b". The upper-casing applies to the code alone, so the name's own letters keep
        // their case.
        shown += path.mid(start, at) +
                 QStringLiteral("<U+%1>").arg(path[start + at].unicode(), 4, 16, QLatin1Char('0')).toUpper();
        start += at + 1;
    }
}

} // namespace

QString RefusedAdditionMessage(const TProjectAddition& addition)
{
    // Added plays no part here. Each group that has entries gives one paragraph, and with no
    // groups the join yields the empty text that means nothing was refused.
    QStringList parts;
    if (!addition.Unstorable.isEmpty()) {
        QStringList names;
        for (const QString& path : addition.Unstorable)
            names << ShownPath(path);
        parts << QStringLiteral("These file names hold a character that a project file cannot store, so they were "
                                "not added:\r\n%1")
                     .arg(names.join(QStringLiteral("\r\n")));
    }
    if (!addition.Listed.isEmpty())
        parts << QStringLiteral("These files are in the project already:\r\n%1")
                     .arg(addition.Listed.join(QStringLiteral("\r\n")));
    return parts.join(QStringLiteral("\r\n\r\n"));
}

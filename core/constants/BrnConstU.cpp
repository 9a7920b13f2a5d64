/*
 * Answers which document kind an extension belongs to by linear, case-insensitive search through
 * constant tables, and collects the difference notes of a line. The spans handed out point into
 * these tables and stay valid for the whole run. The kind lists store extensions with the point,
 * the built-in list without it, so the two are matched by separate functions.
 */
#include "core/constants/BrnConstU.h"

#include <array>

namespace {

// The dialog library's build leaves ".S" out of the assembler list.
#ifdef OV_GUI_LIBRARY_BUILD
constexpr const char* kAsm[] = {".ASM"};
#else
constexpr const char* kAsm[] = {".ASM", ".S"};
#endif
constexpr const char* kCpp[] = {".C", ".CPP", ".H", ".HPP", ".CXX", ".HXX", ".INL", ".RC", ".VCPROJ", ".DSP"};
constexpr const char* kCSharp[] = {".CS"};
constexpr const char* kPas[] = {".PAS", ".DFM", ".DPR", ".INC"};
constexpr const char* kJava[] = {".JAVA", ".JAV"};
constexpr const char* kVb[] = {".BAS", ".BAT", ".FRM"};
constexpr const char* kPhp[] = {".PHP"};
constexpr const char* kJs[] = {".JS"};
constexpr const char* kVbs[] = {".VBS", ".VB"};
constexpr const char* kSql[] = {".SQL"};
constexpr const char* kHtml[] = {".HTML", ".HTM", ".ASP", ".CFM", ".SGM", ".SGML",
                                 ".SHTM", ".SHTML", ".STM", ".STML", ".WRL", ".CSS"};
constexpr const char* kXml[] = {".XML", ".XSD", ".XSL", ".XDB", ".DTD", ".XTR", ".XRP"};
constexpr const char* kX[] = {".X"};
constexpr const char* kPython[] = {".PY"};
constexpr const char* kPerl[] = {".PL"};

// The size is fixed at 15: a further kind needs a larger number here, while a missing row would
// leave an empty entry.
constexpr std::array<TExtensionList, 15> kLists = {{
    {"ASM", kAsm},
    {"C++", kCpp},
    {"C#", kCSharp},
    {"PAS", kPas},
    {"JAVA", kJava},
    {"VB", kVb},
    {"PHP", kPhp},
    {"JS", kJs},
    {"VBS", kVbs},
    {"SQL", kSql},
    {"HTML", kHtml},
    {"XML", kXml},
    {"X", kX},
    {"PYTHON", kPython},
    {"PERL", kPerl},
}};

// Kept apart from the kind lists, not derived from them: "txt" stands only here, ".CSS" only
// there.
constexpr const char* kBuiltIn[] = {
    "1st", "asm", "bas", "c",   "cpp", "cs",  "cxx", "diz", "h",   "hpp", "htm", "html", "hxx",
    "inc", "inl", "jav", "java", "js", "nfo", "pas", "php", "rc",  "sql", "txt", "vb",   "vbs",
    "ovp", "x",   "xml", "xsd", "xsl", "xdb", "dtd", "xtr", "xrp", "py",  "pl",
};
static_assert(std::size(kBuiltIn) == 37);

bool SameAsciiName(QStringView text, const char* ascii)
{
    return text.compare(QLatin1StringView(ascii), Qt::CaseInsensitive) == 0;
}

} // namespace

std::span<const TExtensionList> ExtensionLists()
{
    return kLists;
}

std::span<const char* const> ExtensionsOfKind(QStringView kind)
{
    for (const TExtensionList& list : kLists)
        if (SameAsciiName(kind, list.Kind))
            return list.Extensions;
    return {};
}

bool KindHasExtension(QStringView kind, QStringView extension)
{
    for (const char* ext : ExtensionsOfKind(kind))
        if (SameAsciiName(extension, ext))
            return true;
    return false;
}

// The first match wins, so an extension entered under two kinds would resolve to the earlier one
// in kLists.
QString KindOfExtension(QStringView extension)
{
    for (const TExtensionList& list : kLists)
        for (const char* ext : list.Extensions)
            if (SameAsciiName(extension, ext))
                return QString::fromLatin1(list.Kind);
    return QString();
}

std::span<const char* const> BuiltInExtensions()
{
    return kBuiltIn;
}

bool IsBuiltInExtension(QStringView extension)
{
    // Drops a single leading point: ".cpp" is looked up as "cpp", but "..cpp" becomes ".cpp" and
    // matches nothing.
    if (extension.startsWith(u'.'))
        extension = extension.mid(1);
    for (const char* ext : kBuiltIn)
        if (SameAsciiName(extension, ext))
            return true;
    return false;
}

void TLineNotes::Append(const QString& first, const QString& second)
{
    switch (m_state) {
    case sNone:
        m_first = first;
        m_second = second;
        m_state = sOne;
        return;
    case sOne:
        // Text() must run while the state is still sOne and m_second is filled, as it builds the
        // first note from both. After that the new note is added below: a, b followed by c, d
        // reads "a <> b, c <> d, ".
        m_first = Text();
        m_second.clear();
        m_state = sWritten;
        break;
    default:
        break;
    }
    m_first += first + QStringLiteral(" <> ") + second + QStringLiteral(", ");
}

// Without notes m_first is still empty, so the result is empty too.
QString TLineNotes::Text() const
{
    if (m_state == sOne)
        return m_first + QStringLiteral(" <> ") + m_second + QStringLiteral(", ");
    return m_first;
}

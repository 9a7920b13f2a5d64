/*
 * Decides whether a word is spelt correctly, proposes corrections and looks up synonyms, using
 * Hunspell and MyThes dictionaries found on disk. Dictionaries, word files and options are loaded
 * at first use and then kept, so creating a checker or thesaurus costs little and later changes on
 * disk go unnoticed. A word is tested against the ignored and custom words and the options before
 * Hunspell is asked. Custom and learned words live in sets of the checker and are written back as
 * whole UTF-8 files; ignored words last until ClearIgnored. Without a dictionary each word passes
 * as correct.
 */
#include "syntax/manager/BrnSpeller.h"

#include "core/routines/BrnRoutines.h"
#include "core/log/BrnLoggerU.h"
#include "core/settings/SettingsRowsU.h"
#include "platform/posix/WholeFile.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextStream>

#include <hunspell/hunspell.hxx>
#include <mythes.hxx>

namespace {

// Where Debian puts its dictionaries, after the user's own folders.
const QStringList& SystemDictionaryDirs()
{
    static const QStringList dirs{QStringLiteral("/usr/share/hunspell/"), QStringLiteral("/usr/share/myspell/"),
                                  QStringLiteral("/usr/share/myspell/dicts/")};
    return dirs;
}

const QStringList& SystemThesaurusDirs()
{
    static const QStringList dirs{QStringLiteral("/usr/share/mythes/"), QStringLiteral("/usr/share/myspell/dicts/")};
    return dirs;
}

// The dictionary that stands for the main dictionary the settings name.
QString HunspellName(const QString& main)
{
    // Folder and last suffix are dropped, so "dicts/de_DE.dic" gives "de_DE", the stem of the .aff
    // and .dic files that Open looks for. An empty name and "American" in any case both give
    // en_US.
    const QString base = QFileInfo(main).completeBaseName();
    if (base.isEmpty() || base.compare(QLatin1String("American"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("en_US");
    return base;
}

// One hunspell per dictionary for the whole program: loading one takes long.
std::shared_ptr<Hunspell> SharedHunspell(const QString& aff, const QString& dic)
{
    // Weak pointers let a dictionary be freed with its last checker; lock then gives null and the
    // next request loads it again. The .aff path alone is the key, as Open pairs it with the .dic
    // of the same stem. Since the object is shared, a checker keeps its own custom and ignored
    // words outside it.
    static QMap<QString, std::weak_ptr<Hunspell>> loaded;
    if (std::shared_ptr<Hunspell> existing = loaded.value(aff).lock())
        return existing;
    auto speller = std::make_shared<Hunspell>(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
    loaded.insert(aff, speller);
    return speller;
}

bool HasDigit(QStringView word)
{
    return std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
}

bool AllUpper(QStringView word)
{
    // At least one letter is required: "NATO" and "B2" count as upper case, "123" and "iPod" do
    // not.
    bool letter = false;
    for (QChar c : word) {
        if (c.isLower())
            return false;
        letter = letter || c.isLetter();
    }
    return letter;
}

// The words of a file, one a line.
QStringList ReadLines(const QString& fileName)
{
    QFile file(fileName);
    // A file that cannot be opened reads as empty, which is the normal case before the first word
    // is stored.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Trimming also removes the carriage return of files with Windows line ends.
        const QString text = QString::fromUtf8(line).trimmed();
        if (!text.isEmpty())
            lines << text;
    }
    return lines;
}

bool WriteLines(const QString& fileName, const QStringList& lines, QString& reason)
{
    // The folder may not exist before the first word is saved. Failure here is not tested, because
    // the write that follows then fails and gives the reason.
    QDir().mkpath(QFileInfo(fileName).path());
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + '\n';
    return WriteWholeFile(fileName, bytes, &reason);
}

} // namespace

// --- TBrnSpellChecker -------------------------------------------------------------

TBrnSpellChecker::TBrnSpellChecker(const QString& dataFolder) : m_dataFolder(dataFolder) {}

TBrnSpellChecker::~TBrnSpellChecker() = default;

unsigned TBrnSpellChecker::Options()
{
    // Read from the settings once; IsCorrect asks for the options with each word it has to test
    // against them.
    if (m_options)
        return *m_options;
    TSettingsAccess settings(TStringReadRule::EmptyKept);
    const QString key = ConfigRegistryKey + ConfigID;
    const QString name = QStringLiteral("Options");
    // Nothing stored yet (a missing key would read as 0): the defaults.
    m_options = settings.ValueExists(HKEY_CURRENT_USER, key, name)
                    ? unsigned(settings.ReadInteger(HKEY_CURRENT_USER, key, name, false, int(ConfigDefaultOptions)))
                    : ConfigDefaultOptions;
    return *m_options;
}

void TBrnSpellChecker::SetOptions(unsigned options)
{
    // The kept value changes along with the stored one, so the next word checked already follows
    // the new options. Options reads the stored int back as unsigned, which restores the same
    // bits.
    m_options = options;
    TSettingsAccess settings(TStringReadRule::EmptyKept);
    settings.WriteInteger(HKEY_CURRENT_USER, ConfigRegistryKey + ConfigID, QStringLiteral("Options"), int(options));
}

bool TBrnSpellChecker::Open()
{
    if (m_opened)
        return bool(m_hunspell);
    // Set before the search, so a failed search is not repeated for each word; later calls then
    // return false at once.
    m_opened = true;
    const QString name = HunspellName(ConfigDefaultMain);
    // The user's folders come first, so a dictionary there wins over the system's. A folder counts
    // only when it holds both files.
    for (const QString& dir : ConfigDictionaryDir + SystemDictionaryDirs()) {
        const QString aff = QDir(dir).filePath(name + QStringLiteral(".aff"));
        const QString dic = QDir(dir).filePath(name + QStringLiteral(".dic"));
        if (!QFileInfo::exists(aff) || !QFileInfo::exists(dic))
            continue;
        m_hunspell = SharedHunspell(aff, dic);
        m_mainDictionary = dic;
        // Remembered here because Encode and Decode ask for each word; other encodings go through
        // a converter.
        m_utf8 = QString::fromStdString(m_hunspell->get_dict_encoding()).compare(QLatin1String("UTF-8"),
                                                                                 Qt::CaseInsensitive) == 0;
        return true;
    }
    return false;
}

QString TBrnSpellChecker::MainDictionary()
{
    // The path is known only after the search, so this may load the dictionary.
    Open();
    return m_mainDictionary;
}

QString TBrnSpellChecker::CustomDictionaryFile() const
{
    // The first dictionary folder of the user, else SpellChecker/ below the data folder. The data
    // folder is joined as plain text and so needs its trailing slash.
    const QString folder = ConfigDictionaryDir.isEmpty() ? m_dataFolder + QStringLiteral("SpellChecker/")
                                                         : ConfigDictionaryDir.first();
    const QString name = ConfigDefaultActiveCustom.isEmpty() ? ConfigID + QStringLiteral(".adu") : ConfigDefaultActiveCustom;
    return QDir(folder).filePath(name);
}

QByteArray TBrnSpellChecker::Encode(QStringView text) const
{
    if (m_utf8)
        return text.toUtf8();
    // Reads the encoding from the loaded dictionary, so Open must have succeeded before. When Qt
    // has no converter for that name, the word goes over as UTF-8.
    QStringEncoder encoder(m_hunspell->get_dict_encoding().c_str());
    return encoder.isValid() ? QByteArray(encoder(text)) : text.toUtf8();
}

QString TBrnSpellChecker::Decode(const std::string& text) const
{
    if (m_utf8)
        return QString::fromStdString(text);
    // The counterpart of Encode, with the same fallback, so suggestions come back in the encoding
    // the words were sent in.
    QStringDecoder decoder(m_hunspell->get_dict_encoding().c_str());
    return decoder.isValid() ? QString(decoder(QByteArrayView(text.data(), qsizetype(text.size()))))
                             : QString::fromStdString(text);
}

void TBrnSpellChecker::LoadCustom()
{
    if (m_customLoaded)
        return;
    m_customLoaded = true;
    for (const QString& word : ReadLines(CustomDictionaryFile()))
        m_custom.insert(word);
}

void TBrnSpellChecker::LoadLearned()
{
    // With no file name the flag stays unset, so a name given later is still loaded.
    if (m_learnedLoaded || SuggestionsLearningDict.isEmpty())
        return;
    m_learnedLoaded = true;
    for (const QString& line : ReadLines(SuggestionsLearningDict)) {
        // A line is the word, a tab and its replacement: in "teh", tab, "the" the tab is at 3, so
        // left(3) is the word and mid(4) the replacement. Lines without a tab (-1) or without a
        // word (0) are skipped.
        const qsizetype tab = line.indexOf(u'\t');
        if (tab > 0)
            m_learned.insert(line.left(tab), line.mid(tab + 1));
    }
}

bool TBrnSpellChecker::SkippedByOptions(QStringView word)
{
    const unsigned options = Options();
    return ((options & soUpcase) && AllUpper(word)) || ((options & soNumbers) && HasDigit(word));
}

// Tests what the word alone cannot show, and so stands apart from IsCorrect. The word is
// paragraph[start] up to but not including paragraph[end].
bool TBrnSpellChecker::SkippedInContext(QStringView paragraph, qsizetype start, qsizetype end)
{
    const unsigned options = Options();
    if ((options & soQuoted) && !QuoteChars.isEmpty()) {
        // The first non-blank character decides for the whole paragraph, as with quoted lines in a
        // mail.
        const QStringView line = paragraph.trimmed();
        if (!line.isEmpty() && QuoteChars.contains(line[0]))
            return true;
    }
    if (options & soHTML) {
        // Inside a tag means that the nearest "<" before the word has no ">" between it and the
        // word, and that a ">" follows. In "a <b> c" the word b is skipped; c is checked, because
        // the ">" at 4 comes after the "<" at 2.
        const qsizetype open = paragraph.left(start).lastIndexOf(u'<');
        if (open >= 0 && paragraph.left(start).lastIndexOf(u'>') < open && paragraph.indexOf(u'>', end) >= 0)
            return true;
    }
    if (options & soInternet) {
        // The stretch of non-blanks around the word.
        qsizetype from = start;
        while (from > 0 && !paragraph[from - 1].isSpace())
            --from;
        qsizetype to = end;
        while (to < paragraph.size() && !paragraph[to].isSpace())
            ++to;
        // In "name@host" the word host starts at 5; the walk left reaches 0, the stretch holds "@"
        // and the word is skipped.
        const QStringView around = paragraph.mid(from, to - from);
        if (around.contains(u'@') || around.contains(u"://") || around.startsWith(u"www.", Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool TBrnSpellChecker::IsCorrect(QStringView word)
{
    if (word.isEmpty())
        return true;
    const QString text = word.toString();
    LoadCustom();
    // Asked before Open, so these words need no dictionary. Ignored and custom words match with
    // their case: "Qt" in the list does not cover "qt".
    if (m_ignored.contains(text) || m_custom.contains(text) || SkippedByOptions(word))
        return true;
    if (!Open())
        return true; // without a dictionary nothing is marked
    return m_hunspell->spell(Encode(word).toStdString());
}

QStringList TBrnSpellChecker::Suggestions(QStringView word)
{
    QStringList suggestions;
    LoadLearned();
    const QString text = word.toString();
    // The learned replacement goes first, so a limit of one or more keeps it; the same word from
    // Hunspell is then left out as a duplicate.
    if (SuggestionsLearning && m_learned.contains(text))
        suggestions << m_learned.value(text);
    if (Open())
        for (const std::string& suggestion : m_hunspell->suggest(Encode(word).toStdString()))
            if (const QString decoded = Decode(suggestion); !suggestions.contains(decoded))
                suggestions << decoded;
    // A negative limit means no limit, and 0 gives an empty list.
    if (MaxSuggestions >= 0 && suggestions.size() > MaxSuggestions)
        suggestions = suggestions.mid(0, MaxSuggestions);
    return suggestions;
}

bool TBrnSpellChecker::Add(const QString& word)
{
    // Loaded before inserting, because the whole file is rewritten from the set; otherwise the
    // words already stored would be lost.
    LoadCustom();
    if (word.isEmpty() || m_custom.contains(word))
        return true;
    m_custom.insert(word);
    // A set has no order of its own; sorting keeps the file readable and steady between writes.
    QStringList words = m_custom.values();
    words.sort(Qt::CaseInsensitive);
    QString reason;
    if (WriteLines(CustomDictionaryFile(), words, reason))
        return true;
    // Known for the run, but not kept: the user hears why.
    ShowMessageDlg(QStringLiteral("\"%1\" could not be added to the dictionary %2:\r\n%3")
                       .arg(word, CustomDictionaryFile(), reason),
                   mtError, mbOK);
    return false;
}

void TBrnSpellChecker::IgnoreAll(const QString& word)
{
    // Kept in memory only, unlike Add, and matched with its case by IsCorrect.
    m_ignored.insert(word);
}

void TBrnSpellChecker::Learn(const QString& word, const QString& replacement)
{
    if (!SuggestionsLearning || SuggestionsLearningDict.isEmpty() || word.isEmpty())
        return;
    // The file is rewritten from m_learned, so the stored pairs must be in it first.
    LoadLearned();
    // Saves a write when nothing changes. An unknown word reads as an empty replacement, so an
    // empty one is not learned for it either.
    if (m_learned.value(word) == replacement)
        return;
    // One replacement is kept for each word; a newer choice takes the place of the older.
    m_learned.insert(word, replacement);
    QStringList lines;
    for (auto it = m_learned.cbegin(); it != m_learned.cend(); ++it)
        lines << it.key() + u'\t' + it.value();
    lines.sort();
    // A choice not kept costs a suggestion later; the log says why.
    QString reason;
    if (!WriteLines(SuggestionsLearningDict, lines, reason) && BrnLogger)
        BrnLogger->LogError(QStringLiteral("%1 could not be written: %2").arg(SuggestionsLearningDict, reason),
                            QStringLiteral("EWriteError"), QStringLiteral("TBrnSpellChecker"), QStringLiteral("Learn"));
}

void TBrnSpellChecker::ChangeAll(const QString& word, const QString& replacement)
{
    // Only records the pair, with a later one for the same word replacing it; no text is changed
    // here.
    m_changeAll.insert(word, replacement);
}

void TBrnSpellChecker::ClearIgnored()
{
    // Forgets the ignored words and the recorded replacements together; custom and learned words
    // stay.
    m_ignored.clear();
    m_changeAll.clear();
}

// --- TBrnThesaurus --------------------------------------------------------------

QString ThesaurusWord(const QString& entry)
{
    // An entry that does not end in ")" has no label and is returned whole.
    const QString trimmed = entry.trimmed();
    if (!trimmed.endsWith(u')'))
        return trimmed;
    // The parenthesis that opens the last one, so that a label may hold
    // parentheses of its own.
    int depth = 0;
    // Scans back from the end: in "glad (of (a) kind)" the depth goes 1, 2, 1, 0 and reaches 0 at
    // the "(" at 5, so the word is "glad".
    for (qsizetype i = trimmed.size() - 1; i >= 0; --i) {
        if (trimmed[i] == u')') {
            ++depth;
        } else if (trimmed[i] == u'(' && --depth == 0) {
            const QString word = trimmed.left(i).trimmed();
            // "word(s)" is a word; the label stands apart from it.
            return i > 0 && trimmed[i - 1].isSpace() && !word.isEmpty() ? word : trimmed;
        }
    }
    // Reached when the parentheses do not balance; the entry then stays whole.
    return trimmed;
}

TBrnThesaurus::TBrnThesaurus(const QString& dataFolder) : m_dataFolder(dataFolder) {}

// Defined here, where mythes.hxx makes MyThes a complete type, which unique_ptr needs to delete
// it.
TBrnThesaurus::~TBrnThesaurus() = default;

bool TBrnThesaurus::Open()
{
    if (m_opened)
        return bool(m_thes);
    // As in the spell checker, one search only, whether it succeeds or not.
    m_opened = true;
    const QStringList dirs = QStringList{m_dataFolder + QStringLiteral("SpellChecker/")} + SystemThesaurusDirs();
    for (const QString& dir : dirs) {
        // Reversed name order puts th_en_US_v2.idx before th_en_US.idx. An index without its .dat
        // file is passed over for the next one.
        const QStringList found =
            QDir(dir).entryList({QStringLiteral("th_en_US*.idx")}, QDir::Files, QDir::Name | QDir::Reversed);
        for (const QString& idx : found) {
            const QString base = QDir(dir).filePath(QFileInfo(idx).completeBaseName());
            const QString dat = base + QStringLiteral(".dat");
            if (!QFileInfo::exists(dat))
                continue;
            m_thes = std::make_unique<MyThes>(QFile::encodeName(base + QStringLiteral(".idx")).constData(),
                                              QFile::encodeName(dat).constData());
            const char* encoding = m_thes->get_th_encoding();
            // A thesaurus that names no encoding is taken as UTF-8; Lookup treats any other as
            // Latin-1.
            m_utf8 = !encoding || qstricmp(encoding, "UTF-8") == 0;
            return true;
        }
    }
    return false;
}

bool TBrnThesaurus::Available()
{
    return Open();
}

std::vector<TThesaurusMeaning> TBrnThesaurus::Lookup(const QString& word)
{
    std::vector<TThesaurusMeaning> meanings;
    if (word.isEmpty() || !Open())
        return meanings;
    auto decode = [&](const char* text) {
        if (!text)
            return QString();
        return m_utf8 ? QString::fromUtf8(text) : QString::fromLatin1(text);
    };
    // The word as written comes first, then in lower case, so "Happy" at the start of a sentence
    // still finds "happy". The second form is tried only when the first gives no meaning.
    for (const QString& form : {word, word.toLower()}) {
        const QByteArray bytes = m_utf8 ? form.toUtf8() : form.toLatin1();
        mentry* entries = nullptr;
        const int count = m_thes->Lookup(bytes.constData(), int(bytes.size()), &entries);
        for (int i = 0; i < count; ++i) {
            TThesaurusMeaning meaning;
            meaning.Definition = decode(entries[i].defn);
            for (int k = 0; k < entries[i].count; ++k)
                meaning.Synonyms << decode(entries[i].psyns[k]);
            // Sorts the synonyms within a meaning; the meanings keep the order of the thesaurus.
            if (SortedLists)
                meaning.Synonyms.sort(Qt::CaseInsensitive);
            meanings.push_back(std::move(meaning));
        }
        // MyThes allocated the entries and must free them. The loop above has already copied their
        // texts into QStrings, so the meanings stay valid.
        if (entries)
            m_thes->CleanUpAfterLookup(&entries, count);
        if (!meanings.empty())
            break;
    }
    return meanings;
}

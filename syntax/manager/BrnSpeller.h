#pragma once
// The spell checker every editor shares, on hunspell: Debian's en-US
// dictionary (or a dictionary of that name in the data folder's
// SpellChecker/, which is searched first), the user's own dictionary
// SpellChecker/<ConfigID>.adu (UTF-8, one word a line), the words ignored for
// the run, and the learning file, which keeps the replacements the user chose
// and offers them first the next time. The options are kept in the registry
// below ConfigRegistryKey + ConfigID.
//
// The thesaurus beside it is mythes, with Debian's en-US thesaurus.

#include "platform/memo/PlusLiveSpell.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class Hunspell;
class MyThes;

// The spell checker's options, a set of these bits.
enum TBrnSpellOption : unsigned {
    soLiveSpelling = 0x001,
    soLiveCorrect = 0x002,
    soUpcase = 0x004, // ignore words in capitals
    soNumbers = 0x008, // ignore words holding digits
    soHTML = 0x010, // ignore markup tags
    soInternet = 0x020, // ignore web and mail addresses
    soQuoted = 0x040, // ignore quoted lines (QuoteChars at their start)
    soAbbreviations = 0x080,
    soPrimaryOnly = 0x100,
    soRepeated = 0x200,
    soDUalCaps = 0x400,
};

class TBrnSpellChecker : public IPlusSpeller
{
public:
    explicit TBrnSpellChecker(const QString& dataFolder);
    ~TBrnSpellChecker() override;

    // The configuration.
    QString ConfigID; // the login name, trimmed
    QString ConfigRegistryKey; // below the current user
    QStringList ConfigDictionaryDir; // searched first for dictionaries
    unsigned ConfigAvailableOptions = soUpcase | soNumbers | soHTML | soInternet | soQuoted | soAbbreviations |
                                      soPrimaryOnly | soRepeated | soDUalCaps;
    QString ConfigDefaultMain = QStringLiteral("American.adm");
    QString ConfigDefaultActiveCustom;
    unsigned ConfigDefaultOptions =
        soLiveSpelling | soLiveCorrect | soNumbers | soInternet | soAbbreviations | soRepeated | soDUalCaps;
    bool SuggestionsLearning = true;
    QString SuggestionsLearningDict;
    QString QuoteChars = QStringLiteral(">");
    int MaxSuggestions = -1; // -1: all

    // The options in force (stored ones, else the defaults).
    unsigned Options();
    void SetOptions(unsigned options);

    // The hunspell dictionary in use ("" when none was found) and the
    // user's own dictionary file.
    QString MainDictionary();
    QString CustomDictionaryFile() const;

    // IPlusSpeller.
    bool IsCorrect(QStringView word) override;
    QStringList Suggestions(QStringView word) override;

    // The word shape the options leave unchecked (capitals, digits).
    bool SkippedByOptions(QStringView word);
    // Whether the word at [start, end) of a paragraph stands where the options
    // leave words unchecked: a quoted line, a markup tag, an address.
    bool SkippedInContext(QStringView paragraph, qsizetype start, qsizetype end);

    // Adds to the user's dictionary (and its file); false when the file could
    // not be written.
    bool Add(const QString& word);
    void IgnoreAll(const QString& word);
    // A replacement the user chose, offered first from now on.
    void Learn(const QString& word, const QString& replacement);
    // The replacements of change-all in force for the run.
    void ChangeAll(const QString& word, const QString& replacement);
    QString ChangeAllOf(const QString& word) const { return m_changeAll.value(word); }
    void ClearIgnored();

private:
    bool Open();
    void LoadCustom();
    void LoadLearned();
    QByteArray Encode(QStringView text) const;
    QString Decode(const std::string& text) const;

    QString m_dataFolder;
    std::optional<unsigned> m_options;
    std::shared_ptr<Hunspell> m_hunspell;
    QString m_mainDictionary;
    bool m_opened = false;
    bool m_utf8 = true;
    bool m_customLoaded = false;
    bool m_learnedLoaded = false;
    QSet<QString> m_custom;
    QSet<QString> m_ignored;
    QHash<QString, QString> m_changeAll;
    QHash<QString, QString> m_learned;
};

// One meaning of a word in the thesaurus.
struct TThesaurusMeaning {
    QString Definition;
    QStringList Synonyms; // as the thesaurus lists them, labels and all
};

// A synonym as the thesaurus lists it may carry a label in parentheses after
// the word ("cheerful (related term)", "unhappy (antonym)"): this is the word
// alone, what goes into the text. An entry that is nothing but parentheses
// comes back as it is.
QString ThesaurusWord(const QString& entry);

class TBrnThesaurus
{
public:
    explicit TBrnThesaurus(const QString& dataFolder);
    ~TBrnThesaurus();

    // The thesaurus file kept for the settings; the files used are mythes
    // ones found by FindFiles.
    QString Filename;
    bool SortedLists = false;
    // A double click on a synonym replaces the word.
    bool DoubleClickReplaces = true;

    // The meanings of a word (its lower-case form when it has none itself);
    // none when the word or the thesaurus is missing.
    std::vector<TThesaurusMeaning> Lookup(const QString& word);
    bool Available();

private:
    bool Open();

    QString m_dataFolder;
    std::unique_ptr<MyThes> m_thes;
    bool m_opened = false;
    bool m_utf8 = true;
};

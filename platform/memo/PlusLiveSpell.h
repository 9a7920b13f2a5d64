#pragma once
// Live spelling as a refining member of a highlighter chain: the words of the
// runs it may enter that its speller does not know get runs of kind
// ContextNum (2000) with a wavy underline in the member's pen colour, on top
// of the look they had.
//
// The program keeps one set of spelling settings per editor kind (active or
// not, the speller, the context number, the options, the suggestion event)
// and gives every editor its own member, whose underline colour is the
// editor's: a member reads the settings of the member it is bound to with
// SetShared, or its own when it is bound to none.

#include "platform/memo/PlusAnchor.h"
#include "platform/memo/PlusHighlighter.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <vector>

// What decides whether a word is spelt right; the highlighting manager
// connects the real spell checker.
class IPlusSpeller
{
public:
    virtual ~IPlusSpeller() = default;
    virtual bool IsCorrect(QStringView word) = 0;
    virtual QStringList Suggestions(QStringView word) = 0;
};

class TLiveSpellHighlighterU;

// (sender, word, var show own popup): a right click on a misspelt word.
using TPlusSuggestPopupEvent = std::function<void(TLiveSpellHighlighterU* sender, const QString& word, bool& show)>;

enum TPlusLiveSpellOption : unsigned {
    lsoIgnoreUpperCase = 0x01, // words in capitals only
    lsoIgnoreWithDigits = 0x02, // words holding digits
    lsoIgnoreInternet = 0x04, // words that are part of an address ("@", "://", "www.")
};

class TLiveSpellHighlighterU : public TPlusHighlighter
{
public:
    TLiveSpellHighlighterU() = default;
    ~TLiveSpellHighlighterU() override;

    // Reads Active, Speller, ContextNum, Options and OnSuggestPopup from
    // shared instead of its own; nullptr: its own.
    void SetShared(TLiveSpellHighlighterU* shared);
    TLiveSpellHighlighterU* Shared() const { return m_shared; }

    bool Active() const { return Settings().m_active; }
    void SetActive(bool active);
    IPlusSpeller* Speller() const { return Settings().m_speller; }
    void SetSpeller(IPlusSpeller* speller);
    int ContextNum() const { return Settings().m_contextNum; }
    void SetContextNum(int contextNum);
    unsigned Options() const { return Settings().m_options; }
    void SetOptions(unsigned options);
    // The underline's colour; always the member's own.
    TPlusColor PenColor() const { return m_penColor; }
    void SetPenColor(TPlusColor color);

    TPlusSuggestPopupEvent OnSuggestPopup;

    // Leaves this one occurrence of the word at the offset unmarked (the
    // word stays misspelt everywhere else). The occurrence moves with the
    // text around it and is forgotten once the word there is changed.
    void IgnoreOnce(TPlusDocument& document, qsizetype offset, const QString& word);

    // The words of text: [start, end) pairs, letters with inner apostrophes,
    // digits and underscores holding them together.
    static std::vector<std::pair<qsizetype, qsizetype>> Words(QStringView text, qsizetype from, qsizetype to);

    void MouseHook(TPlusHighlightEngine& editor, unsigned flags, TPlusHilitMessage message) override;

protected:
    void Refine(TPlusScanContext& context, qsizetype from, qsizetype to) override;
    void Changed() override;

private:
    const TLiveSpellHighlighterU& Settings() const { return m_shared ? *m_shared : *this; }
    bool Skipped(QStringView text, qsizetype start, qsizetype end) const;
    // Whether the word at (par, col) is an occurrence left unmarked; drops
    // the ones whose word has changed.
    bool IgnoredHere(qsizetype par, qsizetype col, QStringView word);

    struct TIgnored {
        std::unique_ptr<TPlusAnchor> At;
        QString Word;
    };
    std::vector<TIgnored> m_ignored;

    TLiveSpellHighlighterU* m_shared = nullptr;
    std::vector<TLiveSpellHighlighterU*> m_bound; // members reading this one's settings
    bool m_active = false;
    IPlusSpeller* m_speller = nullptr;
    int m_contextNum = 2000;
    unsigned m_options = lsoIgnoreWithDigits | lsoIgnoreInternet;
    TPlusColor m_penColor = 0x0000FF; // red
};

using TLiveSpellHighlighter = TLiveSpellHighlighterU;

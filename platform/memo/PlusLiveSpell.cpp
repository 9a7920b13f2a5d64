/*
 * Marks misspelt words as a chain highlights a paragraph: Refine splits the text into words,
 * passes over those the options skip, asks the speller about the rest and puts a run of its own
 * kind on each failure not ignored at that place. MouseHook later recognises such a run by its
 * kind and offers suggestions for it. A member can read another's settings through a two-way link,
 * m_shared on one side and m_bound on the other, which SetShared keeps in step.
 */
#include "platform/memo/PlusLiveSpell.h"

#include "platform/memo/PlusHighlightEngine.h"
#include "platform/memo/PlusMemoCore.h"
#include "platform/memo/PlusScanContext.h"

#include <algorithm>

namespace {

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == u'_';
}

bool IsApostrophe(QChar c)
{
    return c == u'\'' || c == QChar(0x2019);
}

} // namespace

TLiveSpellHighlighterU::~TLiveSpellHighlighterU()
{
    SetShared(nullptr);
    // Members still reading these settings go back to their own before the object is gone. The
    // loop runs over a copy because each SetShared(nullptr) erases an entry from m_bound.
    for (TLiveSpellHighlighterU* member : std::vector<TLiveSpellHighlighterU*>(m_bound))
        member->SetShared(nullptr);
}

void TLiveSpellHighlighterU::SetShared(TLiveSpellHighlighterU* shared)
{
    // Binding to itself means reading its own settings, which nullptr already stands for.
    if (shared == this)
        shared = nullptr;
    if (shared == m_shared)
        return;
    if (m_shared)
        m_shared->m_bound.erase(std::remove(m_shared->m_bound.begin(), m_shared->m_bound.end(), this),
                                m_shared->m_bound.end());
    m_shared = shared;
    if (m_shared)
        m_shared->m_bound.push_back(this);
    // Settings() follows one link only, so members bound to this one go on reading its own fields
    // and need not be told that it reads elsewhere now.
    TPlusHighlighter::Changed();
}

// A change of the settings concerns every member reading them.
void TLiveSpellHighlighterU::Changed()
{
    TPlusHighlighter::Changed();
    for (TLiveSpellHighlighterU* member : m_bound)
        member->TPlusHighlighter::Changed();
}

// Sets the member's own flag. While the member is bound, Active() goes on answering from the
// shared one; the setters for the speller, the context number and the options work the same way.
void TLiveSpellHighlighterU::SetActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    Changed();
}

void TLiveSpellHighlighterU::SetSpeller(IPlusSpeller* speller)
{
    if (speller == m_speller)
        return;
    m_speller = speller;
    Changed();
}

void TLiveSpellHighlighterU::SetContextNum(int contextNum)
{
    if (contextNum == m_contextNum)
        return;
    m_contextNum = contextNum;
    Changed();
}

void TLiveSpellHighlighterU::SetOptions(unsigned options)
{
    if (options == m_options)
        return;
    m_options = options;
    Changed();
}

void TLiveSpellHighlighterU::SetPenColor(TPlusColor color)
{
    if (color == m_penColor)
        return;
    m_penColor = color;
    // The pen colour is not read through Settings(), so members bound to this one are not
    // concerned.
    TPlusHighlighter::Changed();
}

std::vector<std::pair<qsizetype, qsizetype>> TLiveSpellHighlighterU::Words(QStringView text, qsizetype from,
                                                                           qsizetype to)
{
    std::vector<std::pair<qsizetype, qsizetype>> words;
    to = std::min(to, text.size());
    qsizetype i = from;
    while (i < to) {
        if (!IsWordChar(text[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        // An apostrophe holds a word together only with a word character on both sides: don't is
        // one word, while the quotes in 'tis and dogs' stay outside. The end of the range ends the
        // word too.
        while (i < to && (IsWordChar(text[i]) || (IsApostrophe(text[i]) && i + 1 < to && IsWordChar(text[i + 1]) &&
                                                  i > start)))
            ++i;
        words.emplace_back(start, i);
    }
    return words;
}

bool TLiveSpellHighlighterU::Skipped(QStringView text, qsizetype start, qsizetype end) const
{
    const QStringView word = text.mid(start, end - start);
    const unsigned options = Options();
    bool letters = false;
    bool lower = false;
    bool digits = false;
    for (QChar c : word) {
        letters = letters || c.isLetter();
        lower = lower || c.isLower();
        // An underscore counts as a digit here, so lsoIgnoreWithDigits skips max_value just as it
        // skips utf8.
        digits = digits || c.isDigit() || c == u'_';
    }
    // Plain numbers have no letter and do not reach the speller, whatever the options.
    if (!letters)
        return true;
    if ((options & lsoIgnoreWithDigits) && digits)
        return true;
    // The test is for the lack of a lower-case letter, so it also skips a single capital and words
    // of scripts that have no case.
    if ((options & lsoIgnoreUpperCase) && !lower)
        return true;
    if (options & lsoIgnoreInternet) {
        // Part of an address: the run of non-blanks around the word.
        qsizetype a = start;
        qsizetype b = end;
        while (a > 0 && !text[a - 1].isSpace())
            --a;
        while (b < text.size() && !text[b].isSpace())
            ++b;
        // The run is taken from the whole text, not from the range being refined, so both words of
        // name@example are skipped.
        const QStringView around = text.mid(a, b - a);
        if (around.contains(u'@') || around.contains(u"://") || around.startsWith(u"www.", Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void TLiveSpellHighlighterU::Refine(TPlusScanContext& context, qsizetype from, qsizetype to)
{
    IPlusSpeller* speller = Speller();
    if (!Active() || !speller)
        return;
    const QStringView text = context.Text();
    for (const auto& [start, end] : Words(text, from, to)) {
        // Ignored occurrences are looked up last, only for words the speller has already refused,
        // so correct words cost no pass over the list.
        if (Skipped(text, start, end) || speller->IsCorrect(text.mid(start, end - start)))
            continue;
        if (!m_ignored.empty() && IgnoredHere(context.Par(), start, text.mid(start, end - start)))
            continue;
        // The word keeps its look and gets the underline; its kind says it is misspelt.
        TPlusRun look = context.RunAt(start);
        look.Kind = ContextNum();
        look.Context = context.ChainOffset();
        look.Wavy = m_penColor;
        context.SetRun(start, end, look);
    }
}

void TLiveSpellHighlighterU::IgnoreOnce(TPlusDocument& document, qsizetype offset, const QString& word)
{
    if (word.isEmpty() || offset < 0)
        return;
    // The word is kept beside its anchor so that IgnoredHere can tell when the text at that place
    // has become another word.
    m_ignored.push_back({std::make_unique<TPlusAnchor>(document, offset), word});
    Changed();
}

bool TLiveSpellHighlighterU::IgnoredHere(qsizetype par, qsizetype col, QStringView word)
{
    bool found = false;
    // The scan goes on after a match, so that entries whose document is gone are dropped in the
    // same pass. Erasing yields the next entry, so only kept ones step forward.
    for (auto it = m_ignored.begin(); it != m_ignored.end();) {
        const TPlusAnchor& at = *it->At;
        if (!at.Document()) {
            it = m_ignored.erase(it);
            continue;
        }
        if (at.Par() == par && at.Col() == col) {
            if (word != it->Word) {
                it = m_ignored.erase(it); // the word there was edited
                continue;
            }
            found = true;
        }
        ++it;
    }
    return found;
}

void TLiveSpellHighlighterU::MouseHook(TPlusHighlightEngine& editor, unsigned flags, TPlusHilitMessage message)
{
    if (!(flags & pmhRightPressed) || !Active())
        return;
    // The word on either side of the caret the click placed.
    const qsizetype caret = editor.Memo().SelStart();
    TPlusRunAt run = editor.RunAt(caret, true);
    if (run.Run.Kind != ContextNum())
        run = editor.RunAt(caret, false);
    if (run.Run.Kind != ContextNum())
        return;
    bool show = true;
    // The member's own handler comes before the shared one's, unlike the other settings, where a
    // bound member's own value is not looked at.
    const TPlusSuggestPopupEvent& event = OnSuggestPopup ? OnSuggestPopup : Settings().OnSuggestPopup;
    if (event)
        event(this, run.Text, show);
}

#pragma once
// Complex expressions of the search in files: phrases joined by AND, OR, NEAR
// and NOT, with wildcards inside one-word phrases.
//
//   expression := [(] [NOT] phrase {AND|OR|NEAR} [NOT] phrase [)], nestable
//   phrase     := word | "several words"
//
// Operators count only in upper case. "*" (any run of word characters) and
// "?" (one word character) may stand inside a one-word phrase, never first.
// Words match whole and without regard to case; word characters are
// letters, digits, "_" and every byte from 0x80 up. NOT binds tightest, then
// NEAR, then AND, then OR.
//
// Matching runs over the bytes of one file in the form plain search uses for
// it (UTF-8, or the ANSI code page's bytes); a UTF-16 file is read as UTF-8
// and its positions mapped back. The text is read in windows from its start,
// never whole: occurrences are found window by window (a match cut by a
// window's end waits for the next), and NOT, AND and NEAR are decided as the
// windows go, with a first pass over the text when an AND must be known to
// be true before its positions count.

#include "core/search/BufferSearch.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TComplexExpression
{
public:
    // Parses the template. An invalid template finds nothing.
    explicit TComplexExpression(const QString& expression);
    ~TComplexExpression();
    TComplexExpression(const TComplexExpression&) = delete;
    TComplexExpression& operator=(const TComplexExpression&) = delete;

    bool Valid() const;
    // Why the template was refused; empty for a valid one.
    QString Error() const;
    // Where in the template the fault lies (a character index; the
    // template's length when something is missing at its end); -1 for a
    // valid one.
    qsizetype ErrorPosition() const;

    // Turns a phrase's text into the bytes of one file's form; nothing when
    // the form cannot hold it (a code page without the character), and the
    // phrase then never occurs there.
    using TEncoder = std::function<std::optional<QByteArray>(const QString&)>;

    // One file's text in the form the expression reads, from its start.
    class ISource
    {
    public:
        virtual ~ISource() = default;
        // The next bytes, at most room of them (never less than 4); 0 at
        // the end, -1 on an error.
        virtual qsizetype Read(uint8_t* into, qsizetype room) = 0;
        // Back to the start for another pass; false when that fails.
        virtual bool Rewind() = 0;
        // The whole text at once, when it lies in memory already.
        virtual QByteArrayView Whole() { return {}; }
        // The file offset of text position pos; window holds the text from
        // position windowStart on, pos among it. Asked in ascending order.
        virtual int64_t FileOffset(int64_t pos, const uint8_t* window, int64_t windowStart)
        {
            Q_UNUSED(window)
            Q_UNUSED(windowStart)
            return pos;
        }
    };

    // Calls hit with the file offset of each match in ascending order, when
    // the whole expression is true over the text; with none when it is not
    // (also when it is true through NOT alone). False when the text could
    // not be read to its end or the search was cancelled (the hits given
    // then are the ones before it). window: the bytes read at a time.
    bool MatchStream(ISource& source, const TEncoder& encode, const TFoldTable& fold,
                     const std::function<void(int64_t)>& hit, const std::atomic<bool>* cancel = nullptr,
                     qsizetype window = qsizetype(1) << 20) const;

    // The byte positions of the matches in ascending order without
    // duplicates, when the whole expression is true over the buffer; empty
    // otherwise (also when it is true through NOT alone). fold gives each
    // byte's lower-case form, as plain search folds. Stops early with an
    // empty list when cancel is set.
    //
    // Each phrase is compiled once per file form (encoded bytes and fold
    // table) and kept in the object. The cache is locked, and each call has
    // its own match data, so calls for different files may run at once.
    // A wildcard word whose matching grows out of bounds ends that phrase
    // with the occurrences found before it. The buffer is read where it
    // lies, in windows as a file is (tests make them small).
    std::vector<int64_t> Match(QByteArrayView buffer, const TEncoder& encode, const TFoldTable& fold,
                               const std::atomic<bool>* cancel = nullptr, qsizetype window = 0) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

// The distance NEAR allows between its two words, counted in words.
inline constexpr int kNearWords = 10;

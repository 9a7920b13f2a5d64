#pragma once
// The dialogs of spelling and the thesaurus: the spelling dialog for one
// misspelt word, the thesaurus for the word at the caret and the suggestion
// menu of a word. They go through an interface so that the checks run
// headless in tests against scripted answers; the program's are Qt dialogs.

#include "syntax/manager/BrnSpeller.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QWidget;

enum TBrnSpellAction {
    saCancel,
    saIgnore,
    saIgnoreAll,
    saAdd,
    saChange,
    saChangeAll,
};

struct TBrnSpellQuestion {
    QString Word;
    QStringList Suggestions;
    QString Paragraph; // the text around it
};

struct TBrnSpellAnswer {
    TBrnSpellAction Action = saCancel;
    QString Replacement; // for saChange and saChangeAll
};

// One item of the suggestion menu; items of the "&Change All" submenu have
// InChangeAll set.
struct TBrnSpellPopupItem {
    QString Caption;
    bool InChangeAll = false;
    friend bool operator==(const TBrnSpellPopupItem&, const TBrnSpellPopupItem&) = default;
};

class IBrnSpellDialogs
{
public:
    virtual ~IBrnSpellDialogs() = default;
    virtual TBrnSpellAnswer AskSpelling(QWidget* parent, const TBrnSpellQuestion& question) = 0;
    // The synonym chosen to replace the word, or nothing.
    virtual std::optional<QString> AskThesaurus(QWidget* parent, const QString& word,
                                                const std::vector<TThesaurusMeaning>& meanings) = 0;
    // The item chosen from the menu at a screen point, or nothing.
    virtual std::optional<TBrnSpellPopupItem> AskSpellPopup(QWidget* parent, QPoint point,
                                                            const std::vector<TBrnSpellPopupItem>& items) = 0;
};

// The program's dialogs.
class TQtSpellDialogs : public IBrnSpellDialogs
{
public:
    TBrnSpellAnswer AskSpelling(QWidget* parent, const TBrnSpellQuestion& question) override;
    std::optional<QString> AskThesaurus(QWidget* parent, const QString& word,
                                        const std::vector<TThesaurusMeaning>& meanings) override;
    std::optional<TBrnSpellPopupItem> AskSpellPopup(QWidget* parent, QPoint point,
                                                    const std::vector<TBrnSpellPopupItem>& items) override;
};

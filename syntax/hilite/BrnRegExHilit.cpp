/*
 * Highlights by regular expressions, with numbers scanned afterwards over the same range.
 * LoadFromSyntaxDoc fills the lists and keeps the level that ScanRange later tests. When an
 * expression fails during a scan, ScanRange hands the error to Fail, which sets Disabled,
 * highlights again and queues one message. That message can outlive the highlighter, so it works
 * on copies and a shared flag.
 */
#include "syntax/hilite/BrnRegExHilit.h"

#include "syntax/hilite/BrnHilitLoad.h"

#include "platform/ui/Dialogs.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

// The start-stop section before whose items the built-in entry goes.
constexpr int kBuiltInSection = 2;

} // namespace

TBrnRegExHilit::TBrnRegExHilit() : TBrnRegExHilit(false) {}

TBrnRegExHilit::TBrnRegExHilit(bool ansi) : m_numHilit(std::make_unique<TNumberHighlighterU>()), m_ansi(ansi)
{
    Disabled = false;
}

TBrnRegExHilit::~TBrnRegExHilit()
{
    *m_alive = false;
}

void TBrnRegExHilit::LoadFromSyntaxDoc(const QString& docClass, const TXMLSyntaxDoc& doc, int level,
                                       const TXMLSyntaxDoc*)
{
    HighlightLevel = level;
    DocClass = docClass;
    THighlighterUpdate update(*this);
    try {
        for (int pass = 0; pass < 2; ++pass) {
            {
                TKeywordUpdate keywords(Keywords());
                if (level == 3)
                    AddKeywordSections(Keywords(), doc, 1, pass);
            }
            if (level != 3)
                continue;
            const TXMLStartStopKeysList sections = doc.StartStopKeys();
            for (int s = 0; s < sections.Count(); ++s) {
                const TXMLStartStopKeys section = sections.Item(s);
                // One entry for the whole section, hence builtInEach is false below. If the two
                // sections before it add 3 and 2 blocks, this entry is the sixth of its pass.
                if (s == kBuiltInSection)
                    AddBuiltInEntry(StartStopKeys(), m_ansi, section.ContextID(), pass);
                AddStartStopSection(StartStopKeys(), section, m_ansi, 0, pass, false);
            }
        }
        // Set at every level, but only when the passes above read without an error; otherwise the
        // separators and number settings stay as they were.
        SetSeparators(TPlusCharSet::DefaultDelimiters());
        ConfigureNumbers(*m_numHilit, doc, {0, 6});
    } catch (const std::exception&) {
        // A definition that cannot be read all the way keeps what it gave.
    }
}

void TBrnRegExHilit::Clear()
{
    TRegExHighlighterU::Clear();
}

void TBrnRegExHilit::SetDelimiters(const TPlusCharSet& delimiters)
{
    SetSeparators(delimiters);
    m_numHilit->SetSeparators(delimiters);
}

QString TBrnRegExHilit::ErrorText(const QString& error)
{
    return error + QStringLiteral("\r\n\r\nThe Regular Expressions will be disabled,\r\n"
                                  "Please check either your Keyword or Start-Stop key definitions.");
}

QString TBrnRegExHilit::ErrorCaption(bool ansi)
{
    return ansi ? QString() : QStringLiteral("Regular Expression Error");
}

void TBrnRegExHilit::ScanRange(TPlusScanContext& context, qsizetype from, qsizetype to)
{
    if (Disabled)
        return;
    try {
        TRegExHighlighterU::ScanRange(context, from, to);
    } catch (const EPlusScanError& error) {
        Fail(QString::fromUtf8(error.what()));
        // Leaves before the number scan, so a failed range gets no number runs.
        return;
    }
    // Numbers take the one context that ContextCount adds to the base class's: with a chain offset
    // of 10 and 4 contexts of its own, they start at 14.
    if (HighlightLevel > 1)
        ScanNumbers(*m_numHilit, context, from, to, context.ChainOffset() + TRegExHighlighterU::ContextCount());
}

void TBrnRegExHilit::Fail(const QString& error)
{
    // Must be set before ReHighlight, so that scans it causes return at once instead of meeting
    // the same error and queuing another message.
    Disabled = true;
    // What was scanned before goes too: the class shows without highlighting.
    ReHighlight();
    // Not from inside the painting that met the error: a modal box there
    // would paint again before it returns.
    const QString text = ErrorText(error);
    const QString caption = ErrorCaption(m_ansi);
    auto show = ShowError;
    // Captures copies instead of this, because the highlighter may be destroyed before the timer
    // fires; the shared flag stays readable after that.
    QTimer::singleShot(0, QCoreApplication::instance(), [alive = m_alive, show, text, caption] {
        if (show && *alive)
            show(text, caption);
        else
            ShowMessageDlg(text, mtError, mbOK, 0, caption);
    });
}

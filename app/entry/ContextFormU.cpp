/*
 * Turns two inbound channels into work for the dispatcher: an open command becomes evOpenFile, and
 * a tool's output goes to the panel, followed by evShowBottomPanel. Both do so inside the
 * dispatcher's RunGuarded. BeginToolRun belongs before the first piece of each run, because the
 * decoder it makes carries state from one piece to the next.
 */
#include "app/entry/ContextFormU.h"

#include "app/dispatch/OvEventHandlerU.h"

#include <QFile>

#include <stdexcept>

// Points to the first form made and does not own it.
TContextForm* ContextForm = nullptr;

namespace {

QByteArray UpToNul(const QByteArray& data)
{
    const qsizetype end = data.indexOf('\0');
    return end < 0 ? data : data.left(end);
}

// Everything after the first occurrence of c; the text itself without one.
QString After(const QString& text, QChar c)
{
    const qsizetype at = text.indexOf(c);
    return at < 0 ? text : text.mid(at + 1);
}

// Everything before the first occurrence of c; the text itself without one.
QString Before(const QString& text, QChar c)
{
    const qsizetype at = text.indexOf(c);
    return at < 0 ? text : text.left(at);
}

class EFOpenError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace

bool AcceptsDdeConnection(const QString& service, const QString& topic)
{
    return service.compare(QLatin1String(DdeServiceName), Qt::CaseInsensitive) == 0 &&
           topic.compare(QLatin1String(DdeTopicName), Qt::CaseInsensitive) == 0;
}

// Quotes are tried first so that brackets inside a name survive: [Open("/tmp/a (1).txt")] gives
// /tmp/a (1).txt. Without a closing quote, the whole rest after the opening one is the name.
QString ParseDdeOpenCommand(const QString& command)
{
    if (!command.startsWith(QStringLiteral("[Open(")))
        return command;
    if (command.contains(u'"'))
        return Before(After(command, u'"'), u'"');
    return Before(After(command, u'('), u')');
}

TContextForm::TContextForm(TOvEventHandler& dispatcher, QObject* parent) : QObject(parent), m_dispatcher(dispatcher)
{
    setObjectName(QStringLiteral("ContextForm"));
    if (!ContextForm)
        ContextForm = this;
    // Makes the decoder, so ProcessToolOutput has one even before the first run; no panel is set
    // yet, so none is cleared.
    BeginToolRun();
}

TContextForm::~TContextForm()
{
    if (ContextForm == this)
        ContextForm = nullptr;
}

bool TContextForm::Execute(const QString& service, const QString& topic, const QString& command)
{
    if (!AcceptsDdeConnection(service, topic))
        return false;
    m_dispatcher.RunGuarded("TContextForm", "DdeCallback", [&] {
        m_dispatcher.HandleEvent(nullptr, TEventId::evOpenFile, {.S = ParseDdeOpenCommand(command)});
        if (BringBackMainWindow)
            BringBackMainWindow();
    });
    // True says that service and topic matched, not that the file was opened.
    return true;
}

void TContextForm::BeginToolRun()
{
    m_decoder = std::make_unique<QStringDecoder>(QStringConverter::System);
    if (m_panel)
        m_panel->ClearOutput();
}

void TContextForm::ProcessToolOutput(int kind, const QByteArray& data)
{
    // 0x101 counts as 1, while -1 becomes 255 and is ignored.
    kind &= 0xFF;
    if (kind > 1)
        return;
    m_dispatcher.RunGuarded("TContextForm", "ProcessToolOutput", [&] {
        const QByteArray text = UpToNul(data);
        if (kind == 0) {
            if (m_panel)
                m_panel->ClearOutput();
            const QString fileName = QFile::decodeName(text);
            QFile file(fileName);
            if (!file.open(QIODevice::ReadOnly))
                throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                                      .arg(fileName, file.errorString())
                                      .toLocal8Bit()
                                      .toStdString());
            // A decoder of its own, so half a character waiting in m_decoder cannot leak into the
            // file's text.
            QStringDecoder decoder(QStringConverter::System);
            const QString content = decoder.decode(file.readAll());
            if (m_panel)
                m_panel->AppendOutput(content);
        } else if (m_panel) {
            // With UTF-8, a piece ending in C3 holds that byte back; A9 at the start of the next
            // piece completes the "é".
            m_panel->AppendOutput(m_decoder->decode(text));
        }
        m_dispatcher.HandleViewEvent(nullptr, TEventId::evShowBottomPanel, {.J1 = 1});
        if (m_panel)
            m_panel->ScrollOutputToEnd();
    });
}

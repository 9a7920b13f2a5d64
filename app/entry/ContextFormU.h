#pragma once

// The message window: the program's receiver for the two inbound channels
// that do not come through the main window's own controls.
//  - The open command of the file associations ("[Open("<file>")]" to the
//    service "DdeServer", topic "System"), which arrives on the instance
//    socket as an "execute" request.
//  - The output of an external tool, which the tool runner hands over piece
//    by piece while the tool runs, for the Output panel.
// It has no window of its own.

#include <QObject>
#include <QPointer>
#include <QStringDecoder>

#include <functional>
#include <memory>

class TOvEventHandler;

// The Output panel as the message window fills it.
class IOutputPanel
{
public:
    virtual ~IOutputPanel() = default;
    virtual void ClearOutput() = 0;
    virtual void AppendOutput(const QString& text) = 0;
    // Brings the newest output into view.
    virtual void ScrollOutputToEnd() = 0;
};

inline constexpr const char* DdeServiceName = "DdeServer";
inline constexpr const char* DdeTopicName = "System";

// Whether a connection to the service and topic is accepted: "DdeServer" and
// "System", compared without case.
bool AcceptsDdeConnection(const QString& service, const QString& topic);

// The file an open command names. A command that starts with "[Open(" (so
// written) gives the text between its first two double quotes, or, without
// quotes, the text between the first "(" and the next ")"; any other command
// is taken whole.
QString ParseDdeOpenCommand(const QString& command);

class TContextForm : public QObject
{
    Q_OBJECT

public:
    explicit TContextForm(TOvEventHandler& dispatcher, QObject* parent = nullptr);
    ~TContextForm() override;

    // The main window's Output panel, once the window exists.
    void SetOutputPanel(IOutputPanel* panel) { m_panel = panel; }
    // Brings the main window back when it is minimised or hidden in the tray.
    std::function<void()> BringBackMainWindow;

    // An open command: with the service and topic accepted, opens the file it
    // names (evOpenFile) and brings the main window back; true, the command
    // is acknowledged. Another service or topic: false, nothing happens.
    bool Execute(const QString& service, const QString& topic, const QString& command);

    // The start of a tool run: the Output panel is emptied, and the text of
    // the run is decoded afresh.
    void BeginToolRun();
    // One record of a tool's output. Only the low byte of kind counts:
    //  0  data names a file holding the output: the panel shows its content
    //  1  data is a piece of the output: appended
    //  others  nothing.
    // For 0 and 1 the bottom panel shows the Output page, scrolled to the end.
    // data is cut at its first NUL byte.
    void ProcessToolOutput(int kind, const QByteArray& data);

private:
    TOvEventHandler& m_dispatcher;
    IOutputPanel* m_panel = nullptr;
    // Pieces of a tool's output may split a character; the decoder keeps the
    // part that waits for the rest.
    std::unique_ptr<QStringDecoder> m_decoder;
};

// The program's message window while one exists.
extern TContextForm* ContextForm;

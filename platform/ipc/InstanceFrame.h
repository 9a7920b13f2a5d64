#pragma once

// What travels on an instance socket. Every message is one frame:
//
//   "OVH1"   four bytes
//   length   four bytes, big-endian: the size of the payload, at most 1 MiB
//   payload  UTF-8 JSON
//
// A request is {"type":"handoff","args":[...],"activation_token":"..."} (a
// second start's files, made absolute, in command-line order; none: come to
// the front) or {"type":"execute","service":"...","topic":"...",
// "command":"..."} (an open command as the file associations send it). The
// answer is {"ok":true} or {"ok":false}. Anything else is refused whole.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

inline constexpr quint32 MaxFramePayload = 1u << 20;
inline constexpr int FrameHeaderSize = 8;
inline constexpr int MaxHandoffArguments = 4096;
// A path or a command; longer texts are refused.
inline constexpr int MaxFrameText = 16384;

enum class TRequestKind { Handoff, Execute };

struct TInstanceRequest
{
    TRequestKind Kind = TRequestKind::Handoff;
    // Handoff: absolute file names in command-line order.
    QStringList Args;
    // Handoff: the token that lets the running window come to the front.
    QString ActivationToken;
    // Execute.
    QString Service;
    QString Topic;
    QString Command;

    bool operator==(const TInstanceRequest&) const = default;
};

QByteArray EncodeFrame(const QByteArray& payload);
QByteArray EncodeRequest(const TInstanceRequest& request);
QByteArray EncodeReply(bool ok);

// The request in a payload; nullopt, with the reason in error, when the
// payload is no valid request.
std::optional<TInstanceRequest> DecodeRequest(const QByteArray& payload, QString* error = nullptr);
// The answer in a payload; nullopt when it is none.
std::optional<bool> DecodeReply(const QByteArray& payload);

// Collects one frame from bytes as they arrive.
class TFrameReader
{
public:
    enum TState { NeedMore, Complete, Invalid };

    // Takes more bytes. A header with a wrong magic or a length over the cap
    // makes the reader Invalid at once, before the payload is read.
    TState Feed(const QByteArray& bytes);
    TState State() const { return m_state; }
    // The payload once Complete.
    const QByteArray& Payload() const { return m_payload; }
    QString Error() const { return m_error; }

private:
    TState m_state = NeedMore;
    QByteArray m_buffer;
    QByteArray m_payload;
    QString m_error;
};

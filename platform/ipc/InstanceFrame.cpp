/*
 * Turns requests and replies into framed JSON and back. The encoders build a JSON object and
 * EncodeFrame puts the mark and the length in front; on the other side TFrameReader gathers bytes
 * until a frame is whole, and its payload goes to DecodeRequest or DecodeReply. The reader leaves
 * NeedMore once, for Complete or Invalid, and has no way back, so each message needs a reader of
 * its own.
 */
#include "platform/ipc/InstanceFrame.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

namespace {

constexpr char kMagic[4] = {'O', 'V', 'H', '1'};

bool Fail(QString* error, const QString& text)
{
    // The error pointer may be null. The constant false lets a caller report and fail in one
    // statement.
    if (error)
        *error = text;
    return false;
}

// A text of the request: a string, not too long, without NUL characters.
bool ReadText(const QJsonObject& object, const QString& key, bool required, QString& out, QString* error)
{
    const QJsonValue value = object.value(key);
    // A missing optional text leaves out as it was. A JSON null is not undefined, so it is refused
    // below even for an optional key.
    if (value.isUndefined() && !required)
        return true;
    if (!value.isString())
        return Fail(error, QStringLiteral("\"%1\" is not a text").arg(key));
    out = value.toString();
    // The size counts UTF-16 units, not bytes; exactly MaxFrameText still passes.
    if (out.size() > MaxFrameText || out.contains(QChar(0)))
        return Fail(error, QStringLiteral("\"%1\" is too long or holds a NUL character").arg(key));
    return true;
}

} // namespace

QByteArray EncodeFrame(const QByteArray& payload)
{
    QByteArray frame(kMagic, 4);
    char length[4];
    // The length leaves out the eight header bytes: a payload of 300 bytes is announced as 00 00
    // 01 2C.
    qToBigEndian<quint32>(quint32(payload.size()), length);
    frame.append(length, 4);
    frame.append(payload);
    return frame;
}

QByteArray EncodeRequest(const TInstanceRequest& request)
{
    QJsonObject object;
    if (request.Kind == TRequestKind::Handoff) {
        object.insert(QStringLiteral("type"), QStringLiteral("handoff"));
        // Written even when empty, because DecodeRequest refuses a handoff without the list. An
        // empty token may be left out, as it is optional there.
        object.insert(QStringLiteral("args"), QJsonArray::fromStringList(request.Args));
        if (!request.ActivationToken.isEmpty())
            object.insert(QStringLiteral("activation_token"), request.ActivationToken);
    } else {
        object.insert(QStringLiteral("type"), QStringLiteral("execute"));
        object.insert(QStringLiteral("service"), request.Service);
        object.insert(QStringLiteral("topic"), request.Topic);
        object.insert(QStringLiteral("command"), request.Command);
    }
    return EncodeFrame(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QByteArray EncodeReply(bool ok)
{
    QJsonObject object;
    object.insert(QStringLiteral("ok"), ok);
    return EncodeFrame(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<TInstanceRequest> DecodeRequest(const QByteArray& payload, QString* error)
{
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(payload, &parse);
    if (parse.error != QJsonParseError::NoError || !document.isObject()) {
        Fail(error, QStringLiteral("the message is no JSON object"));
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    // A missing "type", or one that is not a text, becomes an empty string and ends in the unknown
    // branch.
    const QString type = object.value(QStringLiteral("type")).toString();
    TInstanceRequest request;
    if (type == u"handoff") {
        request.Kind = TRequestKind::Handoff;
        const QJsonValue args = object.value(QStringLiteral("args"));
        if (!args.isArray()) {
            Fail(error, QStringLiteral("\"args\" is not a list"));
            return std::nullopt;
        }
        const QJsonArray list = args.toArray();
        if (list.size() > MaxHandoffArguments) {
            Fail(error, QStringLiteral("too many file names"));
            return std::nullopt;
        }
        for (const QJsonValue& arg : list) {
            const QString name = arg.toString();
            // Relative names are refused because this process may run in another folder than the
            // sender. One bad name discards the whole request, including the names already
            // gathered.
            if (!arg.isString() || name.isEmpty() || !name.startsWith(u'/') || name.size() > MaxFrameText ||
                name.contains(QChar(0))) {
                Fail(error, QStringLiteral("a file name is not an absolute path"));
                return std::nullopt;
            }
            request.Args << name;
        }
        if (!ReadText(object, QStringLiteral("activation_token"), false, request.ActivationToken, error))
            return std::nullopt;
    } else if (type == u"execute") {
        request.Kind = TRequestKind::Execute;
        // The chain stops at the first bad field, so error names that one.
        if (!ReadText(object, QStringLiteral("service"), true, request.Service, error) ||
            !ReadText(object, QStringLiteral("topic"), true, request.Topic, error) ||
            !ReadText(object, QStringLiteral("command"), true, request.Command, error))
            return std::nullopt;
    } else {
        Fail(error, QStringLiteral("unknown request type"));
        return std::nullopt;
    }
    return request;
}

std::optional<bool> DecodeReply(const QByteArray& payload)
{
    const QJsonDocument document = QJsonDocument::fromJson(payload);
    // A payload that does not parse gives an empty object, so it ends as nullopt just like
    // {"ok":1}, whose value is no boolean.
    const QJsonValue ok = document.object().value(QStringLiteral("ok"));
    if (!ok.isBool())
        return std::nullopt;
    return ok.toBool();
}

TFrameReader::TState TFrameReader::Feed(const QByteArray& bytes)
{
    // Once a frame is settled, later bytes change nothing.
    if (m_state != NeedMore)
        return m_state;
    m_buffer.append(bytes);
    // Checked as soon as four bytes are there, without waiting for the length; "OVH" alone still
    // waits.
    if (m_buffer.size() >= 4 && !m_buffer.startsWith(QByteArray(kMagic, 4))) {
        m_error = QStringLiteral("the message does not start with the frame mark");
        return m_state = Invalid;
    }
    if (m_buffer.size() < FrameHeaderSize)
        return m_state;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData() + 4);
    // Must come before the wait for the payload, or a header announcing 4 GiB would keep the
    // reader gathering. Exactly 1048576 bytes still pass.
    if (length > MaxFramePayload) {
        m_error = QStringLiteral("the message is larger than %1 bytes").arg(MaxFramePayload);
        return m_state = Invalid;
    }
    // The buffer holds at least the header here, so the difference is not negative. With 128 bytes
    // in and a length of 300, 120 is below 300 and the reader waits.
    if (quint32(m_buffer.size() - FrameHeaderSize) < length)
        return m_state;
    // Bytes past the announced length are dropped with the buffer, so two frames fed at once yield
    // just the first.
    m_payload = m_buffer.mid(FrameHeaderSize, qsizetype(length));
    m_buffer.clear();
    return m_state = Complete;
}

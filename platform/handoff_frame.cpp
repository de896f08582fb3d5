#include "handoff_frame.h"

#include <QtEndian>

namespace oxplatform::handoff {

namespace {

void appendU32(QByteArray* bytes, quint32 value) {
    const quint32 little = qToLittleEndian(value);
    bytes->append(reinterpret_cast<const char*>(&little), sizeof little);
}

quint32 readU32(const char* at) {
    return qFromLittleEndian<quint32>(at);
}

void appendText(QByteArray* bytes, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    appendU32(bytes, static_cast<quint32>(utf8.size()));
    bytes->append(utf8);
}

// Reads one length-prefixed text at `*at`, moving past it; nothing when it runs past the end.
std::optional<QString> readText(const QByteArray& payload, qsizetype* at) {
    if (payload.size() - *at < 4) return std::nullopt;
    const quint32 length = readU32(payload.constData() + *at);
    *at += 4;
    if (length > static_cast<quint64>(payload.size() - *at)) return std::nullopt;
    const QString text = QString::fromUtf8(payload.constData() + *at, length);
    *at += length;
    return text;
}

}  // namespace

QByteArray encodeFrame(FrameKind kind, const QByteArray& payload) {
    QByteArray frame;
    frame.reserve(kHeaderSize + payload.size());
    appendU32(&frame, static_cast<quint32>(kind));
    appendU32(&frame, static_cast<quint32>(payload.size()));
    frame.append(payload);
    return frame;
}

QByteArray encodeWindowSearchAnswer(const WindowSearchAnswer& answer) {
    QByteArray payload;
    appendText(&payload, answer.applicationTitle);
    appendText(&payload, answer.className);
    appendText(&payload, answer.caption);
    return payload;
}

std::optional<WindowSearchAnswer> decodeWindowSearchAnswer(const QByteArray& payload) {
    qsizetype at = 0;
    auto title = readText(payload, &at);
    auto className = title ? readText(payload, &at) : std::nullopt;
    auto caption = className ? readText(payload, &at) : std::nullopt;
    if (!caption || at != payload.size()) return std::nullopt;
    return WindowSearchAnswer{*title, *className, *caption};
}

QByteArray encodeCopyData(quint32 code, const QByteArray& data) {
    QByteArray payload;
    appendU32(&payload, code);
    payload.append(data);
    return payload;
}

std::optional<CopyData> decodeCopyData(const QByteArray& payload) {
    if (payload.size() < 4) return std::nullopt;
    return CopyData{readU32(payload.constData()), payload.mid(4)};
}

QByteArray encodeReply(qint32 reply) {
    QByteArray payload;
    appendU32(&payload, static_cast<quint32>(reply));
    return payload;
}

std::optional<qint32> decodeReply(const QByteArray& payload) {
    if (payload.size() != 4) return std::nullopt;
    return static_cast<qint32>(readU32(payload.constData()));
}

FrameReader::Status FrameReader::next(Frame* frame) {
    if (buffer_.size() < kHeaderSize) return Status::NeedMore;
    const quint32 length = readU32(buffer_.constData() + 4);
    if (length > kMaxPayload) return Status::TooLong;
    if (buffer_.size() < kHeaderSize + static_cast<qsizetype>(length)) return Status::NeedMore;
    frame->kind = readU32(buffer_.constData());
    frame->payload = buffer_.mid(kHeaderSize, length);
    buffer_.remove(0, kHeaderSize + length);
    return Status::Ready;
}

}  // namespace oxplatform::handoff

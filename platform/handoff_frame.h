// The wire format of the hand-off channel. Every message in either direction is one frame:
// a kind (u32), the payload's length in bytes (u32), the payload; numbers little-endian.
//
//   WindowSearch  request: empty payload.
//                 answer:  three texts (application title, class name, caption), each its
//                          UTF-8 length (u32) and bytes.
//   CopyData      request: the data code (u32) and the data, sent as they are.
//                 answer:  the receiver's reply (i32).
//
// Lengths are checked against a limit before any payload is kept, so a peer cannot make the
// other end hold more than one frame of bounded size.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace oxplatform {

struct WindowSearchAnswer {
    QString applicationTitle;
    QString className;
    QString caption;
};

namespace handoff {

enum class FrameKind : quint32 { WindowSearch = 1, CopyData = 2 };

// Data of more than this many bytes is refused and its connection dropped.
inline constexpr qsizetype kMaxCopyData = 64 * 1024;
// The largest payload either end accepts: copy data and its code, or a window-search answer.
inline constexpr qsizetype kMaxPayload = kMaxCopyData + 4;
inline constexpr qsizetype kHeaderSize = 8;

struct Frame {
    quint32 kind = 0;
    QByteArray payload;
};

QByteArray encodeFrame(FrameKind kind, const QByteArray& payload);

QByteArray encodeWindowSearchAnswer(const WindowSearchAnswer& answer);
std::optional<WindowSearchAnswer> decodeWindowSearchAnswer(const QByteArray& payload);

QByteArray encodeCopyData(quint32 code, const QByteArray& data);
struct CopyData {
    quint32 code = 0;
    QByteArray data;
};
std::optional<CopyData> decodeCopyData(const QByteArray& payload);

QByteArray encodeReply(qint32 reply);
std::optional<qint32> decodeReply(const QByteArray& payload);

// Cuts frames out of bytes as they arrive, in any pieces.
class FrameReader {
  public:
    enum class Status { NeedMore, Ready, TooLong };

    void append(const QByteArray& bytes) { buffer_ += bytes; }
    // Ready: the next frame is in `frame`. TooLong: a header announced more than kMaxPayload;
    // nothing more can be read from this peer.
    Status next(Frame* frame);

  private:
    QByteArray buffer_;
};

}  // namespace handoff
}  // namespace oxplatform

// Finding the running copy of the program and handing it file names. Every running copy (not
// one in print mode; its caller decides) listens on a local socket "oxview-<pid>.sock" in the
// private runtime folder. A starting copy asks each socket, newest first, for its window-search
// answer and hands its names to the first copy whose answer matches, one message per name,
// each answered before the next is sent. Both ends serve only peers that run as the same user.
// The wire format is in handoff_frame.h.
#pragma once

#include "platform/handoff_frame.h"
#include "platform/runtime_folder.h"

#include <QByteArray>
#include <QLatin1String>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLocalSocket;

namespace oxplatform {

// The data code of a hand-off message carrying a file name.
inline constexpr quint32 kHandoffDataCode = 7136;
// The class name a running copy's frame answers to the window search.
inline constexpr QLatin1String kFrameClassName("TOXView");

// Whether `answer` is that of a running copy's frame for `programTitle`: the application title
// is the program title exactly, the class name is the frame's, and the caption, cut to the
// length of the program title, is the program title (so a caption showing a menu hint is not).
bool matchesWindowSearch(const WindowSearchAnswer& answer, const QString& programTitle);

class HandoffServer : public QObject {
    Q_OBJECT
  public:
    using WindowSearch = std::function<WindowSearchAnswer()>;
    // Called with the data code and the data before their first zero byte; answers 1 or 0.
    using CopyDataHandler = std::function<int(quint32 code, const QByteArray& textWithoutZero)>;

    // Lives on the thread that runs its event loop (the UI thread); both callbacks run there,
    // one at a time, and may themselves run an event loop, but must not destroy the server.
    // Nothing is listened to before listen().
    HandoffServer(const RuntimeFolder& folder, WindowSearch windowSearch, CopyDataHandler copyData,
                  QObject* parent = nullptr);
    ~HandoffServer() override;  // closes

    // Listens at once (before it returns), so the caller may let the next copy start. A socket
    // of that name left by a dead copy is removed first; a live one is left alone and the
    // listen fails. On failure `error` says why.
    bool listen(QString* error = nullptr);
    // Drops every connection and removes the socket file. Idempotent.
    void close();

    bool isListening() const;
    QString socketPath() const;

    // Tests: another socket file name in the folder (in place of "oxview-<pid>.sock"), and a
    // socket that other users may connect to, so that the user check can be seen refusing them.
    void setSocketFileName(const QString& name);
    void setOtherUsersMayConnect(bool allowed);

  private:
    struct Connection;

    void acceptConnections();
    void serve(const std::shared_ptr<Connection>& connection);
    QByteArray answer(const handoff::Frame& frame, bool* understood);

    RuntimeFolder folder_;
    WindowSearch windowSearch_;
    CopyDataHandler copyData_;
    QString socketFileName_;
    QLocalServer::SocketOptions socketOptions_ = QLocalServer::NoOptions;
    QLocalServer* server_ = nullptr;
};

// Blocks the calling thread (meant for a copy that is starting and has no window yet), each
// step at most `timeout`: connecting to one copy, one answer. An unresponsive copy is skipped
// during the search; one that stops answering during the hand-off is given up.
class HandoffClient {
  public:
    explicit HandoffClient(const RuntimeFolder& folder,
                           std::chrono::milliseconds timeout = std::chrono::seconds(3));
    ~HandoffClient();

    // Looks for the running copy whose window-search answer matches `programTitle`, newest copy
    // first, and stays connected to it. Sockets that nothing listens on any more (left by dead
    // copies) are removed on the way, if they are sockets of ours.
    bool findRunningCopy(const QString& programTitle);
    QString runningCopySocket() const;

    // Sends `name` with a closing zero byte to the copy found; its answer, or std::nullopt when
    // none was found, it refused or dropped the message, or it did not answer in time (the
    // connection is then given up and later sends answer std::nullopt too).
    std::optional<int> send(quint32 code, const QByteArray& name);
    // The same with `data` sent exactly as given.
    std::optional<int> sendData(quint32 code, const QByteArray& data);

  private:
    std::optional<handoff::Frame> exchange(QLocalSocket* socket, handoff::FrameKind kind,
                                           const QByteArray& payload);
    std::unique_ptr<QLocalSocket> connectTo(const QString& socketPath);

    RuntimeFolder folder_;
    std::chrono::milliseconds timeout_;
    std::unique_ptr<QLocalSocket> runningCopy_;
    QString runningCopySocket_;
};

}  // namespace oxplatform

#include "handoff_channel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QPointer>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <vector>

namespace oxplatform {

using handoff::FrameKind;

namespace {

bool peerIsSameUser(qintptr descriptor) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) !=
        0)
        return false;
    return credentials.uid == ::geteuid();
}

bool isOurSocket(const struct stat& info) {
    return S_ISSOCK(info.st_mode) && info.st_uid == ::geteuid();
}

// Whether a listener still answers at `path`: only a refused connection (nothing listens on
// the socket any more) counts as no. A full backlog or any other error counts as alive.
bool nothingListensOn(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<size_t>(path.size()) >= sizeof address.sun_path) return false;
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool refused =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
        errno == ECONNREFUSED;
    ::close(fd);
    return refused;
}

// Removes the socket file at `path` if it is a socket of ours that nothing listens on; the
// same file must still be there after the probe, so a socket bound meanwhile is kept.
bool removeStaleSocket(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat before {};
    if (::lstat(name.constData(), &before) != 0 || !isOurSocket(before)) return false;
    if (!nothingListensOn(name)) return false;
    struct stat after {};
    if (::lstat(name.constData(), &after) != 0 || after.st_ino != before.st_ino ||
        after.st_dev != before.st_dev)
        return false;
    return ::unlink(name.constData()) == 0;
}

struct Candidate {
    QString path;
    timespec modified;
};

// Sockets of ours in the folder, the most recently bound first: the newest copy stands for the
// window on top.
std::vector<Candidate> candidateSockets(const QString& folder) {
    std::vector<Candidate> found;
    const QStringList names =
        QDir(folder).entryList({QStringLiteral("oxview-*.sock")}, QDir::System | QDir::Hidden);
    for (const QString& name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) == 0 && isOurSocket(info))
            found.push_back({path, info.st_mtim});
    }
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        if (a.modified.tv_sec != b.modified.tv_sec) return a.modified.tv_sec > b.modified.tv_sec;
        if (a.modified.tv_nsec != b.modified.tv_nsec)
            return a.modified.tv_nsec > b.modified.tv_nsec;
        return a.path > b.path;
    });
    return found;
}

}  // namespace

bool matchesWindowSearch(const WindowSearchAnswer& answer, const QString& programTitle) {
    return !programTitle.isEmpty() && answer.applicationTitle == programTitle &&
           answer.className == kFrameClassName &&
           QStringView(answer.caption).left(programTitle.size()) == programTitle;
}

// --- Server ----------------------------------------------------------------------------------

struct HandoffServer::Connection {
    QPointer<QLocalSocket> socket;
    handoff::FrameReader reader;
    bool serving = false;  // a callback of this connection is running
};

HandoffServer::HandoffServer(const RuntimeFolder& folder, WindowSearch windowSearch,
                             CopyDataHandler copyData, QObject* parent)
    : QObject(parent),
      folder_(folder),
      windowSearch_(std::move(windowSearch)),
      copyData_(std::move(copyData)),
      socketFileName_(QStringLiteral("oxview-%1.sock").arg(::getpid())) {}

HandoffServer::~HandoffServer() {
    close();
}

void HandoffServer::setSocketFileName(const QString& name) {
    socketFileName_ = name;
}

void HandoffServer::setOtherUsersMayConnect(bool allowed) {
    socketOptions_ = allowed ? QLocalServer::WorldAccessOption : QLocalServer::NoOptions;
}

QString HandoffServer::socketPath() const {
    return folder_.path + QLatin1Char('/') + socketFileName_;
}

bool HandoffServer::isListening() const {
    return server_ && server_->isListening();
}

bool HandoffServer::listen(QString* error) {
    close();
    if (folder_.path.isEmpty()) {
        if (error) *error = QStringLiteral("no private folder to listen in");
        return false;
    }
    server_ = new QLocalServer(this);
    server_->setSocketOptions(socketOptions_);
    connect(server_, &QLocalServer::newConnection, this, &HandoffServer::acceptConnections);
    const QString path = socketPath();
    bool listening = server_->listen(path);
    if (!listening && server_->serverError() == QAbstractSocket::AddressInUseError &&
        removeStaleSocket(path))
        listening = server_->listen(path);
    if (!listening) {
        if (error)
            *error = QStringLiteral("cannot listen on %1: %2").arg(path, server_->errorString());
        delete server_;
        server_ = nullptr;
    }
    return listening;
}

void HandoffServer::close() {
    if (!server_) return;
    // Answers already given still reach their senders; the connections are the server's
    // children and go with it, and closing it removes the socket file.
    for (QLocalSocket* socket : server_->findChildren<QLocalSocket*>()) socket->flush();
    server_->close();
    delete server_;
    server_ = nullptr;
}

void HandoffServer::acceptConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!peerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        connect(socket, &QLocalSocket::readyRead, this, [this, connection] { serve(connection); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0) serve(connection);
    }
}

void HandoffServer::serve(const std::shared_ptr<Connection>& connection) {
    // Keeps the connection's state alive should a callback end the connection or the server.
    const std::shared_ptr<Connection> keep = connection;
    if (!keep->socket) return;
    keep->reader.append(keep->socket->readAll());
    // A callback that runs an event loop may bring more data here; the loop below takes it.
    if (keep->serving) return;
    keep->serving = true;
    handoff::Frame frame;
    for (;;) {
        const auto status = keep->reader.next(&frame);
        if (status == handoff::FrameReader::Status::NeedMore) break;
        bool understood = status == handoff::FrameReader::Status::Ready;
        const QByteArray reply = understood ? answer(frame, &understood) : QByteArray();
        if (!keep->socket) return;
        if (!understood) {
            keep->socket->abort();
            keep->socket->deleteLater();
            return;
        }
        keep->socket->write(reply);
        keep->reader.append(keep->socket->readAll());
    }
    keep->serving = false;
}

QByteArray HandoffServer::answer(const handoff::Frame& frame, bool* understood) {
    *understood = true;
    if (frame.kind == static_cast<quint32>(FrameKind::WindowSearch) && frame.payload.isEmpty())
        return handoff::encodeFrame(FrameKind::WindowSearch,
                                    handoff::encodeWindowSearchAnswer(windowSearch_()));
    const auto data = frame.kind == static_cast<quint32>(FrameKind::CopyData)
                          ? handoff::decodeCopyData(frame.payload)
                          : std::nullopt;
    if (!data || data->data.size() > handoff::kMaxCopyData) {
        *understood = false;
        return {};
    }
    int reply = 0;
    if (data->code == kHandoffDataCode && data->data.endsWith('\0'))
        reply = copyData_(data->code, data->data.left(data->data.indexOf('\0')));
    return handoff::encodeFrame(FrameKind::CopyData, handoff::encodeReply(reply));
}

// --- Client ----------------------------------------------------------------------------------

HandoffClient::HandoffClient(const RuntimeFolder& folder, std::chrono::milliseconds timeout)
    : folder_(folder), timeout_(timeout) {}

HandoffClient::~HandoffClient() = default;

QString HandoffClient::runningCopySocket() const {
    return runningCopySocket_;
}

std::unique_ptr<QLocalSocket> HandoffClient::connectTo(const QString& socketPath) {
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(socketPath);
    if (!socket->waitForConnected(static_cast<int>(timeout_.count()))) {
        if (socket->error() == QLocalSocket::ConnectionRefusedError) removeStaleSocket(socketPath);
        return nullptr;
    }
    if (!peerIsSameUser(socket->socketDescriptor())) {
        socket->abort();
        return nullptr;
    }
    return socket;
}

std::optional<handoff::Frame> HandoffClient::exchange(QLocalSocket* socket, FrameKind kind,
                                                      const QByteArray& payload) {
    const QDeadlineTimer deadline(timeout_);
    socket->write(handoff::encodeFrame(kind, payload));
    while (socket->bytesToWrite() > 0)
        if (!socket->waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
            return std::nullopt;
    handoff::FrameReader reader;
    handoff::Frame frame;
    for (;;) {
        reader.append(socket->readAll());
        const auto status = reader.next(&frame);
        if (status == handoff::FrameReader::Status::Ready &&
            frame.kind == static_cast<quint32>(kind))
            return frame;
        if (status != handoff::FrameReader::Status::NeedMore) return std::nullopt;
        if (deadline.hasExpired() ||
            !socket->waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return std::nullopt;
    }
}

bool HandoffClient::findRunningCopy(const QString& programTitle) {
    runningCopy_.reset();
    runningCopySocket_.clear();
    if (folder_.path.isEmpty()) return false;
    for (const Candidate& candidate : candidateSockets(folder_.path)) {
        std::unique_ptr<QLocalSocket> socket = connectTo(candidate.path);
        if (!socket) continue;
        const auto frame = exchange(socket.get(), FrameKind::WindowSearch, {});
        const auto answer =
            frame ? handoff::decodeWindowSearchAnswer(frame->payload) : std::nullopt;
        if (answer && matchesWindowSearch(*answer, programTitle)) {
            runningCopy_ = std::move(socket);
            runningCopySocket_ = candidate.path;
            return true;
        }
    }
    return false;
}

std::optional<int> HandoffClient::send(quint32 code, const QByteArray& name) {
    return sendData(code, name + '\0');
}

std::optional<int> HandoffClient::sendData(quint32 code, const QByteArray& data) {
    if (!runningCopy_) return std::nullopt;
    const auto frame =
        exchange(runningCopy_.get(), FrameKind::CopyData, handoff::encodeCopyData(code, data));
    const auto reply = frame ? handoff::decodeReply(frame->payload) : std::nullopt;
    if (!reply) {
        // A late answer would be taken for the next message's; nothing more goes to this copy.
        runningCopy_->abort();
        runningCopy_.reset();
        return std::nullopt;
    }
    return *reply;
}

}  // namespace oxplatform

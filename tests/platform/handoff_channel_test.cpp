#include "platform/handoff_channel.h"
#include "platform/peer_process.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <thread>

using oxplatform::HandoffClient;
using oxplatform::HandoffServer;
using oxplatform::kHandoffDataCode;
using oxplatform::RuntimeFolder;
using oxplatform::WindowSearchAnswer;
using oxtest::PeerProcess;
using namespace std::chrono_literals;

namespace {

const QString kProgramTitle = "Orvex' for Windows Image File Viewer Version 1.01h 32-bit Version";
// Long enough for a copy that works to answer on a loaded machine; spent in full on hung ones.
constexpr std::chrono::milliseconds kShortTimeout = 1s;

struct Received {
    quint32 code;
    qsizetype length;
    QByteArray digest;
    QByteArray text;  // only for texts of up to 8 KiB
};

QByteArray digestOf(const QByteArray& text) {
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex();
}

// The messages a peer has printed, in order.
std::vector<Received> receivedBy(PeerProcess& peer) {
    std::vector<Received> received;
    for (const QString& line : peer.linesStartingWith("data ")) {
        const QStringList fields = line.split(' ');
        received.push_back({fields.value(1).toUInt(), fields.value(2).toLongLong(),
                            fields.value(3).toLatin1(),
                            QByteArray::fromBase64(fields.value(4).toLatin1())});
    }
    return received;
}

// A raw connection to a socket path, for what HandoffClient would never send.
int connectRaw(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads until the peer closes or `bytes` have arrived, waiting at most `timeoutMs` for each
// piece; answers what arrived and whether the peer closed.
std::pair<QByteArray, bool> readRaw(int fd, qsizetype bytes, int timeoutMs) {
    QByteArray got;
    while (got.size() < bytes) {
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, timeoutMs) <= 0) return {got, false};
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return {got, true};
        got.append(buffer, n);
    }
    return {got, false};
}

class HandoffTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0700), 0);
        folder_ = {dir_.path(), true, {}};
    }

    // Starts a peer serving in the test's folder and waits until it listens.
    std::unique_ptr<PeerProcess> startPeer(QStringList options = {}) {
        QStringList arguments = {"serve", "--folder", dir_.path(), "--title", kProgramTitle};
        if (!options.contains("--caption")) options << "--caption" << kProgramTitle;
        auto peer = std::make_unique<PeerProcess>(arguments + options);
        const QString ready = peer->waitForLine("ready ");
        EXPECT_FALSE(ready.isEmpty()) << "the peer did not start listening";
        return peer;
    }
    static QString socketOf(PeerProcess& peer) {
        return peer.waitForLine("ready ").mid(QStringLiteral("ready ").size());
    }

    QTemporaryDir dir_;
    RuntimeFolder folder_;
};

TEST(WindowSearchTest, OnlyARunningCopysFrameMatches) {
    const QString title = kProgramTitle;
    const struct {
        const char* name;
        WindowSearchAnswer answer;
        bool matches;
    } cases[] = {
        {"the frame", {title, "TOXView", title}, true},
        {"caption longer than the title", {title, "TOXView", title + " - [scan.tif]"}, true},
        {"print mode: no application title", {"", "TOXView", ""}, false},
        {"another application title", {title + " ", "TOXView", title}, false},
        {"another class", {title, "TOXViewer", title}, false},
        {"class differing in case", {title, "toxview", title}, false},
        {"caption showing a menu hint", {title, "TOXView", "Opens an image file"}, false},
        {"caption shorter than the title", {title, "TOXView", title.left(20)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(oxplatform::matchesWindowSearch(c.answer, title), c.matches);
    }
    EXPECT_FALSE(oxplatform::matchesWindowSearch({"", "TOXView", ""}, ""));
}

TEST_F(HandoffTest, NamesArriveWholeAndInOrder) {
    auto peer = startPeer();
    HandoffClient client(folder_);
    ASSERT_TRUE(client.findRunningCopy(kProgramTitle));
    EXPECT_EQ(client.runningCopySocket(), socketOf(*peer));

    const QList<QByteArray> names = {
        "/home/user/scan.tif",
        "/home/user/" + QByteArray(5000 - 15, 'n') + ".tif",
        QString::fromUtf8("/home/user/Bilder/Grüße aus Åre – 東京.jpg").toUtf8(),
    };
    ASSERT_EQ(names[1].size(), 5000);
    for (const QByteArray& name : names) EXPECT_EQ(client.send(kHandoffDataCode, name), 1);

    const auto received = receivedBy(*peer);
    ASSERT_EQ(received.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(received[i].code, kHandoffDataCode);
        EXPECT_EQ(received[i].text, names[i]) << "name " << i;
    }
}

TEST_F(HandoffTest, NewestMatchingCopyIsChosen) {
    auto older = startPeer();
    auto newer = startPeer();
    HandoffClient client(folder_);
    ASSERT_TRUE(client.findRunningCopy(kProgramTitle));
    EXPECT_EQ(client.runningCopySocket(), socketOf(*newer));
    EXPECT_EQ(client.send(kHandoffDataCode, "/a.tif"), 1);
    EXPECT_EQ(receivedBy(*newer).size(), 1u);
    EXPECT_TRUE(receivedBy(*older).empty());
    EXPECT_TRUE(older->linesStartingWith("search").isEmpty()) << "the search stopped at the first";
}

TEST_F(HandoffTest, CopiesThatAreNotTheFrameAreNotFound) {
    const struct {
        const char* name;
        QStringList options;
    } cases[] = {
        {"caption showing a menu hint", {"--caption", "Opens an image file"}},
        {"print mode: empty application title", {"--title", "", "--caption", ""}},
        {"another class", {"--class", "TForm1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto peer = startPeer(c.options);
        HandoffClient client(folder_);
        EXPECT_FALSE(client.findRunningCopy(kProgramTitle));
        EXPECT_EQ(peer->linesStartingWith("search").size(), 1) << "it was asked";
        EXPECT_EQ(client.send(kHandoffDataCode, "/a.tif"), std::nullopt);
        EXPECT_TRUE(receivedBy(*peer).empty());
    }
}

TEST_F(HandoffTest, CopyThatIsNotTheFrameIsPassedOver) {
    auto frame = startPeer();
    auto hinting = startPeer({"--caption", "Opens an image file"});
    HandoffClient client(folder_);
    ASSERT_TRUE(client.findRunningCopy(kProgramTitle));
    EXPECT_EQ(client.runningCopySocket(), socketOf(*frame));
}

TEST_F(HandoffTest, ClosingCopyAnswersZero) {
    auto peer = startPeer({"--answer", "0"});
    HandoffClient client(folder_);
    ASSERT_TRUE(client.findRunningCopy(kProgramTitle));
    EXPECT_EQ(client.send(kHandoffDataCode, "/a.tif"), 0);
    EXPECT_EQ(client.send(kHandoffDataCode, "/b.tif"), 0) << "the connection stays usable";
    EXPECT_EQ(receivedBy(*peer).size(), 2u);
}

TEST_F(HandoffTest, HungCopyIsSkippedDuringTheSearch) {
    auto frame = startPeer();
    auto hung = startPeer({"--stall-search"});
    HandoffClient client(folder_, kShortTimeout);
    ASSERT_TRUE(client.findRunningCopy(kProgramTitle));
    EXPECT_EQ(client.runningCopySocket(), socketOf(*frame));
    EXPECT_FALSE(hung->linesStartingWith("search").isEmpty()) << "the hung copy was asked first";
}

TEST_F(HandoffTest, HungCopyMakesSendGiveUpAfterItsTimeout) {
    auto peer = startPeer({"--stall-data"});
    HandoffClient client(folder_, kShortTimeout);
    ASSERT_TRUE(client.findRunningCopy(kProgramTitle));
    EXPECT_EQ(client.send(kHandoffDataCode, "/a.tif"), std::nullopt);
    EXPECT_EQ(client.send(kHandoffDataCode, "/b.tif"), std::nullopt) << "the hand-off is given up";
    EXPECT_EQ(receivedBy(*peer).size(), 1u);
}

TEST_F(HandoffTest, MalformedDataIsIgnored) {
    auto peer = startPeer();
    HandoffClient client(folder_);
    ASSERT_TRUE(client.findRunningCopy(kProgramTitle));
    EXPECT_EQ(client.sendData(kHandoffDataCode + 1, QByteArray("/a.tif\0", 7)), 0) << "wrong code";
    EXPECT_EQ(client.sendData(kHandoffDataCode, "/a.tif"), 0) << "no zero byte";
    EXPECT_EQ(client.sendData(kHandoffDataCode, QByteArray("/a\0.tif", 7)), 0)
        << "no closing zero byte";
    EXPECT_EQ(client.sendData(kHandoffDataCode, {}), 0) << "no data";
    EXPECT_TRUE(receivedBy(*peer).empty());

    EXPECT_EQ(client.sendData(kHandoffDataCode, QByteArray("/b.tif\0rest\0", 12)), 1)
        << "read up to the first zero byte";
    const QByteArray tooLong(oxplatform::handoff::kMaxCopyData + 1, 'x');
    EXPECT_EQ(client.sendData(kHandoffDataCode, tooLong + '\0'), std::nullopt)
        << "the connection is dropped";
    EXPECT_EQ(client.send(kHandoffDataCode, "/c.tif"), std::nullopt);

    HandoffClient next(folder_);
    ASSERT_TRUE(next.findRunningCopy(kProgramTitle)) << "the copy still serves others";
    EXPECT_EQ(next.send(kHandoffDataCode, QByteArray(oxplatform::handoff::kMaxCopyData - 1, 'y')),
              1)
        << "the longest name accepted";
    const auto received = receivedBy(*peer);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].text, "/b.tif");
    EXPECT_EQ(received[1].length, oxplatform::handoff::kMaxCopyData - 1);
    EXPECT_EQ(received[1].digest, digestOf(QByteArray(oxplatform::handoff::kMaxCopyData - 1, 'y')));
}

TEST_F(HandoffTest, SocketOfADeadCopyIsRemoved) {
    auto dead = startPeer({"--socket-name", "oxview-1.sock"});
    dead->killAndWait();
    const QString stale = dir_.filePath("oxview-1.sock");
    ASSERT_TRUE(QFileInfo::exists(stale)) << "a killed copy leaves its socket";

    // A new copy may listen on that name...
    auto heir = startPeer({"--socket-name", "oxview-1.sock"});
    HandoffClient client(folder_);
    EXPECT_TRUE(client.findRunningCopy(kProgramTitle));
    heir->killAndWait();

    // ...and the search clears it away.
    ASSERT_TRUE(QFileInfo::exists(stale));
    HandoffClient later(folder_);
    EXPECT_FALSE(later.findRunningCopy(kProgramTitle));
    EXPECT_FALSE(QFileInfo::exists(stale));
}

TEST_F(HandoffTest, WhatStillAnswersOrIsNoSocketIsLeftAlone) {
    auto live = startPeer({"--socket-name", "oxview-2.sock", "--stall-search"});
    QFile plain(dir_.filePath("oxview-3.sock"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    HandoffServer rival(
        folder_, [] { return WindowSearchAnswer{}; }, [](quint32, const QByteArray&) { return 1; });
    rival.setSocketFileName("oxview-2.sock");
    QString error;
    EXPECT_FALSE(rival.listen(&error));
    EXPECT_TRUE(error.startsWith("cannot listen on " + dir_.filePath("oxview-2.sock") + ": "))
        << error.toStdString();

    HandoffClient client(folder_, kShortTimeout);
    EXPECT_FALSE(client.findRunningCopy(kProgramTitle));
    EXPECT_TRUE(QFileInfo::exists(dir_.filePath("oxview-2.sock")));
    EXPECT_TRUE(QFileInfo::exists(dir_.filePath("oxview-3.sock")));
}

TEST_F(HandoffTest, ServerListensAtOnceAndCloseRemovesItsSocket) {
    int searches = 0;
    auto server = std::make_unique<HandoffServer>(
        folder_,
        [&] {
            ++searches;
            return WindowSearchAnswer{};
        },
        [](quint32, const QByteArray&) { return 1; });
    ASSERT_TRUE(server->listen());
    const QString path = server->socketPath();
    EXPECT_EQ(path, dir_.filePath(QStringLiteral("oxview-%1.sock").arg(::getpid())));
    EXPECT_TRUE(server->isListening());
    // Connectable at once, before any event loop has run.
    const int fd = connectRaw(QFile::encodeName(path));
    EXPECT_GE(fd, 0);
    if (fd >= 0) ::close(fd);

    server->close();
    server->close();
    EXPECT_FALSE(server->isListening());
    EXPECT_FALSE(QFileInfo::exists(path));
    ASSERT_TRUE(server->listen());
    server.reset();
    EXPECT_FALSE(QFileInfo::exists(path));

    HandoffServer nowhere(
        {dir_.filePath("absent"), true, {}}, [] { return WindowSearchAnswer{}; },
        [](quint32, const QByteArray&) { return 1; });
    QString error;
    EXPECT_FALSE(nowhere.listen(&error));
    EXPECT_TRUE(error.startsWith("cannot listen on " + dir_.filePath("absent") + "/"));
}

// The server reads on its own thread's event loop, from frames arriving a byte at a time, while
// a client blocks on another thread.
TEST_F(HandoffTest, ServerServesFramesArrivingInPieces) {
    using namespace oxplatform::handoff;
    const WindowSearchAnswer frameAnswer{kProgramTitle, "TOXView", kProgramTitle};
    QList<QByteArray> handled;
    HandoffServer server(
        folder_, [&] { return frameAnswer; },
        [&](quint32 code, const QByteArray& text) {
            EXPECT_EQ(code, kHandoffDataCode);
            handled << text;
            return 1;
        });
    ASSERT_TRUE(server.listen());

    const QByteArray request =
        encodeFrame(FrameKind::WindowSearch, {}) +
        encodeFrame(FrameKind::CopyData,
                    encodeCopyData(kHandoffDataCode, QByteArray("/a.tif\0", 7)));
    // Both answers: the window search's and the reply (a 4-byte payload).
    const qsizetype expectedSize =
        kHeaderSize + encodeWindowSearchAnswer(frameAnswer).size() + kHeaderSize + 4;
    std::atomic<bool> done{false};
    QByteArray replies;
    std::thread client([&] {
        const int fd = connectRaw(QFile::encodeName(server.socketPath()));
        if (fd >= 0) {
            for (char byte : request) (void)!::write(fd, &byte, 1);
            replies = readRaw(fd, expectedSize, 10000).first;
            ::close(fd);
        }
        done = true;
    });
    const bool served = QTest::qWaitFor([&] { return done.load(); }, 30000);
    client.join();
    ASSERT_TRUE(served);
    ASSERT_EQ(handled.size(), 1);
    EXPECT_EQ(handled[0], "/a.tif");

    FrameReader reader;
    reader.append(replies);
    Frame frame;
    ASSERT_EQ(reader.next(&frame), FrameReader::Status::Ready);
    const auto answer = decodeWindowSearchAnswer(frame.payload);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->caption, kProgramTitle);
    ASSERT_EQ(reader.next(&frame), FrameReader::Status::Ready);
    EXPECT_EQ(decodeReply(frame.payload), 1);
}

// --- Other users: only root can act as one --------------------------------------------------

class OtherUserTest : public HandoffTest {
  protected:
    static constexpr uid_t kNobody = 65534;
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
        HandoffTest::SetUp();
        // A folder other users can reach, as the private one never is.
        ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0777), 0);
    }
};

TEST_F(OtherUserTest, ServerDropsAPeerOfAnotherUserUnanswered) {
    int searches = 0;
    HandoffServer server(
        folder_,
        [&] {
            ++searches;
            return WindowSearchAnswer{kProgramTitle, "TOXView", kProgramTitle};
        },
        [](quint32, const QByteArray&) { return 1; });
    server.setOtherUsersMayConnect(true);
    ASSERT_TRUE(server.listen());

    const QByteArray path = QFile::encodeName(server.socketPath());
    const QByteArray request =
        oxplatform::handoff::encodeFrame(oxplatform::handoff::FrameKind::WindowSearch, {});
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only calls that are safe after fork() in a threaded process.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(10);
        const int fd = connectRaw(path);
        if (fd < 0) ::_exit(11);
        if (::write(fd, request.constData(), request.size()) != request.size()) ::_exit(12);
        char byte;
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, 10000) <= 0) ::_exit(13);  // kept waiting: not dropped
        // Dropped without an answer: the end of the stream, or a reset for the unread request.
        const ssize_t got = ::read(fd, &byte, 1);
        ::_exit(got == 0 || (got < 0 && errno == ECONNRESET) ? 0 : 14);
    }
    int status = 0;
    const bool ended =
        QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 30000);
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10-12: set-up failed, 13: kept waiting, 14: answered";
    EXPECT_EQ(searches, 0);
}

TEST_F(OtherUserTest, ClientRefusesACopyOfAnotherUser) {
    PeerProcess peer({"serve", "--folder", dir_.path(), "--title", kProgramTitle, "--caption",
                      kProgramTitle, "--world"},
                     kNobody);
    const QString ready = peer.waitForLine("ready ");
    ASSERT_FALSE(ready.isEmpty()) << "the peer could not start as user " << kNobody;
    const QString socket = ready.mid(QStringLiteral("ready ").size());
    // Make the socket look like one of ours; only what answers on it is another user's.
    ASSERT_EQ(::lchown(QFile::encodeName(socket).constData(), 0, 0), 0);

    HandoffClient client(folder_);
    EXPECT_FALSE(client.findRunningCopy(kProgramTitle));
    EXPECT_TRUE(peer.linesStartingWith("search").isEmpty()) << "it was never asked";
    EXPECT_TRUE(QFileInfo::exists(socket)) << "a live socket is not removed";
}

}  // namespace

// The second process of the hand-off and lock tests. It reports on standard output, one line
// per event, so that the test can follow it:
//
//   handoff_peer serve --folder F [--title T] [--caption C] [--class K] [--answer N]
//                      [--socket-name S] [--stall-search] [--stall-data] [--world]
//     runs a hand-off server in F answering T, K and C (K defaults to the frame's class name)
//     and replying N (default 1) to each message; prints "ready <socket>", then "search" for
//     each window search and "data <code> <length> <SHA-256 of the text> [<base64 of it>]"
//     for each message before answering it (the text itself only up to 8 KiB, so that the
//     line fits into the pipe while the test waits for the answer). The stall options make
//     that callback never return, as a hung copy would.
//   handoff_peer lock --folder F
//     prints "waiting", takes the start-up lock, prints "locked <folder> <shared 0|1>"; then on
//     the line "release" from standard input prints "releasing", lets go of it and prints
//     "released". Ends at the end of its input.
//   handoff_peer flock --file F [--shared]
//     opens F, takes an flock lock on it (exclusive, or shared), prints "locked" and holds it
//     until the end of its input, as another program using the file would.
#include "platform/handoff_channel.h"
#include "platform/instance_lock.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

void report(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

[[noreturn]] void hang() {
    for (;;) ::pause();
}

QString option(const QStringList& arguments, const QString& name, const QString& fallback = {}) {
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : fallback;
}

int serve(QCoreApplication& app, const QStringList& arguments) {
    const oxplatform::RuntimeFolder folder{option(arguments, "--folder"), true, {}};
    const oxplatform::WindowSearchAnswer answer{
        option(arguments, "--title", "Program"),
        option(arguments, "--class", oxplatform::kFrameClassName),
        option(arguments, "--caption", "Program")};
    const int reply = option(arguments, "--answer", "1").toInt();
    const bool stallSearch = arguments.contains("--stall-search");
    const bool stallData = arguments.contains("--stall-data");

    oxplatform::HandoffServer server(
        folder,
        [&] {
            report("search");
            if (stallSearch) hang();
            return answer;
        },
        [&](quint32 code, const QByteArray& text) {
            const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Sha256);
            const QByteArray shown = text.size() <= 8192 ? text.toBase64() : QByteArray();
            report(QStringLiteral("data %1 %2 %3 %4")
                       .arg(code)
                       .arg(text.size())
                       .arg(QString::fromLatin1(digest.toHex()), QString::fromLatin1(shown)));
            if (stallData) hang();
            return reply;
        });
    if (arguments.contains("--socket-name"))
        server.setSocketFileName(option(arguments, "--socket-name"));
    server.setOtherUsersMayConnect(arguments.contains("--world"));
    QString error;
    if (!server.listen(&error)) {
        report("error " + error);
        return 1;
    }
    report("ready " + server.socketPath());
    return app.exec();
}

int holdLock(const QStringList& arguments) {
    const oxplatform::RuntimeFolder folder{option(arguments, "--folder"), true, {}};
    report("waiting");
    QString error;
    auto lock = oxplatform::InstanceLock::acquire(folder, &error);
    if (!lock) {
        report("error " + error);
        return 1;
    }
    report(QStringLiteral("locked %1 %2").arg(lock->folder().path).arg(lock->folder().shared));
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line != "release") continue;
        report("releasing");
        lock->release();
        report("released");
    }
    return 0;
}

int holdFileLock(const QStringList& arguments) {
    const QByteArray file = QFile::encodeName(option(arguments, "--file"));
    const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, arguments.contains("--shared") ? LOCK_SH : LOCK_EX) != 0) {
        report("error " + QString::fromLocal8Bit(strerror(errno)));
        return 1;
    }
    report("locked");
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    ::close(fd);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.value(1) == "serve") return serve(app, arguments);
    if (arguments.value(1) == "lock") return holdLock(arguments);
    if (arguments.value(1) == "flock") return holdFileLock(arguments);
    report("error unknown mode");
    return 2;
}

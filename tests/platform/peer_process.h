// A handoff_peer process started by a test, and the lines it has printed so far.
#pragma once

#include <QProcess>
#include <QStringList>
#include <QTest>

#include <grp.h>
#include <unistd.h>
#include <functional>

namespace oxtest {

class PeerProcess {
  public:
    // `asUser`, when not negative, is the user id the peer runs as (the test must be root).
    explicit PeerProcess(const QStringList& arguments, int asUser = -1) {
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { collect(); });
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (asUser >= 0)
            process_.setChildProcessModifier([asUser] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(asUser) != 0 || ::setuid(asUser) != 0)
                    ::_exit(126);
            });
        process_.start(QStringLiteral(OXVIEW_HANDOFF_PEER), arguments);
    }

    ~PeerProcess() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }

    // Waits until the peer has printed a line beginning with `prefix`; answers that line, or an
    // empty text when the peer ended or the wait ran out.
    QString waitForLine(const QString& prefix, int timeoutMs = 20000) {
        QString found;
        (void)QTest::qWaitFor(
            [&] {
                collect();
                for (const QString& line : lines_)
                    if (line.startsWith(prefix)) found = line;
                return !found.isEmpty() || process_.state() == QProcess::NotRunning;
            },
            timeoutMs);
        return found;
    }

    QStringList lines() {
        collect();
        return lines_;
    }
    QStringList linesStartingWith(const QString& prefix) {
        QStringList matching;
        for (const QString& line : lines())
            if (line.startsWith(prefix)) matching << line;
        return matching;
    }

    void write(const QByteArray& line) {
        process_.write(line);
        process_.waitForBytesWritten(10000);
    }

    // Ends the peer at once, as a crash would (no clean-up of its own runs).
    void killAndWait() {
        process_.kill();
        process_.waitForFinished(10000);
    }

    qint64 pid() const { return process_.processId(); }

  private:
    // Takes what the peer has written so far, also when no event loop has run since.
    void collect() {
        while (process_.waitForReadyRead(0)) {
        }
        partial_ += process_.readAllStandardOutput();
        qsizetype newline;
        while ((newline = partial_.indexOf('\n')) >= 0) {
            lines_ << QString::fromUtf8(partial_.left(newline));
            partial_.remove(0, newline + 1);
        }
    }

    QProcess process_;
    QByteArray partial_;
    QStringList lines_;
};

}  // namespace oxtest

// Reading a whole file that is meant to be small, such as a settings file, without trusting
// what is found under its name: a named pipe there would hang the reader, a link to a device
// such as /dev/zero would feed it without end.
#pragma once

#include <QByteArray>
#include <QString>

namespace oxplatform {

struct SmallFile {
    enum class Status { Read, Missing, Refused };
    Status status = Status::Missing;
    QByteArray contents;  // when Read
    QString reason;       // when Refused, in plain words: "Permission denied", "Is a directory",
                          // "it is not a regular file", "it is larger than 1 MiB"
};

// Reads the file at `path` (a link is followed) if it is a regular file of at most `maxBytes`
// bytes. Anything else (a folder, a named pipe, a device, a socket, a larger file) is refused
// without being read, and is never opened in a way that could block. A path that names nothing
// (or a dangling link) is Missing. Blocks on the disk only; any thread.
SmallFile readSmallFile(const QString& path, qint64 maxBytes);

}  // namespace oxplatform

// Points HOME and XDG_DATA_HOME at a folder of the test for as long as it lives, so that what a
// test moves to the desktop's trash lands there and never in the trash of the user running it.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace oxtest {

class ScopedTrash {
  public:
    // `home` is a folder of the test; the data folder under it is made only when `makeDataHome`.
    explicit ScopedTrash(const QString& home, bool makeDataHome = true)
        : home_(home), dataHome_(home + "/.local/share") {
        saved_[0] = {qgetenv("HOME"), qEnvironmentVariableIsSet("HOME")};
        saved_[1] = {qgetenv("XDG_DATA_HOME"), qEnvironmentVariableIsSet("XDG_DATA_HOME")};
        QDir().mkpath(home_);
        if (makeDataHome) QDir().mkpath(dataHome_);
        qputenv("HOME", QFile::encodeName(home_));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome_));
    }
    ~ScopedTrash() {
        restore("HOME", saved_[0]);
        restore("XDG_DATA_HOME", saved_[1]);
    }
    ScopedTrash(const ScopedTrash&) = delete;
    ScopedTrash& operator=(const ScopedTrash&) = delete;

    QString dataHome() const { return dataHome_; }
    // Whether the trash holds a file of that name together with the note of where it came from.
    bool holds(const QString& name) const {
        const QString trash = dataHome_ + "/Trash/";
        return QFile::exists(trash + "files/" + name) &&
               QFile::exists(trash + "info/" + name + ".trashinfo");
    }

  private:
    struct Saved {
        QByteArray value;
        bool set = false;
    };
    static void restore(const char* name, const Saved& saved) {
        if (saved.set)
            qputenv(name, saved.value);
        else
            qunsetenv(name);
    }

    QString home_, dataHome_;
    Saved saved_[2];
};

}  // namespace oxtest

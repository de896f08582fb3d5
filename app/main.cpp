// The program's entry: one copy starts at a time under the start-up lock; the command line's
// names wait for image windows, or go to the copy already running with "/A"; otherwise the main
// frame is created and the event loop runs until it closes.
#include <QApplication>
#include <QDir>
#include <chrono>

#include "app/command_line.h"
#include "app/first_picture_stamp.h"
#include "app/program_state.h"
#include "app/quit_signals.h"
#include "app/titles.h"
#include "app/toxview.h"
#include "platform/handoff_channel.h"
#include "platform/instance_lock.h"
#include "platform/runtime_folder.h"

namespace {

constexpr quint32 kHandOffCode = 7136;

// Hands every name to the running copy, if one is found; true when the names went there.
bool handOff(const oxplatform::RuntimeFolder& folder, const QStringList& names) {
    if (!folder.shared) return false;
    oxplatform::HandoffClient client(folder);
    if (!client.findRunningCopy(oxapp::ProgramTitle())) return false;
    // The replies are not looked at: a name the running copy refuses (it is closing) is lost
    // there as it would be here.
    for (const QString& name : names) client.send(kHandOffCode, name.toUtf8());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
    QApplication app(argc, argv);
    oxapp::stampFirstPictureWhenAsked(started);
    QApplication::setApplicationName("OXView");
    oxapp::ProgramTitle();

    QString lockError;
    const oxplatform::RuntimeFolder wanted = oxplatform::privateRuntimeFolder();
    std::unique_ptr<oxplatform::InstanceLock> lock = oxplatform::InstanceLock::acquire(wanted, &lockError);
    const oxplatform::RuntimeFolder folder =
        lock ? lock->folder() : oxplatform::unsharedRuntimeFolder(lockError);

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    const oxapp::CommandLine commandLine = oxapp::readCommandLine(arguments, QDir::currentPath());
    if (!commandLine.PendingFiles.isEmpty() && commandLine.HandOff &&
        handOff(folder, commandLine.PendingFiles))
        return 0;  // the lock goes with it
    oxapp::adoptCommandLine(commandLine);

    oxapp::FrameSetup setup;
    setup.releaseStartupLock = [&lock] {
        if (lock) lock->release();
    };
    setup.runtimeFolder = &folder;
    oxapp::TOXView frame(std::move(setup));
    oxapp::closeOnTerminationSignals(&frame);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &frame, [&frame] { frame.FormClose(); });
    if (oxapp::StartMaximized)
        frame.showMaximized();
    else
        frame.showNormal();
    return app.exec();
}

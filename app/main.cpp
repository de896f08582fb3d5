// The program's entry: one copy starts at a time under the start-up lock; the command line's
// names wait for image windows, or go to the copy already running with "/A"; otherwise the main
// frame is created and the event loop runs until it closes.
#include <QApplication>
#include <QDir>
#include <QScopeGuard>
#include <chrono>
#include <cstdio>

#include "app/command_line.h"
#include "app/first_picture_stamp.h"
#include "app/program.h"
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

// Every argument is the program's own: Qt is given none to read, so that no file name (one
// after "--" included) is taken for a Qt option such as "-reverse".
QStringList programArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Prints what an early option asks for; answers the exit status. A text that cannot be written
// (a closed or full output) fails with status 1 rather than report success.
int runEarlyExit(const oxapp::EarlyRequest& request) {
    using oxapp::EarlyExit;
    const bool unknown = request.exit == EarlyExit::UnknownOption;
    const QString text = unknown ? oxapp::unknownOptionText(request.option)
                         : request.exit == EarlyExit::Version ? oxapp::versionText()
                                                              : oxapp::usageText();
    std::FILE* out = unknown ? stderr : stdout;
    const QByteArray bytes = text.toLocal8Bit();
    const bool written =
        std::fwrite(bytes.constData(), 1, bytes.size(), out) == size_t(bytes.size()) &&
        std::fflush(out) == 0;
    if (unknown) return 2;
    return written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
    const QStringList arguments = programArguments(argc, argv);
    // Before the application object, which needs a display, and before the start-up lock.
    if (const oxapp::EarlyRequest early = oxapp::readEarlyOptions(arguments);
        early.exit != oxapp::EarlyExit::None)
        return runEarlyExit(early);

    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    oxapp::stampFirstPictureWhenAsked(started);
    QApplication::setApplicationName("OXView");
    oxapp::ProgramTitle();

    QString lockError;
    const oxplatform::RuntimeFolder wanted = oxplatform::privateRuntimeFolder();
    std::unique_ptr<oxplatform::InstanceLock> lock =
        oxplatform::InstanceLock::acquire(wanted, &lockError);
    const oxplatform::RuntimeFolder folder =
        lock ? lock->folder() : oxplatform::unsharedRuntimeFolder(lockError);
    // Folders made for this run alone go with it, after the frame and its socket.
    const auto removeRunFolders = qScopeGuard([&] {
        oxplatform::removeUnsharedRuntimeFolder(folder);
        oxplatform::removeUnsharedRuntimeFolder(wanted);
    });

    const oxapp::CommandLine commandLine = oxapp::readCommandLine(arguments, QDir::currentPath());
    if (!commandLine.PendingFiles.isEmpty() && commandLine.HandOff &&
        handOff(folder, commandLine.PendingFiles))
        return 0;  // the lock goes with it
    oxapp::Program program;
    oxapp::adoptCommandLine(commandLine, program);

    oxapp::FrameSetup setup;
    setup.releaseStartupLock = [&lock] {
        if (lock) lock->release();
    };
    setup.runtimeFolder = &folder;
    oxapp::TOXView frame(program, std::move(setup));
    oxapp::closeOnTerminationSignals(&frame);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &frame, [&frame] { frame.FormClose(); });
    // A printing copy never shows its frame; the print layout window stands on its own.
    if (!program.PrintMode) {
        if (program.StartMaximized)
            frame.showMaximized();
        else
            frame.showNormal();
    }
    return app.exec();
}

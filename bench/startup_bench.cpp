// The whole program, started on a 6000 x 4000 JPEG, until it has painted its first picture,
// against a plain Qt program that decodes the same file with QImageReader at the size of the
// program's view and shows it (first_picture_qt). Both are real processes, started afresh for
// every measurement; each says on standard error when its picture is painted (the program when
// OXVIEW_TIME_STAMPS asks it to), and the time runs from starting the process to reading that.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string photo() {
    return oxbench::jpegFile(6000, 4000);
}

// The program's lock and hand-off channel live here, away from any copy the user runs.
const std::string& runtimeFolder() {
    static const std::string folder = [] {
        std::string path = oxbench::dataDir() + "/startup-runtime";
        std::filesystem::create_directories(path);
        ::chmod(path.c_str(), 0700);
        return path;
    }();
    return folder;
}

std::vector<std::string> environment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("XDG_RUNTIME_DIR=", 0) != 0) env.push_back(entry);
    }
    env.push_back("XDG_RUNTIME_DIR=" + runtimeFolder());
    env.push_back("OXVIEW_TIME_STAMPS=1");
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// Reads `fd` until a line holds `marker` (answered) or the data ends (empty).
std::string readUntil(int fd, const std::string& marker, std::string& pending) {
    for (;;) {
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line.find(marker) != std::string::npos) return line;
        }
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, 60000) <= 0) return {};
        char chunk[4096];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) return {};
        pending.append(chunk, size_t(n));
    }
}

// Starts `arguments`, waits for the line of standard error that holds "first picture", then ends
// the process as a user would (SIGTERM) and waits for it. Answers the line; `ms` is the time
// from the start to the line.
std::string runUntilFirstPicture(std::vector<std::string> arguments, double& ms) {
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel[1], 2);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env = environment();
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, arguments[0].c_str(), &actions, nullptr, pointers(arguments).data(),
                    pointers(env).data()) != 0)
        std::abort();
    posix_spawn_file_actions_destroy(&actions);
    ::close(channel[1]);
    std::string pending;
    const std::string line = readUntil(channel[0], "first picture", pending);
    ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    ::kill(pid, SIGTERM);
    while (!readUntil(channel[0], "\n", pending).empty()) {
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (line.empty()) {
        std::fprintf(stderr, "%s painted no picture\n", arguments[0].c_str());
        std::abort();
    }
    return line;
}

// The view size the program's stamp names ("... view 640 x 480").
void viewSize(const std::string& stamp, int& width, int& height) {
    if (std::sscanf(stamp.c_str() + stamp.find("view "), "view %d x %d", &width, &height) != 2)
        std::abort();
}

void BM_FirstPicture_ProgramVsPlainQt(benchmark::State& state) {
    const std::string path = photo();
    double ms = 0;
    int width = 0, height = 0;
    viewSize(runUntilFirstPicture({OXVIEW_PROGRAM, path}, ms), width, height);
    oxbench::addNote("start-up: the program's view is " + std::to_string(width) + " x " +
                     std::to_string(height) + "; the plain Qt program shows the file at that size");
    oxbench::runPairs(
        state,
        [&] {
            runUntilFirstPicture({OXVIEW_PROGRAM, path}, ms);
        },
        [&] {
            runUntilFirstPicture(
                {FIRST_PICTURE_QT, path, std::to_string(width), std::to_string(height)}, ms);
        });
}

}  // namespace

BENCHMARK(BM_FirstPicture_ProgramVsPlainQt)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(11);

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    photo();
    return oxbench::runAndReport(
        argc, argv,
        {{"6000x4000 JPEG: program start to first picture / plain Qt program",
          "BM_FirstPicture_ProgramVsPlainQt", "", 1.3}});
}

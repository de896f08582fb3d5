// The whole program on 100 images: from creating the main frame with 100 JPEGs of 2000 x 1500
// waiting (as if named on the command line) to every window decoded, against the same files
// decoded one after another by the engine alone; and the memory the program holds per window.
#include <malloc.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "app/program.h"
#include "app/toxview.h"
#include "bench_support.h"
#include "core/engine.h"
#include "viewer/image_window.h"

namespace {

using namespace std::chrono_literals;

// The same number serves as the count of files, the count of windows allDecoded waits for and the
// divisor of the memory note; the report texts write 100 out in words of their own, so they change
// with it.
constexpr int kImages = 100;

QStringList photos() {
    QStringList names;
    for (int i = 0; i < kImages; ++i)
        names << QString::fromStdString(
            oxbench::jpegFile(2000, 1500, 85, "-w" + std::to_string(i)));
    return names;
}

// Made at the first call and removed when the process ends, so the frames of one run share a
// single settings folder, apart from the user's.
QTemporaryDir& settingsFolder() {
    static QTemporaryDir dir;
    return dir;
}

// The names go into the program before the frame is built, as files waiting at start. The frame is
// built on `program` by reference, so callers declare the program first and it is destroyed last.
std::unique_ptr<oxapp::TOXView> startFrame(oxapp::Program& program, const QStringList& names) {
    program.PendingFiles = names;
    oxapp::FrameSetup setup;
    const QString folder = settingsFolder().path();
    setup.settingsLocations =
        oxapp::SettingsLocations{folder, folder + "/config", folder + "/system"};
    setup.runIntro = false;
    auto frame = std::make_unique<oxapp::TOXView>(program, std::move(setup));
    frame->resize(1600, 1000);
    frame->show();
    return frame;
}

// The count is checked first because this is polled from the start: with no windows yet, the loop
// alone would find nothing unfinished and answer true.
bool allDecoded(const oxapp::TOXView& frame) {
    const auto windows = frame.windows();
    if (windows.size() != kImages) return false;
    for (oxviewer::TImageView* w : windows)
        if (!w->Tracker.Finished) return false;
    return true;
}

void programRun(const QStringList& names) {
    oxapp::Program program;
    auto frame = startFrame(program, names);
    // qWaitFor keeps the event loop running between checks; after ten minutes the run aborts
    // rather than yield a false time.
    if (!QTest::qWaitFor([&] { return allDecoded(*frame); }, 600000)) std::abort();
    frame->close();
}

void engineAlone(const QStringList& names) {
    oxim::Engine& engine = oxim::Engine::instance();
    for (const QString& name : names) {
        const int buffer = engine.uniqueBuffer();
        engine.define(buffer, name.toStdString(), 0);
        // Waiting here before the next define keeps the decodes strictly in turn, and the release
        // below lets each picture go before the next begins.
        if (engine.waitForStatus(buffer, oxim::kStatusDecoded | oxim::kStatusError, 120s) != 7)
            std::abort();
        engine.release(buffer);
    }
}

void BM_HundredWindows_ProgramVsEngineInTurn(benchmark::State& state) {
    const QStringList names = photos();
    oxbench::runPairs(
        state, [&] { programRun(names); }, [&] { engineAlone(names); });
}

void noteMemoryPerWindow() {
    const QStringList names = photos();
    // Free heap pages go back to the system before both readings, so that memory already freed is
    // not counted as held by the windows.
    malloc_trim(0);
    const size_t before = oxbench::residentBytes();
    oxapp::Program program;
    auto frame = startFrame(program, names);
    if (!QTest::qWaitFor([&] { return allDecoded(*frame); }, 600000)) std::abort();
    QCoreApplication::processEvents();
    malloc_trim(0);
    const double perWindow = double(oxbench::residentBytes() - before) / kImages;
    // Three bytes a pixel: 9,000,000 bytes, or 8.6 MiB.
    const double pixels = 2000.0 * 1500 * 3;
    char line[256];
    std::snprintf(line, sizeof line,
                  "memory: %.1f MiB a window for a 2000x1500 JPEG (its pixels %.1f MiB: %.2f x), "
                  "100 windows open",
                  perWindow / 1048576.0, pixels / 1048576.0, perWindow / pixels);
    oxbench::addNote(line);
    frame->close();
}

}  // namespace

BENCHMARK(BM_HundredWindows_ProgramVsEngineInTurn)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

int main(int argc, char** argv) {
    // Set before QApplication is constructed, since that is when Qt chooses its platform; a value
    // the caller has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    photos();
    // Taken before the timed runs, so that what they leave resident does not blur the reading.
    noteMemoryPerWindow();
    return oxbench::runAndReport(
        argc, argv,
        {{"100 JPEGs 2000x1500 named at start to all decoded, program / engine one after another",
          "BM_HundredWindows_ProgramVsEngineInTurn", "", 0}});
}

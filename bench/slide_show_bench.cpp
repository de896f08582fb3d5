// The slide show player on a soak run: a show of 500 slides of four 3000 x 2000 JPEGs each
// (2000 entries from 40 files), played at the shortest slide time in the normal pattern. Its
// time a slide is set against the engine decoding the same slides' files one after another,
// and against the slide time itself; how late each change comes after its slide had decoded is
// given as a share of the slide time; the resident size at slides 50 and 500 shows whether
// the player's memory stays flat.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "bench_support.h"
#include "control/orvexv.h"
#include "core/engine.h"
#include "im_api.h"
#include "slides/slide_show_form2.h"

namespace {

using namespace std::chrono_literals;

constexpr int kFiles = 40;
constexpr int kSlides = 500;
constexpr int kPerSlide = 4;
constexpr int kSlideTime = 250;  // the builder's "0 seconds"
constexpr int kBaselineSlides = 50;
constexpr uint32_t kDone = oxim::kStatusDecoded | oxim::kStatusError;

QStringList files() {
    QStringList names;
    for (int i = 0; i < kFiles; ++i)
        names << QString::fromStdString(
            oxbench::jpegFile(3000, 2000, 90, "-slide" + std::to_string(i)));
    return names;
}

QStringList showEntries() {
    const QStringList names = files();
    QStringList entries;
    for (int k = 0; k < kSlides * kPerSlide; ++k) entries << names[k % kFiles];
    return entries;
}

double residentMiB() {
    return double(oxbench::residentBytes()) / 1048576.0;
}

double percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

struct SoakResult {
    double secondsPerSlide = 0;
    double rssAt50 = 0;
    double rssAt500 = 0;
    std::vector<double> lateMs;  // each change after the later of: decoded, slide time over
};

// Plays the show until its 500th slide change, sampling every millisecond when the bank off
// screen has decoded and when the views switch to it.
SoakResult playShow() {
    oxslides::SlideShowValues values;
    values.slides = showEntries();
    values.SlideShowSlides = kPerSlide;
    values.SlideTime = kSlideTime;
    values.programTitle = QStringLiteral("slide show soak");
    values.viewDefaults = {0, 0, 0, 4};
    oxslides::TSlideShowForm2 player({[](bool) {}, [](bool) {}}, values);
    player.show();

    SoakResult result;
    QElapsedTimer clock;
    clock.start();
    int changes = 0;
    int shownBank = player.OrvexV1->Buffer();
    double readyAt = -1;
    double lastChange = 0;
    double firstChange = 0;
    QEventLoop loop;
    QTimer sampler;
    sampler.setTimerType(Qt::PreciseTimer);
    sampler.setInterval(1);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const double now = double(clock.nsecsElapsed()) / 1e6;
        const int next = 4 - shownBank;
        if (readyAt < 0) {
            bool ready = true;
            for (int b = next; b < next + kPerSlide; ++b)
                ready = ready && (IM_BufStatus(b) & kDone);
            if (ready) readyAt = now;
        }
        if (player.OrvexV1->Buffer() == shownBank) return;
        shownBank = player.OrvexV1->Buffer();
        ++changes;
        if (changes == 1) firstChange = now;
        if (changes > 1 && readyAt >= 0)
            result.lateMs.push_back(now - std::max(readyAt, lastChange + kSlideTime));
        lastChange = now;
        readyAt = -1;
        if (changes == 50) result.rssAt50 = residentMiB();
        if (changes == kSlides) {
            result.rssAt500 = residentMiB();
            result.secondsPerSlide = (now - firstChange) / 1000.0 / (kSlides - 1);
            loop.quit();
        }
    });
    sampler.start();
    loop.exec();
    player.close();
    return result;
}

// The first slides' files decoded by the engine one after another: what a player that
// decoded nothing ahead would wait for.
double engineSecondsPerSlide() {
    const QStringList entries = showEntries();
    oxim::Engine& engine = oxim::Engine::instance();
    QElapsedTimer clock;
    clock.start();
    for (int k = 0; k < kBaselineSlides * kPerSlide; ++k) {
        const int buffer = engine.uniqueBuffer();
        engine.define(buffer, entries[k].toStdString(), 0);
        if (engine.waitForStatus(buffer, kDone, 120s) != 7) std::abort();
        engine.release(buffer);
    }
    return double(clock.nsecsElapsed()) / 1e9 / kBaselineSlides;
}

void BM_Player500SlidesAtShortestTime(benchmark::State& state) {
    SoakResult soak;
    for (auto _ : state) {
        soak = playShow();
        state.SetIterationTime(soak.secondsPerSlide);
    }
    state.counters["slides_per_s"] = 1.0 / soak.secondsPerSlide;
    state.counters["rss50_MiB"] = soak.rssAt50;
    state.counters["rss500_MiB"] = soak.rssAt500;
    char line[256];
    std::snprintf(line, sizeof line,
                  "player: %.2f slides/s; a change comes after its slide decoded and the slide "
                  "time was over by a median %.3f, at most %.3f (95th percentile %.3f) of the "
                  "slide time",
                  1.0 / soak.secondsPerSlide, percentile(soak.lateMs, 0.5) / kSlideTime,
                  percentile(soak.lateMs, 1.0) / kSlideTime,
                  percentile(soak.lateMs, 0.95) / kSlideTime);
    oxbench::addNote(line);
    std::snprintf(line, sizeof line,
                  "player time a slide / the slide time of %d ms: %.3f (bound 1.10: %s)",
                  kSlideTime, soak.secondsPerSlide * 1000.0 / kSlideTime,
                  soak.secondsPerSlide * 1000.0 / kSlideTime <= 1.10 ? "within" : "OVER");
    oxbench::addNote(line);
    std::snprintf(line, sizeof line,
                  "memory: resident %.1f MiB at slide 50, %.1f MiB at slide 500: %.3f x "
                  "(bound 1.10: %s)",
                  soak.rssAt50, soak.rssAt500, soak.rssAt500 / soak.rssAt50,
                  soak.rssAt500 / soak.rssAt50 <= 1.10 ? "within" : "OVER");
    oxbench::addNote(line);
}

void BM_EngineSameFilesInTurn(benchmark::State& state) {
    double seconds = 0;
    for (auto _ : state) {
        seconds = engineSecondsPerSlide();
        state.SetIterationTime(seconds);
    }
    state.counters["slides_per_s"] = 1.0 / seconds;
    char line[160];
    std::snprintf(line, sizeof line, "engine, the slides' files one after another: %.2f slides/s",
                  1.0 / seconds);
    oxbench::addNote(line);
}

}  // namespace

BENCHMARK(BM_EngineSameFilesInTurn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Player500SlidesAtShortestTime)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    files();
    return oxbench::runAndReport(
        argc, argv,
        {{"500 slides of four 3000x2000 JPEGs at 250 ms: player time a slide / engine "
          "decoding the slide's files in turn",
          "BM_Player500SlidesAtShortestTime", "BM_EngineSameFilesInTurn", 0}});
}

// Copying a 64 MiB image file with CopyOrMoveFile (31744-byte blocks into a hidden file that is
// flushed to the disk and renamed over the destination) against QFile::copy of the same file,
// once as it is and once followed by the same flush, so that the figures tell the cost of the
// blocks from the cost of making the copy durable.
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <filesystem>
#include <fstream>
#include <random>

#include "bench_support.h"
#include "platform/file_transfer.h"

namespace {

constexpr qint64 kFileSize = 64 * 1024 * 1024;

// Made once and kept with the other generated data; random bytes, so that no file system can
// make the copy cheaper by compressing it.
QString bigFile() {
    const std::string path = oxbench::dataDir() + "/copy-64MiB.bin";
    if (std::filesystem::exists(path) && qint64(std::filesystem::file_size(path)) == kFileSize)
        return QString::fromStdString(path);
    std::filesystem::create_directories(oxbench::dataDir());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::mt19937_64 random(7);
    std::vector<std::uint64_t> block(1 << 16);
    for (qint64 written = 0; written < kFileSize; written += qint64(block.size() * 8)) {
        for (auto& word : block) word = random();
        out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size() * 8));
    }
    if (!out) std::abort();
    return QString::fromStdString(path);
}

QString copyPath(const char* tag) {
    return QString::fromStdString(oxbench::dataDir() + "/copy-target-" + tag + ".bin");
}

void qtCopy(const QString& from, const QString& to, bool flush) {
    QFile::remove(to);
    if (!QFile::copy(from, to)) std::abort();
    if (!flush) return;
    const int fd = ::open(QFile::encodeName(to).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) std::abort();
    ::close(fd);
}

void ours(const QString& from, const QString& to) {
    if (oxplatform::CopyOrMoveFile(from, to, false) != oxplatform::kCopyDone) std::abort();
}

void BM_CopyVsQFileCopy(benchmark::State& state) {
    const QString from = bigFile();
    oxbench::runPairs(
        state, [&] { ours(from, copyPath("ours")); }, [&] { qtCopy(from, copyPath("qt"), false); });
}

void BM_CopyVsQFileCopyFlushed(benchmark::State& state) {
    const QString from = bigFile();
    oxbench::runPairs(
        state, [&] { ours(from, copyPath("ours")); }, [&] { qtCopy(from, copyPath("qt"), true); });
}

}  // namespace

BENCHMARK(BM_CopyVsQFileCopy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(11);
BENCHMARK(BM_CopyVsQFileCopyFlushed)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(11);

int main(int argc, char** argv) {
    bigFile();
    const int result = oxbench::runAndReport(
        argc, argv,
        {{"64 MiB copied by CopyOrMoveFile / QFile::copy", "BM_CopyVsQFileCopy", "", 0},
         {"64 MiB copied by CopyOrMoveFile / QFile::copy and a flush to the disk",
          "BM_CopyVsQFileCopyFlushed", "", 2.0}});
    for (const char* tag : {"ours", "qt"}) QFile::remove(copyPath(tag));
    return result;
}

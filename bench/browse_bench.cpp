// The file list on a folder of 40,000 files (three kinds of image names in mixed letter case and
// one kind of other files): reading and sorting the folder for the list, against
// QDir::entryList with the same name filters; and one type-ahead key in the open image dialog's
// file name field on that list, against the reading of the folder.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <cstdio>
#include <filesystem>

#include "bench_support.h"
#include "browse/open_image_dialog.h"
#include "platform/file_list.h"

namespace {

constexpr int kFiles = 40000;

// Made once and kept with the other generated data.
QString bigFolder() {
    const std::string folder = oxbench::dataDir() + "/browse-40000";
    const std::string done = folder + "/.complete";
    if (std::filesystem::exists(done)) return QString::fromStdString(folder);
    std::filesystem::create_directories(folder);
    static const char* const patterns[] = {"Scan%05d.tif", "photo%05d.JPG", "Pic%05d.jpeg",
                                           "notes%05d.txt"};
    char name[64];
    for (int i = 0; i < kFiles; ++i) {
        std::snprintf(name, sizeof name, patterns[i % 4], i);
        const int fd = ::open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) std::abort();
        ::close(fd);
    }
    ::close(::open(done.c_str(), O_WRONLY | O_CREAT, 0644));
    return QString::fromStdString(folder);
}

oxbrowse::TOpnFile::FrameLink standaloneLink(const QString& folder) {
    oxbrowse::TOpnFile::FrameLink link;
    link.panel.viewDefaults = [] { return oxviewer::ViewDefaults{}; };
    link.panel.startupDirectory = [folder] { return folder; };
    link.panel.storeStartupDirectory = [](const QString&) {};
    link.panel.checkPath = [](const QString& path) {
        const QFileInfo info(path);
        return !info.exists() ? 0 : info.isDir() ? 2 : 1;
    };
    link.panel.programTitle = [] { return QStringLiteral("OXView"); };
    link.openImageWindow = [](const QString&) { return nullptr; };
    link.focusNewestWindow = [] {};
    link.refreshMenus = [] {};
    link.setBulkWindowOp = [](bool) {};
    link.showWindowMenu = [](bool) {};
    link.enableOpenFile = [] {};
    link.destroyed = [] {};
    return link;
}

void BM_FileListReadVsQDirEntryList(benchmark::State& state) {
    const QString folder = bigFolder();
    oxplatform::FileList list;
    list.setMask(oxbrowse::kImagePattern);
    list.setDirectory(folder);
    const QStringList filters = oxbrowse::kImagePattern.split(u';');
    qsizetype listed = 0, entries = 0;
    oxbench::runPairs(
        state,
        [&] {
            list.Update();
            listed = list.count();
        },
        [&] {
            entries =
                QDir(folder).entryList(filters, QDir::Files, QDir::Name | QDir::IgnoreCase).size();
        });
    state.counters["listed"] = double(listed);
    state.counters["entryList"] = double(entries);
}

void BM_TypeAheadKeyVsFileListRead(benchmark::State& state) {
    const QString folder = bigFolder();
    oxbrowse::TOpnFile dialog(standaloneLink(folder));
    dialog.show();
    QCoreApplication::processEvents();
    oxplatform::FileList list;
    list.setMask(oxbrowse::kImagePattern);
    list.setDirectory(folder);
    // Two names far apart, typed in turn, so that every key finds and selects another item.
    const QString targets[] = {QStringLiteral("scan20000"), QStringLiteral("PHOTO30001")};
    int turn = 0;
    oxbench::runPairs(
        state,
        [&] {
            dialog.Edit2->setText(targets[turn++ % 2]);
            QTest::keyRelease(dialog.Edit2, Qt::Key_0);
        },
        [&] { list.Update(); });
    if (dialog.FileListBox1->SelCount() != 1) std::abort();
}

}  // namespace

BENCHMARK(BM_FileListReadVsQDirEntryList)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(21);
BENCHMARK(BM_TypeAheadKeyVsFileListRead)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(41);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bigFolder();
    return oxbench::runAndReport(
        argc, argv,
        {{"40,000 files read and sorted for the file list / QDir::entryList, same filters",
          "BM_FileListReadVsQDirEntryList", "", 1.5},
         {"one type-ahead key on that list / reading the folder for it",
          "BM_TypeAheadKeyVsFileListRead", "", 0.05}});
}

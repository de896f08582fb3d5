#include "copy_progress.h"

#include <QEventLoop>
#include <QLabel>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <functional>
#include <thread>

#include "platform/file_transfer.h"
#include "platform/message_seam.h"
#include "platform/screen_cursor.h"

namespace oxmaintenance {

namespace {

constexpr int kSteps = 1000;
constexpr int kRefresh = 100;  // milliseconds between two looks at the worker's progress
constexpr int kLabelWidth = 420;

// What the worker and the UI thread share while one file is copied. The worker only writes the
// atomics and posts `finished`; everything else belongs to the UI thread.
class CopyWatch : public QObject {
  public:
    std::atomic<bool> done{false};
    std::atomic<bool> stop{false};
    std::atomic<qint64> copied{0};
    std::atomic<qint64> total{0};
    // What the UI thread does when the worker reports it is done; replaced by each phase.
    std::function<void()> finished;

    void reportDone() {
        done = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (finished) finished();
            },
            Qt::QueuedConnection);
    }
    int step() const {
        const qint64 size = total;
        return size > 0 ? int(copied * kSteps / size) : 0;
    }
};

// Runs an event loop without the user's input until the worker is done or `timeout` (never, when
// negative) passes.
void waitWithoutInput(CopyWatch& watch, int timeout) {
    if (watch.done) return;
    QEventLoop loop;
    watch.finished = [&loop] { loop.quit(); };
    if (timeout >= 0) QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    watch.finished = nullptr;
}

// The progress dialog, until the worker is done (true) or the user stops it (false).
bool showProgress(CopyWatch& watch, const CopyRequest& request, QWidget* parent) {
    QProgressDialog progress(parent);
    auto* label = new QLabel(request.text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setMinimumWidth(kLabelWidth);
    progress.setLabel(label);
    progress.setWindowTitle(request.caption);
    progress.setRange(0, kSteps);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setWindowModality(Qt::WindowModal);
    QTimer refresh;
    QObject::connect(&refresh, &QTimer::timeout, &progress, [&] {
        progress.setValue(watch.step());
        if (watch.done) progress.accept();
    });
    refresh.start(kRefresh);
    watch.finished = [&progress] {
        if (progress.isVisible()) progress.accept();
    };
    const bool completed = oxplatform::runModal(&progress) == QDialog::Accepted && watch.done;
    watch.finished = nullptr;
    return completed;
}

}  // namespace

CopyOutcome copyShowingProgress(const CopyRequest& request, QWidget* parent, int delayMs) {
    CopyWatch watch;
    CopyOutcome outcome;
    std::thread worker([&] {
        outcome.result = oxplatform::CopyOrMoveFile(
            request.source, request.destination, request.move,
            [&watch](qint64 copied, qint64 total) {
                watch.copied = copied;
                watch.total = total;
                return !watch.stop;
            },
            &outcome.reason);
        watch.reportDone();
    });
    oxplatform::setBusyCursor();
    waitWithoutInput(watch, delayMs);
    oxplatform::setNormalCursor();
    if (!watch.done && !showProgress(watch, request, parent)) {
        outcome.cancelled = true;
        watch.stop = true;
        // The worker stops after the block it is writing, and removes what it wrote.
        waitWithoutInput(watch, -1);
    }
    worker.join();
    return outcome;
}

}  // namespace oxmaintenance

// The engine's buffer table and workers: status sequence, errors, files that are not regular,
// cancellation, parallel decoding, the reduced picture beside the full one, the memory for
// pictures and the thread that frees it, the suspend mask and downloads.
#include "core/engine.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "support/codec_harness.h"
#include "support/fake_clock.h"
#include "support/http_server.h"
#include "support/pipe_unblocker.h"
#include "support/test_images.h"
#include "support/wait_until.h"

namespace {

using namespace std::chrono_literals;
using oxim::Engine;

// A wait on this mask ends with success or failure alike; the tests tell the two apart by the
// value it returns.
constexpr uint32_t kDone = oxim::kStatusDecoded | oxim::kStatusError;

// The engine is one instance shared by the whole process, so whatever a test sets on it stays set.
// Tests change limits, throttle and listener freely and rely on TearDown() to undo it.
class EngineTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // Throttle and suspend mask go first, so that jobs still running are neither slowed nor
        // held while the wait below needs them to end.
        engine.setDecodeThrottle(0us);
        engine.setSuspendMask(0);
        engine.setByteLimit(size_t(1) << 30);
        // Cleared before the releases, so that they are not reported to a listener belonging to a
        // test that is over.
        engine.setChangeListener(nullptr);
        // Releasing stops the jobs of these buffers, which lets the wait for idle end soon even
        // after a test with a slow decode.
        for (int b : used) engine.release(b);
        // What this test's pictures held is back in the budget before the next test begins.
        EXPECT_TRUE(engine.waitUntilIdle(10s));
        // This comes after the wait for idle, because a running job may still hold a picture; once
        // no job is left, what remains is the freeing thread's work.
        engine.pictureMemory().waitForReclaims();
        engine.pictureMemory().setLimit(oxim::PictureMemory::defaultLimit());
        engine.pictureMemory().setReclaimObserver(nullptr);
    }
    int buffer() {
        // Each number is kept so that TearDown() releases it even when an ASSERT has left the test
        // early.
        used.push_back(engine.uniqueBuffer());
        return used.back();
    }
    std::string bmp(const std::string& name, int w, int h) {
        const std::string path = dir.file(name);
        oxtest::writeFile(path, oxtest::makeBmp24(w, h));
        return path;
    }

    Engine& engine = Engine::instance();
    oxtest::TempDir dir;
    std::vector<int> used;
};

TEST_F(EngineTest, DecodesInTheBackgroundToTheFilesPixels) {
    // 37 pixels of 3 bytes are 111 bytes, which a BMP pads to 112, so a decoder that ignored the
    // padding would drift by a byte a row and miss the last pixel.
    const std::string path = bmp("a.bmp", 37, 21);
    const int b = buffer();
    ASSERT_TRUE(engine.define(b, path, 0));
    // The defined bit is set by define() itself, before it returns, whatever the workers are
    // doing.
    EXPECT_TRUE(engine.status(b) & oxim::kStatusDefined);
    ASSERT_EQ(engine.waitForStatus(b, kDone, 10s), 7u);
    const auto s = engine.snapshot(b);
    EXPECT_EQ(s.path, path);
    EXPECT_EQ(s.info.width, 37);
    EXPECT_EQ(s.info.height, 21);
    EXPECT_EQ(s.code, 0);
    ASSERT_TRUE(s.raster);
    // The pattern gives colour only, so the opaque alpha is added here. First and last pixel
    // together would show a picture that is upside down or shifted.
    EXPECT_EQ(s.raster->argbAt(0, 0), 0xFF000000u | oxtest::testPattern(0, 0));
    EXPECT_EQ(s.raster->argbAt(36, 20), 0xFF000000u | oxtest::testPattern(36, 20));
    // Rows are counted as a half-open range: 0 to 21 is all 21 rows.
    EXPECT_EQ(s.progress.rowBegin, 0);
    EXPECT_EQ(s.progress.rowEnd, 21);
}

TEST_F(EngineTest, StatusGoesThroughOpenedAndDecoding) {
    const std::string path = bmp("slow.bmp", 8, 200);
    // Without the throttle, 200 short rows could be finished between two looks at the status, and
    // the decoding state would never be seen.
    engine.setDecodeThrottle(2ms);
    const int b = buffer();
    engine.define(b, path, 0);
    std::set<uint32_t> seen;
    ASSERT_TRUE(oxtest::waitUntil([&] {
        // Read once, so that the value recorded is the very one that decides whether the loop
        // ends.
        const uint32_t s = engine.status(b);
        seen.insert(s);
        return (s & kDone) != 0;
    }));
    EXPECT_TRUE(seen.count(19u)) << "defined + opened + decoding";
    EXPECT_TRUE(seen.count(7u));
    // Polling may miss 1 (defined) and 3 (opened), so they are allowed but not demanded. 23 is not
    // allowed: the decoding bit (16) must go in the same step that sets the decoded bit (4).
    for (uint32_t s : seen) EXPECT_TRUE(s == 1 || s == 3 || s == 19 || s == 7) << s;
}

struct FailureCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // and underscores.
    const char* name;
    std::string content;  // written to the file; "<none>" writes nothing
    // Counted from 0, while messages count from 1: page 3 is reported as "page 4".
    int page;
    oxim::ErrorCode code;
    const char* text;  // a part of the message
};

class EngineFailure : public EngineTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(EngineFailure, SetsTheErrorBitWithCodeAndText) {
    const auto& c = GetParam();
    const std::string path = dir.file("f.img");
    // An empty content still makes a file, of zero bytes; that is NotSupported, whereas no file at
    // all is FileNotFound.
    if (c.content != "<none>") oxtest::writeFile(path, {c.content.begin(), c.content.end()});
    const int b = buffer();
    engine.define(b, path, c.page);
    const uint32_t s = engine.waitForStatus(b, kDone, 10s);
    EXPECT_TRUE(s & oxim::kStatusError);
    // A failure must end the decoding state as well, or the buffer would look busy for ever.
    EXPECT_FALSE(s & oxim::kStatusDecoding);
    const auto snap = engine.snapshot(b);
    EXPECT_EQ(snap.code, static_cast<int>(c.code));
    EXPECT_NE(snap.message.find(c.text), std::string::npos) << snap.message;
}

// Despite its name this is the whole 4 x 4 file, pixels included, so the page number is the only
// thing wrong in the cases that use it.
const std::string kBmpHeaderOnly = [] {
    auto bytes = oxtest::makeBmp24(4, 4);
    return std::string(bytes.begin(), bytes.end());
}();

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineFailure,
    ::testing::Values(FailureCase{"missing", "<none>", 0, oxim::ErrorCode::FileNotFound,
                                  "file not found"},
                      FailureCase{"empty", "", 0, oxim::ErrorCode::NotSupported, "empty"},
                      FailureCase{"text", "just some words, not a picture at all.........", 0,
                                  oxim::ErrorCode::NotSupported, "not a supported image file"},
                      FailureCase{"page_past_end", kBmpHeaderOnly, 3, oxim::ErrorCode::NoSuchPage,
                                  "page 4 does not exist"},
                      FailureCase{"negative_page", kBmpHeaderOnly, -1, oxim::ErrorCode::NoSuchPage,
                                  "does not exist"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, AFolderIsNotAnImage) {
    const int b = buffer();
    engine.define(b, dir.path().string(), 0);
    EXPECT_TRUE(engine.waitForStatus(b, kDone, 10s) & oxim::kStatusError);
    EXPECT_EQ(engine.snapshot(b).message, "a folder, not an image file");
}

// Opening a named pipe for reading would wait for a writer for ever; the engine must neither
// wait nor read anything but a regular file.
class NonRegularFileTest : public EngineTest {
  protected:
    void TearDown() override {
        // -1 means that the test made no socket.
        if (socketFd >= 0) ::close(socketFd);
        // The base class releases the buffers and waits for the workers while the unblockers still
        // exist; cleared any earlier, they could not free a worker caught in an open.
        EngineTest::TearDown();
        unblockers.clear();
    }
    std::string fifo(const std::string& name) {
        const std::string path = dir.file(name);
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        // Made as soon as the pipe exists and before its path reaches the engine, so there is no
        // moment at which an open could hang without help.
        unblockers.push_back(std::make_unique<oxtest::PipeUnblocker>(QString::fromStdString(path)));
        return path;
    }
    std::string socketFile(const std::string& name) {
        const std::string path = dir.file(name);
        // There is one descriptor to close, so a test may call this once; a second call would
        // overwrite the first socket.
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path is a short fixed array. Copying at most its size less one into a zeroed
        // structure keeps the terminating zero even if the path is cut.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        // It is the bind that makes the socket file; nobody has to listen on it for the test.
        EXPECT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return path;
    }
    // Should a worker wait in an open after all, the test fails instead of hanging.
    std::vector<std::unique_ptr<oxtest::PipeUnblocker>> unblockers;
    int socketFd = -1;
};

TEST_F(NonRegularFileTest, ArePlainlyRefusedAtOnce) {
    const struct {
        const char* name;
        std::string path;
        const char* message;
    } cases[] = {
        {"a named pipe named like an image", fifo("x.gif"), "not an image file: a named pipe"},
        {"a device", "/dev/zero", "not an image file: a device"},
        {"a socket", socketFile("s.jpg"), "not an image file: a socket"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both ways into a file are tried, since define() leaves the opening to a worker and
        // open() does it on the calling thread; the refusal must be the same.
        for (bool decode : {true, false}) {
            const int b = buffer();
            if (decode)
                engine.define(b, c.path, 0);
            else
                engine.open(b, c.path, 0);  // on this thread
            ASSERT_TRUE(engine.waitForStatus(b, kDone, 10s) & oxim::kStatusError);
            const auto s = engine.snapshot(b);
            EXPECT_EQ(s.code, static_cast<int>(oxim::ErrorCode::ReadFailed));
            EXPECT_EQ(s.message, c.message);
        }
    }
}

TEST_F(NonRegularFileTest, MorePipesThanWorkersLeaveDecodingFree) {
    // Taking at least 2 processors keeps the number meaningful on a small machine: 1 processor
    // gives 5 pipes, 8 give 17.
    const unsigned pipes = 2 * std::max(2u, oxim::usableProcessors()) + 1;
    for (unsigned i = 0; i < pipes; ++i)
        engine.define(buffer(), fifo("p" + std::to_string(i) + ".tif"), 0);
    // Defined behind all the pipes, so it is decoded in time only if they do not keep every
    // worker.
    const int picture = buffer();
    engine.define(picture, bmp("after.bmp", 6, 4), 0);
    EXPECT_EQ(engine.waitForStatus(picture, kDone, 10s), 7u);
    // buffer() appends to used, so the first entries are the pipes in order and the picture comes
    // after them.
    for (unsigned i = 0; i < pipes; ++i)
        EXPECT_TRUE(engine.waitForStatus(used[i], kDone, 10s) & oxim::kStatusError);
}

// At 8 x 8 pixels a block, 45 x 37 pixels are 6 x 5 = 30 blocks, while one row of blocks at the
// claimed width needs 8188. The data therefore runs out within the first row of blocks, and the
// bound of 16 rows at the end leaves little room beyond it.
TEST_F(EngineTest, AHeaderClaimingAHugePictureOverTinyDataWritesNoRowItDoesNotHave) {
    // 45 x 37 pixels of data under a header claiming 65500 x 65500 (4 GiB of grey).
    const int b = buffer();
    engine.define(b, oxtest::fixture("jpeg/claims_65500x65500.jpg"), 0);
    ASSERT_TRUE(engine.waitForStatus(b, kDone, 60s) & oxim::kStatusError);
    const auto s = engine.snapshot(b);
    EXPECT_EQ(s.info.width, 65500);
    EXPECT_NE(s.message.find("65500"), std::string::npos) << s.message;
    // Rows past the data would be filler written over gigabytes of untouched pages.
    EXPECT_LE(s.progress.rowEnd, 16) << s.message;
}

TEST_F(EngineTest, PicturesPastWhatIsLeftOfTheirMemoryFailWithTheirSizeAndOthersKeepTheirs) {
    // Each 400 x 400 RGB picture takes 480,000 bytes: two fit in 1,000,000, a third does not.
    engine.pictureMemory().setLimit(1000000);
    const int first = buffer(), second = buffer(), third = buffer();
    // One file for both: writing it again would cut it short under the first decode.
    const std::string kept = bmp("k.bmp", 400, 400);
    for (int b : {first, second}) engine.define(b, kept, 0);
    // Both must be complete before the third is defined, or the third might take its memory first
    // and another be refused.
    for (int b : {first, second}) ASSERT_EQ(engine.waitForStatus(b, kDone, 10s), 7u);

    engine.define(third, bmp("t.bmp", 400, 400), 0);
    ASSERT_TRUE(engine.waitForStatus(third, kDone, 10s) & oxim::kStatusError);
    const auto refused = engine.snapshot(third);
    EXPECT_EQ(refused.code, static_cast<int>(oxim::ErrorCode::TooLarge));
    // The numbers are rounded KiB: 480,000 bytes are 468.75, the 1,000,000 - 960,000 = 40,000
    // bytes left are 39.06, and the limit is 976.6.
    EXPECT_EQ(refused.message,
              "image too large: 400 x 400 needs 469 KiB, more than the 39 KiB left of the 977 KiB "
              "for pictures");
    for (int b : {first, second}) {
        EXPECT_EQ(engine.status(b), 7u);
        EXPECT_TRUE(engine.snapshot(b).raster);
    }

    // A released picture gives its memory back.
    engine.release(first);
    // The file can be written again here because the third buffer's first decode has already ended
    // with its error.
    engine.define(third, bmp("t.bmp", 400, 400), 0);
    EXPECT_EQ(engine.waitForStatus(third, kDone, 10s), 7u);
}

// Freeing the pixels of a picture of gigabytes takes the system a noticeable time, which the
// thread that lets it go (the user-interface thread, releasing a buffer) must not spend.
TEST_F(EngineTest, RedefiningOrReleasingFreesTheOldPixelsOnAnotherThread) {
    std::mutex mutex;
    std::condition_variable freed;
    // Filled on the freeing thread and read on this one, so each access while the observer is set
    // holds the mutex.
    std::vector<std::pair<size_t, std::thread::id>> frees;
    // The freeing thread may still be reporting a block when the test ends: it must be done, and
    // told nothing more, before the observer's locals go.
    struct StopObserving {
        oxim::PictureMemory& memory;
        // Locals are destroyed in reverse order, so standing after the mutex, the condition and
        // the list this runs before they go, also when an ASSERT returns early. The observer is
        // taken away first, then a report under way is waited for.
        ~StopObserving() {
            memory.setReclaimObserver(nullptr);
            memory.waitForReclaims();
        }
    } stopObserving{engine.pictureMemory()};
    engine.pictureMemory().setReclaimObserver([&](size_t bytes) {
        std::lock_guard lock(mutex);
        frees.emplace_back(bytes, std::this_thread::get_id());
        freed.notify_all();
    });
    const std::string large = bmp("large.bmp", 700, 700);  // 1.4 MiB of pixels
    // 700 rows of 700 x 3 = 2100 bytes, 1,470,000 in all.
    const size_t pixels = 700 * 2100;
    for (bool release : {true, false}) {
        SCOPED_TRACE(release ? "released" : "defined again");
        const int b = buffer();
        engine.define(b, large, 0);
        ASSERT_EQ(engine.waitForStatus(b, kDone, 10s), 7u);
        {
            std::lock_guard lock(mutex);
            // Forgets blocks freed before this point, so that the front entry below belongs to the
            // release or the new define.
            frees.clear();
        }
        if (release)
            engine.release(b);
        else
            engine.define(b, bmp("small.bmp", 3, 3), 0);
        std::unique_lock lock(mutex);
        // The condition looks at the list and not at the signal alone, so a block freed before the
        // wait begins counts too.
        ASSERT_TRUE(freed.wait_for(lock, 10s, [&] { return !frees.empty(); }));
        EXPECT_EQ(frees.front().first, pixels);
        EXPECT_NE(frees.front().second, std::this_thread::get_id());
    }
}

// With a view that shows the picture small, a JPEG decodes a reduced picture beside the full
// one: the reduced one comes first, the full one has begun by then rather than after it, and
// the reduced one goes once the full one is complete.
TEST_F(EngineTest, AReducedPictureComesFirstBesideTheFullDecodeAndGoesWhenItIsDone) {
    struct Seen {
        bool preview = false;
        bool fullBegunByThen = false;
        bool decodedBeforePreview = false;
    };
    std::mutex mutex;
    Seen seen;
    const int b = buffer();
    engine.setChangeListener([&](int changed) {
        if (changed != b) return;
        // Taken before the mutex is locked, so that the engine is not called with this test's lock
        // held.
        const auto s = engine.snapshot(b);
        std::lock_guard lock(mutex);
        if ((s.status & oxim::kStatusDecoded) && !seen.preview) seen.decodedBeforePreview = true;
        if (s.preview && !seen.preview) {
            seen.preview = true;
            // Looked at only for the first snapshot with a preview; a raster beside it means that
            // the full decode already has its picture.
            seen.fullBegunByThen = s.raster != nullptr;
        }
    });
    // 301 x 203 in a view of 100 x 100 is shown at about a third of its size, so a reduced picture
    // is enough for it.
    engine.setDisplayHint(b, {100, 100, 0, 0});
    // Slows the decoding so that the full picture cannot be complete before the reduced one has
    // been seen.
    engine.setDecodeThrottle(3ms);
    engine.define(b, oxtest::fixture("jpeg/big_301x203.jpg"), 0);
    ASSERT_EQ(engine.waitForStatus(b, kDone, 20s), 7u);
    // The listener refers to locals of this test and must be gone before they are; the lock then
    // gives this thread a settled view of what it recorded.
    engine.setChangeListener(nullptr);
    std::lock_guard lock(mutex);
    EXPECT_TRUE(seen.preview);
    EXPECT_FALSE(seen.decodedBeforePreview);
    EXPECT_TRUE(seen.fullBegunByThen);
    const auto done = engine.snapshot(b);
    EXPECT_FALSE(done.preview) << "the reduced picture stays after the full one is complete";
    EXPECT_EQ(done.raster->width(), 301);
}

TEST_F(EngineTest, ImagesOverTheByteLimitAreRefusedWithTheirSize) {
    const std::string path = bmp("big.bmp", 300, 200);
    engine.setByteLimit(10000);
    const int b = buffer();
    engine.define(b, path, 0);
    EXPECT_TRUE(engine.waitForStatus(b, kDone, 10s) & oxim::kStatusError);
    const auto s = engine.snapshot(b);
    EXPECT_EQ(s.code, static_cast<int>(oxim::ErrorCode::TooLarge));
    // 300 x 200 x 3 = 180,000 bytes, which is 175.8 KiB, against a limit of 10,000 bytes.
    EXPECT_EQ(s.message, "image too large: 300 x 200 needs 176 KiB");
    EXPECT_TRUE(s.status & oxim::kStatusOpened) << "the header was read before the refusal";
}

TEST_F(EngineTest, RedefiningCancelsTheRunningDecode) {
    const std::string slow = bmp("slow.bmp", 8, 2000);
    const std::string quick = bmp("quick.bmp", 5, 3);
    engine.setDecodeThrottle(1ms);
    const int b = buffer();
    engine.define(b, slow, 0);
    // Waits until the slow job has read its header, so that the new define meets a job under way
    // and not one still in the queue.
    engine.waitForStatus(b, oxim::kStatusOpened, 10s);
    engine.setDecodeThrottle(0us);
    engine.define(b, quick, 0);
    ASSERT_EQ(engine.waitForStatus(b, kDone, 10s), 7u);
    // The cancelled job must not write over the new definition afterwards.
    ASSERT_TRUE(engine.waitUntilIdle(10s));
    // Only now is the old job certain to have ended, so a late write of its 2000 rows would show
    // in this snapshot.
    const auto s = engine.snapshot(b);
    EXPECT_EQ(s.path, quick);
    EXPECT_EQ(s.info.height, 3);
    EXPECT_EQ(s.raster->height(), 3);
    EXPECT_EQ(s.status, 7u);
}

TEST_F(EngineTest, ReleasingEmptiesTheBufferAndStopsItsJob) {
    const std::string slow = bmp("slow.bmp", 8, 2000);
    engine.setDecodeThrottle(1ms);
    const int b = buffer();
    engine.define(b, slow, 0);
    engine.waitForStatus(b, oxim::kStatusOpened, 10s);
    engine.define(b, "", 0);
    // Read before the job is waited for: the buffer is empty at once, while the job notices only
    // later that it is no longer wanted.
    EXPECT_EQ(engine.status(b), 0u);
    ASSERT_TRUE(engine.waitUntilIdle(10s)) << "the released job stops at its next row";
    const auto s = engine.snapshot(b);
    EXPECT_EQ(s.status, 0u);
    EXPECT_FALSE(s.raster);
    EXPECT_EQ(s.path, "");
}

TEST_F(EngineTest, UniqueBuffersAreDistinctAndNeverTheSmallNumbers) {
    std::set<int> seen;
    for (int i = 0; i < 500; ++i) {
        // These numbers are not kept for release, because nothing is ever defined in them.
        const int b = engine.uniqueBuffer();
        EXPECT_GE(b, 8);
        EXPECT_TRUE(seen.insert(b).second) << b;
    }
}

TEST_F(EngineTest, ABufferDefinedByNumberIsNotHandedOutAgain) {
    // The number a plain counter would give next. If 20 was handed out, 21 is taken by hand here,
    // and the next call must pass over it.
    const int next = engine.uniqueBuffer() + 1;
    engine.define(next, bmp("n.bmp", 2, 2), 0);
    // The number did not come from buffer(), so it has to be added by hand to be released.
    used.push_back(next);
    EXPECT_NE(engine.uniqueBuffer(), next);
}

TEST_F(EngineTest, ManyBuffersDecodeAtOnce) {
    std::vector<int> buffers;
    for (int i = 0; i < 12; ++i) {
        buffers.push_back(buffer());
        // Widths run from 40 to 51, so a result that landed in the wrong buffer would be noticed.
        engine.define(buffers.back(), bmp("p" + std::to_string(i) + ".bmp", 40 + i, 30), 0);
    }
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(engine.waitForStatus(buffers[i], kDone, 20s), 7u);
        EXPECT_EQ(engine.snapshot(buffers[i]).info.width, 40 + i);
    }
}

TEST_F(EngineTest, OpenReadsTheHeaderBeforeItReturnsAndDoesNotDecode) {
    const std::string path = bmp("o.bmp", 12, 9);
    const int b = buffer();
    ASSERT_TRUE(engine.open(b, path, 0));
    const auto s = engine.snapshot(b);
    EXPECT_EQ(s.status, 3u);
    EXPECT_EQ(s.info.width, 12);
    EXPECT_EQ(s.info.pages, 1);
    // A decode queued by mistake would be finished after this wait and would have turned the 3
    // into 7.
    ASSERT_TRUE(engine.waitUntilIdle(10s));
    EXPECT_EQ(engine.status(b), 3u) << "no decode was queued behind the open";
}

TEST_F(EngineTest, OpenOnTheBufferBeingDecodedKeepsTheDecode) {
    const std::string path = bmp("k.bmp", 8, 400);
    engine.setDecodeThrottle(1ms);
    const int b = buffer();
    engine.define(b, path, 0);
    // Same path and page as the decode under way, so the header is made available without starting
    // anew.
    engine.open(b, path, 0);
    EXPECT_TRUE(engine.status(b) & oxim::kStatusOpened);
    EXPECT_EQ(engine.snapshot(b).info.height, 400);
    engine.setDecodeThrottle(0us);
    // open() alone would stop at 3, so reaching 7 shows that the first decode went on to its end.
    EXPECT_EQ(engine.waitForStatus(b, kDone, 10s), 7u);
}

// The pause is timed by a clock that moves only when the test moves it.
class SuspensionTest : public EngineTest {
  protected:
    void SetUp() override { engine.setSuspendClock(clock); }
    void TearDown() override {
        // A worker napping on this clock would not wake by itself, as real time does not move it.
        // It is let go first, or the wait for idle in the base class would run out.
        clock->release();
        engine.setSuspendClock(nullptr);
        EngineTest::TearDown();
    }
    int rowsDone(int b) {
        const auto p = engine.snapshot(b).progress;
        return p.rowEnd - p.rowBegin;
    }
    // Shared with the engine, so that a worker can still be using the clock while the test lets go
    // of it.
    std::shared_ptr<oxtest::FakeClock> clock = std::make_shared<oxtest::FakeClock>();
};

TEST_F(SuspensionTest, InputOfAMaskedKindHoldsDecodingUntilThePauseHasPassed) {
    engine.setSuspendMask(oxim::kInputMouseMoves);
    // Noted before the define, so that the pause is already running when a worker takes up the
    // job.
    engine.noteInput(oxim::kInputMouseMoves);
    const int b = buffer();
    engine.define(b, bmp("s.bmp", 8, 300), 0);
    ASSERT_TRUE(clock->waitForNaps(1)) << "the worker waits out the pause before its first rows";
    // 19 includes the decoding bit: the job has opened the file and counts as decoding while it
    // waits, with no row done.
    EXPECT_EQ(engine.status(b), 19u);
    EXPECT_EQ(rowsDone(b), 0);

    // Half the pause later, and after input of a kind not in the mask, it still waits.
    clock->advance(Engine::kSuspendPause / 2);
    engine.noteInput(oxim::kInputKeys);
    // The second nap shows that the worker woke, found the pause not yet over and lay down again;
    // without this wait the checks below might look too early.
    ASSERT_TRUE(clock->waitForNaps(2));
    EXPECT_EQ(engine.status(b), 19u);
    EXPECT_EQ(rowsDone(b), 0);

    // Once the mouse move is a pause ago, the decode goes to its end without waiting again:
    // the keys, half a pause younger, count for nothing.
    clock->advance(Engine::kSuspendPause * 6 / 10);
    // The mouse move is now 0.5 + 0.6 = 1.1 pauses old and the keys 0.6, so a worker that counted
    // the keys would nap a third time.
    EXPECT_EQ(engine.waitForStatus(b, kDone, 10s), 7u);
    EXPECT_EQ(clock->naps(), 2);
}

TEST_F(EngineTest, UsersCountedAndTheLastOneReleasesEverything) {
    const int b = buffer();
    engine.addUser();
    engine.addUser();
    engine.define(b, bmp("u.bmp", 3, 3), 0);
    engine.waitForStatus(b, kDone, 10s);
    engine.removeUser();
    // One user is left, so the picture must still be there; only the count reaching zero empties
    // the buffers.
    EXPECT_EQ(engine.status(b), 7u);
    engine.removeUser();
    EXPECT_EQ(engine.status(b), 0u);
}

TEST_F(EngineTest, AspectCanBeSetOnceOpened) {
    const int b = buffer();
    // Nothing is defined in the buffer yet, so there is no header whose aspect could be changed.
    EXPECT_FALSE(engine.setAspect(b, 2, 1));
    engine.open(b, bmp("r.bmp", 3, 3), 0);
    EXPECT_TRUE(engine.setAspect(b, 200, 100));
    EXPECT_EQ(engine.snapshot(b).info.aspectX, 200);
    // A zero side gives no ratio and is refused, although the buffer is open.
    EXPECT_FALSE(engine.setAspect(b, 0, 100));
}

TEST_F(EngineTest, ListenerHearsOfChanges) {
    // Atomic because the listener may be called from this thread and from the workers.
    std::atomic<int> calls{0};
    const int b = buffer();
    engine.setChangeListener([&](int changed) {
        if (changed == b) ++calls;
    });
    engine.define(b, bmp("l.bmp", 4, 4), 0);
    engine.waitForStatus(b, kDone, 10s);
    engine.setChangeListener(nullptr);
    // A lower bound only, as progress during the decode may be reported as well.
    EXPECT_GE(calls.load(), 3) << "defined, opened, decoded";
}

class DownloadTest : public EngineTest {
  protected:
    // A member of the fixture, so it outlives TearDown(), in which the engine ends the downloads
    // that still talk to it.
    oxtest::HttpServer server;
};

TEST_F(DownloadTest, AWebAddressIsDownloadedAndDecoded) {
    const auto bytes = oxtest::makeBmp24(9, 7);
    server.serve("/pics/a.bmp", {200, std::string(bytes.begin(), bytes.end()), "", 0});
    const int b = buffer();
    // Any letter case in the scheme.
    std::string url = server.url("/pics/a.bmp");
    // Replaces just the four letters of the scheme; the rest of the address stays as the server
    // gave it.
    url.replace(0, 4, "hTTp");
    engine.define(b, url, 0);
    ASSERT_EQ(engine.waitForStatus(b, kDone, 20s), 7u) << engine.snapshot(b).message;
    EXPECT_EQ(engine.snapshot(b).info.width, 9);
    // The snapshot keeps the address exactly as it was given, odd letter case included, and not
    // the place where the download was stored.
    EXPECT_EQ(engine.snapshot(b).path, url);
    // Reading the header and decoding the pixels must share one download.
    EXPECT_EQ(server.requests(), 1);
}

TEST_F(DownloadTest, FailuresNameTheirReason) {
    const auto bytes = oxtest::makeBmp24(64, 64);
    // 64 x 64 x 3 = 12,288 bytes of pixels alone, well past the 1000 allowed below.
    server.serve("/big.bmp", {200, std::string(bytes.begin(), bytes.end()), "", 0});
    // The answer is held back for 3000 ms, longer than the timeout of 1 s.
    server.serve("/slow.bmp", {200, "x", "", 3000});
    server.serve("/to-file", {302, "", "file:///etc/passwd", 0});
    oxim::DownloadLimits limits;
    limits.maxBytes = 1000;
    limits.timeout = 1s;
    engine.setDownloadLimits(limits);
    struct Case {
        std::string path;
        const char* text;
    } cases[] = {
        {"/missing.bmp", "download failed: the server answered HTTP 404"},
        {"/big.bmp", "download failed: larger than"},
        {"/slow.bmp", "download failed: no complete answer within 1 seconds"},
        {"/to-file", "download failed: "},
    };
    // The redirect has to stay the last case, since the check after the loop looks at the buffer
    // used last.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const int b = buffer();
        engine.define(b, server.url(c.path), 0);
        EXPECT_TRUE(engine.waitForStatus(b, kDone, 20s) & oxim::kStatusError);
        const auto s = engine.snapshot(b);
        EXPECT_EQ(s.code, static_cast<int>(oxim::ErrorCode::DownloadFailed));
        // Searching backwards from position 0 can match only at the start, so the message must
        // begin with the text but may go on.
        EXPECT_EQ(s.message.rfind(c.text, 0), 0u) << s.message;
    }
    // TearDown() does not reset these limits. The loop uses EXPECT and not ASSERT, so this line is
    // reached even when a case fails.
    engine.setDownloadLimits({});
    // The redirect to a local file was not followed to any content.
    EXPECT_EQ(engine.snapshot(used.back()).info.width, 0);
}

TEST_F(DownloadTest, ReleasingStopsADownload) {
    server.serve("/hang.bmp", {200, "x", "", 5000});
    const int b = buffer();
    engine.define(b, server.url("/hang.bmp"), 0);
    // Releasing earlier might only take a job out of the queue; the request at the server proves
    // that the download is under way.
    ASSERT_TRUE(oxtest::waitUntil([&] { return server.requests() == 1; })) << "it has begun";
    engine.release(b);
    EXPECT_EQ(engine.status(b), 0u);
    // The worker is free again long before the server would answer, five seconds on.
    EXPECT_TRUE(engine.waitUntilIdle(3s));
}

}  // namespace

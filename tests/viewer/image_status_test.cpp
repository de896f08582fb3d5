// The image status tracker against real image view controls and the real engine: status words
// as a buffer goes through its stages, dimensions and page, error texts, file size and date,
// zoom texts, and the reset.
#include "viewer/image_status.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <memory>

#include "imaging/control/orvexv.h"
#include "imaging/core/engine.h"
#include "imaging/im_api.h"
#include "support/codec_harness.h"
#include "support/http_server.h"
#include "support/test_images.h"

namespace {

using namespace std::chrono_literals;
using oxviewer::ComposeErrorText;
using oxviewer::PollStatus;
using oxviewer::ResetStatus;
using oxviewer::TImageStatus;

constexpr uint32_t kDone = oxim::kStatusDecoded | oxim::kStatusError;

class ImageStatusTest : public ::testing::Test {
  protected:
    void SetUp() override { IM_Init(0); }
    void TearDown() override {
        oxim::Engine::instance().setDecodeThrottle(0us);
        IM_DeInit();
    }
    QString bmp(const std::string& name, int width, int height) {
        const std::string path = dir.file(name);
        oxtest::writeFile(path, oxtest::makeBmp24(width, height));
        return QString::fromStdString(path);
    }
    // A realized control showing `name` (nothing when empty), watched by `tracker`.
    std::unique_ptr<TOrvexV> watch(const QString& name) {
        auto control = std::make_unique<TOrvexV>();
        control->show();
        if (!name.isEmpty()) control->setFilename(name);
        ResetStatus(tracker, control.get());
        return control;
    }
    static uint32_t waitDone(const TOrvexV& control) {
        return oxim::Engine::instance().waitForStatus(control.Buffer(), kDone, 10s);
    }
    oxtest::TempDir dir;
    TImageStatus tracker;
};

TEST_F(ImageStatusTest, ADecodedFileFillsEveryText) {
    const QString path = bmp("photo.bmp", 30, 20);
    auto control = watch(path);
    ASSERT_EQ(waitDone(*control), 7u);

    EXPECT_TRUE(PollStatus(tracker));
    EXPECT_EQ(tracker.FileName, path);
    EXPECT_EQ(tracker.SizeText, QString::number(QFileInfo(path).size()));
    EXPECT_FALSE(tracker.DateText.isEmpty());
    EXPECT_TRUE(tracker.FileInfoKnown);
    EXPECT_EQ(tracker.StatusWord, "Decoded");
    EXPECT_EQ(tracker.LastStatus, 7);
    EXPECT_TRUE(tracker.Finished);
    EXPECT_TRUE(tracker.DimensionsKnown);
    EXPECT_EQ(tracker.DimensionsText, "30x20");
    EXPECT_EQ(tracker.ColorsText, QString::number(IM_Colors(control->Buffer())));
    EXPECT_EQ(tracker.PageText, "1 of 1");
    EXPECT_EQ(tracker.ZoomText, "Shrink to Fit");
    EXPECT_TRUE(tracker.ErrorText.isEmpty());

    EXPECT_FALSE(PollStatus(tracker)) << "nothing changed since the last poll";
}

TEST_F(ImageStatusTest, ThePageTextCountsFromOne) {
    auto control = std::make_unique<TOrvexV>();
    control->show();
    control->setPageNo(1);
    control->setFilename(QString::fromStdString(oxtest::fixture("dcx/im_three_pages.dcx")));
    ResetStatus(tracker, control.get());
    ASSERT_EQ(waitDone(*control), 7u);
    PollStatus(tracker);
    EXPECT_EQ(tracker.PageText, "2 of 3");
    EXPECT_EQ(tracker.DimensionsText, "33x20");
}

// Status 1: a web address whose server has not answered yet is defined but not opened.
TEST_F(ImageStatusTest, AWebAddressIsOpeningUntilItsDataComesAndHasNoFileDetails) {
    oxtest::HttpServer server;
    std::string body;
    for (uint8_t byte : oxtest::makeBmp24(12, 8)) body.push_back(static_cast<char>(byte));
    server.serve("/slow.bmp", {200, body, "", 1500});
    auto control = watch(QString::fromStdString(server.url("/slow.bmp")));
    ASSERT_EQ(IM_BufStatus(control->Buffer()), 1);

    EXPECT_TRUE(PollStatus(tracker));
    EXPECT_EQ(tracker.StatusWord, "Opening");
    EXPECT_FALSE(tracker.DimensionsKnown);
    EXPECT_FALSE(tracker.Finished);
    EXPECT_FALSE(PollStatus(tracker)) << "the same status is no change";

    ASSERT_EQ(waitDone(*control), 7u);
    EXPECT_TRUE(PollStatus(tracker));
    EXPECT_EQ(tracker.StatusWord, "Decoded");
    EXPECT_EQ(tracker.DimensionsText, "12x8");
    EXPECT_TRUE(tracker.SizeText.isEmpty());
    EXPECT_TRUE(tracker.DateText.isEmpty());
    EXPECT_FALSE(tracker.FileInfoKnown);
}

// Status 3: opened without decoding; then status 0, a value with no word of its own.
TEST_F(ImageStatusTest, AnOpenedBufferIsOpenedAndOtherValuesKeepTheWord) {
    const QString path = bmp("open.bmp", 9, 5);
    auto control = watch(QString());
    IM_OpenEx(control->Buffer(), path.toUtf8().constData(), 0, 0, 0);
    ASSERT_EQ(IM_BufStatus(control->Buffer()), 3);

    EXPECT_TRUE(PollStatus(tracker));
    EXPECT_EQ(tracker.StatusWord, "Opened");
    EXPECT_EQ(tracker.DimensionsText, "9x5");
    EXPECT_EQ(tracker.PageText, "1 of 1");
    EXPECT_FALSE(tracker.Finished);

    IM_DefineImage(control->Buffer(), "");
    ASSERT_EQ(IM_BufStatus(control->Buffer()), 0);
    EXPECT_TRUE(PollStatus(tracker));
    EXPECT_EQ(tracker.LastStatus, 0);
    EXPECT_EQ(tracker.StatusWord, "Opened");
    EXPECT_EQ(tracker.DimensionsText, "9x5") << "filled once, not again";
    EXPECT_FALSE(tracker.Finished);
}

// Status 19: opened and decoding, held there by a slow decode.
TEST_F(ImageStatusTest, ADecodeInProgressIsDecodingThenDecoded) {
    const QString path = bmp("tall.bmp", 8, 2000);
    oxim::Engine::instance().setDecodeThrottle(2ms);
    auto control = watch(path);
    oxim::Engine::instance().waitForStatus(control->Buffer(), oxim::kStatusDecoding, 10s);
    ASSERT_EQ(IM_BufStatus(control->Buffer()), 19);

    EXPECT_TRUE(PollStatus(tracker));
    EXPECT_EQ(tracker.StatusWord, "Decoding");
    EXPECT_EQ(tracker.DimensionsText, "8x2000");
    EXPECT_FALSE(tracker.Finished);

    oxim::Engine::instance().setDecodeThrottle(0us);
    ASSERT_EQ(waitDone(*control), 7u);
    EXPECT_TRUE(PollStatus(tracker));
    EXPECT_EQ(tracker.StatusWord, "Decoded");
    EXPECT_TRUE(tracker.Finished);
}

TEST_F(ImageStatusTest, ABufferInErrorReportsAChangeAtEveryPoll) {
    const std::string path = dir.file("words.bmp");
    oxtest::writeFile(path, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    auto control = watch(QString::fromStdString(path));
    ASSERT_EQ(waitDone(*control) & oxim::kStatusError, oxim::kStatusError);

    for (int poll = 0; poll < 3; ++poll) {
        EXPECT_TRUE(PollStatus(tracker)) << "poll " << poll;
        EXPECT_EQ(tracker.ErrorText, "Error(3) - not a supported image file");
        EXPECT_TRUE(tracker.LastStatus & oxim::kStatusError);
        EXPECT_TRUE(tracker.Finished);
    }
    EXPECT_TRUE(tracker.StatusWord.isEmpty());
    EXPECT_FALSE(tracker.DimensionsKnown);
    EXPECT_EQ(tracker.SizeText, "12") << "the file is there even if it is no image";
}

TEST_F(ImageStatusTest, AFileNotFoundIsLookedUpAgainAtEveryPoll) {
    const QString path = QString::fromStdString(dir.file("later.bmp"));
    auto control = watch(path);
    ASSERT_EQ(waitDone(*control) & oxim::kStatusError, oxim::kStatusError);

    EXPECT_TRUE(PollStatus(tracker));
    EXPECT_TRUE(tracker.SizeText.isEmpty());
    EXPECT_TRUE(tracker.DateText.isEmpty());
    EXPECT_FALSE(tracker.FileInfoKnown);
    EXPECT_TRUE(tracker.ErrorText.startsWith("Error(1) - ")) << tracker.ErrorText.toStdString();
    EXPECT_GT(tracker.ErrorText.size(), QString("Error(1) - ").size());

    bmp("later.bmp", 4, 4);
    PollStatus(tracker);
    EXPECT_TRUE(tracker.FileInfoKnown);
    EXPECT_EQ(tracker.SizeText, QString::number(QFileInfo(path).size()));
    EXPECT_FALSE(tracker.DateText.isEmpty());
}

TEST(ImageStatusErrorText, SaysTheCodeAndTheEngineTextOrTheFallback) {
    struct Case {
        int code;
        const char* libraryText;
        const char* expected;
    };
    const Case cases[] = {
        {3, "not a supported image file", "Error(3) - not a supported image file"},
        {4, "truncated at row 812 of 2200", "Error(4) - truncated at row 812 of 2200"},
        {0, "", "Error(0) - DOS/Windows Error"},
        {-12, "", "Error(-12) - DOS/Windows Error"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComposeErrorText(c.code, QString::fromUtf8(c.libraryText)), c.expected) << c.code;
}

TEST_F(ImageStatusTest, TheDateIsMonthDayYearAndTheShortTime) {
    const QString path = bmp("dated.bmp", 4, 4);
    const QDateTime stamp(QDate(2021, 3, 7), QTime(14, 5));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    auto control = watch(path);
    PollStatus(tracker);

    const QLocale locale = QLocale::system();
    const QString time = locale.toString(QTime(14, 5), locale.timeFormat(QLocale::ShortFormat));
    EXPECT_EQ(tracker.DateText, locale.monthName(3, QLocale::LongFormat) + " 7, 2021  " + time);
    EXPECT_EQ(oxviewer::FormatFileDate(QDateTime(QDate(1999, 12, 31), QTime(9, 30))),
              locale.monthName(12, QLocale::LongFormat) + " 31, 1999  " +
                  locale.toString(QTime(9, 30), locale.timeFormat(QLocale::ShortFormat)));
}

TEST_F(ImageStatusTest, TheZoomTextNamesTheFitOrThePercentage) {
    auto control = watch(bmp("zoom.bmp", 6, 6));
    waitDone(*control);
    PollStatus(tracker);
    const std::pair<int, const char*> cases[] = {
        {150, "150%"},         {-3, "Fit to Sides"}, {-1, "Grow to Fit"}, {-2, "Stretch to Fit"},
        {-4, "Fit to Height"}, {0, "Shrink to Fit"}, {5000, "5000%"},     {1, "1%"},
    };
    for (const auto& [scale, text] : cases) {
        control->setScale(scale);
        EXPECT_FALSE(PollStatus(tracker)) << "a zoom change alone is no change: " << scale;
        EXPECT_EQ(tracker.LastScale, scale);
        EXPECT_EQ(tracker.ZoomText, text);
    }
}

TEST_F(ImageStatusTest, AResetEmptiesEveryTextUntilTheNextPoll) {
    auto first = watch(bmp("first.bmp", 5, 5));
    waitDone(*first);
    PollStatus(tracker);
    ASSERT_TRUE(tracker.Finished);

    const QString secondPath = bmp("second.bmp", 7, 3);
    TOrvexV second;
    second.show();
    second.setFilename(secondPath);
    ResetStatus(tracker, &second);
    EXPECT_EQ(tracker.Control, &second);
    for (const QString* text : {&tracker.ZoomText, &tracker.SizeText, &tracker.ColorsText,
                                &tracker.PageText, &tracker.DateText, &tracker.DimensionsText,
                                &tracker.StatusWord, &tracker.ErrorText, &tracker.FileName})
        EXPECT_TRUE(text->isEmpty()) << text->toStdString();
    EXPECT_FALSE(tracker.FileInfoKnown);
    EXPECT_FALSE(tracker.DimensionsKnown);
    EXPECT_FALSE(tracker.Finished);
    EXPECT_EQ(tracker.LastStatus, -1);

    waitDone(second);
    EXPECT_TRUE(PollStatus(tracker));
    EXPECT_EQ(tracker.FileName, secondPath);
    EXPECT_EQ(tracker.DimensionsText, "7x3");
}

}  // namespace

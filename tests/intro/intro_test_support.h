// What the intro and about box tests share: the engine held as the frame holds it, the flags
// as at program start, the display style the frame starts with, and a comparison of what a
// control shows with the product image.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <cstdlib>

#include "im_api.h"
#include "intro/intro_flags.h"
#include "prefs/display_style.h"

// The program's resources sit in a static library; nothing in these tests refers to them by
// name, so the linker would leave them out without this. (At global scope, where the
// resource's initializer is declared.)
inline void registerProgramResources() {
    Q_INIT_RESOURCE(oxview);
}

namespace introtest {

class IntroFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        registerProgramResources();
        IM_Init(0);
    }
    void TearDown() override { IM_DeInit(); }

    oxintro::IntroFlags flags;
    oxprefs::DisplayStyle style = oxprefs::CreateDisplayStyle();
};

// The product image as the program carries it.
inline QImage productImage() {
    return QImage(":/images/1024/1024").convertToFormat(QImage::Format_RGB32);
}

// The mean difference per colour channel between what `control` shows and `expected`
// (0 the same, 255 opposite).
inline double meanDifference(QWidget* control, const QImage& expected) {
    const QImage shown = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (expected.isNull() || shown.size() != expected.size()) return 255;
    double sum = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
            sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                   std::abs(qBlue(a) - qBlue(b));
        }
    return sum / (3.0 * shown.width() * shown.height());
}

}  // namespace introtest

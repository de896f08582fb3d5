#include "screen_depth.h"

#include <QGuiApplication>
#include <QScreen>
#include <atomic>

namespace oxplatform {

namespace {
std::atomic<int> overrideDepth{0};
}

int screenDepth() {
    if (const int bits = overrideDepth.load()) return bits;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->depth() : 24;
}

void setScreenDepthForTesting(int bits) {
    overrideDepth.store(bits);
}

}  // namespace oxplatform

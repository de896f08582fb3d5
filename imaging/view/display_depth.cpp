/*
 * Keeps one replaceable depth function and asks it on every call; with none set the primary screen
 * answers, or 24 when there is no screen.
 */
#include "display_depth.h"

#include <QGuiApplication>
#include <QScreen>

namespace oxim {

namespace {

std::function<int()>& provider() {
    static std::function<int()> installed;
    return installed;
}

}  // namespace

void setDisplayDepthProvider(std::function<int()> depth) {
    provider() = std::move(depth);
}

int displayDepth() {
    if (const auto& depth = provider()) return depth();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->depth() : 24;
}

}  // namespace oxim

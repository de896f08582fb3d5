// A view as a window shows it, for the benchmarks that measure views: a widget of a screen's
// size (offscreen), shrunk to fit and anti-aliased, on a buffer of its own, painted into a
// picture as a screen update would.
#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "im_api.h"

namespace oxbench {

struct ScreenView {
    static constexpr int kAntiAlias = 1024;

    ScreenView(int width, int height) : screen(width, height, QImage::Format_ARGB32_Premultiplied) {
        widget.resize(width, height);
        buffer = IM_GetUniqueBuf();
        IM_DefineView(&widget, &widget, buffer, 0, 0, 0, 0, 0);
        IM_SetViewOptions(&widget, kAntiAlias);
        IM_SetViewScale(&widget, 0);
        widget.show();
        QCoreApplication::processEvents();
    }
    ~ScreenView() { IM_DefineImage(buffer, ""); }
    ScreenView(const ScreenView&) = delete;
    ScreenView& operator=(const ScreenView&) = delete;

    // Paints the whole view into `screen`.
    void paint() {
        QPainter painter(&screen);
        IM_Paint(&widget, &painter, screen.rect());
    }

    QWidget widget;
    int buffer = -1;
    QImage screen;
};

}  // namespace oxbench

#include "raster_image.h"

namespace oxim {

namespace {

QImage::Format qtFormat(PixelFormat format) {
    switch (format) {
        case PixelFormat::Bilevel:
            return QImage::Format_Mono;
        case PixelFormat::Indexed8:
            return QImage::Format_Indexed8;
        case PixelFormat::Rgb24:
            return QImage::Format_RGB888;
        case PixelFormat::Rgba32:
            return QImage::Format_RGBA8888;
    }
    return QImage::Format_Invalid;
}

void releaseRaster(void* holder) {
    delete static_cast<std::shared_ptr<const Raster>*>(holder);
}

}  // namespace

QImage wrapRaster(std::shared_ptr<const Raster> raster, int firstRow, int rows) {
    if (!raster) return {};
    firstRow = std::clamp(firstRow, 0, raster->height());
    if (rows <= 0 || firstRow + rows > raster->height()) rows = raster->height() - firstRow;
    if (rows <= 0) return {};
    const Raster& r = *raster;
    auto* holder = new std::shared_ptr<const Raster>(std::move(raster));
    QImage image(r.row(firstRow), r.width(), rows, static_cast<qsizetype>(r.stride()),
                 qtFormat(r.format()), releaseRaster, holder);
    if (r.format() == PixelFormat::Bilevel || r.format() == PixelFormat::Indexed8) {
        QList<QRgb> table(r.palette.begin(), r.palette.end());
        const int needed = r.format() == PixelFormat::Bilevel ? 2 : 256;
        while (table.size() < needed) table.push_back(0xFF000000u);
        image.setColorTable(table);
    }
    return image;
}

}  // namespace oxim

/*
 * Makes the very large pictures used for measuring and keeps them on disk: a baseline JPEG, a
 * progressive JPEG, a tiled deflate TIFF and a striped LZW TIFF. Each builder derives a path from
 * the size and returns at once if that file exists, so only the first call for a size pays for the
 * work. The progressive file is recoded from the baseline one, which is made first if need be.
 * Both TIFF builders go through writeTiff and produce their pixels a few rows at a time, so the
 * whole picture is never held in memory.
 */
#include "huge_images.h"

#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench_support.h"

namespace oxbench {

namespace {

// The size is part of the name, so each size has its own file: "huge", 300, 200 and ".jpg" give
// "huge-300x200.jpg".
std::string sized(const std::string& stem, int width, int height, const std::string& suffix) {
    return cached(stem + "-" + std::to_string(width) + "x" + std::to_string(height) + suffix);
}

// Writes a TIFF of the photo pattern through `configure`, which sets the layout tags, then
// `write`, which stores the rows; renamed into place once whole.
void writeTiff(const std::string& path, int width, int height,
               const std::function<void(TIFF*)>& configure,
               const std::function<void(TIFF*, PhotoPattern&)>& write) {
    const std::string partial = path + ".part";
    TIFF* tif = createRgbTiff(partial, width, height, "w8");  // BigTIFF: the files pass 4 GiB
    // `configure` must choose a compression that knows the predictor tag, as LZW and deflate do.
    configure(tif);
    // Known to libtiff only once the compression is set.
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    PhotoPattern photo(width, height, 13);
    write(tif, photo);
    // Closing writes out the last data and the directory, so it has to come before the rename.
    TIFFClose(tif);
    std::filesystem::rename(partial, path);
}

}  // namespace

std::string hugeJpegFile(int width, int height) {
    const std::string path = sized("huge", width, height, ".jpg");
    if (std::filesystem::exists(path)) return path;
    PhotoPattern photo(width, height, 3);
    writeJpeg(path, width, height, 3, JCS_RGB, 85,
              [&](int y, unsigned char* rgb) { photo.row(y, rgb); });
    return path;
}

std::string progressiveJpegFile(int width, int height) {
    const std::string path = sized("huge", width, height, "-progressive.jpg");
    if (std::filesystem::exists(path)) return path;
    // Recoding moves the quantised DCT coefficients across without going back to pixels, so both
    // files decode from the same coefficients and differ only in how these are coded.
    const std::string baseline = hugeJpegFile(width, height);
    FILE* in = std::fopen(baseline.c_str(), "rb");
    const std::string partial = path + ".part";
    FILE* out = std::fopen(partial.c_str(), "wb");
    if (!in || !out) std::abort();
    jpeg_decompress_struct source{};
    jpeg_compress_struct target{};
    jpeg_error_mgr sourceErrors{}, targetErrors{};
    // The error managers must be in place before the create calls, which can already report
    // errors. The standard one ends the program on a fatal error, so no return codes are checked
    // below.
    source.err = jpeg_std_error(&sourceErrors);
    target.err = jpeg_std_error(&targetErrors);
    jpeg_create_decompress(&source);
    jpeg_create_compress(&target);
    jpeg_stdio_src(&source, in);
    jpeg_read_header(&source, TRUE);
    // The arrays belong to `source`, which must therefore stay alive until `target` is finished.
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&source);
    jpeg_copy_critical_parameters(&source, &target);
    // The scan script depends on the component count and colour space just copied, and must be set
    // before writing starts.
    jpeg_simple_progression(&target);
    jpeg_stdio_dest(&target, out);
    jpeg_write_coefficients(&target, coefficients);
    // The coefficients are actually coded here; jpeg_write_coefficients only prepares for it.
    jpeg_finish_compress(&target);
    jpeg_finish_decompress(&source);
    jpeg_destroy_compress(&target);
    jpeg_destroy_decompress(&source);
    std::fclose(in);
    // Flushes the last bytes, so that the rename publishes a whole file.
    std::fclose(out);
    std::filesystem::rename(partial, path);
    return path;
}

std::string tiledTiffFile(int width, int height) {
    const std::string path = sized("panorama", width, height, "-tiled.tif");
    if (std::filesystem::exists(path)) return path;
    constexpr int kTile = 256;
    writeTiff(
        path, width, height,
        [](TIFF* tif) {
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, kTile);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, kTile);
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        },
        [&](TIFF* tif, PhotoPattern& photo) {
            // A row of tiles at a time: the rows of the picture, cut up.
            std::vector<unsigned char> rows(size_t(width) * 3 * kTile);
            std::vector<unsigned char> tile(size_t(kTile) * kTile * 3);
            for (int top = 0; top < height; top += kTile) {
                // The last row of tiles may be short: at height 1000 the tiles start at 0, 256,
                // 512 and 768, and the last has 232 rows.
                const int count = std::min(kTile, height - top);
                for (int r = 0; r < count; ++r) photo.row(top + r, &rows[size_t(r) * width * 3]);
                for (int left = 0; left < width; left += kTile) {
                    // Tiles are stored at full size even at the right and bottom edges; clearing
                    // first pads them with zeros instead of pixels left from the previous tile.
                    std::fill(tile.begin(), tile.end(), 0);
                    const int columns = std::min(kTile, width - left);
                    for (int r = 0; r < count; ++r)
                        std::copy_n(&rows[(size_t(r) * width + size_t(left)) * 3],
                                    size_t(columns) * 3, &tile[size_t(r) * kTile * 3]);
                    // Takes the pixel position of the tile's corner, not a tile number.
                    TIFFWriteTile(tif, tile.data(), uint32_t(left), uint32_t(top), 0, 0);
                }
            }
        });
    return path;
}

std::string stripedLzwTiffFile(int width, int height) {
    const std::string path = sized("map", width, height, "-striped-lzw.tif");
    if (std::filesystem::exists(path)) return path;
    writeTiff(
        path, width, height,
        [](TIFF* tif) {
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 32);
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        },
        [&](TIFF* tif, PhotoPattern& photo) {
            std::vector<unsigned char> row(size_t(width) * 3);
            for (int y = 0; y < height; ++y) {
                // Made afresh for every row, also because libtiff's horizontal differencing can
                // alter the buffer it is given.
                photo.row(y, row.data());
                // Rows must go in order, since a compressed strip is coded as one stream; row 32
                // opens the second strip.
                TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
            }
        });
    return path;
}

}  // namespace oxbench

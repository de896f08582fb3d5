// Small images written by the tests themselves, and temporary folders for them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace oxtest {

// A fresh folder below the system's temporary folder, removed with the object.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// The colour of pixel (x, y) as 0xRRGGBB.
using PixelFunction = std::function<uint32_t(int x, int y)>;

// Every pixel of one colour.
inline PixelFunction solidColour(uint32_t rgb) {
    return [rgb](int, int) { return rgb; };
}

// A distinct, easily checked colour for every pixel.
uint32_t testPattern(int x, int y);
// Gradients, stripes and some noise: work for a JPEG encoder, with detail at every scale.
uint32_t photoPattern(int x, int y);

// An uncompressed bottom-up 24-bit Windows BMP.
std::vector<uint8_t> makeBmp24(int width, int height, const PixelFunction& pixel = testPattern,
                               int xPelsPerMeter = 0, int yPelsPerMeter = 0);
// An uncompressed 8-bit grey TIFF of `pages` pages of `width` x `height`, each page a shade of
// its own.
std::vector<uint8_t> makeTiffPages(int pages, int width = 8, int height = 6);
// A GIF of one colour (0xRRGGBB). Its LZW codes stay three bits wide: a clear code follows
// every two pixels, so that no decoder's rule for widening the codes comes into play.
std::vector<uint8_t> makeSolidGif(int width, int height, uint32_t rgb);
// A JPEG of `pixel` written by libjpeg: baseline or progressive, YCbCr 4:2:0 or greyscale.
struct JpegMaking {
    int quality = 90;
    bool progressive = false;
    bool grey = false;  // one component, from the pixel's green
};
std::vector<uint8_t> makeJpeg(int width, int height, const PixelFunction& pixel,
                              const JpegMaking& making = {});
// A JPEG decoded by libjpeg alone at scale scaleNum / 8, with its defaults: RGB, row by row.
struct BareImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    uint32_t argb(int x, int y) const {
        const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
        return 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};
BareImage bareJpegDecode(const std::vector<uint8_t>& jpeg, int scaleNum = 8);

// An 8-bit RGB TIFF of `pixel` written by libtiff: in tiles of `tileSize` when it is positive,
// else in strips of `rowsPerStrip` rows; deflated.
std::vector<uint8_t> makeRgbTiff(int width, int height, const PixelFunction& pixel, int tileSize,
                                 int rowsPerStrip = 0);
// A TIFF's first page read by libtiff alone (TIFFReadRGBAImageOriented, top row first), then
// shrunk by 2^shift on each side, each pixel the rounded mean of its square (sides a multiple of
// 2^shift).
BareImage bareTiffDecode(const std::vector<uint8_t>& tiff, int shift = 0);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace oxtest

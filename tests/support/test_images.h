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

// An uncompressed bottom-up 24-bit Windows BMP.
std::vector<uint8_t> makeBmp24(int width, int height, const PixelFunction& pixel = testPattern,
                               int xPelsPerMeter = 0, int yPelsPerMeter = 0);
// An uncompressed 8-bit grey TIFF of `pages` pages of `width` x `height`, each page a shade of
// its own.
std::vector<uint8_t> makeTiffPages(int pages, int width = 8, int height = 6);
// A GIF of one colour (0xRRGGBB). Its LZW codes stay three bits wide: a clear code follows
// every two pixels, so that no decoder's rule for widening the codes comes into play.
std::vector<uint8_t> makeSolidGif(int width, int height, uint32_t rgb);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace oxtest

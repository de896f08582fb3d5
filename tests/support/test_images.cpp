#include "test_images.h"

#include <unistd.h>

#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <tiffio.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace oxtest {

TempDir::TempDir() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate =
            std::filesystem::temp_directory_path() /
            ("oxview-test-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

uint32_t testPattern(int x, int y) {
    return (uint32_t(x * 7 & 0xFF) << 16) | (uint32_t(y * 5 & 0xFF) << 8) |
           uint32_t((x ^ y) & 0xFF);
}

uint32_t photoPattern(int x, int y) {
    const uint32_t noise = uint32_t(x * 2654435761u ^ y * 40503u) >> 28;
    return (uint32_t((x / 3 + y) & 0xFF) << 16 | uint32_t((y * 2 - x / 5) & 0xFF) << 8 |
            uint32_t((x ^ y) & 0x7F)) +
           noise * 0x010101u;
}

namespace {

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace

std::vector<uint8_t> makeJpeg(int width, int height, const PixelFunction& pixel,
                              const JpegMaking& making) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &data, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = making.grey ? 1 : 3;
    cinfo.in_color_space = making.grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, making.quality, TRUE);
    if (making.progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(size_t(width) * size_t(cinfo.input_components));
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = int(cinfo.next_scanline);
        for (int x = 0; x < width; ++x) {
            const uint32_t c = pixel(x, y);
            if (making.grey) {
                row[size_t(x)] = uint8_t(c >> 8);
            } else {
                row[3 * size_t(x)] = uint8_t(c >> 16);
                row[3 * size_t(x) + 1] = uint8_t(c >> 8);
                row[3 * size_t(x) + 2] = uint8_t(c);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> out(data, data + size);
    std::free(data);
    return out;
}

BareImage bareJpegDecode(const std::vector<uint8_t>& jpeg, int scaleNum) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    cinfo.scale_num = unsigned(scaleNum);
    cinfo.scale_denom = 8;
    jpeg_start_decompress(&cinfo);
    BareImage out;
    out.width = int(cinfo.output_width);
    out.height = int(cinfo.output_height);
    out.rgb.resize(size_t(out.width) * size_t(out.height) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = &out.rgb[size_t(cinfo.output_scanline) * size_t(out.width) * 3];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}

BareImage bareTiffDecode(const std::vector<uint8_t>& tiff, int shift) {
    const TempDir dir;
    const std::string path = dir.file("read.tif");
    writeFile(path, tiff);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) throw std::runtime_error("libtiff cannot open the TIFF");
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    std::vector<uint32_t> abgr(size_t(width) * height);
    const int read =
        TIFFReadRGBAImageOriented(tif, width, height, abgr.data(), ORIENTATION_TOPLEFT);
    TIFFClose(tif);
    if (!read) throw std::runtime_error("libtiff cannot read the TIFF");
    const int f = 1 << shift;
    BareImage out;
    out.width = int(width) / f;
    out.height = int(height) / f;
    out.rgb.resize(size_t(out.width) * size_t(out.height) * 3);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int channel = 0; channel < 3; ++channel) {
                unsigned sum = 0;
                for (int dy = 0; dy < f; ++dy)
                    for (int dx = 0; dx < f; ++dx)
                        sum += (abgr[size_t(y * f + dy) * width + size_t(x * f + dx)] >>
                                (8 * channel)) &
                               0xFF;
                out.rgb[(size_t(y) * size_t(out.width) + size_t(x)) * 3 + size_t(channel)] =
                    uint8_t((sum + unsigned(f * f) / 2) / unsigned(f * f));
            }
    return out;
}

std::vector<uint8_t> makeRgbTiff(int width, int height, const PixelFunction& pixel, int tileSize,
                                 int rowsPerStrip) {
    const TempDir dir;
    const std::string path = dir.file("made.tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    auto rgbAt = [&](int x, int y, uint8_t* out) {
        const uint32_t c = pixel(x, y);
        out[0] = uint8_t(c >> 16), out[1] = uint8_t(c >> 8), out[2] = uint8_t(c);
    };
    if (tileSize > 0) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, tileSize);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, tileSize);
        std::vector<uint8_t> tile(size_t(tileSize) * tileSize * 3);
        for (int top = 0; top < height; top += tileSize)
            for (int left = 0; left < width; left += tileSize) {
                for (int y = 0; y < tileSize; ++y)
                    for (int x = 0; x < tileSize; ++x)
                        rgbAt(std::min(left + x, width - 1), std::min(top + y, height - 1),
                              &tile[(size_t(y) * tileSize + x) * 3]);
                TIFFWriteTile(tif, tile.data(), uint32_t(left), uint32_t(top), 0, 0);
            }
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip > 0 ? rowsPerStrip : height);
        std::vector<uint8_t> row(size_t(width) * 3);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) rgbAt(x, y, &row[size_t(x) * 3]);
            TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
        }
    }
    TIFFClose(tif);
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> makeBmp24(int width, int height, const PixelFunction& pixel, int xPelsPerMeter,
                               int yPelsPerMeter) {
    const uint32_t stride = (uint32_t(width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = stride * uint32_t(height);
    std::vector<uint8_t> out;
    out.reserve(54 + imageBytes);
    out.push_back('B');
    out.push_back('M');
    put32(out, 54 + imageBytes);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, uint32_t(width));
    put32(out, uint32_t(height));
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, imageBytes);
    put32(out, uint32_t(xPelsPerMeter));
    put32(out, uint32_t(yPelsPerMeter));
    put32(out, 0);
    put32(out, 0);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t c = pixel(x, y);
            out.push_back(uint8_t(c));
            out.push_back(uint8_t(c >> 8));
            out.push_back(uint8_t(c >> 16));
        }
        for (uint32_t pad = uint32_t(width) * 3; pad < stride; ++pad) out.push_back(0);
    }
    return out;
}

std::vector<uint8_t> makeSolidGif(int width, int height, uint32_t rgb) {
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    put16(out, uint16_t(width));
    put16(out, uint16_t(height));
    out.insert(out.end(), {0x80, 0, 0});  // a global table of two colours
    out.insert(out.end(), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 0, 0, 0});
    out.push_back(',');
    put16(out, 0);
    put16(out, 0);
    put16(out, uint16_t(width));
    put16(out, uint16_t(height));
    out.push_back(0);
    out.push_back(2);  // the minimum code size: codes of three bits, clear 4, end 5
    std::vector<uint8_t> codes;
    uint32_t bits = 0;
    int count = 0;
    auto emit = [&](uint32_t code) {
        bits |= code << count;
        count += 3;
        while (count >= 8) {
            codes.push_back(uint8_t(bits));
            bits >>= 8;
            count -= 8;
        }
    };
    for (int i = 0; i < width * height; ++i) {
        if (i % 2 == 0) emit(4);
        emit(0);
    }
    emit(5);
    if (count > 0) codes.push_back(uint8_t(bits));
    for (size_t at = 0; at < codes.size(); at += 255) {
        const size_t n = std::min<size_t>(255, codes.size() - at);
        out.push_back(uint8_t(n));
        out.insert(out.end(), codes.begin() + long(at), codes.begin() + long(at + n));
    }
    out.push_back(0);
    out.push_back(';');
    return out;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> makeTiffPages(int pages, int width, int height) {
    std::vector<uint8_t> out{'I', 'I', 42, 0, 0, 0, 0, 0};
    auto put = [&](size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out[at + i] = uint8_t(value >> (8 * i));
    };
    size_t link = 4;  // where the offset of the next directory goes
    for (int page = 0; page < pages; ++page) {
        const uint32_t pixels = uint32_t(out.size());
        out.insert(out.end(), size_t(width) * height, uint8_t(page * 37));
        if (out.size() % 2) out.push_back(0);
        const uint32_t directory = uint32_t(out.size());
        put(link, directory, 4);
        const uint32_t entries[][3] = {
            {256, 4, uint32_t(width)},
            {257, 4, uint32_t(height)},
            {258, 3, 8},
            {259, 3, 1},
            {262, 3, 1},
            {273, 4, pixels},
            {277, 3, 1},
            {278, 4, uint32_t(height)},
            {279, 4, uint32_t(width * height)},
        };
        out.resize(out.size() + 2 + std::size(entries) * 12 + 4, 0);
        put(directory, uint32_t(std::size(entries)), 2);
        size_t at = directory + 2;
        for (const auto& e : entries) {
            put(at, e[0], 2);
            put(at + 2, e[1], 2);
            put(at + 4, 1, 4);
            put(at + 8, e[2], e[1] == 3 ? 2 : 4);
            at += 12;
        }
        link = at;
    }
    return out;
}

}  // namespace oxtest

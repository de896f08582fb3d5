#include "test_images.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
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

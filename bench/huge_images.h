// The huge files that pictures held in parts are measured on, made once into the benchmarks'
// data folder (a few GiB of disk, some minutes the first time).
#pragma once

#include <string>

namespace oxbench {

// A photo-like picture as a baseline JPEG (4:2:0), made row by row.
std::string hugeJpegFile(int width, int height);
// The same picture as a progressive JPEG: its coefficients copied losslessly into progressive
// scans, as jpegtran does (which holds all of them in memory while it writes: 2.4 GiB for
// 40000 x 20000).
std::string progressiveJpegFile(int width, int height);
// The picture as an RGB TIFF in tiles of 256 x 256, deflated with the horizontal predictor.
std::string tiledTiffFile(int width, int height);
// The picture as an RGB TIFF in strips of 32 rows, LZW with the horizontal predictor.
std::string stripedLzwTiffFile(int width, int height);

}  // namespace oxbench

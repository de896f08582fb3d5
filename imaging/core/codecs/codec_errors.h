// The errors every codec meets in the same way, with one text each, and the small phrases the
// codecs' own messages are built from, so that the same fault reads the same in every format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "../decode_error.h"

namespace oxim {

// "3 pages", "1 page".
std::string counted(uint64_t count, std::string_view one, std::string_view many);

// "row 96 of 200": a row counted from 0, the height it belongs to.
std::string rowOf(int64_t row, int64_t height);

// The sink asked the decode to stop.
DecodeError cancelled();

// The source reported a read error; `where`, when given, says where in the data ("at row 7").
DecodeError readFailed(std::string_view where = {});

// Page `page` (0 is the first) asked of data with `pages` pages; the text counts pages from 1.
DecodeError noSuchPage(int64_t page, int64_t pages);
// The same when the page count is not known (the page number itself is impossible).
DecodeError noSuchPage(int64_t page);

// The data does not start as `format` does ("not a BMP file").
DecodeError notFormat(std::string_view format);

DecodeError invalidImageSize(int64_t width, int64_t height);

// Rows [0, row) came out whole; the data ended in the row after them.
DecodeError truncatedAtRow(int64_t row, int64_t height);

}  // namespace oxim

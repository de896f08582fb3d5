// Fetches an image over HTTP(S) into memory, for names that are web addresses.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "decode_error.h"
#include "engine.h"

namespace oxim {

// Downloads `url` into `bytes`. Only http and https are followed (redirects included); the
// transfer stops at the size limit, the time-out or when `cancelled` becomes true.
DecodeError download(const std::string& url, std::vector<uint8_t>& bytes,
                     const DownloadLimits& limits, const std::atomic<bool>& cancelled);

}  // namespace oxim

// Downloads: names that are web addresses are fetched over HTTP(S) into memory by the worker
// that decodes them, within limits of size and time.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "byte_source.h"
#include "decode_error.h"

namespace oxim {

struct DownloadLimits {
    size_t maxBytes = size_t(256) << 20;
    std::chrono::seconds timeout{60};
    std::chrono::seconds connectTimeout{15};
};

// True for names that are downloaded: "HTTP://" or "HTTPS://" in any letter case.
bool isWebAddress(const std::string& name);

// Downloads `url` into `bytes`. Only http and https are followed (redirects included); the
// transfer stops at the size limit, the time-out or when `cancelled` becomes true. Blocks the
// calling thread for the whole transfer.
DecodeError download(const std::string& url, std::vector<uint8_t>& bytes,
                     const DownloadLimits& limits, const std::atomic<bool>& cancelled);

// The engine's downloads: limits that the program may change at any time, from any thread,
// applied to each download as it starts.
class Downloader {
  public:
    void setLimits(const DownloadLimits& limits);
    // The downloaded bytes of `url` as a source, or nullptr with `error` set. Blocks as
    // download() does.
    std::unique_ptr<ByteSource> fetch(const std::string& url, const std::atomic<bool>& cancelled,
                                      DecodeError& error) const;

  private:
    mutable std::mutex mutex_;
    DownloadLimits limits_;
};

}  // namespace oxim

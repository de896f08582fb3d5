#include "download.h"

#include <curl/curl.h>

#include <cctype>
#include <mutex>

#include "raster.h"

namespace oxim {

namespace {

struct Transfer {
    std::vector<uint8_t>* bytes;
    size_t maxBytes;
    bool tooLarge = false;
    const std::atomic<bool>* cancelled;
};

size_t onData(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (transfer->bytes->size() + n > transfer->maxBytes) {
        transfer->tooLarge = true;
        return 0;  // makes curl stop with a write error
    }
    transfer->bytes->insert(transfer->bytes->end(), data, data + n);
    return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(user);
    return transfer->cancelled->load(std::memory_order_relaxed) ? 1 : 0;
}

// curl wants the scheme in lower case to match its protocol list; the rest stays as typed.
std::string withLowerScheme(const std::string& url) {
    std::string out = url;
    for (size_t i = 0; i < out.size() && out[i] != ':'; ++i)
        out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[i])));
    return out;
}

}  // namespace

bool isWebAddress(const std::string& name) {
    auto startsWithNoCase = [&](const char* prefix) {
        size_t n = std::char_traits<char>::length(prefix);
        if (name.size() < n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::toupper(static_cast<unsigned char>(name[i])) != prefix[i]) return false;
        return true;
    };
    return startsWithNoCase("HTTP://") || startsWithNoCase("HTTPS://");
}

DecodeError download(const std::string& url, std::vector<uint8_t>& bytes,
                     const DownloadLimits& limits, const std::atomic<bool>& cancelled) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    CURL* curl = curl_easy_init();
    if (!curl)
        return makeError(ErrorCode::DownloadFailed, "download failed: cannot start a transfer");
    Transfer transfer{&bytes, limits.maxBytes, false, &cancelled};
    char errorText[CURL_ERROR_SIZE] = {};
    const std::string address = withLowerScheme(url);
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(limits.timeout.count()));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT,
                     static_cast<long>(limits.connectTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "OXView/1.0");
    const CURLcode result = curl_easy_perform(curl);
    long httpStatus = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &httpStatus);
    curl_easy_cleanup(curl);

    if (result == CURLE_OK) return {};
    if (cancelled) return makeError(ErrorCode::Cancelled, "download cancelled");
    std::string why;
    if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
        why = "larger than " + formatBytes(limits.maxBytes);
    else if (result == CURLE_HTTP_RETURNED_ERROR)
        why = "the server answered HTTP " + std::to_string(httpStatus);
    else if (result == CURLE_OPERATION_TIMEDOUT)
        why = "no complete answer within " + std::to_string(limits.timeout.count()) + " seconds";
    else
        why = errorText[0] ? errorText : curl_easy_strerror(result);
    bytes.clear();
    return makeError(ErrorCode::DownloadFailed, "download failed: " + why);
}

void Downloader::setLimits(const DownloadLimits& limits) {
    std::lock_guard lock(mutex_);
    limits_ = limits;
}

std::unique_ptr<ByteSource> Downloader::fetch(const std::string& url,
                                              const std::atomic<bool>& cancelled,
                                              DecodeError& error) const {
    DownloadLimits limits;
    {
        std::lock_guard lock(mutex_);
        limits = limits_;
    }
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    error = download(url, *bytes, limits, cancelled);
    if (error) return nullptr;
    return std::make_unique<MemorySource>(std::move(bytes));
}

}  // namespace oxim

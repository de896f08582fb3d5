/*
 * Maps a numeric error code to a fixed English phrase. The phrases are string literals, so the
 * returned pointer stays valid for the whole run and is not to be freed.
 */
#include "decode_error.h"

namespace oxim {

const char* genericErrorText(int code) {
    switch (static_cast<ErrorCode>(code)) {
        case ErrorCode::None:
            return nullptr;
        case ErrorCode::FileNotFound:
            return "file not found";
        case ErrorCode::ReadFailed:
            return "the file cannot be read";
        case ErrorCode::NotSupported:
            return "not a supported image file";
        case ErrorCode::Truncated:
            return "the file is truncated";
        case ErrorCode::Corrupt:
            return "the image data is corrupt";
        case ErrorCode::TooLarge:
            return "the image is too large";
        case ErrorCode::OutOfMemory:
            return "not enough memory";
        case ErrorCode::NoSuchPage:
            return "the page does not exist";
        case ErrorCode::Unsupported:
            return "unsupported variant of the image format";
        case ErrorCode::DownloadFailed:
            return "the download failed";
        case ErrorCode::Cancelled:
            return "decoding was cancelled";
    }
    // There is no default label, so a number outside the enumeration, 42 for example, matches no
    // case and ends here with null.
    return nullptr;
}

}  // namespace oxim

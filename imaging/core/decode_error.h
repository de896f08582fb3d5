// Why a buffer could not be opened or decoded: a code the user can quote and a text in plain
// words. Codes are stable; texts name the particular cause.
#pragma once

#include <string>

namespace oxim {

enum class ErrorCode : int {
    None = 0,
    FileNotFound = 1,  // the path names nothing
    ReadFailed = 2,    // the file exists but cannot be read
    NotSupported = 3,  // the content is not one of our formats
    Truncated = 4,     // the data ends early
    Corrupt = 5,       // the data contradicts itself
    TooLarge = 6,      // the image needs more memory than a buffer may take
    OutOfMemory = 7,   // the system refused memory
    NoSuchPage = 8,    // the page asked for is past the last one
    Unsupported = 9,   // our format, but a variant we do not decode
    DownloadFailed = 10,
    Cancelled = 11,  // the buffer was redefined or released while decoding
};

// The generic text of a code, used when no particular text is at hand; nullptr for codes that
// are not ours.
const char* genericErrorText(int code);

struct DecodeError {
    ErrorCode code = ErrorCode::None;
    std::string text;

    bool ok() const { return code == ErrorCode::None; }
    explicit operator bool() const { return !ok(); }  // true when there is an error

    static DecodeError success() { return {}; }
};

inline DecodeError makeError(ErrorCode code, std::string text) {
    return {code, std::move(text)};
}

}  // namespace oxim

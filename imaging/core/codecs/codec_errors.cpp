/*
 * Pairs an ErrorCode with a text for each shared failure and passes both to makeError.
 * Cancellation and read failures take their wording from genericErrorText; the rest compose it
 * here, using counted and rowOf for page counts and row positions.
 */
#include "codec_errors.h"

namespace oxim {

std::string counted(uint64_t count, std::string_view one, std::string_view many) {
    // Only 1 takes the singular, so 0 gives "0 pages".
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string rowOf(int64_t row, int64_t height) {
    return "row " + std::to_string(row) + " of " + std::to_string(height);
}

DecodeError cancelled() {
    return makeError(ErrorCode::Cancelled, genericErrorText(int(ErrorCode::Cancelled)));
}

DecodeError readFailed(std::string_view where) {
    std::string text = genericErrorText(int(ErrorCode::ReadFailed));
    // The separating space is added here, so callers pass `where` without one.
    if (!where.empty()) text += " " + std::string(where);
    return makeError(ErrorCode::ReadFailed, std::move(text));
}

DecodeError noSuchPage(int64_t page, int64_t pages) {
    // `pages` must not be negative, as the unsigned cast would wrap it to a huge count.
    return makeError(ErrorCode::NoSuchPage, "page " + std::to_string(page + 1) +
                                                " does not exist: the file has " +
                                                counted(uint64_t(pages), "page", "pages"));
}

DecodeError noSuchPage(int64_t page) {
    return makeError(ErrorCode::NoSuchPage, "page " + std::to_string(page + 1) + " does not exist");
}

DecodeError notFormat(std::string_view format) {
    // The DCX codec tests for NotSupported to reword this as a damaged page.
    return makeError(ErrorCode::NotSupported, "not a " + std::string(format) + " file");
}

DecodeError invalidImageSize(int64_t width, int64_t height) {
    return makeError(ErrorCode::Corrupt, "invalid image size " + std::to_string(width) + " x " +
                                             std::to_string(height));
}

DecodeError truncatedAtRow(int64_t row, int64_t height) {
    return makeError(ErrorCode::Truncated, "truncated at " + rowOf(row, height));
}

}  // namespace oxim

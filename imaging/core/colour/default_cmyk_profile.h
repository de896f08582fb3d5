// The CMYK profile for CMYK pictures that carry none of their own.
//
// It is Ghostscript's "Artifex CMYK SWOP Profile" from Debian's libgs-common: SWOP coated
// stock is what most untagged CMYK files (Photoshop's defaults among them) were separated for.
// We only read the file where the package puts it; when it is missing, CMYK pictures are shown
// by the plain formula R = (1 - C) (1 - K) and so on.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace oxim {

// Where the default CMYK profile is looked for.
const char* defaultCmykProfilePath();

// The default profile's bytes, read once on first use; empty when the file is missing or
// cannot be read. Safe to call from any thread.
std::span<const uint8_t> defaultCmykProfile();

// A whole ICC profile file, or nothing when it cannot be read or is implausibly large.
std::vector<uint8_t> readProfileFile(const std::string& path);

}  // namespace oxim

// The image maintenance window's four confirmation options, kept in the settings file from one
// run of the program to the next.
#pragma once

namespace oxmaintenance {

struct VerifyOptions {
    bool VerifyCopies = true;      // confirm each file before copying it
    bool VerifyMoves = true;       // ... before moving it
    bool VerifyDeletes = true;     // ... before deleting it
    bool VerifyOverwrites = true;  // ask before replacing a file that exists
};

}  // namespace oxmaintenance

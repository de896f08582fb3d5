// The program's two titles. The base title names the settings section and captions some message
// boxes; the program title is the application's and the frame's caption, which other copies
// look for at start-up.
#pragma once

#include <QString>

namespace oxapp {

// "Orvex' for Windows Image File Viewer Version 1.00"
const QString& BaseTitle();

// The base title with its closing "00" turned into "01h 32-bit Version".
const QString& ProgramTitle();

}  // namespace oxapp

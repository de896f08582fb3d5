// Ending the program by a signal (a terminal's Ctrl+C, a logout, kill) closes the main frame
// like its close box would, so that its shut-down steps run and the settings are written.
#pragma once

class QWidget;

namespace oxapp {

// SIGINT, SIGTERM and SIGHUP close `frame` from the event loop. Call once, after the frame exists.
void closeOnTerminationSignals(QWidget* frame);

}  // namespace oxapp

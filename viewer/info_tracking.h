// InfoTracking: which image status tracker the image info box shows (the program-wide
// InfoTracker), and the box while it exists. The Program holds the one the program runs with;
// image windows reach it through their link to the frame, and the box is handed it when it is
// made. User-interface thread only.
#pragma once

namespace oxviewer {

struct TImageStatus;

// What shows the InfoTracker: the info box, while it exists.
class TrackerDisplay {
  public:
    virtual void ShowTracker(TImageStatus* tracker) = 0;

  protected:
    ~TrackerDisplay() = default;
};

class InfoTracking {
  public:
    // The tracker the info box shows, or none. Not owned: whoever destroys a tracker that is the
    // InfoTracker first calls SetInfoTracker(nullptr).
    TImageStatus* InfoTracker = nullptr;

    // Makes `tracker` (or none) the InfoTracker; the info box, if it exists, then shows it.
    // Setting the tracker that already is the InfoTracker does nothing.
    void SetInfoTracker(TImageStatus* tracker);

    // The live info box, or none.
    TrackerDisplay* Box() const { return box_; }

  private:
    friend class TInfoForm;  // which enters itself here for its lifetime
    TrackerDisplay* box_ = nullptr;
};

}  // namespace oxviewer

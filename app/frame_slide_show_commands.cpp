// The frame's "Create &Slide Show ..." and "&Load Slide Show ..." commands: the slide show
// builder run modally over the frame, empty or reading the show file picked first; the
// settings it changes come back to the settings when it closes.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/frame_browse_windows.h"
#include "app/program.h"
#include "app/program_files.h"
#include "app/settings.h"
#include "app/toxview.h"
#include "platform/file_dialog.h"
#include "platform/message_seam.h"
#include "platform/screen_cursor.h"
#include "slides/open_slide.h"

namespace oxapp {

namespace {

// Whatever ends the builder's run, the frame comes back as it was: "Create &Slide Show ..."
// usable, no reference to a builder that is gone, and what every browse window's run restores.
class BuilderRun {
  public:
    explicit BuilderRun(TOXView& frame) : run_(frame), frame_(frame) {
        oxplatform::setBusyCursor();
        frame_.item("SlideShow1")->setEnabled(false);
    }
    ~BuilderRun() {
        frame_.SlideShowBuilder = nullptr;
        frame_.item("SlideShow1")->setEnabled(true);
    }

  private:
    BrowseWindowRun run_;
    TOXView& frame_;
};

// Where slide shows are kept: beside the program, as its settings are, when the program has a
// folder of its own that can be written; an installed copy shares its folder with every user,
// so its shows go to the user's documents.
QString slideShowFolder() {
    const QString own = programFiles().settingsFolder;
    if (!own.isEmpty() && QFileInfo(own).isWritable()) return own;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

oxslides::SlideShowSettings storedSlideSettings(const Settings& s) {
    return {s.SlideShowSlides,     s.ShowFileNames,       s.ShowTitleBar,  s.SlideTime,
            s.SlideRemoveBadFiles, s.SlideRotatedPattern, s.SlideRandomize};
}

void keepSlideSettings(Settings& s, const oxslides::SlideShowSettings& left) {
    s.SlideShowSlides = left.SlideShowSlides;
    s.ShowFileNames = left.ShowFileNames;
    s.ShowTitleBar = left.ShowTitleBar;
    s.SlideTime = left.SlideTime;
    s.SlideRemoveBadFiles = left.SlideRemoveBadFiles;
    s.SlideRotatedPattern = left.SlideRotatedPattern;
    s.SlideRandomize = left.SlideRandomize;
}

oxslides::OpenSlideLink builderLink(TOXView& frame, Program& program) {
    oxslides::OpenSlideLink link;
    link.panel = browseFrameLink(frame, program);
    link.runPreferences = [&frame] { return frame.Preferences1Click(); };
    return link;
}

void runBuilder(TOXView& frame, Program& program, const QString& showFile) {
    const BuilderRun run(frame);
    oxslides::OpenSlideValues values;
    values.settings = storedSlideSettings(program.settings);
    values.showFile = showFile;
    values.programFolder = slideShowFolder();
    values.blinkOn = frame.SlideShowBlinkOn;
    oxslides::TOpenSlide builder(builderLink(frame, program), std::move(values), &frame);
    frame.SlideShowBuilder = &builder;
    oxplatform::runModal(&builder);
    keepSlideSettings(program.settings, builder.Settings());
    frame.SlideShowBlinkOn = builder.BlinkOn();
}

}  // namespace

void TOXView::SlideShow1Click() {
    runBuilder(*this, program_, QString());
}

void TOXView::OpenSlideShow1Click() {
    const BrowseWindowRun run(*this);
    oxplatform::FileDialogSetup setup;
    setup.caption = QStringLiteral("Open");
    setup.folder = slideShowFolder();
    setup.filter = QStringLiteral("SLD FILES|*.SLD");
    setup.defaultSuffix = QStringLiteral("SLD");
    const std::optional<QString> file = oxplatform::chooseFile(this, setup);
    if (file) runBuilder(*this, program_, *file);
}

}  // namespace oxapp

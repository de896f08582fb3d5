// A real main frame for tests, offscreen, with its settings in a temporary folder and no intro
// unless a test asks for one; helpers to open images and wait for them.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QTest>
#include <memory>

#include "app/program.h"
#include "app/settings.h"
#include "app/toxview.h"
#include "app/window_menu.h"
#include "imaging/control/orvexv.h"
#include "platform/message_seam.h"
#include "support/test_images.h"
#include "viewer/image_window.h"

namespace oxtest {

class FrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        programFolder = dir.file("program");
        configFolder = dir.file("config");
        QDir().mkpath(QString::fromStdString(programFolder));
        oxplatform::setMessageResponder([this](const oxplatform::MessageRecord& m) {
            messages.push_back(m.text.toStdString());
            return answer;
        });
    }
    void TearDown() override {
        frame.reset();
        oxplatform::setMessageResponder(nullptr);
        oxplatform::setModalHook(nullptr);
    }

    oxapp::FrameSetup setup(bool runIntro = false) {
        oxapp::FrameSetup s;
        s.settingsLocations = oxapp::SettingsLocations{QString::fromStdString(programFolder),
                                                       QString::fromStdString(configFolder),
                                                       QString::fromStdString(dir.file("system"))};
        s.runIntro = runIntro;
        return s;
    }
    // Creates and shows the frame; its first paint runs (the intro, if asked for).
    oxapp::TOXView& start(bool runIntro = false) {
        frame = std::make_unique<oxapp::TOXView>(program(), setup(runIntro));
        frame->resize(1000, 800);
        frame->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !program().FirstPaint; }, 5000));
        return *frame;
    }
    // The state of this run, which the frame is given.
    oxapp::Program& program() { return *run; }
    // Ends this run as the program ends; the next start() is a new run with the same folders.
    void newRun() {
        frame.reset();
        run = std::make_unique<oxapp::Program>();
    }
    std::string image(const std::string& name, int w = 40, int h = 30) {
        const std::string path = dir.file(name);
        writeFile(path, makeBmp24(w, h));
        return path;
    }
    // Queues names as the command line or a hand-off does and lets the poll open them.
    void queue(const QStringList& names) {
        {
            std::lock_guard lock(program().PendingLock);
            program().PendingFiles->append(names);
        }
        frame->TestBufferTimer.start();
    }
    QList<oxviewer::TImageView*> windows() const { return frame->windows(); }
    // Waits until every window's poll has finished (the timer switches itself off), and the
    // windows closed meanwhile are gone.
    bool settle(int timeoutMs = 10000) {
        return QTest::qWaitFor(
            [&] {
                flush();
                return !frame->TestBufferTimer.isActive();
            },
            timeoutMs);
    }
    // Windows free themselves when closed, once the event loop comes round.
    static void flush() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    QStringList windowEntries() const {
        QStringList out;
        const auto& items = frame->windowMenu()->items();
        for (int i = 3; i < items.size(); ++i) out << items[i]->text();
        return out;
    }

    TempDir dir;
    std::string programFolder, configFolder;
    std::unique_ptr<oxapp::Program> run = std::make_unique<oxapp::Program>();
    std::unique_ptr<oxapp::TOXView> frame;
    std::vector<std::string> messages;
    oxplatform::MessageAnswer answer = oxplatform::MessageAnswer::Ok;
};

}  // namespace oxtest

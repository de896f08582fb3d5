// A browse window run from one of the real frame's commands, offscreen, on real temporary
// folders, with helpers that use its panel as a user does.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollBar>
#include <functional>

#include "app/frame_fixture.h"
#include "browse/browse_panel.h"
#include "control/orvexv.h"
#include "platform/file_list.h"
#include "platform/folder_list.h"

namespace oxtest {

class BrowseWindowTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        home = QDir::currentPath();
        pictures = folder("pictures");
    }
    void TearDown() override {
        FrameTest::TearDown();
        QDir::setCurrent(home);
    }

    QString folder(const std::string& name) {
        const QString path = QString::fromStdString(dir.file(name));
        QDir().mkpath(path);
        return path;
    }
    QString bmp(const QString& folder, const QString& name, int w = 12, int h = 8) {
        const QString path = folder + "/" + name;
        writeFile(path.toStdString(), makeBmp24(w, h));
        return path;
    }
    QString tiff(const QString& folder, const QString& name, int pages) {
        const QString path = folder + "/" + name;
        writeFile(path.toStdString(), makeTiffPages(pages));
        return path;
    }

    // Starts the frame, lets the window start in `startIn`, triggers the frame's item `command`
    // and runs `drive` once the window shows and has been activated. A dialog that the window
    // runs while no script of the test answers it fails the test. Answers whether the window's
    // run had ended when `drive` returned; a run that had not is ended.
    template <typename Window>
    bool runWindow(const char* command, const QString& startIn,
                   const std::function<void(Window&)>& drive) {
        if (!frame) start();
        program().settings.StartupDirectory = startIn;
        bool ended = true;
        oxplatform::setModalHook([&](QDialog* shown) {
            oxplatform::setModalHook([](QDialog* unexpected) {
                ADD_FAILURE() << "a dialog no one answers: "
                              << unexpected->windowTitle().toStdString();
                unexpected->done(QDialog::Rejected);
            });
            auto* window = dynamic_cast<Window*>(shown);
            ASSERT_NE(window, nullptr) << "the command's window, not another";
            EXPECT_TRUE(QTest::qWaitFor([&] { return !window->FirstActivation; }, 5000));
            drive(*window);
            if (window->isVisible()) {
                ended = false;
                window->reject();
            }
        });
        frame->item(command)->trigger();
        oxplatform::setModalHook(nullptr);
        return ended;
    }

    // Waits until the preview has decoded or failed and its timer has stopped.
    static bool previewSettled(oxbrowse::BrowsePanel& window) {
        return QTest::qWaitFor([&] { return window.Tracker.Finished && !window.Timer1.isActive(); },
                               10000);
    }
    static QStringList selectedNames(oxbrowse::BrowsePanel& window) {
        QStringList names;
        for (int i = 0; i < window.FileListBox1->count(); ++i)
            if (window.FileListBox1->Selected(i)) names << window.FileListBox1->Items()[i];
        return names;
    }
    static void clickRow(oxbrowse::BrowsePanel& window, int row, Qt::KeyboardModifiers keys = {}) {
        auto* list = window.FileListBox1;
        list->scrollTo(list->model()->index(row, 0));
        const QRect place = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, keys, place.center());
    }
    // Types `text` into the file name field as the user does, key by key.
    static void typeInto(oxbrowse::BrowsePanel& window, const QString& text) {
        window.Edit2->setFocus();
        QTest::keyClicks(window.Edit2, text);
    }
    static void replaceText(oxbrowse::BrowsePanel& window, const QString& text) {
        window.Edit2->clear();
        typeInto(window, text);
    }
    static void pressEnter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }

    QString home, pictures;
};

}  // namespace oxtest

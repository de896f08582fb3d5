// The open image dialog run from the real frame's "&Open ..." command, offscreen, on real
// temporary folders.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollBar>
#include <functional>

#include "app/frame_fixture.h"
#include "browse/open_image_dialog.h"
#include "platform/file_list.h"
#include "platform/folder_list.h"
#include "view/orvexv.h"

namespace oxtest {

class OpenDialogTest : public FrameTest {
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

    // Starts the frame, lets the dialog start in `startIn`, triggers "&Open ..." and runs
    // `drive` once the dialog shows and has been activated. Answers whether the dialog's run
    // had ended when `drive` returned; a run that had not is ended.
    bool runDialog(const QString& startIn, const std::function<void(oxbrowse::TOpnFile&)>& drive) {
        if (!frame) start();
        program().settings.StartupDirectory = startIn;
        bool ended = true;
        oxplatform::setModalHook([&](QDialog* shown) {
            auto& dialog = *static_cast<oxbrowse::TOpnFile*>(shown);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.FirstActivation; }, 5000));
            drive(dialog);
            if (dialog.isVisible()) {
                ended = false;
                dialog.reject();
            }
        });
        frame->item("OpenFile")->trigger();
        oxplatform::setModalHook(nullptr);
        return ended;
    }

    // Waits until the preview has decoded or failed and its timer has stopped.
    static bool previewSettled(oxbrowse::TOpnFile& dialog) {
        return QTest::qWaitFor([&] { return dialog.Tracker.Finished && !dialog.Timer1.isActive(); },
                               10000);
    }
    static QStringList selectedNames(oxbrowse::TOpnFile& dialog) {
        QStringList names;
        for (int i = 0; i < dialog.FileListBox1->count(); ++i)
            if (dialog.FileListBox1->Selected(i)) names << dialog.FileListBox1->Items()[i];
        return names;
    }
    static void clickRow(oxbrowse::TOpnFile& dialog, int row, Qt::KeyboardModifiers keys = {}) {
        auto* list = dialog.FileListBox1;
        list->scrollTo(list->model()->index(row, 0));
        const QRect place = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, keys, place.center());
    }
    // Types `text` into the file name field as the user does, key by key.
    static void typeInto(oxbrowse::TOpnFile& dialog, const QString& text) {
        dialog.Edit2->setFocus();
        QTest::keyClicks(dialog.Edit2, text);
    }
    static void replaceText(oxbrowse::TOpnFile& dialog, const QString& text) {
        dialog.Edit2->clear();
        typeInto(dialog, text);
    }
    static void pressEnter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }

    QString home, pictures;
};

}  // namespace oxtest

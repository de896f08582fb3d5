// The slide show builder made on real temporary folders, offscreen, with a link that records
// what the builder asks of the program; helpers that click its lists and run the dialogs it
// opens, one step a dialog.
#pragma once

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <functional>
#include <memory>

#include "app/qstring_printer.h"
#include "control/orvexv.h"
#include "platform/file_list.h"
#include "platform/folder_list.h"
#include "platform/message_seam.h"
#include "prefs/display_style.h"
#include "slides/open_slide.h"
#include "slides/slide_list_box.h"
#include "support/test_images.h"

namespace oxtest {

// Runs a slide show builder against a temporary folder and plays both the user and the surrounding
// program. SetUp diverts message boxes and modal dialogs into queues that a test fills beforehand,
// then make() builds the window from link(), whose callbacks read and write the fixture's own
// fields. The click helpers drive the lists with real mouse events, and the accessors read back
// what the lists then hold. Since those accessors dereference the builder, make() has to come
// first. TearDown undoes the process-wide hooks and the current folder.
class BuilderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home = QDir::currentPath();
        // Each message is recorded before it is answered. With no answer queued the reply is Ok,
        // so a test queues answers just for the questions where the choice matters.
        oxplatform::setMessageResponder([this](const oxplatform::MessageRecord& m) {
            messages.push_back(m);
            return answers.empty() ? oxplatform::MessageAnswer::Ok : takeAnswer();
        });
        oxplatform::setModalHook([this](QDialog* dialog) {
            // A failed assertion returns from this lambda, so front() is never called on an empty
            // queue.
            ASSERT_FALSE(steps.empty()) << "no step for " << dialog->metaObject()->className();
            // The step leaves the queue before it runs, because it may itself bring up another
            // dialog, which re-enters this hook and must find the following step at the front.
            auto step = std::move(steps.front());
            steps.pop_front();
            step(dialog);
        });
    }
    void TearDown() override {
        // The builder goes first, while the hooks its destruction might reach are still in place.
        // The hooks capture this fixture, so they must not outlive it.
        builder.reset();
        oxplatform::setModalHook(nullptr);
        oxplatform::setMessageResponder(nullptr);
        QDir::setCurrent(home);
    }

    QString folder(const QString& name) {
        const QString path = dir.filePath(name);
        QDir().mkpath(path);
        return path;
    }
    QString bmp(const QString& in, const QString& name) {
        const QString path = in + "/" + name;
        writeFile(path.toStdString(), makeBmp24(12, 8));
        return path;
    }
    QStringList bmps(const QString& in, const QStringList& names) {
        QStringList paths;
        for (const QString& name : names) paths << bmp(in, name);
        return paths;
    }

    oxslides::OpenSlideLink link() {
        oxslides::OpenSlideLink l;
        l.panel.viewDefaults = [this] { return viewDefaults; };
        l.panel.startupDirectory = [this] { return startupFolder; };
        l.panel.storeStartupDirectory = [this](const QString& f) { storedFolder = f; };
        // isDir() is asked first because exists() is also true for a folder: 2 means a folder, 1
        // something else that exists, 0 nothing there.
        l.panel.checkPath = [](const QString& path) {
            const QFileInfo info(path);
            return info.isDir() ? 2 : info.exists() ? 1 : 0;
        };
        l.panel.programTitle = [] { return QStringLiteral("OXView test"); };
        l.panel.showFrame = [this](bool shown) {
            calls << (shown ? "frame shown" : "frame hidden");
        };
        l.panel.style = style;
        l.runPreferences = [this] {
            calls << "preferences";
            return preferencesLeave;
        };
        return l;
    }

    // Makes the builder with the process in `startIn`, as the frame does, and shows it.
    oxslides::TOpenSlide& make(const QString& startIn, oxslides::OpenSlideValues v = {}) {
        // Without this reset, a second make() would construct the new builder while the old one
        // was still alive, as the assignment below destroys the old one last.
        builder.reset();
        QDir::setCurrent(startIn);
        v.programFolder = v.programFolder.isEmpty() ? dir.path() : v.programFolder;
        builder = std::make_unique<oxslides::TOpenSlide>(link(), std::move(v));
        builder->show();
        // EXPECT rather than ASSERT, since ASSERT needs a function returning void.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(builder.get()));
        return *builder;
    }

    oxplatform::FileList& files() const { return *builder->FileListBox1; }
    oxslides::SlideListBox& slides() const { return *builder->SelSldListBox; }
    QStringList fileItems() const { return files().Items(); }
    QStringList slideTexts() const {
        QStringList texts;
        for (int row = 0; row < slides().count(); ++row) texts << slides().shownText(row);
        return texts;
    }
    QStringList slidePaths() const { return oxslides::fullPaths(slides().entries()); }
    QStringList selectedFiles() const {
        // Names come in list order, whatever order they were clicked in.
        QStringList names;
        for (int row = 0; row < files().count(); ++row)
            if (files().Selected(row)) names << fileItems()[row];
        return names;
    }

    // Selects the named files in the file list as the user does, Ctrl held for every one after
    // the first.
    void selectFiles(const QStringList& names) {
        for (qsizetype i = 0; i < names.size(); ++i) {
            const int row = int(fileItems().indexOf(names[i]));
            // indexOf gives -1 for a name not listed; stopping here keeps an invalid row from
            // being clicked.
            ASSERT_GE(row, 0) << names[i].toStdString();
            clickRow(files(), row, i == 0 ? Qt::NoModifier : Qt::ControlModifier);
        }
    }
    void selectSlides(const QList<int>& rows) {
        for (qsizetype i = 0; i < rows.size(); ++i)
            clickRow(slides(), rows[i], i == 0 ? Qt::NoModifier : Qt::ControlModifier);
    }
    static void clickRow(QAbstractItemView& list, int row, Qt::KeyboardModifiers keys = {}) {
        const QModelIndex index = list.model()->index(row, 0);
        // A row scrolled out of view has its rectangle outside the viewport, and the click would
        // miss it.
        list.scrollTo(index);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, keys, list.visualRect(index).center());
    }
    void moveTo(const QString& folder) {
        ASSERT_TRUE(builder->DirectoryListBox->setDirectory(folder));
    }
    static void press(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // The next dialog run by the builder is answered by `step`.
    void then(std::function<void(QDialog*)> step) { steps.push_back(std::move(step)); }
    // The file dialog's answer: `path` typed and accepted, or the dialog cancelled.
    static std::function<void(QDialog*)> pickFile(const QString& path) {
        return [path](QDialog* d) {
            auto* dialog = qobject_cast<QFileDialog*>(d);
            ASSERT_TRUE(dialog);
            dialog->selectFile(path);
            // QFileDialog declares accept() protected; through the base class it is public, and
            // the virtual call still runs the file dialog's version.
            static_cast<QDialog*>(dialog)->accept();
            // A question answered No keeps the dialog; the test ends it.
            if (dialog->isVisible()) dialog->reject();
        };
    }
    void answerNext(oxplatform::MessageAnswer a) { answers.push_back(a); }
    oxplatform::MessageAnswer takeAnswer() {
        // Copied before the pop destroys it. The queue must not be empty, which the responder
        // checks.
        const auto a = answers.front();
        answers.pop_front();
        return a;
    }

    QByteArray read(const QString& path) const {
        QFile file(path);
        // A file that cannot be opened reads the same as an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString home;
    // Kept apart so that a folder stored by the builder doesn't change what it is told at the next
    // startupDirectory call.
    QString startupFolder, storedFolder;
    oxviewer::ViewDefaults viewDefaults{0, oxim::IM_ALIGNH_CENTER, oxim::IM_ALIGNV_CENTER, 4};
    // Differs from viewDefaults in every field, so a test can tell which of the two sets the
    // builder is using.
    oxviewer::ViewDefaults preferencesLeave{-2, oxim::IM_ALIGNH_RIGHT, oxim::IM_ALIGNV_BOTTOM, 1};
    oxprefs::DisplayStyle style = oxprefs::CreateDisplayStyle();
    QStringList calls;
    std::vector<oxplatform::MessageRecord> messages;
    std::deque<oxplatform::MessageAnswer> answers;
    std::deque<std::function<void(QDialog*)>> steps;
    std::unique_ptr<oxslides::TOpenSlide> builder;
};

}  // namespace oxtest

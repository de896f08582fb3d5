// The image maintenance window run from the real frame's "Image &Maintainance ..." command,
// offscreen, on real temporary folders, with the desktop's trash in a folder of the test.
#pragma once

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QPushButton>
#include <initializer_list>
#include <optional>

#include "browse/browse_window_fixture.h"
#include "maintenance/dialog_script.h"
#include "maintenance/file_maint.h"
#include "support/scoped_trash.h"

namespace oxtest {

class FileMaintTest : public BrowseWindowTest {
  protected:
    void SetUp() override {
        BrowseWindowTest::SetUp();
        target = folder("target");
        trash.emplace(QString::fromStdString(dir.file("home")));
    }
    void TearDown() override {
        BrowseWindowTest::TearDown();
        trash.reset();
    }

    bool runMaintenance(const QString& startIn,
                        const std::function<void(oxmaintenance::TFileMaint&)>& drive) {
        return runWindow<oxmaintenance::TFileMaint>("ImageMaintainance1", startIn, drive);
    }
    // Three images a.bmp, b.bmp, c.bmp in the source folder, of different sizes so that each
    // copy can be told from the others.
    QStringList threeImages() {
        return {bmp(pictures, "a.bmp", 10, 8), bmp(pictures, "b.bmp", 11, 8),
                bmp(pictures, "c.bmp", 12, 8)};
    }

    // The destination list opens `folder`, as a double-click does, which highlights it.
    static void chooseDestination(oxmaintenance::TFileMaint& w, const QString& folder) {
        ASSERT_TRUE(w.DirectoryListBoxR->setDirectory(folder));
        ASSERT_EQ(w.DestinationFolder(), folder);
    }
    // Selects exactly `rows` with the mouse, as the user does: a click on the first, Ctrl and a
    // click on each other one; the last is the current item.
    static void selectRows(oxmaintenance::TFileMaint& w, std::initializer_list<int> rows) {
        bool first = true;
        for (int row : rows) {
            clickRow(w, row, first ? Qt::NoModifier : Qt::ControlModifier);
            first = false;
        }
    }
    static void setVerify(QAction* option, bool checked) {
        if (option->isChecked() != checked) option->trigger();
        ASSERT_EQ(option->isChecked(), checked);
    }
    // Every name in `folder`, the hidden ones (a copy's temporary file) too.
    static QStringList namesIn(const QString& folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    static QByteArray contents(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QString questionOf(const QString& prefix, const QString& source,
                              const QString& destination = {}) {
        return prefix + source + (destination.isEmpty() ? QString() : "\nTo " + destination + "/");
    }

    // The row of the destination list that shows `folder`, -1 if none does.
    static int destinationRow(oxmaintenance::TFileMaint& w, const QString& folder) {
        for (int row = 0; row < w.DirectoryListBoxR->count(); ++row)
            if (w.DirectoryListBoxR->pathOf(row) == folder) return row;
        return -1;
    }
    static QPoint centreOfRow(oxmaintenance::TFileMaint& w, int row) {
        return w.DirectoryListBoxR->visualItemRect(w.DirectoryListBoxR->item(row)).center();
    }
    // A drag of `data` entering the destination list and moving over it to `at`, through the
    // window's own handlers (QDrag cannot run offscreen), as the list receives a drag: the
    // list takes moves and drops only after the drag has entered it. Answers the last event as
    // the window left it.
    struct DragAnswer {
        bool accepted = false;
        Qt::DropAction action = Qt::IgnoreAction;
    };
    template <typename Event>
    static DragAnswer send(oxmaintenance::TFileMaint& w, const QMimeData* data, QPoint at) {
        Event event(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.DirectoryListBoxR->viewport(), &event);
        return {event.isAccepted(), event.dropAction()};
    }
    static DragAnswer dragOver(oxmaintenance::TFileMaint& w, const QMimeData* data, QPoint at) {
        send<QDragEnterEvent>(w, data, at);
        return send<QDragMoveEvent>(w, data, at);
    }
    static DragAnswer drop(oxmaintenance::TFileMaint& w, const QMimeData* data, QPoint at) {
        send<QDragEnterEvent>(w, data, at);
        return send<QDropEvent>(w, data, at);
    }

    QString target;
    std::optional<ScopedTrash> trash;
};

}  // namespace oxtest

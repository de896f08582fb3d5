// The frame's way into printing: "&Print Image" and "Print All &Images" over open image
// windows, and print mode ("/P"): the frame never shown, the page printed to a PDF beside the
// first image, the program ended by closing the layout window, nothing at all with no file, and
// a copy started meanwhile not kept waiting (two real processes).
#include <sys/stat.h>

#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include "app/command_line.h"
#include "frame_fixture.h"
#include "im_api.h"
#include "platform/instance_lock.h"
#include "platform/runtime_folder.h"
#include "print/print_form.h"
#include "print/printed_pages.h"

namespace {

using oxprint::PrintOpening;
using oxprint::TPrintForm;
using oxtest::FrameTest;

// Printing is tested through a real frame. Each test installs a modal hook, which is handed the
// layout window when it runs, checks it and closes it so that the modal run can end. The hook goes
// in before the menu command is triggered or the frame is built, since either may bring up the
// window. Tests of print mode build the frame with startPrintMode and then wait in programEnded,
// while the menu tests use the frame from the base fixture and go on with it afterwards.
constexpr QRgb kRed = 0xFF0000, kBlue = 0x0000FF;

class PrintCommandsTest : public FrameTest {
  protected:
    // A frame closed by an earlier test asked the application to quit, which ends every modal
    // run at once until the application's own loop has run again: run it once.
    void SetUp() override {
        FrameTest::SetUp();
        QCoreApplication::processEvents();
        // Queued before exec, which would otherwise not return; with 0 ms the quit comes as soon
        // as the loop runs.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
    }
    void TearDown() override {
        // No test closes the second copy, so it is killed here, before the base fixture tears
        // down. The wait of up to 5 seconds lets the process be gone by then.
        if (second.state() != QProcess::NotRunning) {
            second.kill();
            second.waitForFinished(5000);
        }
        FrameTest::TearDown();
    }
    // Runs `command` and drives the print layout window it opens with `drive`, then closes it.
    void runPrintForm(const std::function<void()>& command,
                      const std::function<void(TPrintForm&)>& drive) {
        // The checks in `drive` run only inside the hook. Without this flag a command that opens
        // no layout window would pass with none of them made.
        bool ran = false;
        oxplatform::setModalHook([&](QDialog* d) {
            if (auto* form = qobject_cast<TPrintForm*>(d)) {
                ran = true;
                drive(*form);
                // Ends the modal run, so that command() below can return.
                form->close();
            }
        });
        command();
        EXPECT_TRUE(ran) << "the print layout window ran";
    }
    // Waits up to 10 seconds until the buffer status of each page image has bit 4 or bit 8 set: a
    // status of 4, 8 or 12 passes, 3 does not. With no page images it is true at once, so callers
    // check their number first.
    static bool decoded(TPrintForm& f) {
        return QTest::qWaitFor(
            [&] {
                for (auto* image : f.pageImages())
                    if (!(IM_BufStatus(image->Buffer()) & (4 | 8))) return false;
                return true;
            },
            10000);
    }
    // Print mode as the program starts it: the command line read, the frame made and not shown.
    void startPrintMode(const QStringList& arguments, std::function<void()> releaseLock = nullptr) {
        // The command line has to be adopted before the frame is made, because the frame is built
        // on program() and finds PrintMode there. The test folder goes along as the folder for
        // bare names such as "a.bmp".
        oxapp::adoptCommandLine(
            oxapp::readCommandLine(arguments, QString::fromStdString(dir.path().string())),
            program());
        ASSERT_TRUE(program().PrintMode);
        auto s = setup();
        // Says that no printer is installed, whatever the machine has, so that the page ends up in
        // a PDF the test can open.
        s.printersInstalled = [] { return false; };
        s.releaseStartupLock = std::move(releaseLock);
        frame = std::make_unique<oxapp::TOXView>(program(), std::move(s));
        frame->installEventFilter(&showWatch);
    }
    // The sign of the end is that PendingFiles holds no list any more; a list that is there but
    // empty still means running. The lock is taken anew for each look and dropped in between, so
    // events handled during the wait can take it too.
    bool programEnded(int timeoutMs = 10000) {
        return QTest::qWaitFor(
            [this] {
                std::lock_guard lock(program().PendingLock);
                return !program().PendingFiles.has_value();
            },
            timeoutMs);
    }

    // Counts the frame's showings.
    struct ShowWatch : QObject {
        int shown = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Show) ++shown;
            // Passes the event on; true would keep it from the frame.
            return false;
        }
    } showWatch;
    // A member and not a local of the hook that starts it, so the process outlives the hook and
    // TearDown can end it.
    QProcess second;
};

TEST_F(PrintCommandsTest, PrintImageLaysOutTheCurrentWindowsImageAndOffersEveryWindowToInsert) {
    oxapp::TOXView& f = start();
    const QStringList names = {QString::fromStdString(image("a.bmp")),
                               QString::fromStdString(image("b.bmp"))};
    queue(names);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(f.item("Print1")->isEnabled());
    // Names the current window outright, so that the image laid out below is known to be the one
    // from b.bmp.
    windows()[1]->FormActivate();
    ASSERT_EQ(f.CurrentWindow, windows()[1]);
    runPrintForm([&] { f.item("Print1")->trigger(); },
                 [&](TPrintForm& form) {
                     ASSERT_TRUE(form.ImageShape);
                     // The same buffer number means that the layout shows the image the window
                     // already holds. Closing the layout must therefore leave that buffer alone,
                     // which the last check of the test confirms.
                     EXPECT_EQ(form.ImageShape->Buffer(), windows()[1]->OrvexV1->Buffer());
                     EXPECT_EQ(form.pageImages().size(), 1);
                     EXPECT_FALSE(f.PrintAllImages);
                     EXPECT_TRUE(form.Insert1->menuAction()->isVisible());
                 });
    EXPECT_TRUE(f.isVisible()) << "the frame goes on";
    EXPECT_TRUE(program().PendingFiles.has_value());
    EXPECT_TRUE(windows()[1]->OrvexV1->BufStatus() & oxim::bufState(oxim::sBUF_DECODED))
        << "the window's image is still there";
}

TEST_F(PrintCommandsTest, PrintAllImagesTilesEveryWindowsImageInWindowOrder) {
    oxapp::TOXView& f = start();
    queue({QString::fromStdString(image("a.bmp")), QString::fromStdString(image("b.bmp")),
           QString::fromStdString(image("c.bmp"))});
    ASSERT_TRUE(settle());
    runPrintForm([&] { f.item("PrintImage1")->trigger(); },
                 [&](TPrintForm& form) {
                     EXPECT_TRUE(f.PrintAllImages);
                     QList<int> buffers;
                     for (auto* image : form.pageImages()) buffers.append(image->Buffer());
                     QList<int> expected;
                     for (auto* w : windows()) expected.append(w->OrvexV1->Buffer());
                     // Compares the lists in order, so a right set of images in the wrong sequence
                     // fails too.
                     EXPECT_EQ(buffers, expected);
                     // Index 2 is the third of three cells. The expected cell is worked out from
                     // the sheet's present geometry, so the check holds for whatever size the
                     // window has.
                     EXPECT_EQ(form.pageImages()[2]->geometry(),
                               oxprint::tileCells(3, form.PageShape->geometry(), false)[2]);
                 });
    // The flag was true while the layout window ran and must be down again, or a later "Print
    // Image" would start with it set.
    EXPECT_FALSE(f.PrintAllImages);
    EXPECT_EQ(windows().size(), 3);
}

TEST_F(PrintCommandsTest, PrintModePrintsOnePageWithBothImagesTiledAndEnds) {
    const std::string a = dir.file("a.bmp"), b = dir.file("b.gif");
    // Two plain colours, so that each image can be found again on the printed page by its colour
    // alone.
    oxtest::writeFile(a, oxtest::makeBmp24(40, 30, oxtest::solidColour(kRed)));
    oxtest::writeFile(b, oxtest::makeSolidGif(40, 30, kBlue));
    bool ran = false;
    QList<QRect> shown;
    oxplatform::setModalHook([&](QDialog* d) {
        auto* form = qobject_cast<TPrintForm*>(d);
        if (!form) return;
        ran = true;
        EXPECT_FALSE(frame->isVisible()) << "a printing copy never shows its frame";
        EXPECT_FALSE(form->Insert1->menuAction()->isVisible());
        EXPECT_FALSE(form->Remove1->isVisible());
        ASSERT_EQ(form->pageImages().size(), 2);
        EXPECT_TRUE(decoded(*form));
        // Where the preview shows each image, in device pixels from the sheet's corner.
        for (auto* image : form->pageImages()) {
            QRect drawn;
            // Polled, as the view rectangle may not be there yet; a result of 0 means that `drawn`
            // has been filled.
            EXPECT_TRUE(QTest::qWaitFor([&] { return IM_GetViewRect(image, &drawn) == 0; }, 5000));
            // The rectangle counts from the image's own corner; adding the image's position makes
            // it count from the sheet's.
            drawn.translate(image->pos());
            shown.append(
                QRect(drawn.topLeft() * form->PreviewScale, drawn.size() * form->PreviewScale));
        }
        // Prints before closing, because closing the layout window ends the program in print mode.
        QTest::mouseClick(form->PrintNowBtn, Qt::LeftButton);
        form->close();
    });
    startPrintMode({"/P", "a.bmp", "b.gif"});
    ASSERT_TRUE(programEnded()) << "closing the layout window ends the program";
    EXPECT_TRUE(ran);
    EXPECT_EQ(showWatch.shown, 0);
    EXPECT_TRUE(messages.empty());
    const QString pdf = QString::fromStdString(dir.file("a.pdf"));
    ASSERT_TRUE(QFile::exists(pdf)) << "printed beside the first image";
    const QString pages = QString::fromStdString(dir.file("pages"));
    QDir().mkpath(pages);
    // The program's printer prints at 1200 dots per inch; the page is looked at with 40.
    constexpr int kDpi = 40, kPrinterDpi = 1200;
    const QList<QImage> printed = oxtest::pdfPages(pdf, kDpi, pages);
    ASSERT_EQ(printed.size(), 1);
    ASSERT_EQ(shown.size(), 2);
    // Tiled on a portrait sheet, one above the other, and printed where the preview showed them.
    const QRect red = oxtest::areaOf(printed[0], kRed), blue = oxtest::areaOf(printed[0], kBlue);
    EXPECT_LT(red.bottom(), blue.top());
    const QRect areas[] = {red, blue};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "red" : "blue");
        // Device pixels become pixels of the 40 dpi picture: 1200 device pixels, one inch, give
        // 1200 * 40 / 1200 = 40. The sums are done in floating point, and the tolerance of 2
        // pixels below is a twentieth of an inch.
        const QRectF expected(QPointF(shown[i].topLeft()) * kDpi / kPrinterDpi,
                              QSizeF(shown[i].size()) * kDpi / kPrinterDpi);
        EXPECT_NEAR(areas[i].left(), expected.left(), 2);
        EXPECT_NEAR(areas[i].top(), expected.top(), 2);
        EXPECT_NEAR(areas[i].width(), expected.width(), 2);
        EXPECT_NEAR(areas[i].height(), expected.height(), 2);
    }
}

TEST_F(PrintCommandsTest, PrintModeWithNoExistingFileShowsItsMessageAndEnds) {
    bool ran = false;
    // Once true it stays true, even if another kind of dialog runs afterwards.
    oxplatform::setModalHook([&](QDialog* d) { ran = ran || qobject_cast<TPrintForm*>(d); });
    startPrintMode({"/P", "missing.bmp"});
    // Checked before any waiting: the message has been given by the time the frame is constructed.
    EXPECT_EQ(messages, std::vector<std::string>{"File \"missing.bmp\" not found."});
    ASSERT_TRUE(programEnded()) << "a frame never shown could not be closed: the program ends";
    EXPECT_FALSE(ran) << "nothing is printed";
    EXPECT_EQ(showWatch.shown, 0);
}

TEST_F(PrintCommandsTest, ACopyStartedWhileTheLayoutWindowRunsIsNotKeptWaiting) {
    oxplatform::RuntimeFolder runtime{QString::fromStdString(dir.file("runtime")), true, {}};
    QDir().mkpath(runtime.path);
    ::chmod(runtime.path.toLocal8Bit().constData(), 0700);
    // Held by this process in the runtime folder that the second copy is given too, so both
    // contend for one lock.
    std::unique_ptr<oxplatform::InstanceLock> lock = oxplatform::InstanceLock::acquire(runtime);
    ASSERT_TRUE(lock && lock->held());
    const std::string a = image("a.bmp");
    const std::string other = image("other.bmp");
    bool ran = false, secondStarted = false;
    oxplatform::setModalHook([&](QDialog* d) {
        auto* form = qobject_cast<TPrintForm*>(d);
        if (!form) return;
        ran = true;
        EXPECT_FALSE(lock->held()) << "the start-up lock has gone before the window runs";
        // The second copy shares the runtime folder, and with it the lock, but gets a home folder
        // inside the test's folder and needs no display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", QString::fromStdString(dir.file("home")));
        second.setProcessEnvironment(env);
        second.start(OXVIEW_PROGRAM, {QString::fromStdString(other)});
        // Its frame is up, and its hand-off channel listens, once it is past the lock.
        const QString socket =
            QStringLiteral("%1/oxview-%2.sock").arg(runtime.path).arg(second.processId());
        // The wait keeps handling events here, so the layout window stays alive while the other
        // process starts.
        secondStarted = QTest::qWaitFor([&] { return QFile::exists(socket); }, 20000);
        EXPECT_TRUE(form->isVisible()) << "while the layout window still runs";
        form->close();
    });
    // The frame is handed the release as a callback. The lambda refers to the local `lock`, which
    // lives until the test ends, after the frame has used it.
    startPrintMode({"/P", QString::fromStdString(a)}, [&lock] { lock->release(); });
    ASSERT_TRUE(programEnded());
    EXPECT_TRUE(ran);
    EXPECT_TRUE(secondStarted) << "the second copy started while the first was printing";
}

}  // namespace

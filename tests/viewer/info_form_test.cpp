// The image info box, offscreen: its layout, the collapse without a tracker, the error text,
// its position handed out on hiding and closing and back on showing, the frame's callbacks.
#include "viewer/info_form.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <memory>

#include "imaging/control/orvexv.h"
#include "imaging/core/engine.h"
#include "imaging/im_api.h"
#include "prefs/display_style.h"
#include "support/layout_checks.h"
#include "support/test_images.h"
#include "viewer/image_status.h"
#include "viewer/info_tracking.h"

namespace {

using namespace std::chrono_literals;
using oxviewer::InfoTracking;
using oxviewer::TImageStatus;
using oxviewer::TInfoForm;

constexpr int kPanelBottom = 44 + 61;

// What the main frame keeps for the box and hears from it.
struct FakeFrameState {
    QPoint stored{2, 30};
    std::vector<QPoint> positionsHandedIn;
    int pollsStarted = 0;
    int destroyed = 0;
    QWidget* window = nullptr;
};

// A control watching one image, with its tracker.
struct WatchedImage {
    TOrvexV control;
    TImageStatus tracker;
};

class InfoFormTest : public ::testing::Test {
  protected:
    void SetUp() override { IM_Init(0); }
    void TearDown() override {
        delete box.data();
        images.clear();
        IM_DeInit();
    }
    TInfoForm::FrameLink link() {
        TInfoForm::FrameLink l;
        l.StoredPosition = [this] { return frame.stored; };
        l.PositionChanged = [this](QPoint p) {
            frame.positionsHandedIn.push_back(p);
            frame.stored = p;
        };
        l.StartPoll = [this] { ++frame.pollsStarted; };
        l.ActivateFrame = [this] {
            if (frame.window) frame.window->activateWindow();
        };
        l.Destroyed = [this] {
            ++frame.destroyed;
            box = nullptr;
        };
        return l;
    }
    TInfoForm* open() {
        box = new TInfoForm(tracking, link());
        return box;
    }
    // A decoded image (or a file that is not one) and its tracker, reset as a window does.
    TImageStatus* image(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = dir.file(name);
        oxtest::writeFile(path, bytes);
        auto& watched = images.emplace_back(std::make_unique<WatchedImage>());
        watched->control.show();
        watched->control.setFilename(QString::fromStdString(path));
        oxviewer::ResetStatus(watched->tracker, &watched->control);
        oxim::Engine::instance().waitForStatus(watched->control.Buffer(),
                                               oxim::kStatusDecoded | oxim::kStatusError, 10s);
        return &watched->tracker;
    }
    QLabel* caption(const QString& text) {
        for (QLabel* label : box->findChildren<QLabel*>())
            if (label->text() == text) return label;
        return nullptr;
    }
    static std::vector<QWidget*> directChildren(QWidget* widget) {
        const auto found = widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        return {found.begin(), found.end()};
    }

    oxtest::TempDir dir;
    InfoTracking tracking;  // the program's
    FakeFrameState frame;
    QPointer<TInfoForm> box;
    std::vector<std::unique_ptr<WatchedImage>> images;
};

TEST_F(InfoFormTest, TheLabelsStandInTheirRowsAndColumns) {
    tracking.InfoTracker = image("a.bmp", oxtest::makeBmp24(30, 20));
    open();
    EXPECT_EQ(box->windowTitle(), "Image Information");
    EXPECT_TRUE(box->isVisible());
    EXPECT_GE(box->width(), 286);
    EXPECT_GE(box->height(), kPanelBottom);

    struct Row {
        const char* caption;
        const char* value;
        bool inPanel;
    };
    const Row rows[] = {
        {"Filename:", "FileNm", false},        {"File Size:", "SizeLabel", false},
        {"File Date:", "CreatedLabel", false}, {"Dimensions:", "DimLabel", true},
        {"Colors:", "ColorLabel", true},       {"Page:", "PageLbl", true},
        {"Zoom:", "Zoomlabel", true},          {"Status:", "Status", true},
    };
    auto inBox = [&](QWidget* w) { return QRect(w->mapTo(box.data(), QPoint(0, 0)), w->size()); };
    int lastBottom = 0, captionLeft = -1, valueLeft = -1;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.caption);
        QLabel* label = caption(row.caption);
        ASSERT_NE(label, nullptr);
        auto* value = box->findChild<QLabel*>(row.value);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(box->InfoPanel->isAncestorOf(label), row.inPanel);
        EXPECT_EQ(box->InfoPanel->isAncestorOf(value), row.inPanel);
        const QRect at = inBox(label), valueAt = inBox(value);
        // One row below the other, the captions in one column, the values in the next.
        EXPECT_GE(at.top(), lastBottom);
        EXPECT_EQ(valueAt.top(), at.top());
        if (captionLeft < 0) captionLeft = at.left(), valueLeft = valueAt.left();
        EXPECT_EQ(at.left(), captionLeft);
        EXPECT_EQ(valueAt.left(), valueLeft);
        EXPECT_GT(valueAt.left(), at.right());
        lastBottom = at.bottom() + 1;
    }
    EXPECT_EQ(box->InfoPanel->frameShape(), QFrame::NoFrame);
    EXPECT_TRUE(box->ErrorMessage->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(box->ErrorMessage->wordWrap());
    EXPECT_EQ(box->ErrorMessage->parentWidget(), box->InfoPanel->parentWidget())
        << "the error text takes the details' place";
}

class InfoFormFonts : public InfoFormTest,
                      public ::testing::WithParamInterface<oxtest::FontCase> {};

// No text is cut or runs into another at the display style's fonts: a long path loses its
// middle instead of widening the box, and an error text wraps in the details' place.
TEST_P(InfoFormFonts, EveryTextShowsWholeAndALongPathIsShortened) {
    const oxprefs::DisplayStyle style = oxtest::displayStyleFor(GetParam());
    TImageStatus* shortName = image("\u00dc.bmp", oxtest::makeBmp24(5, 5));
    const std::string longFolder = "a folder whose name goes on and on " + std::string(60, 'x');
    QDir().mkpath(QString::fromStdString(dir.file(longFolder)));
    TImageStatus* longName =
        image(longFolder + "/\u00dcber and a long file name too.bmp", oxtest::makeBmp24(5, 5));
    TImageStatus* broken = image("broken.bmp", {'B', 'M', 1, 2, 3});
    TInfoForm::FrameLink l = link();
    l.ApplyStyle = [&style](QWidget* styled) { oxprefs::ApplyDisplayStyle(styled, style); };
    tracking.InfoTracker = shortName;
    box = new TInfoForm(tracking, std::move(l));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.data()));
    const int width = box->width();
    oxtest::expectTextsShowWhole(box);

    tracking.SetInfoTracker(longName);
    QCoreApplication::processEvents();
    EXPECT_EQ(box->width(), width) << "the box keeps its width";
    EXPECT_EQ(box->FileNm->text(), longName->FileName);
    EXPECT_LT(box->FileNm->width(), box->FileNm->sizeHint().width()) << "shortened in the middle";
    EXPECT_EQ(box->FileNm->toolTip(), longName->FileName);
    oxtest::expectTextsShowWhole(box);

    tracking.SetInfoTracker(broken);
    QCoreApplication::processEvents();
    EXPECT_TRUE(box->ErrorMessage->isVisible());
    oxtest::expectTextsShowWhole(box);
}

INSTANTIATE_TEST_SUITE_P(Fonts, InfoFormFonts, ::testing::ValuesIn(oxtest::kFontCases),
                         oxtest::fontCaseName);

TEST_F(InfoFormTest, ItIsAFixedStayOnTopToolWindowWithOnlyACloseButton) {
    open();
    const Qt::WindowFlags flags = box->windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    for (Qt::WindowType wanted : {Qt::WindowStaysOnTopHint, Qt::WindowCloseButtonHint,
                                  Qt::WindowTitleHint, Qt::CustomizeWindowHint})
        EXPECT_TRUE(flags & wanted) << wanted;
    for (Qt::WindowType unwanted : {Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
                                    Qt::WindowContextHelpButtonHint})
        EXPECT_FALSE(flags & unwanted) << unwanted;
    EXPECT_EQ(box->minimumSize(), box->maximumSize()) << "not resizable";
}

TEST_F(InfoFormTest, WithoutATrackerItShrinksToItsTitleBarAndComesBackWithOne) {
    open();
    EXPECT_TRUE(box->isVisible()) << "it stays open";
    EXPECT_EQ(box->height(), 1);
    for (QWidget* child : directChildren(box)) EXPECT_FALSE(child->isVisible());

    TImageStatus* tracker = image("b.bmp", oxtest::makeBmp24(30, 20));
    tracking.SetInfoTracker(tracker);
    EXPECT_EQ(tracking.InfoTracker, tracker);
    EXPECT_GE(box->height(), kPanelBottom);
    for (QWidget* child : directChildren(box)) EXPECT_TRUE(child->isVisible());
    EXPECT_EQ(box->FileNm->text().toStdString(), dir.file("b.bmp"));
    EXPECT_EQ(box->SizeLabel->text(), tracker->SizeText);
    EXPECT_EQ(box->CreatedLabel->text(), tracker->DateText);
    EXPECT_EQ(box->DimLabel->text(), "30x20");
    EXPECT_EQ(box->ColorLabel->text(), tracker->ColorsText);
    EXPECT_EQ(box->PageLbl->text(), "1 of 1");
    EXPECT_EQ(box->Zoomlabel->text(), "Shrink to Fit");
    EXPECT_EQ(box->Status->text(), "Decoded");
    EXPECT_GE(box->DimLabel->width(), box->DimLabel->sizeHint().width()) << "values fit their text";

    tracking.SetInfoTracker(nullptr);
    EXPECT_EQ(tracking.InfoTracker, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->height(), 1);
    for (QWidget* child : directChildren(box)) EXPECT_FALSE(child->isVisible());
}

TEST_F(InfoFormTest, SettingTheSameTrackerAgainShowsNothingNew) {
    TImageStatus* tracker = image("c.bmp", oxtest::makeBmp24(4, 4));
    open();
    tracking.SetInfoTracker(tracker);
    tracker->FileName = "elsewhere.bmp";
    tracking.SetInfoTracker(tracker);
    EXPECT_EQ(box->FileNm->text().toStdString(), dir.file("c.bmp"));
    box->ShowTracker(tracker);
    EXPECT_EQ(box->FileNm->text(), "elsewhere.bmp");
}

TEST_F(InfoFormTest, ATrackerInErrorHidesThePanelAndShowsTheErrorText) {
    TImageStatus* broken = image("words.bmp", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'g'});
    TImageStatus* good = image("good.bmp", oxtest::makeBmp24(8, 8));
    tracking.InfoTracker = broken;
    open();
    EXPECT_FALSE(box->InfoPanel->isVisible());
    EXPECT_TRUE(box->ErrorMessage->isVisible());
    EXPECT_EQ(box->ErrorMessage->text(), "Error(3) - not a supported image file");
    EXPECT_EQ(box->FileNm->text().toStdString(), dir.file("words.bmp"));
    EXPECT_EQ(box->SizeLabel->text(), "10");
    const int height = box->height();
    EXPECT_GE(height, kPanelBottom);
    const QPoint errorPlace = box->ErrorMessage->mapTo(box.data(), QPoint(5, 5));
    EXPECT_EQ(box->childAt(errorPlace), box->ErrorMessage);

    tracking.SetInfoTracker(good);
    EXPECT_TRUE(box->InfoPanel->isVisible());
    EXPECT_EQ(box->Status->text(), "Decoded");
    EXPECT_FALSE(box->ErrorMessage->isVisible());
    QWidget* atErrorPlace = box->childAt(errorPlace);
    EXPECT_TRUE(atErrorPlace == box->InfoPanel || box->InfoPanel->isAncestorOf(atErrorPlace))
        << "the panel takes the error text's place";
    EXPECT_EQ(box->height(), height) << "the box keeps its height";
}

TEST_F(InfoFormTest, ClosedAndOpenedAgainItComesBackWhereItWas) {
    frame.stored = QPoint(40, 50);
    open();
    EXPECT_EQ(box->pos(), QPoint(40, 50));
    box->move(300, 210);
    QTRY_COMPARE(box->pos(), QPoint(300, 210));

    box->close();
    ASSERT_FALSE(frame.positionsHandedIn.empty());
    EXPECT_EQ(frame.positionsHandedIn.back(), QPoint(300, 210));
    QTRY_VERIFY(box.isNull());
    EXPECT_EQ(frame.destroyed, 1);
    EXPECT_EQ(tracking.Box(), nullptr);

    open();
    EXPECT_EQ(box->pos(), QPoint(300, 210));
}

TEST_F(InfoFormTest, HiddenAndShownItKeepsItsPlace) {
    open();
    box->move(120, 130);
    QTRY_COMPARE(box->pos(), QPoint(120, 130));
    box->hide();
    ASSERT_FALSE(frame.positionsHandedIn.empty());
    EXPECT_EQ(frame.positionsHandedIn.back(), QPoint(120, 130));
    EXPECT_FALSE(box.isNull()) << "hiding is not closing";
    box->show();
    EXPECT_EQ(box->pos(), QPoint(120, 130));
    EXPECT_EQ(frame.destroyed, 0);
}

TEST_F(InfoFormTest, DestructionTellsTheFrameAndTheTrackerLivesOn) {
    TImageStatus* tracker = image("d.bmp", oxtest::makeBmp24(4, 4));
    open();
    EXPECT_EQ(tracking.Box(), box.data());
    delete box.data();
    EXPECT_EQ(frame.destroyed, 1);
    EXPECT_TRUE(box.isNull());
    EXPECT_EQ(tracking.Box(), nullptr);
    tracking.SetInfoTracker(tracker);
    EXPECT_EQ(tracking.InfoTracker, tracker) << "the tracker is kept for the next box";
}

TEST_F(InfoFormTest, ActivationStartsThePollAndIsHandedBackToTheFrame) {
    QWidget mainFrame;
    mainFrame.show();
    frame.window = &mainFrame;
    open();
    box->activateWindow();
    QTRY_VERIFY(box->isActiveWindow());
    EXPECT_GE(frame.pollsStarted, 1);

    EXPECT_TRUE(box->HandActivationBack());
    QTRY_VERIFY(mainFrame.isActiveWindow());
    EXPECT_FALSE(box->HandActivationBack()) << "only while the box is active";
}

TEST_F(InfoFormTest, TheDisplayStyleIsAppliedBeforeTheFirstTracker) {
    tracking.InfoTracker = image("e.bmp", oxtest::makeBmp24(4, 4));
    TInfoForm::FrameLink l = link();
    QString fileNameWhenStyled = "not styled";
    l.ApplyStyle = [&](QWidget* styled) {
        fileNameWhenStyled = styled->findChild<QLabel*>("FileNm")->text();
        QFont big = styled->font();
        big.setPointSize(big.pointSize() * 3);
        styled->setFont(big);
    };
    box = new TInfoForm(tracking, std::move(l));
    EXPECT_EQ(fileNameWhenStyled, "");
    QLabel* label = caption("Filename:");
    ASSERT_NE(label, nullptr);
    EXPECT_GE(label->width(), label->sizeHint().width()) << "captions fit the styled font";
    EXPECT_GE(label->height(), label->sizeHint().height());
    EXPECT_GE(box->SizeLabel->width(), box->SizeLabel->sizeHint().width());
}

}  // namespace

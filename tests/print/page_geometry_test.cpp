// The print layout's arithmetic: the sheet of a page layout, the preview scale, keeping images
// on the page, the tiling grid and dragging within the sheet.
#include "print/page_geometry.h"

#include <gtest/gtest.h>

#include <QPageLayout>

#include "qt_geometry_printer.h"

namespace {

using oxprint::PrinterSheet;

TEST(PageGeometryTest, TheSheetOfAPageLayoutIsItsFullRectangleWithThePaintRectangleInside) {
    // At 144 dots per inch a point is two pixels, so 600 x 800 points make 1200 x 1600. The four
    // margins all differ, so a mix-up of sides would show: left and top, 20 and 30, become the
    // offset (40, 60), while right and bottom, 40 and 50, take another 80 and 100 pixels from the
    // printable size, leaving 1080 x 1440.
    const QPageLayout layout(QPageSize(QSizeF(600, 800), QPageSize::Point), QPageLayout::Portrait,
                             QMarginsF(20, 30, 40, 50), QPageLayout::Point);
    const PrinterSheet sheet = oxprint::sheetOfLayout(layout, 144);
    EXPECT_EQ(sheet.physical, QSize(1200, 1600));
    EXPECT_EQ(sheet.offset, QPoint(40, 60));
    EXPECT_EQ(sheet.printable, QSize(1200 - 40 - 80, 1600 - 60 - 100));
    // A default-constructed layout is invalid, and the physical size then stays an empty optional
    // instead of a size of zero.
    EXPECT_FALSE(oxprint::sheetOfLayout(QPageLayout(), 144).physical) << "an invalid layout";
}

// The scale is a whole-number division rounded down: 9583 / 256 gives 37, 511 / 256 gives 1 and
// 512 / 256 gives 2. For 100 x 80 the quotient is 0, which is raised to 1 because sizes are later
// divided by the scale.
TEST(PageGeometryTest, ThePreviewScaleIsThePrintableShortSideOver256) {
    const struct {
        QSize printable;
        bool landscape;
        int scale;
    } cases[] = {
        {{9583, 13699}, false, 37},  // A4 at 1200 dpi, portrait: the width
        {{13699, 9583}, true, 37},   // landscape: the height
        {{511, 2000}, false, 1},    {{512, 2000}, false, 2},
        {{100, 80}, false, 1},  // a printer of fewer than 256 pixels still gets a scale of 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.printable.width() << "x" << c.printable.height());
        // With no offset and a physical size equal to the printable one, the scale here can depend
        // on nothing but the printable size and the orientation.
        const PrinterSheet sheet{c.printable, QPoint(0, 0), c.printable};
        EXPECT_EQ(oxprint::pageGeometry(sheet, c.landscape).previewScale, c.scale);
    }
}

TEST(PageGeometryTest, WithoutAPhysicalSizeTheSheetIsThePrintableAreaPlusTheOffset) {
    const PrinterSheet told{QSize(1000, 1400), QPoint(40, 60), QSize(1100, 1500)};
    const PrinterSheet untold{QSize(1000, 1400), QPoint(40, 60), std::nullopt};
    const auto withSize = oxprint::pageGeometry(told, false);
    const auto without = oxprint::pageGeometry(untold, false);
    EXPECT_EQ(withSize.physicalSize, QSize(1100, 1500));
    // The offset is added once per axis, 1000 + 40 and 1400 + 60, so this sheet has no margin at
    // the right or bottom.
    EXPECT_EQ(without.physicalSize, QSize(1040, 1460));
    EXPECT_EQ(without.previewScale, 3);
    EXPECT_EQ(without.sheet, QSize(1040 / 3, 1460 / 3));
    // Each number is divided by the scale of 3 and rounded down by itself: 40 / 3 is 13, 60 / 3 is
    // 20, 1000 / 3 is 333 and 1400 / 3 is 466.
    EXPECT_EQ(without.printable, QRect(13, 20, 333, 466));
}

// The far edges are those of the printable area, 210 and 310, but the near limit is the sheet's
// own corner (0, 0), not (10, 10). The 300 x 400 image at (100, 100) first moves to (-90, -90),
// then loses the 90 pixels beyond the corner on each axis, which leaves 210 x 310.
TEST(PageGeometryTest, KeepingOnThePageMovesBackFromTheFarEdgesAndCutsAtTheSheetsCorner) {
    const QRect printable(10, 10, 200, 300);
    const struct {
        QRect image, kept;
    } cases[] = {
        {{20, 20, 50, 50}, {20, 20, 50, 50}},      // inside: left alone
        {{190, 290, 50, 50}, {160, 260, 50, 50}},  // beyond the right and bottom: moved back
        {{100, 100, 300, 400}, {0, 0, 210, 310}},  // larger than the page: moved, then cut
        {{-20, -30, 60, 60}, {0, 0, 40, 30}},      // over the sheet's corner: cut there
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.image.x() << "," << c.image.y());
        EXPECT_EQ(oxprint::keepOnPage(c.image, printable), c.kept);
    }
}

TEST(PageGeometryTest, TilingFindsTheGridAndDropsEmptyRows) {
    const struct {
        const char* name;
        int count;
        QRect printable;
        bool landscape;
        int columns, rows;
    } cases[] = {
        {"one image takes the whole area", 1, {4, 4, 259, 370}, false, 1, 1},
        {"three in portrait: two by two", 3, {4, 4, 259, 370}, false, 2, 2},
        {"five in portrait: two by three", 5, {4, 4, 259, 370}, false, 2, 3},
        {"five on a square page: the third row is dropped", 5, {0, 0, 300, 300}, false, 3, 2},
        {"two in landscape: side by side", 2, {4, 4, 370, 259}, true, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QRect> cells = oxprint::tileCells(c.count, c.printable, c.landscape);
        // Asserted, not just expected: the lines below index into the list and take its first and
        // last cell.
        ASSERT_EQ(cells.size(), c.count);
        // The grid's columns and rows, and cells that share the area out without gaps.
        QList<int> lefts, tops;
        // Counting distinct left and top edges gives the grid's size only if the cells of a column
        // share one x and those of a row share one y.
        for (const QRect& cell : cells) {
            if (!lefts.contains(cell.x())) lefts.append(cell.x());
            if (!tops.contains(cell.y())) tops.append(cell.y());
        }
        EXPECT_EQ(lefts.size(), c.columns);
        EXPECT_EQ(tops.size(), c.rows);
        EXPECT_EQ(cells.first().topLeft(), c.printable.topLeft());
        const QRect& firstRowEnd = cells[std::min(c.columns, c.count) - 1];
        if (c.count >= c.columns) {
            // The edge is written as x plus width because QRect::right() lies one pixel short of
            // it.
            EXPECT_EQ(firstRowEnd.x() + firstRowEnd.width(), c.printable.x() + c.printable.width());
        }
        const QRect& last = cells.last();
        EXPECT_EQ(last.y() + last.height(), c.printable.y() + c.printable.height());
    }
    EXPECT_TRUE(oxprint::tileCells(0, {0, 0, 100, 100}, false).isEmpty());
}

TEST(PageGeometryTest, ThreeInPortraitLeaveTheLastCellEmpty) {
    const QList<QRect> cells = oxprint::tileCells(3, {4, 4, 259, 370}, false);
    // 259 pixels do not halve evenly: the first column gets 129 and the last takes the remaining
    // 130, starting at 4 + 129 = 133. The height of 370 splits into two rows of 185.
    EXPECT_EQ(cells, (QList<QRect>{{4, 4, 129, 185}, {133, 4, 130, 185}, {4, 189, 129, 185}}));
}

TEST(PageGeometryTest, DraggingIsHeldInsideTheSheetAndSaysHowFarItWasHeldBack) {
    const QSize sheet(300, 400);
    const QRect image(10, 20, 100, 50);
    QPoint held;
    EXPECT_EQ(oxprint::dragWithin(image, {5, 5}, sheet, &held), QRect(15, 25, 100, 50));
    EXPECT_EQ(held, QPoint(0, 0));
    EXPECT_EQ(oxprint::dragWithin(image, {-30, -50}, sheet, &held), QRect(0, 0, 100, 50));
    EXPECT_EQ(held, QPoint(20, 30));
    EXPECT_EQ(oxprint::dragWithin(image, {500, 500}, sheet, &held), QRect(200, 350, 100, 50));
    // The value is the place reached minus the place asked for. The drag asks for (510, 520) and
    // the image stops at (200, 350), which gives (-310, -170). Each call overwrites what the call
    // before left in it.
    EXPECT_EQ(held, QPoint(-310, -170));
}

}  // namespace

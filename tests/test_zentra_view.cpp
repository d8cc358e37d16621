// The Zentra view's arithmetic and the pen stamp, without windows.

#include <gtest/gtest.h>

#include "engine/panorama_project.h"
#include "engine/stitcher.h"
#include "views/zentra_view.h"

// The zoom factor is a divisor, so a larger value draws a smaller picture. With a fit of 5 the
// limits are 5 / 4 = 1.25 and 5 * 2 = 10, and 3 passes unchanged.
TEST(ZentraZoom, HeldBetweenAQuarterAndTwiceTheFit)
{
    // 3072 / 576 rounds to a fit of 5.
    const struct {
        float zoom, held;
    } cases[] = {{20.0f, 10.0f}, {0.5f, 1.25f}, {3.0f, 3.0f}};
    for (const auto& c : cases) {
        ZentraViewState view;
        view.zoomFactor = c.zoom;
        limitZentraZoom(view, 3072, 1536, 576, 500);
        EXPECT_FLOAT_EQ(view.zoomFactor, c.held) << c.zoom;
    }
    ZentraViewState view;
    view.zoomFactor = 2.0f;
    limitZentraZoom(view, 3072, 1536, 576, 500);
    // The scroll range is the scaled picture less the client area: 3072 / 2 - 576 = 960 across and
    // 1536 / 2 - 500 = 268 down.
    EXPECT_EQ(view.maxScrollX, 1536 - 576);
    EXPECT_EQ(view.maxScrollY, 768 - 500);
    EXPECT_EQ(zentraZoomText(view.zoomFactor), "2.00");
}

TEST(ZentraZoom, SmallPanoramaKeepsAZoomThatDraws)
{
    // 384 / 1000 would round to a fit of 0 and hold every zoom at 0.
    ZentraViewState view;
    view.zoomFactor = 0.1f;
    limitZentraZoom(view, 384, 192, 1000, 600);
    // Both limits here are those of a fit of 1, which keeps the divisor above zero.
    EXPECT_FLOAT_EQ(view.zoomFactor, 0.25f);
    view.zoomFactor = 5.0f;
    limitZentraZoom(view, 384, 192, 1000, 600);
    EXPECT_FLOAT_EQ(view.zoomFactor, 2.0f);
}

TEST(ZentraZoom, KeepsScrollXOnlyWhenUnmoved)
{
    ZentraViewState view;
    view.zoomFactor = 2.0f;
    view.scrollX = 100;
    view.scrollY = 50;
    limitZentraZoom(view, 3072, 1536, 576, 500);
    EXPECT_EQ(view.scrollX, 0) << "moved since the previous call";
    EXPECT_EQ(view.scrollY, 0);
    view.scrollX = 120;
    limitZentraZoom(view, 3072, 1536, 576, 500);
    EXPECT_EQ(view.scrollX, 0);
    // ScrollX survives the call only if it equals the remembered value, so both are set together.
    view.rememberedScrollX = view.scrollX = 120;
    limitZentraZoom(view, 3072, 1536, 576, 500);
    EXPECT_EQ(view.scrollX, 120);
    // Clamping works against the maxima that the preceding limitZentraZoom call stored in the
    // view.
    view.scrollX = 5000;
    view.scrollY = -4;
    clampZentraScroll(view);
    EXPECT_EQ(view.scrollX, view.maxScrollX);
    EXPECT_EQ(view.scrollY, 0);
}

TEST(ZentraLayoutTest, CentresASmallPictureAndMapsThroughTheOffset)
{
    ZentraViewState view;
    view.zoomFactor = 4.0f;
    const ZentraGeometry g{2000, 1000, 1000, 500, 1500, 834, 167};
    // 500 x 250 in an 800 x 600 client: centred both ways.
    const ZentraLayout layout = zentraLayout(view, g, 800, 600);
    // Half the free space on each side: (800 - 500) / 2 = 150 and (600 - 250) / 2 = 175.
    EXPECT_EQ(layout.x0, 150);
    EXPECT_EQ(layout.y0, 175);
    EXPECT_EQ(layout.a1, roundHalfEven(499 / 4.0 + 150));
    EXPECT_EQ(layout.b3, roundHalfEven((1000 + 167) / 4.0 + 150));
    // The column is just 10 * 4 = 40, with no horizontal centring taken off. The row first loses
    // (600 - 250) / 2 = 175, giving 25 * 4 = 100.
    const ZentraPoint p = zentraToPanorama(view, 1000, 600, {10, 200});
    EXPECT_EQ(p.x, 40);
    EXPECT_EQ(p.y, 100) << "the row counts from the picture's top, past the centring";
    // A taller picture scrolls instead.
    view.scrollY = 7;
    // At 4000 / 4 = 1000 rows the picture overfills the client, so the scroll offset is added
    // instead of the centring: (3 + 7) * 4 = 40.
    EXPECT_EQ(zentraToPanorama(view, 4000, 600, {0, 3}).y, 40);
}

// The codes are numbered as in Windows: 0 and 1 step by one, 2 and 3 page by ten, 5 takes the
// thumb position passed last, and 8 ends the scroll without moving.
TEST(ZentraScroll, CodesOfTheBars)
{
    EXPECT_EQ(zentraScrollPosition(0, 20, 99), 19);
    EXPECT_EQ(zentraScrollPosition(1, 20, 99), 21);
    EXPECT_EQ(zentraScrollPosition(2, 20, 99), 10);
    EXPECT_EQ(zentraScrollPosition(3, 20, 99), 30);
    EXPECT_EQ(zentraScrollPosition(5, 20, 99), 99);
    EXPECT_EQ(zentraScrollPosition(8, 20, 99), 20);
}

class PenStroke : public ::testing::Test {
protected:
    Stitcher stitcher;
    PanoramaProject& project = stitcher.project;

    void SetUp() override
    {
        preparePanorama(stitcher, 600, 600);
        project.clearLogicValue = 5; // radius 10
        project.clearLogicFill = 0;
        project.penKind = 2;
        view.maxScrollX = 10;
    }
    // Mask rows run opposite to view rows, hence the flip. An entry holds the strength in its low
    // 16 bits and the pen kind above them.
    uint32_t entry(int px, int py) const { return project.impositionMask.at(px, project.panoramaHeight - py); }
    ZentraViewState view;
};

TEST_F(PenStroke, StampsBuildUpToFullStrengthWithThePenKind)
{
    ASSERT_TRUE(paintMaskStroke(stitcher, view, 300, 300));
    // Centre: (10 - 0 - 1)^2 / 4 = 20; the rim gets nothing.
    EXPECT_EQ(entry(300, 300), 20u | 2u << 16);
    EXPECT_EQ(entry(310, 300) & 0xFFFF, 0u);
    // Twenty-one stamps of 20 would add up to 420, so the strength must stop at 255 without
    // carrying into the kind bits.
    for (int i = 0; i < 20; ++i)
        paintMaskStroke(stitcher, view, 300, 300);
    EXPECT_EQ(entry(300, 300), 255u | 2u << 16);
    // Kind 4 erases: one stamp clears strength and kind together, also 5.8 pixels off centre,
    // rather than wearing them down.
    project.penKind = 4;
    paintMaskStroke(stitcher, view, 300, 300);
    EXPECT_EQ(entry(300, 300), 0u);
    EXPECT_EQ(entry(305, 303), 0u);
}

TEST_F(PenStroke, RefusedOutsideTheBandOrWhileThePictureIsNarrower)
{
    // The first four points each break one limit of the band; the last lies well inside it and is
    // refused for the negative scroll range alone.
    const struct {
        int px, py;
        int32_t maxScrollX;
    } refused[] = {{99, 300, 10}, {1101, 300, 10}, {300, 49, 10}, {300, 552, 10}, {300, 300, -1}};
    for (const auto& r : refused) {
        view.maxScrollX = r.maxScrollX;
        EXPECT_FALSE(paintMaskStroke(stitcher, view, r.px, r.py)) << r.px << ", " << r.py;
    }
    // A refused stroke must leave the mask untouched, not merely return false.
    for (uint32_t value : project.impositionMask.pixels)
        ASSERT_EQ(value, 0u);
    // At the band's edge with the largest brush the stamp stays inside the mask.
    project.clearLogicValue = 25;
    view.maxScrollX = 10;
    EXPECT_TRUE(paintMaskStroke(stitcher, view, 100, 550));
}

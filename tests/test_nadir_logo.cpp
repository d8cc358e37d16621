#include <cmath>
#include <cstring>
#include <vector>

#include "engine/assembly.h"
#include "engine/nadir_logo.h"
#include "tests/engine_fixture.h"

namespace {

class NadirLogoTest : public EngineFixture {
protected:
    // A panorama of parts in a plain grey of their own, assembled.
    void preparePlain(int n)
    {
        prepare(n);
        for (int part = 0; part < 3; ++part)
            fillPart(part, grey(40 + 30 * part));
        assemblePanorama(stitcher);
    }

    // The logo as "Select Image" applies it.
    void applyLogo(int width, int height, uint32_t (*pixel)(int x, int y))
    {
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[static_cast<size_t>(y) * width + x] = pixel(x, y);
        setNadirLogoPicture(stitcher, pixels.data(), width, height);
        nadirLogoPicture.chosen = true;
        applyNadirLogo(stitcher);
    }

    // Row r (from 1) of the panorama, whole.
    std::vector<uint32_t> panoramaRow(int r)
    {
        const uint32_t* row = &project.panorama.at(1, r);
        return std::vector<uint32_t>(row, row + project.panoramaWidth);
    }
    bool rowIs(int r, uint32_t value)
    {
        for (uint32_t p : panoramaRow(r))
            if (p != value)
                return false;
        return true;
    }
    // The spare rows after the panorama's last row hold nothing.
    bool spareRowsEmpty()
    {
        const size_t area = static_cast<size_t>(project.panoramaWidth) * project.panoramaHeight;
        for (size_t i = area; i < project.panorama.pixels.size(); ++i)
            if (project.panorama.pixels[i] != 0)
                return false;
        return true;
    }
    // Pixel (c, r) of a panorama copy, as the start of a run.
    static const uint32_t* pixelAt(const PixelBuffer& b, int c, int r)
    {
        return b.data() + static_cast<size_t>(r - 1) * b.width + (c - 1);
    }
    const uint32_t* stripPixels() { return reinterpret_cast<const uint32_t*>(nadirStrip.bytes.data()); }
};

constexpr uint32_t kLogoColour = 0x3060C0u;

} // namespace

TEST_F(NadirLogoTest, StripOfA3143By250LogoOnA2400WidePanorama)
{
    preparePlain(1200);
    const std::vector<uint32_t> partsRow191 = panoramaRow(191);
    // Red counts the strip's rows from the bottom (the ring nearest the centre).
    applyLogo(3143, 250, [](int, int y) { return packPixel(y, 200, 0); });

    // Scale 3143 / 2400 = 1.3096 (32-bit float): 250 / 1.3096 = 190.9 rows,
    // kept as 190 whole rows and 2161 pixels of row 191.
    const double scale = 3143.0f / 2400.0f;
    ASSERT_EQ(nadirStrip.width, 2400);
    EXPECT_EQ(nadirStrip.bytes.size(), 1832644u);
    EXPECT_EQ(std::nearbyint(250 / scale), 191);

    // Strip row y samples the logo at row 124.5 + (y - 95) x scale, from the
    // centre of the 191-row destination; the rows whose stencil stays inside
    // the logo show that position in red.
    for (int y = 1; y <= 188; ++y)
        for (int x : {2, 700, 1200, 2398}) {
            const uint32_t p = stripPixels()[static_cast<size_t>(y) * 2400 + x];
            ASSERT_NEAR(pixelRed(p), 124.5 + (y - 95) * scale, 0.51) << x << ", " << y;
            ASSERT_EQ(pixelGreen(p), 200) << x << ", " << y;
        }

    // The refresh lays the strip's bytes over the bottom rows; the rest of
    // row 191 shows the parts.
    EXPECT_EQ(std::memcmp(project.panorama.data(), nadirStrip.bytes.data(), nadirStrip.bytes.size()), 0);
    const std::vector<uint32_t> row191 = panoramaRow(191);
    EXPECT_TRUE(std::equal(row191.begin() + 2161, row191.end(), partsRow191.begin() + 2161));
}

TEST_F(NadirLogoTest, FlatLogoStaysAtTheNadirUntilCleared)
{
    preparePlain(200);
    const PixelBuffer plain = project.panorama;
    applyLogo(3143, 250, [](int, int) { return kLogoColour; });
    // 250 / (3143 / 400) = 31.8 rows: 31 whole rows, 326 pixels and the
    // colour bytes of one more in row 32.
    ASSERT_EQ(nadirStrip.bytes.size(), 50907u);
    for (int r = 2; r <= 31; ++r)
        EXPECT_TRUE(rowIs(r, kLogoColour)) << r;
    EXPECT_EQ(project.panorama.at(327, 32), kLogoColour);
    EXPECT_EQ(project.panorama.at(328, 32), plain.at(328, 32));

    // Every assembly lays it again, also after "Exit" of the dialog (the
    // picture is dropped, the strip stays) and for a new set of the same size.
    nadirLogoPicture = NadirLogoPicture{};
    fillPart(0, grey(99));
    assemblePanorama(stitcher);
    EXPECT_TRUE(rowIs(10, kLogoColour));
    EXPECT_EQ(project.panorama.at(1, 40), grey(100));
    preparePlain(200);
    EXPECT_TRUE(rowIs(10, kLogoColour));

    // "Clear": the strip is emptied and the next assembly shows the parts
    // again. Row 1 under parts 2 and 3 is drawn by no part and keeps what it held.
    nadirStrip.bytes.clear();
    assemblePanorama(stitcher);
    for (int r = 2; r <= 200; ++r)
        ASSERT_TRUE(std::equal(&project.panorama.at(1, r), &project.panorama.at(1, r) + 400, pixelAt(plain, 1, r))) << r;
}

TEST_F(NadirLogoTest, StripKeptFromAnotherPanoramaIsCutToIt)
{
    // A square logo on a 600-wide panorama: 600 rows, twice the panorama's height.
    preparePlain(300);
    applyLogo(500, 500, [](int x, int y) { return packPixel(x % 256, y % 256, 7); });
    ASSERT_EQ(nadirStrip.width, 600);
    ASSERT_EQ(nadirStrip.bytes.size(), 600u * 600 * 4);
    EXPECT_EQ(std::memcmp(project.panorama.data(), nadirStrip.bytes.data(), 600u * 300 * 4), 0);
    EXPECT_TRUE(spareRowsEmpty());
    const std::vector<uint8_t> wide = nadirStrip.bytes;

    // A smaller set: each of its rows takes the first 200 pixels of a strip row.
    preparePlain(100);
    for (int r = 1; r <= 100; ++r)
        ASSERT_TRUE(std::equal(&project.panorama.at(1, r), &project.panorama.at(1, r) + 200,
                               stripPixels() + static_cast<size_t>(r - 1) * 600))
            << r;
    EXPECT_TRUE(spareRowsEmpty());

    // A strip made for that smaller set, laid on a larger one, covers the
    // start of its rows only.
    applyLogo(500, 500, [](int, int) { return kLogoColour; });
    ASSERT_EQ(nadirStrip.width, 200);
    const std::vector<uint8_t> narrow = nadirStrip.bytes;
    nadirStrip.bytes.clear();
    preparePlain(300);
    const PixelBuffer plain = project.panorama;
    nadirStrip.bytes = narrow;
    refreshViews(stitcher);
    for (int r = 1; r <= 300; ++r) {
        const uint32_t* row = &project.panorama.at(1, r);
        const uint32_t* expected = r <= 200 ? stripPixels() + static_cast<size_t>(r - 1) * 200 : pixelAt(plain, 1, r);
        ASSERT_TRUE(std::equal(row, row + 200, expected)) << r;
        ASSERT_TRUE(std::equal(row + 200, row + 600, pixelAt(plain, 201, r))) << r;
    }
    EXPECT_TRUE(spareRowsEmpty());
    EXPECT_NE(wide, narrow);
}

TEST_F(NadirLogoTest, PictureFarTallerThanWideMakesNoStrip)
{
    // One column of 300000 rows on a 128-wide panorama would scale to 38 million rows.
    preparePlain(64);
    const PixelBuffer plain = project.panorama;
    applyLogo(1, 300000, [](int, int) { return kLogoColour; });
    EXPECT_TRUE(nadirStrip.bytes.empty());
    EXPECT_EQ(project.panorama.pixels, plain.pixels);
}

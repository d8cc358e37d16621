// Geometry files: what is written reads back to the same values, the
// alignment's report is skipped, and files with values a stitch cannot use
// are refused without touching the geometry.

#include <gtest/gtest.h>

#include "engine/rig/rig_geometry_json.h"

namespace {

// Checks the JSON form of a rig geometry in both directions. One sample geometry feeds the tests:
// it is written, read back and compared field by field, and its text is also the base that the
// refusal cases corrupt one place at a time. The sample's values and the search strings of those
// cases therefore belong together, and a change to one needs the other changed too. The refusal
// cases also start from a filled geometry, so that a partial write by the reader would show.
RigGeometry sampleGeometry()
{
    RigGeometry g;
    g.lens = {LensProjection::stereographic, 191.4970000001, 0.374978, -0.701134, 0.398694, -0.2226, 0.2227, -0.4096};
    for (int k = 0; k < 4; ++k) {
        RigShot shot;
        // A different width for each shot makes swapped or repeated shots show up in the
        // comparison.
        shot.width = 1920 + k;
        shot.height = 1280;
        // Thirds have no short decimal form, so the writer must put out enough digits for the
        // exact double. Shot 0 has k = 0 and keeps the plain radius 632.1 that the refusal cases
        // search for.
        shot.circle = {960.25 + k / 3.0, 641.0625 - k, 632.1 + k * 0.01};
        shot.pose = {90.0 * k + 1.0 / 7, -1.25 + k, 0.1 * k};
        shot.photometry.exposure = 1.0 + k / 10.0;
        // One third is written as 0.3333333333333333, which the "two gains" case looks for
        // literally.
        shot.photometry.whiteBalance = {0.95, 1.0, 1.0 / 3};
        g.shots.push_back(shot);
    }
    return g;
}

// Doubles are compared exactly, without tolerance, since a written value must read back to the
// same bits. The size check is fatal because the loop indexes both lists; it leaves only this
// helper, not the calling test.
void expectSame(const RigGeometry& a, const RigGeometry& b)
{
    EXPECT_EQ(a.lens.projection, b.lens.projection);
    EXPECT_EQ(a.lens.fieldOfView, b.lens.fieldOfView);
    EXPECT_EQ(a.lens.a, b.lens.a);
    EXPECT_EQ(a.lens.b, b.lens.b);
    EXPECT_EQ(a.lens.c, b.lens.c);
    EXPECT_EQ(a.lens.vignetteK1, b.lens.vignetteK1);
    EXPECT_EQ(a.lens.vignetteK2, b.lens.vignetteK2);
    EXPECT_EQ(a.lens.vignetteK3, b.lens.vignetteK3);
    ASSERT_EQ(a.shots.size(), b.shots.size());
    for (size_t k = 0; k < a.shots.size(); ++k) {
        const RigShot &p = a.shots[k], &q = b.shots[k];
        EXPECT_EQ(p.width, q.width);
        EXPECT_EQ(p.height, q.height);
        EXPECT_EQ(p.circle.centreX, q.circle.centreX);
        EXPECT_EQ(p.circle.centreY, q.circle.centreY);
        EXPECT_EQ(p.circle.radius, q.circle.radius);
        EXPECT_EQ(p.pose.yaw, q.pose.yaw);
        EXPECT_EQ(p.pose.pitch, q.pose.pitch);
        EXPECT_EQ(p.pose.roll, q.pose.roll);
        EXPECT_EQ(p.photometry.exposure, q.photometry.exposure);
        EXPECT_EQ(p.photometry.whiteBalance, q.photometry.whiteBalance);
    }
}

TEST(RigGeometryJson, ReadsBackWhatItWrites)
{
    const RigGeometry geometry = sampleGeometry();
    RigGeometry read;
    std::string reason;
    ASSERT_TRUE(readRigGeometryJson(rigGeometryJson(geometry), read, reason)) << reason;
    expectSame(geometry, read);

    RigAlignResult result;
    result.geometry = geometry;
    result.method = RigAlignMethod::photometric;
    result.overlaps = {{0, 1, 212}, {1, 2, 180}};
    result.residualPixels = 0.61;
    const std::string report = rigAlignmentJson(result);
    // These searches pin the spacing and key order of the report as well as its values.
    EXPECT_NE(report.find("\"method\": \"photometric\""), std::string::npos);
    EXPECT_NE(report.find("{\"first\": 1, \"second\": 2, \"matches\": 180}"), std::string::npos);
    RigGeometry fromReport;
    // The report goes through the same reader as a plain geometry file, so its additional entries
    // must not disturb the geometry.
    ASSERT_TRUE(readRigGeometryJson(report, fromReport, reason)) << reason;
    expectSame(geometry, fromReport);
}

TEST(RigGeometryJson, TermsAndLightMayBeLeftOut)
{
    const std::string text = R"({"lens": {"projection": 1, "fieldOfView": 185},
        "shots": [{"width": 400, "height": 300, "unknownKey": [1, {"x": null}],
                   "circle": {"centreX": 200, "centreY": 150.5, "radius": 140},
                   "pose": {"yaw": 0, "pitch": 0, "roll": 0}}]})";
    RigGeometry read;
    std::string reason;
    ASSERT_TRUE(readRigGeometryJson(text, read, reason)) << reason;
    EXPECT_EQ(read.lens.projection, LensProjection::equisolid);
    EXPECT_EQ(read.lens.a, 0);
    EXPECT_EQ(read.lens.vignetteK1, 0);
    ASSERT_EQ(read.shots.size(), 1u);
    EXPECT_EQ(read.shots[0].photometry.exposure, 1);
    EXPECT_EQ(read.shots[0].circle.centreY, 150.5);
}

TEST(RigGeometryJson, RefusesWhatAStitchCannotUse)
{
    const std::string good = rigGeometryJson(sampleGeometry());
    // Changes only the first match, so a shot's value is altered in shot 0 alone. A pattern that
    // is not found is recorded as a failure, and the replace at npos then throws
    // std::out_of_range.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // Every shot here is complete apart from the optional light, so the count alone is the reason
    // to refuse.
    std::string elevenShots = "{\"lens\": {\"projection\": 0, \"fieldOfView\": 180}, \"shots\": [";
    for (int k = 0; k < 11; ++k)
        elevenShots += std::string(k ? "," : "") + "{\"width\": 100, \"height\": 100, \"circle\": {\"centreX\": 50, "
                       "\"centreY\": 50, \"radius\": 49}, \"pose\": {\"yaw\": 0, \"pitch\": 0, \"roll\": 0}}";
    elevenShots += "]}";
    // Each reason is a fragment of the expected message. For "no shots" the replacement closes an
    // empty list and moves the original shots under the unknown key "x", which keeps the text
    // valid JSON.
    const struct {
        const char* what;
        std::string text;
        const char* reason;
    } cases[] = {
        {"not JSON", "{\"lens\": ", "not JSON"},
        {"trailing text", good + "x", "not JSON"},
        {"an array", "[1, 2]", "no JSON object"},
        {"too deep", std::string(40, '[') + std::string(40, ']'), "not JSON"},
        {"too large", std::string(kMostRigGeometryBytes + 1, ' '), "larger than"},
        {"no lens", "{\"shots\": []}", "\"lens\" is missing"},
        {"projection", replaced("\"projection\": 2", "\"projection\": 7"), "\"projection\""},
        {"half projection", replaced("\"projection\": 2", "\"projection\": 1.5"), "not a whole number"},
        {"field of view", replaced("\"fieldOfView\": 191.4970000001", "\"fieldOfView\": 0"), "\"fieldOfView\""},
        {"huge number", replaced("\"fieldOfView\": 191.4970000001", "\"fieldOfView\": 1e999"), "not JSON"},
        {"text for number", replaced("\"width\": 1920", "\"width\": \"1920\""), "wrong type"},
        {"tiny picture", replaced("\"width\": 1920", "\"width\": 3"), "\"width\""},
        {"huge picture", replaced("\"height\": 1280", "\"height\": 2000000000"), "\"height\""},
        {"no radius", replaced(", \"radius\": 632.1", ""), "\"radius\" is missing"},
        {"zero radius", replaced("\"radius\": 632.1", "\"radius\": 0"), "\"radius\""},
        {"zero exposure", replaced("\"exposure\": 1,", "\"exposure\": 0,"), "\"exposure\""},
        {"two gains", replaced("[0.95, 1, 0.3333333333333333]", "[0.95, 1]"), "three numbers"},
        {"no shots", replaced("\"shots\": [", "\"shots\": [] , \"x\": ["), "not 1 to 10"},
        {"eleven shots", elevenShots, "not 1 to 10"},
    };
    for (const auto& c : cases) {
        RigGeometry geometry = sampleGeometry();
        std::string reason;
        EXPECT_FALSE(readRigGeometryJson(c.text, geometry, reason)) << c.what;
        // Checking the message too makes sure that the text was refused for the intended fault and
        // not for another.
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
        expectSame(geometry, sampleGeometry());
    }
}

} // namespace

/*
 * Checks what saving a panorama writes to disk and what it leaves behind in the project. Each test
 * sizes the shared project through preparePanorama, saves into a scratch folder and then judges
 * the file's bytes, the reported reason, the sound cues or the part buffers. Where quality
 * matters, the JPEG is parsed back for its quantisation steps, so the check does not rest on two
 * saves agreeing with each other.
 */
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/settings_record.h"
#include "common/sound_cues.h"
#include "engine/panorama_project.h"
#include "engine/save_panorama.h"
#include "tests/fresh_state.h"
#include "tests/test_support.h"

namespace {

class SavePanoramaTest : public FreshStateTest {};

// The first entry (the DC step) of each quantisation table of a JPEG file, by table number.
std::vector<int> dcSteps(const std::vector<uint8_t>& file)
{
    std::vector<int> steps;
    // The walk starts behind the two-byte start marker and stops at the first segment that lacks
    // 0xFF or a full four-byte header, so an empty file gives an empty list.
    for (size_t at = 2; at + 4 <= file.size() && file[at] == 0xFF;) {
        const uint8_t marker = file[at + 1];
        // The big-endian length counts its own two bytes but not the marker's two, hence the 2 +
        // length that reaches the next segment.
        const size_t length = static_cast<size_t>(file[at + 2]) << 8 | file[at + 3];
        // One segment may hold several tables of 65 bytes each: a byte with precision and number,
        // then 64 one-byte entries, the DC step first.
        if (marker == 0xDB)
            for (size_t table = at + 4; table + 65 <= at + 2 + length; table += 65)
                steps.push_back(file[table + 1]);
        // Entropy-coded data follows the scan header and has no segment lengths to step by.
        if (marker == 0xDA)
            break;
        at += 2 + length;
    }
    return steps;
}

} // namespace

// The settings' quality index gives quality 60 + 5 x index: the saved file is
// the one the explicit quality writes, and its steps are the standard tables'
// (DC steps 16 and 17) scaled by 200 - 2 quality percent.
TEST_F(SavePanoramaTest, SettingsQualityIndexSetsTheQuantisation)
{
    preparePanorama(stitcher, 16, 16);
    for (size_t i = 0; i < project.panorama.pixels.size(); ++i)
        project.panorama.pixels[i] = static_cast<uint32_t>(i * 2654435761u);
    ScratchFolder folder;
    struct Case { int index, quality; std::vector<int> dc; };
    // Quality 60 scales by 80 percent: 12.8 and 13.6 round to 13 and 14. Quality 75 halves: 8 and
    // 8.5 give 8 and 9, so halves round up.
    for (const Case& c : {Case{0, 60, {13, 14}}, Case{7, 95, {2, 2}}, Case{3, 75, {8, 9}}}) {
        settings.jpegQualityIndex = c.index;
        const std::string fromSettings = folder.file("settings.jpg"), explicitQuality = folder.file("explicit.jpg");
        ASSERT_TRUE(savePanoramaJpeg(stitcher, fromSettings));
        ASSERT_TRUE(savePanoramaJpeg(stitcher, explicitQuality, c.quality));
        EXPECT_EQ(readBytes(fromSettings), readBytes(explicitQuality)) << "index " << c.index;
        EXPECT_EQ(dcSteps(readBytes(fromSettings)), c.dc) << "index " << c.index;
    }
}

TEST_F(SavePanoramaTest, FormatFollowsTheLowerCasedLastFourCharacters)
{
    // ".bmp" is just long enough to match, while "pano.jpeg" ends in "jpeg" without the dot and
    // "pano.jpg " in "jpg " with its space.
    const struct {
        const char* name;
        PanoramaFormat format;
    } cases[] = {
        {"/tmp/pano.jpg", PanoramaFormat::jpeg}, {"/tmp/PANO.JPG", PanoramaFormat::jpeg},
        {"pano.Bmp", PanoramaFormat::bmp},       {"pano.jpeg", PanoramaFormat::none},
        {"pano.jpg ", PanoramaFormat::none},     {"pano", PanoramaFormat::none},
        {".bmp", PanoramaFormat::bmp},           {"bmp", PanoramaFormat::none},
        {"", PanoramaFormat::none},              {"pano.tif", PanoramaFormat::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(panoramaFormatOf(c.name), c.format) << '"' << c.name << '"';
}

TEST_F(SavePanoramaTest, OkCueOnlyForAWrittenFileAndTheReasonOfAFailure)
{
    preparePanorama(stitcher, 16, 12);
    std::vector<std::string> cues;
    soundOutput.play = [&cues](const std::string& type, const std::string& name, SoundMode) {
        cues.push_back(type + "/" + name);
    };
    ScratchFolder folder;
    for (const bool jpeg : {true, false}) {
        cues.clear();
        std::string reason;
        // Nothing creates the folder "none", so the write fails with ENOENT for both formats.
        const std::string missing = folder.file(jpeg ? "none/pano.jpg" : "none/pano.bmp");
        EXPECT_FALSE(jpeg ? savePanoramaJpeg(stitcher, missing, &reason) : savePanoramaBmp(stitcher, missing, &reason));
        EXPECT_EQ(reason, std::strerror(ENOENT));
        EXPECT_TRUE(cues.empty());
        EXPECT_FALSE(project.busyFlag);

        const std::string written = folder.file(jpeg ? "pano.jpg" : "pano.bmp");
        EXPECT_TRUE(jpeg ? savePanoramaJpeg(stitcher, written) : savePanoramaBmp(stitcher, written));
        // Comparing the whole list also catches a cue played twice.
        EXPECT_EQ(cues, std::vector<std::string>{"sound6/ok"});
    }
}

// A save works its coefficients in the fisheye frame, and in the part buffers
// only when nothing reads them afterwards: the file is the same either way,
// and a save of a stitch that goes on leaves its parts as they were.
TEST_F(SavePanoramaTest, PartsAreScratchOnlyWhenNothingReadsThemAfterTheSave)
{
    preparePanorama(stitcher, 16, 16);
    for (size_t i = 0; i < project.panorama.pixels.size(); ++i)
        project.panorama.pixels[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFFu;
    // Source and image of the same part get different values, so a copy from one to the other
    // would show.
    const auto fillParts = [&] {
        for (int p = 0; p < 3; ++p) {
            std::fill(project.partSource[p].pixels.begin(), project.partSource[p].pixels.end(), 0x10101u * (p + 1));
            std::fill(project.partImage[p].pixels.begin(), project.partImage[p].pixels.end(), 0x20202u * (p + 1));
        }
    };
    const auto partsUntouched = [&] {
        bool same = true;
        for (int p = 0; p < 3; ++p)
            for (size_t i = 0; i < project.partSource[p].pixels.size(); ++i)
                same = same && project.partSource[p].pixels[i] == 0x10101u * (p + 1) &&
                       project.partImage[p].pixels[i] == 0x20202u * (p + 1);
        return same;
    };
    ScratchFolder folder;
    const std::string kept = folder.file("kept.jpg"), ended = folder.file("ended.jpg");
    // The save that keeps the parts must come first, since the other one overwrites this fill.
    fillParts();
    ASSERT_TRUE(savePanoramaJpeg(stitcher, kept, 90, nullptr, PartsAfterSave::read));
    EXPECT_TRUE(partsUntouched());
    ASSERT_TRUE(savePanoramaJpeg(stitcher, ended, 90, nullptr, PartsAfterSave::notRead));
    // At least one changed pixel proves the buffers really served as scratch; without it the equal
    // files below would say nothing about that path.
    EXPECT_FALSE(partsUntouched());
    EXPECT_EQ(readBytes(kept), readBytes(ended));
}

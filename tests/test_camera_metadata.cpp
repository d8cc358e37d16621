// The camera data of a set's first picture (Exif with GPS, IPTC, XMP rights,
// the ICC profile) in the panoramas the stitcher saves, and in convert's JPEGs,
// as exiftool and exiv2 read them.

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <lcms2.h>

#include "imaging/decode_picture.h"
#include "tests/fresh_state.h"
#include "tests/synth_fixture.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

// Tags a newly rendered set with exiftool, runs one command of the program on it and reads the
// tags back from the file it saved. The fixture prepares the set before each test, so a test only
// has to run its command and compare. exiftoolTags turns printed lines into a map that both tests
// query, on top of commandOutput, which also serves the exiv2 check. The profile name below ties
// the two ends together: it is written into the profile and expected back from the saved picture.
const char* const kProfileName = "Wide gamut test profile (Adobe RGB primaries)";

// Returns only what the command writes to standard output; its exit status is dropped. A pipe that
// cannot be opened gives an empty string, the same as a command that prints nothing.
std::string commandOutput(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

bool haveProgram(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// An RGB profile with the Adobe RGB (1998) primaries, made here.
void writeWideGamutProfile(const std::string& path)
{
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
    // One curve serves all three channels, so the array holds the same pointer three times and the
    // curve must be freed once, not per channel.
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", kProfileName);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
    cmsSaveProfileToFile(profile, path.c_str());
    cmsMLUfree(description);
    cmsCloseProfile(profile);
    cmsFreeToneCurve(gamma);
}

// What exiftool reads of a file: tag names as asked for, values as numbers.
std::map<std::string, std::string> exiftoolTags(const std::string& path, const std::string& tags)
{
    std::map<std::string, std::string> values;
    // -s -s prints each tag as a name, a colon and the value, and -n leaves values unconverted.
    // The tags go in unquoted so that the shell splits them into separate options.
    const std::string text = commandOutput("exiftool -s -s -n " + tags + " '" + path + "'");
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        // The first colon followed by a space ends the name. In "DateTimeOriginal: 2026:06:01
        // 10:20:30" it is found at 16, and the value taken from 18 keeps its own colons.
        const size_t colon = line.find(": ");
        if (colon != std::string::npos)
            values[line.substr(0, colon)] = line.substr(colon + 2);
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return values;
}

const char* const kTagsRead = "-Make -Model -DateTimeOriginal -GPSLatitude -GPSLongitude -Artist -Copyright "
                              "-Orientation -XMP-dc:Rights -XMP-dc:Creator -IPTC:CopyrightNotice "
                              "-ProfileDescription -ProjectionType -ThumbnailImage -ExifImageWidth";

class CameraMetadataTest : public FreshStateTest {
protected:
    void SetUp() override
    {
        if (!haveProgram("exiftool") || !haveProgram("exiv2"))
            GTEST_SKIP() << "exiftool (libimage-exiftool-perl) and exiv2 read the files";
        renderDefaultCutSet(folder.path().string(), 512, 384, 1, 90, nullptr);
        const std::string profile = folder.file("wide.icc");
        writeWideGamutProfile(profile);
        for (int k = 1; k <= 3; ++k) {
            const std::string picture = folder.file("set000" + std::to_string(k) + ".jpg");
            // The single quotes stop the shell from taking <= as a redirection and the parentheses
            // as syntax. The # makes exiftool take 6 as the stored orientation number. All three
            // pictures are tagged, since one test stitches from set0001 and the other converts
            // set0002.
            const std::string tagging =
                "exiftool -q -overwrite_original -Make=Korvane -Model='FX 1' "
                "'-DateTimeOriginal=2026:06:01 10:20:30' -GPSLatitude=48.8566 -GPSLatitudeRef=N "
                "-GPSLongitude=2.3522 -GPSLongitudeRef=E '-Artist=A. Photographer' "
                "'-Copyright=(c) 2026 A. Photographer' -Orientation#=6 -ExifImageWidth=512 -ExifImageHeight=384 "
                "'-XMP-dc:Rights=(c) 2026 A. Photographer' '-XMP-dc:Creator=A. Photographer' "
                "'-IPTC:CopyrightNotice=(c) 2026 A. Photographer' '-ICC_Profile<=" + profile + "' "
                "'-ThumbnailImage<=" + picture + "' '" + picture + "'";
            ASSERT_EQ(std::system(tagging.c_str()), 0) << tagging;
        }
    }
    ScratchFolder folder;
};

} // namespace

TEST_F(CameraMetadataTest, APanoramaCarriesTheFirstPicturesCameraDataAndProfile)
{
    const CommandResult stitch = runCli(folder.path(), "stitch set0001.jpg -o pano.jpg");
    ASSERT_EQ(stitch.status, 0) << stitch.errors;
    const std::string pano = folder.file("pano.jpg");
    auto tags = exiftoolTags(pano, kTagsRead);
    EXPECT_EQ(tags["Make"], "Korvane");
    EXPECT_EQ(tags["Model"], "FX 1");
    EXPECT_EQ(tags["DateTimeOriginal"], "2026:06:01 10:20:30");
    EXPECT_EQ(tags["GPSLatitude"], "48.8566");
    EXPECT_EQ(tags["GPSLongitude"], "2.3522");
    EXPECT_EQ(tags["Artist"], "A. Photographer");
    EXPECT_EQ(tags["Copyright"], "(c) 2026 A. Photographer");
    EXPECT_EQ(tags["Rights"], "(c) 2026 A. Photographer");
    EXPECT_EQ(tags["Creator"], "A. Photographer");
    EXPECT_EQ(tags["CopyrightNotice"], "(c) 2026 A. Photographer");
    EXPECT_EQ(tags["ProfileDescription"], kProfileName);
    // The panorama is upright and of its own size, without the picture's thumbnail.
    EXPECT_EQ(tags["Orientation"], "1");
    EXPECT_EQ(tags["ExifImageWidth"], "768");
    // Asked with count, because indexing the map with a missing name would insert it with an empty
    // value.
    EXPECT_EQ(tags.count("ThumbnailImage"), 0u);
    EXPECT_EQ(tags["ProjectionType"], "equirectangular");

    // The expected text has the make before the GPS reference, although the keys are given the
    // other way round: exiv2 prints in the order of the file's data, not of its options.
    EXPECT_EQ(commandOutput("exiv2 -q -K Exif.GPSInfo.GPSLatitudeRef -K Exif.Image.Make -Pv '" + pano + "'"),
              "Korvane\nN\n");
    const std::vector<uint8_t> bytes = readBytes(pano);
    PixelStore pixels;
    int32_t width = 0, height = 0;
    EXPECT_TRUE(decodePictureBytes(bytes.data(), bytes.size(), RowOrder::bottomUp, pixels, width, height));
    EXPECT_EQ(width, 768);
}

TEST_F(CameraMetadataTest, ConvertKeepsItsInputsCameraDataAsTheyAre)
{
    const CommandResult convert = runCli(folder.path(), "convert set0002.jpg copy.jpg");
    ASSERT_EQ(convert.status, 0) << convert.errors;
    auto tags = exiftoolTags(folder.file("copy.jpg"), kTagsRead);
    EXPECT_EQ(tags["Make"], "Korvane");
    EXPECT_EQ(tags["GPSLatitude"], "48.8566");
    EXPECT_EQ(tags["CopyrightNotice"], "(c) 2026 A. Photographer");
    EXPECT_EQ(tags["Rights"], "(c) 2026 A. Photographer");
    EXPECT_EQ(tags["ProfileDescription"], kProfileName);
    // The pixels are as they were stored, so the orientation stays.
    EXPECT_EQ(tags["Orientation"], "6");
    EXPECT_EQ(tags.count("ProjectionType"), 0u);
}

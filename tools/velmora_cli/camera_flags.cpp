/*
 * Registers the camera flags of a command and turns accepted values into small functions that edit
 * a SettingsRecord. A reader parses and bounds the text, the shared callback turns a refusal into
 * a validation error, and only then are the override, the flag and its value added to CameraFlags.
 * No record is touched while parsing; the stored functions change one when they are called with
 * it. The exception is --quality, which goes into CameraFlags directly.
 */
#include "tools/velmora_cli/camera_flags.h"

#include <cmath>
#include <cstdlib>

#include "common/settings_values.h"
#include "tools/velmora_cli/cli_parser.h"
#include "tools/velmora_cli/cli_support.h"
#include "tools/velmora_cli/stitch_set.h"

namespace {

const char* const kCameraGroup = "Camera flags (each overrides the settings file)";

constexpr float kLeastFocus = 0.2f, kMostFocus = 2.0f;
constexpr float kLeastDistance = 0.01f, kMostDistance = 2.0f;
constexpr float kMostRotation = 360.0f;

// Accepts the text only when strtod reads to its end, so "2x" fails; the finite test turns away
// "inf", "nan" and numbers too large for a double. The value may be written even when the result
// is false.
bool parseReal(const std::string& text, double& value)
{
    // strtod stops at once on an empty text, at its terminator, which the end test below would
    // accept as 0.
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return *end == 0 && std::isfinite(value);
}

// "A,B" into two values.
template <typename Parse, typename T>
bool parsePair(const std::string& text, Parse parse, T& a, T& b)
{
    // Only the first comma splits, so with parseReal "1,2,3" fails on its second part, "2,3".
    const size_t comma = text.find(',');
    return comma != std::string::npos && parse(text.substr(0, comma), a) && parse(text.substr(comma + 1), b);
}

// Gives the index into kSeamSizes, which is what the record stores, or -1 for text that is no
// number or no listed size.
int seamIndexOf(const std::string& text)
{
    double value = 0;
    if (!parseReal(text, value))
        return -1;
    // Compared within 1e-6 instead of exactly, so that a tiny rounding difference between the
    // typed and the listed size does not lose the match.
    for (int i = 0; i < 4; ++i)
        if (std::fabs(value - kSeamSizes[i]) < 1e-6)
            return i;
    return -1;
}

using Override = std::function<void(SettingsRecord&)>;
// Reads a flag's value into an override; "" when it is fine, else what was expected.
using ValueReader = std::function<std::string(const std::string& value, Override& override)>;

// The callback runs while the command line is parsed, after this call has returned: flags is held
// by reference and must still exist then, while flag and read are copied.
void addValueFlag(CLI::App& command, CameraFlags& flags, const std::string& flag, const std::string& typeName,
                  const std::string& help, ValueReader read)
{
    command
        .add_option_function<std::string>(
            flag,
            [&flags, flag, read](const std::string& value) {
                Override override;
                const std::string expected = read(value, override);
                // Thrown before anything is recorded, so a refused value leaves no override and no
                // argument behind.
                if (!expected.empty())
                    throw CLI::ValidationError(flag, "needs " + expected + ", not \"" + value + "\"");
                // The --quality reader leaves the override empty, and calling an empty
                // std::function later would throw.
                if (override)
                    flags.overrides.push_back(override);
                flags.arguments.insert(flags.arguments.end(), {flag, value});
            },
            help)
        ->type_name(typeName)
        ->group(kCameraGroup);
}

// With no value to read there is nothing to refuse, so the override comes ready made and is stored
// as it is when the flag is given.
void addSwitchFlag(CLI::App& command, CameraFlags& flags, const std::string& flag, const std::string& help,
                   Override override)
{
    command
        .add_flag_callback(
            flag,
            [&flags, flag, override] {
                flags.overrides.push_back(override);
                flags.arguments.push_back(flag);
            },
            help)
        ->group(kCameraGroup);
}

} // namespace

void addCameraFlags(CLI::App& command, CameraFlags& flags)
{
    addValueFlag(command, flags, "--offset", "X,Y",
                 "where the square frame is cut (saved offsets, picture pixels, each -65536 to 65536)",
                 [](const std::string& value, Override& override) {
                     int x = 0, y = 0;
                     if (!parsePair(value, parseInteger, x, y) || std::abs(x) > kOffsetSettingLimit ||
                         std::abs(y) > kOffsetSettingLimit)
                         return std::string("two whole numbers X,Y from -65536 to 65536");
                     // The numbers are captured by copy, because the override runs after this
                     // reader's locals are gone.
                     override = [x, y](SettingsRecord& r) { r.savedOffsetX = x, r.savedOffsetY = y; };
                     return std::string();
                 });
    addValueFlag(command, flags, "--focus", "F", "circle diameter over the picture height, 0.2 to 2",
                 [](const std::string& value, Override& override) {
                     double f = 0;
                     if (!parseReal(value, f) || f < kLeastFocus || f > kMostFocus)
                         return std::string("a number from 0.2 to 2");
                     override = [f](SettingsRecord& r) { r.savedFocus = static_cast<float>(f); };
                     return std::string();
                 });
    addSwitchFlag(command, flags, "--auto-lock", "centre the frame on the detected circle, at its focus",
                  [](SettingsRecord& r) { r.autoLock = 1; });
    addValueFlag(command, flags, "--seam", ".30|.40|.45|.48", "seam size",
                 [](const std::string& value, Override& override) {
                     const int index = seamIndexOf(value);
                     if (index < 0)
                         return std::string(".30, .40, .45 or .48");
                     override = [index](SettingsRecord& r) { r.seamIndex = index; };
                     return std::string();
                 });
    addValueFlag(command, flags, "--distances", "H,V", "horizontal and vertical distance of the stitch, 0.01 to 2",
                 [](const std::string& value, Override& override) {
                     double h = 0, v = 0;
                     if (!parsePair(value, parseReal, h, v) || h < kLeastDistance || h > kMostDistance ||
                         v < kLeastDistance || v > kMostDistance)
                         return std::string("two numbers H,V from 0.01 to 2");
                     override = [h, v](SettingsRecord& r) {
                         r.storedHorizontalDistance = static_cast<float>(h);
                         r.storedVerticalDistance = static_cast<float>(v);
                     };
                     return std::string();
                 });
    addValueFlag(command, flags, "--rotation", "R", "turn all parts by R degrees after the stitch, -360 to 360",
                 [](const std::string& value, Override& override) {
                     double degrees = 0;
                     if (!parseReal(value, degrees) || std::fabs(degrees) > kMostRotation)
                         return std::string("degrees from -360 to 360");
                     // The angle alone is not enough: autoRotateOn is set with it, even for an
                     // angle of 0.
                     override = [degrees](SettingsRecord& r) {
                         r.storedRotation = static_cast<float>(degrees);
                         r.autoRotateOn = 1;
                     };
                     return std::string();
                 });
    addSwitchFlag(command, flags, "--normalise", "even out the brightness of the parts after the stitch",
                  [](SettingsRecord& r) { r.autoNormaliseOn = 1; });
    // The record holds only steps of 5, so the save takes the quality as it is.
    addValueFlag(command, flags, "--quality", "Q", "JPEG quality, 50 to 100",
                 [&flags](const std::string& value, Override&) {
                     int quality = 0;
                     if (!parseInteger(value, quality) || quality < kLeastJpegQuality || quality > kMostJpegQuality)
                         return std::string("a whole number from 50 to 100");
                     // Set only once the range check has passed, so a refused value leaves the
                     // earlier quality in place.
                     flags.quality = quality;
                     return std::string();
                 });
}

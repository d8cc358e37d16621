#include "tools/velmora_cli/camera_flags.h"

#include <cmath>
#include <cstdlib>

#include "tools/velmora_cli/cli_support.h"
#include "tools/velmora_cli/stitch_set.h"

const char* const kCameraFlagsHelp =
    "  --offset X,Y        where the square frame is cut (saved offsets, picture pixels)\n"
    "  --focus F           circle diameter over the picture height, 0.2 to 2\n"
    "  --auto-lock         centre the frame on the detected circle, at its focus\n"
    "  --seam .30|.40|.45|.48   seam size\n"
    "  --distances H,V     horizontal and vertical distance of the stitch, 0.01 to 2\n"
    "  --rotation R        turn all parts by R degrees after the stitch\n"
    "  --normalise         even out the brightness of the parts after the stitch\n"
    "  --quality Q         JPEG quality, 50 to 100 (another value gives 75)\n";

namespace {

constexpr float kLeastFocus = 0.2f, kMostFocus = 2.0f;
constexpr float kLeastDistance = 0.01f, kMostDistance = 2.0f;
constexpr float kMostRotation = 360.0f;

bool parseReal(const std::string& text, double& value)
{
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
    const size_t comma = text.find(',');
    return comma != std::string::npos && parse(text.substr(0, comma), a) && parse(text.substr(comma + 1), b);
}

int seamIndexOf(const std::string& text)
{
    double value = 0;
    if (!parseReal(text, value))
        return -1;
    for (int i = 0; i < 4; ++i)
        if (std::fabs(value - kSeamSizes[i]) < 1e-6)
            return i;
    return -1;
}

} // namespace

FlagResult takeCameraFlag(const std::vector<std::string>& args, size_t& i, CameraFlags& flags, std::string& error)
{
    const std::string& flag = args[i];
    const bool takesValue = flag == "--offset" || flag == "--focus" || flag == "--seam" || flag == "--distances" ||
                            flag == "--rotation" || flag == "--quality";
    if (!takesValue && flag != "--auto-lock" && flag != "--normalise")
        return FlagResult::notCameraFlag;
    if (takesValue && i + 1 >= args.size()) {
        error = flag + " needs a value";
        return FlagResult::invalid;
    }
    const std::string value = takesValue ? args[i + 1] : std::string();
    const auto invalid = [&](const std::string& expected) {
        error = flag + " needs " + expected + ", not \"" + value + "\"";
        return FlagResult::invalid;
    };

    std::function<void(SettingsRecord&)> override;
    if (flag == "--offset") {
        int x = 0, y = 0;
        if (!parsePair(value, parseInteger, x, y))
            return invalid("two whole numbers X,Y");
        override = [x, y](SettingsRecord& r) { r.savedOffsetX = x, r.savedOffsetY = y; };
    } else if (flag == "--focus") {
        double f = 0;
        if (!parseReal(value, f) || f < kLeastFocus || f > kMostFocus)
            return invalid("a number from 0.2 to 2");
        override = [f](SettingsRecord& r) { r.savedFocus = static_cast<float>(f); };
    } else if (flag == "--auto-lock") {
        override = [](SettingsRecord& r) { r.autoLock = 1; };
    } else if (flag == "--seam") {
        const int index = seamIndexOf(value);
        if (index < 0)
            return invalid(".30, .40, .45 or .48");
        override = [index](SettingsRecord& r) { r.seamIndex = index; };
    } else if (flag == "--distances") {
        double h = 0, v = 0;
        if (!parsePair(value, parseReal, h, v) || h < kLeastDistance || h > kMostDistance || v < kLeastDistance ||
            v > kMostDistance)
            return invalid("two numbers H,V from 0.01 to 2");
        override = [h, v](SettingsRecord& r) {
            r.storedHorizontalDistance = static_cast<float>(h);
            r.storedVerticalDistance = static_cast<float>(v);
        };
    } else if (flag == "--rotation") {
        double degrees = 0;
        if (!parseReal(value, degrees) || std::fabs(degrees) > kMostRotation)
            return invalid("degrees from -360 to 360");
        override = [degrees](SettingsRecord& r) {
            r.storedRotation = static_cast<float>(degrees);
            r.autoRotateOn = 1;
        };
    } else if (flag == "--normalise") {
        override = [](SettingsRecord& r) { r.autoNormaliseOn = 1; };
    } else { // --quality: the record holds only steps of 5, so the save takes it as it is
        if (!parseInteger(value, flags.quality))
            return invalid("a whole number");
    }
    if (override)
        flags.overrides.push_back(override);
    flags.arguments.push_back(flag);
    if (takesValue) {
        flags.arguments.push_back(value);
        ++i;
    }
    return FlagResult::taken;
}

/*
 * Writes a rig's geometry as JSON text and reads it back with checks. Both writers share the text
 * of the lens and the shots, and the alignment writer adds its results after it. Reading goes in
 * two stages: Parser turns the text into a tree of Value nodes and judges syntax alone, then
 * Reader's methods pick members out of the tree by name and check kind and range. Reader keeps the
 * first failure and lets later calls go on with fallback values, so its state must be tested
 * before the values are used. The caller's geometry changes only when everything has passed.
 */
#include "engine/rig/rig_geometry_json.h"

#include <charconv>
#include <cmath>
#include <map>
#include <vector>

#include "engine/set_limits.h"

namespace {

// Objects and arrays inside each other; a geometry needs four.
constexpr int kDeepestNesting = 16;
// Pixels of a circle's centre beyond the picture, either side.
constexpr double kFarthestCentre = 4 * kMaxPartWidth;
// Exposure and white-balance gains a shot may have.
constexpr double kSmallestGain = 1e-3, kLargestGain = 1e3;

// ---- writing ----

// Shortest text that reads back as the same double.
std::string number(double value)
{
    // The shortest form of a double takes at most 24 characters, such as -2.2250738585072014e-308,
    // so the buffer suffices. to_chars ends no string with a zero, hence the length from
    // result.ptr. It also ignores the locale, so the decimal mark stays a point.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string lensJson(const LensModel& lens)
{
    // The projection goes out as its enum number, which readLens casts back; renumbering the enum
    // would change the meaning of stored files.
    return "{\"projection\": " + std::to_string(static_cast<int32_t>(lens.projection)) +
           ", \"fieldOfView\": " + number(lens.fieldOfView) + ", \"a\": " + number(lens.a) +
           ", \"b\": " + number(lens.b) + ", \"c\": " + number(lens.c) + ", \"vignetteK1\": " +
           number(lens.vignetteK1) + ", \"vignetteK2\": " + number(lens.vignetteK2) +
           ", \"vignetteK3\": " + number(lens.vignetteK3) + "}";
}

std::string shotJson(const RigShot& shot)
{
    // The gains are written in the order red, green, blue, by position alone, and readShot relies
    // on the same order.
    const ShotPhotometry& light = shot.photometry;
    return "{\"width\": " + std::to_string(shot.width) + ", \"height\": " + std::to_string(shot.height) +
           ", \"circle\": {\"centreX\": " + number(shot.circle.centreX) + ", \"centreY\": " +
           number(shot.circle.centreY) + ", \"radius\": " + number(shot.circle.radius) +
           "}, \"pose\": {\"yaw\": " + number(shot.pose.yaw) + ", \"pitch\": " + number(shot.pose.pitch) +
           ", \"roll\": " + number(shot.pose.roll) + "}, \"photometry\": {\"exposure\": " +
           number(light.exposure) + ", \"whiteBalance\": [" + number(light.whiteBalance[0]) + ", " +
           number(light.whiteBalance[1]) + ", " + number(light.whiteBalance[2]) + "]}}";
}

// Leaves out the outer braces and the final newline, so that rigAlignmentJson can append members
// of its own after the shots.
std::string geometryMembers(const RigGeometry& geometry)
{
    std::string text = "  \"lens\": " + lensJson(geometry.lens) + ",\n  \"shots\": [";
    for (size_t k = 0; k < geometry.shots.size(); ++k)
        text += std::string(k ? ",\n" : "\n") + "    " + shotJson(geometry.shots[k]);
    return text + "\n  ]";
}

// ---- reading: a small JSON tree ----

struct Value {
    // The kind tells which of the fields below holds the value. A boolean uses number, as 1 or 0,
    // and a fresh node counts as null.
    enum Kind { null, boolean, numeric, text, array, object } kind = null;
    double number = 0;
    std::string string;
    std::vector<Value> items;
    std::map<std::string, Value> members;
};

// Recursive descent over the text with one position, at_, that only moves forward. It holds a
// reference to the text, which must outlive it.
class Parser {
public:
    explicit Parser(const std::string& text) : text_(text) {}

    bool parse(Value& value, std::string& reason)
    {
        // Anything but white space after the first value is an error too, so two objects in a row
        // fail. The byte reported, counted from 1, is where reading stopped.
        if (!parseValue(value, 0) || (skipSpace(), at_ != text_.size())) {
            reason = "the geometry file is not JSON (at byte " + std::to_string(at_ + 1) + ")";
            return false;
        }
        return true;
    }

private:
    void skipSpace()
    {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' ||
                                      text_[at_] == '\r'))
            ++at_;
    }

    bool take(char c)
    {
        // Space is skipped even when the character turns out to be another, which does no harm
        // because space between tokens has no meaning.
        skipSpace();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    bool word(const char* w)
    {
        const std::string s(w);
        // Compares only the word's own length. In "truex" the word matches, and the x left over
        // makes the caller fail, as it is neither a comma, a closing bracket nor the end.
        if (text_.compare(at_, s.size(), s) != 0)
            return false;
        at_ += s.size();
        return true;
    }

    bool parseString(std::string& out)
    {
        if (!take('"'))
            return false;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"')
                return true;
            // JSON wants control characters escaped, so a raw line break inside a string is
            // refused. The cast matters: where char is signed, bytes from 0x80 up would compare as
            // negative and be refused as well.
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c == '\\') {
                if (at_ >= text_.size())
                    return false;
                const char e = text_[at_++];
                switch (e) {
                case '"': case '\\': case '/': out += e; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u':
                    // Keys and texts of a geometry are plain ASCII; other
                    // characters are kept as a question mark.
                    if (at_ + 4 > text_.size())
                        return false;
                    // Each escape gives one mark, so a character written as a surrogate pair
                    // becomes two.
                    at_ += 4;
                    out += '?';
                    break;
                default: return false;
                }
            } else {
                out += c;
            }
        }
        // The text ended before the closing quote.
        return false;
    }

    bool parseNumber(double& out)
    {
        const size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '-')
            ++at_;
        // Gathers every character a number may hold, without regard to order, and leaves the
        // judgement to from_chars.
        while (at_ < text_.size() && std::string("0123456789.eE+-").find(text_[at_]) != std::string::npos)
            ++at_;
        const char* first = text_.data() + start;
        const char* last = text_.data() + at_;
        const auto result = std::from_chars(first, last, out);
        // The whole run must be used up: for "1-2" from_chars stops after the 1 and the number is
        // refused. An empty run fails as well, which is how parseValue rejects a character that
        // starts no value, and so does 1e999, which is out of range.
        return result.ec == std::errc() && result.ptr == last && std::isfinite(out);
    }

    bool parseValue(Value& value, int depth)
    {
        // Each object or array adds one call level, so the limit keeps a text of nothing but
        // opening brackets from using up the stack. The root has depth 0; depth 16 still passes.
        if (depth > kDeepestNesting)
            return false;
        skipSpace();
        if (at_ >= text_.size())
            return false;
        const char c = text_[at_];
        if (c == '{') {
            ++at_;
            value.kind = Value::object;
            // The empty object is handled first because the loop below demands a key after the
            // brace and after each comma, which also makes a trailing comma an error.
            if (take('}'))
                return true;
            do {
                std::string key;
                Value member;
                skipSpace();
                if (!parseString(key) || !take(':') || !parseValue(member, depth + 1))
                    return false;
                // A key given twice keeps its last value.
                value.members[key] = std::move(member);
            } while (take(','));
            return take('}');
        }
        if (c == '[') {
            ++at_;
            value.kind = Value::array;
            if (take(']'))
                return true;
            do {
                Value item;
                // After a trailing comma this meets the closing bracket, which starts no value,
                // and fails.
                if (!parseValue(item, depth + 1))
                    return false;
                value.items.push_back(std::move(item));
            } while (take(','));
            return take(']');
        }
        if (c == '"') {
            value.kind = Value::text;
            return parseString(value.string);
        }
        const bool isTrue = word("true");
        if (isTrue || word("false")) {
            value.kind = Value::boolean;
            value.number = isTrue;
            return true;
        }
        // The kind is null already, since each call gets a fresh node.
        if (word("null"))
            return true;
        value.kind = Value::numeric;
        return parseNumber(value.number);
    }

    const std::string& text_;
    size_t at_ = 0;
};

// ---- reading: the geometry from the tree ----

class Reader {
public:
    std::string reason;

    // Returns a pointer into the tree, valid as long as the root lives, or nullptr. A member set
    // to null counts as absent: an error when required, otherwise silently left to the caller's
    // default. A wrong kind is an error even for an optional member.
    const Value* member(const Value& object, const char* key, Value::Kind kind, bool required)
    {
        const auto it = object.members.find(key);
        if (it == object.members.end() || it->second.kind == Value::null) {
            if (required)
                fail(std::string("\"") + key + "\" is missing");
            return nullptr;
        }
        if (it->second.kind != kind) {
            fail(std::string("\"") + key + "\" has the wrong type");
            return nullptr;
        }
        return &it->second;
    }

    // A number within [low, high]; `fallback` when optional and absent.
    double number(const Value& object, const char* key, double low, double high, bool required, double fallback = 0)
    {
        // A null pointer here means either absent or already reported, and the fallback serves
        // both.
        const Value* v = member(object, key, Value::numeric, required);
        return v ? inRange(*v, key, low, high, fallback) : fallback;
    }

    double inRange(const Value& v, const char* key, double low, double high, double fallback)
    {
        // Repeats the check of the kind because entries of an array come here directly, without
        // passing through member.
        if (v.kind != Value::numeric) {
            fail(std::string("\"") + key + "\" has the wrong type");
            return fallback;
        }
        if (!(v.number >= low && v.number <= high)) {
            // The scope operator reaches the free function that formats a double; the method of
            // the same name hides it here.
            fail(std::string("\"") + key + "\" lies outside " + ::number(low) + " to " + ::number(high));
            return fallback;
        }
        return v.number;
    }

    int32_t whole(const Value& object, const char* key, int32_t low, int32_t high)
    {
        // The limits are int32_t values and a failure gives 0, so the cast below cannot overflow.
        // A width of 1000.5 is reported and still returned as 1000.
        const double v = number(object, key, low, high, true);
        if (v != std::floor(v))
            fail(std::string("\"") + key + "\" is not a whole number");
        return static_cast<int32_t>(v);
    }

    bool ok() const { return reason.empty(); }

    void fail(const std::string& why)
    {
        // Keeps the first reason, as later ones may only follow from it.
        if (reason.empty())
            reason = "the geometry file cannot be used: " + why;
    }
};

bool readLens(Reader& r, const Value& root, LensModel& lens)
{
    const Value* object = r.member(root, "lens", Value::object, true);
    if (!object)
        return false;
    // The range 0 to 3 covers exactly the enum's values, so the cast gives a known projection.
    lens.projection = static_cast<LensProjection>(r.whole(*object, "projection", 0, 3));
    lens.fieldOfView = r.number(*object, "fieldOfView", 1, 360, true);
    // Correction and fall-off terms far beyond any lens's.
    constexpr double kLargestTerm = 100;
    // The six terms are optional and become 0 when absent, which means no correction and no
    // fall-off.
    lens.a = r.number(*object, "a", -kLargestTerm, kLargestTerm, false);
    lens.b = r.number(*object, "b", -kLargestTerm, kLargestTerm, false);
    lens.c = r.number(*object, "c", -kLargestTerm, kLargestTerm, false);
    lens.vignetteK1 = r.number(*object, "vignetteK1", -kLargestTerm, kLargestTerm, false);
    lens.vignetteK2 = r.number(*object, "vignetteK2", -kLargestTerm, kLargestTerm, false);
    lens.vignetteK3 = r.number(*object, "vignetteK3", -kLargestTerm, kLargestTerm, false);
    return r.ok();
}

bool readShot(Reader& r, const Value& object, RigShot& shot)
{
    shot.width = r.whole(object, "width", kMinPictureSide, kMaxPartWidth * kMaxPictureAspect);
    shot.height = r.whole(object, "height", kMinPictureSide, kMaxPartWidth * kMaxPictureAspect);
    // When the circle is missing, the failure is noted and reading goes on; the result at the end
    // still turns the shot down.
    if (const Value* circle = r.member(object, "circle", Value::object, true)) {
        shot.circle.centreX = r.number(*circle, "centreX", -kFarthestCentre, kFarthestCentre, true);
        shot.circle.centreY = r.number(*circle, "centreY", -kFarthestCentre, kFarthestCentre, true);
        shot.circle.radius = r.number(*circle, "radius", 1, kFarthestCentre, true);
    }
    if (const Value* pose = r.member(object, "pose", Value::object, true)) {
        shot.pose.yaw = r.number(*pose, "yaw", -720, 720, true);
        shot.pose.pitch = r.number(*pose, "pitch", -180, 180, true);
        shot.pose.roll = r.number(*pose, "roll", -360, 360, true);
    }
    // Without this member the shot keeps the defaults of ShotPhotometry, gains of 1, which leave
    // the picture's brightness and colour as they are.
    if (const Value* light = r.member(object, "photometry", Value::object, false)) {
        shot.photometry.exposure = r.number(*light, "exposure", kSmallestGain, kLargestGain, false, 1);
        if (const Value* balance = r.member(*light, "whiteBalance", Value::array, false)) {
            // The failure noted here also stops the loop below before its first turn, which keeps
            // it from indexing past a shorter array.
            if (balance->items.size() != 3)
                r.fail("\"whiteBalance\" does not hold three numbers");
            for (size_t c = 0; c < 3 && r.ok(); ++c)
                shot.photometry.whiteBalance[c] =
                    r.inRange(balance->items[c], "whiteBalance", kSmallestGain, kLargestGain, 1);
        }
    }
    return r.ok();
}

} // namespace

std::string rigGeometryJson(const RigGeometry& geometry)
{
    return "{\n" + geometryMembers(geometry) + "\n}\n";
}

// The result begins with the same members as a plain geometry, and the reader looks up names and
// passes over those it does not ask for, so this text can be read as a geometry too.
std::string rigAlignmentJson(const RigAlignResult& result)
{
    std::string text = "{\n" + geometryMembers(result.geometry) + ",\n  \"method\": \"" +
                       (result.method == RigAlignMethod::features ? "features" : "photometric") +
                       "\",\n  \"overlaps\": [";
    for (size_t k = 0; k < result.overlaps.size(); ++k) {
        const RigOverlapMatches& o = result.overlaps[k];
        text += std::string(k ? ", " : "") + "{\"first\": " + std::to_string(o.first) + ", \"second\": " +
                std::to_string(o.second) + ", \"matches\": " + std::to_string(o.matches) + "}";
    }
    return text + "],\n  \"residualPixels\": " + number(result.residualPixels) + "\n}\n";
}

bool readRigGeometryJson(const std::string& text, RigGeometry& geometry, std::string& reason)
{
    // Tested before parsing, so that an oversized text never becomes a tree.
    if (text.size() > kMostRigGeometryBytes) {
        reason = "the geometry file is larger than " + std::to_string(kMostRigGeometryBytes) + " bytes";
        return false;
    }
    Value root;
    if (!Parser(text).parse(root, reason))
        return false;
    if (root.kind != Value::object) {
        reason = "the geometry file holds no JSON object";
        return false;
    }
    Reader r;
    RigGeometry read;
    const Value* shots = nullptr;
    // If the lens fails, shots stays null and both steps below are skipped, leaving the lens's
    // fault as the reason.
    if (readLens(r, root, read.lens))
        shots = r.member(root, "shots", Value::array, true);
    if (shots && (shots->items.empty() || shots->items.size() > kRigMostShots))
        r.fail("\"shots\" holds " + std::to_string(shots->items.size()) + " shots, not 1 to 10");
    // Stops at the first bad shot. The message counts shots from 1, so index 0 is "shot 1".
    for (size_t k = 0; shots && r.ok() && k < shots->items.size(); ++k) {
        RigShot shot;
        if (shots->items[k].kind != Value::object)
            r.fail("shot " + std::to_string(k + 1) + " is not an object");
        else if (readShot(r, shots->items[k], shot))
            read.shots.push_back(shot);
    }
    if (!r.ok()) {
        reason = r.reason;
        return false;
    }
    // The first write to the caller's geometry; every failure above returns with it untouched.
    geometry = read;
    return true;
}

/*
 * Checks how map text becomes a MapDocument, from a single face line through whole texts to files
 * on disk, and how written text reads back. Tables pair an input with the plane, outline or
 * problem list it must give, and the expect helpers compare every field exactly, so one failure
 * names both the rule and the field. The single-line tests fix what parsePlaneLine gives, and
 * later tests use its result as the measure for the same line inside a brush. Text goes in through
 * scanMapText, loadMapText, loadMapTextOn or readMapFile, and a ReadReport, where one is passed,
 * collects what could not be read.
 */
#include "document/map_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "document/map_writer.h"
#include "loading/map_loader.h"
#include "test_maps.h"

namespace zd {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The ends of the 32-bit range are where whole-number offsets saturate; the upper one is also the
// size in bytes of the file that readMapFile must refuse as too long.
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

// The text starts just past the line's first '(', which the scan of a brush has already consumed,
// and the length counts no terminating zero, unlike in parse below.
Plane parseLine(const std::string& text) { return parsePlaneLine(text.data(), static_cast<int32_t>(text.size())); }

// The text as readMapFile hands it over: followed by its terminating zero, which the length counts.
MapDocument parse(const std::string& text) { return loadMapText(text.c_str(), static_cast<int32_t>(text.size() + 1)); }

// Exact equality, where an expected NaN asks for a NaN of the same sign and an expected zero a zero of the
// same sign.
void expectReal(double actual, double expected, const std::string& label) {
    // A NaN compares unequal to everything, itself included, so plain equality would fail even on
    // the right result.
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual) && std::signbit(actual) == std::signbit(expected))
            << label << ": " << actual << " where " << expected << " was expected";
    } else {
        EXPECT_EQ(actual, expected) << label;
        // Equality holds between 0 and -0, so the sign needs its own check; without it a lost
        // minus in "-0" would pass unnoticed.
        EXPECT_EQ(std::signbit(actual), std::signbit(expected)) << label << ": the sign of " << actual;
    }
}

void expectVec(Vec3 actual, Vec3 expected, const std::string& label) {
    expectReal(actual.x, expected.x, label + " x");
    expectReal(actual.y, expected.y, label + " y");
    expectReal(actual.z, expected.z, label + " z");
}

// Every persisted field of a plane, so a mismatch names the field.
void expectPlane(const Plane& actual, const Plane& expected, const std::string& label) {
    // The point's number goes into the label and expectVec adds the axis, so a message reads like
    // "a full line, point 1 y".
    for (int i = 0; i < 3; ++i) expectVec(actual.points[i], expected.points[i], label + ", point " + std::to_string(i));
    EXPECT_EQ(actual.texture, expected.texture) << label;
    // Offsets and rotation are compared through real(), because their whole-number view drops the
    // fraction: an offset read as 31 instead of 31.9979 would look the same there.
    expectReal(actual.xOffset.real(), expected.xOffset.real(), label + ", x offset");
    expectReal(actual.yOffset.real(), expected.yOffset.real(), label + ", y offset");
    expectReal(actual.rotation.real(), expected.rotation.real(), label + ", rotation");
    expectReal(actual.xScale, expected.xScale, label + ", x scale");
    expectReal(actual.yScale, expected.yScale, label + ", y scale");
    EXPECT_EQ(actual.form, expected.form) << label;
    expectVec(uAxisOf(actual), uAxisOf(expected), label + ", u axis");
    expectVec(vAxisOf(actual), vAxisOf(expected), label + ", v axis");
    EXPECT_EQ(actual.tail, expected.tail) << label << ", tail";
}

// The plane is taken by value, so a shared one such as `classic` can be given a different tail in
// case after case and stays unchanged itself.
Plane withTail(Plane plane, const std::string& tail) {
    plane.tail = tail;
    return plane;
}

Plane planeOf(Vec3 a, Vec3 b, Vec3 c, const std::string& texture, double xOffset, double yOffset, double rotation,
              double xScale, double yScale) {
    // Starting from defaultPlane leaves every field without a parameter, such as the form and the
    // tail, at the value a reader leaves when the line says nothing about it.
    Plane plane = defaultPlane;
    plane.points = {a, b, c};
    plane.texture = texture;
    // The offsets and the rotation arrive as doubles, which hold every 32-bit integer exactly, so
    // kIntMax and kIntMin can be passed here without rounding.
    plane.xOffset = TextureNumber::fromReal(xOffset);
    plane.yOffset = TextureNumber::fromReal(yOffset);
    plane.rotation = TextureNumber::fromReal(rotation);
    plane.xScale = xScale;
    plane.yScale = yScale;
    return plane;
}

// A Valve face: texture, u axis and offset, v axis and offset, rotation, scales.
Plane valveOf(Vec3 a, Vec3 b, Vec3 c, const std::string& texture, Vec3 u, double uOffset, Vec3 v, double vOffset,
              double rotation, double xScale, double yScale) {
    // Offsets, rotation and scales sit in the same fields for both forms; what sets a Valve face
    // apart here is its form and the two axes.
    Plane plane = planeOf(a, b, c, texture, uOffset, vOffset, rotation, xScale, yScale);
    plane.form = FormValve;
    setTextureAxes(plane, u, v);
    return plane;
}

// defaultPlane with the fields the conversion reached before it stopped.
Plane partly(std::initializer_list<double> coordinates, const std::string& texture = "") {
    Plane plane = defaultPlane;
    // Counts coordinates across the points: i / 3 picks the point and i % 3 the component. {1, 2,
    // 3, 4} fills point 0 and then, with i = 3, the x of point 1; the rest keeps its default. More
    // than nine values would index past the third point.
    int i = 0;
    for (double value : coordinates) {
        Vec3& point = plane.points[i / 3];
        (i % 3 == 0 ? point.x : i % 3 == 1 ? point.y : point.z) = value;
        ++i;
    }
    plane.texture = texture;
    return plane;
}

// The points of the "1 2 3 ) ( 4 5 6 ) ( 7 8 9 )" that most lines here begin with. All nine
// numbers differ, so a swapped or skipped coordinate shows up.
const Vec3 kA{1, 2, 3}, kB{4, 5, 6}, kC{7, 8, 9};

// The first table of a read document that holds room for records it does not have, or "" when none does: the
// reader sizes every table to what it holds.
std::string spareRoom(const MapDocument& document) {
    // A generic lambda, since the tables hold different element types. Any capacity beyond the
    // size counts as spare, even room for one record.
    const auto spare = [](const auto& table) { return table.capacity() != table.size(); };
    // The search goes from the outside in and stops at the first hit, so the answer names one
    // table even when several have room to spare.
    if (spare(document.entities)) return "the entity table";
    for (std::size_t e = 0; e < document.entities.size(); ++e) {
        const Entity& entity = document.entities[e];
        const std::string where = "entity " + std::to_string(e);
        if (spare(entity.keyValues)) return where + ", its pairs";
        if (spare(entity.brushes)) return where + ", its brushes";
        for (std::size_t b = 0; b < entity.brushes.size(); ++b) {
            const Brush& brush = entity.brushes[b];
            const std::string of = where + ", brush " + std::to_string(b);
            if (spare(brush.planes)) return of + ", its planes";
            if (spare(brush.vertices)) return of + ", its vertices";
            if (spare(brush.edges)) return of + ", its edges";
        }
    }
    // A name rather than a bool is returned so that comparing with "" prints which table was at
    // fault.
    return "";
}

// A line is converted item by item from left to right. The first item that does not match ends the
// conversion: what was read before it is kept, and everything after it stays at defaultPlane's
// values.
TEST(PlaneLine, ConvertsAsFormattedInputDoes) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The rule doubles as the label of every comparison, so a failure says in words which
    // behaviour changed.
    struct Case {
        const char* rule;
        std::string text;  // what follows the line's first '('
        Plane expected;
    };
    // Two kinds of number meet here. Coordinates and scales are reals: "5e" fails as a whole and
    // "0x10" is 16. Offsets and rotation fall back to an integer: "3e" gives 3 and the next item
    // then stops at the 'e', and "0x10 2" gives an x offset of 0, after which the y offset meets
    // the 'x' and keeps 0. Range differs too: 99999999999 saturates to 2147483647 as an offset,
    // while 1e999 becomes infinity as a coordinate. In neither case does the line stop there.
    const Case cases[] = {
        {"a full line", " 1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) WALL 16 -8 90 0.5 -2",
         planeOf(kA, kB, kC, "WALL", 16, -8, 90, 0.5, -2)},
        {"blanks around parentheses are optional", "1 2 3)(4 5 6)(7 8 9)WALL 16 -8 90 0.5 -2",
         planeOf(kA, kB, kC, "WALL", 16, -8, 90, 0.5, -2)},
        {"tabs, CR and runs of blanks are white space", "\t1  2\t3 )\t(4 5 6 ) ( 7 8 9 )\tWALL\r16 -8 90 0.5 -2\r",
         planeOf(kA, kB, kC, "WALL", 16, -8, 90, 0.5, -2)},
        {"a CR right after the name is not part of it", "1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) WALL\r",
         partly({1, 2, 3, 4, 5, 6, 7, 8, 9}, "WALL")},
        {"reals take a leading plus, fractions and exponents",
         "+1.5e+003 -0.25 1E2 ) ( 1. .5 -.5 ) ( 2e-1 +0 -0 ) W 0 0 0 1 1",
         planeOf({1500, -0.25, 100}, {1, 0.5, -0.5}, {0.2, 0, -0.0}, "W", 0, 0, 0, 1, 1)},
        {"integers take a leading plus", "1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) W +3 -0 +0 1 1",
         planeOf(kA, kB, kC, "W", 3, 0, 0, 1, 1)},
        {"an x offset written 0.5 is read whole and the line goes on", "1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) W 0.5 2 0 1 1",
         planeOf(kA, kB, kC, "W", 0.5, 2, 0, 1, 1)},
        {"offsets and rotation with fractions, as current editors write them",
         "1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) city6_8 31.9979 -.25 -180.5 1 -1",
         planeOf(kA, kB, kC, "city6_8", 31.9979, -0.25, -180.5, 1, -1)},
        {"an offset with an exponent is read whole", "1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) W 1e1 -0.0 2E-1 1 1",
         planeOf(kA, kB, kC, "W", 10, -0.0, 0.2, 1, 1)},
        {"an exponent without digits leaves the integer in front and stops", "1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) W 3e 2 1 1 1",
         planeOf(kA, kB, kC, "W", 3, 0, 0, 1, 1)},
        {"a line ending after the name keeps the defaults", "1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) W",
         partly({1, 2, 3, 4, 5, 6, 7, 8, 9}, "W")},
        {"a missing closing parenthesis stops the line", "1 2 3 ( 4 5 6 ) ( 7 8 9 ) W 1 2 3 4 5", partly({1, 2, 3})},
        {"a number that only begins an exponent does not convert", "1 2 3 ) ( 4 5e ) ( 7 8 9 ) W 1 2 3 4 5",
         partly({1, 2, 3, 4})},
        {"a sign or a point alone does not convert", "1 2 3 ) ( 4 - 6 ) ( 7 8 9 ) W", partly({1, 2, 3, 4})},
        {"a lone point does not convert", "1 2 . ) ( 4 5 6 ) ( 7 8 9 ) W", partly({1, 2})},
        {"hexadecimal reals", "0x10 -0X1p-2 0x.8 ) ( 4 5 6 ) ( 7 8 9 ) W 1 2 3 0x1P3 +0x3",
         planeOf({16, -0.25, 0.5}, kB, kC, "W", 1, 2, 3, 8, 3)},
        {"no hexadecimal integers: 0x10 is 0 and the y offset stops at the x", "1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) W 0x10 2",
         planeOf(kA, kB, kC, "W", 0, 0, 0, 1, 1)},
        {"infinity and nan spelled out", "inf -Infinity NAN ) ( 4 5 6 ) ( 7 8 9 ) W 1 2 3 -nan iNf",
         planeOf({inf, -inf, nan}, kB, kC, "W", 1, 2, 3, -nan, inf)},
        {"a real out of range goes to infinity or zero and the line goes on",
         "1e999 -1e999 1e-999 ) ( 4 5 6 ) ( 7 8 9 ) W 1 2 3 4 5", planeOf({inf, -inf, 0}, kB, kC, "W", 1, 2, 3, 4, 5)},
        {"an integer beyond 32 bits saturates", "1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) W 99999999999 -2147483649 2147483647 1 1",
         planeOf(kA, kB, kC, "W", kIntMax, kIntMin, kIntMax, 1, 1)},
        {"a texture name of any length", "1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) " + std::string(300, 'n') + " 1 2 3 4 5",
         planeOf(kA, kB, kC, std::string(300, 'n'), 1, 2, 3, 4, 5)},
        {"a line longer than 255 characters converts fully",
         "1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) W" + std::string(400, ' ') + "1 2 3 4 5",
         planeOf(kA, kB, kC, "W", 1, 2, 3, 4, 5)},
        {"text after the last scale is its tail, braces and all", "1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) W 1 2 3 4 5 6 } ( junk",
         withTail(planeOf(kA, kB, kC, "W", 1, 2, 3, 4, 5), " 6 } ( junk")},
        {"a zero byte ends the line", "1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) W 1\0 2 3 4 5"s,
         planeOf(kA, kB, kC, "W", 1, 0, 0, 1, 1)},
        {"an empty line converts nothing", "", defaultPlane},
        {"a y scale that is missing keeps its default", "1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) W 1 2 3 4",
         planeOf(kA, kB, kC, "W", 1, 2, 3, 4, 1)},
    };
    for (const Case& c : cases) expectPlane(parseLine(c.text), c.expected, c.rule);
}

// After the name a Valve line holds two bracketed groups, each an axis and its offset, then the
// rotation and the scales. The same stop rule applies as for a classic line, but the opening
// bracket is enough to set the Valve form.
TEST(PlaneLine, ValveFormCarriesItsAxesInBrackets) {
    // The axes are unit vectors with one negative component, which tells u from v and shows a lost
    // sign. `zero` is what an axis holds until its numbers are read.
    const Vec3 u{0, 1, 0}, v{0, 0, -1}, zero{0, 0, 0};
    // What a Valve line gives when its conversion stops early: the form, and the defaults from there on.
    const auto valveUpTo = [&](Vec3 uAxis, double uOffset = 0, Vec3 vAxis = {}, double vOffset = 0,
                               double rotation = 0) {
        // The parameters follow the order in which a line is read, so a case lists just what was
        // reached. The scales are fixed at 1, their default, because no shortened line gets as far
        // as another value.
        return valveOf(kA, kB, kC, "W", uAxis, uOffset, vAxis, vOffset, rotation, 1, 1);
    };
    struct Case {
        const char* rule;
        std::string text;  // what follows the texture name
        Plane expected;
    };
    // The name runs to the next blank, so "W[0 1 0 -16][0 0 -1 32]180 1 1" is a classic face with
    // the texture "W[0": 1 and 0 become the offsets, -16 the rotation, and the ']' where the x
    // scale belongs stops the line, leaving both scales at 1. When the first closing bracket is
    // missing, the offset -16 in front of it has already been read and is kept.
    const Case cases[] = {
        {"a full line", " [ 0 1 0 -16 ] [ 0 0 -1 32 ] 180 0.5 2", valveOf(kA, kB, kC, "W", u, -16, v, 32, 180, 0.5, 2)},
        {"no blanks around the brackets", " [0 1 0 -16][0 0 -1 32]180 0.5 2",
         valveOf(kA, kB, kC, "W", u, -16, v, 32, 180, 0.5, 2)},
        {"the name runs to a blank, so a bracket right after it is part of it", "[0 1 0 -16][0 0 -1 32]180 1 1",
         planeOf(kA, kB, kC, "W[0", 1, 0, -16, 1, 1)},
        {"tabs and runs of blanks", "\t[\t0  1 0\t-16 ]  [ 0 0 -1 32\t]\t180 0.5 2\r",
         valveOf(kA, kB, kC, "W", u, -16, v, 32, 180, 0.5, 2)},
        {"every number is a real, exponents included",
         " [ -2.22045e-16 -1 0 112.5 ] [ 0.6 0 -0.8 1E2 ] 31.25 0.25 4e-1",
         valveOf(kA, kB, kC, "W", {-2.22045e-16, -1, 0}, 112.5, {0.6, 0, -0.8}, 100, 31.25, 0.25, 0.4)},
        {"negative zeros keep their sign", " [ -0 1 0 -0 ] [ 0 0 -1 0 ] -0 1 -0",
         valveOf(kA, kB, kC, "W", {-0.0, 1, 0}, -0.0, v, 0, -0.0, 1, -0.0)},
        {"a line cut off at the bracket keeps every default", " [", valveUpTo(zero)},
        {"cut off inside the first axis", " [ 0 1", valveUpTo({0, 1, 0})},
        {"cut off before its offset", " [ 0 1 0", valveUpTo(u)},
        {"cut off after the first bracket", " [ 0 1 0 -16 ]", valveUpTo(u, -16)},
        {"cut off inside the second axis", " [ 0 1 0 -16 ] [ 0 0", valveUpTo(u, -16)},
        {"cut off before the rotation", " [ 0 1 0 -16 ] [ 0 0 -1 32 ]", valveUpTo(u, -16, v, 32)},
        {"a missing closing bracket stops the line", " [ 0 1 0 -16 [ 0 0 -1 32 ] 180 1 1", valveUpTo(u, -16)},
        {"a word inside the brackets stops the line", " [ 0 x 0 -16 ] [ 0 0 -1 32 ] 180 1 1", valveUpTo({0, 0, 0})},
        {"a rotation alone", " [ 0 1 0 -16 ] [ 0 0 -1 32 ] 90", valveUpTo(u, -16, v, 32, 90)},
        {"text after the last scale is its tail", " [ 0 1 0 -16 ] [ 0 0 -1 32 ] 180 1 1 } ( [",
         withTail(valveOf(kA, kB, kC, "W", u, -16, v, 32, 180, 1, 1), " } ( [")},
    };
    // The common front ends right at the 'W' without a blank, so each case decides for itself what
    // touches the name.
    for (const Case& c : cases) expectPlane(parseLine("1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) W" + c.text), c.expected, c.rule);

    // The whole-number view of a Valve face's offsets and rotation truncates, as for a classic face.
    const Plane plane = parseLine("1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) W [ 0 1 0 -16.75 ] [ 0 0 -1 32.5 ] 89.9 1 1");
    // The three values tell truncation toward zero from its neighbours: rounding down or to the
    // nearest would make -16.75 into -17, and the nearest whole number to 89.9 is 90.
    EXPECT_EQ(plane.xOffset, -16);
    EXPECT_EQ(plane.yOffset, 32);
    EXPECT_EQ(plane.rotation, 89);
}

// The tail is what follows the y scale on the same line. It exists only once the y scale has
// converted, so a line that stops earlier has none, whatever text is left on it.
TEST(PlaneLine, TheRestOfTheLineAfterTheScalesIsItsTail) {
    // The y scale of 1 equals the default. In the two cases that stop before it, the tail is
    // therefore the one field that could give a wrong reading away.
    const Plane classic = planeOf(kA, kB, kC, "W", 0, 0, 0, 1, 1);
    const Vec3 u{0, 1, 0}, v{0, 0, -1};
    struct Case {
        const char* rule;
        std::string text;  // what follows the texture name
        Plane expected;
    };
    // Blanks in front of the rest are kept and those behind it dropped: "1\t 16  25\t100" gives
    // "\t 16  25\t100", while " 2 0 0 \t\r" gives " 2 0 0". A rest without a blank in front gets
    // one, so "1x" is the scale 1 and the tail " x". In "1e5.5" the number ends before the second
    // point, which leaves 100000 and the tail " .5".
    const Case cases[] = {
        {"Quake 2's contents, flags and value", " 0 0 0 1 1 134217729 0 0", withTail(classic, " 134217729 0 0")},
        {"after a Valve face's scales", " [ 0 1 0 0 ] [ 0 0 -1 0 ] 0 1 1 8 9 700",
         withTail(valveOf(kA, kB, kC, "W", u, 0, v, 0, 0, 1, 1), " 8 9 700")},
        {"no rest, no tail", " 0 0 0 1 1", classic},
        {"the blanks and tabs between are kept as read", " 0 0 0 1 1\t 16  25\t100",
         withTail(classic, "\t 16  25\t100")},
        {"trailing white space and a CRLF's CR are not kept", " 0 0 0 1 1 2 0 0 \t\r", withTail(classic, " 2 0 0")},
        {"a rest of blanks and a CR is no tail", " 0 0 0 1 1  \r", classic},
        {"a CR inside the rest is part of it", " 0 0 0 1 1 a\rb\r", withTail(classic, " a\rb")},
        {"a rest glued to the y scale gets a blank in front", " 0 0 0 1 1x", withTail(classic, " x")},
        {"a point after an exponent ends the number and starts the rest", " 0 0 0 1 1e5.5",
         withTail(planeOf(kA, kB, kC, "W", 0, 0, 0, 1, 1e5), " .5")},
        {"the line end stops it", " 0 0 0 1 1 2 0 0\n( 1 2 3 )", withTail(classic, " 2 0 0")},
        {"a zero byte stops it", " 0 0 0 1 1 2 0\0 0"s, withTail(classic, " 2 0")},
        {"a line that ends before its y scale has none", " 0 0 0 1", classic},
        {"nor one with a word where the y scale belongs", " 0 0 0 1 x 5 6", classic},
    };
    for (const Case& c : cases) expectPlane(parseLine("1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) W" + c.text), c.expected, c.rule);
}

// With a decimal comma set, a conversion that follows the C locale would read "0.5" as 0 and stop
// at the point.
TEST(PlaneLine, NumbersIgnoreTheCLibraryLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The name is copied because the string setlocale returns may be overwritten by the next call
    // to it.
    const std::string saved = previous ? previous : "C";
    // A setlocale call that returns null has changed nothing, so skipping here leaves no locale to
    // restore.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr && std::setlocale(LC_ALL, "de_DE") == nullptr)
        GTEST_SKIP() << "no German locale installed (de_DE.UTF-8), whose decimal separator is a comma: skipped";
    const Plane plane = parseLine("0.5 2 3 ) ( 4 5 6 ) ( 7 8 9 ) W 1 2 3 0.25 1.5e1");
    // The locale belongs to the whole process, so it is put back before anything is compared and
    // the other tests run under the one they started with.
    std::setlocale(LC_ALL, saved.c_str());
    expectPlane(plane, planeOf({0.5, 2, 3}, kB, kC, "W", 1, 2, 3, 0.25, 15), "German locale");
}

// Face lines (each from just past its first '(') of the usual shapes and of numbers the quicker way leaves to the
// general readers.
const std::string kFaceLines[] = {
    " 704 1824 576 ) ( 704 1792 576 ) ( 704 1792 448 ) grk_brk16 [ -2.22045e-16 -1 0 112 ] [ 0 0 -1 0 ] 0 1 1",
    " 1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) WALL 16 -8 90 0.5 -2",
    "1 2 3)(4 5 6)(7 8 9)WALL +16 -0 90 0.5 -2\r",
    " 1.0000000000000002 -1e-30 0x1p3 ) ( inf -nan 1e400 ) ( 1e-400 +.5 -0 ) W 31.9979 -.25 2147483648 1 1 0 16 10000",
    " 0.123456789012345 123456789012345678 -9999999999 ) ( 1e22 1e23 1.5e-22 ) ( 3 4 5 ) city6_8 1e1 -0.0 2E-1 1 1x",
    " 1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) W [0 1 0 -16][0 0 -1 32]180 0.5 2 \t 8 9 700 \t",
    "\t-64.5 -0 1e-5 )\t( 1.5E+2 nan(7) 5. ) ( .25 999999999 -1234567890 ) *lava1 [ 0.6 0 -0.8 1E2 ] [ 0 1 0 -0 ] -0 "
    "0.25 4e-1\r",
};

// Scans `line` as the first face line of a brush, with `after` on the lines after it (none when empty), and
// expects the face, and whether the line is said cut, to be what parsePlaneLine gives for the line alone. Without
// lines after it, the brush holds just that face and the report says nothing else.
void expectReadAsAlone(const std::string& line, const std::string& after) {
    // parsePlaneLine sets this to say whether the line was converted to its end; a report must
    // list the line as cut exactly when it is false.
    bool readThrough = false;
    const Plane alone = parsePlaneLine(line.data(), static_cast<int32_t>(line.size()), &readThrough);
    const std::string text = "{\n{\n(" + line + "\n" + after + (after.empty() ? "" : "\n") + "}\n}\n";
    ReadReport report;
    // scanMapText is called directly, so the face is compared as the scan leaves it, without the
    // rebuild of brushes that loading adds.
    const MapDocument document = scanMapText(text.c_str(), static_cast<int32_t>(text.size() + 1), &report);
    // A failing ASSERT returns from this helper alone, not from the test, which is why the callers
    // ask HasFailure after each call. These three guard the indexing that follows.
    ASSERT_EQ(document.entityCount, 1) << text;
    ASSERT_GE(document.entities[0].brushCount, 1) << text;
    const Brush& brush = document.entities[0].brushes[0];
    ASSERT_GE(brush.planeCount, 1) << text;
    expectPlane(brush.planes[0], alone, "\"" + text + "\"");
    // The stored axes are compared too, besides what uAxisOf and vAxisOf gave inside expectPlane,
    // so a difference those two do not show is still found.
    EXPECT_EQ(brush.planes[0].textureAxes, alone.textureAxes) << text;
    // With nothing after the face, the counts must be exact. With more lines they may grow, since
    // the second half of a split line can be read as further text of the brush.
    if (after.empty()) {
        EXPECT_EQ(document.entities[0].brushCount, 1) << text;
        EXPECT_EQ(brush.planeCount, 1) << text;
        // The single problem allowed is the cut line itself; the added braces close both brush and
        // entity, so neither is reported as open.
        EXPECT_EQ(report.count, readThrough ? 0 : 1) << text;
    } else {
        // Any problem of the lines after it comes later in the text.
        const bool saidCut = !report.problems.empty() && report.problems[0].kind == ProblemFaceLineCut &&
                             report.problems[0].line == 3;
        EXPECT_EQ(saidCut, !readThrough) << text;
    }
}

// A brush body's scan reads most face lines a quicker way than parsePlaneLine; whatever a line holds, the face
// it gives and whether it reports the line cut must be what parsePlaneLine gives for the line alone. Each line
// of the table is tried whole, cut at every length, and with every character in turn replaced by one that
// ends, splits or prolongs an item there.
TEST(PlaneLine, AFaceLineInABrushReadsAsTheLineReadAlone) {
    // An array of characters rather than a string, so the loop reaches what stands after the '\0'.
    const char replacements[] = {' ', '\0', ')', '(', '[', ']', 'e', '.', '-', '+', 'x', '5', '\t', '\r'};
    std::vector<std::string> variants;
    for (const std::string& line : kFaceLines) {
        // The bound includes the full size, so the uncut line is among the variants, as is the
        // empty one. A line of 30 characters gives 31 cuts, and the 14 replacements at each
        // position add 420 more.
        for (std::size_t length = 0; length <= line.size(); ++length) variants.push_back(line.substr(0, length));
        for (std::size_t at = 0; at < line.size(); ++at)
            for (const char c : replacements) {
                // A fresh copy for each replacement keeps it to one changed character per variant.
                std::string changed = line;
                changed[at] = c;
                variants.push_back(changed);
            }
    }
    for (const std::string& variant : variants) {
        expectReadAsAlone(variant, "");
        // One line that differs says enough.
        if (HasFailure()) return;
    }
}

// A face line of a brush ends at its line feed, however the next line goes on: each line of the table is cut at
// every length and the rest of it put on the next line, where a reader that went on past the line feed would
// find every item the cut line lacks.
TEST(PlaneLine, AFaceLineInABrushEndsAtItsLineFeed) {
    // The bound leaves out the full length, whose remainder would be empty; that case belongs to
    // the test above.
    for (const std::string& line : kFaceLines)
        for (std::size_t length = 0; length < line.size(); ++length) {
            // Cut after "1 2 3 ) ( 4", for instance, the next line starts with " 5 6 )". A reader
            // that takes the line feed for a blank would complete the face, while parsePlaneLine
            // sees just the first half and stops after the 4.
            expectReadAsAlone(line.substr(0, length), line.substr(length));
            if (HasFailure()) return;
        }
}

// The persisted structure in a short form: per entity its pairs and, per brush, its planes' texture names
// ("-" for an empty one).
std::string outline(const MapDocument& document) {
    // Pairs come before brushes whatever their order in the text, as the two are held in separate
    // tables. {"a"="1"[A][]} is one pair, a brush with one plane and a brush with none.
    std::string out;
    for (const Entity& entity : document.entities) {
        out += "{";
        for (const KeyValue& pair : entity.keyValues) out += "\"" + pair.key + "\"=\"" + pair.value + "\"";
        for (const Brush& brush : entity.brushes) {
            out += "[";
            for (size_t i = 0; i < brush.planes.size(); ++i) {
                // The "-" makes a plane without a name visible: "[- -]" is two planes that
                // converted no texture, "[]" is a brush without planes.
                const std::string texture = brush.planes[i].texture.str();
                out += (i ? " " : "") + (texture.empty() ? std::string("-") : texture);
            }
            out += "]";
        }
        out += "}";
    }
    return out;
}

// These cases fix where records begin and end. The outline shows names and not numbers, since the
// numbers of a face line are covered by the PlaneLine tests.
TEST(MapText, ScanningRules) {
    // The front of a face line up to its texture name; the trailing blank lets a case add the name
    // directly.
    const std::string plane = "( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) ";
    struct Case {
        const char* rule;
        std::string text;
        std::string outline;
    };
    // Inside a brush the line decides what a brace means. A line that starts with '(' is a face
    // line and takes every brace on it, so in "A 0 0 0 1 1 } }\n }" the brush ends at the third
    // brace. On other lines a closing brace ends the brush wherever it stands, as in "{ x }". For
    // a body opened in mid-line, the line counts from the brace: in "{ \"a\" \"(\" { ( 0 0 0 )"
    // the quoted parenthesis plays no part. Text that runs out keeps what was read, so an
    // unfinished key gives a pair with an empty value.
    const Case cases[] = {
        {"an empty text has no entities", "", ""},
        {"text without a brace has no entities", "\"classname\" \"worldspawn\" } junk", ""},
        {"an opening brace at the end gives one empty entity", "{", "{}"},
        {"a pair and a brush", "{\n\"classname\" \"worldspawn\"\n{\n" + plane + "A 0 0 0 1 1\n}\n}\n",
         "{\"classname\"=\"worldspawn\"[A]}"},
        {"text between records is skipped",
         "// entity 0\n{ junk \"a\" \"b\" // brush 0\n{ x\n" + plane + "A 0 0 0 1 1\n y }\n} // entity 1\n{}",
         "{\"a\"=\"b\"[A]}{}"},
        {"brushes are read in point entities too", "{\"classname\" \"light\" {" + plane + "L 0 0 0 1 1\n}}",
         "{\"classname\"=\"light\"[L]}"},
        {"pairs and brushes interleave and are numbered apart",
         "{ \"a\" \"1\" {\n" + plane + "A 0 0 0 1 1\n} \"b\" \"2\" {\n} \"c\" \"3\" }",
         "{\"a\"=\"1\"\"b\"=\"2\"\"c\"=\"3\"[A][]}"},
        {"empty key and empty value", "{ \"\" \"\" \"key\" \"\" \"\" \"value\" }",
         "{\"\"=\"\"\"key\"=\"\"\"\"=\"value\"}"},
        {"a value holding braces opens no brush", "{ \"message\" \"a { b } c\" }", "{\"message\"=\"a { b } c\"}"},
        {"a key and its value on separate lines form one pair", "{\n\"message\"\n\"hello\"\n}",
         "{\"message\"=\"hello\"}"},
        {"a quoted string spans lines", "{ \"message\" \"one\ntwo\r\nthree\" }", "{\"message\"=\"one\ntwo\r\nthree\"}"},
        {"anything between key and value is skipped", "{ \"a\" } { ( \"b\" }", "{\"a\"=\"b\"}"},
        {"a brace inside a brush body starts nothing", "{\n{\n{\n" + plane + "A 0 0 0 1 1\n}\n}\n", "{[A]}"},
        {"a closing brace on a plane line belongs to the line",
         "{\n{\n" + plane + "A 0 0 0 1 1 }\n" + plane + "B 0 0 0 1 1\n}\n}", "{[A B]}"},
        {"a plane line that converts nothing still adds a plane", "{ { (\n( x\n } }", "{[- -]}"},
        {"a closing brace after other text on a line ends the brush", "{ { x } \"a\" \"b\" }", "{\"a\"=\"b\"[]}"},
        {"every brace on a plane line belongs to it, the next line's ends the brush",
         "{ {\n" + plane + "A 0 0 0 1 1 } }\n } \"k\" \"v\" }", "{\"k\"=\"v\"[A]}"},
        {"a body that starts within a line takes that line from its brace",
         "{ \"a\" \"(\" { " + plane + "A 0 0 0 1 1 }\n}\"k\" \"v\"}", "{\"a\"=\"(\"\"k\"=\"v\"[A]}"},
        {"a brush with no planes", "{ { } }", "{[]}"},
        {"a key cut off by the end", "{ \"classn", "{\"classn\"=\"\"}"},
        {"a value cut off by the end", "{ \"classname\" \"wor", "{\"classname\"=\"wor\"}"},
        {"a brush cut off inside a plane line", "{ { ( 1 2 3 ) ( 4", "{[-]}"},
        {"a plane line at the end without a line end", "{\n{\n" + plane + "LAST 0 0 0 1 1", "{[LAST]}"},
        {"a stray closing brace at the top level is skipped", "} {\"a\" \"b\"} }", "{\"a\"=\"b\"}"},
        {"a CR before each LF changes nothing",
         "{\r\n\"classname\" \"worldspawn\"\r\n{\r\n" + plane + "A 0 0 0 1 1\r\n" + plane + "B 0 0 0 1 1\r\n}\r\n}\r\n",
         "{\"classname\"=\"worldspawn\"[A B]}"},
    };
    for (const Case& c : cases) {
        const MapDocument document = parse(c.text);
        EXPECT_EQ(outline(document), c.outline) << c.rule;
        // Every case also checks the table sizes, so texts with cut or empty records are held to
        // the same rule as complete ones.
        EXPECT_EQ(spareRoom(document), "") << c.rule;
    }
}

// A problem as a test writes it down: its kind, line and text.
struct Problem {
    int32_t kind;
    int32_t line;
    std::string text;
    // The memberwise comparison lets whole vectors of problems be compared at once, which checks
    // their order and number as well as their contents.
    bool operator==(const Problem&) const = default;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of Problem; without it a failure would print raw bytes.
void PrintTo(const Problem& p, std::ostream* out) {
    *out << "{kind " << p.kind << ", line " << p.line << ", \"" << p.text << "\"}";
}

// Copies the problems the report kept, which may be fewer than report.count once the limit of kept
// problems is reached.
std::vector<Problem> problemsOf(const ReadReport& report) {
    std::vector<Problem> problems;
    for (const ReadProblem& p : report.problems) problems.push_back({p.kind, p.line, p.text});
    return problems;
}

// Problems are listed in the order of the text. One about a record left open carries the line
// where that record began, although it is not known until the text has ended.
TEST(MapText, TheReportSaysWhatCouldNotBeRead) {
    const std::string face = "( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) A 0 0 0 1 1\n";
    // The entity is left open on purpose: a case closes it by adding "}\n" or keeps it open to
    // provoke the report. It takes six lines, which the expected line numbers count on.
    const std::string world = "{\n\"classname\" \"worldspawn\"\n{\n" + face + face + "}\n";
    const std::string light = "{\n\"classname\" \"light\"\n}\n";
    const std::string longName = "( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) x" + std::string(150, 'n');
    // An odd start puts byte 100 inside a two-byte character, which is not cut in half.
    const std::string wideName = "( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) x";
    std::string wide = wideName;
    // The front is 31 bytes long, so 34 two-byte characters fill it up to byte 99 and the next one
    // would straddle a cut at 100. The report therefore keeps 99 bytes before the "...", where the
    // one-byte names of longName keep 100.
    for (int i = 0; i < 60; ++i) wide += "\xc3\xa9";
    struct Case {
        const char* rule;
        std::string text;
        std::vector<Problem> problems;
        // An expected outline that really is empty cannot be told from one left out, so no case
        // here relies on it.
        std::string outline;  // empty: not checked
    };
    const Case cases[] = {
        {"a clean map says nothing", world + "}\n" + light, {}, ""},
        {"a file cut inside a face line leaves the line, its brush and its entity open",
         world + "{\n" + face + "( 0 0 0 ) ( 0 1",
         {{ProblemEntityOpen, 1, ""}, {ProblemBrushOpen, 7, ""}, {ProblemFaceLineCut, 9, "( 0 0 0 ) ( 0 1"}},
         "{\"classname\"=\"worldspawn\"[A A][A -]}"},
        {"a file cut after a brush leaves its entity open", light + world, {{ProblemEntityOpen, 4, ""}}, ""},
        {"the line of an entity left open counts CRLF lines too",
         "{\r\n\"a\" \"b\"\r\n}\r\n\r\n{\r\n\"classname\" \"light\"\r\n", {{ProblemEntityOpen, 5, ""}}, ""},
        {"a face line without its y scale, without the CR of its line",
         "{\r\n{\r\n( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) A 0 0 0 1\r\n}\r\n}\r\n",
         {{ProblemFaceLineCut, 3, "( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) A 0 0 0 1"}}, ""},
        {"a word where a number belongs", "{\n{\n" + face + "  ( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) A 0 x 0 1 1 \n}\n}\n",
         {{ProblemFaceLineCut, 4, "( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) A 0 x 0 1 1"}}, ""},
        {"a long face line is cut in the report", "{\n{\n" + longName + "\n}\n}\n",
         {{ProblemFaceLineCut, 3, longName.substr(0, 100) + "..."}}, ""},
        {"a long face line is not cut inside a character", "{\n{\n" + wide + "\n}\n}\n",
         {{ProblemFaceLineCut, 3, wide.substr(0, 99) + "..."}}, ""},
        {"another game's brushDef is left out whole, and the entity goes on",
         "{\n\"classname\" \"worldspawn\"\n{\nbrushDef\n{\n"
         "( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) ( ( 0.03 0 0 ) ( 0 0.03 0 ) ) common/{grate 0 0 0\n}\n}\n"
         "{\n" + face + "}\n}\n" + light,
         {{ProblemUnreadableBlock, 4, "brushDef"}}, "{\"classname\"=\"worldspawn\"[A]}{\"classname\"=\"light\"}"},
        {"a patch's quoted braces, comments and braces inside names do not end it",
         "{\n{\n  patchDef2\n  {\n  \"textures/a } b\"\n  ( 3 3 0 0 0 )\n  // }\n  (\n"
         "  ( ( 0 0 0 0 0 ) ( 0 1 0 0 1 ) ( 0 2 0 0 2 ) ) x}\n  )\n  }\n}\n{\n" + face + "}\n}\n",
         {{ProblemUnreadableBlock, 3, "patchDef2"}}, "{[A]}"},
        {"a block and its brush never closed", "{\n\"a\" \"b\"\n{\nbrushDef3\n{\n( 0 0 0 1 )\n",
         {{ProblemEntityOpen, 1, ""}, {ProblemBrushOpen, 3, ""}, {ProblemUnreadableBlock, 4, "brushDef3"}},
         "{\"a\"=\"b\"}"},
        {"a word and a face line is no block", "{\n{\nx\n" + face + "}\n}\n", {}, "{[A]}"},
        {"a brace inside a brush is said", "{\n{\n{\n" + face + "}\n}\n", {{ProblemStrayText, 3, "{"}}, "{[A]}"},
        {"pairs inside a brush are said once, from the first quote to the line's end",
         "{\n{\n" + face + "  \"a\" \"b\" \r\n\"c\" \"d\"\n{\n}\n}\n", {{ProblemStrayText, 4, "\"a\" \"b\""}}, "{[A]}"},
    };
    for (const Case& c : cases) {
        ReadReport report;
        const MapDocument document = loadMapText(c.text.c_str(), static_cast<int32_t>(c.text.size() + 1), &report);
        EXPECT_EQ(problemsOf(report), c.problems) << c.rule;
        // The count covers all problems and the list just those kept. The two agree here because
        // no case comes near the limit.
        EXPECT_EQ(report.count, static_cast<int32_t>(c.problems.size())) << c.rule;
        if (!c.outline.empty()) {
            EXPECT_EQ(outline(document), c.outline) << c.rule;
        }
        // The report never changes what is read.
        EXPECT_EQ(outline(document), outline(parse(c.text))) << c.rule;
    }
}

TEST(MapText, TheReportKeepsTheFirstProblemsInTheOrderOfTheTextAndCountsTheRest) {
    // An entity and a brush never closed, around 150 face lines cut short.
    std::string text = "{\n{\n";
    for (int i = 0; i < 150; ++i) text += "( 1 2 3 )\n";
    ReadReport report;
    loadMapText(text.c_str(), static_cast<int32_t>(text.size() + 1), &report);
    // One entity, one brush and 150 face lines make 152, although fewer are kept.
    EXPECT_EQ(report.count, 152);
    // The size must match before the loop and the fixed indexes below touch the list. The two open
    // records have to hold the first places even though the kept list is full of face lines by the
    // time the text ends.
    ASSERT_EQ(report.problems.size(), static_cast<size_t>(kKeptProblems));
    EXPECT_EQ(report.problems[0].kind, ProblemEntityOpen);
    EXPECT_EQ(report.problems[0].line, 1);
    EXPECT_EQ(report.problems[1].kind, ProblemBrushOpen);
    EXPECT_EQ(report.problems[1].line, 2);
    for (size_t i = 2; i < report.problems.size(); ++i) {
        EXPECT_EQ(report.problems[i].kind, ProblemFaceLineCut);
        EXPECT_EQ(report.problems[i].line, static_cast<int32_t>(i) + 1);
        EXPECT_EQ(report.problems[i].text, "( 1 2 3 )");
    }

    // A report handed in again is filled afresh.
    const std::string clean = "{\n}\n";
    loadMapText(clean.c_str(), static_cast<int32_t>(clean.size() + 1), &report);
    EXPECT_EQ(report.count, 0);
    EXPECT_TRUE(report.problems.empty());
}

TEST(MapText, RealMapsAreReadIntoTablesOfTheirExactSize) {
    for (const char* name : {"E1M1-edited-ents.map", "e3m4.map", "retrojam1_ericw.map"}) {
        // The maps may be missing on a machine; each is then passed over with a message and the
        // others are still tried.
        if (!std::filesystem::exists(test::mapPath(name))) {
            std::cout << "real map " << test::mapPath(name) << " is not there: skipped\n";
            continue;
        }
        MapDocument document;
        ASSERT_TRUE(readMapFile(test::mapPath(name), document).ok) << name;
        EXPECT_EQ(spareRoom(document), "") << name;
    }
}

// The length given, not the terminating zero, ends the scan, so the text beyond it must leave no
// trace.
TEST(MapText, LengthBoundsTheScan) {
    const std::string text = "{ \"a\" \"b\" } { \"c\" \"d\" }";
    // The first entity is exactly 11 characters long, its closing brace included, so the second
    // one is out of reach.
    EXPECT_EQ(outline(scanMapText(text.c_str(), 11)), "{\"a\"=\"b\"}");
    // Eight characters end right after the b, before its closing quote, and the value keeps what
    // was there.
    EXPECT_EQ(outline(scanMapText(text.c_str(), 8)), "{\"a\"=\"b\"}");  // value cut by the length
    EXPECT_EQ(outline(scanMapText(text.c_str(), 0)), "");
    // A negative length counts as nothing to read, just like 0.
    EXPECT_EQ(outline(scanMapText(text.c_str(), -5)), "");
}

TEST(MapText, PlaneLinesInsideTheMapKeepTheirFields) {
    const MapDocument document =
        parse("{\n{\n( 1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) W 16 -8 90 0.5 -2 }\n(1 2 3)(4 5 6)(7 8 9)X 0.5\n}\n}");
    ASSERT_EQ(document.entityCount, 1);
    ASSERT_EQ(document.entities[0].brushCount, 1);
    const Brush& brush = document.entities[0].brushes[0];
    ASSERT_EQ(brush.planeCount, 2);
    // The brace on the line is the rest of the line, not the brush's end.
    expectPlane(brush.planes[0], withTail(planeOf(kA, kB, kC, "W", 16, -8, 90, 0.5, -2), " }"), "first line");
    // The offset 0.5 is the last item on this line, so the y offset, the rotation and both scales
    // keep their defaults.
    expectPlane(brush.planes[1], planeOf(kA, kB, kC, "X", 0.5, 0, 0, 1, 1), "second line");
}

TEST(MapText, AZeroByteInABrushCutsOnlyItsOwnFaceLine) {
    // Zero bytes in the second and fourth face lines, and a pair that shows a brace missing between them: each
    // line ends at its own zero, the lines after a zero are read whole, and the problems come in the order of
    // the text. Read on one core and on several, from the body's scan alone and with the rebuild.
    const std::string text = "{\n{\n"
                             "( 1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) A 1 2 3 4 5\n"
                             "( 1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) B 1 2 3 4\0 5\n"
                             "\"k\" \"v\"\n"
                             "( 1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) C 1 2 3 4 5 7\n"
                             "( 1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) D 1 2 3 4 5 x\0y\n"
                             "( 1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) E 1 2 3 4 5\n"
                             "}\n}\n"s;
    // B ends at its zero before the y scale, which stays at 1, and is reported as cut. D has all
    // its numbers before its zero, so it keeps the tail "x" and is no problem, and the 'y' behind
    // the zero is lost.
    const Plane expected[] = {
        planeOf(kA, kB, kC, "A", 1, 2, 3, 4, 5),
        planeOf(kA, kB, kC, "B", 1, 2, 3, 4, 1),
        withTail(planeOf(kA, kB, kC, "C", 1, 2, 3, 4, 5), " 7"),
        withTail(planeOf(kA, kB, kC, "D", 1, 2, 3, 4, 5), " x"),
        planeOf(kA, kB, kC, "E", 1, 2, 3, 4, 5),
    };
    const std::vector<Problem> problems = {{ProblemFaceLineCut, 4, "( 1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) B 1 2 3 4"},
                                           {ProblemStrayText, 5, "\"k\" \"v\""}};
    // The extra one counts the terminating zero. The length comes from size() because the text
    // holds zeros of its own, at which strlen would stop.
    const auto length = static_cast<int32_t>(text.size() + 1);
    for (const int32_t threads : {1, 3}) {
        // Adds the number of threads to every failure message in the loop, as the checks are the
        // same on each pass.
        SCOPED_TRACE(testing::Message() << threads << " threads");
        ReadReport report;
        const MapDocument document = loadMapTextOn(text.c_str(), length, &report, threads);
        ASSERT_EQ(document.entityCount, 1);
        ASSERT_EQ(document.entities[0].brushCount, 1);
        const Brush& brush = document.entities[0].brushes[0];
        // The exact count shows that no zero swallowed the lines after it and none split a line
        // into two faces.
        ASSERT_EQ(brush.planeCount, static_cast<int32_t>(std::size(expected)));
        for (std::size_t i = 0; i < std::size(expected); ++i)
            expectPlane(brush.planes[i], expected[i], "face " + std::to_string(i));
        EXPECT_EQ(problemsOf(report), problems);
        EXPECT_EQ(report.count, 2);
    }
    // The bare scan is checked apart from loading, so a difference between the two points at what
    // loading adds.
    ReadReport report;
    const MapDocument scanned = scanMapText(text.c_str(), length, &report);
    ASSERT_EQ(scanned.entities[0].brushes[0].planeCount, static_cast<int32_t>(std::size(expected)));
    for (std::size_t i = 0; i < std::size(expected); ++i)
        expectPlane(scanned.entities[0].brushes[0].planes[i], expected[i], "scanned face " + std::to_string(i));
    EXPECT_EQ(problemsOf(report), problems);
}

TEST(MapText, BrushesAreRebuiltAndEntitiesRefreshedEvenWhenCutOff) {
    // A 64-unit cube moved to (32, 48, 16), in an entity whose brush and body are never closed.
    MapDocument source;
    appendElement(source.entities, source.entityCount, defaultEntity);
    appendElement(source.entities[0].keyValues, source.entities[0].keyValueCount, KeyValue{"classname", "func_door"});
    appendElement(source.entities[0].brushes, source.entities[0].brushCount, defaultBrush);
    // The planes are taken by copy, since their points are moved before they are stored.
    for (Plane plane : cubePlanes()) {
        for (Vec3& point : plane.points) point = point + Vec3{32, 48, 16};
        appendElement(source.entities[0].brushes[0].planes, source.entities[0].brushes[0].planeCount, plane);
    }
    std::string text = formatMapText(source);
    // Drops the last five characters, the closing braces of the brush and the entity with their
    // blank and line feeds. This relies on formatMapText ending a document in exactly that way.
    text.resize(text.size() - std::string(" }\n}\n").size());

    const MapDocument document = parse(text);
    ASSERT_EQ(document.entityCount, 1);
    const Entity& entity = document.entities[0];
    ASSERT_EQ(entity.brushCount, 1);
    const Brush& brush = entity.brushes[0];
    ASSERT_EQ(brush.planeCount, 6);
    EXPECT_EQ(brush.broken, 0);
    // Each of the six faces has four vertices of its own; the corners are not shared, which gives
    // 24 rather than 8.
    EXPECT_EQ(brush.vertexCount, 24);
    for (const Plane& plane : brush.planes) EXPECT_EQ(plane.polygonCount, 4);
    // The cube's lowest corner was at zero before the move, so the minimum is the offset itself.
    EXPECT_EQ(brush.mins, (Vec3{32, 48, 16}));
    // Without an origin key the entity stands at its brushes' minimum corner.
    EXPECT_EQ(entity.origin, (Vec3{32, 48, 16}));

    // This entity is never closed either, and its origin key must still be read into the field.
    const MapDocument withOrigin = parse("{ \"origin\" \"8 -16 24.5\"");
    ASSERT_EQ(withOrigin.entityCount, 1);
    EXPECT_EQ(withOrigin.entities[0].origin, (Vec3{8, -16, 24.5}));
}

TEST(MapText, WrittenMapReadsBackToTheSameRecords) {
    MapDocument document;
    appendElement(document.entities, document.entityCount, defaultEntity);
    appendElement(document.entities, document.entityCount, defaultEntity);
    // The reference is taken after both entities have been added, because growing the entity table
    // may move its elements and leave an earlier reference dangling.
    Entity& world = document.entities[0];
    appendElement(world.keyValues, world.keyValueCount, KeyValue{"classname", "worldspawn"});
    // The value holds braces and a line feed, which must come back as text and neither open a
    // brush nor end the string.
    appendElement(world.keyValues, world.keyValueCount, KeyValue{"message", std::string(200, 'm') + " {x}\nend"});
    appendElement(world.keyValues, world.keyValueCount, KeyValue{"", ""});
    appendElement(world.brushes, world.brushCount, defaultBrush);
    for (const Plane& plane : cubePlanes()) appendElement(world.brushes[0].planes, world.brushes[0].planeCount, plane);
    // These numbers are hard to write short: 1/3 has no finite decimal form, 1234567 has seven
    // digits, and the offset and rotation sit at the ends of the 32-bit range.
    Plane odd = planeOf({1234567, 1.0 / 3.0, -1e-5}, {0.5, 1e7, -64}, {3, 2, 1}, "a_very_long_texture_name", -16,
                        kIntMax, kIntMin, -1, 0.125);
    appendElement(world.brushes[0].planes, world.brushes[0].planeCount, odd);
    // A brush without planes, and below it an entity with a brush and no pairs, must survive as
    // records of their own instead of vanishing when written.
    appendElement(world.brushes, world.brushCount, defaultBrush);
    appendElement(document.entities[1].brushes, document.entities[1].brushCount, defaultBrush);

    const std::string written = formatMapText(document);
    const MapDocument back = parse(written);
    // The outline is compared first, so a missing record is reported as such before the single
    // fields are looked at.
    EXPECT_EQ(outline(back), outline(document));
    ASSERT_EQ(back.entities[0].brushCount, 2);
    const Brush& brush = back.entities[0].brushes[0];
    ASSERT_EQ(brush.planeCount, 7);
    for (int i = 0; i < 6; ++i) expectPlane(brush.planes[i], cubePlanes()[i], "cube plane " + std::to_string(i));
    // Coordinates that six significant digits would change come back too, written with every digit.
    expectPlane(brush.planes[6], odd, "odd plane");
    // Writing the document read back must give the same text again, so saving a map repeatedly
    // does not make it drift.
    EXPECT_EQ(formatMapText(back), written);
}

// The comment lines in front of the first entity are kept as read, line ends and all; nothing else is.
TEST(MapText, HeaderKeepsTheCommentLinesBeforeTheFirstBrace) {
    struct Case {
        const char* name;
        std::string text;
        std::string header;
    };
    // A header line must start with "//" after nothing but blanks and tabs, and must end before
    // the first brace. In "// cut { here" the brace inside the comment counts as that first one,
    // so the line is dropped while the one above it is kept.
    const Case cases[] = {
        {"the lines other editors write", "// Game: Quake\n// Format: Valve\n// entity 0\n{\n}\n",
         "// Game: Quake\n// Format: Valve\n// entity 0\n"},
        {"CRLF line ends stay", "// Game: Quake\r\n// Format: Standard\r\n{\r\n}\r\n",
         "// Game: Quake\r\n// Format: Standard\r\n"},
        {"blanks and tabs before the slashes", "  \t// indented\n{}", "  \t// indented\n"},
        {"other text there is dropped", "junk\n// kept\n\n/ not\n# not\n  x // not\n{}", "// kept\n"},
        {"comments after the first brace are not header lines", "{\n// inside\n}\n// between\n{\n}\n", ""},
        {"a comment line the first brace cuts is no header line", "// kept\n// cut { here\n}\n", "// kept\n"},
        {"a text without a brace keeps its last line, without a line end", "// a\n// only", "// a\n// only"},
        {"a zero byte ends the text", "// a\n// b"s + '\0' + "// after\n{}", "// a\n// b"},
        {"no header", "{\n\"classname\" \"worldspawn\"\n}\n", ""},
        {"an empty text", "", ""},
    };
    for (const Case& c : cases) {
        const MapDocument document = parse(c.text);
        EXPECT_EQ(document.headerLines, c.header) << c.name;
        // The header is written back at the top, and reads back the same once it ends its last line.
        const std::string written = formatMapText(document);
        // Compared over the header's own length, so what the writer puts after it does not matter
        // here.
        EXPECT_EQ(written.substr(0, c.header.size()), c.header) << c.name;
        // A header such as "// a\n// only" comes back with one line feed more, because the writer
        // closes the last line. The test for an empty header comes first, as back() needs at least
        // one character.
        const std::string ended = c.header.empty() || c.header.back() == '\n' ? c.header : c.header + "\n";
        EXPECT_EQ(parse(written).headerLines, ended) << c.name;
    }
    EXPECT_EQ(newDocument().headerLines, "");
}

TEST(MapText, InfinitiesAndNaNsReadBackAsWritten) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    MapDocument document;
    appendElement(document.entities, document.entityCount, defaultEntity);
    appendElement(document.entities[0].brushes, document.entities[0].brushCount, defaultBrush);
    // Covers both signs of infinity and of NaN, in the points and in the scales, next to a finite
    // point.
    const Plane odd = planeOf({inf, -inf, nan}, {-nan, inf, 0}, kC, "W", 1, 2, 3, nan, -inf);
    appendElement(document.entities[0].brushes[0].planes, document.entities[0].brushes[0].planeCount, odd);

    const std::string written = formatMapText(document);
    // The spelling is checked in the text itself: a writer and a reader that agreed on some other
    // word would pass the comparison below.
    ASSERT_NE(written.find("( inf -inf nan ) ( -nan inf 0 )"), std::string::npos) << written;
    const MapDocument back = parse(written);
    ASSERT_EQ(back.entityCount, 1);
    ASSERT_EQ(back.entities[0].brushCount, 1);
    ASSERT_EQ(back.entities[0].brushes[0].planeCount, 1);
    // Loading also rebuilds the brush, and points that are not finite must not change the fields
    // that get written. expectPlane compares the NaNs by sign, as they equal nothing.
    expectPlane(back.entities[0].brushes[0].planes[0], odd, "plane");
    EXPECT_EQ(formatMapText(back), written);
}

// GoogleTest builds a new fixture object for each test, so every test has a temporary folder to
// itself and the file names may repeat.
class MapFileRead : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zd_reader_XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the
        // finished name is then read from the same string.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
        folder_ = pattern;
    }
    void TearDown() override {
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail a test whose checks passed.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    fs::path folder_;
};

TEST_F(MapFileRead, ReadsTheWholeFileIntoTheDocument) {
    const fs::path path = folder_ / "small.map";
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before it is read. Binary mode keeps the mixed CRLF and LF line ends as written.
    std::ofstream(path, std::ios::binary) << "{\r\n\"classname\" \"worldspawn\"\r\n{\r\n( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) "
                                             "A 0 0 0 1 1\r\n}\r\n}\r\n{\n\"classname\" \"light\"";
    MapDocument document = newDocument();
    // A leftover selection in the old document shows whether reading replaces the document or
    // merely adds to it.
    appendElement(document.selection, document.selectionCount, defaultSelectionItem);
    const FileResult result = readMapFile(path.string(), document);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(outline(document), "{\"classname\"=\"worldspawn\"[A]}{\"classname\"=\"light\"}");
    EXPECT_EQ(document.selectionCount, 0);  // a whole new document
}

TEST_F(MapFileRead, TheReportOfAFileCountsItsLines) {
    const fs::path path = folder_ / "cut.map";
    std::ofstream(path, std::ios::binary) << "{\n\"classname\" \"worldspawn\"\n{\n( 0 0 0 ) ( 0 1 0 )";
    MapDocument document;
    ReadReport report;
    ASSERT_TRUE(readMapFile(path.string(), document, &report).ok);
    EXPECT_EQ(problemsOf(report), (std::vector<Problem>{{ProblemEntityOpen, 1, ""},
                                                        {ProblemBrushOpen, 3, ""},
                                                        {ProblemFaceLineCut, 4, "( 0 0 0 ) ( 0 1 0 )"}}));

    // A file that cannot be read leaves the report as it was.
    ASSERT_FALSE(readMapFile((folder_ / "missing.map").string(), document, &report).ok);
    // The three problems of the first file are still there: reading starts a report afresh only
    // when there is text to scan.
    EXPECT_EQ(report.count, 3);
}

TEST_F(MapFileRead, UnreadableFileLeavesTheDocumentAndSaysWhy) {
    const fs::path tooLong = folder_ / "too_long.map";
    {
        // A sparse file one byte too long for the scan's 32-bit count; nothing of it is read.
        std::ofstream(tooLong, std::ios::binary).put('{');
        // Growing the file makes a hole that takes almost no disk space. At 2147483647 bytes the
        // text would fit a 32-bit length by itself, but not with the terminating zero the scan
        // counts too.
        fs::resize_file(tooLong, static_cast<std::uintmax_t>(kIntMax));
    }
    const fs::path fifo = folder_ / "pipe.map";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    struct Case {
        const char* name;
        std::string path;
        std::string reason;
    };
    // The reason is looked for as a part of the message. For the missing file it comes from
    // strerror, so the test does not depend on the system's wording.
    const Case cases[] = {
        {"missing file", (folder_ / "missing.map").string(), std::strerror(ENOENT)},
        {"a folder", folder_.string(), "not a regular file"},
        // Refused at once: a FIFO would wait for a writer, and /dev/zero would be read until memory runs out.
        {"a FIFO", fifo.string(), "not a regular file"},
        {"a device", "/dev/zero", "not a regular file"},
        {"longer than the scan can count", tooLong.string(), "2147483647 bytes"},
    };
    for (const Case& c : cases) {
        // Each case starts from a new document with its one worldspawn entity, so a document
        // emptied or half replaced by the failed read would show in the outline.
        MapDocument document = newDocument();
        const FileResult result = readMapFile(c.path, document);
        EXPECT_FALSE(result.ok) << c.name;
        // The message must name the path in quotes, so that a user can tell which file was
        // refused.
        EXPECT_NE(result.error.find("\"" + c.path + "\""), std::string::npos) << c.name << ": " << result.error;
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << c.name << ": " << result.error;
        EXPECT_EQ(outline(document), "{\"classname\"=\"worldspawn\"}") << c.name;
    }
}

}  // namespace
}  // namespace zd

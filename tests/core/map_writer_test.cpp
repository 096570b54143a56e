/*
 * Checks that a map document becomes exactly the expected text and that a save either replaces the
 * target file whole or leaves it alone. Most number and layout tests build a small document, pass
 * it to formatMapText and compare the bytes, often loading the text again to compare the values
 * bit for bit. The file tests run writeMapFile in a temporary folder and then look at the result,
 * the target's content and the names left behind. Later tests cut the same text into pieces on
 * several threads, or into slices between edits, with formatMapText's output as the reference.
 * Locale, file size limit, signal handler and permissions belong to the process or the disk, so
 * tests that change them put them back before comparing results.
 */
#include "document/map_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <bit>
#include <cstdint>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <cmath>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

#include "document/map_reader.h"
#include "document/number_format.h"
#include "document/record_ops.h"
#include "document_dump.h"
#include "editing/structural_edits.h"
#include "editing/undo_history.h"
#include "loading/map_loader.h"
#include "selection/dragging.h"
#include "test_maps.h"

namespace zd {
namespace {

namespace fs = std::filesystem;

// The value goes into the first coordinate alone, and the rest is constant, so with the default
// scales a value of 8 gives the line "( 8 0 0 ) ( 0 1 0 ) ( 1 0 0 ) T 0 0 0 1 1". Callers change
// further fields on the returned copy.
Plane planeAt(double value) {
    Plane plane = defaultPlane;
    plane.points = {Vec3{value, 0, 0}, Vec3{0, 1, 0}, Vec3{1, 0, 0}};
    plane.texture = "T";
    return plane;
}

// One world entity holding one brush of the given planes.
MapDocument documentWithPlanes(const std::vector<Plane>& planes) {
    MapDocument document;
    appendElement(document.entities, document.entityCount, defaultEntity);
    // The reference is taken after the entity has been appended, because growing the container may
    // move its elements. For the same reason the brush is reached by its index b on each append
    // below.
    Entity& entity = document.entities[0];
    const int32_t b = appendElement(entity.brushes, entity.brushCount, defaultBrush);
    for (const Plane& plane : planes) appendElement(entity.brushes[b].planes, entity.brushes[b].planeCount, plane);
    return document;
}

// Formats a document with this one face and cuts off the braces around it: five characters in
// front and five behind. What is left is the face line with its two-space indent and its line end,
// and both cut parts are checked so that a change of layout is not taken for a change of the line.
std::string planeLineOf(const Plane& plane) {
    const std::string text = formatMapText(documentWithPlanes({plane}));
    const std::string prefix = "{\n {\n";
    const std::string suffix = " }\n}\n";
    EXPECT_EQ(text.substr(0, prefix.size()), prefix);
    EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix);
    return text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
}

// Binary mode gives the bytes as stored. A file that cannot be opened gives "" just as an empty
// file does, so a test that expects "" also has to check that the file is there.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Replaces any earlier content. The stream closes when the function returns, so the bytes are
// handed to the system before the test's next step. A failure is not reported here.
void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The point and the two scales of a classic face, read back from the line written for them.
Plane readBack(const std::string& line) {
    // parsePlaneLine is given the text from just after the first parenthesis, so the indent and
    // the "(" are cut off. The length passed here does not count the terminating zero, unlike the
    // one passed to loadMapText.
    const std::string afterParenthesis = line.substr(line.find('(') + 1);
    return parsePlaneLine(afterParenthesis.c_str(), static_cast<int32_t>(afterParenthesis.size()));
}

// Compares bits because == calls 0.0 and -0.0 equal, which would hide a lost sign.
bool sameDouble(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// A classic point or scale keeps the six-digit "%lg" text (three exponent digits) wherever that text reads back
// as the same double; any other value is written in the shortest text that does. Either way it reads back.
TEST(MapWriter, ClassicNumbersKeepTheirSixDigitTextWhereItReadsBackAndAreExactOtherwise) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {64, "64"},
        {-0.5, "-0.5"},
        {100000, "100000"},
        {999999, "999999"},
        {-1e6, "-1e+006"},  // whole, but seven digits: the exponent form, which reads back
        {1e-5, "1e-005"},
        {1e-7, "1e-007"},
        {0.1, "0.1"},
        {0.0001, "0.0001"},
        {1.5e100, "1.5e+100"},
        {1e300, "1e+300"},
        {-2e-300, "-2e-300"},
        {0.0, "0"},
        {-0.0, "-0"},
        {16.25, "16.25"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {1e-310, "1e-310"},                                             // a denormal that six digits keep
        {std::numeric_limits<double>::denorm_min(), "4.94066e-324"},  // the nearest double to six digits too
        // Six digits would change these.
        {1234567, "1234567"},
        {999999.5, "999999.5"},  // six digits would carry into 1e+006
        {123456.5, "123456.5"},
        {1.0 / 3.0, "0.3333333333333333"},
        {-0.00012345678, "-0.00012345678"},
        {1023.9996337890625, "1023.9996337890625"},
        {64.4999542236328125, "64.49995422363281"},
        {0.1 + 0.2, "0.30000000000000004"},
        {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        // The largest denormal.
        {-(std::numeric_limits<double>::min() - std::numeric_limits<double>::denorm_min()), "-2.225073858507201e-308"},
    };
    for (const Case& c : cases) {
        // One value is tried in three places: as a point coordinate, as the x scale and, with its
        // sign turned, as the y scale. Each row of the table therefore covers both signs.
        Plane plane = planeAt(c.value);
        plane.xScale = c.value;
        plane.yScale = -c.value;
        // The text for the turned sign comes from the expected text itself: "-0.5" loses its minus
        // and becomes "0.5", while "64" becomes "-64". This works for zeros and infinities too.
        const std::string negated = c.text[0] == '-' ? std::string(c.text + 1) : "-" + std::string(c.text);
        const std::string line = planeLineOf(plane);
        EXPECT_EQ(line, std::string("  ( ") + c.text + " 0 0 ) ( 0 1 0 ) ( 1 0 0 ) T 0 0 0 " + c.text + " " +
                            negated + "\n")
            << c.value;
        // The text check alone would accept a wrong expectation in the table. Reading the line
        // back shows that the text really stands for the same double.
        const Plane back = readBack(line);
        EXPECT_TRUE(sameDouble(back.points[0].x, c.value)) << c.text << " read back as " << back.points[0].x;
        EXPECT_TRUE(sameDouble(back.xScale, c.value)) << c.text << " read back as " << back.xScale;
        EXPECT_TRUE(sameDouble(back.yScale, -c.value)) << negated << " read back as " << back.yScale;
    }
}

// The display keeps the six-digit form: only the map writer goes exact where six digits would change a number.
TEST(MapWriter, SixDigitFormatCarriesIntoTheExponentWithThreeDigits) {
    EXPECT_EQ(formatReal(1234567), "1.23457e+006");
    EXPECT_EQ(formatReal(999999.5), "1e+006");
    EXPECT_EQ(formatReal(1.0 / 3.0), "0.333333");
    // The first digit is in the fourth decimal place, and the general format still writes that
    // without an exponent; only smaller numbers change to the exponent form.
    EXPECT_EQ(formatReal(-0.00012345678), "-0.000123457");
}

TEST(MapWriter, PlaneLineCarriesEveryPersistedField) {
    Plane plane = defaultPlane;
    // Whole, fractional, negative and exponent-form coordinates are spread over the three points,
    // so points or coordinates written in the wrong order would show.
    plane.points = {Vec3{448, -320, 64}, Vec3{448.5, -384, 64}, Vec3{-0.25, 1e6, 0}};
    plane.texture = "*04mwat1_extra_long_name";
    plane.xOffset = -16;
    // The two ends of the 32-bit range are written with all their digits. A whole offset or
    // rotation does not take the exponent form that a coordinate of 1e6 takes in the same line.
    plane.yOffset = 2147483647;
    plane.rotation = std::numeric_limits<int32_t>::min();
    plane.xScale = -1;
    plane.yScale = 0.5;
    plane.normal = Vec3{9, 9, 9};  // derived fields are never written
    plane.polygonCount = 7;
    // The tail brings its own separator, here a tab, and is written straight after the last scale
    // without a further space.
    plane.tail = "\t8 9 700";
    EXPECT_EQ(planeLineOf(plane),
              "  ( 448 -320 64 ) ( 448.5 -384 64 ) ( -0.25 1e+006 0 ) *04mwat1_extra_long_name -16 2147483647 "
              "-2147483648 -1 0.5\t8 9 700\n");
}

TEST(MapWriter, NumbersIgnoreTheCLibraryLocale) {
    // The string setlocale returns may be overwritten by a later setlocale call, so the name is
    // copied before the locale is changed. If neither German locale can be set, the failed calls
    // leave the locale as it was and the skip has nothing to put back.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr && std::setlocale(LC_ALL, "de_DE") == nullptr)
        GTEST_SKIP() << "no German locale installed (de_DE.UTF-8), whose decimal separator is a comma: skipped";
    // Both lines are formatted while the comma locale is in force: 0.5 takes the six-digit path
    // and a third takes the exact one. A formatter that followed the C library would write "0,5".
    const std::string line = planeLineOf(planeAt(0.5));
    // Six digits would change a third, so this one is read back and written again exactly.
    const std::string exactLine = planeLineOf(planeAt(1.0 / 3.0));
    // Restored before the comparisons, so a failure message and the tests that follow run under
    // the locale the process had.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(line, "  ( 0.5 0 0 ) ( 0 1 0 ) ( 1 0 0 ) T 0 0 0 1 1\n");
    EXPECT_EQ(exactLine, "  ( 0.3333333333333333 0 0 ) ( 0 1 0 ) ( 1 0 0 ) T 0 0 0 1 1\n");
}

TEST(MapWriter, DocumentLayout) {
    struct Case {
        const char* name;
        MapDocument document;
        std::string text;
    };
    MapDocument mixed;
    {
        // All three entities are appended before a reference to one of them is taken, since a
        // later append could move them and leave the reference dangling.
        appendElement(mixed.entities, mixed.entityCount, defaultEntity);
        appendElement(mixed.entities, mixed.entityCount, defaultEntity);
        appendElement(mixed.entities, mixed.entityCount, defaultEntity);
        Entity& world = mixed.entities[0];
        appendElement(world.keyValues, world.keyValueCount, KeyValue{"classname", "worldspawn"});
        // Braces and a line end inside a value are written as they are stored, without escapes, so
        // the expected text has a real line break between the quotes.
        appendElement(world.keyValues, world.keyValueCount, KeyValue{"message", "a {brace} and\nline end"});
        appendElement(world.brushes, world.brushCount, defaultBrush);  // no planes
        const int32_t b = appendElement(world.brushes, world.brushCount, defaultBrush);
        // The second brush gets two unlike faces, the first and the sixth of the cube, so their
        // order in the text can be told apart.
        appendElement(world.brushes[b].planes, world.brushes[b].planeCount, cubePlanes()[0]);
        appendElement(world.brushes[b].planes, world.brushes[b].planeCount, cubePlanes()[5]);
        Entity& door = mixed.entities[1];  // brushes, no pairs
        appendElement(door.brushes, door.brushCount, defaultBrush);
        Entity& light = mixed.entities[2];  // pairs, no brushes
        // A pair with an empty key and an empty value still takes a line of its own, written as
        // two pairs of quotes.
        appendElement(light.keyValues, light.keyValueCount, KeyValue{"", ""});
    }
    MapDocument headed = newDocument();
    // The carriage return and the indent of the second line are part of the stored header and have
    // to come out unchanged, although the writer's own lines end in a plain line feed.
    headed.headerLines = "// Game: Quake\r\n  // Format: Standard\n";
    MapDocument unended = newDocument();
    // Without an added line end the opening brace of the first entity would land on the comment
    // line and be read as part of the comment.
    unended.headerLines = "// Game: Quake\n// no line end";
    MapDocument onlyHeader;
    onlyHeader.headerLines = "// Game: Quake";
    const Case cases[] = {
        {"a new document", newDocument(), "{\n \"classname\" \"worldspawn\"\n}\n"},
        {"no entities", MapDocument{}, ""},
        {"header lines first, as kept", headed,
         "// Game: Quake\r\n  // Format: Standard\n{\n \"classname\" \"worldspawn\"\n}\n"},
        {"a header without a final line end gets one", unended,
         "// Game: Quake\n// no line end\n{\n \"classname\" \"worldspawn\"\n}\n"},
        {"a header and no entity", onlyHeader, "// Game: Quake\n"},
        {"pairs before brushes, empty brush, empty pair, text as stored", mixed,
         "{\n"
         " \"classname\" \"worldspawn\"\n"
         " \"message\" \"a {brace} and\nline end\"\n"
         " {\n"
         " }\n"
         " {\n"
         "  ( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) NOTEX 0 0 0 1 1\n"
         "  ( 0 0 64 ) ( 0 64 64 ) ( 64 0 64 ) NOTEX 0 0 0 1 1\n"
         " }\n"
         "}\n"
         "{\n"
         " {\n"
         " }\n"
         "}\n"
         "{\n"
         " \"\" \"\"\n"
         "}\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatMapText(c.document), c.text) << c.name;
}

// A map in the writer's own layout whose numbers all read back from six significant digits, with the header
// lines other editors write: an unedited save gives back every byte.
TEST(MapWriter, SixDigitClassicMapComesBackByteForByte) {
    // Each number is already in the form the writer would choose. For example -1.23457e+006 reads
    // as -1234570, which six digits hold, so it is written in the same way again; 1234567 would
    // not fit this map, because six digits would change it.
    const std::string text =
        "// Game: Quake\r\n"
        "// Format: Standard\n"
        "{\n"
        " \"classname\" \"worldspawn\"\n"
        " \"wad\" \"gfx/base.wad\"\n"
        " {\n"
        "  ( 448 -320 64 ) ( 448 -384 64 ) ( 448 -384 0 ) SLIPBOTSD 0 0 90 -1 1\n"
        "  ( 512.5 -320 64 ) ( 448 -320.25 64 ) ( 448 -320 0.125 ) SLIPBOTSD 16 -8 0 0.5 0.5\n"
        "  ( -0 1e+006 -1.23457e+006 ) ( 0.333333 -0.000123457 2.5e-005 ) ( 1 2 3 ) +0SLIPBOT 0 0 0 0.333333 2\n"
        "  ( 0 0 64.4999 ) ( 1023.99 0 0 ) ( 0 999999 0 ) *lava1 7.5 -0.25 22.5 1e-007 1.5e+100\n"
        " }\n"
        "}\n"
        "{\n"
        " \"classname\" \"info_player_start\"\n"
        " \"origin\" \"480 -352 88\"\n"
        "}\n";
    // The length counts the terminating zero, hence the + 1.
    const MapDocument document = loadMapText(text.c_str(), static_cast<int32_t>(text.size() + 1));
    ASSERT_EQ(document.entityCount, 2);
    ASSERT_EQ(document.entities[0].brushCount, 1);
    // Checked before the text comparison so that a face lost in loading is named as such, not just
    // as a difference in the output.
    EXPECT_EQ(document.entities[0].brushes[0].planeCount, 4);
    EXPECT_EQ(formatMapText(document), text);
}

TEST(MapWriter, EmptyTextureNameIsWrittenAsAPlaceholderSoTheLineReadsBack) {
    Plane plane = planeAt(8);
    // With nothing written for the name, 16 would stand where the name belongs and the numbers
    // after it would each be one place off. All five numbers therefore differ from their defaults,
    // which makes a shift visible.
    plane.texture = "";
    plane.xOffset = 16;
    plane.yOffset = -32;
    plane.rotation = 90;
    plane.xScale = 2;
    plane.yScale = 0.5;
    const std::string line = planeLineOf(plane);
    EXPECT_EQ(line, "  ( 8 0 0 ) ( 0 1 0 ) ( 1 0 0 ) NOTEX 16 -32 90 2 0.5\n");
    const std::string afterParenthesis = line.substr(line.find('(') + 1);
    const Plane back = parsePlaneLine(afterParenthesis.c_str(), static_cast<int32_t>(afterParenthesis.size()));
    // The name is the one field that does not return as it was: it was empty and reads back as the
    // placeholder.
    EXPECT_EQ(back.texture, "NOTEX");
    EXPECT_EQ(back.xOffset, 16);
    EXPECT_EQ(back.yOffset, -32);
    EXPECT_EQ(back.rotation, 90);
    EXPECT_EQ(back.xScale, 2);
    EXPECT_EQ(back.yScale, 0.5);
}

// Every persisted number of the two planes is the same double, bit for bit (negative zeros and NaNs included).
bool sameNumbers(const Plane& a, const Plane& b) {
    const auto same = [](double x, double y) { return std::bit_cast<uint64_t>(x) == std::bit_cast<uint64_t>(y); };
    const auto sameVec = [&](Vec3 x, Vec3 y) { return same(x.x, y.x) && same(x.y, y.y) && same(x.z, y.z); };
    // Offsets and rotation are compared through real(), so a fraction counts in full. The tail and
    // the derived fields are left out; the caller compares the tail by itself.
    bool result = a.texture == b.texture && a.form == b.form && sameVec(uAxisOf(a), uAxisOf(b)) &&
                  sameVec(vAxisOf(a), vAxisOf(b)) && same(a.xOffset.real(), b.xOffset.real()) &&
                  same(a.yOffset.real(), b.yOffset.real()) && same(a.rotation.real(), b.rotation.real()) &&
                  same(a.xScale, b.xScale) && same(a.yScale, b.yScale);
    for (int i = 0; i < 3; ++i) result = result && sameVec(a.points[i], b.points[i]);
    return result;
}

TEST(MapWriter, FacesAreWrittenInTheFormTheyWereReadIn) {
    const std::string classicMap = "\"classname\" \"worldspawn\"\n";
    // Faces of either form are tried under both kinds of world entity, which shows that the face's
    // own form, not the map's version, decides how it is written.
    const std::string valveMap = "\"mapversion\" \"220\"\n\"classname\" \"worldspawn\"\n";
    struct Case {
        const char* name;
        std::string pairs;  // of the world entity
        std::string face;
        std::string written;
    };
    // Some rows hang on small differences. A whole "-0" offset of a classic face returns as 0, but
    // "-0.0" is a fraction and keeps its sign as "-0e+00". A classic point writes 1e7 as "1e+007",
    // with three exponent digits, while an offset or a Valve number writes 1e10 as "1e+10". In
    // "1e5.5" the number ends after 1e5 and ".5" is the rest; written without a space, 100000 and
    // .5 would read as the single number 100000.5.
    const Case cases[] = {
        {"a classic face: six digits where they read back, every digit where they would not", classicMap,
         "( 727.8181818181829 -0.5 1e7 ) ( 0 1 0 ) ( 1 0 0 ) W +16 -0 90 0.33333333 1.0",
         "  ( 727.8181818181829 -0.5 1e+007 ) ( 0 1 0 ) ( 1 0 0 ) W 16 0 90 0.33333333 1\n"},
        {"points that six digits would move by thousandths", classicMap,
         "( 1023.9996337890625 0 64.4999542236328125 ) ( 1024 64 64.5 ) ( 1024 0 0.0004 ) W 0 0 0 1 1",
         "  ( 1023.9996337890625 0 64.49995422363281 ) ( 1024 64 64.5 ) ( 1024 0 0.0004 ) W 0 0 0 1 1\n"},
        {"a classic face's fractional numbers are written as read", classicMap,
         "( 896 -992 1216 ) ( 960 -1056 1216 ) ( 896 -992 1344 ) city6_8 31.9979 0 -180 1 -1",
         "  ( 896 -992 1216 ) ( 960 -1056 1216 ) ( 896 -992 1344 ) city6_8 31.9979 0 -180 1 -1\n"},
        {"fractions too small or too large for the whole number", classicMap,
         "( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) W 1e-20 -0.0 1e10 1 1",
         "  ( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) W 1e-20 -0e+00 1e+10 1 1\n"},
        {"a Valve face of a classic map keeps its form and every digit", classicMap,
         "(727.8181818181829 1824 576)(704 1792 576)(704 1792 448) grk_brk16 [-2.22045e-16 -1 0 112][0 0 -1 0.1] 0 "
         "0.3333333333333333 1",
         "  ( 727.8181818181829 1824 576 ) ( 704 1792 576 ) ( 704 1792 448 ) grk_brk16 [ -2.22045e-16 -1 0 112 ] "
         "[ 0 0 -1 0.1 ] 0 0.3333333333333333 1\n"},
        {"a Valve face of a Valve map", valveMap,
         "( 32 -256 112 ) ( 32 -255 112 ) ( 32 -256 113 ) orangestuff8 [ 0 1 0 -16 ] [ 0 0 -1 32 ] 180 1 1",
         "  ( 32 -256 112 ) ( 32 -255 112 ) ( 32 -256 113 ) orangestuff8 [ 0 1 0 -16 ] [ 0 0 -1 32 ] 180 1 1\n"},
        {"negative zeros and large numbers of a Valve face", valveMap,
         "( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) W [ -0 1 0 1e10 ] [ 0 0 -1 -0 ] 1234567.5 -0 1e-7",
         "  ( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) W [ -0 1 0 1e+10 ] [ 0 0 -1 -0 ] 1234567.5 -0 1e-07\n"},
        {"a Valve face cut off inside its brackets", valveMap, "( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) W [ 0 1",
         "  ( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) W [ 0 1 0 0 ] [ 0 0 0 0 ] 0 1 1\n"},
        {"Quake 2's contents, flags and value follow the scales", classicMap,
         "( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) W 16 -8 90 0.5 1 134217729 0 0",
         "  ( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) W 16 -8 90 0.5 1 134217729 0 0\n"},
        {"a Valve face's rest, separated as read, and no CR written twice", valveMap,
         "( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) W [ 0 1 0 -16 ] [ 0 0 -1 32 ] 180 1 1\t8  9 700 \r",
         "  ( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) W [ 0 1 0 -16 ] [ 0 0 -1 32 ] 180 1 1\t8  9 700\n"},
        {"a rest glued to a number stays apart from its new text", classicMap,
         "( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) W 0 0 0 1 1e5.5",
         "  ( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) W 0 0 0 1 100000 .5\n"},
        {"a classic face of a Valve map: exact points, classic texture numbers", valveMap,
         "( 727.8181818181829 0 0 ) ( 0 1 0 ) ( 1 0 0 ) W 16 -8.5 90 0.33333333 1",
         "  ( 727.8181818181829 0 0 ) ( 0 1 0 ) ( 1 0 0 ) W 16 -8.5 90 0.33333333 1\n"},
    };
    for (const Case& c : cases) {
        // The face is wrapped as the only brush of the only entity, without the writer's indent,
        // so the spacing in the result comes from the writer and not from the input.
        const std::string text = "{\n" + c.pairs + "{\n" + c.face + "\n}\n}\n";
        const MapDocument read = loadMapText(text.c_str(), static_cast<int32_t>(text.size() + 1));
        ASSERT_EQ(read.entityCount, 1) << c.name;
        ASSERT_EQ(read.entities[0].brushCount, 1) << c.name;
        ASSERT_EQ(read.entities[0].brushes[0].planeCount, 1) << c.name;
        const std::string written = formatMapText(read);
        // Two spaces and a parenthesis begin a face line in the writer's layout. There is one
        // face, so the first match is the one wanted, and the cut below runs up to and including
        // its line end.
        const size_t start = written.find("  (");
        ASSERT_NE(start, std::string::npos) << c.name;
        EXPECT_EQ(written.substr(start, written.find('\n', start) + 1 - start), c.written) << c.name;
        // The second load closes the circle: numbers, form and tail after read, write and read
        // have to equal those of the first read, even where the text itself was normalised.
        const MapDocument back = loadMapText(written.c_str(), static_cast<int32_t>(written.size() + 1));
        ASSERT_EQ(back.entities[0].brushes[0].planeCount, 1) << c.name;
        EXPECT_TRUE(sameNumbers(back.entities[0].brushes[0].planes[0], read.entities[0].brushes[0].planes[0]))
            << c.name;
        EXPECT_EQ(back.entities[0].brushes[0].planes[0].tail, read.entities[0].brushes[0].planes[0].tail) << c.name;
    }
}

// A fresh folder for the file tests, removed with everything in it afterwards.
class MapFileWrite : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zd_writer_XXXXXX").string();
        // mkdtemp fills in the X characters in place and creates the folder, so it needs the
        // string's writable buffer, and afterwards the pattern holds the real name.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
        // Set only once the folder exists. If creating it fails, the path stays empty and
        // TearDown, which still runs, finds nothing to remove.
        folder_ = pattern;
    }
    void TearDown() override {
        // The overload with an error code does not throw, so trouble in cleaning up cannot hide
        // the test's own result. Symbolic links are removed themselves, not followed.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Names in the folder other than the ones the test made itself: a temporary left behind shows here.
    std::vector<std::string> entries() const {
        // Lists all names directly in the folder, including those that begin with a dot, as a
        // save's temporaries do. They are sorted because the iterator gives them in no set order;
        // the content of subfolders is not listed.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Saves a new document to `path` in a child process that has given up root's rights, since root may write
    // into any folder and over any file. Gives "saved: " or "failed: " and the error text.
    static std::string saveWithoutRootRights(const std::string& path) {
        // The child has its own copy of memory, so its result can only come back through the pipe.
        int channel[2];
        if (::pipe(channel) != 0) return std::string("no pipe: ") + std::strerror(errno);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(channel[0]);
            // The group is given up first, because after setuid the process no longer has the
            // right to change it. The child leaves by _exit on each path, so it does not return
            // into the test framework or run the fixture's clean-up on the folder that the parent
            // still uses.
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
            const FileResult result = writeMapFile(newDocument(), path);
            const std::string report = (result.ok ? "saved: " : "failed: ") + result.error;
            if (::write(channel[1], report.data(), report.size()) < 0) ::_exit(3);
            ::_exit(0);
        }
        ::close(channel[1]);
        // The parent's copy of the writing end has been closed by now. If it stayed open, the read
        // loop would wait for ever, as the pipe reports its end only when no writer is left.
        std::string report;
        char buffer[512];
        // The pipe is read to its end before the child is waited for. In the other order a report
        // larger than the pipe's buffer would block the child while the parent waits for it.
        for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
            report.append(buffer, static_cast<size_t>(got));
        ::close(channel[0]);
        if (child < 0) return std::string("no child process: ") + std::strerror(errno);
        // Starts as a value that does not count as a normal exit, so a waitpid that fails is
        // reported and not taken for success.
        int status = -1;
        ::waitpid(child, &status, 0);
        // Exit codes 2 and 3 mean that the rights could not be given up or the report not sent, so
        // the report cannot be relied on. The number shown is the raw status: on Linux exit code 2
        // appears as 512.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return "the saving process ended with status " + std::to_string(status);
        return report;
    }

    fs::path folder_;
};

TEST_F(MapFileWrite, ReplacesAnExistingFileWholeAndKeepsItsPermissions) {
    const fs::path path = folder_ / "start.map";
    writeFile(path, std::string(5000, 'x'));  // longer than the new text, so a leftover tail would show
    // Set with chmod and not left to the umask, so the mode to be kept is known exactly.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const MapDocument document = newDocument();
    const FileResult result = writeMapFile(document, path.string());
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(readFile(path), "{\n \"classname\" \"worldspawn\"\n}\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type and keeps the permission bits together with the set-id and
    // sticky bits, so an extra one of those would show as well.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // The target is the only name left, so the temporary that a save writes beside it is gone.
    EXPECT_EQ(entries(), std::vector<std::string>{"start.map"});
}

TEST_F(MapFileWrite, CreatesANewFileAndWritesThroughASymbolicLink) {
    const fs::path real = folder_ / "real.map";
    const FileResult created = writeMapFile(newDocument(), real.string());
    ASSERT_TRUE(created.ok) << created.error;
    EXPECT_EQ(readFile(real), formatMapText(newDocument()));

    const fs::path link = folder_ / "link.map";
    fs::create_symlink(real, link);
    // A document without entities or header gives an empty text. After the save through the link,
    // the real file must have lost its former content completely.
    const MapDocument empty;
    const FileResult through = writeMapFile(empty, link.string());
    ASSERT_TRUE(through.ok) << through.error;
    // Renaming a new file onto the link's own path would put a regular file in the link's place
    // and leave the real file with its old text.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(real), "");
    EXPECT_EQ(entries(), (std::vector<std::string>{"link.map", "real.map"}));
}

TEST_F(MapFileWrite, WritesTheFileADanglingLinkNamesAndKeepsTheLink) {
    // One link by an absolute path, one by a relative path through a second link.
    fs::create_directory(folder_ / "sub");
    // The folder "sub" exists but is empty, so neither link leads to a file yet and the save has
    // to create the one at the end.
    const fs::path absoluteLink = folder_ / "absolute.map";
    fs::create_symlink(folder_ / "sub" / "first.map", absoluteLink);
    // A relative link target counts from the folder the link is in, not from the process's working
    // folder. The path for the second save is chain.map, then inner.map, then sub/second.map.
    fs::create_symlink("sub/second.map", folder_ / "inner.map");
    const fs::path chainLink = folder_ / "chain.map";
    fs::create_symlink("inner.map", chainLink);

    for (const fs::path& link : {absoluteLink, chainLink}) {
        const FileResult saved = writeMapFile(newDocument(), link.string());
        ASSERT_TRUE(saved.ok) << link << ": " << saved.error;
        EXPECT_TRUE(fs::is_symlink(link)) << link;
    }
    EXPECT_EQ(readFile(folder_ / "sub" / "first.map"), formatMapText(newDocument()));
    EXPECT_EQ(readFile(folder_ / "sub" / "second.map"), formatMapText(newDocument()));
    // inner.map has to be still there as a link in the middle of the chain; sub counts as one
    // name, whatever it contains.
    EXPECT_EQ(entries(), (std::vector<std::string>{"absolute.map", "chain.map", "inner.map", "sub"}));
}

TEST_F(MapFileWrite, FolderThatIsAFileIsReportedWithThePathAndTheReason) {
    const fs::path plain = folder_ / "plain";
    writeFile(plain, "not a folder");
    // The path uses a regular file as if it were a folder, which the system refuses with ENOTDIR.
    // This holds for root as well, so no change of user is needed.
    const std::string path = (plain / "map.map").string();
    const FileResult result = writeMapFile(newDocument(), path);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(path), std::string::npos) << result.error;
    EXPECT_NE(result.error.find(std::strerror(ENOTDIR)), std::string::npos) << result.error;
    EXPECT_EQ(readFile(plain), "not a folder");
    EXPECT_EQ(entries(), std::vector<std::string>{"plain"});
}

TEST_F(MapFileWrite, FailedRenameLeavesTheTargetAndRemovesTheTemporary) {
    const fs::path target = folder_ / "occupied.map";  // a non-empty folder, which no file can replace
    fs::create_directory(target);
    // The file inside makes the folder non-empty, and its content shows afterwards that nothing in
    // it was touched.
    writeFile(target / "inside", "kept");
    const FileResult result = writeMapFile(newDocument(), target.string());
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(target.string()), std::string::npos) << result.error;
    // EISDIR is what the system gives for renaming a file onto a folder. The reason has to survive
    // the removal of the temporary, which happens after the rename has failed.
    EXPECT_NE(result.error.find(std::strerror(EISDIR)), std::string::npos) << result.error;
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(readFile(target / "inside"), "kept");
    EXPECT_EQ(entries(), std::vector<std::string>{"occupied.map"});
}

TEST_F(MapFileWrite, ASaveRemovesTheTemporariesOfGoneProcessesForThatFileAndNothingElse) {
    // A process that has ended and been reaped: its id names no process (the system hands ids out in turn,
    // so it is not taken again within the test).
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0) << std::strerror(errno);
    if (gone == 0) ::_exit(0);
    // Until it is waited for, an ended child keeps its process id and kill would still find it.
    // Waiting releases the id.
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    // Signal 0 sends nothing and only asks whether the process exists; ESRCH is the answer that
    // there is none.
    ASSERT_TRUE(::kill(gone, 0) != 0 && errno == ESRCH);
    const std::string dead = std::to_string(gone);

    // The pattern is a dot, the map's file name, ".tmp-", the process id, "-" and a count. Both
    // names fit it, one with the count 0 and one with two digits.
    const std::vector<std::string> removed = {".e1m1.map.tmp-" + dead + "-0", ".e1m1.map.tmp-" + dead + "-17"};
    // Near misses, which must survive. The owner is alive, the map is another one, or the name
    // departs from the pattern: a missing or padded number, an id that is zero or too large for a
    // process id, or extra characters at either end.
    const std::vector<std::string> kept = {
        ".e1m1.map.tmp-" + std::to_string(::getpid()) + "-3",   // this process: a save of its own may be running
        ".e1m1.map.tmp-" + std::to_string(::getppid()) + "-0",  // a live process
        ".e2m1.map.tmp-" + dead + "-0",                         // another map's
        ".e1m1.map.tmp-" + dead,                                // no count
        ".e1m1.map.tmp-" + dead + "-",
        ".e1m1.map.tmp-" + dead + "-1x",
        ".e1m1.map.tmp-" + dead + "-01",
        ".e1m1.map.tmp-0" + dead + "-0",
        ".e1m1.map.tmp--" + dead + "-0",
        ".e1m1.map.tmp-0-0",  // process 0 would name the process group
        ".e1m1.map.tmp-99999999999-0",
        "e1m1.map.tmp-" + dead + "-0",
        ".e1m1.map.tmp-" + dead + "-0.bak",
        "x.e1m1.map.tmp-" + dead + "-0",
    };
    for (const std::string& name : removed) writeFile(folder_ / name, "half a map");
    for (const std::string& name : kept) writeFile(folder_ / name, "not ours to remove");
    // A folder and a link of the right name are not files a save made.
    const std::string folderNamed = ".e1m1.map.tmp-" + dead + "-5";
    const std::string linkNamed = ".e1m1.map.tmp-" + dead + "-6";
    fs::create_directory(folder_ / folderNamed);
    // The link leads to a file that has to stay, so following it when removing would show as a
    // loss in the list or in the contents.
    fs::create_symlink(folder_ / kept[0], folder_ / linkNamed);

    const FileResult result = writeMapFile(newDocument(), (folder_ / "e1m1.map").string());
    ASSERT_TRUE(result.ok) << result.error;
    // The folder should hold the near misses, the saved map, the folder and the link. The two
    // names in `removed` are left out of the list, so one that survived would make the comparison
    // fail.
    std::vector<std::string> expected = kept;
    expected.push_back("e1m1.map");
    expected.push_back(folderNamed);
    expected.push_back(linkNamed);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(), expected);
    for (const std::string& name : kept) EXPECT_EQ(readFile(folder_ / name), "not ours to remove") << name;

    // Saving another file in the folder leaves this one's leftovers alone.
    writeFile(folder_ / removed[0], "half a map");
    ASSERT_TRUE(writeMapFile(newDocument(), (folder_ / "other.map").string()).ok);
    EXPECT_TRUE(fs::exists(folder_ / removed[0]));
}

TEST_F(MapFileWrite, FolderOrFileThatCannotBeWrittenLeavesTheOldFileAndSaysWhy) {
    struct Case {
        const char* name;
        mode_t folderMode;
        mode_t fileMode;
    };
    // Neither the folder mode 0555 nor the file mode 0444 lets the owner, the group or others
    // write, so the result does not depend on whether the test started as root. In the second case
    // a rename would succeed, since it needs only the folder's permission; the save still has to
    // refuse because the file is read-only.
    const Case cases[] = {
        // The file itself may be written by anyone: only a save in place could change it.
        {"folder that cannot be written", 0555, 0666},
        {"read-only file in a folder that can be written", 0777, 0444},
    };
    for (const Case& c : cases) {
        const fs::path path = folder_ / "old.map";
        const std::string old = "{\n \"classname\" \"old\"\n}\n";
        writeFile(path, old);
        ASSERT_EQ(::chmod(path.c_str(), c.fileMode), 0) << std::strerror(errno);
        ASSERT_EQ(::chmod(folder_.c_str(), c.folderMode), 0) << std::strerror(errno);
        // The modes are put back right after the child has ended, so that the checks can read the
        // file, the next case can write it and TearDown can empty the folder.
        const std::string report = saveWithoutRootRights(path.string());
        ::chmod(folder_.c_str(), 0700);
        ::chmod(path.c_str(), 0600);

        // Searching backwards from position 0 can only match at the very start, so this asks
        // whether the report begins with "failed: ".
        EXPECT_EQ(report.rfind("failed: ", 0), 0u) << c.name << ": " << report;
        EXPECT_NE(report.find("\"" + path.string() + "\""), std::string::npos) << c.name << ": " << report;
        EXPECT_NE(report.find(std::strerror(EACCES)), std::string::npos) << c.name << ": " << report;
        EXPECT_EQ(readFile(path), old) << c.name;
        EXPECT_EQ(entries(), std::vector<std::string>{"old.map"}) << c.name;
    }
}

TEST_F(MapFileWrite, SpecialFileIsNeverReplaced) {
    const fs::path pipe = folder_ / "pipe.map";
    // Opening a pipe for writing would wait for a reader, and there is none here, so a save that
    // simply opened the target would hang. Renaming over it would turn the pipe into a regular
    // file.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0) << std::strerror(errno);
    const FileResult result = writeMapFile(newDocument(), pipe.string());
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(pipe.string()), std::string::npos) << result.error;
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_EQ(entries(), std::vector<std::string>{"pipe.map"});
}

TEST_F(MapFileWrite, WriteErrorPartWayLeavesTheOldFileAsItWas) {
    // Root ignores permission bits, but not the file size limit: past it every write fails, as on a full disk.
    const fs::path path = folder_ / "old.map";
    const std::string old = "{\n \"classname\" \"worldspawn\"\n}\n";
    writeFile(path, old);
    MapDocument big = newDocument();
    // A value of 65536 bytes is well past the limit of 4096 set below, so the failure is certain
    // to come during writing.
    big.entities[0].keyValues[0].value = std::string(64 * 1024, 'v');

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, which is what allows a process without
    // root's rights to raise the soft one again afterwards.
    small.rlim_cur = 4096;
    // Going past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with EFBIG instead. Limit and handler are put back before the
    // checks, because the test's own output may go to a file.
    const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const FileResult result = writeMapFile(big, path.string());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(path.string()), std::string::npos) << result.error;
    EXPECT_NE(result.error.find(std::strerror(EFBIG)), std::string::npos) << result.error;
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(entries(), std::vector<std::string>{"old.map"});
}

// A world of `brushes` cube brushes between entities of pairs alone and an entity of a few brushes, with
// header lines: enough steps for many small pieces, and every kind of step at a piece's edge.
MapDocument manyPieceDocument(int32_t brushes) {
    MapDocument document = newDocument();
    document.headerLines = "// Game: Quake\n// Format: Standard\n";
    // Used only until the loop over i ends. The entities appended after it may move the world, so
    // the later code goes through indexes instead.
    Entity& world = document.entities[0];
    for (int32_t i = 0; i < brushes; ++i) {
        const int32_t b = appendElement(world.brushes, world.brushCount, defaultBrush);
        // Each plane is a copy, changed for its brush: the first point moves by i and the texture
        // name runs from T0 to T6. Neighbouring brushes therefore differ, and a piece that is
        // missing or out of order changes the text.
        for (Plane plane : cubePlanes()) {
            plane.points[0].x += i;
            plane.texture = "T" + std::to_string(i % 7);
            appendElement(world.brushes[b].planes, world.brushes[b].planeCount, plane);
        }
    }
    for (int32_t e = 0; e < 5; ++e) {
        const int32_t entity = appendElement(document.entities, document.entityCount, defaultEntity);
        appendElement(document.entities[entity].keyValues, document.entities[entity].keyValueCount,
                      KeyValue{"classname", "light"});
        // The middle one of the five small entities gets three brushes with one plane each, so an
        // entity with brushes stands between entities that have only pairs.
        if (e == 2) {
            for (int32_t i = 0; i < 3; ++i) {
                Entity& door = document.entities[entity];
                const int32_t b = appendElement(door.brushes, door.brushCount, defaultBrush);
                appendElement(door.brushes[b].planes, door.brushes[b].planeCount, cubePlanes()[i]);
            }
        }
    }
    appendElement(document.entities, document.entityCount, defaultEntity);  // no pairs, no brushes
    return document;
}

// The steps a document's text is cut at: each brush, and each entity's pairs and its closing brace.
int64_t stepsOf(const MapDocument& document) {
    int64_t steps = 0;
    // The 2 stands for the pairs and the closing brace, which count even when there are no pairs.
    // With 300 world brushes, manyPieceDocument has 302 steps for the world, 4 times 2 for the
    // plain lights, 5 for the one with brushes and 2 for the empty entity: 317 in all.
    for (const Entity& entity : document.entities) steps += static_cast<int64_t>(entity.brushes.size()) + 2;
    return steps;
}

// "" for equal texts, else where they part and a little of each from there, so a map's text is not printed whole.
std::string firstDifference(const std::string& got, const std::string& expected) {
    if (got == expected) return "";
    // The range ends at the shorter length, so neither text is read past its end. If one text is
    // the start of the other, the position is the shorter size and the extract of that text is
    // empty.
    const auto at = static_cast<std::size_t>(
        std::mismatch(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(std::min(got.size(), expected.size())),
                      expected.begin())
            .first -
        got.begin());
    return "sizes " + std::to_string(got.size()) + " and " + std::to_string(expected.size()) + ", first difference at " +
           std::to_string(at) + ": \"" + got.substr(at, 40) + "\" instead of \"" + expected.substr(at, 40) + "\"";
}

// What a run of formatMapPieces handed over: the pieces joined in the order they came, how many
// there were and how many were empty.
struct Pieces {
    std::string text;
    int64_t count = 0;
    int64_t empty = 0;
};

Pieces piecesOf(const MapDocument& document, const SaveSplit& split) {
    Pieces pieces;
    // The callback appends without a lock, so it depends on pieces being handed over one at a time
    // and in the order of the text, however many threads format them. Returning true asks for the
    // next piece.
    const bool ok = formatMapPieces(document, split, [&](const std::string& piece) {
        pieces.text += piece;
        ++pieces.count;
        pieces.empty += piece.empty();
        return true;
    });
    EXPECT_TRUE(ok);
    return pieces;
}

std::string splitName(const SaveSplit& split) {
    return std::to_string(split.threads) + " threads, " + std::to_string(split.stepsPerPiece) + " steps a piece, window " +
           std::to_string(split.window);
}

// Whatever the pieces, the threads and the window, the pieces put together are formatMapText's text, cut where
// the steps say (so a large map is never formatted as one piece), and none is empty.
TEST(MapWriterPieces, PiecesMakeFormatMapTextByteForByteForEverySplit) {
    MapDocument onlyHeader;
    onlyHeader.headerLines = "// Game: Quake";
    MapDocument bigValue = newDocument();
    // The pairs of an entity are one step, so this value of 307200 bytes cannot be split, even at
    // one step a piece.
    bigValue.entities[0].keyValues[0].value = std::string(300 * 1024, 'v');
    const struct {
        const char* name;
        MapDocument document;
    } fixtures[] = {
        {"no entities", MapDocument{}},
        {"a header and no entity", onlyHeader},
        {"a new document", newDocument()},
        {"a pair larger than a piece", bigValue},
        {"a world of many brushes among small entities", manyPieceDocument(300)},
    };
    for (const auto& fixture : fixtures) {
        const std::string expected = formatMapText(fixture.document);
        const int64_t steps = stepsOf(fixture.document);
        // Each fixture runs through 4 thread counts, 5 piece sizes and 3 windows, 60 splits in
        // all. The largest piece size exceeds the steps of each fixture, so it gives a single
        // piece.
        for (const int32_t threads : {1, 2, 3, 8})
            for (const int32_t grain : {1, 2, 5, 256, 1 << 30})
                for (const int32_t window : {0, 1, 3}) {
                    const SaveSplit split{threads, grain, window};
                    SCOPED_TRACE(std::string(fixture.name) + ", " + splitName(split));
                    const Pieces pieces = piecesOf(fixture.document, split);
                    EXPECT_EQ(firstDifference(pieces.text, expected), "");
                    // The division rounds up: 317 steps at 5 a piece give (317 + 4) / 5 = 64
                    // pieces, and at 256 a piece they give 2. A document without entities has no
                    // steps but still yields one piece, which holds its header or nothing.
                    EXPECT_EQ(pieces.count, std::max<int64_t>(1, (steps + grain - 1) / grain));
                    // An empty piece is allowed only as the single piece of a document whose whole
                    // text is empty.
                    EXPECT_EQ(pieces.empty, expected.empty() ? 1 : 0);
                }
    }
}

std::vector<fs::path> sharedMaps() {
    std::vector<fs::path> files;
    // A missing folder gives an empty list, the same as a folder without maps, and the test that
    // uses the list is then skipped.
    if (!fs::is_directory(test::mapsDir())) return files;
    for (const fs::directory_entry& entry : fs::directory_iterator(test::mapsDir()))
        if (entry.path().extension() == ".map") files.push_back(entry.path());
    // The iterator's order is not set, so sorting makes the order of the maps the same from run to
    // run.
    std::sort(files.begin(), files.end());
    return files;
}

// Every shared map, saved in pieces on several threads and in one, gives the file formatMapText's text would.
TEST_F(MapFileWrite, EverySharedMapSavedInPiecesIsFormatMapTextByteForByte) {
    const std::vector<fs::path> files = sharedMaps();
    if (files.empty()) GTEST_SKIP() << "real maps folder " << test::mapsDir() << " has no map: skipped";
    // The splits reach from one thread with large pieces to eight threads with one step a piece,
    // and include eight threads with only one piece to share.
    const SaveSplit splits[] = {{1, 256, 0}, {1, 3, 1}, {3, 7, 2}, {8, 1, 0}, {8, 64, 4}, {8, 1 << 30, 0}};
    const fs::path saved = folder_ / "saved.map";
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        MapDocument document;
        ASSERT_TRUE(readMapFile(file.string(), document).ok);
        const std::string expected = formatMapText(document);
        for (const SaveSplit& split : splits) {
            SCOPED_TRACE(splitName(split));
            EXPECT_EQ(firstDifference(piecesOf(document, split).text, expected), "");
            // Each split goes to the same file, so from the second save on an existing map is
            // replaced. The text in memory was compared just before, so a difference found only in
            // the file comes from the writing.
            const FileResult result = writeMapFile(document, saved.string(), split);
            ASSERT_TRUE(result.ok) << result.error;
            EXPECT_EQ(firstDifference(readFile(saved), expected), "");
        }
        ASSERT_TRUE(writeMapFile(document, saved.string()).ok);  // on every usable core
        EXPECT_EQ(firstDifference(readFile(saved), expected), "");
        EXPECT_EQ(entries(), std::vector<std::string>{"saved.map"});
    }
}

// A taker that refuses a piece, or throws, stops the line there: no piece after it is handed on, the ones
// before it are the text's start in order, and the formatting threads are all stopped when the call returns.
TEST(MapWriterPieces, ATakerThatFailsStopsThePiecesThere) {
    const MapDocument document = manyPieceDocument(400);
    const std::string whole = formatMapText(document);
    for (const int32_t threads : {1, 4, 8})
        for (const int32_t stopAt : {0, 5, 60}) {
            // With 400 world brushes the document has 417 steps, which at 3 a piece make 139
            // pieces. Stopping at piece 60 therefore leaves many pieces unformatted or waiting
            // when the taker gives up.
            const SaveSplit split{threads, 3, 4};
            SCOPED_TRACE(splitName(split) + ", stopping at piece " + std::to_string(stopAt));
            std::string text;
            int32_t calls = 0;
            const bool ok = formatMapPieces(document, split, [&](const std::string& piece) {
                // Compares the number of earlier calls: with stopAt 5 the first five pieces are
                // accepted and the sixth call refuses, which makes six calls. The refused piece is
                // not added to the text.
                if (calls++ == stopAt) return false;
                text += piece;
                return true;
            });
            EXPECT_FALSE(ok);
            EXPECT_EQ(calls, stopAt + 1);
            EXPECT_FALSE(text.empty() && stopAt > 0);
            // Compares as many characters as were taken with the start of the whole text, which
            // shows that the accepted pieces came in order and without gaps.
            EXPECT_EQ(whole.compare(0, text.size(), text), 0);

            calls = 0;
            // The same stop by an exception. It has to reach the caller with its type intact,
            // although several threads may be formatting at that moment.
            EXPECT_THROW(formatMapPieces(document, split,
                                         [&](const std::string&) -> bool {
                                             if (calls++ == stopAt) throw std::runtime_error("refused");
                                             return true;
                                         }),
                         std::runtime_error);
            EXPECT_EQ(calls, stopAt + 1);
        }
}

// A write that fails part-way while other threads are still formatting: the old file is kept, the temporary
// removed and the reason given, whatever the split.
TEST_F(MapFileWrite, WriteErrorPartWayOnSeveralThreadsLeavesTheOldFileAsItWas) {
    const fs::path path = folder_ / "old.map";
    const std::string old = "{\n \"classname\" \"worldspawn\"\n}\n";
    const MapDocument big = manyPieceDocument(2000);
    // The first split makes 505 pieces from the document's 2017 steps, the second one piece for
    // each step with the narrowest window, and the last a single piece, so the failing write comes
    // at different points of the work.
    for (const SaveSplit& split : {SaveSplit{8, 4, 0}, SaveSplit{3, 1, 1}, SaveSplit{8, 1 << 30, 0}}) {
        SCOPED_TRACE(splitName(split));
        // Written before the limit is lowered and renewed for each split, so each round starts
        // from a known old file.
        writeFile(path, old);
        struct rlimit saved {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        struct rlimit small = saved;
        // Two thousand cube brushes need far more than 20000 bytes, so the limit is reached while
        // most of the text is still to be written.
        small.rlim_cur = 20000;
        const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const FileResult result = writeMapFile(big, path.string(), split);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ::signal(SIGXFSZ, previousHandler);

        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find(std::strerror(EFBIG)), std::string::npos) << result.error;
        EXPECT_EQ(readFile(path), old);
        EXPECT_EQ(entries(), std::vector<std::string>{"old.map"});
    }
}

}  // namespace
}  // namespace zd

namespace zd {
namespace {

// A copy's text formatted a slice at a time while random commands, undos and redos run between the slices
// (undos too of steps done before the job started): whatever they change, moved, removed or added, before or
// after the slice that reaches it, the text is the map as it was when the job started.
TEST(MapTextJob, SlicesGiveTheMapAsItWasAtTheStartWhateverChangesBetweenThem) {
    ZD_REQUIRE_MAP("E1M1-edited-ents.map");
    for (const uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        MapDocument document;
        ASSERT_TRUE(readMapFile(test::mapPath("E1M1-edited-ents.map"), document).ok);
        UndoHistory history;
        resetHistory(history, document);
        std::mt19937 random(seed);
        // Gives a number from 0 to n - 1, and 0 when n is 0 or less. An entity without brushes
        // thus gets brush index 0, which has no effect because the item is then of the entity
        // kind.
        const auto pick = [&random](int32_t n) {
            return std::uniform_int_distribution<int32_t>(0, n > 0 ? n - 1 : 0)(random);
        };
        View view = defaultView;
        view.projection = 1;
        view.orientation = 3;
        // One random step in the history. Undo and redo stand alone; the other actions run between
        // beginCommand and endCommand, so that each becomes one step that a later undo can take
        // back.
        const auto edit = [&] {
            const int32_t action = pick(10);
            if (action == 0) return void(undoStep(history, document));
            if (action == 1) return void(redoStep(history, document));
            beginCommand(history, document);
            clearSelection(document);
            const int32_t e = pick(document.entityCount);
            const int32_t brushes = document.entities[static_cast<std::size_t>(e)].brushCount;
            SelectionItem item = defaultSelectionItem;
            // An entity that has brushes gives a brush two times out of three and itself
            // otherwise; one without brushes can only be selected as an entity.
            item.kind = brushes > 0 && pick(3) != 0 ? KindBrush : KindEntity;
            item.entityIndex = e;
            item.brushIndex = pick(brushes);
            appendElement(document.selection, document.selectionCount, item);
            // Of the ten numbers, 0 and 1 were handled above, three are moves, and delete, add
            // brush, add entity, change of owner and new pair have one each.
            switch (action) {
                case 2:
                case 3:
                case 4:
                    beginMove(document);
                    // pick(5) - 2 runs from -2 to 2, so each distance is one of -32, -16, 0, 16
                    // and 32. Both may be 0, which makes a command that moves nothing.
                    moveSelection(document, view, 16.0 * (pick(5) - 2), 16.0 * (pick(5) - 2), 0);
                    break;
                case 5:
                    deleteSelected(document);
                    // The selection holds indexes, and the element it named is gone. The change of
                    // owner below clears it for the same reason, as the brush's old index no
                    // longer stands for it.
                    clearSelection(document);
                    break;
                case 6: addCubeBrush(document, e); break;
                case 7: addPointEntity(document); break;
                case 8:
                    if (item.kind == KindBrush) moveBrushToEntity(document, e, item.brushIndex, pick(document.entityCount));
                    clearSelection(document);
                    break;
                default: {
                    const int32_t pair = addKeyValue(document, e);
                    keyValueForWrite(document, e, pair) = KeyValue{"note", std::to_string(pick(1000))};
                    break;
                }
            }
            endCommand(history, document);
        };
        // Steps from before the job, so that undos during it take back changes the job has not seen made.
        for (int32_t n = 0; n < 40; ++n) edit();
        // Taken directly before the job starts, with no edit between the two, because this is the
        // state the job has to reproduce.
        const std::string atStart = formatMapText(document);
        MapTextJob job;
        startMapText(document, job);
        int32_t slices = 0;
        while (!job.done) {
            // The job is given the live document on each slice, which may have changed since the
            // last one. With no time allowed a call must still get a little further, or this loop
            // would not end; it also makes the slices as small as they can be, which gives the
            // most room for edits between them.
            ASSERT_TRUE(continueMapText(document, job, std::chrono::steady_clock::duration::zero()));
            ++slices;
            if (pick(2) == 0) edit();
            // Now and then a run of undos, which reaches back past the job's start.
            if (pick(100) == 0)
                for (int32_t k = 0; k < 12; ++k) undoStep(history, document);
        }
        EXPECT_GT(slices, 500) << "one brush or entity a slice";
        EXPECT_EQ(test::dumpDifference(mapTextOf(job), atStart), "");
        EXPECT_EQ(job.size, atStart.size());
        // Guards the test itself: if the edits had cancelled out, the comparison above would pass
        // even for a job that read the changed map.
        EXPECT_NE(formatMapText(document), atStart) << "the edits changed the map";
        EXPECT_FALSE(document.journal.frozen.active) << "a finished job ends the freeze";
    }
}

TEST(MapTextJob, ADocumentDestroyedOrFrozenAnewDropsTheJob) {
    MapDocument document = newDocument();
    MapTextJob first;
    startMapText(document, first);
    MapTextJob second;
    // A second start on the same document takes the freeze over from the first job, which can then
    // no longer be continued.
    startMapText(document, second);
    EXPECT_FALSE(continueMapText(document, first, std::chrono::seconds(1)));
    // One second is ample for a document this small, so a single call is expected to finish the
    // job.
    ASSERT_TRUE(continueMapText(document, second, std::chrono::seconds(1)));
    EXPECT_TRUE(second.done);
    EXPECT_EQ(mapTextOf(second), formatMapText(document));

    MapTextJob third;
    startMapText(document, third);
    destroyDocument(document);
    // The new document lives in the same variable, at the same address, and its text would be the
    // same too. The job still has to be refused, so neither of these can be what ties a job to its
    // document.
    document = newDocument();
    EXPECT_FALSE(continueMapText(document, third, std::chrono::seconds(1)));
}

}  // namespace
}  // namespace zd

namespace zd {
namespace {

// Every number of a Valve face is written as std::to_chars writes its shortest form, the whole numbers the
// writer puts together from their digits too: at the edges of the digits against the exponent form, signs and
// zeros, and large and random values.
TEST(MapWriter, ValveNumbersAreTheShortestTextsToCharsWrites) {
    std::vector<double> values = {0.0,    -0.0,   1.0,     -1.0,    64.0,   -3072.0, 9999.0,  10000.0, -10000.0,
                                  40000.0, 99999.0, 100000.0, 120000.0, 1e6,    1234567.0, 1e14,  999999999999999.0,
                                  1e15,   -1e15,  1e16,    0.5,     -0.25,  1e-300,  0.1,     2.5e15,  123456789012.0};
    // The generator is seeded with a constant and its raw numbers are used without a distribution,
    // so the same values come up in each run and with each standard library.
    std::mt19937_64 random(7);
    for (int i = 0; i < 2000; ++i) {
        const auto digits = static_cast<int32_t>(random() % 16);
        // One digit followed by up to 15 zeros, plus a number below 1000, gives values with long
        // runs of zeros. The largest is 9000000000000999, which is below 2 to the power 53, where
        // every whole number is a double.
        double value = static_cast<double>(random() % 10) * std::pow(10.0, digits);
        value += static_cast<double>(random() % 1000);
        if (random() % 2 == 0) value = -value;
        // Division by 8 only changes the binary exponent here, so it is exact and adds short
        // fractions: 1001 becomes 125.125.
        if (random() % 5 == 0) value /= 8;
        values.push_back(value);
    }
    // One face takes twenty values: nine coordinates, six axis components, two scales, two offsets
    // and the rotation. Near the end of the list the index wraps round, so the last face is filled
    // from the start again.
    for (std::size_t start = 0; start < values.size(); start += 21) {
        Plane plane = planeAt(0);
        plane.form = FormValve;
        Vec3 u, v;
        // Pointers to the seventeen plain doubles let one loop fill them. u and v are locals, so
        // they have to be filled before setTextureAxes hands them to the plane; offsets and
        // rotation have a type of their own and are set one by one.
        double* numbers[] = {&plane.points[0].x, &plane.points[0].y, &plane.points[0].z, &plane.points[1].x,
                             &plane.points[1].y, &plane.points[1].z, &plane.points[2].x, &plane.points[2].y,
                             &plane.points[2].z, &u.x,               &u.y,               &u.z,
                             &v.x,               &v.y,               &v.z,               &plane.xScale,
                             &plane.yScale};
        for (std::size_t k = 0; k < std::size(numbers); ++k) *numbers[k] = values[(start + k) % values.size()];
        setTextureAxes(plane, u, v);
        plane.xOffset = TextureNumber::fromReal(values[(start + 17) % values.size()]);
        plane.yOffset = TextureNumber::fromReal(values[(start + 18) % values.size()]);
        plane.rotation = TextureNumber::fromReal(values[(start + 19) % values.size()]);
        // to_chars without a precision gives the shortest text that reads back as the same double.
        // It writes no terminating zero, so the string is built up to the returned end; 40
        // characters are enough, since such a text takes at most 24.
        const auto shortest = [](double value) {
            char buffer[40];
            return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
        };
        const auto triple = [&](const Vec3& v) { return shortest(v.x) + " " + shortest(v.y) + " " + shortest(v.z); };
        // Built from the values the plane gives back, not from the list, so the text is compared
        // with what the document really holds.
        const std::string expected = "  ( " + triple(plane.points[0]) + " ) ( " + triple(plane.points[1]) + " ) ( " +
                                     triple(plane.points[2]) + " ) T [ " + triple(uAxisOf(plane)) + " " +
                                     shortest(plane.xOffset.real()) + " ] [ " + triple(vAxisOf(plane)) + " " +
                                     shortest(plane.yOffset.real()) + " ] " + shortest(plane.rotation.real()) + " " +
                                     shortest(plane.xScale) + " " + shortest(plane.yScale) + "\n";
        const std::string text = formatMapText(documentWithPlanes({plane}));
        ASSERT_NE(text.find(expected), std::string::npos) << "expected\n" << expected << "in\n" << text;
    }
}

}  // namespace
}  // namespace zd

/*
 * Checks the scanners that read reals, words, integers and texture numbers out of text, each
 * starting at a position that it advances. Tables fix three things per input: whether it converts,
 * what value results and where the position ends. The output starts with a marker value, so a
 * failed scan that wrote to it would be noticed. Plain decimals are also compared with strtod,
 * over chosen, random and real map input, down to the last bit and the last character taken.
 */
#include "document/number_scan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "test_maps.h"

namespace zd {
namespace {

TEST(NumberScan, RealNumbersFollowFormattedInput) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::string text;
        bool converts;
        double value;
        std::size_t end;
    };
    // The end column counts characters taken even when the scan fails, because a character is
    // consumed as soon as it could continue a number. In " -1.5E+ 2" the blank, the sign, "1.5",
    // "E" and "+" are taken before the second blank breaks the exponent, so the scan fails at 7.
    // Likewise "include x" loses "in", the start it shares with "inf". Overflow and underflow do
    // convert, to an infinity and to zero.
    const Case cases[] = {
        {"plain", "1.5", true, 1.5, 3},
        {"leading white space", " \t\n-2 rest", true, -2, 5},
        {"plus sign and exponent", "+3e2", true, 300, 4},
        {"exponent mark without digits fails and is taken", "1e", false, 0, 2},
        {"exponent sign without digits fails and is taken", " -1.5E+ 2", false, 0, 7},
        {"hexadecimal exponent without digits fails", "0x1p-", false, 0, 5},
        {"a second exponent mark is left over", "1e2e", true, 100, 3},
        {"an e after an infinity is left over", "infe", true, inf, 3},
        {"e is a hexadecimal digit, not an exponent", "0x1e", true, 30, 4},
        {"no integer part", ".5", true, 0.5, 2},
        {"no fraction digits", "5.", true, 5, 2},
        {"hexadecimal", "0x1p4", true, 16, 5},
        {"negative hexadecimal", "-0x10", true, -16, 5},
        {"hexadecimal prefix without digits fails and is taken", "0xg", false, 0, 2},
        {"hexadecimal prefix at the end fails", " 0x", false, 0, 3},
        {"a sign after the hexadecimal prefix fails", "0x-1", false, 0, 2},
        {"a second sign after a signed hexadecimal prefix fails", "-0x-8", false, 0, 3},
        {"no infinity after the hexadecimal prefix", "0xinf", false, 0, 2},
        {"hexadecimal fraction without an integer part", "0x.8", true, 0.5, 4},
        {"hexadecimal point without digits fails", "0x.p1", false, 0, 3},
        {"infinity", "-Infinity", true, -inf, 9},
        {"inf followed by other letters", "INFx", true, inf, 3},
        {"infinity only begun fails", "-infIN", false, 0, 6},
        {"infinity one letter short fails", "infinit", false, 0, 7},
        {"a word that begins like an infinity loses that beginning", "include x", false, 0, 2},
        {"a NaN whose parenthesis is not closed fails", "nan(12 ", false, 0, 6},
        {"a lone point fails and is taken", ".x", false, 0, 1},
        {"overflow", "1e999", true, inf, 5},
        {"overflow through many digits", "-1" + std::string(320, '0'), true, -inf, 322},
        {"underflow", "1e-999", true, 0, 6},
        {"underflow through leading zeros", "0." + std::string(400, '0') + "1", true, 0, 403},
        {"many zeros before a normal exponent", "0." + std::string(400, '0') + "1e401", true, 1, 407},
        {"decimal comma stops the number", "1,5", true, 1, 1},
        // Where a decimal's conversion would stop short of what formatted input takes: a capital exponent
        // mark left without digits, a cut exponent before a parenthesis, an exponent mark twice, the capital
        // hexadecimal prefix, and leading zeros before an x, which are the decimal 0.
        {"a capital exponent mark without digits fails and is taken", "1E)", false, 0, 2},
        {"a cut exponent in front of a parenthesis fails and is taken", "-2.5e-)", false, 0, 6},
        {"an exponent mark right after another fails and is taken", "1ee5", false, 0, 2},
        {"capital hexadecimal", "0X1P4", true, 16, 5},
        {"leading zeros before an x are the decimal 0", "00x1", true, 0, 2},
        {"a point and a capital exponent", "5.E2)", true, 500, 4},
        {"an exponent that ends the text", "-.5e-1", true, -0.05, 6},
        {"letters", "abc", false, 0, 0},
        {"sign without digits consumes the sign", " -x", false, 0, 2},
        {"two signs", "--5", false, 0, 1},
        {"empty", "", false, 0, 0},
        {"only white space", "  ", false, 0, 2},
    };
    for (const Case& c : cases) {
        std::size_t pos = 0;
        // 42 appears as no expected value in the table, so finding it afterwards proves that a
        // failed scan left the output alone.
        double value = 42;
        EXPECT_EQ(scanDouble(c.text, pos, value), c.converts) << c.name;
        EXPECT_EQ(value, c.converts ? c.value : 42) << c.name;
        EXPECT_EQ(pos, c.end) << c.name;
    }
    // NaN is unequal to itself, so it cannot go through the table's equality check. The closed
    // parenthesis belongs to the number, which makes 8 characters.
    std::size_t pos = 0;
    double value = 0;
    EXPECT_TRUE(scanDouble("nan(123) 1", pos, value));
    EXPECT_TRUE(std::isnan(value));
    EXPECT_EQ(pos, 8u);
    // A minus keeps its sign on a zero, an infinity and a NaN, as the C library's does.
    for (const char* text : {"-0", "-0.0e5", "-inf", "-nan"}) {
        pos = 0;
        value = 0;
        EXPECT_TRUE(scanDouble(text, pos, value)) << text;
        // The sign bit is tested directly because -0.0 == 0.0 holds and would hide a lost sign.
        EXPECT_TRUE(std::signbit(value)) << text;
        EXPECT_EQ(pos, std::strlen(text)) << text;
    }
}

// scanDouble against the C library's strtod (this process stays in the "C" locale): the same bits of the
// same value, taken from the same characters.
void expectReadAsStrtodReads(const std::string& text) {
    // Pass only text that starts with a complete number. The two readers differ on a cut exponent:
    // for "1e" strtod takes the 1 and stops, while scanDouble takes both characters and fails.
    std::size_t pos = 0;
    double value = 0;
    char* end = nullptr;
    const double expected = std::strtod(text.c_str(), &end);
    // A fatal assertion returns from this helper alone, so callers that loop have to ask
    // HasFailure themselves.
    ASSERT_TRUE(scanDouble(text, pos, value)) << text;
    // Comparing bytes tells -0 from 0 and catches an error in the last bit, which a tolerance
    // would let through.
    EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << text << " gave " << value << ", not " << expected;
    EXPECT_EQ(pos, static_cast<std::size_t>(end - text.c_str())) << text;
}

TEST(NumberScan, DecimalsReadBitForBitAsTheCLibraryReadsThem) {
    // Where a short decimal stops being exact in a double, and the rounding cases next to it.
    for (const char* text : {"0", "-0", "-0.0", "0.1", "0.3", "-128", "1234.125", "9007199254740991",
                             "9007199254740992", "9007199254740993", "9007199254740993.0", "900719925474099.3",
                             "0.0000000000000000000001", "0.00000000000000000000001", "1.0000000000000001",
                             "123456789012345678", "4503599627370496.5", "4503599627370497.5", "1e22", "5.e-3", "-2.22045e-16", "9007199254740991e22", "9007199254740993e-22", "1e23", "1e-23", "12e-24",
                             "00000000000000000000000001.5", "1.50000000000000000000000000",
                             // Exponents written with leading zeros, up to and past three digits, and a power
                             // just inside 22 reached through them.
                             "1.5e-010", "7e+022", "25e0021", "-4.37114e-008", "999999999999999e-7",
                             "1.0000000000000002", "-0.18181818181818188", "1234567890123456.5e0"})
        expectReadAsStrtodReads(text);

    // Random decimals of every length around those limits, with or without sign, point and exponent, and
    // followed by what may follow a number in a plane line.
    std::mt19937 random(12);
    // Some of these end the number and some extend it: after "12", the text ",5" has to be left
    // over, while "e7" turns the value into 12e7.
    const char* const after[] = {"", " ", ")", "y", ",5", "e7", "E-2", " 0"};
    for (int i = 0; i < 200000; ++i) {
        std::string text = random() % 3 == 0 ? "-" : random() % 5 == 0 ? "+" : "";
        // Up to 20 whole and 25 fraction digits give far more than a double can hold, so both
        // exact and rounded results occur.
        const int whole = static_cast<int>(random() % 21);
        const int fraction = static_cast<int>(random() % 26);
        for (int d = 0; d < whole; ++d) text += static_cast<char>('0' + random() % 10);
        // A point without fraction digits is allowed half of the time, which produces forms such
        // as "12.".
        if (fraction > 0 || random() % 2 == 0) text += '.';
        for (int d = 0; d < fraction; ++d) text += static_cast<char>('0' + random() % 10);
        // With no digits on either side the text would be empty or a lone point and could not
        // convert. The added digit makes it "7" or ".7".
        if (whole == 0 && fraction == 0) text += '7';
        text += after[random() % std::size(after)];
        expectReadAsStrtodReads(text);
        // Stops at the first mismatch, so that one fault does not report thousands of times.
        if (HasFailure()) return;
    }

    // Random decimals with an exponent that puts the power of ten they are scaled by on either side of 22,
    // and exponents of many digits.
    for (int i = 0; i < 200000; ++i) {
        std::string text = random() % 3 == 0 ? "-" : "";
        // The power of ten that matters combines the exponent with the fraction digits: 1.25e-20
        // is 125 scaled by 10^-22, and 1.25e-21 is already past that limit. Varying both lengths
        // moves inputs across it from either side.
        const int whole = static_cast<int>(random() % 18);
        const int fraction = static_cast<int>(random() % 18);
        for (int d = 0; d < whole; ++d) text += static_cast<char>('0' + random() % 10);
        if (fraction > 0 || random() % 2 == 0) text += '.';
        for (int d = 0; d < fraction; ++d) text += static_cast<char>('0' + random() % 10);
        if (whole == 0 && fraction == 0) text += '3';
        text += random() % 2 == 0 ? 'e' : 'E';
        const int sign = static_cast<int>(random() % 3);
        // A third of the exponents carry no sign, a third a minus and a third a plus.
        if (sign > 0) text += sign == 1 ? '-' : '+';
        const int exponent = static_cast<int>(random() % 48);
        // About one in fifty gets leading zeros, such as "00012", which must not change the value
        // or end the exponent early.
        text += random() % 50 == 0 ? "000" + std::to_string(exponent) : std::to_string(exponent);
        expectReadAsStrtodReads(text);
        if (HasFailure()) return;
    }
}

TEST(NumberScan, EveryNumberOfTheRealMapsReadsAsTheCLibraryReadsIt) {
    ZD_REQUIRE_MAP("e3m4.map");
    int numbers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(zd::test::mapsDir())) {
        if (entry.path().extension() != ".map") continue;
        // Binary mode keeps the bytes as stored. The extraction below splits at any white space,
        // carriage returns included.
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        std::istringstream words(buffer.str());
        for (std::string word; words >> word;) {
            // Keeps words that begin like a number. Extraction never yields an empty word, so
            // word[0] exists. Whatever passes here must start with a complete number, or the
            // comparison fails.
            if (word[0] != '-' && (word[0] < '0' || word[0] > '9')) continue;
            expectReadAsStrtodReads(word);
            ++numbers;
            if (HasFailure()) return;
        }
    }
    // Guards against passing on nothing: if few files or words were read, the loop would end
    // without a single mismatch.
    EXPECT_GT(numbers, 400000);
}

TEST(NumberScan, WordsRunToTheNextWhiteSpace) {
    struct Case {
        const char* name;
        std::string text;
        bool converts;
        std::string word;
        std::size_t end;
    };
    // A failed scan leaves the word as it was but still moves past the white space, so " \n " ends
    // at 3 with "kept" intact. The white space that ends a word is not consumed: "WALL\r\n" stops
    // at 4, in front of the CR.
    const Case cases[] = {
        {"leading white space is skipped", " \t\r\nWALL next", true, "WALL", 8},
        {"a CR ends the word", "WALL\r\n", true, "WALL", 4},
        {"any character but white space belongs to it", "*04(a)\"{", true, "*04(a)\"{", 8},
        {"any length", std::string(300, 'w'), true, std::string(300, 'w'), 300},
        {"only white space fails", " \n ", false, "kept", 3},
        {"empty fails", "", false, "kept", 0},
    };
    for (const Case& c : cases) {
        std::size_t pos = 0;
        std::string word = "kept";
        EXPECT_EQ(scanWord(c.text, pos, word), c.converts) << c.name;
        EXPECT_EQ(word, c.word) << c.name;
        EXPECT_EQ(pos, c.end) << c.name;
    }
}

TEST(NumberScan, IntegersSaturateAtTheInt32Bounds) {
    struct Case {
        const char* name;
        const char* text;
        bool converts;
        int32_t value;
        std::size_t end;
    };
    // A number out of range still converts: it is clamped to the nearest bound and all its digits
    // are consumed, so 26 nines end at 26 and no leftover digits are read as the next number. The
    // smallest value is written as -2147483647 - 1 because 2147483648 by itself does not fit an
    // int32_t.
    const Case cases[] = {
        {"plain", "42", true, 42, 2},
        {"white space, sign, stop at a letter", " \t-7x", true, -7, 4},
        {"plus zero", "+0", true, 0, 2},
        {"largest", "2147483647", true, 2147483647, 10},
        {"one past the largest", "2147483648", true, 2147483647, 10},
        {"smallest", "-2147483648", true, -2147483647 - 1, 11},
        {"one below the smallest", "-2147483649", true, -2147483647 - 1, 11},
        {"far too many digits", "99999999999999999999999999", true, 2147483647, 26},
        {"a fraction stops at the point", "1.9", true, 1, 1},
        {"letters", "x", false, 0, 0},
        {"sign alone", "-", false, 0, 1},
        {"empty", "", false, 0, 0},
    };
    for (const Case& c : cases) {
        std::size_t pos = 0;
        int32_t value = 42;
        EXPECT_EQ(scanInt32(c.text, pos, value), c.converts) << c.name;
        EXPECT_EQ(value, c.converts ? c.value : 42) << c.name;
        EXPECT_EQ(pos, c.end) << c.name;
    }
    // leadingInt32 reports no position and no failure. Text without a number gives 0, so a caller
    // cannot tell it from a written 0.
    EXPECT_EQ(leadingInt32("\t 12abc"), 12);
    EXPECT_EQ(leadingInt32(" -3"), -3);
    EXPECT_EQ(leadingInt32("\n12"), 0);    // only blanks and tabs are skipped
    EXPECT_EQ(leadingInt32(" \r12"), 0);
    EXPECT_EQ(leadingInt32("abc"), 0);
    EXPECT_EQ(leadingInt32(""), 0);
}

TEST(NumberScan, TextureNumbersAreWholeUnlessWrittenWithAFraction) {
    struct Case {
        const char* name;
        std::string text;
        bool converts;
        double value;
        std::size_t end;
    };
    // The value is an int32 unless the text has a fraction or exponent that converts to a finite
    // number; otherwise the scan falls back to the integer in front. So "2.5e999" overflows as a
    // real and yields 2, ending at 1 before the point. "99999999999" saturates as an integer,
    // while the same digits with ".5" keep their full size. Rows that do not convert list 42, the
    // untouched starting value.
    const Case cases[] = {
        {"a whole number", " -180 1", true, -180, 5},
        {"a fraction is read whole", "31.9979 0", true, 31.9979, 7},
        {"a fraction without an integer part", "-.5 ", true, -0.5, 3},
        {"a trailing point", "7.", true, 7, 2},
        {"an exponent", "1e3", true, 1000, 3},
        {"a negative zero with a fraction keeps its sign", "-0.0", true, -0.0, 4},
        {"a negative zero without one is the integer 0", "-0", true, 0.0, 2},
        {"an exponent that does not convert leaves the integer in front", "1e x", true, 1, 1},
        {"a fraction out of range leaves the integer in front", "2.5e999", true, 2, 1},
        {"no hexadecimal: the 0 of 0x10", "0x10", true, 0, 1},
        {"beyond 32 bits the integer saturates", "99999999999", true, 2147483647, 11},
        {"but a fraction there is kept", "99999999999.5", true, 99999999999.5, 13},
        {"a lone point does not convert", ". 1", false, 42, 0},
        {"a bracket does not convert", "[ 0", false, 42, 0},
        {"infinity does not convert", "inf", false, 42, 0},
    };
    for (const Case& c : cases) {
        std::size_t pos = 0;
        double value = 42;
        EXPECT_EQ(scanWholeOrFraction(c.text, pos, value), c.converts) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
        // Equality alone cannot separate the "-0.0" row, which keeps its minus, from the "-0" row,
        // which becomes the integer 0 and loses it.
        EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.name;
        // The position is checked after a conversion only, so the end values in the failing rows
        // promise nothing.
        if (c.converts) {
            EXPECT_EQ(pos, c.end) << c.name;
        }
    }
}

}  // namespace
}  // namespace zd

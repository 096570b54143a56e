/*
 * Checks the wording of describeReadReport by loading small map texts from memory and comparing
 * the whole message. Each text goes through loadMapText with a fresh report, so line numbers,
 * order and line ends all count.
 */
#include "document/read_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "document/map_reader.h"
#include "loading/map_loader.h"

namespace zd {
namespace {

ReadReport reportOf(const std::string& text) {
    ReadReport report;
    // The size includes the terminating null, so even an empty text passes 1; the loaded document
    // is dropped, as only the report matters here.
    loadMapText(text.c_str(), static_cast<int32_t>(text.size() + 1), &report);
    return report;
}

TEST(ReadReportMessage, NamesEachProblemWithItsLine) {
    const std::string text =
        "{\n"
        "{\n"
        "brushDef\n"
        "{\n"
        "( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) ( ( 1 0 0 ) ( 0 1 0 ) ) W 0 0 0\n"
        "}\n"
        "}\n"
        "{\n"
        "\"classname\" \"light\"\n"
        "( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) W 0 0\n";
    EXPECT_EQ(describeReadReport(reportOf(text), "/maps/cut.map"),
              "/maps/cut.map is open, but parts of it could not be read:\n"
              "line 1: the file ends before this entity is closed\n"
              "line 3: a brushDef block, which the editor cannot read, is left out\n"
              "line 8: the file ends before this brush is closed\n"
              "line 9: a brush holds what is no face line (is a closing brace missing?): \"classname\" \"light\"\n"
              "line 10: the face line ends before its scales: ( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) W 0 0\n"
              "A save writes the map as it is read here.");
}

TEST(ReadReportMessage, ListsTheFirstFewAndCountsTheRest) {
    struct Case {
        int32_t cutLines;
        int32_t shown;
        const char* rest;  // the line after the listed ones, or null when there is none
    };
    // Five of 5 fills the limit without a rest line, 6 is the first count to need one, and a limit
    // of 0 leaves only the count.
    for (const Case c : {Case{3, 5, nullptr}, Case{5, 5, nullptr}, Case{6, 5, "and 1 more\n"},
                         Case{17, 5, "and 12 more\n"}, Case{250, 5, "and 245 more\n"}, Case{2, 0, "and 2 more\n"}}) {
        SCOPED_TRACE(testing::Message() << c.cutLines << " cut lines, " << c.shown << " shown");
        std::string text = "{\n{\n";
        for (int32_t i = 0; i < c.cutLines; ++i) text += "( 1 2 3 )\n";
        text += "}\n}\n";
        const std::string message = describeReadReport(reportOf(text), "m.map", c.shown);
        std::string expected = "m.map is open, but parts of it could not be read:\n";
        for (int32_t i = 0; i < std::min(c.cutLines, c.shown); ++i)
            expected += "line " + std::to_string(i + 3) + ": the face line ends before its scales: ( 1 2 3 )\n";
        // Appending a null pointer to a std::string is undefined, hence the check.
        if (c.rest != nullptr) expected += c.rest;
        EXPECT_EQ(message, expected + "A save writes the map as it is read here.");
    }
}

TEST(ReadReportMessage, ACleanMapGivesNoMessage) {
    // With no problem the result is wholly empty, without the heading or the closing sentence
    // about saving.
    EXPECT_EQ(describeReadReport(reportOf("{\n\"classname\" \"worldspawn\"\n}\n"), "clean.map"), "");
    EXPECT_EQ(describeReadReport(reportOf(""), "empty.map"), "");
}

}  // namespace
}  // namespace zd

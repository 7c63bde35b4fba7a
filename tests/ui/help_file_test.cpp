/*
 * Checks the reading of the help index and of topic texts without opening a window, and then the
 * shipped help files. The index is parsed into titles and offsets; an offset is a byte position in
 * help.dat, counted from 1, from which a topic is read up to its ".end" line. Made-up texts test
 * the limits on titles, topics, line width and line count. The last two tests hold the shipped
 * text, its generated index and a list of required topics together.
 */
#include "ui/help_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "rig/tempdir.h"

namespace {

// Puts the underscore back before highlighted lines, so that the expected values look like the
// source text.
std::vector<std::string> texts(const std::vector<HelpLine>& v) {
    std::vector<std::string> out;
    for (const auto& l : v) out.push_back((l.highlighted ? "_" : "") + l.text);
    return out;
}

TEST(HelpIndex, TitlesAndOffsets) {
    // A line without "%" where a title is due is skipped, and the carriage return before a newline
    // is not part of the title.
    auto v = help_parse_index("%First\n1\nnoise\n%Trailing  \n20\r\n%Second\r\n300\r\n");
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].title, "First");
    EXPECT_EQ(v[0].offset, 1);
    EXPECT_EQ(v[1].title, "Trailing  ");  // blanks are part of the title
    EXPECT_EQ(v[2].title, "Second");
    EXPECT_EQ(v[2].offset, 300);
}

TEST(HelpIndex, BadOffsetsAndLongTitles) {
    // The four offsets are not a number, negative, too large for 32 bits, and absent because the
    // text ends. Each becomes 0, an offset at which the topic reader finds no lines.
    auto v = help_parse_index("%" + std::string(40, 'T') + "\nxyz\n%Neg\n-5\n%Huge\n99999999999\n%Last");
    ASSERT_EQ(v.size(), 4u);
    // Titles keep their first 31 characters.
    EXPECT_EQ(v[0].title, std::string(31, 'T'));
    for (const auto& e : v) EXPECT_EQ(e.offset, 0) << e.title;
}

TEST(HelpIndex, SixtyTopicsOfferOnlyTheFirstFiftyOne) {
    std::string text;
    for (int i = 0; i < 60; ++i) text += "%Topic " + std::to_string(i) + "\n" + std::to_string(i + 1) + "\n";
    auto v = help_parse_index(text);
    // The parser itself makes the cut, so Topics 51 to 59 are dropped without an error.
    ASSERT_EQ(v.size(), 51u);
    EXPECT_EQ(v[50].title, "Topic 50");
}

TEST(HelpIndex, MissingFile) {
    std::vector<help_topic_entry> v;
    EXPECT_FALSE(help_read_index("/nonexistent/help.ndx", v));
}

class HelpTopic : public ::testing::Test {
protected:
    std::vector<std::string> read(const std::string& dat, int32_t offset = 1) {
        // The file stays after the call, so a test can read the same text again directly.
        t_.write("help.dat", dat);
        return texts(help_read_topic(t_.file("help.dat"), offset));
    }
    rig::TempDir t_;
};

TEST_F(HelpTopic, EndsAtDotEndAndMarksHighlightedLines) {
    // Only a line that is exactly ".end" closes the topic; with a blank after it, it is ordinary
    // text. Empty lines are kept.
    EXPECT_EQ(read("_Title\nplain\n.end \n\nlast\n.end\nnext topic\n"),
              (std::vector<std::string>{"_Title", "plain", ".end ", "", "last"}));
    // The carriage return is removed before the line is compared with ".end".
    EXPECT_EQ(read("a\r\n.end\r\n"), (std::vector<std::string>{"a"}));
    // The end of the file closes a topic too.
    EXPECT_EQ(read("no end\nat all"), (std::vector<std::string>{"no end", "at all"}));
}

TEST_F(HelpTopic, LongLinesWrapAtFiftyTwo) {
    std::string sixty(60, 'x'), exact(52, 'y');
    // Sixty characters give pieces of 52 and 8, while a line of exactly 52 is not followed by an
    // empty piece.
    EXPECT_EQ(read(sixty + "\n" + exact + "\n.end\n"),
              (std::vector<std::string>{std::string(52, 'x'), std::string(8, 'x'), exact}));
    auto v = help_read_topic(t_.file("help.dat"), 1);
    // Two blanks, the 8 characters and 44 blanks make the window's 54 columns.
    EXPECT_EQ(help_text_line(v[1]), "  xxxxxxxx" + std::string(44, ' '));
    // The underscore counts towards the 52, so 51 characters follow it and 9 are left; the second
    // piece stays highlighted.
    EXPECT_EQ(read("_" + sixty + "\n"),
              (std::vector<std::string>{"_" + std::string(51, 'x'), "_" + std::string(9, 'x')}));
}

TEST_F(HelpTopic, KeepsAtMostOneHundredNinetyNineLines) {
    std::string dat;
    for (int i = 0; i < 300; ++i) dat += std::to_string(i) + "\n";
    auto v = read(dat);
    ASSERT_EQ(v.size(), 199u);
    EXPECT_EQ(v.back(), "198");
    // A single line that would wrap into 300 pieces: the limit counts pieces, not lines of the
    // file.
    EXPECT_EQ(read(std::string(300 * 52, 'z')).size(), 199u);
}

TEST_F(HelpTopic, OffsetsOutsideTheFileGiveNoLines) {
    // "abc" and its newline take bytes 1 to 4, so 5 is the start of "def".
    EXPECT_EQ(read("abc\ndef\n", 5), (std::vector<std::string>{"def"}));
    EXPECT_TRUE(read("abc\n", 500).empty());
    EXPECT_TRUE(read("abc\n", 0).empty());
    // A missing file gives the same empty result as a bad offset, not an error.
    EXPECT_TRUE(help_read_topic(t_.file("missing.dat"), 1).empty());
}

// The shipped files: the index is what the script makes from help.dat, every
// topic the program asks for is there, and every topic fits its window.
std::string slurp(const std::string& path) {
    // Binary mode keeps the bytes as they are for the comparison and for the offsets.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(HelpData, IndexIsGeneratedFromTheText) {
    rig::TempDir t;
    // Only help.dat is copied, so the help.ndx read below must come from the script, and the
    // source tree is not written to.
    t.write("help.dat", slurp(std::string(KX_SOURCE_DIR) + "/data/help.dat"));
    std::string cmd = "bash " + std::string(KX_SOURCE_DIR) + "/scripts/make-help-index.sh " + t.path();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(t.read("help.ndx"), slurp(std::string(KX_SOURCE_DIR) + "/data/help.ndx"))
        << "run scripts/make-help-index.sh after editing data/help.dat";
}

TEST(HelpData, EveryTopicIsPresentAndFits) {
    const std::string dir = std::string(KX_SOURCE_DIR) + "/data/";
    std::vector<help_topic_entry> index;
    ASSERT_TRUE(help_read_index(dir + "help.ndx", index));
    for (const char* want :
         {"ABC's of Korvex", "Line Settings", "Modem Setup", "Terminal Options", "VT100/102 Setup",
          "Macro Keys", "Color Setup", "Hardware Setup", "Network Numbers", "Account Information",
          "Phone List", "Dialer", "Line Buffer", "Host Mode Setup", "Text Editor", "Capture Text",
          "Send/Receive File", "Run Script", "Print File"}) {
        bool found = false;
        // Titles are compared exactly, as the search in the index does.
        for (const auto& e : index) found = found || e.title == want;
        EXPECT_TRUE(found) << want;
    }
    std::string dat = slurp(dir + "help.dat");
    for (const auto& e : index) {
        // Must stop the test here: with offset 0 the subtraction below would wrap to a huge
        // position and substr would throw.
        ASSERT_GE(e.offset, 1) << e.title;
        // The topic's own text, read line by line, without the reader's cut.
        std::istringstream in(dat.substr(static_cast<size_t>(e.offset - 1)));
        std::string line;
        int lines = 0;
        while (std::getline(in, line) && line != ".end") {
            ++lines;
            EXPECT_LE(line.size(), static_cast<size_t>(kHelpLineWidth)) << e.title << ": " << line;
            EXPECT_EQ(line.find('\t'), std::string::npos) << e.title << ": " << line;
        }
        EXPECT_GT(lines, 2) << e.title;
        // The reader drops further lines without an error, so a longer topic would lose its end
        // unnoticed.
        EXPECT_LE(lines, kHelpMaxLines) << e.title;
        // line still holds ".end" if the loop stopped there, and something else if the text ran
        // out first.
        EXPECT_EQ(line, ".end") << e.title;
    }
}

}  // namespace

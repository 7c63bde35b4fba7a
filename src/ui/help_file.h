// The two help files: help.ndx (topic titles with their positions in
// help.dat) and help.dat (the topic texts). Reading only; the windows that
// show them are in help.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline constexpr int kHelpMaxTopics = 51;   // the index table's size
inline constexpr int kHelpMaxLines = 199;   // lines of one topic kept
inline constexpr int kHelpLineWidth = 52;   // columns of a topic line
inline constexpr int kHelpTitleMax = 31;    // characters of a title kept

struct help_topic_entry {
    std::string title;
    int32_t offset = 0;  // 1 + byte position of the topic's first line in help.dat
};

// Index text: a line "%Title" starts a topic (title cut to kHelpTitleMax,
// a trailing CR dropped), the next line is its position as a decimal number;
// other lines are ignored; at most kHelpMaxTopics topics are taken.
std::vector<help_topic_entry> help_parse_index(const std::string& text);
// Reads and parses an index file; false when it cannot be opened.
bool help_read_index(const std::string& path, std::vector<help_topic_entry>& out);

struct HelpLine {
    std::string text;          // at most kHelpLineWidth characters, no "_" mark
    bool highlighted = false;  // the line began with "_"
};

// The lines of the topic at offset (1 = first byte): up to a line that is
// exactly ".end", the end of the file or kHelpMaxLines lines. A line longer
// than kHelpLineWidth continues on the next lines. Nothing for a file that
// cannot be opened or an offset outside it.
std::vector<HelpLine> help_read_topic(const std::string& path, int32_t offset);
// The same from an open file (left open).
std::vector<HelpLine> help_read_topic_from(FILE* f, int32_t offset);

// The 54-column list line of a topic line: two blanks and the text padded.
std::string help_text_line(const HelpLine& line);
// The 34-column line of the index: two blanks and the title padded to 32.
std::string help_index_line(const std::string& title);

/*
 * Parses the topic index and cuts topic texts into lines that fit the text window. An index entry
 * pairs a title with a position counted from 1, which the topic reader turns into a seek.
 * Positions that are missing or out of range become 0, and the reader gives no lines for those.
 * Two formatting functions pad titles and lines to the fixed widths of the list windows. Nothing
 * is kept between calls.
 */
#include "ui/help_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

struct FileCloser {
    // unique_ptr calls this only for a non-null pointer, so a failed fopen never reaches fclose.
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

int32_t parse_offset(const std::string& line) {
    // strtoll sets errno on overflow but does not clear it, so an old ERANGE would be taken for
    // this line's. Text without digits gives 0 as well.
    errno = 0;
    long long v = std::strtoll(line.c_str(), nullptr, 10);
    if (errno == ERANGE || v < 0 || v > INT32_MAX) return 0;
    return static_cast<int32_t>(v);
}

}  // namespace

std::vector<help_topic_entry> help_parse_index(const std::string& text) {
    std::vector<help_topic_entry> out;
    size_t pos = 0;
    auto next_line = [&](std::string& line) {
        if (pos >= text.size()) return false;
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        line = text.substr(pos, nl - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        pos = nl + 1;
        return true;
    };
    std::string line;
    while (out.size() < static_cast<size_t>(kHelpMaxTopics) && next_line(line)) {
        if (line.empty() || line[0] != '%') continue;
        help_topic_entry e;
        e.title = line.substr(1, kHelpTitleMax);
        // The line after a title is used up as its position whatever it holds. "120" means byte
        // 119 of help.dat; a title on the last line keeps offset 0.
        if (next_line(line)) e.offset = parse_offset(line);
        out.push_back(std::move(e));
    }
    return out;
}

bool help_read_index(const std::string& path, std::vector<help_topic_entry>& out) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) return false;
    std::string text;
    char buf[4096];
    size_t n;
    // The index of 51 topics is a few kilobytes; a larger file is read only
    // as far as its first topics can reach.
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0 && text.size() < (1u << 20))
        text.append(buf, n);
    out = help_parse_index(text);
    return true;
}

std::vector<HelpLine> help_read_topic(const std::string& path, int32_t offset) {
    if (offset < 1) return {};
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) return {};
    return help_read_topic_from(f.get(), offset);
}

std::vector<HelpLine> help_read_topic_from(FILE* file, int32_t offset) {
    std::vector<HelpLine> out;
    if (offset < 1 || std::fseek(file, offset - 1, SEEK_SET) != 0) return out;
    std::string piece;
    bool first_piece = true, highlighted = false, line_started = false;
    auto emit = [&] {
        HelpLine l;
        l.highlighted = highlighted;
        // The "_" counts towards the 52 columns, so the first piece of a long marked line shows 51
        // characters. Continuations carry no mark to drop.
        l.text = first_piece && highlighted ? piece.substr(1) : piece;
        out.push_back(std::move(l));
        piece.clear();
        first_piece = false;
    };
    while (out.size() < static_cast<size_t>(kHelpMaxLines)) {
        int c = std::getc(file);
        if (c == '\r') {
            // CR LF is one line end; a CR before another character stays in the text and that
            // character is pushed back.
            int d = std::getc(file);
            if (d == '\n')
                c = '\n';
            else if (d != EOF)
                std::ungetc(d, file);
        }
        if (c == EOF || c == '\n') {
            if (c == EOF && !line_started) break;
            // Only a whole line ends the topic: a ".end" left over from a cut long line is
            // ordinary text.
            if (first_piece && piece == ".end") break;
            emit();
            // line_started is still true here, so going on would add blank lines up to
            // kHelpMaxLines.
            if (c == EOF) break;
            first_piece = true;
            highlighted = line_started = false;
            continue;
        }
        if (!line_started) {
            line_started = true;
            highlighted = c == '_';
        }
        // Cuts only when a 53rd character arrives: 52 characters stay one line with no empty one
        // after it, and 60 become 52 and 8.
        if (piece.size() == static_cast<size_t>(kHelpLineWidth)) emit();
        piece.push_back(static_cast<char>(c));
    }
    return out;
}

std::string help_text_line(const HelpLine& line) {
    // The cut keeps t.size() within the width; a longer text would make the unsigned subtraction
    // below wrap.
    std::string t = line.text.substr(0, kHelpLineWidth);
    return "  " + t + std::string(static_cast<size_t>(kHelpLineWidth) - t.size(), ' ');
}

std::string help_index_line(const std::string& title) {
    std::string t = title.substr(0, 32);
    return "  " + t + std::string(32 - t.size(), ' ');
}

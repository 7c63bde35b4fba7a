#include "platform/term_writer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/cp437.h"
#include "platform/sgr_merge.h"

namespace platform {
namespace {

constexpr uint8_t kBlankAttr = 0x07;  // the attribute of a cleared cell
// Fewer blanks than this at the end of a row are written, not erased.
constexpr int kMinErase = 4;
// How long a terminal that is not reading may hold up a frame.
constexpr int kFullWaitMs = 1000;

}  // namespace

TermWriter::TermWriter() : TermWriter(TermCaps{}, true) {}

TermWriter::TermWriter(TermCaps caps, bool utf8)
    : caps_(std::move(caps)),
      cup_cache_(static_cast<size_t>(kMaxRows) * kCols),
      csr_cache_(static_cast<size_t>(kMaxRows) * kMaxRows) {
    for (int ch = 0; ch < 256; ++ch) {
        Glyph& g = glyphs_[static_cast<size_t>(ch)];
        const auto code = static_cast<uint8_t>(ch);
        if (utf8) {
            g.len = static_cast<uint8_t>(cp437_to_utf8(code, g.bytes));
        } else {
            g.bytes[0] = cp437_to_ascii(code);
            g.len = 1;
        }
    }
    out_.reserve(1 << 16);
    set_size(rows_, cols_);
}

void TermWriter::set_size(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    csr_all_ = caps_.param ? caps_.param(caps_.csr, 0, rows_ - 1) : std::string();
    // A terminal that wraps at once would scroll when its last cell is
    // written: that cell goes in by inserting a character before it, or
    // not at all when the terminal cannot insert.
    const bool wraps_at_once = caps_.am && !caps_.xenl;
    const bool can_insert = (!caps_.smir.empty() && !caps_.rmir.empty()) || !caps_.ich1.empty() ||
                            (!caps_.ich.empty() && caps_.param);
    trick_last_ = wraps_at_once && can_insert && cols_ >= 2;
    skip_last_ = wraps_at_once && !trick_last_;
}

void TermWriter::set_styles(const std::array<Pen, 256>& pens) {
    pens_ = pens;
    for (int a = 0; a < 256; ++a) {
        const Pen& p = pens_[static_cast<size_t>(a)];
        std::string& s = full_[static_cast<size_t>(a)];
        s = caps_.sgr0;
        if (p.flags & Pen::kBold) s += caps_.bold;
        if (p.flags & Pen::kBlink) s += caps_.blink;
        if (p.flags & Pen::kReverse) s += caps_.rev;
        if (p.flags & Pen::kUnderline) s += caps_.smul;
        if (p.fg >= 0) s += caps_.setaf[static_cast<size_t>(p.fg & 15)];
        if (p.bg >= 0) s += caps_.setab[static_cast<size_t>(p.bg & 7)];
        merge_sgr_tail(s, 0);
    }
    shown_.forget();
    pen_attr_ = -1;
}

void TermWriter::forget() {
    shown_.forget();
    pen_attr_ = -1;
    cur_r_ = cur_c_ = -1;
    visible_ = -1;
    cursor_style_ = -1;
}

// Only what differs from the style that is on: attributes added and
// colours changed; an attribute turned off takes sgr0 and the whole style.
void TermWriter::pen_to(uint8_t attr) {
    if (attr == pen_attr_) return;
    const Pen& to = pens_[attr];
    if (pen_attr_ >= 0) {
        const Pen& from = pens_[static_cast<size_t>(pen_attr_)];
        const bool only_added = (from.flags & ~to.flags) == 0 && !(to.fg < 0 && from.fg >= 0) &&
                                !(to.bg < 0 && from.bg >= 0);
        if (only_added) {
            const size_t at = out_.size();
            const uint8_t added = to.flags & ~from.flags;
            if (added & Pen::kBold) out_ += caps_.bold;
            if (added & Pen::kBlink) out_ += caps_.blink;
            if (added & Pen::kReverse) out_ += caps_.rev;
            if (added & Pen::kUnderline) out_ += caps_.smul;
            if (to.fg != from.fg) out_ += caps_.setaf[static_cast<size_t>(to.fg & 15)];
            if (to.bg != from.bg) out_ += caps_.setab[static_cast<size_t>(to.bg & 7)];
            merge_sgr_tail(out_, at);
            pen_attr_ = attr;
            return;
        }
    }
    out_ += full_[attr];
    pen_attr_ = attr;
}

const std::string& TermWriter::cup_at(int r, int c) {
    if (r < kMaxRows && c < kCols) {
        std::string& s = cup_cache_[static_cast<size_t>(r * kCols + c)];
        if (s.empty() && caps_.param) s = caps_.param(caps_.cup, r, c);
        return s;
    }
    far_cup_ = caps_.param ? caps_.param(caps_.cup, r, c) : std::string();
    return far_cup_;
}

// The shortest of: cup, carriage return on the same row, carriage return
// and cursor down to the start of the next row, home.
void TermWriter::move_to(int r, int c) {
    if (r == cur_r_ && c == cur_c_) return;
    if (!caps_.msgr && pen_attr_ >= 0 && pens_[static_cast<size_t>(pen_attr_)].flags != 0) {
        out_ += caps_.sgr0;
        pen_attr_ = -1;
    }
    const std::string& cup = cup_at(r, c);
    size_t best = cup.size();
    enum { kCup, kCr, kCrDown, kHome } how = kCup;
    if (c == 0 && cur_r_ >= 0 && !caps_.cr.empty()) {
        if (r == cur_r_ && caps_.cr.size() < best) {
            how = kCr;
            best = caps_.cr.size();
        } else if (r == cur_r_ + 1 && r < rows_ && !caps_.cud1.empty() &&
                   caps_.cr.size() + caps_.cud1.size() < best) {
            how = kCrDown;
            best = caps_.cr.size() + caps_.cud1.size();
        }
    }
    if (r == 0 && c == 0 && !caps_.home.empty() && caps_.home.size() < best) how = kHome;
    switch (how) {
        case kCup: out_ += cup; break;
        case kCr: out_ += caps_.cr; break;
        case kCrDown: out_ += caps_.cr; out_ += caps_.cud1; break;
        case kHome: out_ += caps_.home; break;
    }
    cur_r_ = r;
    cur_c_ = c;
}

void TermWriter::put_cell(int c, const Cell& cell) {
    pen_to(cell.attr);
    const Glyph& g = glyphs_[cell.ch];
    out_.append(g.bytes, g.len);
    cur_c_ = c + 1;
    if (cur_c_ >= cols_) cur_r_ = cur_c_ = -1;  // wrapped, or waiting to wrap
}

// The terminal's last cell on a terminal that wraps at once: the last
// character goes into the cell before it, and the character of that cell is
// inserted in front of it, which pushes it into place.
void TermWriter::put_last_cell(int r, const Cell& before, const Cell& end) {
    const int last = cols_ - 1;
    move_to(r, last - 1);
    put_cell(last - 1, end);
    move_to(r, last - 1);
    if (!caps_.smir.empty() && !caps_.rmir.empty()) {
        out_ += caps_.smir;
        put_cell(last - 1, before);
        out_ += caps_.rmir;
    } else {
        out_ += caps_.ich1.empty() ? caps_.param(caps_.ich, 1, 0) : caps_.ich1;
        put_cell(last - 1, before);
    }
    cur_r_ = cur_c_ = -1;
}

// Blanks of one style up to the end of the row go as an erase (el) where
// the terminal fills in the style's colours (or the style has none) and the
// row ends where the terminal's does; an erased cell shows neither reverse
// video nor underline. Returns how many cells of from..to-1 that covers.
int TermWriter::trailing_blanks(const std::array<Cell, kCols>& row, int from, int to) const {
    if (to != cols_ || cols_ != kCols || caps_.el.empty()) return 0;
    const uint8_t attr = row[static_cast<size_t>(to - 1)].attr;
    const Pen& p = pens_[attr];
    if ((p.flags & (Pen::kReverse | Pen::kUnderline)) != 0 || (!caps_.bce && (p.fg >= 0 || p.bg >= 0))) return 0;
    int b = to;
    while (b > from) {
        const Cell& c = row[static_cast<size_t>(b - 1)];
        if (c.attr != attr || (c.ch != ' ' && c.ch != 0)) break;
        --b;
    }
    return to - b >= kMinErase ? to - b : 0;
}

// The run of cells from c (before end) that the terminal shows already,
// when moving the cursor over it takes fewer bytes than writing it again
// (its glyphs, and a style change wherever its style changes); 0 if not.
int TermWriter::skippable_run(const Screen& s, int r, int c, int end) {
    if (!shown_.same(s, r, c)) return 0;
    const auto& row = s.cells[static_cast<size_t>(r)];
    int k = 0, bytes = 0, pen = pen_attr_;
    constexpr int kStyleBytes = 5;  // "\033[91m" and the like
    while (c + k < end && shown_.same(s, r, c + k)) {
        const Cell& cell = row[static_cast<size_t>(c + k)];
        if (cell.attr != pen) bytes += kStyleBytes;
        pen = cell.attr;
        bytes += glyphs_[cell.ch].len;
        ++k;
    }
    // Only a run between cells to write: the span ends with a changed cell.
    if (c + k >= end) return 0;
    return static_cast<size_t>(bytes) > cup_at(r, c + k).size() ? k : 0;
}

void TermWriter::draw_row(const Screen& s, int r) {
    int from = 0, to = kCols;
    shown_.changed_span(s, r, from, to);
    to = std::min(to, cols_);
    if (from >= to) return;
    const auto& row = s.cells[static_cast<size_t>(r)];
    const int blanks = trailing_blanks(row, from, to);
    const int text_end = to - blanks;
    const bool last_cell = r == rows_ - 1 && text_end == cols_ && (trick_last_ || skip_last_);
    const int end = last_cell ? (trick_last_ ? std::min(text_end, cols_ - 2) : cols_ - 1) : text_end;
    if (from < end) {
        move_to(r, from);
        for (int c = from; c < end; ++c) {
            // Cells the terminal shows already are passed over with a cursor
            // move where that is shorter than writing them again.
            if (const int k = skippable_run(s, r, c, end); k > 0) {
                cur_r_ = r;
                cur_c_ = c;
                move_to(r, c + k);
                c += k - 1;
                continue;
            }
            const Cell& cell = row[static_cast<size_t>(c)];
            if (cell.attr != pen_attr_) pen_to(cell.attr);
            const Glyph& g = glyphs_[cell.ch];
            out_.append(g.bytes, g.len);
        }
        cur_r_ = r;
        cur_c_ = end;
        if (cur_c_ >= cols_) cur_r_ = cur_c_ = -1;  // wrapped, or waiting to wrap
    }
    if (last_cell && trick_last_) put_last_cell(r, row[static_cast<size_t>(cols_ - 2)], row[static_cast<size_t>(cols_ - 1)]);
    if (blanks > 0) {
        move_to(r, text_end);
        pen_to(row[static_cast<size_t>(to - 1)].attr);
        out_ += caps_.el;
    }
}

const std::string& TermWriter::csr_of(int top, int bot) {
    std::string& s = csr_cache_[static_cast<size_t>(top * kMaxRows + bot)];
    if (s.empty()) s = caps_.param(caps_.csr, top, bot);
    return s;
}

// indn or rin for k rows (k < kMaxRows).
const std::string& TermWriter::scroll_by(bool up, int k) {
    std::string& s = (up ? indn_cache_ : rin_cache_)[static_cast<size_t>(k)];
    if (s.empty()) s = caps_.param(up ? caps_.indn : caps_.rin, k, 0);
    return s;
}

// Scrolled in, the columns right of ours on a wider terminal would not
// be blank cells where the terminal cannot fill in the blank's colours.
bool TermWriter::can_scroll(const RowScroll& sc) const {
    if (caps_.csr.empty() || !caps_.param || sc.bot >= rows_) return false;
    if (cols_ > kCols && paint_blanks()) return false;
    return sc.shift > 0 ? !caps_.ind.empty() || !caps_.indn.empty() : !caps_.ri.empty() || !caps_.rin.empty();
}

// csr to the region, ind (or indn) at its bottom to move it up, ri (or
// rin) at its top to move it down, and the region back to the whole terminal.
// The lines brought in take the style that is on (bce): on a terminal
// wider than ours the columns right of ours must stay blank cells.
void TermWriter::scroll_region(const RowScroll& sc) {
    if (cols_ > kCols) pen_to(kBlankAttr);
    out_ += csr_of(sc.top, sc.bot);
    cur_r_ = cur_c_ = -1;  // csr homes the cursor on most terminals
    const int k = std::abs(sc.shift);
    const bool up = sc.shift > 0;
    const std::string& one = up ? caps_.ind : caps_.ri;
    const std::string& many = up ? caps_.indn : caps_.rin;
    move_to(up ? sc.bot : sc.top, 0);
    if (!many.empty() && (k > 1 || one.empty())) {
        out_ += scroll_by(up, k);
    } else {
        for (int i = 0; i < k; ++i) out_ += one;
    }
    out_ += csr_all_;
    cur_r_ = cur_c_ = -1;
}

void TermWriter::draw(const Screen& s) {
    if (lost_) {
        lost_ = false;
        wipe(s.rows, kCols);
    }
    const bool hidden = s.cursor_hidden();
    if (hidden && visible_ != 0) hide_cursor();
    const int rows = std::min(s.rows, rows_);
    std::array<bool, kMaxRows> changed{};
    int first = -1, last = -1;
    for (int r = 0; r < rows; ++r) {
        if (!shown_.differs(s, r)) continue;
        changed[static_cast<size_t>(r)] = true;
        if (first < 0) first = r;
        last = r;
    }
    if (first >= 0 && last - first >= 2) {
        RowScroll sc = shown_.find_scroll(s, first, last);
        if (sc.shift != 0 && can_scroll(sc)) {
            scroll_region(sc);
            shown_.apply(sc);
            for (int r = sc.top; r <= sc.bot; ++r) changed[static_cast<size_t>(r)] = shown_.differs(s, r);
        }
    }
    for (int r = first; first >= 0 && r <= last; ++r) {
        if (!changed[static_cast<size_t>(r)]) continue;
        draw_row(s, r);
        shown_.take(s, r);
    }
    // A terminal that cannot hide its cursor shows it where ours is.
    const bool place = !hidden || caps_.civis.empty();
    if (place && s.cursor_row >= 0 && s.cursor_row < rows_ && s.cursor_col >= 0 && s.cursor_col < cols_) {
        move_to(s.cursor_row, s.cursor_col);
        if (!hidden && visible_ != 1) {
            out_ += caps_.cnorm;
            visible_ = 1;
        }
    }
}

bool TermWriter::paint_blanks() const {
    const Pen& blank = pens_[kBlankAttr];
    return !caps_.bce && (blank.fg >= 0 || blank.bg >= 0);
}

// Blank cells written one by one, rows r0..r1-1, columns c0..c1-1.
void TermWriter::paint(int r0, int r1, int c0, int c1) {
    const Cell blank{' ', kBlankAttr};
    r1 = std::min(r1, rows_);
    c1 = std::min(c1, cols_);
    for (int r = r0; r < r1 && c0 < c1; ++r) {
        const bool last_row = r == rows_ - 1 && c1 == cols_;
        int end = c1;
        if (last_row && (trick_last_ || skip_last_)) end = trick_last_ ? std::max(c0, cols_ - 2) : cols_ - 1;
        if (c0 < end) {
            move_to(r, c0);
            pen_to(kBlankAttr);
            out_.append(static_cast<size_t>(end - c0), ' ');
            cur_c_ = end;
            if (cur_c_ >= cols_) cur_r_ = cur_c_ = -1;
        }
        if (last_row && trick_last_) put_last_cell(r, blank, blank);
    }
}

// The scrolling region too: whoever drew meanwhile may have left one set.
// A terminal without bce clears to its own default colours: where the
// blank cell has colours of its own, the cells the caller does not draw
// itself are painted.
void TermWriter::wipe(int keep_rows, int keep_cols) {
    out_ += csr_all_;
    pen_to(kBlankAttr);
    out_ += caps_.clear;
    shown_.forget();
    cur_r_ = cur_c_ = -1;
    if (!paint_blanks()) return;
    paint(0, keep_rows, keep_cols, cols_);
    paint(keep_rows, rows_, 0, cols_);
}

void TermWriter::clear_from(int row) {
    if (row >= rows_) return;
    move_to(row, 0);
    pen_to(kBlankAttr);
    out_ += caps_.ed;
    for (int r = row; r < kMaxRows; ++r) shown_.forget(r);
    if (paint_blanks()) paint(row, rows_, 0, cols_);
}

void TermWriter::text_at(int row, int col, std::string_view ascii, uint8_t attr) {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return;
    move_to(row, col);
    pen_to(attr);
    for (char ch : ascii) {
        if (col >= cols_ || (is_last_cell(row, col) && (trick_last_ || skip_last_))) break;
        out_ += ch;
        ++col;
    }
    cur_r_ = cur_c_ = -1;
}

void TermWriter::hide_cursor() {
    out_ += caps_.civis;
    visible_ = 0;
}

void TermWriter::set_cursor_style(int style) {
    if (style == cursor_style_) return;
    char seq[16];
    std::snprintf(seq, sizeof seq, "\033[%d q", style);
    out_ += seq;
    cursor_style_ = style;
}

// All of the frame in one write; a terminal that takes it in parts (or a
// descriptor left non-blocking) gets the rest once it has room. A frame
// the terminal would not take is not trusted: the next one draws it all.
void TermWriter::flush(int fd) {
    const char* p = out_.data();
    size_t left = out_.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd pfd{fd, POLLOUT, 0};
            if (poll(&pfd, 1, kFullWaitMs) > 0) continue;
        }
        if (n <= 0) {
            forget();
            lost_ = true;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    out_.clear();
}

}  // namespace platform

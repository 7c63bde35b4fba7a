/*
 * Keeps a copy of the cells last shown in each row, with a hash and a flag telling whether that
 * copy is known, and compares it with a new screen. differs and changed_span tell what to redraw,
 * take records a row once it is drawn, and find_scroll looks for rows that only moved. apply must
 * run only for a scroll the terminal was really sent, since later comparisons rest on the copy.
 */
#include "platform/shown_rows.h"

#include <cstring>

namespace platform {
namespace {

uint64_t row_hash(const std::array<Cell, kCols>& row) {
    // Four two-byte cells are read as one 64-bit word, so a row must have no padding and no cells
    // left over.
    static_assert(sizeof row == 2 * kCols && kCols % 4 == 0);
    uint64_t h = 0x9E3779B97F4A7C15u;
    for (int c = 0; c < kCols; c += 4) {
        uint64_t w;
        std::memcpy(&w, &row[static_cast<size_t>(c)], sizeof w);
        h = (h ^ w) * 0xFF51AFD7ED558CCDu;
        h ^= h >> 29;
    }
    return h;
}

}  // namespace

bool ShownRows::differs(const Screen& s, int r) const {
    return !ok_[r] || std::memcmp(s.cells[r].data(), cells_[r].data(), sizeof cells_[r]) != 0;
}

void ShownRows::changed_span(const Screen& s, int r, int& from, int& to) const {
    from = 0;
    to = kCols;
    if (!ok_[r]) return;
    while (from < kCols && s.cells[r][from] == cells_[r][from]) ++from;
    while (to > from && s.cells[r][to - 1] == cells_[r][to - 1]) --to;
}

void ShownRows::take(const Screen& s, int r) {
    cells_[r] = s.cells[r];
    hash_[r] = row_hash(s.cells[r]);
    ok_[r] = true;
}

RowScroll ShownRows::find_scroll(const Screen& s, int first, int last) const {
    std::array<uint64_t, kMaxRows> now{};
    for (int r = first; r <= last; ++r) now[r] = row_hash(s.cells[r]);
    // Different hashes settle it cheaply; equal ones still need the full compare, as two rows can
    // collide.
    auto same = [&](int r, int old) { return ok_[old] && now[r] == hash_[old] && s.cells[r] == cells_[old]; };
    // stay[r]: rows first..r-1 that match without a scroll; a scroll loses
    // those within its region, and must keep at least two rows more.
    std::array<int, kMaxRows + 1> stay{};
    for (int r = first; r <= last; ++r) stay[r + 1] = stay[r] + (same(r, r) ? 1 : 0);
    RowScroll best;
    int best_gain = 1;
    const int span = last - first + 1;
    // A shift by k keeps at most span - k rows, so the search ends once that cannot win: with span
    // 10 and a gain of 6, k = 4 stops it.
    for (int k = 1; k < span && span - k > best_gain; ++k) {
        for (int dir : {1, -1}) {
            // Runs of rows r that show what row r + dir * k showed.
            int run = 0;
            for (int r = dir > 0 ? first : first + k; r <= (dir > 0 ? last - k : last); ++r) {
                run = same(r, r + dir * k) ? run + 1 : 0;
                if (run == 0) continue;
                // The region spans the matched rows and their old places: rows 3..7 that show old
                // rows 5..9 (k = 2) give top 3, bot 9.
                const int top = dir > 0 ? r - run + 1 : r - run + 1 - k;
                const int bot = dir > 0 ? r + k : r;
                const int gain = run - (stay[bot + 1] - stay[top]);
                if (gain > best_gain) {
                    best_gain = gain;
                    best = {dir * k, top, bot};
                }
            }
        }
    }
    return best;
}

void ShownRows::apply(const RowScroll& sc) {
    if (sc.shift > 0) {
        const int k = sc.shift;
        for (int r = sc.top; r <= sc.bot - k; ++r) {
            cells_[r] = cells_[r + k];
            hash_[r] = hash_[r + k];
            ok_[r] = ok_[r + k];
        }
        for (int r = sc.bot - k + 1; r <= sc.bot; ++r) ok_[r] = false;
    } else if (sc.shift < 0) {
        const int k = -sc.shift;
        // Bottom up, so that no row is overwritten before it has been copied down.
        for (int r = sc.bot; r >= sc.top + k; --r) {
            cells_[r] = cells_[r - k];
            hash_[r] = hash_[r - k];
            ok_[r] = ok_[r - k];
        }
        for (int r = sc.top; r < sc.top + k; ++r) ok_[r] = false;
    }
}

}  // namespace platform

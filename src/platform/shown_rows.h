// What a console back end last handed to the terminal, row by row: which
// rows differ from the screen now, and whether they moved as a scrolled
// region.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/screen.h"

namespace platform {

// A region top..bot whose rows moved up by `shift` rows (down when < 0).
struct RowScroll {
    int shift = 0;
    int top = 0;
    int bot = 0;
};

class ShownRows {
public:
    // Nothing shown can be trusted (after an erase, a resize, new styles).
    void forget() { ok_.fill(false); }
    void forget(int r) { ok_[static_cast<size_t>(r)] = false; }
    // Row r of the screen differs from what was shown there.
    bool differs(const Screen& s, int r) const;
    // The shown cells of row r that differ: from..to-1 (all of the row when
    // it was never shown; from == to when none).
    void changed_span(const Screen& s, int r, int& from, int& to) const;
    // Cell c of row r is shown as the screen has it now.
    bool same(const Screen& s, int r, int c) const {
        return ok_[static_cast<size_t>(r)] && s.cells[static_cast<size_t>(r)][static_cast<size_t>(c)] ==
                                                   cells_[static_cast<size_t>(r)][static_cast<size_t>(c)];
    }
    // Row r of the screen is now shown.
    void take(const Screen& s, int r);
    // The scroll within rows first..last that leaves the most rows as
    // shown, if it keeps at least two rows more than no scroll does.
    RowScroll find_scroll(const Screen& s, int first, int last) const;
    // The terminal scrolled: the copy moves with it, the rows it brought
    // in are unknown.
    void apply(const RowScroll& sc);

private:
    std::array<std::array<Cell, kCols>, kMaxRows> cells_{};
    std::array<uint64_t, kMaxRows> hash_{};
    std::array<bool, kMaxRows> ok_{};
};

}  // namespace platform

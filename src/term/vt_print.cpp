// The VT102 printer: printer controller and auto print output, print
// screen and print line, and the end of a print job.
#include "term/vt.h"

namespace {

constexpr int kLastCol = 79;

}  // namespace

// Returns false once the printer status carries kPrnFailed, so that callers can stop. A failure
// also switches both printer modes off; the check for an open job has to come first, while the
// flags still tell whether a mode was on.
bool VtInterp::print(uint8_t b) {
    uint8_t status = io_.print ? io_.print(printer_port_, b) : platform::kPrinterIoError;
    if (status & kPrnFailed) {
        if (print_ctrl_ || auto_print_) end_job();
        print_ctrl_ = false;
        auto_print_ = false;
        return false;
    }
    return true;
}

void VtInterp::end_job() {
    if (io_.print_done) io_.print_done(printer_port_);
}

// Both row bounds are inclusive. Each row goes out as 80 characters, trailing blanks included,
// then CR and LF.
void VtInterp::print_rows(int first, int last) {
    for (int row = first; row <= last; ++row) {
        for (int col = 0; col <= kLastCol; ++col)
            if (!print(screen_.char_at(row, col))) return end_job();
        if (!print(13) || !print(10)) return end_job();
    }
    if (print_ff_) print(12);
    end_job();
}

void VtInterp::print_screen(bool whole_area) {
    // Either the caller or print_extent_ can widen the printout from region() to area().
    const RowSpan rows = whole_area || print_extent_ ? screen_.area() : screen_.region();
    print_rows(rows.first, rows.last);
}

void VtInterp::printer_control(int what, bool priv) {
    switch (what) {
        case 5: (priv ? auto_print_ : print_ctrl_) = true; break;   // MC
        case 4:
            (priv ? auto_print_ : print_ctrl_) = false;
            // The two modes share one job: with auto print still on, switching the printer
            // controller off keeps it open.
            if (!print_ctrl_ && !auto_print_) end_job();
            break;
        case 0:
            if (!priv) print_screen(false);
            break;
        case 1:
            if (priv) {
                const int row = screen_.cursor().row;
                for (int col = 0; col <= kLastCol; ++col)
                    if (!print(screen_.char_at(row, col))) return;
                if (print(13)) print(10);
                end_job();
            }
            break;
        default: break;
    }
}


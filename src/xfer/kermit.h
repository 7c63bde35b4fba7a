// The Kermit and SuperKermit engine: what the transfer front end calls and
// the status interface it gives the engine.
#pragma once

#include <string>
#include <vector>

#include "xfer/kermit_proto.h"
#include "xfer/xfer_env.h"
#include "xfer/xfer_values.h"

// The Kermit status window: the values of rows 1 to 7 at column 22 and the
// two cancel buttons (" Cancel File " and " Cancel ").
struct KermitStatus : XferStatus {
    enum Cancel { kNone = 0, kCancelFile = 1, kCancelAll = 2 };
    // Writes text at column 22 of a status window row (XferRow). The
    // default maps the rows to the plain XferStatus fields.
    virtual void kermit_field(int row, const char* text);
    // Reads the buttons: Enter or Alt-F on " Cancel File " gives
    // kCancelFile, Alt-C or Esc kCancelAll. The default maps any cancel
    // request of the plain status to kCancelAll.
    virtual int kermit_cancel() { return cancel_requested() ? kCancelAll : kNone; }
    // The completion alert (two are sounded when the engine ends).
    virtual void alert() {}
};

// What a transaction did, for callers that want more than the result code.
struct KermitOutcome {
    int files_done = 0;        // files sent or received completely
    int files_discarded = 0;   // ended by a cancel
    bool error = false;        // ended with an error packet (sent or received)
    std::string error_text;    // the text of that packet
    bool error_ours = false;   // we sent it (else the other side did)
    std::string kept_name;     // a partly received file the error left in place
    long long kept_bytes = 0;  // the bytes it holds
    long long line_bytes_out = 0, line_bytes_in = 0;
    long long file_bytes = 0;  // file bytes sent or received, all files (as of the last file begun)
};

// How kermit_run ended.
enum class KermitResult : int8_t {
    Ended,      // the protocol ran to its end (the outcome says how it went)
    BadParity,  // the line's parity is not N, E or O: nothing was sent
    Cancelled,  // the user pressed " Cancel " or Esc
};

// Runs one transaction over a file store: a receive (files arrive under
// their plain names, which the store takes relative to its current
// directory) or a send (names: one name, which may hold "*" and "?", or an
// explicit list).
KermitResult kermit_run(XferLine& line, KermitStatus& status, XferFiles& files,
                        kermit::KermitParams& params, XferDirection direction, char parity,
                        const std::vector<std::string>& names, KermitOutcome* outcome = nullptr);
// The same over the program's files (the real file system).
KermitResult kermit_run(XferLine& line, KermitStatus& status, kermit::KermitParams& params,
                        XferDirection direction, char parity, const std::vector<std::string>& names,
                        KermitOutcome* outcome = nullptr);

// The " Done " box's account of a transaction that ended short (reason
// None when it did not): the partial file kept, and why.
XferEnd kermit_end(const KermitOutcome& out, XferDirection direction);

// The protocol variables the program keeps between transfers.
kermit::KermitParams& kermit_params();

// Expands a send name with wild cards into at most 500 regular files of the
// store, in sorted order; false when nothing matches or too many do.
bool kermit_expand(XferFiles& files, const std::string& pattern, std::vector<std::string>& out);

// Stamps a file's modification time from an attribute date text.
bool kermit_stamp_date(XferFiles& files, const std::string& path, const std::string& date_text);

// The program context. Everything the program keeps between calls lives in
// one object that start-up builds and each test builds afresh, so no state
// survives from one run or test to the next. Each layer adds its own part on
// top of the one below (settings on platform, serial on settings, ...), and
// the program's context is the top of that chain.
//
// The pointer to the current context is one of the process's two mutable
// globals; the other is the signal handlers' terminal-restore state
// (platform/signals.cpp), which a handler must reach without a context.
// Free-function entry points reach their object through the pointer; code
// that can be given its object as a parameter is given it instead.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/idle.h"
#include "platform/printer.h"
#include "platform/screen.h"

namespace platform {

class Context {
public:
    Context();
    virtual ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    Screen screen;
    std::unique_ptr<Console> console;
    ClockState clock;
    IdleState idle;
    PrinterState printers;
    std::string installed_data_dir;  // "" = the build's or install prefix's
    std::vector<std::string> signal_end_notes;  // said when a held signal ends the process
};

namespace detail {
// The one pointer; set only through set_context.
extern Context* current_context;
}  // namespace detail

// The current context; start-up (or a test) sets it before anything runs.
// Inline: the receive path reaches its state through it for every byte.
inline Context& context() { return *detail::current_context; }
// Makes c current (null clears); returns the one it replaces.
Context* set_context(Context* c);

// Makes a context current for the lifetime of this object, then puts the
// previous one back.
template <class C>
class ScopedContext {
public:
    ScopedContext() : ctx_(std::make_unique<C>()), prev_(set_context(ctx_.get())) {}
    // The context is torn down while it is still current: what it closes
    // (lines, files, windows) may reach it through the entry points.
    ~ScopedContext() {
        ctx_.reset();
        set_context(prev_);
    }
    ScopedContext(const ScopedContext&) = delete;
    ScopedContext& operator=(const ScopedContext&) = delete;
    C& operator*() { return *ctx_; }
    C* operator->() { return ctx_.get(); }

private:
    std::unique_ptr<C> ctx_;
    Context* prev_;
};

}  // namespace platform

#include "platform/context.h"

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

Context* g_current = nullptr;

}  // namespace

Context::Context() : console(make_headless_console()) {}
Context::~Context() = default;

Context& context() {
    if (!g_current) {
        std::fputs("korvex: no program context\n", stderr);
        std::abort();
    }
    return *g_current;
}

Context* set_context(Context* c) {
    Context* prev = g_current;
    g_current = c;
    return prev;
}

}  // namespace platform

/*
 * Gives each context a headless console at construction and swaps the current pointer without
 * taking ownership of the object.
 */
#include "platform/context.h"

namespace platform {
namespace detail {

Context* current_context = nullptr;

}  // namespace detail

Context::Context() : console(make_headless_console()) {}
Context::~Context() = default;

Context* set_context(Context* c) {
    Context* prev = detail::current_context;
    detail::current_context = c;
    return prev;
}

}  // namespace platform

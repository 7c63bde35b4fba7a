/*
 * Finds a character's column count by switching the calling thread to a cached UTF-8 locale around
 * one wcwidth call.
 */
#include "term/char_width.h"

#include <clocale>
#include <cwchar>
#include <locale.h>

namespace {

locale_t utf8_locale() {
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        if (l == static_cast<locale_t>(0)) l = newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(0));
        return l;
    }();
    return loc;
}

}  // namespace

int char_width(char32_t c) {
    if (c < 0x300) return 1;  // ASCII and Latin-1: no wide or combining characters there
    const locale_t loc = utf8_locale();
    if (loc == static_cast<locale_t>(0)) return 1;
    // wcwidth follows the thread's current locale, so the one in force before is kept and put back
    // straight after the call.
    const locale_t before = uselocale(loc);
    const int w = wcwidth(static_cast<wchar_t>(c));
    uselocale(before);
    return w == 0 ? 0 : w == 2 ? 2 : 1;  // unprintable (-1): one replacement cell
}

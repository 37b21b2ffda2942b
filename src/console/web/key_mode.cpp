// The final key in a browser: the bytes the page's terminal sends for the
// next key pressed there, decoded by the shared key decoder as on a UTF-8
// terminal.  The page's keyboard is always there, so a key can always be
// waited for.
#include "../backend.h"
#include "page_bridge.h"

namespace {

int next_key_byte(void* /*context*/, int timeout_ms)
{
    const int byte = bst_page_next_key_byte(timeout_ms);
    return byte < 0 ? no_byte : byte;
}

}  // namespace

bool begin_key_wait()
{
    bst_page_begin_key_wait();
    return true;
}

int wait_for_key()
{
    // The page's terminal sends what it is typed as UTF-8, as xterm does.
    key_source source{next_key_byte, nullptr, bst_page_gb2312_lead_byte};
    const int code = decode_key(source, charset_kind::utf8);
    bst_page_end_key_wait();
    return code;
}

// Standard input and output in a browser: bytes to and from the page
// (page_bridge.js).  The page's terminal is the console: each message goes
// over at once, as GB2312 bytes, and the page decodes them for the screen
// only, so that the output it saves is the program's exact bytes.
#include "../backend.h"
#include "page_bridge.h"

namespace {

constexpr int output_stream = 1;
constexpr int error_stream = 2;

}  // namespace

bool stdout_is_console()
{
    return true;
}

bool show_on_console(const char* gb2312, std::size_t size)
{
    return write_stdout(gb2312, size);
}

bool write_stdout(const char* bytes, std::size_t size)
{
    // The page keeps whatever it is given: no write can fail.
    bst_page_write(output_stream, bytes, size);
    return true;
}

const char* output_error_reason()
{
    return "the page refused the output";
}

void write_error_line(const char* text, std::size_t size)
{
    bst_page_write(error_stream, text, size);
    bst_page_write(error_stream, "\n", 1);
}

std::size_t read_stdin(unsigned char* buffer, std::size_t size)
{
    return bst_page_read_input(buffer, size);
}

void unread_stdin(std::size_t count)
{
    bst_page_unread_input(count);
}

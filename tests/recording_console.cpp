/*
 * Formats each message in a local buffer, then appends it to one shared string.
 */
#include "recording_console.h"

#include "console.h"
#include "console/message_format.h"

std::string console_written;

void console_print(const char* format, std::int16_t value)
{
    char message[message_capacity];
    console_written.append(message, format_message(format, value, message));
}

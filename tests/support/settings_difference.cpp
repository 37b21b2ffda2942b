// Two terminal settings compared field by field, for failure messages.
#include "support/settings_difference.h"

#include <sstream>

std::string settings_difference(const termios& before, const termios& after)
{
    std::ostringstream difference;
    // Both flags stay set on the stream, so every value prints in octal with a leading 0: 3
    // changed to 4 in c_cc[0] gives "c_cc[0] 03 -> 04; ".
    difference << std::oct << std::showbase;
    // Taking unsigned long widens the c_cc entries, which are unsigned char and would otherwise
    // print as raw characters.
    const auto compare = [&](const std::string& field, unsigned long was, unsigned long is) {
        if (was != is) {
            difference << field << " " << was << " -> " << is << "; ";
        }
    };
    compare("c_iflag", before.c_iflag, after.c_iflag);
    compare("c_oflag", before.c_oflag, after.c_oflag);
    compare("c_cflag", before.c_cflag, after.c_cflag);
    compare("c_lflag", before.c_lflag, after.c_lflag);
    for (std::size_t i = 0; i < NCCS; ++i) {
        // std::to_string ignores the stream's flags, so the index stays decimal beside octal
        // values.
        compare("c_cc[" + std::to_string(i) + "]", before.c_cc[i], after.c_cc[i]);
    }
    return difference.str();
}

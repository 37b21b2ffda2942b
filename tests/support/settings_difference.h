// Two terminal settings compared, for the tests that check what the program
// left on the terminal.
#pragma once

#include <termios.h>

#include <string>

// The fields of two terminal settings that differ, "" when none does.
std::string settings_difference(const termios& before, const termios& after);

// A console for the tree's tests: it keeps what is printed in memory.
#pragma once

#include <string>

// Every byte console_print has written, as it would reach a file.
extern std::string console_written;

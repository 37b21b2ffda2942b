// Small pieces the tests and their support code share: the expected files,
// counting texts, readable names for parameterised cases, and the parts of
// starting a child that every way of starting bst needs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A file from the tests' data directory, whole.
std::string read_test_data(const std::string& name);

// How many times part occurs in text, without overlaps.
std::size_t count_of(const std::string& text, const std::string& part);

// text with each LF written as CR LF: an input with CR LF line ends, or what
// a terminal that keeps its output processing (ONLCR) shows for LF.
std::string lf_as_cr_lf(const std::string& text);

// GB2312 text as UTF-8, as a UTF-8 terminal shows it.
std::string gb2312_as_utf8(const std::string& text);

// A description turned into a test name: letters and digits kept, anything
// else an underscore.
std::string test_name(const char* what);

// This process's environment with changes made: "NAME=value" sets NAME,
// "NAME" alone removes it.
std::vector<std::string> changed_environment(const std::vector<std::string>& changes);

// Pointers into environment, ended by a null pointer, as execve takes them;
// valid while environment is.
std::vector<char*> environment_pointers(const std::vector<std::string>& environment);

// A close-on-exec file in memory holding bytes, read from its start.
int memory_file(const std::string& bytes);

// Sets O_NONBLOCK on fd's open file.
void set_nonblocking(int fd);

// Writes all of size bytes to a blocking fd, unless it fails.
void write_fully(int fd, const void* data, std::size_t size);

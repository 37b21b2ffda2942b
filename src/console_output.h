// What the console's input side needs of its output side.
#pragma once

// Writes out everything printed so far.
void console_flush();

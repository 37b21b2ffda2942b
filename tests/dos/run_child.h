// What the helpers that start BST.COM share: DOS's EXEC of BST.COM as a
// child, which shares the helper's open files and their positions.
#pragma once

// Gives back the memory that this program does not use, which a .COM owns
// all of; DOS can then run a child in it.
void release_memory();

// Runs BST.COM from the current directory (releasing memory first);
// returns its exit status, or -1 when DOS could not run it.  With
// start_loaded, DOS only loads it (4B01h), and the code there is jumped to,
// with BX at EXEC's parameter block, to start it: the block then holds the
// child's SS:SP (at 0Eh) and CS:IP (at 12h).  The child ends as any child,
// back in run_bst.
int run_bst(const void* start_loaded = nullptr);

// How the child that run_bst ran ended, as DOS tells (4Dh, AH): 0 by
// itself, 1 for a break, 2 for a critical error, 3 resident.
int child_end_reason();

// Makes handle 2 a new file of that name, so that the test reads what the
// child writes to standard error; false when DOS refuses.
bool errors_to_file(const char* name);

// What the helpers that start BST.COM share: DOS's EXEC of BST.COM as a
// child, which shares the helper's open files and their positions.
#pragma once

// Runs BST.COM from the current directory; returns its exit status, or -1
// when DOS could not run it.
int run_bst();

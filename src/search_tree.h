// The binary search tree that holds the numbers typed in the dialogue.
//
// Order invariant (signed comparison): every key in a node's left subtree is
// smaller than its key, every key in its right subtree is greater; no two
// nodes hold the same key.  Nodes are created as leaves, never freed, moved or
// re-linked: the tree lives until the process ends.
#pragma once

#include <cstdint>

struct tree_node {
    std::int16_t key;
    tree_node* left;
    tree_node* right;
};

// The last node the latest tree_search compared with and moved away from:
// where a missing key belongs, or the parent of the node found.  Written only
// by tree_search, read only by tree_insert right after its search.
extern tree_node* search_parent;

// Returns the node holding key, or nullptr.  Writes the found or the miss
// message and sets search_parent.
tree_node* tree_search(tree_node* root, std::int16_t key);

// Inserts key unless it is present and returns the root after the insertion
// (the new node when root was nullptr).  Writes one message, through the search.
tree_node* tree_insert(tree_node* root, std::int16_t key);

// Writes every key under node in ascending order, each followed by two spaces.
void tree_print_inorder(const tree_node* node);

// The search tree and the three messages it writes.
#include "search_tree.h"

#include <cstdlib>

#include "console.h"

namespace {

// GB2312 bytes of the messages; the comments show them in UTF-8.
constexpr const char found_message[] =  // 查找成功K=%d\n
    "\xB2\xE9\xD5\xD2\xB3\xC9\xB9\xA6"
    "K=%d\n";
constexpr const char miss_message[] =  // 查找失败!插入%d\n
    "\xB2\xE9\xD5\xD2\xCA\xA7\xB0\xDC"
    "!"
    "\xB2\xE5\xC8\xEB"
    "%d\n";
constexpr const char listing_item[] = "%d  ";

}  // namespace

tree_node* search_parent = nullptr;

tree_node* tree_search(tree_node* root, std::int16_t key)
{
    search_parent = nullptr;
    for (tree_node* node = root; node != nullptr;) {
        if (node->key == key) {
            console_print(found_message, key);
            return node;
        }
        search_parent = node;
        node = node->key > key ? node->left : node->right;
    }
    console_print(miss_message, key);
    return nullptr;
}

tree_node* tree_insert(tree_node* root, std::int16_t key)
{
    if (tree_search(root, key) != nullptr) {
        return root;
    }
    // malloc rather than new: the program links no C++ runtime, which keeps
    // its start-up as light as a C program's.
    auto* node = static_cast<tree_node*>(std::malloc(sizeof(tree_node)));
    if (node == nullptr) {
        // Nothing can be reported here; leaving the tree as it was beats a
        // crash.  Eleven small nodes make this unreachable in practice.
        return root;
    }
    *node = tree_node{key, nullptr, nullptr};
    if (root == nullptr) {
        return node;
    }
    // The search ran off the tree through this slot, so it is empty.
    if (search_parent->key > key) {
        search_parent->left = node;
    } else {
        search_parent->right = node;
    }
    return root;
}

void tree_print_inorder(const tree_node* node)
{
    if (node == nullptr) {
        return;
    }
    tree_print_inorder(node->left);
    console_print(listing_item, node->key);
    tree_print_inorder(node->right);
}

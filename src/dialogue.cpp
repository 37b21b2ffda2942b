// The program's entry point and its one dialogue.
#include "dialogue.h"

#include "console.h"
#include "search_tree.h"

namespace {

// GB2312 bytes of the messages; the comments show them in UTF-8.
constexpr const char opening_message[] =  // 请输入%d个数\n
    "\xC7\xEB\xCA\xE4\xC8\xEB"
    "%d"
    "\xB8\xF6\xCA\xFD"
    "\n";
constexpr const char prompt[] =  // 请输入K:
    "\xC7\xEB\xCA\xE4\xC8\xEB"
    "K:";
constexpr const char heading[] =  // \n这个查找树的中序遍历结果是:\n
    "\n"
    "\xD5\xE2\xB8\xF6\xB2\xE9\xD5\xD2\xCA\xF7\xB5\xC4\xD6\xD0\xD0\xF2\xB1\xE9\xC0\xFA\xBD\xE1\xB9\xFB\xCA\xC7"
    ":\n";

// File scope, so the tree stays reachable until the process ends; kept as
// a real variable, or an optimiser may fold it into main's frame, which is
// gone by the time a leak checker looks at exit.
[[gnu::used]] tree_node* root = nullptr;
// Not reset between turns: a read that stores nothing leaves the last
// number here, and the turn inserts that again.  0 until a read stores one.
std::int16_t input_key = 0;

}  // namespace

int main()
{
    console_print(opening_message, KEY_COUNT);
    root = nullptr;
    for (int turn = 0; turn < KEY_COUNT; ++turn) {
        console_print(prompt);
        console_read_number(input_key);
        root = tree_insert(root, input_key);
    }
    // What follows the numbers belongs to whoever reads the input next.
    console_end_input();
    // Key mode first, so that a key pressed once the listing shows is kept.
    console_prepare_key();
    console_print(heading);
    tree_print_inorder(root);
    return console_read_key();
}

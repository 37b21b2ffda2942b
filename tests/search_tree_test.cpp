// The search tree: the shape inserts give, the message each search writes,
// where search_parent points, and the in-order listing.
#include "search_tree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "recording_console.h"
#include "support/messages.h"

namespace {

std::string found(int key)
{
    return texts::found + std::to_string(key) + "\r\n";
}

std::string missed(int key)
{
    return texts::missed + std::to_string(key) + "\r\n";
}

// Children go before their node, because its links can't be read once it is freed. The recursion
// is as deep as the tree is high.
void free_tree(tree_node* node)
{
    if (node != nullptr) {
        free_tree(node->left);
        free_tree(node->right);
        std::free(node);
    }
}

class SearchTree : public testing::Test {
protected:
    // Both are globals that outlive a test: without the reset, search_parent could still point
    // into the tree the previous TearDown freed.
    void SetUp() override
    {
        console_written.clear();
        search_parent = nullptr;
    }
    // The program never frees its nodes; the tests do, so leak checkers see
    // only real leaks.
    void TearDown() override { free_tree(root); }

    // Stores the returned pointer each time, since the first insert into an empty tree makes the
    // root. Keys must fit in 16 bits, or the cast changes them.
    void insert(std::initializer_list<int> keys)
    {
        for (const int key : keys) {
            root = tree_insert(root, static_cast<std::int16_t>(key));
        }
    }

    // Drops the search messages that the inserts wrote, so only the listing is returned; check
    // those messages before calling this.
    std::string listing()
    {
        console_written.clear();
        tree_print_inorder(root);
        return console_written;
    }

    tree_node* root = nullptr;
};

TEST_F(SearchTree, EmptyTreeMissesAndTheNewNodeIsTheRoot)
{
    EXPECT_EQ(tree_search(nullptr, 42), nullptr);
    EXPECT_EQ(search_parent, nullptr);
    EXPECT_EQ(console_written, missed(42));

    // tree_insert runs a search of its own, so a second miss message joins the one from the direct
    // search above.
    root = tree_insert(nullptr, 42);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->key, 42);
    EXPECT_EQ(root->left, nullptr);
    EXPECT_EQ(root->right, nullptr);
    EXPECT_EQ(console_written, missed(42) + missed(42));
}

TEST_F(SearchTree, RootKeyIsFoundWithNoParent)
{
    insert({50, 30});
    console_written.clear();
    search_parent = root->left;  // stale, from an earlier search
    EXPECT_EQ(tree_insert(root, 50), root);
    EXPECT_EQ(search_parent, nullptr);
    EXPECT_EQ(console_written, found(50));
    EXPECT_EQ(root->right, nullptr);
}

TEST_F(SearchTree, RepeatedKeyIsStoredOnce)
{
    insert({5, 5, 5});
    EXPECT_EQ(console_written, missed(5) + found(5) + found(5));
    EXPECT_EQ(root->left, nullptr);
    EXPECT_EQ(root->right, nullptr);
}

TEST_F(SearchTree, SearchParentIsWhereTheSearchStopped)
{
    insert({50, 30, 70, 20, 40, 60, 80});
    tree_node* thirty = root->left;

    EXPECT_EQ(tree_search(root, 40), thirty->right);
    EXPECT_EQ(search_parent, thirty);  // the parent of the node found

    // 35 goes left at 50, right at 30 and left at 40, where the link is null; so 40 is the last
    // node visited.
    EXPECT_EQ(tree_search(root, 35), nullptr);
    EXPECT_EQ(search_parent, thirty->right);  // where 35 belongs: under 40
}

TEST_F(SearchTree, BalancedInsertOrderGivesTheExpectedShape)
{
    insert({50, 30, 70, 20, 40, 60, 80});
    EXPECT_EQ(root->key, 50);
    EXPECT_EQ(root->left->key, 30);
    EXPECT_EQ(root->right->key, 70);
    EXPECT_EQ(root->left->left->key, 20);
    EXPECT_EQ(root->left->right->key, 40);
    EXPECT_EQ(root->right->left->key, 60);
    EXPECT_EQ(root->right->right->key, 80);
    EXPECT_EQ(listing(), "20  30  40  50  60  70  80  ");
}

TEST_F(SearchTree, OrderIsSigned)
{
    // The two extremes of a 16-bit key. Compared as unsigned, -1 would be 65535 and land to the
    // right of 0.
    insert({0, -1, -32768, 32767});
    EXPECT_EQ(root->left->key, -1);
    EXPECT_EQ(root->left->left->key, -32768);
    EXPECT_EQ(root->right->key, 32767);
    EXPECT_EQ(listing(), "-32768  -1  0  32767  ");
}

TEST_F(SearchTree, SortedInsertsMakeChains)
{
    insert({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    int depth = 0;
    // Follows right links only, so depth reaches 11 just when all eleven nodes form one chain.
    for (const tree_node* node = root; node != nullptr; node = node->right, ++depth) {
        EXPECT_EQ(node->left, nullptr);
    }
    EXPECT_EQ(depth, 11);
    EXPECT_EQ(listing(), "1  2  3  4  5  6  7  8  9  10  11  ");

    // Root must be null again before the next insert, which would otherwise walk freed nodes.
    free_tree(root);
    root = nullptr;
    insert({3, 2, 1});
    EXPECT_EQ(root->left->left->key, 1);
    EXPECT_EQ(root->right, nullptr);
    EXPECT_EQ(listing(), "1  2  3  ");
}

TEST_F(SearchTree, EmptyListingWritesNothing)
{
    EXPECT_EQ(listing(), "");
}

}  // namespace

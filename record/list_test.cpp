#include "record/list.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace sorrel::record {
namespace {

std::vector<std::string> Items(const List<std::string>& l) { return {l.begin(), l.end()}; }

TEST(ListTest, IsOneWordAndTellsAbsentFromEmpty) {
  static_assert(sizeof(List<std::string>) == sizeof(void*));
  List<int> absent;
  List<int> empty;
  empty.set_present();
  EXPECT_FALSE(absent.present());
  EXPECT_TRUE(empty.present());
  EXPECT_NE(absent, empty);
  List<int> copied = empty;  // presence travels with copies and moves
  EXPECT_TRUE(copied.present());
  List<int> moved = std::move(copied);
  EXPECT_TRUE(moved.present());
  moved.push_back(1);
  moved.clear();
  EXPECT_TRUE(moved.present());
  List<int> filled{1, 2};
  EXPECT_TRUE(filled.present());
}

TEST(ListTest, EditsMatchAVectorsWithNonTrivialElements) {
  List<std::string> l;
  std::vector<std::string> v;
  for (int i = 0; i < 50; ++i) {
    std::string item = "item-" + std::to_string(i) + std::string(20, 'x');
    l.push_back(item);
    v.push_back(item);
    // An element of the list itself, added while the list must grow.
    if (l.size() == l.capacity()) {
      l.push_back(l[0]);
      v.push_back(v[0]);
    }
  }
  l.insert(l.begin() + 3, "inserted");
  v.insert(v.begin() + 3, "inserted");
  l.emplace(l.begin(), 3, 'e');
  v.emplace(v.begin(), 3, 'e');
  l.erase(l.begin() + 5, l.begin() + 9);
  v.erase(v.begin() + 5, v.begin() + 9);
  l.insert(l.end(), v.begin(), v.begin() + 2);
  v.insert(v.end(), v.begin(), v.begin() + 2);
  EXPECT_EQ(Items(l), v);
  l.resize(3);
  v.resize(3);
  l.resize(5, "pad");
  v.resize(5, "pad");
  EXPECT_EQ(Items(l), v);
  List<std::map<std::string, std::string>> maps(2);
  maps[1]["k"] = "v";
  List<std::map<std::string, std::string>> copy = maps;
  maps.erase(maps.begin());
  EXPECT_EQ(maps.size(), 1u);
  EXPECT_EQ(copy[1].at("k"), "v");
  EXPECT_EQ(maps[0].at("k"), "v");
}

// A large resize faults its pages in ahead of writing them; the elements
// are what they would be without that, at a page's edges too.
TEST(ListTest, LargeResizesKeepWhatTheyHoldAndStartDefault) {
  List<std::string> l{"kept"};
  l.resize(100000);
  ASSERT_EQ(l.size(), 100000u);
  EXPECT_EQ(l[0], "kept");
  for (size_t i : {size_t{1}, size_t{511}, size_t{512}, size_t{99999}}) EXPECT_EQ(l[i], "") << i;
  l[99999] = "last";
  l.resize(300000);
  EXPECT_EQ(l[99999], "last");
  EXPECT_EQ(l[299999], "");
}

}  // namespace
}  // namespace sorrel::record

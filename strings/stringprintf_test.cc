/*
 * Checks the formatted text and, by replacing the global array operators new and delete, whether
 * StringAppendV took a heap buffer. Strings and vectors allocate through the non-array operator,
 * so they do not disturb the record.
 */
#include "strings/stringprintf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

// Records the sizes of array allocations while `g_record_arrays` is set, to
// show which formatting path was taken.
static bool g_record_arrays = false;
static std::vector<size_t>* g_array_sizes = nullptr;

void* operator new[](size_t size) {
  if (g_record_arrays && g_array_sizes != nullptr) {
    // Recording pauses during push_back, so an array allocation made in there could not re-enter
    // this branch.
    g_record_arrays = false;
    g_array_sizes->push_back(size);
    g_record_arrays = true;
  }
  void* p = malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
// The memory comes from malloc, so both forms of delete[] have to use free.
void operator delete[](void* p) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }

namespace {

std::vector<size_t> ArrayAllocationsOf(int length) {
  std::vector<size_t> sizes;
  // Done before recording starts, so that noting a size needs no allocation of its own.
  sizes.reserve(8);
  g_array_sizes = &sizes;
  g_record_arrays = true;
  // "%*s" pads "x" with spaces to `length` bytes.
  const std::string s = StringPrintf("%*s", length, "x");
  g_record_arrays = false;
  g_array_sizes = nullptr;
  EXPECT_EQ(s.size(), static_cast<size_t>(length));
  return sizes;
}

TEST(StringPrintfTest, Formats) {
  EXPECT_EQ(StringPrintf("%d-%s-%.2f", 7, "x", 1.5), "7-x-1.50");
  EXPECT_EQ(StringPrintf("%s", ""), "");
  std::string s = "keep";
  StringAppendF(&s, " %05d", 42);
  EXPECT_EQ(s, "keep 00042");
  EXPECT_EQ(SStringPrintf(&s, "%c", 'z'), "z");
  EXPECT_EQ(s, "z");
}

TEST(StringPrintfTest, StackPathUpTo1023Bytes) {
  EXPECT_TRUE(ArrayAllocationsOf(1023).empty());
  // 1024 bytes and the terminator no longer fit on the stack, which gives one array of 1025.
  EXPECT_EQ(ArrayAllocationsOf(1024), std::vector<size_t>{1025});
  const std::string big = StringPrintf("%s", std::string(100000, 'a').c_str());
  EXPECT_EQ(big, std::string(100000, 'a'));
}

TEST(StringPrintfTest, FormattingErrorLeavesTargetAndStops) {
  // An invalid wide character makes vsnprintf fail on every attempt.
  const wchar_t bad[] = {static_cast<wchar_t>(0x7fffffff), 0};
  std::string s = "before";
  StringAppendF(&s, "%ls", bad);
  EXPECT_EQ(s, "before");
}

}  // namespace

/*
 * Implements the storage behind the lattice: lists of feature ids ended by -1, copied text, and
 * pools of nodes and paths for each thread. Clearing rewinds the pools and keeps their memory, so
 * pointers handed out earlier must not be used afterwards.
 */
#include "crfpp_tts/lattice.h"

#include <cstring>

namespace crfpp_tts {

void FeatureCache::Add(const std::vector<int>& ids) {
  int* list = pool_.Alloc(ids.size() + 1);
  if (!ids.empty()) std::memcpy(list, ids.data(), ids.size() * sizeof(int));
  list[ids.size()] = -1;
  starts_.push_back(list);
}

// Works in place, as a list can only get shorter: 3, 5, 7 with {3:0, 7:1} becomes 0, 1. List
// positions do not change.
void FeatureCache::Shrink(const std::map<int, int>& old_to_new) {
  for (int* list : starts_) {
    int* out = list;
    for (const int* f = list; *f != -1; ++f) {
      const auto it = old_to_new.find(*f);
      if (it != old_to_new.end()) *out++ = it->second;
    }
    *out = -1;
  }
}

Allocator::Allocator(size_t thread_num) : chars_(kCharChunk) {
  // Guarantees that thread 0 has its pools.
  if (thread_num == 0) thread_num = 1;
  for (size_t i = 0; i < thread_num; ++i) {
    node_pools_.emplace_back(new FreeList<Node>(kNodeChunk));
    path_pools_.emplace_back(new FreeList<Path>(kPathChunk));
  }
}

char* Allocator::StrDup(const char* text, size_t length) {
  char* copy = chars_.Alloc(length + 1);
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

void Allocator::Clear() {
  feature_cache_.Clear();
  chars_.Rewind();
  for (size_t i = 0; i < node_pools_.size(); ++i) ClearFreeList(i);
}

std::ostream& ErrorText::Fail(const char* file, int line, const char* condition) {
  const char* base = std::strrchr(file, '/');
  text_ << (base != nullptr ? base + 1 : file) << "(" << line << ") [" << condition << "] ";
  return text_;
}

size_t SplitColumns(char* line, size_t max, std::vector<char*>* fields) {
  fields->clear();
  char* p = line;
  while (*p != '\0' && fields->size() < max) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0') break;
    fields->push_back(p);
    // Leaves before the field is ended, so "a b c" with max 2 gives "a" and "b c".
    if (fields->size() == max) break;
    while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
    if (*p == '\0') break;
    *p++ = '\0';
  }
  return fields->size();
}

}  // namespace crfpp_tts

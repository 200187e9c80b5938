// CheckMarisaImage: whether a trie image of the linked marisa-trie library
// (0.2 layout) is one the library can walk without reading outside it.
//
// The library checks only the sizes an image declares; a changed byte
// inside its bit vectors, labels, links or cache sends a lookup, a key
// restoration or a prefix search past the image or round for ever. This
// check parses the whole image as the library lays it out and verifies,
// for every trie level:
//   - each bit vector's rank and select indexes are the ones its bits give;
//   - the tree (LOUDS bits) starts at its root, ends with its list
//     terminators and numbers every child after its parent, so that walks
//     down and up end;
//   - per-node tables hold one entry per node, every link of a node lands
//     inside the tail or on a node of the next level, and tail strings end
//     inside the tail;
//   - every used cache entry repeats its child's own edge.
// Cost: one pass over the image's bits and nodes (and a word per node).
// It does not prove the keys are the ones written: a damaged image that
// passes reads as other keys, safely.
#ifndef BASE_PACKED_MARISA_IMAGE_CHECK_H_
#define BASE_PACKED_MARISA_IMAGE_CHECK_H_

#include <cstddef>
#include <string>

namespace speech {

// True when the `size` bytes at `data` are a whole trie image that passes
// the checks above; else false with *reason saying what failed.
bool CheckMarisaImage(const char* data, size_t size, std::string* reason);

}  // namespace speech

#endif  // BASE_PACKED_MARISA_IMAGE_CHECK_H_

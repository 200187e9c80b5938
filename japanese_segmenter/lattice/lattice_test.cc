/*
 * Exercises the lattice through its public interface, checking chain order, byte positions, node
 * counts and what survives when the key is edited. Each test builds its own lattice and calls
 * SetKey before inserting anything, because that call makes room for the chains and puts the
 * sentence nodes. Words are made unlinked and get their positions from Insert.
 */
#include "japanese_segmenter/lattice/lattice.h"

#include <set>
#include <string>

#include "gtest/gtest.h"

namespace ruzen {
namespace {

// Sets the texts alone; Insert derives the end position from the key length. The lattice owns the
// node, so the pointer is good until Clear.
Node* Word(Lattice* lattice, const std::string& key) {
  Node* n = lattice->NewNode();
  n->key = n->value = key;
  return n;
}

TEST(LatticeTest, EmptyKeyPutsBothSentenceNodesAtZero) {
  Lattice lattice;
  lattice.SetKey("");
  ASSERT_TRUE(lattice.has_lattice());
  EXPECT_EQ("BOS", lattice.bos_nodes()->value);
  EXPECT_EQ("EOS", lattice.eos_nodes()->value);
  EXPECT_EQ(lattice.bos_nodes(), lattice.end_nodes(0));
  EXPECT_EQ(lattice.eos_nodes(), lattice.begin_nodes(0));
  EXPECT_EQ(0u, lattice.eos_nodes()->begin_pos);
  EXPECT_EQ(Node::BOS_NODE, lattice.bos_nodes()->node_type);
  EXPECT_EQ(Node::EOS_NODE, lattice.eos_nodes()->node_type);
}

TEST(LatticeTest, InsertOrdersChainsAndClampsEnds) {
  Lattice lattice;
  lattice.SetKey("abcd");
  Node* ab = Word(&lattice, "ab");
  Node* abc = Word(&lattice, "abc");
  // Linking the two first makes Insert take them as one list, which must keep its order in the
  // begin chain.
  ab->bnext = abc;
  lattice.Insert(0, ab);
  Node* a = Word(&lattice, "a");
  lattice.Insert(0, a);
  // The later list first in the begin chain, then the earlier list in order.
  EXPECT_EQ(a, lattice.begin_nodes(0));
  EXPECT_EQ(ab, a->bnext);
  EXPECT_EQ(abc, ab->bnext);
  EXPECT_EQ(nullptr, abc->bnext);
  // A key running past the text ends at the text's end.
  Node* long_one = Word(&lattice, "cdef");
  lattice.Insert(2, long_one);
  EXPECT_EQ(4u, long_one->end_pos);
  EXPECT_EQ(long_one, lattice.end_nodes(4));
  // Each node at the front of its end chain.
  Node* b = Word(&lattice, "bc");
  lattice.Insert(1, b);
  EXPECT_EQ(b, lattice.end_nodes(3));
  EXPECT_EQ(abc, b->enext);
  lattice.Insert(3, nullptr);
  EXPECT_EQ(nullptr, lattice.begin_nodes(3));
}

TEST(LatticeTest, NodesKeepTheirAddressesAcrossBlocks) {
  Lattice lattice;
  lattice.SetKey("x");
  std::set<Node*> seen;
  Node* first = lattice.NewNode();
  first->value = "first";
  for (int i = 0; i < 3000; ++i) seen.insert(lattice.NewNode());
  EXPECT_EQ(3000u, seen.size());
  EXPECT_EQ("first", first->value);
  // The 3000 from the loop, `first`, and the two sentence nodes made by SetKey.
  EXPECT_EQ(3003u, lattice.node_allocator()->node_count());
  lattice.Clear();
  EXPECT_FALSE(lattice.has_lattice());
  EXPECT_EQ(0u, lattice.node_allocator()->node_count());
  // Clear keeps a block for reuse, so a node handed out again must not show a value from its
  // earlier use.
  EXPECT_EQ("", lattice.NewNode()->value);
}

TEST(LatticeTest, PositionsBeyond16Bits) {
  Lattice lattice;
  const std::string text(70000, 'a');
  lattice.SetKey(text);
  Node* n = Word(&lattice, "aa");
  // Kept in 16 bits, 69990 would wrap to 4454.
  lattice.Insert(69990, n);
  EXPECT_EQ(69990u, n->begin_pos);
  EXPECT_EQ(69992u, n->end_pos);
  EXPECT_EQ(70000u, lattice.eos_nodes()->begin_pos);
}

TEST(LatticeTest, KeyEditing) {
  Lattice lattice;
  lattice.SetKey("abcd");
  Node* ab = Word(&lattice, "ab");
  Node* bcd = Word(&lattice, "bcd");
  lattice.Insert(0, ab);
  lattice.Insert(1, bcd);
  // "bcd" ends at 4, past the new end, and goes; "ab" ends exactly at 2 and stays.
  lattice.ShrinkKey(2);
  EXPECT_EQ("ab", lattice.key());
  EXPECT_EQ(ab, lattice.end_nodes(2));
  EXPECT_EQ(nullptr, lattice.begin_nodes(1));
  EXPECT_EQ("EOS", lattice.eos_nodes()->value);
  lattice.AddSuffix("xy");
  EXPECT_EQ("abxy", lattice.key());
  EXPECT_EQ(4u, lattice.eos_nodes()->begin_pos);
  EXPECT_EQ(nullptr, lattice.begin_nodes(2));
  // "abxy" and "abz" share two bytes, and "ab" ends within them.
  lattice.UpdateKey("abz");
  EXPECT_EQ("abz", lattice.key());
  EXPECT_EQ(ab, lattice.begin_nodes(0));
  // ResetNodeCost keeps marked nodes with their first cost, drops others.
  ab->raw_wcost = 7;
  ab->wcost = 99;
  ab->attributes = Node::kRestoreCost;
  // This node keeps its zeroed attributes, so ResetNodeCost unlinks it, leaving no node ending at
  // 3.
  Node* z = Word(&lattice, "z");
  lattice.Insert(2, z);
  lattice.ResetNodeCost();
  EXPECT_EQ(7, ab->wcost);
  EXPECT_EQ(nullptr, lattice.end_nodes(3));
}

}  // namespace
}  // namespace ruzen

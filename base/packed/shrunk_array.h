// ShrunkArray: read-only arrays of unsigned integers packed into as few bits
// as the writer finds, read back one element at a time without unpacking.
//
// The format is a file format shared by the compiled grammars, lexicons,
// key-value tries and model weights. An array is a 128-bit descriptor and a
// run of 64-bit little-endian words. `Write` measures the values and picks
// the cheapest packing it knows:
//   - simple mode: every element a field of the same width, optionally an
//     index into a table of "records" (four values per record);
//   - blocked mode: blocks of 128 elements in four groups of 32, each element
//     in one of four classes with its own width (stored directly, as an index
//     into a lookup table, or as a record slot), with a five-word header per
//     block (2-bit class codes per element and the bit positions of elements
//     32 and 96) so that any element is found in constant time.
//
//   std::vector<uint64_t> words;
//   uint64_t descriptor[2];
//   ShrunkArray::Write(values.data(), values.size(), 3, descriptor, &words);
//   std::unique_ptr<ShrunkArray::Reader> reader(ShrunkArray::Reader::New());
//   reader->Bind(words.data(), descriptor);
//   uint64_t v = reader->SharedGet(17);
//
// Readers do not check indexes: i must be below the element count given to
// `Write`. Arrays read from data files are bound with `BindChecked`, which
// validates the descriptor, the block headers and the element fields against
// the number of words, so that a corrupt file fails at load time instead of
// reading outside its words.
#ifndef BASE_PACKED_SHRUNK_ARRAY_H_
#define BASE_PACKED_SHRUNK_ARRAY_H_

#include <cstdint>
#include <vector>

class ShrunkArray {
 public:
  // Decoded descriptor and sequential cursor, shared by both readers.
  struct State {
    int width[4];      // w0..w3: raw field width of each class.
    int lexwidth[4];   // L0, L1, L2, y0: lookup entry widths; 0 = direct.
    int recwidth[4];   // y0, y1, y2, z: record field widths.
    bool blocked;
    int64_t base[4];   // A0, A1, A2, R3: ends of the lookup areas, records.
    int64_t reccum[4];  // Cumulative record field widths; reccum[3] = W.
    // Slots below this number lie inside the words (set by BindChecked);
    // other slots read as 0.
    uint64_t record_slots;
    uint64_t header_word;  // B / 64 in blocked mode.
    // Cursor of Get.
    uint64_t code_word_index;  // Word index of the current code word.
    uint64_t code;             // Current code word, next class in bits 0-1.
    uint64_t position;         // Bit position of the next element.
    uint64_t index;            // Index of the next element; ~0 = none.
  };

  // Reader over 64-bit words of the host's alignment. Get advances a cursor
  // and needs one reader per thread; SharedGet may be called concurrently.
  class Reader {
   public:
    virtual ~Reader() = default;
    // A new, unbound reader; the caller owns it.
    static Reader* New();

    // Decodes `descriptor` (two words) for the array whose word 0 is `words`.
    // Neither pointer is owned; the words must outlive the reader.
    void Bind(const uint64_t* words, const uint64_t* descriptor);
    // Bind for simple-mode arrays without records: reads only d0.
    void Bind1(const uint64_t* words, const uint64_t* descriptor);
    // Bind for arrays from data files: false (and the reader unbound) when
    // the descriptor is malformed or any part of an array of `n` elements
    // would lie outside `num_words` words. Record slots that lie outside the
    // words read as 0.
    bool BindChecked(const uint64_t* words, uint64_t num_words,
                     const uint64_t* descriptor, uint64_t n);

    // Element i; fastest for consecutive i.
    uint64_t Get(unsigned int i);
    // Element i without touching the cursor.
    uint64_t SharedGet(unsigned int i) const;

   protected:
    Reader() = default;

   private:
    const unsigned char* bytes_ = nullptr;
    State state_{};
  };

  // The same over a byte pointer of any alignment holding little-endian
  // words.
  class UnalignedLittleEndianReader {
   public:
    virtual ~UnalignedLittleEndianReader() = default;
    static UnalignedLittleEndianReader* New();

    void Bind(const void* words, const void* descriptor);
    void Bind1(const void* words, const void* descriptor);
    uint64_t Get(unsigned int i);
    uint64_t SharedGet(unsigned int i) const;

   protected:
    UnalignedLittleEndianReader() = default;

   private:
    const unsigned char* bytes_ = nullptr;
    State state_{};
  };

  // Packs values[0..n-1] and appends whole words to `out` (the words already
  // there are kept; positions count from word 0 of `out`). The descriptor
  // goes to descriptor[0..1]. complexity: 1 = simple mode at the widest
  // value's width; 2 = also records and four direct classes; 3 = also lookup
  // classes. A complexity outside 1..3, or an array too large for 51-bit
  // positions, is a fatal programming error.
  static void Write(const uint8_t* values, unsigned int n, int complexity,
                    uint64_t* descriptor, std::vector<uint64_t>* out);
  static void Write(const uint16_t* values, unsigned int n, int complexity,
                    uint64_t* descriptor, std::vector<uint64_t>* out);
  static void Write(const uint32_t* values, unsigned int n, int complexity,
                    uint64_t* descriptor, std::vector<uint64_t>* out);
  static void Write(const uint64_t* values, unsigned int n, int complexity,
                    uint64_t* descriptor, std::vector<uint64_t>* out);

  // A new array (array new, owned by the caller) holding a copy of `words`.
  static uint64_t* Copy(const std::vector<uint64_t>& words);

  ShrunkArray() = delete;
};

#endif  // BASE_PACKED_SHRUNK_ARRAY_H_

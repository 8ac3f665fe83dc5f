// The multi-FASTA reader (one pass, plain or gzip), the reverse complement and the progress-dot shares.
#include "sequence/sequence_data.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/config.h"
#include "core/fatal.h"
#include "core/large_table.h"
#include "sequence/input_stream.h"

SequenceData seqdata[2];
unsigned char* data_rev = nullptr;
int* dots = nullptr;

namespace {

constexpr size_t BLOCK_SIZE = size_t{1} << 18;
constexpr int NAME_LIMIT = 1024;

// Byte classes: 0..31 are the letter codes themselves.
constexpr unsigned char CLASS_NEWLINE = 32;
constexpr unsigned char CLASS_HEADER = 33;
constexpr unsigned char CLASS_BLANK = 34;
constexpr unsigned char CLASS_OTHER = 35;

struct ByteClasses {
  unsigned char of[256];
  signed char nucleotide[32];  // A0 C1 G2 T3 (U as T), -1 for the other letters
};

ByteClasses make_byte_classes() {
  ByteClasses c;
  std::memset(c.of, CLASS_OTHER, sizeof c.of);
  for (int code = 0; code < 32; ++code) {
    c.of[static_cast<unsigned char>(Parameters.alphabet[code])] = static_cast<unsigned char>(code);
    int upper = code & 15;
    c.nucleotide[code] = static_cast<signed char>(upper < 4 ? upper : (upper == 7 ? 3 : -1));
  }
  c.of[static_cast<unsigned char>('\n')] = CLASS_NEWLINE;
  c.of[static_cast<unsigned char>('\r')] = CLASS_NEWLINE;
  c.of[static_cast<unsigned char>('>')] = CLASS_HEADER;
  c.of[static_cast<unsigned char>(':')] = CLASS_HEADER;
  c.of[static_cast<unsigned char>('#')] = CLASS_HEADER;
  c.of[static_cast<unsigned char>(' ')] = CLASS_BLANK;
  c.of[static_cast<unsigned char>('\t')] = CLASS_BLANK;
  return c;
}

[[noreturn]] void unreadable(const char* name) {
  fatal(EXIT_ERROR, "* Error : unable to open \"%s\": errno = %d \n", name, errno);
}

// ---- first pass: validation and counting ----

struct Census {
  const char* name;
  int64_t letters = 0;
  int64_t headers = 0;
  long line = 1;
  long column = 1;
  bool in_header = false;  // skipping the rest of a header line
  bool reported[256] = {};
};

void report_invalid(Census& s, unsigned char byte) {
  s.reported[byte] = true;
  std::fprintf(stderr,
               "* Warning : file \"%s\" : invalid character '%c' (\"0x%2X\") on line %ld, column "
               "%ld (ignored and not reported anymore on this file)\n",
               s.name, byte, static_cast<unsigned>(byte), s.line, s.column);
  std::fprintf(stderr, " \n");
}

void census_block(Census& s, const ByteClasses& classes, const unsigned char* block,
                  size_t length) {
  // Invariant: line/column locate block[i]; letters and headers count what precedes it.
  for (size_t i = 0; i < length; ++i) {
    unsigned char kind = classes.of[block[i]];
    if (s.in_header) {
      if (kind == CLASS_NEWLINE) s.in_header = false;
      continue;
    }
    if (kind < 32) {
      size_t run_end = i + 1;  // the whole run of letters at once
      while (run_end < length && classes.of[block[run_end]] < 32) ++run_end;
      s.letters += static_cast<int64_t>(run_end - i);
      s.column += static_cast<long>(run_end - i);
      i = run_end - 1;
    } else if (kind == CLASS_NEWLINE) {
      ++s.line;
      s.column = 1;
    } else if (kind == CLASS_HEADER) {
      if (s.column != 1)
        fatal(EXIT_ERROR, "* Error : file \"%s\" : invalid header char '%c' on line %ld, column %ld\n",
              s.name, block[i], s.line, s.column);
      ++s.headers;
      ++s.line;
      s.in_header = true;
    } else {
      if (kind == CLASS_OTHER && !s.reported[block[i]]) report_invalid(s, block[i]);
      ++s.column;
    }
  }
}

// ---- second pass: storing ----

struct Store {
  unsigned char* data;
  int64_t capacity;  // letters data can hold (plus the extra byte)
  int64_t table_capacity;  // entries of each record table
  char** chunkname;
  char** chunkdefline;
  int* chunksize;
  int* chunkstart;
  int* base_count;
  int* trinuc_count;
  int pos = 0;
  int start = 0;
  int k = 0;
  int window = 0;       // last nucleotide values, 2 bits each
  int window_fill = 0;  // how many of them (at most 3) belong to the current record
  bool in_name = false;
  int name_slot = 0;
  int name_length = 0;
  char name[NAME_LIMIT + 1];
  char defline[NAME_LIMIT + 1];  // the same bytes with their blanks kept
};

char* copy_text(const char* text, int length) {
  char* copy = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
  if (!copy) allocation_error("chunkname[j]", "CreateData()");
  std::memcpy(copy, text, static_cast<size_t>(length));
  copy[length] = '\0';
  return copy;
}

void finish_name(Store& s) {
  s.in_name = false;
  s.chunkname[s.name_slot] = copy_text(s.name, s.name_length);
  s.chunkdefline[s.name_slot] = copy_text(s.defline, s.name_length);
}

void open_record(Store& s) {
  if (s.k == 0) {
    s.pos = 0;  // letters before the first header belong to no record
  } else if (s.start < s.pos) {
    s.chunksize[s.k - 1] = s.pos - s.start;
  } else {
    --s.k;  // the empty record gives its place to the new header
    std::free(s.chunkname[s.k]);
    s.chunkname[s.k] = nullptr;
    std::free(s.chunkdefline[s.k]);
    s.chunkdefline[s.k] = nullptr;
  }
  if (s.k >= s.table_capacity) return;  // never: the tables grow with the headers counted
  s.chunkstart[s.k] = s.pos;
  s.name_slot = s.k;
  s.name_length = 0;
  s.in_name = true;
  ++s.k;
  s.start = s.pos;
  s.window_fill = 0;
}

// Stores the letters from block[i] on, up to the next header character or the
// end of the block; returns the index where it stopped.
size_t store_letters(Store& s, const ByteClasses& classes, const unsigned char* block, size_t i,
                     size_t length) {
  unsigned char* out = s.data + s.pos;
  int64_t room = s.capacity - s.pos;  // never runs out: data grows with the letters counted
  int window = s.window, fill = s.window_fill;
  int* const base_count = s.base_count;
  int* const trinuc_count = s.trinuc_count;
  // Invariant: window holds the last `fill` (at most 3) nucleotide values of the record.
  for (; i < length; ++i) {
    unsigned char code = classes.of[block[i]];
    if (code >= 32) {
      if (code == CLASS_HEADER) break;
      continue;  // line ends, blanks and invalid bytes are ignored
    }
    if (room == 0) continue;
    *out++ = code;
    --room;
    int v = classes.nucleotide[code];
    if (v < 0) continue;  // ambiguity letters neither count nor break the window
    ++base_count[v];
    window = ((window << 2) | v) & 63;
    fill += fill < 3;
    if (fill == 3) ++trinuc_count[window];
  }
  s.pos = static_cast<int>(out - s.data);
  s.window = window;
  s.window_fill = fill;
  return i;
}

// Reads name bytes from block[i] on; returns the index after the name's end
// (or the block's end).
size_t read_name(Store& s, const ByteClasses& classes, const unsigned char* block, size_t i,
                 size_t length) {
  for (; i < length; ++i) {
    unsigned char kind = classes.of[block[i]];
    if (kind == CLASS_NEWLINE) {
      finish_name(s);
      return i + 1;
    }
    if (s.name_length < NAME_LIMIT) {
      s.defline[s.name_length] = static_cast<char>(block[i]);
      s.name[s.name_length++] = (kind == CLASS_BLANK) ? '_' : static_cast<char>(block[i]);
    }
  }
  return i;
}

void store_block(Store& s, const ByteClasses& classes, const unsigned char* block, size_t length) {
  // Invariant: data[0 .. pos) holds the letters stored so far; records 0 .. k-1 are open or closed.
  size_t i = 0;
  while (i < length) {
    if (s.in_name) {
      i = read_name(s, classes, block, i, length);
    } else if (classes.of[block[i]] == CLASS_HEADER) {
      open_record(s);
      ++i;
    } else {
      i = store_letters(s, classes, block, i, length);
    }
  }
}

template <typename T>
T* zeroed_table(int64_t entries, const char* variable) {
  T* table = static_cast<T*>(std::calloc(static_cast<size_t>(entries), sizeof(T)));
  if (!table) allocation_error(variable, "CreateData()");
  return table;
}

// The whole file as one record named after it.
void single_record(Store& s, const char* file_name, int letters) {
  std::free(s.chunkname);
  std::free(s.chunkdefline);
  std::free(s.chunksize);
  std::free(s.chunkstart);
  s.chunkname = zeroed_table<char*>(1, "chunkname");
  s.chunkdefline = zeroed_table<char*>(1, "chunkname");
  s.chunksize = zeroed_table<int>(1, "chunksize");
  s.chunkstart = zeroed_table<int>(1, "chunkstart");
  int length = static_cast<int>(std::strlen(file_name));
  s.chunkname[0] = copy_text(file_name, length);
  s.chunkdefline[0] = copy_text(file_name, length);
  s.chunksize[0] = letters;
  s.chunkstart[0] = 0;
}

// Closes the last record; returns the number of records.
int settle_records(Store& s, const char* file_name, int letters) {
  if (s.in_name) finish_name(s);
  bool last_has_letters = s.start < s.pos;
  if (s.k > 0 && last_has_letters) {
    s.chunksize[s.k - 1] = s.pos - s.start;
    return s.k;
  }
  if (s.k > 1) return s.k - 1;
  single_record(s, file_name, letters);
  return 1;
}

template <typename T>
void grow_table(T** table, int64_t entries, int64_t wanted, const char* variable) {
  T* grown = static_cast<T*>(std::realloc(*table, static_cast<size_t>(wanted) * sizeof(T)));
  if (!grown) allocation_error(variable, "CreateData()");
  std::memset(grown + entries, 0, static_cast<size_t>(wanted - entries) * sizeof(T));
  *table = grown;
}

// Grows the letter array and the record tables to hold what the census has
// counted so far (letters plus the extra byte, one table entry per header).
void make_room(Store& s, int64_t letters, int64_t headers) {
  if (letters > s.capacity || s.data == nullptr) {
    int64_t wanted = std::max<int64_t>({letters, 2 * s.capacity, int64_t{1} << 16});
    wanted = std::min<int64_t>(wanted, INT_MAX);
    unsigned char* grown =
        static_cast<unsigned char*>(std::realloc(s.data, static_cast<size_t>(wanted) + 1));
    if (!grown) allocation_error("data", "CreateData()");
    s.data = grown;
    s.capacity = wanted;
  }
  if (headers > s.table_capacity) {
    int64_t wanted = std::max<int64_t>({headers, 2 * s.table_capacity, 64});
    wanted = std::min<int64_t>(wanted, INT_MAX);
    grow_table(&s.chunkname, s.table_capacity, wanted, "chunkname");
    grow_table(&s.chunkdefline, s.table_capacity, wanted, "chunkname");
    grow_table(&s.chunksize, s.table_capacity, wanted, "chunksize");
    grow_table(&s.chunkstart, s.table_capacity, wanted, "chunkstart");
    s.table_capacity = wanted;
  }
}

}  // namespace

SequenceData CreateData(const char* name) {
  int fd = OpenInputFile(name);
  if (fd < 0) unreadable(name);
  SequenceData records = CreateDataFromDescriptor(fd, name);
  if (fd != STDIN_FILENO) close(fd);
  return records;
}

SequenceData CreateDataFromDescriptor(int fd, const char* name) {
  SequenceData records;
  static const ByteClasses classes = make_byte_classes();
  InputStream input;
  StartInput(&input, fd, name);
  unsigned char* block = static_cast<unsigned char*>(std::malloc(BLOCK_SIZE));
  if (!block) allocation_error("block", "CreateData()");

  // One pass: each block is checked and counted, then stored.
  Census census;
  census.name = name;
  Store store;
  store.capacity = 0;
  store.table_capacity = 0;
  store.data = nullptr;
  store.chunkname = nullptr;
  store.chunkdefline = nullptr;
  store.chunksize = nullptr;
  store.chunkstart = nullptr;
  store.base_count = records.base_count;
  store.trinuc_count = records.trinuc_count;
  for (size_t length; (length = ReadInput(&input, block, BLOCK_SIZE)) > 0;) {
    census_block(census, classes, block, length);
    if (census.letters > INT_MAX || census.headers > INT_MAX)
      fatal(EXIT_ERROR, "* Error : file \"%s\" is too large\n", name);
    make_room(store, census.letters, census.headers);
    store_block(store, classes, block, length);
  }
  FinishInput(&input);
  std::free(block);
  if (census.letters == 0) fatal(EXIT_ERROR, "* Error : empty file \"%s\"\n", name);

  int letters = static_cast<int>(census.letters);
  // Exactly the letters plus the extra byte, in huge pages when there are
  // many: the scans read them at scattered places.
  if (unsigned char* fitted = static_cast<unsigned char*>(
          AllocateLargeTable(static_cast<size_t>(letters) + 1))) {
    std::memcpy(fitted, store.data, static_cast<size_t>(letters) + 1);
    std::free(store.data);
    store.data = fitted;
  }
  int count = settle_records(store, name, letters);
  // Everything after the last record reads as 0 (at least the one extra byte).
  int end = store.chunkstart[count - 1] + store.chunksize[count - 1];
  std::memset(store.data + end, 0, static_cast<size_t>(letters - end) + 1);

  records.data = store.data;
  records.size = letters;
  records.nbchunks = count;
  records.chunkname = store.chunkname;
  records.chunkdefline = store.chunkdefline;
  records.chunksize = store.chunksize;
  records.chunkstart = store.chunkstart;
  return records;
}

void CreateDataReverseComplement(const unsigned char* data, int size, int nbchunks,
                                 const int* chunksize, const int* chunkstart,
                                 unsigned char** destination) {
  unsigned char* reverse =
      static_cast<unsigned char*>(AllocateLargeTable(static_cast<size_t>(size) + 1));
  if (!reverse) allocation_error("data_rev", "CreateDataReverseComplement()");
  std::memset(reverse, 0, static_cast<size_t>(size) + 1);
  for (int k = 0; k < nbchunks; ++k) {
    int length = chunksize[k];
    if (length <= 0) continue;
    const unsigned char* forward = data + chunkstart[k];
    unsigned char* out = reverse + chunkstart[k] + length - 1;
    for (int j = 0; j < length; ++j) *(out - j) = Parameters.complement_code[forward[j]];
  }
  *destination = reverse;
}

int* ComputeDotsTable(int nbchunks, const int* chunksize) {
  int* table = static_cast<int*>(std::calloc(static_cast<size_t>(nbchunks), sizeof(int)));
  if (!table) allocation_error("dots", "ComputeDotsTable()");
  int64_t total = 0;
  for (int k = 0; k < nbchunks; ++k) total += chunksize[k];
  const int64_t bar = Parameters.strand_mode == 2 ? 40 : 80;
  int64_t letters = 0, dots_so_far = 0;
  // Invariant: the records before k hold ceil(bar * letters / total) dots.
  for (int k = 0; k < nbchunks; ++k) {
    letters += chunksize[k];
    while (total * dots_so_far < bar * letters) {
      ++table[k];
      ++dots_so_far;
    }
  }
  return table;
}

// The saved result list: what is written reads back field for field, and
// every text that is not exactly a list written for this run is refused.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "output/saved_list.h"
#include "core/tuple.h"

namespace {

// The arrays sit at namespace scope because the check that check_for_run returns still refers to
// them after that function has ended. The refusal cases depend on the values: record 0 of the
// first file has length 500, so an alignment ending at 510 there is outside it.
const int LENGTHS1[] = {500, 300, 400};
const int LENGTHS2[] = {1000, 200};

// sample copies inputs and options from here, which is why its list is accepted. RefusalsSayWhy
// searches the written text for parts of both strings, so a change here needs the same change in
// those edits.
SavedListCheck check_for_run() {
  SavedListCheck c;
  c.inputs = "files=2;first=1200,3,0badcafe,01234567;second=1200,2,89abcdef,76543210";
  c.options = "X=25;E=10;s=70";
  c.records1 = 3;
  c.lengths1 = LENGTHS1;
  c.records2 = 2;
  c.lengths2 = LENGTHS2;
  return c;
}

// Copies the bit pattern without any conversion, so a NaN with a chosen payload can be built
// exactly.
float float_of(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// A NaN compares unequal even to itself, so the float fields are compared through their bits; this
// also tells 0.0 from -0.0.
uint32_t bits_of(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// calloc leaves the fields not set here at zero, next included, so a single alignment is already a
// complete list and the memcmp comparisons read defined bytes.
MA* alignment(int chunk1, int chunk2, int reverse, std::vector<tuple*> tuples) {
  MA* ma = static_cast<MA*>(std::calloc(1, sizeof(MA)));
  ma->chunk1 = chunk1;
  ma->chunk2 = chunk2;
  ma->reverse = static_cast<int8_t>(reverse);
  // The test is k + 1 < size() because size() - 1 would wrap around for an empty vector.
  for (size_t k = 0; k + 1 < tuples.size(); k++) tuples[k]->next = tuples[k + 1];
  ma->tuples = tuples.empty() ? nullptr : tuples[0];
  return ma;
}

// Two records (one without alignments) with values at the edges of their
// fields: a negative score and diagonal, NaN and subnormal floats, counters
// past 32 bits.
SavedList sample() {
  SavedList list;
  const SavedListCheck c = check_for_run();
  list.inputs = c.inputs;
  list.options = c.options;
  for (int s = 0; s < 2; s++) {
    // The strands get different values, such as 2 and 1002 for counter 2, so swapped strands or
    // shifted columns are noticed.
    for (int k = 0; k < SAVED_COUNTERS; k++) list.strands[s].counters[k] = 1000 * s + k;
    for (int k = 0; k < SAVED_TIMES; k++) list.strands[s].cpu_us[k] = (int64_t{1} << 40) + k;
    list.strands[s].score_classes[31] = 7 + s;
  }
  list.real_time = 12345;
  MA* a = alignment(0, 0, 1, {CreateTuple(120, 20, 30), CreateTuple(200, 90, 50)});
  a->left1 = 60;
  a->right1 = 110;
  a->left2 = 80;
  a->right2 = 200;
  a->score = -3;
  a->entropy = float_of(0x7fc00001);      // a NaN with payload
  a->mutual_info = float_of(0x80000001);  // the smallest negative subnormal
  int* fields[] = {&a->mismatch_codon1[0], &a->mismatch_codon1[1], &a->mismatch_codon1[2],
                   &a->transitions,        &a->transversions,      &a->gap_columns,
                   &a->gap_bases1,         &a->gap_bases2,         &a->gap_opens1,
                   &a->gap_opens2,         &a->mismatch_codon2[0], &a->mismatch_codon2[1],
                   &a->mismatch_codon2[2]};
  // The values 1 to 13 are all different, so two fields exchanged between writing and reading
  // cannot compare equal.
  for (int k = 0; k < 13; k++) *fields[k] = k + 1;
  MA* b = alignment(0, 1, 0, {CreateTuple(150, 140, 10)});
  b->left1 = 0;
  b->right1 = 10;
  b->left2 = 50;
  b->right2 = 150;
  b->score = 2147483647;
  b->entropy = 2.5f;
  a->next = b;
  list.records.push_back(SavedRecordList{0, a, b});
  // Record 1 has no entry at all, while record 2 has an empty one: a list may skip records as long
  // as their numbers rise.
  list.records.push_back(SavedRecordList{2, nullptr, nullptr});
  return list;
}

std::string written(const SavedList& list) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&buffer, &size);
  // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
  // function returning a string.
  EXPECT_TRUE(writeSavedList(out, list));
  // buffer and size are only valid after a flush or close, so the stream is closed before they are
  // read. The buffer then has to be released with free.
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

// `body` (every line before the closing one) closed with a correct
// checksum, so that only what the body says is judged.
std::string sealed(const std::string& body, int alignments) {
  char closing[64];
  // The checksum starts from 0 and covers the body including its last newline; it is printed as
  // eight hex digits with leading zeros.
  std::snprintf(closing, sizeof closing, "end %d %08" PRIx32 "\n", alignments,
                savedListChecksum(0, body.data(), body.size()));
  return body + closing;
}

// The search starts at size() - 2 to step over the final newline and so finds the one that ends
// the line before. For "a\nend\n", of size 6, it starts at 4, finds 1 and returns "a\n".
std::string body_of(const std::string& text) {
  return text.substr(0, text.rfind('\n', text.size() - 2) + 1);
}

// An empty result means the text was accepted, so a test for refusal only has to compare with "".
std::string parse_error(const std::string& text) {
  SavedList list;
  std::string error;
  if (parseSavedList(text, check_for_run(), &list, &error)) return "";
  return error;
}

TEST(SavedList, ReadsBackWhatWasWritten) {
  const SavedList saved = sample();
  SavedList read;
  std::string error;
  ASSERT_TRUE(parseSavedList(written(saved), check_for_run(), &read, &error)) << error;
  for (int s = 0; s < 2; s++) {
    for (int k = 0; k < SAVED_COUNTERS; k++)
      EXPECT_EQ(read.strands[s].counters[k], saved.strands[s].counters[k]);
    for (int k = 0; k < SAVED_TIMES; k++)
      EXPECT_EQ(read.strands[s].cpu_us[k], saved.strands[s].cpu_us[k]);
    for (int k = 0; k < SAVED_SCORE_CLASSES; k++)
      EXPECT_EQ(read.strands[s].score_classes[k], saved.strands[s].score_classes[k]);
  }
  EXPECT_EQ(read.real_time, 12345);
  ASSERT_EQ(read.records.size(), 2u);
  EXPECT_EQ(read.records[1].record, 2);
  EXPECT_EQ(read.records[1].first, nullptr);
  const MA* x = saved.records[0].first;
  const MA* y = read.records[0].first;
  // The loop stops at the end of the shorter list; the check after it that both pointers are null
  // catches a missing or extra alignment. The memcmp ranges follow the declaration order of the MA
  // fields and step around the floats and the links.
  for (; x != nullptr && y != nullptr; x = x->next, y = y->next) {
    // Every field but the links, the float fields bit for bit.
    EXPECT_EQ(std::memcmp(&x->left1, &y->left1, offsetof(MA, entropy) - offsetof(MA, left1)), 0);
    EXPECT_EQ(bits_of(x->entropy), bits_of(y->entropy));
    EXPECT_EQ(bits_of(x->mutual_info), bits_of(y->mutual_info));
    EXPECT_EQ(std::memcmp(x->mismatch_codon1, y->mismatch_codon1,
                          offsetof(MA, reverse) - offsetof(MA, mismatch_codon1)),
              0);
    EXPECT_EQ(x->reverse, y->reverse);
    const tuple* t = x->tuples;
    const tuple* u = y->tuples;
    for (; t != nullptr && u != nullptr; t = t->next, u = u->next) {
      EXPECT_EQ(t->pos, u->pos);
      EXPECT_EQ(t->diag, u->diag);
      EXPECT_EQ(t->size, u->size);
    }
    EXPECT_EQ(t == nullptr, u == nullptr);
  }
  EXPECT_EQ(x == nullptr, y == nullptr);
  EXPECT_EQ(read.records[0].last->next, nullptr);
  // last must be the second node of the list itself, not an equal copy, or appending through it
  // would miss the list.
  EXPECT_EQ(read.records[0].last, read.records[0].first->next);
}

TEST(SavedList, EveryCutIsRefused) {
  const std::string text = written(sample());
  // length stays below text.size(), so the full text is never tried; the longest cut lacks just
  // the final newline.
  for (size_t length = 0; length < text.size(); length++)
    EXPECT_NE(parse_error(text.substr(0, length)), "") << "cut at " << length;
}

TEST(SavedList, EveryChangedByteIsRefused) {
  const std::string text = written(sample());
  for (size_t at = 0; at < text.size(); at++) {
    std::string changed = text;
    // Flipping the lowest bit always gives a different byte and often a plausible one, such as 0
    // for 1, so a digit can change without breaking the syntax.
    changed[at] = static_cast<char>(changed[at] ^ 1);
    EXPECT_NE(parse_error(changed), "") << "byte " << at;
  }
}

TEST(SavedList, RefusalsSayWhy) {
  const std::string text = written(sample());
  const std::string body = body_of(text);
  // Replaces the first occurrence only, so from must be long enough to hit the intended line.
  auto edited = [&](const std::string& from, const std::string& to) {
    std::string b = body;
    size_t at = b.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return b.replace(at, from.size(), to);
  };
  struct Case {
    std::string text, error;
  };
  // Edited bodies are sealed again, otherwise the checksum would refuse them before the check
  // under test. The ma line holds left1, left2, right1, right2, so 120 with 110 puts the start
  // behind the end. In the tuple 150 140 10 the end in the first record is 150 - 140 = 10; with
  // diagonal -360 it becomes 510, beyond 500, and with size 151 the start in the second record
  // becomes -1.
  for (const Case& c : std::vector<Case>{
           {"", "is not a saved list"},
           {"moxil-saved-list 2\nwhatever follows\n", "has format version 2, this moxil reads version 1"},
           {text.substr(0, text.size() - 1), "is truncated (no closing line)"},
           {body, "is truncated (no closing line)"},
           {body + "end 2 00000000\n", "is damaged (checksum mismatch)"},
           {sealed(edited("first=1200", "first=1201"), 2), "was made from other input files"},
           {sealed(edited("E=10", "E=1"), 2), "was made with other options (E: 10 here, 1 in the list)"},
           {sealed(body, 3), "is damaged (alignment count mismatch)"},
           {sealed(edited("list 2 0", "list 0 0"), 2), "is damaged (records out of order)"},
           {sealed(edited("list 2 0", "list 3 0"), 2), "is damaged (bad number)"},
           {sealed(edited("list 2 0", "list 2 1"), 2), "is damaged (missing \"ma\" line)"},
           {sealed(edited("ma 60 80 110 200", "ma 60 80 510 200"), 2),
            "is damaged (an alignment outside its records)"},
           {sealed(edited("ma 60 80 110 200", "ma 120 80 110 200"), 2),
            "is damaged (an alignment outside its records)"},
           {sealed(edited(" 0 1 0 1 150 140 10", " 0 2 0 1 150 140 100"), 2),
            "is damaged (an alignment outside its records)"},
           {sealed(edited(" 0 1 0 1 150 140 10", " 1 1 0 1 150 140 100"), 2),
            "is damaged (an alignment outside its records)"},
           {sealed(edited(" 150 140 10", " 150 -360 10"), 2),
            "is damaged (a tuple outside its records)"},
           {sealed(edited(" 150 140 10", " 150 140 151"), 2),
            "is damaged (a tuple outside its records)"},
           {sealed(edited(" 150 140 10", " 150 140 10 7"), 2), "is damaged (extra fields)"},
       }) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(parse_error(c.text), c.error);
  }
}

TEST(SavedList, OnlyClassesAboveTheThresholdCanReachTheOutputLimit) {
  struct Case {
    int strand, score_class;
    int64_t count;
    int threshold, limit, expected;
  };
  // The top of class 6 is 63, and both comparisons are strict: 63 must exceed the threshold and
  // the count must exceed the limit. The count of 3000000000 does not fit in 32 bits.
  for (const Case& c : std::vector<Case>{
           {0, 6, 11, 62, 10, 6},    // top 63 above 62
           {1, 6, 11, 62, 10, 6},    // either strand
           {0, 6, 11, 63, 10, -1},   // top 63 not above 63
           {0, 6, 10, 0, 10, -1},    // at the limit
           {0, 31, 3000000000, 1000, 1000000, 31},
           {0, 0, 5, -1, 4, 0},      // class 0 (scores <= 0) under a negative threshold
       }) {
    // Declared inside the loop so that no count carries over from an earlier case.
    SavedStrandCounts counts[2];
    counts[c.strand].score_classes[c.score_class] = c.count;
    EXPECT_EQ(classOverOutputLimit(counts, c.threshold, c.limit), c.expected)
        << c.score_class << " " << c.threshold;
  }
}

// The first argument is reported as "here", the second as "in the list". An item found on one side
// only shows (none) for the other, and later differences, such as c in the first case, are not
// reported.
TEST(SavedList, OptionDifferenceNamesTheFirstItemThatDiffers) {
  EXPECT_EQ(firstOptionDifference("a=1;b=2;c=3", "a=1;b=5;c=4"), "b: 2 here, 5 in the list");
  EXPECT_EQ(firstOptionDifference("a=1;b=2", "a=1;b=2;c=3"), "c: (none) here, 3 in the list");
  EXPECT_EQ(firstOptionDifference("a=1;b=2", "a=1;c=2"), "b: 2 here, (none) in the list");
}

}  // namespace

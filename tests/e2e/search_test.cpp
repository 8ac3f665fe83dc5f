// Whole searches on real genomes: facts about the results that hold for any
// correct search (coverage of a known homology, coordinates inside the
// records, strands, no self match), and the orders the -s values promise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

const std::string EXAMPLES = std::string(MOXIL_SOURCE_DIR) + "/examples";
// The lengths noted here return as literals in the expect_inside calls, so a genome file that
// changes length needs both places changed.
const std::string DWV = EXAMPLES + "/dwv.fa";    // 10140 letters
const std::string VDV1 = EXAMPLES + "/vdv1.fa";  // 10112 letters
const std::string LAMBDA = "@DATA@/lambda.fa";   // 48502 letters
const std::string PIG = "@DATA@/pseudopig.fa";   // pig1..pig3
const std::string CAT = "@DATA@/pseudocat.fa";   // cat, 18803 letters

// One line of the light tabular form.
struct Hit {
  // Fields follow the column order of the table, since parse_light reads them straight across.
  // Start never exceeds end, even on the reverse strand; only strand tells the direction.
  long q_start, q_end, s_start, s_end, q_length, s_length;
  char strand;
  double bits, evalue;
};

// A final newline adds no empty last line: "a\nb\n" gives two lines. The positions test relies on
// this when it compares line counts.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<Hit> parse_light(const std::string& out) {
  std::vector<Hit> hits;
  for (const std::string& line : lines_of(out)) {
    if (line.empty() || line[0] == '#') continue;
    // Zeroed first, because a line that fails to parse is reported but still pushed, and its
    // unread fields must hold defined values.
    Hit h{};
    std::istringstream in(line);
    in >> h.q_start >> h.q_end >> h.s_start >> h.s_end >> h.q_length >> h.s_length >> h.strand >>
        h.bits >> h.evalue;
    EXPECT_FALSE(in.fail()) << line;
    hits.push_back(h);
  }
  return hits;
}

// The scratch directory lasts only for the run; callers work from the captured text. Both checks
// are non-fatal, so after a failed run the caller still parses whatever came out and needs its own
// test for an empty result.
RunResult search(const std::vector<std::string>& arguments) {
  ScratchDirectory dir;
  RunResult r = run_moxil(arguments, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("real-time spent = "), std::string::npos) << "no complete report";
  return r;
}

// Positions are 1-based and inclusive at both ends, hence the + 1: a hit from 5 to 9 has length 5.
void expect_inside(const std::vector<Hit>& hits, long length1, long length2) {
  for (const Hit& h : hits) {
    EXPECT_TRUE(1 <= h.q_start && h.q_start <= h.q_end && h.q_end <= length1) << h.q_start;
    EXPECT_TRUE(1 <= h.s_start && h.s_start <= h.s_end && h.s_end <= length2) << h.s_start;
    EXPECT_EQ(h.q_length, h.q_end - h.q_start + 1);
    EXPECT_EQ(h.s_length, h.s_end - h.s_start + 1);
    EXPECT_TRUE(h.strand == 'f' || h.strand == 'r');
  }
}

TEST(VirusPair, LongHomologyOnTheForwardStrandOnBothStrandModes) {
  struct Mode {
    std::string r;
    bool forward, reverse;
  };
  for (const Mode& mode : {Mode{"2", true, true}, Mode{"0", true, false}, Mode{"1", false, true}}) {
    SCOPED_TRACE("-r " + mode.r);
    RunResult r = search({"-d", "3", "-r", mode.r, DWV, VDV1});
    std::vector<Hit> hits = parse_light(r.out);
    ASSERT_FALSE(hits.empty());
    expect_inside(hits, 10140, 10112);
    bool long_forward = false;
    for (const Hit& h : hits) {
      EXPECT_TRUE(h.strand == 'f' ? mode.forward : mode.reverse);
      // No -e is passed, so this is the ceiling the run has to keep by default.
      EXPECT_LE(h.evalue, 10.0);
      // Near full length for genomes of 10140 and 10112 letters, so a chain of short fragments
      // does not pass for the known homology.
      if (h.strand == 'f' && h.q_length > 9000 && h.s_length > 9000 && h.evalue < 1e-100)
        long_forward = true;
    }
    EXPECT_EQ(long_forward, mode.forward);
    if (mode.forward) {
      EXPECT_EQ(hits[0].strand, 'f');  // the best alignment leads
    }
  }
}

TEST(VirusPair, PositionsFormAgreesWithTheLightTable) {
  // Hits are compared index by index, so the two forms must print the same alignments in the same
  // order, and the positions form may print nothing but alignment lines.
  std::vector<Hit> light = parse_light(search({"-d", "3", DWV, VDV1}).out);
  std::vector<std::string> positions = lines_of(search({"-d", "0", DWV, VDV1}).out);
  ASSERT_EQ(positions.size(), light.size());
  for (size_t i = 0; i < light.size(); i++) {
    long a, b, c, d;
    char strand;
    // Suppressed fields (%*s, %*d) are not counted, so 5 means four positions and the strand.
    // "*(1379-2298)(230-1152) Ev: 9.72666e-314 s: 920/923 f" gives a=1379, b=2298, c=230, d=1152
    // and 'f'.
    ASSERT_EQ(std::sscanf(positions[i].c_str(), "*(%ld-%ld)(%ld-%ld) Ev: %*s s: %*d/%*d %c", &a, &b,
                          &c, &d, &strand),
              5)
        << positions[i];
    EXPECT_EQ(strand, light[i].strand);
    EXPECT_EQ(c, light[i].s_start);
    EXPECT_EQ(d, light[i].s_end);
    if (strand == 'f') {
      EXPECT_EQ(a, light[i].q_start);
      EXPECT_EQ(b, light[i].q_end);
    } else {
      EXPECT_EQ(a, light[i].q_end);  // first-file positions count down on the reverse strand
      EXPECT_EQ(b, light[i].q_start);
    }
  }
}

TEST(SingleSequence, LambdaAgainstItselfNeverReportsTheMainDiagonal) {
  RunResult r = search({"-d", "3", LAMBDA});
  std::vector<Hit> hits = parse_light(r.out);
  ASSERT_FALSE(hits.empty());
  expect_inside(hits, 48502, 48502);
  for (const Hit& h : hits) {
    // On the reverse strand equal ranges are legitimate: a stretch can pair with its own reverse
    // complement.
    if (h.strand != 'f') continue;
    EXPECT_FALSE(h.q_start == h.s_start && h.q_end == h.s_end) << h.q_start << "-" << h.q_end;
    // A forward self match lies on one side of the main diagonal, clear of the tandem distance.
    EXPECT_TRUE(h.q_end + 16 < h.s_start || h.s_end + 16 < h.q_start ||
                h.q_start != h.s_start)
        << h.q_start;
  }
}

// The alignments of the full form: record names and scores, in printed order.
struct Entry {
  std::string first, second;
  long score;
};

// A header line opens an entry and a later score line fills the newest one. An entry without a
// score line keeps 0, and a score line before the first header is ignored.
std::vector<Entry> parse_full(const std::string& out) {
  std::vector<Entry> entries;
  for (const std::string& line : lines_of(out)) {
    if (line.rfind("* \"", 0) == 0) {
      Entry e{};
      // In a line such as * "_pig1" / "_cat" the first name starts at 3 and a is 8, so its length
      // is 5; b is 10, the second name starts at 13 and c is 17, giving length 4.
      size_t a = line.find('"', 3);
      size_t b = line.find("/ \"", a);
      size_t c = line.find('"', b + 3);
      e.first = line.substr(3, a - 3);
      e.second = line.substr(b + 3, c - b - 3);
      entries.push_back(e);
    } else if (line.rfind("* score = ", 0) == 0 && !entries.empty()) {
      entries.back().score = std::atol(line.c_str() + 10);
    }
  }
  return entries;
}

TEST(SoftMasking, LowercaseMaskingFindsNoMoreSeedHits) {
  // Reads the number after "total:" (6 characters) on the single hit line; atol skips the padding
  // blanks.
  auto single_hits = [](const std::string& report) {
    size_t at = report.find("# single hit       =");
    EXPECT_NE(at, std::string::npos);
    size_t total = report.find("total:", at);
    return std::atol(report.c_str() + total + 6);
  };
  RunResult plain = search({"-d", "1", PIG, CAT});
  RunResult masked = search({"-d", "1", "-l", PIG, CAT});
  // Strictly fewer: equal counts would mean that -l had no effect on this pair.
  EXPECT_LT(single_hits(masked.err), single_hits(plain.err));
  for (const RunResult* r : {&plain, &masked}) {
    std::vector<Entry> entries = parse_full(r->out);
    ASSERT_FALSE(entries.empty());
    for (const Entry& e : entries) {
      EXPECT_TRUE(e.first == "_pig1" || e.first == "_pig2" || e.first == "_pig3") << e.first;
      EXPECT_EQ(e.second, "_cat");
    }
  }
}

// Checks the printed order of (first record, second record, score) against
// what the tens digit of -s promises when the key is the score.
struct Keyed {
  // c1 and c2 are 0-based places of the records in the first and second file, as record_index
  // gives them.
  int c1, c2;
  long key;
};

// Ties are allowed, and a list of no or one item passes.
bool descending(const std::vector<Keyed>& run) {
  for (size_t i = 1; i < run.size(); i++)
    if (run[i].key > run[i - 1].key) return false;
  return true;
}

// Splits into maximal runs of equal group value.
template <typename Group>
std::vector<std::vector<Keyed>> runs(const std::vector<Keyed>& list, Group group) {
  // Group values 0,0,1,0 give three runs: {0,0}, {1}, {0}. No run is ever empty, so callers may
  // read run[0].
  std::vector<std::vector<Keyed>> out;
  for (const Keyed& k : list) {
    if (out.empty() || group(out.back().back()) != group(k)) out.emplace_back();
    out.back().push_back(k);
  }
  return out;
}

template <typename Group>
bool contiguous(const std::vector<Keyed>& list, Group group) {
  // Counts the runs per group value; a second run of the same value means the group was split, as
  // with 0,0,1,0.
  std::map<long, int> seen;
  for (const auto& run : runs(list, group))
    if (seen[group(run[0])]++ > 0) return false;
  return true;
}

// Neighbouring runs differ in value, so passing means strictly rising values. That also rules out
// split groups, which is why check_order asks for no separate contiguous check beside it.
template <typename Group>
bool groups_in_file_order(const std::vector<Keyed>& list, Group group) {
  auto all = runs(list, group);
  for (size_t i = 1; i < all.size(); i++)
    if (group(all[i][0]) < group(all[i - 1][0])) return false;
  return true;
}

// Groups ranked by their first (best) record.
template <typename Group>
bool groups_ranked_by_best(const std::vector<Keyed>& list, Group group) {
  auto all = runs(list, group);
  for (size_t i = 1; i < all.size(); i++)
    if (all[i][0].key > all[i - 1][0].key) return false;
  return true;
}

// Looks at each run alone, so a split group could pass piece by piece; pair it with contiguous or
// groups_in_file_order.
template <typename Group>
bool each_group_descending(const std::vector<Keyed>& list, Group group) {
  for (const auto& run : runs(list, group))
    if (!descending(run)) return false;
  return true;
}

void check_order(int tens, const std::vector<Keyed>& list) {
  auto first = [](const Keyed& k) { return long(k.c1); };
  auto second = [](const Keyed& k) { return long(k.c2); };
  // Orders by first record, then second, as long as c2 stays below 1000: (1,2) becomes 1002 and
  // (2,0) becomes 2000.
  auto pair = [](const Keyed& k) { return long(k.c1) * 1000 + k.c2; };
  switch (tens) {
    case 0:
      EXPECT_TRUE(descending(list));
      break;
    case 1:
      EXPECT_TRUE(groups_in_file_order(list, first));
      EXPECT_TRUE(each_group_descending(list, first));
      break;
    case 2:
      EXPECT_TRUE(groups_in_file_order(list, second));
      EXPECT_TRUE(each_group_descending(list, second));
      break;
    case 3:
      EXPECT_TRUE(groups_in_file_order(list, pair));
      EXPECT_TRUE(each_group_descending(list, pair));
      break;
    case 4:
    // The leading record of a first-file group stands for its best score. That suits these inputs,
    // where one side has a single record: either there is one first-file group, or each holds one
    // second-file group.
    case 6:
      EXPECT_TRUE(contiguous(list, first));
      EXPECT_TRUE(groups_ranked_by_best(list, first));
      for (const auto& run : runs(list, first)) {
        EXPECT_TRUE(groups_in_file_order(run, second));
        EXPECT_TRUE(each_group_descending(run, second));
      }
      break;
    case 5:  // one first-file record here: its second-file groups ranked by their best
      EXPECT_TRUE(contiguous(list, second));
      EXPECT_TRUE(groups_ranked_by_best(list, second));
      EXPECT_TRUE(each_group_descending(list, second));
      break;
    case 7:
      EXPECT_TRUE(groups_in_file_order(list, first));
      for (const auto& run : runs(list, first)) {
        EXPECT_TRUE(contiguous(run, second));
        EXPECT_TRUE(groups_ranked_by_best(run, second));
        EXPECT_TRUE(each_group_descending(run, second));
      }
      break;
    case 8:
      EXPECT_TRUE(contiguous(list, pair));
      EXPECT_TRUE(groups_ranked_by_best(list, pair));
      EXPECT_TRUE(each_group_descending(list, pair));
      break;
  }
}

// Indexes count within a file, so _pig1 and _cat can both be 0. An unknown name fails the test and
// yields -1 instead of dereferencing end().
int record_index(const std::string& name) {
  static const std::map<std::string, int> index = {
      {"_pig1", 0}, {"_pig2", 1}, {"_pig3", 2}, {"_cat", 0}};
  auto it = index.find(name);
  EXPECT_NE(it, index.end()) << name;
  return it == index.end() ? -1 : it->second;
}

TEST(SortOrders, EveryTensDigitOnAMultiRecordPair) {
  // cat (one record) against the three pig records exercises the second-file
  // groupings; pig against cat the first-file ones.
  struct Pair {
    std::string first, second;
  };
  for (const Pair& p : {Pair{CAT, PIG}, Pair{PIG, CAT}}) {
    for (int tens = 0; tens <= 8; tens++) {
      // With PIG first every c2 is 0, so case 5 would demand one descending list across all three
      // pig records.
      if (tens == 5 && p.first == PIG) continue;  // covered with one first-file record
      SCOPED_TRACE(p.first + " " + p.second + " -s " + std::to_string(tens * 10));
      RunResult r = search({"-s", std::to_string(tens * 10), p.first, p.second});
      std::vector<Keyed> list;
      for (const Entry& e : parse_full(r.out))
        list.push_back({record_index(e.first), record_index(e.second), e.score});
      // Very short lists would satisfy the order checks trivially.
      ASSERT_GT(list.size(), 3u);
      check_order(tens, list);
    }
  }
}

}  // namespace

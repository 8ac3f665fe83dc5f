// A batch of first-file records scanned together gives every record exactly
// what its own two-sequence scan gives it in a fresh context.
#include "seed/batch_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "align/kernel_sweep.h"
#include "assembly/assemble.h"
#include "core/feature.h"
#include "core/held_output.h"
#include "driver/feature.h"
#include "seed/scan.h"
#include "seed/scan_core.h"
#include "seed_fixture.h"

using namespace seedtest;

namespace {

std::string Mutate(std::string s, unsigned seed) {
  std::mt19937 rng(seed);
  for (char& c : s)
    if (rng() % 12 == 0) c = "ACGT"[rng() % 4];
  return s;
}

std::string ReverseComplement(const std::string& s) {
  std::string r(s.rbegin(), s.rend());
  for (char& c : r) c = c == 'A' ? 'T' : c == 'T' ? 'A' : c == 'C' ? 'G' : c == 'G' ? 'C' : c;
  return r;
}

std::string Repeat(const std::string& unit, int times) {
  std::string s;
  for (int i = 0; i < times; i++) s += unit;
  return s;
}

// First-file records (each its own letter buffer) and the second file's
// records laid end to end.
struct Input {
  std::vector<std::vector<unsigned char>> first;
  std::vector<int> budget;  // progress dots of each first-file record
  std::vector<unsigned char> second;
  std::vector<int> sizes, starts;

  Input(const std::vector<std::string>& first_records, const std::vector<std::string>& second_records) {
    for (size_t m = 0; m < first_records.size(); m++) {
      first.push_back(Encode(first_records[m]));
      budget.push_back(std::vector<int>{80, 40, 13, 1, 0}[m % 5]);
    }
    std::string all;
    for (const std::string& r : second_records) {
      starts.push_back((int)all.size());
      sizes.push_back((int)r.size());
      all += r;
    }
    second = Encode(all);
  }
  int L1(int m) const { return (int)first[m].size() - 1; }
  int total() const { return (int)second.size() - 1; }
};

// What a record's scan leaves for the later stages and the run report.
struct Outcome {
  std::vector<std::vector<double>> alignments;  // every field, then the tuples
  std::vector<int64_t> counters;                // every counter, then the 32 class counts
  int min_score = 0;
  int dots = 0;
  std::string messages;  // held, not written
};

Outcome OutcomeOf(const Feature* f, const HeldOutput& held, const std::string& err) {
  Outcome o;
  for (const MA* m = f->ma_first; m; m = m->next) {
    std::vector<double> v = {(double)m->left1, (double)m->left2, (double)m->right1, (double)m->right2,
                             (double)m->score, m->entropy, m->mutual_info, (double)m->transitions,
                             (double)m->transversions, (double)m->gap_columns, (double)m->gap_bases1,
                             (double)m->gap_bases2, (double)m->gap_opens1, (double)m->gap_opens2,
                             (double)m->chunk1, (double)m->chunk2, (double)m->reverse};
    for (int i = 0; i < 3; i++) v.push_back(m->mismatch_codon1[i]), v.push_back(m->mismatch_codon2[i]);
    for (const tuple* t = m->tuples; t; t = t->next) v.insert(v.end(), {(double)t->pos, (double)t->diag, (double)t->size});
    o.alignments.push_back(v);
  }
  const StrandCounters& c = f->counters;
  o.counters = {c.nb_keys_removed,  c.nb_single_hit,      c.nb_single_hit_tests, c.nb_single_hit_ext,
                c.nb_align_tested,  c.nb_chains_built,    c.nb_align_detected,   c.nb_grouping_tests,
                c.nb_align_postpros, c.nb_align_linked};
  o.counters.insert(o.counters.end(), c.MAcount, c.MAcount + 32);
  o.min_score = f->min_score;
  o.dots = f->dots_done;
  EXPECT_EQ(err, std::string(f->dots_done, '.'));  // nothing but this record's dots
  o.messages = held.err + "|" + held.out;
  return o;
}

void Prepare(Feature* f, const Input& in, int m, int threshold) {
  f->seq = const_cast<unsigned char*>(in.first[m].data());
  f->seqlen = in.L1(m);
  f->chunk1 = m;
  f->reverse = 0;
  f->min_score = threshold;
}

// Record m alone, in a fresh context.
Outcome ScanAlone(const Input& in, int m, ScanSettings settings, int threshold) {
  Feature* f = nullptr;
  InitFeature(&f);
  kernel_score_tables(substitution_matrix, f->kernel_scores);
  Prepare(f, in, m, threshold);
  HeldOutput held;
  f->held = &held;
  settings.dot_budget = in.budget[m];
  AssemblySink sink(f);
  testing::internal::CaptureStderr();
  ScanTwoSequences(f->seq, f->seqlen, in.second.data(), in.total(), (int)in.sizes.size(),
                   in.sizes.data(), in.starts.data(), settings, f, sink);
  Outcome o = OutcomeOf(f, held, testing::internal::GetCapturedStderr());
  std::free(f->buffer01);  // the largest part; the rest is small
  FreeDiagTables(&f->diag_tables);
  return o;
}

// Records `order` scanned together in `base`'s buffers, as the record loop
// lends them to the records of one batch.
std::vector<Outcome> ScanTogether(const Input& in, const std::vector<int>& order,
                                  const ScanSettings& settings, int threshold, Feature* base) {
  const int n = (int)order.size();
  std::vector<Feature*> f(n, nullptr);
  std::vector<HeldOutput> held(n);
  std::vector<AssemblySink> sinks;
  sinks.reserve(n);
  std::vector<BatchRecord> records(n);
  for (int i = 0; i < n; i++) {
    InitRecordFeature(&f[i]);
    Prepare(f[i], in, order[i], threshold);
    LendWorkBuffers(base, f[i]);
    f[i]->held = &held[i];
    sinks.emplace_back(f[i]);
    records[i] = {f[i]->seq, f[i]->seqlen, f[i], &sinks[i], in.budget[order[i]]};
  }
  CpuClocks clocks{};
  testing::internal::CaptureStderr();
  ScanBatch(records.data(), n, in.second.data(), in.total(), (int)in.sizes.size(), in.sizes.data(),
            in.starts.data(), settings, base->key_tables, &clocks);
  const std::string err = testing::internal::GetCapturedStderr();
  std::vector<Outcome> out;
  int dots = 0;
  for (int i = 0; i < n; i++) {
    out.push_back(OutcomeOf(f[i], held[i], std::string(f[i]->dots_done, '.')));
    dots += f[i]->dots_done;
    ReturnWorkBuffers(f[i]);
  }
  EXPECT_EQ(err, std::string(dots, '.'));
  return out;
}

void ExpectSame(const Outcome& together, const Outcome& alone, const std::string& label) {
  EXPECT_EQ(together.alignments, alone.alignments) << label;
  EXPECT_EQ(together.counters, alone.counters) << label;
  EXPECT_EQ(together.min_score, alone.min_score) << label;
  EXPECT_EQ(together.dots, alone.dots) << label;
  EXPECT_EQ(together.messages, alone.messages) << label;
}

struct BatchScanTest : ::testing::Test {
  int saved_rho = rho, saved_delta = delta, saved_span = chain_span, saved_limit = Parameters.output_limit;

  void SetUp() override {
    UseDefaultReach();
  }
  void TearDown() override {
    rho = saved_rho;
    delta = saved_delta;
    chain_span = saved_span;
    Parameters.output_limit = saved_limit;
    std::free(gv_delta_shift);
    gv_delta_shift = nullptr;
    initialise_deltashift(delta);
  }

  // The records in `order` scanned together (twice over the same buffers,
  // the second time in the reverse order) against each alone; returns the
  // outcomes alone.
  std::vector<Outcome> ExpectBatchAsAlone(const Input& in, const ScanSettings& settings, int threshold,
                                          const std::string& label) {
    std::vector<Outcome> alone;
    for (int m = 0; m < (int)in.first.size(); m++) alone.push_back(ScanAlone(in, m, settings, threshold));
    std::vector<int> order;
    for (int m = 0; m < (int)in.first.size(); m++) order.push_back(m);
    Feature* base = nullptr;
    InitFeature(&base);
    kernel_score_tables(substitution_matrix, base->kernel_scores);
    for (int pass = 0; pass < 2; pass++) {
      const std::vector<Outcome> together = ScanTogether(in, order, settings, threshold, base);
      for (size_t i = 0; i < order.size(); i++)
        ExpectSame(together[i], alone[order[i]],
                   label + " pass " + std::to_string(pass) + " record " + std::to_string(order[i]));
      std::reverse(order.begin(), order.end());
    }
    std::free(base->buffer01);
    return alone;
  }
};

// Second-file records and first-file records cut from them with changes:
// dense hits, a record shorter than every span, one between the spans, one
// without a key, a tandem repeat whose keys the trim and the cap remove,
// and one on the reverse strand.
TEST_F(BatchScanTest, EveryRecordGetsItsOwnScan) {
  const std::string s0 = RandomText(1500, 31), s2 = RandomText(1000, 32), s3 = Repeat("ACGTTG", 80);
  const std::vector<std::string> second = {s0, "ACGTA", s2, s3, Mutate(s0.substr(700, 400), 33)};
  const std::vector<std::string> first = {
      Mutate(s0.substr(200, 600), 34),
      "ACGT",
      Mutate(s2.substr(100, 300) + s0.substr(1000, 300), 35),
      std::string(300, 'N'),
      Repeat("ACGTTG", 60) + Mutate(s2.substr(600, 200), 36),
      "GATTAC",
      ReverseComplement(Mutate(s2.substr(700, 250), 37)),
      RandomText(900, 38) + Mutate(s3.substr(0, 150), 39),
  };
  const Input in(first, second);
  struct Case {
    const char* name;
    std::vector<std::string> seeds;
    int hit_criterion;
    double trim;
    int max_occ;
    int output_limit;  // 1000000: never reached
    bool removes_some;  // the trim or the cap removes keys of some records but not of all
  } cases[] = {
      {"dense -c 2", {"###"}, 2, 0, 0, 1000000, false},
      {"two seeds -c 2", {"##-#@", "#@#--##"}, 2, 0, 0, 1000000, false},
      {"two seeds -c 1", {"##-#@", "#@#--##"}, 1, 0, 0, 1000000, false},
      {"trim -c 1", {"###"}, 1, 0.6, 0, 1000000, true},
      {"cap -c 2", {"####", "##-@#"}, 2, 0, 12, 1000000, true},
      {"trim and cap -c 1", {"##-#@", "#@#--##"}, 1, 0.3, 20, 1000000, true},
      {"-O 2 -c 2", {"##-#@", "#@#--##"}, 2, 0, 0, 2, false},
      {"-O 1 -c 1", {"###-#"}, 1, 0, 0, 1, false},
      // the batch's index direct, the shortest records' own hashed
      {"weight 12 -c 1", {"######", "##@#-#@##"}, 1, 0.001, 0, 1000000, false},
      // both hashed
      {"weight 20 -c 2", {"##########", "#####-##-###"}, 2, 0.001, 0, 1000000, false},
  };
  for (const Case& c : cases) {
    SetSeeds(c.seeds);
    Parameters.output_limit = c.output_limit;
    ScanSettings settings = RunScanSettings();
    settings.hit_criterion = c.hit_criterion;
    settings.trim = c.trim;
    settings.max_occ = c.max_occ;
    settings.scanned_letters = in.total();
    const std::vector<Outcome> alone = ExpectBatchAsAlone(in, settings, 30, c.name);
    // What makes the case worth its name, seen in the records alone.
    int removing = 0, raised = 0, hits_of_n_record = (int)alone[3].counters[1];
    for (const Outcome& o : alone) removing += o.counters[0] > 0, raised += o.min_score > 30;
    EXPECT_EQ(hits_of_n_record, 0) << c.name;
    EXPECT_GT(alone[0].counters[1], c.seeds[0].size() < 6 ? 5000 : 100) << c.name;
    EXPECT_FALSE(alone[0].alignments.empty()) << c.name;
    if (c.removes_some) {
      EXPECT_GT(removing, 0) << c.name;
      EXPECT_LT(removing, (int)first.size() - 3) << c.name;  // three records have no key at all
    }
    EXPECT_EQ(raised > 0, c.output_limit < 10) << c.name;
  }
}

// Hits of seed 0 between s1 and s2: for each window of s2, the windows of s1
// with its key.
int64_t IndexHits(const std::string& s1, const std::string& s2) {
  const std::vector<unsigned char> a = Encode(s1), b = Encode(s2);
  std::map<int64_t, int64_t> count;
  for (int i = 0; i + span[0] <= (int)s1.size(); i++) count[ComputeSeedKey(RunSeedTable(), 0, a.data(), i)]++;
  int64_t hits = 0;
  for (int i = 0; i + span[0] <= (int)s2.size(); i++) {
    const int64_t key = ComputeSeedKey(RunSeedTable(), 0, b.data(), i);
    if (key >= 0 && count.count(key)) hits += count[key];
  }
  return hits;
}

// A long record and short ones: the long one records more hits in one
// second-file record than its list of recorded diagonals holds, so its
// tables are cleared whole before the next record, the short ones' through
// their lists.
TEST_F(BatchScanTest, FullClearOfOneRecordLeavesTheOthersAlone) {
  const std::string genome = RandomText(70000, 41);
  const std::string s0 = Mutate(genome.substr(30000, 250), 42) + RandomText(80, 43);
  const std::vector<std::string> second = {s0, Mutate(genome.substr(500, 200), 44), RandomText(150, 45)};
  const std::vector<std::string> first = {Mutate(s0.substr(0, 300), 46), genome,
                                          Mutate(second[1].substr(20, 150), 47), "ACGTACGTAC"};
  const Input in(first, second);
  SetSeeds({"####"});
  for (int criterion : {2, 1}) {
    ScanSettings settings = RunScanSettings();
    settings.hit_criterion = criterion;
    settings.trim = 0;
    settings.max_occ = 0;
    settings.scanned_letters = in.total();
    const std::vector<Outcome> alone =
        ExpectBatchAsAlone(in, settings, 30, "-c " + std::to_string(criterion));
    EXPECT_FALSE(alone[1].alignments.empty());
    EXPECT_FALSE(alone[2].alignments.empty());
  }
  EXPECT_GT(IndexHits(genome, s0), DIAG_USED_SIZE + 10000);
  EXPECT_GT(DiagSlots(ScanKind::Two, 70000, RunScanSettings()), DIAG_USED_SIZE);
}

}  // namespace

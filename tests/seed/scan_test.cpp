// Whole scans and the hand-over to assembly (with the real assembler).
#include "seed/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "assembly/assemble.h"
#include "core/feature.h"
#include "core/tuple_pool.h"
#include "driver/feature.h"
#include "seed/scan_core.h"
#include "seed/seed_key.h"
#include "seed_fixture.h"

using namespace seedtest;

namespace {

struct ScanFixture : ::testing::Test {
  Feature* f = nullptr;
  AssemblySink assembler{nullptr};  // chains go to f's alignment list
  int saved_rho = rho, saved_delta = delta, saved_span = chain_span, saved_chunk = selected_chunk;
  double saved_trim = Parameters.trim;
  int saved_mode = Parameters.strand_mode;

  void SetUp() override {
    UseDefaultReach();
    selected_chunk = 1;  // a fixed dot budget: 80 with one strand
    Parameters.strand_mode = 0;
    Parameters.trim = 0;
    InitFeature(&f);
    assembler.feature = f;
    f->min_score = 40;
  }
  void TearDown() override {
    rho = saved_rho;
    delta = saved_delta;
    chain_span = saved_span;
    selected_chunk = saved_chunk;
    Parameters.trim = saved_trim;
    Parameters.strand_mode = saved_mode;
    std::free(gv_delta_shift);
    gv_delta_shift = nullptr;
    initialise_deltashift(delta);
  }
};

// Pairs of windows with the same key, over every seed, that `keep` accepts.
template <typename Keep>
int BruteForceHits(const std::vector<unsigned char>& s1, int L1, const unsigned char* s2, int L2, Keep keep) {
  int hits = 0;
  for (int s = 0; s < nbseeds; s++)
    for (int a = 0; a + span[s] <= L2; a++) {
      const int64_t k2 = ComputeSeedKey(RunSeedTable(), s, s2, a);
      if (k2 < 0) continue;
      for (int b = 0; b + span[s] <= L1; b++)
        if (ComputeSeedKey(RunSeedTable(), s, s1.data(), b) == k2 && keep(b + span[s], a + span[s])) hits++;
    }
  return hits;
}

std::string Mutate(std::string s, unsigned seed) {
  std::mt19937 rng(seed);
  for (char& c : s)
    if (rng() % 12 == 0) c = "ACGT"[rng() % 4];
  return s;
}

// A sink that only records what it is handed: every chain arrives once, with
// its tuples on the record being scanned, and nothing reaches assembly.
struct RecordingSink final : ChainSink {
  std::vector<int> records;  // chunk2 of each chain, in hand-over order
  Feature* f = nullptr;
  int tuples = 0;
  void take(TupleList* cell, const unsigned char*, int, const unsigned char*, int) override {
    records.push_back(f->chunk2);
    for (tuple* t = cell->tuples; t; t = t->next) tuples += 1;
    PoolReleaseTuples(f->tuple_pool, cell->tuples);
    cell->tuples = nullptr;
  }
};

TEST_F(ScanFixture, ChainsGoToTheSinkGivenInRecordOrder) {
  SetSeeds({"##-#-@##"});
  const std::string first = RandomText(3000, 4);
  const std::vector<std::string> records = {Mutate(first.substr(0, 800), 7), Mutate(first.substr(1500, 900), 8)};
  const std::string all = records[0] + records[1];
  const std::vector<int> sizes = {800, 900}, starts = {0, 800};
  const std::vector<unsigned char> s1 = Encode(first), s2 = Encode(all);
  RecordingSink sink;
  sink.f = f;
  testing::internal::CaptureStderr();
  ScanTwoSequences(s1.data(), 3000, s2.data(), 1700, 2, sizes.data(), starts.data(), RunScanSettings(), f, sink);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ((int)sink.records.size(), f->counters.nb_chains_built);
  EXPECT_GE(sink.tuples, f->counters.nb_chains_built);
  EXPECT_TRUE(std::is_sorted(sink.records.begin(), sink.records.end()));
  EXPECT_EQ(sink.records.front(), 0);
  EXPECT_EQ(sink.records.back(), 1);
  EXPECT_EQ(f->ma_first, nullptr);
  EXPECT_EQ(f->chains.tuple_first, nullptr);  // only the sentinel was left, and it is gone
}

TEST_F(ScanFixture, TwoSequencesEveryHitOfEveryRecord) {
  SetSeeds({"##-#-@##", "##@#--##"});
  const std::string first = RandomText(3000, 1, "ACGTACGTACGTN");
  const std::vector<std::string> records = {RandomText(2000, 2), "ACG", Mutate(first.substr(500, 1000), 3)};
  std::string all;
  std::vector<int> sizes, starts;
  for (const std::string& r : records) starts.push_back((int)all.size()), sizes.push_back((int)r.size()), all += r;
  const std::vector<unsigned char> s1 = Encode(first), s2 = Encode(all);
  int expected = 0;
  for (size_t c = 0; c < records.size(); c++)
    expected += BruteForceHits(s1, 3000, s2.data() + starts[c], sizes[c], [](int, int) { return true; });

  testing::internal::CaptureStderr();
  ScanTwoSequences(s1.data(), 3000, s2.data(), (int)all.size(), 3, sizes.data(), starts.data(), RunScanSettings(), f, assembler);
  const std::string dots = testing::internal::GetCapturedStderr();
  EXPECT_EQ(f->counters.nb_single_hit, expected);
  EXPECT_EQ(f->counters.nb_align_tested, f->counters.nb_chains_built);  // every chain handed over
  EXPECT_GT(f->counters.nb_chains_built, 0);
  EXPECT_EQ(f->chunk2, 3);
  EXPECT_EQ(dots, std::string(80, '.'));
  ASSERT_NE(f->ma_first, nullptr);
  bool homology = false;
  for (MA* m = f->ma_first; m; m = m->next) {
    homology |= m->chunk2 == 2 && m->right2 - m->left2 > 500 && m->left1 - m->left2 == 500;
    for (tuple* t = m->tuples; t; t = t->next) {  // diagonals free of diag_shift
      EXPECT_LE(m->left1, t->pos - t->diag - t->size);
      EXPECT_LE(t->pos - t->diag, m->right1);
      EXPECT_LE(m->left2, t->pos - t->size);
      EXPECT_LE(t->pos, m->right2);
    }
  }
  EXPECT_TRUE(homology);
  EXPECT_EQ(f->chains.tuple_first, nullptr);
  EXPECT_EQ(f->chains.last_tuple_ptr_with_diag, nullptr);
}

// A context keeps its diagonal tables and its tuple pool for the next scan:
// that scan finds what a fresh context finds, whether the scan before it
// recorded few diagonals or overflowed the recorded list (which clears all
// its slots), and whether the next record needs fewer slots or more.
TEST_F(ScanFixture, ReusedContextFindsWhatAFreshOneFinds) {
  const std::string second = RandomText(1200, 21);
  const std::vector<unsigned char> s2 = Encode(second);
  const int size = 1200, start = 0;
  struct Case {
    const char* seed;  // "##": 16 keys, hits on most diagonals
    int before, next;
  };
  for (Case c : {Case{"##", 300, 1200}, Case{"##", 1200, 300}, Case{"####", 300, 17000}}) {
    SetSeeds({c.seed});
    const std::vector<unsigned char> a = Encode(Mutate(second.substr(0, std::min(c.before, 1200)), 22));
    const std::vector<unsigned char> b = Encode(Mutate(RandomText(c.next, 23).replace(0, 600, second.substr(300, 600)), 24));
    auto scan = [&](Feature* g, const std::vector<unsigned char>& s1) {
      testing::internal::CaptureStderr();
      AssemblySink sink(g);
      ScanTwoSequences(s1.data(), (int)s1.size() - 1, s2.data(), size, 1, &size, &start,
                       RunScanSettings(), g, sink);
      testing::internal::GetCapturedStderr();
    };
    auto found = [](const MA* m) {
      std::vector<std::vector<int>> v;
      for (; m; m = m->next) v.push_back({m->left1, m->left2, m->right1, m->right2, m->score});
      return v;
    };
    Feature* reused = nullptr;
    Feature* fresh = nullptr;
    InitFeature(&reused);
    InitFeature(&fresh);
    reused->min_score = fresh->min_score = 40;
    scan(reused, a);
    const int hits_before = reused->counters.nb_single_hit;
    MA* last = reused->ma_last;
    scan(reused, b);
    scan(fresh, b);
    EXPECT_EQ(found(last ? last->next : reused->ma_first), found(fresh->ma_first)) << c.before << " then " << c.next;
    EXPECT_EQ(reused->counters.nb_single_hit - hits_before, fresh->counters.nb_single_hit);
    EXPECT_EQ(hits_before > DIAG_USED_SIZE, c.before == 1200);
    EXPECT_EQ(reused->diag_tables.slots > 2048, c.next > 1200);
  }
}

// Alignments (every field, tuples included) and counters a scan leaves.
std::vector<std::vector<int64_t>> ScanResult(const Feature* g) {
  std::vector<std::vector<int64_t>> v;
  for (const MA* m = g->ma_first; m; m = m->next) {
    v.push_back({m->left1, m->left2, m->right1, m->right2, m->score, m->chunk2, m->gap_columns,
                 m->gap_opens1, m->gap_opens2, m->transitions, m->transversions});
    for (const tuple* t = m->tuples; t; t = t->next) v.back().insert(v.back().end(), {t->pos, t->diag, t->size});
  }
  const StrandCounters& c = g->counters;
  v.push_back({c.nb_keys_removed, c.nb_single_hit, c.nb_single_hit_tests, c.nb_single_hit_ext,
               c.nb_align_tested, c.nb_chains_built, g->min_score});
  v.back().insert(v.back().end(), c.MAcount, c.MAcount + 32);
  return v;
}

// The two-sequence and the reverse self scans size their diagonal tables to
// the indexed record; larger tables (the mask the scans had before, or
// tight tables in a context that already holds far more slots) give the
// same alignments and counters. Dense seeds fill every
// slot; the short record's tables wrap within a few windows.
TEST_F(ScanFixture, TightDiagonalTablesActAsLargerOnes) {
  const std::string second = RandomText(1500, 51);
  std::string palindromic = RandomText(1200, 52);  // holds inverted repeats
  for (int at : {100, 700}) {
    std::string piece = Mutate(palindromic.substr(at + 200, 250), 53 + at), rc;
    for (int i = (int)piece.size() - 1; i >= 0; i--) rc += "TGCA"[std::string("ACGT").find(piece[i])];
    palindromic.replace(at, 250, rc);
  }
  std::vector<std::string> firsts = {Mutate(second.substr(300, 900), 54), Mutate(second.substr(40, 60), 55), ""};
  const std::vector<int> sizes = {1000, 500}, starts = {0, 1000};
  const std::vector<unsigned char> s2 = Encode(second);
  struct Reach { int rho, delta; };
  for (Reach reach : {Reach{135, 6}, Reach{20, 0}, Reach{400, 12}}) {
    rho = reach.rho;
    delta = reach.delta;
    chain_span = rho + delta + 1;
    std::free(gv_delta_shift);
    gv_delta_shift = nullptr;
    initialise_deltashift(delta);
    for (const std::vector<std::string>& seeds : std::vector<std::vector<std::string>>{{"###"}, {"##-#@", "#@#--##"}}) {
      SetSeeds(seeds);
      // A record whose tables have no slot to spare: 1024 slots for a need of 1022.
      firsts[2] = Mutate(second.substr(200, 1022 - rho - delta - max_span - 1), 56);
      for (int criterion : {2, 1}) {
        // kind 0: record k against the second file; kind 1: the palindromic text against its reverse complement
        for (int kind = 0; kind < 2; kind++) {
          for (int k = 0; k < (kind == 0 ? 3 : 1); k++) {
            const std::vector<unsigned char> s1 = Encode(kind == 0 ? firsts[k] : palindromic);
            const int L1 = (int)s1.size() - 1;
            std::vector<unsigned char> rc(s1.size(), 0);
            for (int i = 0; i < L1; i++) rc[i] = Parameters.complement_code[s1[L1 - 1 - i]];
            std::vector<std::vector<int64_t>> tight;
            for (int variant = 0; variant < 3; variant++) {
              ScanSettings settings = RunScanSettings();
              settings.hit_criterion = criterion;
              settings.scanned_letters = 1500;
              settings.diag_mask_floor = variant == 1 ? L1 + 16388 + rho + delta : 0;
              Feature* g = nullptr;
              InitFeature(&g);
              g->min_score = 30;
              if (variant == 2) ReadyDiagTables(&g->diag_tables, size_t{1} << 18);
              AssemblySink sink(g);
              testing::internal::CaptureStderr();
              if (kind == 0)
                ScanTwoSequences(s1.data(), L1, s2.data(), 1500, 2, sizes.data(), starts.data(), settings, g, sink);
              else
                ScanSelfReverse(rc.data(), s1.data(), L1, settings, g, sink);
              testing::internal::GetCapturedStderr();
              if (variant == 0) {
                tight = ScanResult(g);
                EXPECT_GT(tight.size(), 2u);
                EXPECT_LT(g->diag_tables.slots, size_t{1} << 12);
                if (kind == 0 && k == 2) {
                  EXPECT_EQ(g->diag_tables.slots, 1024u);
                }
              } else {
                EXPECT_EQ(ScanResult(g), tight) << "rho " << rho << " delta " << delta << " " << seeds[0]
                                                << " -c " << criterion << " kind " << kind << " record " << k
                                                << " variant " << variant;
              }
              std::free(g->buffer01);
              FreeDiagTables(&g->diag_tables);
            }
          }
        }
      }
    }
  }
}

TEST_F(ScanFixture, SelfForwardKeepsHitsAwayFromTheMainDiagonal) {
  SetSeeds({"##-#-@##"});
  std::string text = RandomText(1500, 4);
  text.replace(800, 200, Mutate(text.substr(200, 200), 5));  // a direct repeat
  const std::vector<unsigned char> s = Encode(text);
  for (int T : {0, 16, 600}) {
    Parameters.tandem_distance = T;
    Feature before = *f;
    testing::internal::CaptureStderr();
    ScanSelfForward(s.data(), 1500, RunScanSettings(), f, assembler);
    testing::internal::GetCapturedStderr();
    const int expected = BruteForceHits(s, 1500, s.data(), 1500, [T](int e1, int e2) { return e1 < e2 - T; });
    EXPECT_EQ(f->counters.nb_single_hit - before.counters.nb_single_hit, expected) << "T " << T;
    EXPECT_EQ(f->diag_shift, 0);
  }
  Parameters.tandem_distance = 16;
}

TEST_F(ScanFixture, SelfReverseKeepsOneOfEachMirrorPair) {
  SetSeeds({"##-@-##"});  // a symmetric pattern: mirror pairs hit alike
  // A perfect palindrome: equal to its own reverse complement.
  std::string half = RandomText(600, 6), text = half;
  for (int i = (int)half.size() - 1; i >= 0; i--) text += "TGCA"[std::string("ACGT").find(half[i])];
  const std::vector<unsigned char> fwd = Encode(text);
  std::vector<unsigned char> rc(fwd.size(), 0);
  const int L = (int)text.size();
  for (int i = 0; i < L; i++) rc[i] = Parameters.complement_code[fwd[L - 1 - i]];
  ASSERT_EQ(rc, fwd);
  testing::internal::CaptureStderr();
  ScanSelfReverse(rc.data(), fwd.data(), L, RunScanSettings(), f, assembler);
  testing::internal::GetCapturedStderr();
  const int expected = BruteForceHits(rc, L, fwd.data(), L, [L](int e1, int e2) { return e1 + e2 < L; });
  // The mirror of the pair (e1, e2) ends at (L - e2 + w, L - e1 + w).
  const int w = span[0];
  const int mirror = BruteForceHits(rc, L, fwd.data(), L, [L, w](int e1, int e2) { return e1 + e2 > L + 2 * w; });
  EXPECT_EQ(f->counters.nb_single_hit, expected);
  EXPECT_EQ(expected, mirror);
  EXPECT_EQ(f->diag_shift, L);
  EXPECT_EQ(f->counters.nb_align_tested, f->counters.nb_chains_built);
}

TEST_F(ScanFixture, SequenceShorterThanEverySpan) {
  SetSeeds({"##-#-@##"});
  const std::vector<unsigned char> s = Encode("ACGTAC");
  testing::internal::CaptureStderr();
  ScanSelfForward(s.data(), 6, RunScanSettings(), f, assembler);
  ScanSelfReverse(s.data(), s.data(), 6, RunScanSettings(), f, assembler);
  const int size = 6, start = 0;
  ScanTwoSequences(s.data(), 6, s.data(), 6, 1, &size, &start, RunScanSettings(), f, assembler);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(80, '.'));
  EXPECT_EQ(f->counters.nb_single_hit, 0);
  EXPECT_EQ(f->ma_first, nullptr);
}

// Hand-over without a scan: cells built by hand, tuples on diagonal
// 1000 + (pos2 - pos1) of two equal random sequences.
struct FlushTest : ScanFixture {
  std::vector<unsigned char> seq = Encode(RandomText(1000, 9));
  TupleSlots slots{};  // tuple ids by diagonal
  std::vector<TupleList*> cells;

  void SetUp() override {
    ScanFixture::SetUp();
    f->min_score = 1 << 30;  // assembly frees every tuple
    f->diag_shift = 1000;
    f->chains.tuple_first = f->chains.tuple_last = CreateTupleList();
    f->chains.diag_slots = 4096;
    f->chains.last_tuple_ptr_with_diag = &slots;
  }
  tuple* Chain(int pos, int diag = 1000) {
    tuple* t = PoolTuple(f->tuple_pool, pos, diag, 10);
    StartChain(t, f);
    cells.push_back(f->chains.tuple_last);
    return t;
  }
  void Flush(int scan_pos, int final) {
    f->chains.scan_pos = scan_pos;
    FlushTupleLists(seq.data(), 1000, seq.data(), 1000, final, chain_span, f, assembler);
  }
  std::vector<TupleList*> Open() const {
    std::vector<TupleList*> open;
    for (TupleList* c = f->chains.tuple_first->next; c; c = c->next) open.push_back(c);
    return open;
  }
};

TEST_F(FlushTest, PeriodicHandsOverCompleteChainsButNotTheNewest) {
  SetSlotTuple(&slots, 1001, Chain(100, 1001)->id);
  SetSlotTuple(&slots, 1002, Chain(500, 1002)->id);  // 500 >= 600 - chain_span: still open
  Chain(200);
  Chain(50);  // newest
  Flush(600, 0);
  EXPECT_EQ(Open(), (std::vector<TupleList*>{cells[1], cells[3]}));
  EXPECT_EQ(f->chains.tuple_last, cells[3]);
  EXPECT_EQ(f->counters.nb_align_tested, 2);
  EXPECT_EQ(SlotTuple(slots, 1001), 0u);  // the slot of a handed-over tuple
  EXPECT_NE(SlotTuple(slots, 1002), 0u);
}

TEST_F(FlushTest, PeriodicStopsAtTheFifthOpenChain) {
  for (int i = 0; i < 5; i++) Chain(550);
  Chain(100);
  Chain(100);
  Flush(600, 0);
  EXPECT_EQ(Open().size(), 7u);
  EXPECT_EQ(f->counters.nb_align_tested, 0);

  Flush(600 + chain_span, 0);  // the open ones have become complete: all but the newest go
  EXPECT_EQ(Open(), (std::vector<TupleList*>{cells[6]}));
  EXPECT_EQ(f->counters.nb_align_tested, 6);
}

TEST_F(FlushTest, FourOpenChainsLetTheNextCompleteOneGo) {
  for (int i = 0; i < 4; i++) Chain(550);
  Chain(100);
  Chain(100);
  Flush(600, 0);
  EXPECT_EQ(Open().size(), 5u);
  EXPECT_EQ(f->counters.nb_align_tested, 1);
}

TEST_F(FlushTest, FinalHandsOverEverythingAndMovesTheTailBack) {
  Flush(0, 0);  // an empty list
  Chain(990);
  Chain(995);
  Flush(0, 1);
  EXPECT_TRUE(Open().empty());
  EXPECT_EQ(f->chains.tuple_last, f->chains.tuple_first);
  EXPECT_EQ(f->counters.nb_align_tested, 2);
  Chain(10);  // the list still grows from the sentinel
  EXPECT_EQ(f->chains.tuple_first->next, f->chains.tuple_last);
}

TEST_F(ScanFixture, ProgressDots) {
  struct Case { int mode, position, total; size_t dots; } cases[] = {
      {0, 50, 100, 40}, {0, 100, 100, 80}, {0, 200, 100, 80}, {2, 100, 100, 40},
      {0, 1000000000, 2000000000, 40},  // products beyond 32 bits
  };
  for (const Case& c : cases) {
    Parameters.strand_mode = c.mode;
    f->dots_done = 0;
    testing::internal::CaptureStderr();
    ShowProgress(c.position, c.total, RecordDotBudget(f->chunk1), f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(c.dots, '.'));
  }
  f->dots_done = 0;
  testing::internal::CaptureStderr();
  ShowProgress(25, 100, RecordDotBudget(f->chunk1), f);
  ShowProgress(50, 100, RecordDotBudget(f->chunk1), f);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(40, '.'));
}

}  // namespace

namespace {

// What a scan of the second-file records `sizes` (concatenated in `second`)
// against `first` finds: the alignments, then the counters.
std::vector<std::vector<int64_t>> ScanFinds(const std::string& first, const std::string& second,
                                            std::vector<int> sizes, bool ahead, bool wide,
                                            std::string* dots) {
  std::vector<int> starts;
  for (size_t k = 0, at = 0; k < sizes.size(); at += sizes[k], k++) starts.push_back((int)at);
  const std::vector<unsigned char> s1 = Encode(first), s2 = Encode(second);
  Feature* g = nullptr;
  InitFeature(&g);
  g->min_score = 40;
  AssemblySink sink(g);
  ScanSettings settings = RunScanSettings();
  settings.read_ahead = ahead;
  settings.wide_table = wide;
  testing::internal::CaptureStderr();
  ScanTwoSequences(s1.data(), (int)first.size(), s2.data(), (int)second.size(), (int)sizes.size(),
                   sizes.data(), starts.data(), settings, g, sink);
  *dots = testing::internal::GetCapturedStderr();
  std::vector<std::vector<int64_t>> found;
  for (const MA* m = g->ma_first; m; m = m->next)
    found.push_back({m->left1, m->left2, m->right1, m->right2, m->score, m->chunk2});
  const StrandCounters& c = g->counters;
  found.push_back({c.nb_single_hit, c.nb_single_hit_tests, c.nb_single_hit_ext, c.nb_chains_built,
                   c.nb_align_tested, c.nb_align_detected});
  return found;
}

}  // namespace

// The look-ups done ahead by a reader thread give the scan exactly what its
// own look-ups give: records shorter than a seed, one of no letters, one
// longer than a reader stretch and than a hand-over period, with both hit
// criteria. With -c 2 both scans keep the compact (16-bit) table, and give
// what the 32-bit one gives.
TEST_F(ScanFixture, ReadAheadFindsWhatTheScanFinds) {
  SetSeeds({"##-#@-##", "###--#-##"});
  const std::string first = RandomText(3000, 31);
  std::string second;
  std::vector<int> sizes = {700, 0, 5, 20000, 1200, 2 * 2048 + 1};
  for (size_t k = 0; k < sizes.size(); k++) {
    std::string piece = RandomText(sizes[k], 40 + (unsigned)k);
    for (int at = 0; at + 600 < sizes[k]; at += 2500)
      piece.replace(at, 500, Mutate(first.substr((at * 7) % 2400, 500), 50 + (unsigned)at));
    second += piece;
  }
  for (int criterion : {2, 1}) {
    Parameters.hit_criterion = criterion;
    EXPECT_EQ(CompactFits((int)first.size(), RunScanSettings(), (int)sizes.size(),
                          (int64_t)second.size()),
              criterion == 2);
    std::string dots_alone, dots;
    const auto alone = ScanFinds(first, second, sizes, false, true, &dots_alone);
    EXPECT_GT(alone.size(), 3u) << "the fixture must give alignments";
    for (bool ahead : {false, true}) {
      EXPECT_EQ(ScanFinds(first, second, sizes, ahead, false, &dots), alone)
          << "-c " << criterion << " ahead " << ahead;
      EXPECT_EQ(dots, dots_alone);
    }
  }
  Parameters.hit_criterion = 2;
}

// The compact table holds ends modulo 2^16: the same stretch met again
// 2^16 and 2^17 letters later, on the same diagonals, finds no partner in the
// hits of the earlier copy, and slots left alone for many hand-over periods
// are still read as old.
TEST_F(ScanFixture, CompactTableAgesOutEndsAWrapBehind) {
  SetSeeds({"###-#@-##@##"});
  const std::string first = RandomText(3000, 32);
  std::string second = RandomText(200000, 33);
  for (int at : {1000, 1000 + 65536, 1000 + 131072, 1000 + 131072 + 32768})
    second.replace(at, 1500, first.substr(500, 1500));
  const std::vector<int> sizes = {(int)second.size()};
  ASSERT_TRUE(CompactFits((int)first.size(), RunScanSettings(), 1, (int64_t)second.size()));
  std::string dots;
  const auto wide = ScanFinds(first, second, sizes, false, true, &dots);
  EXPECT_GE(wide.size(), 5u) << "alignments for each copy";
  for (bool ahead : {false, true})
    EXPECT_EQ(ScanFinds(first, second, sizes, ahead, false, &dots), wide) << "ahead " << ahead;
}

#include "postproc/sort.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/ma.h"
#include "core/feature.h"
#include "core/config.h"
#include "sequence/sequence_data.h"

// ---------------------------------------------------------------------------
// Sort keys. Integer divisions truncate toward zero; float products are
// converted to int by truncation. Products of counts are taken in 64 bits so
// a long alignment cannot overflow before the division.

int keyScore(const MA* ma) { return ma->score; }

int keyEntropy(const MA* ma) { return static_cast<int>(1000.0f * ma->entropy); }

int keyMutualInformation(const MA* ma) {
  return static_cast<int>(1000.0f * ma->mutual_info);
}

// The product of a very long alignment's score can leave the int range: it
// saturates there instead of an undefined conversion (INT_MIN on x86-64,
// which ranks last).
int keyEntropyScore(const MA* ma) {
  float product = static_cast<float>(ma->score) * ma->entropy;
  if (product >= 2147483648.0f) return INT32_MAX;
  if (product <= -2147483648.0f) return INT32_MIN;
  return static_cast<int>(product);
}

// L1 minus the end of the alignment on the forward first-file strand.
int keyFirstPosition(const MA* ma) {
  if (ma->reverse) return ma->left1;
  return seqdata[0].chunksize[ma->chunk1] - ma->right1;
}

int keySecondPosition(const MA* ma) { return 2147483647 - ma->left2; }

static int64_t mismatches(const MA* ma) {
  return static_cast<int64_t>(ma->transitions) + ma->transversions;
}

// Per-mille identity: 1000 + differences * scale / length. A zero length
// (no alignment columns at all) counts as no difference.
static int perMille(int64_t differences, int64_t scale, int64_t length) {
  if (length == 0) return 1000;
  return static_cast<int>(1000 + differences * scale / length);
}

// Over the alignment columns: second-sequence length plus the columns where
// the second sequence has a gap (both taken negatively).
int keyAlignmentIdentity(const MA* ma) {
  int64_t columns = static_cast<int64_t>(ma->left2) - ma->right2 - ma->gap_bases1;
  return perMille(mismatches(ma) + ma->gap_columns, 1000, columns);
}

int keyFirstIdentity(const MA* ma) {
  int64_t length = std::llabs(static_cast<int64_t>(ma->right1) - ma->left1);
  return perMille(mismatches(ma) + ma->gap_bases1, -1000, length);
}

int keySecondIdentity(const MA* ma) {
  int64_t length = static_cast<int64_t>(ma->left2) - ma->right2;
  return perMille(mismatches(ma) + ma->gap_bases2, 1000, length);
}

int chunkKeyFirst(const MA* ma) { return ma->chunk1; }

int chunkKeySecond(const MA* ma) { return ma->chunk2; }

int chunkKeyBoth(const MA* ma) { return seqdata[1].nbchunks * ma->chunk2 + ma->chunk1; }

SortKey sortKeyFor(int sort_code) {
  static constexpr SortKey keys[9] = {keyScore,          keyEntropy,           keyMutualInformation,
                                      keyEntropyScore,   keyFirstPosition,     keySecondPosition,
                                      keyAlignmentIdentity, keyFirstIdentity,  keySecondIdentity};
  return keys[sort_code % 10];
}

SortKey chunkOrderFor(int sort_code) {
  static constexpr SortKey orders[9] = {nullptr,        nullptr,        nullptr,
                                        nullptr,        chunkKeyFirst,  chunkKeySecond,
                                        chunkKeyFirst,  chunkKeySecond, chunkKeyBoth};
  return orders[sort_code / 10];
}

// ---------------------------------------------------------------------------
// Key order: the low 31 bits of a key, greater first (bit 31 is ignored, so a
// negative key k ranks as k + 2^31).

static uint32_t rank(int key) { return static_cast<uint32_t>(key) & 0x7FFFFFFFu; }

static bool ranksAbove(const MA* a, const MA* b) {
  return rank(sortKeyFor(Parameters.sort_code)(a)) > rank(sortKeyFor(Parameters.sort_code)(b));
}

// A list under construction: head and tail, both none when empty.
struct MAChain {
  MA* first = nullptr;
  MA* last = nullptr;
};

static void appendRun(MAChain* chain, MA* first, MA* last) {
  if (chain->last) chain->last->next = first;
  else chain->first = first;
  chain->last = last;
  last->next = nullptr;
}

// Last record of the item that starts at `first`: one record, or with blocks
// the maximal run of records with the same chunk_order key.
static MA* itemEnd(MA* first, int blocks) {
  MA* end = first;
  if (!blocks) return end;
  while (end->next && chunkOrderFor(Parameters.sort_code)(end->next) == chunkOrderFor(Parameters.sort_code)(end))
    end = end->next;
  return end;
}

// Partitions the list at `head` by bit `mask` of each item's first key (ones
// first, order of arrival kept), then sorts both parts on the lower bits.
static MAChain radixSortChain(MA* head, int mask, int blocks) {
  MAChain ones, zeros;
  if (!head || !head->next) {
    ones.first = ones.last = head;
    return ones;
  }
  // Invariant: every record before `head` is in exactly one of the two parts.
  while (head) {
    MA* end = itemEnd(head, blocks);
    MA* rest = end->next;
    bool set = (sortKeyFor(Parameters.sort_code)(head) & mask) != 0;
    appendRun(set ? &ones : &zeros, head, end);
    head = rest;
  }
  mask >>= 1;
  if (mask > 0) {
    if (zeros.first) zeros = radixSortChain(zeros.first, mask, blocks);
    if (ones.first) ones = radixSortChain(ones.first, mask, blocks);
  }
  if (!ones.first) return zeros;
  if (zeros.first) {
    ones.last->next = zeros.first;
    ones.last = zeros.last;
  }
  return ones;
}

void radixSortMA(MA** first, MA** last, int mask, int blocks) {
  if (!*first) return;
  if (blocks && !chunkOrderFor(Parameters.sort_code)) blocks = 0;
  MAChain sorted = radixSortChain(*first, mask, blocks);
  sorted.last->next = nullptr;
  *first = sorted.first;
  *last = sorted.last;
}

void sortWorkerList(Feature* feature) {
  constexpr int top_bit = 1 << 30;
  if (!feature->ma_first) return;
  if (Parameters.sort_code < 20) {
    radixSortMA(&feature->ma_first, &feature->ma_last, top_bit, 0);
    return;
  }
  // Sort each run of equal chunk2 alone and put the runs back in scan order.
  MAChain result;
  MA* run = feature->ma_first;
  while (run) {
    MA* end = run;
    while (end->next && end->next->chunk2 == run->chunk2) end = end->next;
    MA* rest = end->next;
    end->next = nullptr;
    MA* run_last = end;
    radixSortMA(&run, &run_last, top_bit, 0);
    appendRun(&result, run, run_last);
    run = rest;
  }
  feature->ma_first = result.first;
  feature->ma_last = result.last;
}

// Whether the forward head goes strictly before the reverse head.
static bool forwardFirst(const MA* forward, const MA* reverse) {
  if (Parameters.sort_code < 20) return ranksAbove(forward, reverse);
  if (forward->chunk2 != reverse->chunk2) return forward->chunk2 < reverse->chunk2;
  return ranksAbove(forward, reverse);
}

void mergeStrandLists(Feature* forward, Feature* reverse, MA** first, MA** last) {
  MA* f = forward->ma_first;
  MA* r = reverse->ma_first;
  if (!f || !r) {
    *first = f ? forward->ma_first : reverse->ma_first;
    *last = f ? forward->ma_last : reverse->ma_last;
    return;
  }
  MAChain merged;
  // Invariant: f and r are the heads of what is left of each list.
  while (f && r) {
    MA** taken = forwardFirst(f, r) ? &f : &r;
    MA* record = *taken;
    *taken = record->next;
    appendRun(&merged, record, record);
  }
  if (f) {
    merged.last->next = f;
    merged.last = forward->ma_last;
  } else {
    merged.last->next = r;
    merged.last = reverse->ma_last;
  }
  *first = merged.first;
  *last = merged.last;
}

// ---------------------------------------------------------------------------
// Merging one first-file sequence's list into the run's result list.

// Places the whole list as a block by chunk1.
static void placeBlock(MA* first, MA* last, MA** results_first, MA** results_last) {
  if ((*results_last)->chunk1 < first->chunk1) {
    (*results_last)->next = first;
    *results_last = last;
    return;
  }
  if ((*results_first)->chunk1 > last->chunk1) {
    last->next = *results_first;
    *results_first = first;
    return;
  }
  MA* before = nullptr;
  MA* at = *results_first;
  while (at->chunk1 < first->chunk1) {
    before = at;
    at = at->next;
  }
  if (last->next)
    fprintf(stderr,
            "* Warning : \"MergeSort_MALists() : \\\"query chunk sorted\\\" list is corrupted\""
            " \n");
  last->next = at;
  if (before) before->next = first;
  else *results_first = first;
}

// Whether the new record goes before the result record in the merge.
static bool newFirst(const MA* added, const MA* kept) {
  if (Parameters.sort_group == 0) return ranksAbove(added, kept);
  if (added->chunk2 != kept->chunk2) return added->chunk2 < kept->chunk2;
  return ranksAbove(added, kept);
}

// Merges the list into the result list; ties keep the result record first.
static void mergeInto(MA* first, MA* last, MA** results_first, MA** results_last) {
  MA* before = nullptr;
  MA* at = *results_first;
  MA* added = first;
  // Invariant: `before` is the last placed record, `at` the next result
  // record, `added` the next record of the new list.
  while (added && at) {
    if (newFirst(added, at)) {
      MA* rest = added->next;
      added->next = at;
      if (before) before->next = added;
      else *results_first = added;
      before = added;
      added = rest;
    } else {
      before = at;
      at = at->next;
    }
  }
  if (added) {
    before->next = added;
    *results_last = last;
  }
}

void MergeSort_MALists(MA* first, MA* last, MA** results_first, MA** results_last) {
  if (!first) return;
  if (!*results_first) {
    *results_first = first;
    *results_last = last;
    return;
  }
  switch (Parameters.sort_group) {
    case 2:
    case 5:
    case 0:
      mergeInto(first, last, results_first, results_last);
      break;
    default:
      placeBlock(first, last, results_first, results_last);
      break;
  }
}

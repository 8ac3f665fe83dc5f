// The gapped X-drop kernel: a banded dynamic programme with affine gap costs
// and one gap state, in its score-only form used during the search.
//
// Lattice shared with the full-table tracebacks:
//  * a cell is a pair of prefix lengths (i1, i2) of the two segments; cell
//    (0, 0) is the fixed start and cell (i1, i2), i1, i2 >= 1, pairs letter
//    i1 of the first segment with letter i2 of the second;
//  * the short segment is the first one when len1 < len2, otherwise the
//    second one (equal lengths: the second is short); ns, nl are the short
//    and long lengths, (iS, iL) the cell written short-first;
//  * band index k = c + (iL - iS) with c = kernel_margin() = delta + 1; the
//    band holds indices 0..D, D = |len1 - len2| + 2c between two tuples
//    (far corner at index c + |len1 - len2|) and D = 2c for end extensions;
//  * sweep step j (0 .. ns-1) computes the L-shaped set min(iS, iL) = j + 1:
//    k < c: (iS, iL) = (j + 1 + c - k, j + 1); k = c: (j + 1, j + 1);
//    k > c: (j + 1, j + 1 + k - c);
//  * M = best path ending on a pair, I = best path ending on a gap column;
//    M = s + max(M, I) of the diagonal neighbour (same k, previous step);
//    I = max over the two in-band gap neighbours of I + gap_extend and
//    M + gap_open; the initial rows are M[c] = 0, M[k != c] = -inf,
//    I[c] = -inf, I[k != c] = gap_open + (|k - c| - 1) * gap_extend;
//  * a letter paired with itself (same position of the same array) scores
//    KERNEL_MINUS_INFINITY.
//
// The four rows (current M, previous M, current I, previous I; D + 1 ints
// each) lie one after another at the start of the row buffer `rows`. Each call
// clears its two current rows to 0 before its first step, so its result
// depends on its own inputs alone, never on the calls made before it.
#pragma once

struct KernelScores;

// What the kernel scores with: the 32 x 32 substitution scores, the gap costs
// and the band half-width delta; with the same scores in the flat form of
// kernel_sweep.h (filled), the band is swept in vector registers where the
// processor and the band allow.
struct KernelScoring {
  const int* const* matrix;
  int gap_open;
  int gap_extend;
  int delta;
  const KernelScores* vector_scores = nullptr;
};

// Stored for cells that cannot be reached or were pruned.
constexpr int KERNEL_MINUS_INFINITY = static_cast<int>(0xC1000000u);

// The band margin c = delta + 1.
inline int kernel_margin(const KernelScoring& scoring) { return scoring.delta + 1; }

// Global alignment of seq1[from1 .. from1+len1-1] with seq2[from2 .. from2+len2-1]
// inside the border band: the best score at the far corner (len1, len2),
// -limit when the sweep gives up, KERNEL_MINUS_INFINITY when the corner's
// band index was pruned.
int alignment_SG_score_Border(const unsigned char* seq1, int from1, int len1,
                              const unsigned char* seq2, int from2, int len2,
                              int limit, const KernelScoring& scoring, int* rows);

// Extends leftwards from the inclusive starts (start1, start2), reading
// seq1[start1 - i] and seq2[start2 - i] for i = 1 .. room. Every M cell
// strictly above *best sets *best and the new inclusive starts. Returns the
// M value at index c after the last step, or -X on give-up.
int left_alignment_SG_score_Border(const unsigned char* seq1, int start1, int room1,
                                   const unsigned char* seq2, int start2, int room2,
                                   int X, int* best, int* new_start1, int* new_start2,
                                   const KernelScoring& scoring, int* rows);

// The mirror image from the exclusive ends (end1, end2), reading
// seq1[end1 + i - 1] and seq2[end2 + i - 1]; reports new exclusive ends.
int right_alignment_SG_score_Border(const unsigned char* seq1, int end1, int room1,
                                    const unsigned char* seq2, int end2, int room2,
                                    int X, int* best, int* new_end1, int* new_end2,
                                    const KernelScoring& scoring, int* rows);

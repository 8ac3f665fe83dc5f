// Ungapped scoring and X-drop extension along a diagonal.
#pragma once

struct KernelScores;

// Each function reads the substitution matrix M, or, when `scores` holds
// its flat copy (filled by kernel_score_tables), that copy; the extensions
// then run their shifted diagonals side by side where the processor has
// AVX2. The results are the same. The vector form reads every letter of the
// rooms it is given.

// Sum over k < n of M[s2[start2+k]][s1[start1+k]] (second-sequence letter as
// row); 0 when n <= 0.
int UngappedScore(const unsigned char* s1, int start1, const unsigned char* s2, int start2, int n,
                  const KernelScores* scores = nullptr);

// Extends leftwards from the pair just before (p1, p2), hopping to diagonals
// within delta at a gap cost; no pair leaves s2[0 .. L2-1], the second
// sequence's record. best is read and written; bp1, bp2 receive the new
// inclusive starts when the score improves.
void UngappedExtendLeft(const unsigned char* s1, int p1, int room1, const unsigned char* s2, int p2,
                        int room2, int L2, int X, int& best, int& bp1, int& bp2,
                        const KernelScores* scores = nullptr);

// Extends rightwards from the pair (p1, p2) (the current exclusive ends), s2
// being the start of the second sequence's record; bq1, bq2 receive the new
// exclusive ends when the score improves.
void UngappedExtendRight(const unsigned char* s1, int p1, int room1, const unsigned char* s2,
                         int p2, int room2, int X, int& best, int& bq1, int& bq2,
                         const KernelScores* scores = nullptr);

// Extends the seed hit whose windows end at e1 and e2 along its diagonal in
// both directions under the substitution scores `matrix`: left and right
// scores, start and exclusive end in s2.
void ExtendSingleHit(const unsigned char* s1, int L1, const unsigned char* s2, int L2, int e1,
                     int e2, int X, const int* const* matrix, int& left, int& right, int& start,
                     int& end);

// Ordering of alignment lists: the per-alignment sort keys, the record-order
// keys, the bitwise partition sort and the merges of strand and run lists.
#pragma once

struct Feature;
struct MA;

// Per-alignment sort keys (units digit of -s); greater keys print first.
int keyScore(const MA* ma);
int keyEntropy(const MA* ma);
int keyMutualInformation(const MA* ma);
int keyEntropyScore(const MA* ma);
int keyFirstPosition(const MA* ma);
int keySecondPosition(const MA* ma);
int keyAlignmentIdentity(const MA* ma);
int keyFirstIdentity(const MA* ma);
int keySecondIdentity(const MA* ma);

// Record-order keys (tens digit of -s, 4 to 8).
int chunkKeyFirst(const MA* ma);
int chunkKeySecond(const MA* ma);
int chunkKeyBoth(const MA* ma);

using SortKey = int (*)(const MA*);

// The key of the units digit of sort_code, and the record-order key of its
// tens digit (none below 4).
SortKey sortKeyFor(int sort_code);
SortKey chunkOrderFor(int sort_code);

// Stable descending sort of the list *first..*last by the key of sort_code,
// looking at the bits from `mask` down to bit 0 (the full sort passes 1 << 30).
// With `blocks`, maximal runs of equal record-order keys move as one
// item ranked by their first record. Updates *first and *last.
void radixSortMA(MA** first, MA** last, int mask, int blocks);

// Sorts the context's MA list: whole (sort_code < 20) or each run of equal
// chunk2 in its place.
void sortWorkerList(Feature* feature);

// Merges the lists of the two strand contexts into *first..*last (ties go to
// the reverse strand). Either context's list may be empty.
void mergeStrandLists(Feature* forward, Feature* reverse, MA** first, MA** last);

// Places or merges the list first..last into the run's result list
// *results_first..*results_last according to Parameters.sort_group.
void MergeSort_MALists(MA* first, MA* last, MA** results_first, MA** results_last);

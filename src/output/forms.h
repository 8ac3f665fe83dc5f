// Entry writers of the six result forms and the small quantities they print.
#pragma once

#include "core/ma.h"

// Values derived once per printed alignment.
struct EntryValues {
  int L1;               // length of the first-file record chunk1
  int L2;               // length of the second-file record chunk2
  const char* name1;    // name of the first-file record
  const char* name2;    // name of the second-file record
  int len1;             // right1 - left1
  int len2;             // right2 - left2
  double E;             // E-value
  double bits;          // bit score
  int fwd_left1;        // first-file interval on the forward strand:
  int fwd_right1;       //   0-based start, exclusive end
};

// Fills the derived values of `ma` (m of the search space chosen by -S).
EntryValues computeEntryValues(const MA* ma);

// Header lines of forms 2, 3 and 4.
extern const char* const blast_header;
extern const char* const light_header;
extern const char* const bed_header;

// Each writes one entry to result_stream().
void printEntryPositions(const MA* ma, const EntryValues& v);  // form 0
void printEntryLight(const MA* ma, const EntryValues& v);      // form 3
void printEntryFull(const MA* ma, const EntryValues& v);       // form 1
void printEntryBlast(const MA* ma, const EntryValues& v);      // form 2
void printEntryBed(const MA* ma, const EntryValues& v);        // form 4
void printEntryPsl(const MA* ma, const EntryValues& v);        // form 5

// Percent identity over the alignment's columns.
double alignmentIdentity(const MA* ma, int len1, int len2);
// (len1 + len2 + gap_columns) / 2.
int alignmentLength(const MA* ma, int len1, int len2);
// g! / (a! b! c! 3^g) with g = a + b + c; 1 when g is 0. Never overflows.
double tripletMutationProbability(int a, int b, int c);
// Letter codes above 15 (lower case) among the n codes from `letters`.
int countLowercase(const unsigned char* letters, int n);
// Codes of N and n among the n codes from `letters`.
int countN(const unsigned char* letters, int n);
// Letters of the first-file record of `ma` (reverse complement when reverse),
// and of its second-file record.
const unsigned char* firstRecordLetters(const MA* ma);
const unsigned char* secondRecordLetters(const MA* ma);

// One multi-FASTA file in memory, and the tables derived from the first file.
#pragma once

struct SequenceData {
  unsigned char* data = nullptr;  // letter codes of all records, plus one trailing 0
  int size = 0;
  int nbchunks = 0;
  char** chunkname = nullptr;     // defline with its blanks stored as '_'
  char** chunkdefline = nullptr;  // the same, blanks kept (at most 1024 bytes)
  int* chunksize = nullptr;
  int* chunkstart = nullptr;
  int base_count[4] = {0, 0, 0, 0};
  int trinuc_count[64] = {};
};

// [0] the first (indexed) file, [1] the second (scanned) file. With one input
// file both describe the same data.
extern SequenceData seqdata[2];
// Reverse complement of every first-file record, at the records' own offsets
// (plus one trailing 0); built only when the reverse strand is searched.
extern unsigned char* data_rev;
// Progress dots each first-file record contributes.
extern int* dots;

// Reads the multi-FASTA file `name` ("-" for standard input; plain or
// gzip-compressed) into letter codes, with its record tables, its base and
// trinucleotide counts, and the deflines as written (chunkdefline), in one
// pass. Every error ends the process.
SequenceData CreateData(const char* name);
// The same from the descriptor `fd`, already open (it stays open); `name` is
// used in the messages and names a file without header.
SequenceData CreateDataFromDescriptor(int fd, const char* name);

// Allocates *data_rev (size letters plus one trailing 0) and writes the reverse
// complement of every record at the record's own offset.
void CreateDataReverseComplement(const unsigned char* data, int size, int nbchunks,
                                 const int* chunksize, const int* chunkstart,
                                 unsigned char** data_rev);

// Progress dots of each record: 40 in all when both strands are searched, else 80.
int* ComputeDotsTable(int nbchunks, const int* chunksize);

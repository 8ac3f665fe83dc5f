// Alignment text: blocks of five lines of at most 80 columns (first-sequence
// labels, first letters, match symbols, second letters, second labels),
// printed to the result stream, each block followed by an empty line.
#pragma once

struct MA;

constexpr int DISPLAY_WIDTH = 80;

// Prints the text of ma from the letters of its two records (the reverse
// complement for a reverse-strand alignment), then flushes the block.
void display_alignment_SG_MA(const unsigned char* seq1, const unsigned char* seq2,
                             const MA* ma);

// The size pair columns seq1[from1 + t] / seq2[from2 + t] of one tuple.
void display_ungapped(int chunk1, int reverse, const unsigned char* seq1, int from1,
                      const unsigned char* seq2, int from2, int size);

// Appends one column: the first letter or '-', its label value, the symbol,
// the second letter or '-', its label value. Prints the block when full.
void display_add_column(char first_letter, int first_label, char symbol,
                        char second_letter, int second_label);

// Prints the block if it holds a column, then clears it.
void display_flush();

// Number of decimal digits of v (1 for 0, one more for a minus sign).
int decimal_digits(int v);

// Shannon entropy of the overlapping k-letter words of a stretch.
#pragma once

// Entropy in bits (0 .. 2k) of the words of seq[start .. start+length-1];
// letters are read through Parameters.letter_code. 0 when length < k.
double Entropy(const unsigned char* seq, int start, int length, int k);

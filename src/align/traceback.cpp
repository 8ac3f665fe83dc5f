#include "align/traceback.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "align/kernel.h"
#include "core/ma.h"
#include "core/fatal.h"
#include "core/config.h"
#include "core/tuple.h"

namespace {

// Unreachable cells: the search kernel's minus infinity.
constexpr int MINUS_INFINITY = KERNEL_MINUS_INFINITY;

enum { STATE_M = 0, STATE_I = 1 };

// Sums saturate so that repeated minus infinities never wrap around; the
// fill and the traceback use the same sum, so their equations agree.
int add_score(int a, int b) {
  int64_t sum = static_cast<int64_t>(a) + b;
  if (sum < INT32_MIN) return INT32_MIN;
  if (sum > INT32_MAX) return INT32_MAX;
  return static_cast<int>(sum);
}

int max2(int a, int b) { return a > b ? a : b; }
int max4(int a, int b, int c, int d) { return max2(max2(a, b), max2(c, d)); }

// One gapped stretch over its banded lattice, with its full M and I tables.
// Row r holds the cells with min(iS, iL) = r; column k is the band index
// c + (iL - iS).
struct Stretch {
  const unsigned char* seq1;
  const unsigned char* seq2;
  int from1, len1, from2, len2;
  int backward;     // letters read leftwards from from1/from2
  int first_short;  // the first sequence's segment is the short one
  int ns, nl, c, D;
  int** M;
  int** I;
};

// Position of letter i (1-based) of a segment.
int letter_position(const Stretch& st, int from, int i) {
  return st.backward ? from - i : from + i - 1;
}

// Letter counts (i1, i2) of the cell at row r, band index k.
void cell_lengths(const Stretch& st, int r, int k, int* i1, int* i2) {
  int is = k < st.c ? r + (st.c - k) : r;
  int il = k > st.c ? r + (k - st.c) : r;
  *i1 = st.first_short ? is : il;
  *i2 = st.first_short ? il : is;
}

// Score of pairing the two letters of cell (r, k); a letter paired with
// itself (same memory) cannot score.
int pair_score(const Stretch& st, int r, int k) {
  int i1, i2;
  cell_lengths(st, r, k, &i1, &i2);
  const unsigned char* a = st.seq1 + letter_position(st, st.from1, i1);
  const unsigned char* b = st.seq2 + letter_position(st, st.from2, i2);
  if (a == b) return MINUS_INFINITY;
  return substitution_matrix[*a][*b];
}

void setup_stretch(Stretch* st, const unsigned char* seq1, int from1, int len1,
                   const unsigned char* seq2, int from2, int len2, int backward,
                   int border_band) {
  st->seq1 = seq1;
  st->seq2 = seq2;
  st->from1 = from1;
  st->len1 = len1;
  st->from2 = from2;
  st->len2 = len2;
  st->backward = backward;
  st->first_short = len1 < len2;
  st->ns = st->first_short ? len1 : len2;
  st->nl = st->first_short ? len2 : len1;
  st->c = delta + 1;
  int drift = st->nl - st->ns;
  st->D = border_band ? drift + 2 * st->c : 2 * st->c;
  // An end stretch whose end lies beyond the band (it cannot come from the
  // end extension) widens the band just enough to hold its far corner.
  if (st->D < st->c + drift) st->D = st->c + drift;
}

void fill_initial_row(Stretch* st) {
  for (int k = 0; k <= st->D; k++) {
    int dist = k > st->c ? k - st->c : st->c - k;
    st->M[0][k] = k == st->c ? 0 : MINUS_INFINITY;
    st->I[0][k] = k == st->c ? MINUS_INFINITY
                             : Parameters.gap_open + Parameters.gap_extend * (dist - 1);
  }
}

// Gap values of row r from rows r and r - 1, in the kernel's order: the
// corner, the short-ahead arm outwards, the long-ahead arm outwards.
void fill_gap_row(Stretch* st, int r) {
  const int open = Parameters.gap_open, ext = Parameters.gap_extend;
  const int c = st->c, D = st->D;
  int* Mc = st->M[r];
  int* Mp = st->M[r - 1];
  int* Ic = st->I[r];
  int* Ip = st->I[r - 1];
  Ic[c] = max4(add_score(Ip[c - 1], ext), add_score(Ip[c + 1], ext),
               add_score(Mp[c - 1], open), add_score(Mp[c + 1], open));
  for (int k = c - 1; k >= 1; k--)
    Ic[k] = max4(add_score(Ip[k - 1], ext), add_score(Ic[k + 1], ext),
                 add_score(Mp[k - 1], open), add_score(Mc[k + 1], open));
  Ic[0] = max2(add_score(Ic[1], ext), add_score(Mc[1], open));
  for (int k = c + 1; k <= D - 1; k++)
    Ic[k] = max4(add_score(Ic[k - 1], ext), add_score(Ip[k + 1], ext),
                 add_score(Mc[k - 1], open), add_score(Mp[k + 1], open));
  Ic[D] = max2(add_score(Ic[D - 1], ext), add_score(Mc[D - 1], open));
}

// Fills both tables: pair values inside the rectangle (minus infinity
// elsewhere, where they never reach a cell of the rectangle), gap values at
// every band index.
void fill_tables(Stretch* st) {
  st->M = int_directtable(st->ns + 1, st->D + 1);
  st->I = int_directtable(st->ns + 1, st->D + 1);
  fill_initial_row(st);
  for (int j = 0; j < st->ns; j++) {
    int r = j + 1;
    int kmin = st->c + j + 1 - st->ns, kmax = st->c + st->nl - j - 1;
    for (int k = 0; k <= st->D; k++) {
      if (k < kmin || k > kmax) {
        st->M[r][k] = MINUS_INFINITY;
        continue;
      }
      st->M[r][k] = add_score(pair_score(*st, r, k), max2(st->M[j][k], st->I[j][k]));
    }
    fill_gap_row(st, r);
  }
}

void release_tables(Stretch* st) {
  std::free(st->M);
  std::free(st->I);
}

// Receives the columns in the order the traceback finds them (from the far
// corner back to the start cell).
struct TraceOutput {
  void (*put)(TraceOutput* out, int code);
};

int gap_code(int first_letter, int opening) {
  if (first_letter) return opening ? MOVE_OPEN1 : MOVE_EXTEND1;
  return opening ? MOVE_OPEN2 : MOVE_EXTEND2;
}

// One step back from a pair cell; returns 0, or 1 when neither equation holds.
int step_from_pair(const Stretch& st, int* r, int k, int* state, TraceOutput* out) {
  int s = pair_score(st, *r, k);
  int value = st.M[*r][k];
  if (value == add_score(st.M[*r - 1][k], s)) {
    *state = STATE_M;
    out->put(out, MOVE_PAIR_FROM_PAIR);
  } else if (value == add_score(st.I[*r - 1][k], s)) {
    *state = STATE_I;
    out->put(out, MOVE_PAIR_FROM_GAP);
  } else {
    return 1;
  }
  *r -= 1;
  return 0;
}

// One step back from a gap cell: the long-segment then the short-segment
// neighbour as an opening, then the same two as a continuation. Returns 0,
// or 2 when no candidate holds.
int step_from_gap(const Stretch& st, int* r, int* k, int* state, TraceOutput* out) {
  const int open = Parameters.gap_open, ext = Parameters.gap_extend;
  int value = st.I[*r][*k];
  int long_row = *k <= st.c ? *r - 1 : *r;
  int short_row = *k >= st.c ? *r - 1 : *r;
  int has_long = *k - 1 >= 0, has_short = *k + 1 <= st.D;
  // Columns along the long segment hold first-sequence letters unless the
  // first segment is the short one.
  int long_first = !st.first_short;
  for (int candidate = 0; candidate < 4; candidate++) {
    int along_long = candidate % 2 == 0;
    int opening = candidate < 2;
    if (along_long ? !has_long : !has_short) continue;
    int row = along_long ? long_row : short_row;
    int index = along_long ? *k - 1 : *k + 1;
    int before = opening ? add_score(st.M[row][index], open)
                         : add_score(st.I[row][index], ext);
    if (before != value) continue;
    out->put(out, gap_code(along_long ? long_first : !long_first, opening));
    *r = row;
    *k = index;
    *state = opening ? STATE_M : STATE_I;
    return 0;
  }
  return 2;
}

// Traces back from cell (r, k) in state until the first row, then adds the
// gap columns along the first row or column. Returns 0, or the number of
// the consistency check that failed.
int trace_back(const Stretch& st, int r, int k, int state, TraceOutput* out) {
  while (r >= 1) {
    int failed = state == STATE_M ? step_from_pair(st, &r, k, &state, out)
                                  : step_from_gap(st, &r, &k, &state, out);
    if (failed) return failed;
  }
  if (k == st.c) return 0;
  int count = k > st.c ? k - st.c : st.c - k;
  int first_letter = k > st.c ? !st.first_short : st.first_short;
  for (int n = count; n >= 1; n--) out->put(out, gap_code(first_letter, n == 1));
  return 0;
}

void print_warning(const StretchTexts* texts, int number) {
  std::fprintf(stderr, "* Warning : \"%s %d\"", texts->warning_name, number);
  std::fprintf(stderr, " \n");
}

int column_type(int code) {
  if (code == MOVE_PAIR_FROM_PAIR || code == MOVE_PAIR_FROM_GAP) return COLUMN_PAIR;
  return code == MOVE_OPEN1 || code == MOVE_EXTEND1 ? COLUMN_GAP1 : COLUMN_GAP2;
}

// Hands a column to the consumer and moves the positions past its letters.
void emit_column(int code, int* pos1, int* pos2, ColumnSink sink, void* state) {
  AlignmentColumn column{column_type(code), code, *pos1, *pos2};
  sink(state, &column);
  if (column.type != COLUMN_GAP2) *pos1 += 1;
  if (column.type != COLUMN_GAP1) *pos2 += 1;
}

// Codes collected from the far corner backwards, for a forward stretch.
struct CodeBuffer {
  TraceOutput out;
  int* codes;
  int count;
};

void put_code(TraceOutput* out, int code) {
  CodeBuffer* buffer = reinterpret_cast<CodeBuffer*>(out);
  buffer->codes[buffer->count++] = code;
}

// Between tuples and at the right end: trace back from the fixed corner
// (len1, len2) into a code buffer, then emit the codes in sequence order.
int forward_stretch(const unsigned char* seq1, int from1, int len1,
                    const unsigned char* seq2, int from2, int len2, int border_band,
                    const StretchTexts* texts, ColumnSink sink, void* state) {
  if (len1 < 0 || len2 < 0 || (len1 == 0 && len2 == 0)) return 0;
  Stretch st;
  setup_stretch(&st, seq1, from1, len1, seq2, from2, len2, 0, border_band);
  fill_tables(&st);
  CodeBuffer buffer{{put_code}, nullptr, 0};
  buffer.codes = static_cast<int*>(std::malloc(sizeof(int) * (size_t(len1) + len2 + 1)));
  if (buffer.codes == nullptr) allocation_error("bk", texts->buffer_function);
  int k = st.c + st.nl - st.ns;
  int start = st.M[st.ns][k] < st.I[st.ns][k] ? STATE_I : STATE_M;
  int failed = trace_back(st, st.ns, k, start, &buffer.out);
  if (failed) {
    print_warning(texts, failed);
  } else {
    int pos1 = from1, pos2 = from2;
    for (int n = buffer.count - 1; n >= 0; n--) {
      int code = buffer.codes[n];
      if (code < MOVE_PAIR_FROM_PAIR || code > MOVE_EXTEND2) {
        print_warning(texts, 3);
        continue;
      }
      emit_column(code, &pos1, &pos2, sink, state);
    }
  }
  std::free(buffer.codes);
  release_tables(&st);
  return 0;
}

// The left end stretch emits each column as soon as it is traced: going back
// from the alignment's start is going forwards in the sequences.
struct DirectOutput {
  TraceOutput out;
  int pos1, pos2;
  ColumnSink sink;
  void* state;
};

void put_direct(TraceOutput* out, int code) {
  DirectOutput* direct = reinterpret_cast<DirectOutput*>(out);
  emit_column(code, &direct->pos1, &direct->pos2, direct->sink, direct->state);
}

}  // namespace

int traceback_middle_stretch(const unsigned char* seq1, int from1, int len1,
                             const unsigned char* seq2, int from2, int len2,
                             const StretchTexts* texts, ColumnSink sink, void* state) {
  return forward_stretch(seq1, from1, len1, seq2, from2, len2, 1, texts, sink, state);
}

int traceback_right_stretch(const unsigned char* seq1, int from1, int len1,
                            const unsigned char* seq2, int from2, int len2,
                            const StretchTexts* texts, ColumnSink sink, void* state) {
  return forward_stretch(seq1, from1, len1, seq2, from2, len2, 0, texts, sink, state);
}

int traceback_left_stretch(const unsigned char* seq1, int from1, int len1,
                           const unsigned char* seq2, int from2, int len2,
                           const StretchTexts* texts, ColumnSink sink, void* state) {
  if (len1 <= 0 || len2 <= 0) return 0;
  Stretch st;
  setup_stretch(&st, seq1, from1, len1, seq2, from2, len2, 1, 0);
  fill_tables(&st);
  DirectOutput direct{{put_direct}, from1 - len1, from2 - len2, sink, state};
  // The far corner is the alignment's start, a pair.
  int failed = trace_back(st, st.ns, st.c + st.nl - st.ns, STATE_M, &direct.out);
  if (failed) print_warning(texts, failed);
  release_tables(&st);
  return 0;
}

void walk_alignment(const MA* ma, int offset, int whole, const WalkSteps* steps,
                    void* state) {
  const tuple* t = ma->tuples;
  if (t == nullptr) return;
  int start1 = t->pos - t->size - t->diag + offset, start2 = t->pos - t->size;
  int left1 = start1 - ma->left1, left2 = start2 - ma->left2;
  if (whole && left1 > 0 && left2 > 0) steps->left(state, start1, left1, start2, left2);
  for (; t != nullptr; t = t->next) {
    int end1 = t->pos - t->diag + offset, end2 = t->pos;
    steps->ungapped(state, end1 - t->size, end2 - t->size, t->size);
    if (!whole) continue;
    if (t->next == nullptr) {
      int right1 = ma->right1 - end1, right2 = ma->right2 - end2;
      if (right1 > 0 && right2 > 0) steps->right(state, end1, right1, end2, right2);
      continue;
    }
    const tuple* u = t->next;
    int gap1 = u->pos - u->size - u->diag + offset - end1;
    int gap2 = u->pos - u->size - end2;
    if (gap1 >= 0 && gap2 >= 0) steps->middle(state, end1, gap1, end2, gap2);
  }
}

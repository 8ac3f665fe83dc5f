// The usage screen, showing the values in force.
#include "driver/usage.h"

#include <cstdio>

#include "core/config.h"
#include "driver/extensions.h"

namespace {

// Lays the presets out two to a row: an even preset opens a row with the wide indent, an odd one
// follows it and ends the line. The three costs and two gap values appear in the order of the
// legend [Match,Transversion,Transition],(Gopen,Gext) that write_usage prints just before.
void write_preset_rows(FILE* out) {
  const ParametersRecord& p = Parameters;
  for (int preset = 0; preset < 5; preset++) {
    const int* costs = p.matrix_presets[preset];
    const int* gaps = p.gap_presets[preset];
    // Both format strings take the same six long values in the same order, so one argument list
    // serves either. A change to one format has to be made in the other too.
    std::fprintf(out, preset % 2 == 0 ? "               %2ld : [%3ld,%3ld,%3ld],(%3ld,%3ld)"
                                      : "  %2ld : [%3ld,%3ld,%3ld],(%3ld,%3ld)\n",
                 static_cast<long>(preset), static_cast<long>(costs[0]),
                 static_cast<long>(costs[1]), static_cast<long>(costs[2]),
                 static_cast<long>(gaps[0]), static_cast<long>(gaps[1]));
  }
  // The loop ends on preset 4, which opens a row without closing it; this newline does. With an
  // even number of presets it would leave a blank line instead.
  std::fputs("\n", out);
}

// Joins the motifs with commas inside one pair of quotes. The closing quote is the separator
// printed after the last motif, so two motifs A and B give "A,B", and nbseeds has to be at least 1
// for the quote to be closed.
void write_default_patterns(FILE* out) {
  std::fputs("                 (default  \"", out);
  for (int i = 0; i < nbseeds; i++)
    std::fprintf(out, "%s%c", gp_motif[i], i + 1 < nbseeds ? ',' : '"');
  std::fputs(")\n", out);
}

}  // namespace

// Alternates blocks of fixed text, sent through fputs, with fprintf lines that carry a value.
// Parameters is read at the time of the call, so a value changed earlier in the run is what
// appears after the word "default". In the fputs blocks a percent sign is written once; in the
// fprintf lines it has to be doubled.
void write_usage(FILE* out) {
  const ParametersRecord& p = Parameters;
  std::fputs(
      "*  usage:\n"
      "  moxil [options] { file.mfas | file1.mfas file2.mfas }\n"
      "      -h       display this Help screen\n"
      "      -d <int>    0 : Display alignment positions (kept for compatibility)\n"
      "                  1 : Display alignment positions + alignments + stats (default)\n"
      "                  2 : Display blast-like tabular output\n"
      "                  3 : Display light tabular output (better for post-processing)\n"
      "                  4 : Display BED file output\n"
      "                  5 : Display PSL file output\n"
      "      -r <int>    0 : process forward (query) strand\n"
      "                  1 : process Reverse complement strand\n"
      "                  2 : process both forward and Reverse complement strands (default)\n"
      "      -o <str> Output file\n"
      "      -l       mask Lowercase regions (seed algorithm only)\n"
      "      -s <int> Sort according to\n"
      "                  0 : alignment scores\n"
      "                  1 : entropy\n"
      "                  2 : mutual information (experimental)\n"
      "                  3 : both entropy and score\n"
      "                  4 : positions on the 1st file\n"
      "                  5 : positions on the 2nd file\n"
      "                  6 : alignment % id\n"
      "                  7 : 1st file sequence % id\n"
      "                  8 : 2nd file sequence % id\n"
      "                  10-18 : (0-8) + sort by first fasta chunks first\n"
      "                  20-28 : (0-8) + sort by second fasta chunks first\n"
      "                  30-38 : (0-8) + sort by both first/second chunks first\n"
      "                  40-48 : (10-18) + sort chunk results with (0-8) criterion (first fasta file)\n"
      "                  50-58 : (20-28) + sort chunk results with (0-8) criterion (second fasta file)\n"
      "                  60-68 : (30-38) + sort chunk results with (0-8) criterion (first fasta file)\n"
      "                  70-75 : (30-38) + sort chunk results with (0-8) criterion (second fasta file)\n"
      "                  80-85 : (30-38) + sort chunk results with (0-8) criterion (both fasta files)\n"
      "      -v       display the current Version\n"
      "                                                                               \n"
      "      -M <int> select a scoring Matrix (default 3):\n"
      "               [Match,Transversion,Transition],(Gopen,Gext)\n"
      , out);
  // The rows belong directly under the -M legend, which names the columns in their brackets.
  write_preset_rows(out);
  std::fputs(
      "      -C <int>[,<int>[,<int>[,<int>]]]\n"
      "               reset match/mismatch/transistion/other Costs (penalties)\n"
      "               you can also give the 16 values of matrix (ACGT order)\n"
      "      -G <int>,<int> reset Gap opening/extension penalties\n"
      "      -L <real>,<real> reset Lambda and K parameters of Gumbel law\n"
      , out);
  // Integer values are cast to long throughout so that they match %ld whatever integer type the
  // setting is stored in.
  std::fprintf(out, "      -X <int>  Xdrop threshold score (default %ld)\n", static_cast<long>(p.xdrop));
  // Two significant digits, with an exponent only for very small or large values: 10 prints as 10
  // and 0.000001 as 1e-06.
  std::fprintf(out, "      -E <int>  E-value threshold (default %1.2g)\n", p.evalue);
  std::fputs(
      "      -e <real> low complexity filter :\n"
      "                minimal allowed Entropy of trinucleotide distribution\n"
      , out);
  // Fixed at two decimals, unlike the thresholds printed with %g, so a value of 3 would show as
  // 3.00.
  std::fprintf(out, "                ranging between 0 (no filter) and 6 (default %1.2f)\n", p.min_entropy);
  std::fputs(
      "                                                                               \n"
      , out);
  std::fprintf(out, "      -O <int> limit number of Output alignments (default %ld)\n", static_cast<long>(p.output_limit));
  // This value comes from selected_chunk, which is held outside the Parameters record that
  // supplies the neighbouring lines.
  std::fprintf(out, "      -S <int> Select sequence from the first multi-fasta file (default %ld)\n", static_cast<long>(selected_chunk));
  std::fputs(
      "                 * use 0 to select the full first multi-fasta file\n"
      "      -T <int> forbid aligning too close regions (e.g. Tandem repeats)\n"
      , out);
  std::fprintf(out, "               valid for single sequence comparison only (default %ld bp)\n", static_cast<long>(p.tandem_distance));
  std::fputs(
      "                                                                               \n"
      "      -p <str> seed Pattern(s)\n"
      "                 * use '#' for match\n"
      "                 * use '@' for match or transition\n"
      "                 * use '-' or '_' for joker\n"
      , out);
  // The limit is printed from MAX_SEEDS rather than written into the text, so the help follows the
  // constant when it changes.
  std::fprintf(out, "                 * use ',' for seed separator (max: %ld seeds)\n", static_cast<long>(MAX_SEEDS));
  std::fputs(
      "                 - example with one seed :\n"
      "                    moxil file.fas -p  \"#@#--##--#-##@#\"\n"
      "                 - example with two complementary seeds :\n"
      "                    moxil file.fas -p \"##-#-#@#-##@-##,##@#--@--##-#--###\"\n"
      , out);
  // Comes after the two examples so that the motifs in force close the description of -p.
  write_default_patterns(out);
  std::fprintf(out, "      -c <int> seed hit Criterion : 1 or 2 seeds to consider a hit (default %ld)\n", static_cast<long>(p.hit_criterion));
  std::fputs(
      "                                                                               \n"
      "      -t <real> Trim out over-represented seeds codes\n"
      , out);
  std::fprintf(out, "                ranging between 0.0 (no trim) and +inf (default %1.2g)\n", p.trim);
  // In these three lines "%%" prints one percent sign, so a value of 5 ends in "(default 5%)". A
  // single one would be taken as the start of a conversion.
  std::fprintf(out, "      -a <int> statistical tolerance Alpha (%%) (default %ld%%)\n", static_cast<long>(p.alpha_pct));
  std::fprintf(out, "      -i <int> Indel rate (%%)                  (default %ld%%)\n", static_cast<long>(p.indel_pct));
  std::fprintf(out, "      -m <int> Mutation rate (%%)               (default %ld%%)\n", static_cast<long>(p.mutation_pct));
  std::fputs(
      "                                                                               \n"
      "      -W <int>,<int> Window <min,max> range for post-processing and grouping\n"
      , out);
  // Completes the sentence begun by the fputs block above, so the two have to stay adjacent and in
  // this order.
  std::fprintf(out, "                     alignments (default <%ld,%ld>)\n", static_cast<long>(p.window_min), static_cast<long>(p.window_max));
  std::fputs(
      "      -w <real> Window size coefficient for post-processing and grouping\n"
      , out);
  // Plain %g drops trailing zeros, so a coefficient of 0.150 is shown as 0.15.
  std::fprintf(out, "                alignments (default %g)\n", p.window_coef);
  std::fputs(
      "                NOTE : -w 0 disables post-processing\n"
      , out);
  // Called last, so that whatever it writes to the same stream follows the complete list of
  // options above.
  write_extensions_usage(out);
}

// Single-sequence comparisons: inverted repeats and direct repeats.
#include "core/feature.h"
#include "seed/scan.h"
#include "seed/scan_core.h"

// Both strands must have the same length, since L is the only length given: rc enters through
// BeginScan and fwd becomes the second sequence.
int ScanSelfReverse(const unsigned char* rc, const unsigned char* fwd, int L,
                    const ScanSettings& settings, Feature* feature, ChainSink& sink) {
  ScanState st;
  BeginScan(st, ScanKind::SelfReverse, rc, L, L, settings, feature, sink);
  st.s2 = fwd;
  st.L2 = L;
  ScanRecord<ScanKind::SelfReverse>(st, 0, L, feature);
  EndScan(st, feature);
  return 0;
}

// One array serves as both sequences, so seq is compared with itself. BeginScan gets 0 here where
// ScanSelfReverse passes L.
int ScanSelfForward(const unsigned char* seq, int L, const ScanSettings& settings,
                    Feature* feature, ChainSink& sink) {
  ScanState st;
  BeginScan(st, ScanKind::SelfForward, seq, L, 0, settings, feature, sink);
  st.s2 = seq;
  st.L2 = L;
  ScanRecord<ScanKind::SelfForward>(st, 0, L, feature);
  EndScan(st, feature);
  return 0;
}

// The score threshold raised when a score class holds more candidates than
// the output limit.
#pragma once

struct Feature;

// Counts `score` in its class; raises feature->min_score to the top of the
// class when the class holds more than Parameters.output_limit candidates.
void UpdateOutputLimit(Feature* feature, int score);

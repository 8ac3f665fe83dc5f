// How the threads of a run are used, and the search of several first-file
// records at once.
#pragma once

struct Feature;
struct ShardRun;
struct WorkPool;

struct ThreadPlan {
  bool strands_together;  // both strands of a record at the same time
  int records_together;   // first-file records searched at the same time
  int pool_workers;       // assembly workers beside the scans (0: none)
  bool read_ahead;        // each scan has a thread for its index look-ups
};

// threads: --threads or the cores available; strands: 1 or 2; records: the
// number of first-file records to search.
ThreadPlan PlanThreads(int threads, int strands, int records);

// Sets context f up for strand `reverse` of record m (length, threshold)
// and starts its worker thread; dots_done: the progress dots taken as
// already printed (INT_MAX prints none).
void StartStrand(Feature* f, int reverse, int m, int length, int threshold, WorkPool* pool,
                 int dots_done = 0);
// The same without starting the thread.
void PrepareStrand(Feature* f, int reverse, int m, int length, int threshold, WorkPool* pool,
                   int dots_done);

// The score threshold of record m.
int RecordThreshold(int m);

// Merges the alignment lists of the two strand contexts of record m into
// the run's result list (or keeps the record's list while saving).
void MergeRecord(Feature* forward, Feature* reverse, int m, ShardRun* shard);

// Fails like the record loop when record m is too short to be indexed.
void CheckRecordLength(int m);

// Searches the records of first .. end - 1 that `shard` selects (none too
// short to be indexed), each in contexts of its own, and merges their
// results in record order exactly as one record after the other would.
// Short records go in batches that scan the second file once for all of
// them; up to `together` batches or long records are searched at a time,
// each with its two strands at once when strands_together. The counters
// add up in features[0] and [1]; the messages of a record are written when
// it is merged.
void SearchRecordsTogether(int first, int end, int together, bool strands_together,
                           WorkPool* pool, ShardRun* shard);

# Convenience front end over CMake.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

PREFIX ?= /usr/local

.PHONY: all build test check check-bacterial demo clean install test-install

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# The full test run (CI): the suite on the release build, the suite under
# AddressSanitizer + UndefinedBehaviorSanitizer, the end-to-end runs under
# ThreadSanitizer, and a bounded run of each fuzzer.
test: check check-bacterial test-install test-workflow test-asan test-tsan fuzz

# The suite on the release build alone (the quick check while developing).
check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE bacterial

# The standard forms on the bacterial pair, read by the real parsers.
check-bacterial: build
	cd $(BUILD) && ctest --output-on-failure -L bacterial

# Only the comparison goes to stdout: the build's own output goes to stderr.
demo:
	@$(MAKE) --no-print-directory build >&2
	@$(BUILD)/moxil -d 3 examples/dwv.fa examples/vdv1.fa

# Installs bin/moxil and share/man/man1/moxil.1 under $(DESTDIR)$(PREFIX).
install: build
	DESTDIR='$(DESTDIR)' cmake --install $(BUILD) --prefix '$(PREFIX)'

# An install into a temporary prefix, and one run of the installed program.
test-install: build
	tests/install_test.sh $(MAKE)

# The sharded Snakemake workflow on the bundled pair gives what one run prints.
WORKFLOW_OUT = $(BUILD)/workflow-test
.PHONY: test-workflow
test-workflow: build
	rm -rf $(WORKFLOW_OUT)
	snakemake -s workflow/Snakefile --cores 2 --quiet --config moxil=$(BUILD)/moxil outdir=$(WORKFLOW_OUT)
	$(BUILD)/moxil -d 2 tests/e2e/data/pseudopig.fa tests/e2e/data/pseudocat.fa > $(WORKFLOW_OUT)/single.out 2>/dev/null
	cmp $(WORKFLOW_OUT)/single.out $(WORKFLOW_OUT)/merged.out
	@echo "workflow: merged shards identical to the single run"

clean:
	rm -rf $(BUILD)

.PHONY: bench bench-peers bench-records bench-shards
bench: build
	bench/scan_bench.sh $(BUILD)/moxil

# The same pair next to blastn (dc-megablast) and lastz, when installed.
bench-peers: build
	bench/compare_peers.sh $(BUILD)/moxil

# Many first-file records: 1,000 fragments cut from E. coli against
# K. pneumoniae (as the first and as the second file) next to blastn, and
# 16,000 records of 20 letters against dwv.fa.
bench-records: build
	bench/records_bench.sh $(BUILD)/moxil

# One run against the sharded workflow with 1, 4 and 8 local jobs.
bench-shards: build
	bench/shard_bench.sh $(BUILD)/moxil

# ---- Sanitizers and fuzzing ----
# test-asan: the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer.
# test-tsan: the end-to-end runs (both strands, the default -r 2) under
#            ThreadSanitizer.
# fuzz:      each libFuzzer target for FUZZ_TIME seconds (needs clang++).
# A sanitizer report aborts the process that raised it, so that the test
# running it fails whatever it checks; address and thread reports also go to
# files, and any such file fails the target.
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
FUZZ_TIME ?= 60
ASAN_LOGS = $(abspath $(ASAN_BUILD))/sanitizer-reports
TSAN_LOGS = $(abspath $(TSAN_BUILD))/sanitizer-reports
# The program never frees what the process exit releases: no leak checking.
# Allocations too large for the sanitizer fail as they would in a plain
# build (the program's allocation error), instead of aborting.
ASAN_ENV = ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1:abort_on_error=1:log_path=$(ASAN_LOGS)/asan \
           UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:abort_on_error=1
TSAN_ENV = TSAN_OPTIONS=halt_on_error=1:abort_on_error=1:second_deadlock_stack=1:log_path=$(TSAN_LOGS)/tsan

.PHONY: test-asan test-tsan fuzz

test-asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Release -DMOXIL_SANITIZE=ON >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	rm -rf $(ASAN_LOGS) && mkdir -p $(ASAN_LOGS)
	cd $(ASAN_BUILD) && $(ASAN_ENV) ctest --output-on-failure -j $(JOBS) -LE bacterial; status=$$?; \
	  $(CURDIR)/tests/no_sanitizer_reports.sh $(ASAN_LOGS) && exit $$status

test-tsan:
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=Release -DMOXIL_TSAN=ON >/dev/null
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target moxil test_e2e
	rm -rf $(TSAN_LOGS) && mkdir -p $(TSAN_LOGS)
	cd $(TSAN_BUILD) && $(TSAN_ENV) ./test_e2e; status=$$?; \
	  $(CURDIR)/tests/no_sanitizer_reports.sh $(TSAN_LOGS) && exit $$status

fuzz:
	@command -v clang++ >/dev/null || { echo "make fuzz needs clang++ and libFuzzer (Debian: clang libclang-rt-14-dev)"; exit 1; }
	cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_TIME)

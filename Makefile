# Convenience front end over CMake.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build test demo clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	$(BUILD)/moxil -d 3 examples/dwv.fa examples/vdv1.fa

clean:
	rm -rf $(BUILD)

.PHONY: bench
bench: build
	bench/scan_bench.sh $(BUILD)/moxil

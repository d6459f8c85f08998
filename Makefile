# make run     builds an optimised navareo and opens the sample map
# make test    builds with AddressSanitizer and UndefinedBehaviorSanitizer (warnings are
#              errors), runs each fuzz target briefly on its seeds (clang libFuzzer), runs
#              every test (a skipped test fails the run) and checks the formatting
# make format  formats the C++ sources with clang-format
# make bench   builds and runs the benchmarks
# make fuzz    builds the fuzz targets and runs each one for FUZZ_SECONDS (default 60)
JOBS ?= $(shell nproc)
BUILD ?= build
TEST_BUILD ?= build-test
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
SAMPLE = samples/sample.cmp

.PHONY: deps run test check-format format bench fuzz clean

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF

run: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)
	scripts/run-navareo $(BUILD) $(SAMPLE)

test: deps
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DNAVAREO_SANITIZE=ON -DBUILD_TESTING=ON \
	  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	scripts/fuzz-smoke 20
	scripts/run-tests $(TEST_BUILD) -j $(JOBS)
	scripts/format --check

check-format:
	scripts/format --check

format:
	scripts/format

bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DNAVAREO_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	scripts/run-bench $(BENCH_BUILD)

fuzz: deps
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DNAVAREO_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	scripts/run-fuzz $(FUZZ_BUILD) $${FUZZ_SECONDS:-60}

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)

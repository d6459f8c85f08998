# make run   builds an optimised navareo and opens the sample map
# make test  builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs each fuzz
#            target briefly on its seeds (clang libFuzzer), then runs every test
# make bench builds and runs the benchmarks
JOBS ?= $(shell nproc)
BUILD ?= build
TEST_BUILD ?= build-test
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
SAMPLE = samples/sample.cmp

.PHONY: deps run test bench fuzz clean

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DNAVAREO_TESTS=OFF

run: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)
	scripts/run-navareo $(BUILD) $(SAMPLE)

test: deps
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DNAVAREO_SANITIZE=ON -DNAVAREO_TESTS=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	scripts/fuzz-smoke 20
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DNAVAREO_TESTS=OFF -DNAVAREO_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	scripts/run-bench $(BENCH_BUILD)

fuzz: deps
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNAVAREO_TESTS=OFF -DNAVAREO_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	scripts/run-fuzz $(FUZZ_BUILD) $${FUZZ_SECONDS:-60}

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)

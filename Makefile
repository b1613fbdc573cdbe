# Thin wrapper over the dependency script, CMake and CTest.
JOBS ?= $(shell nproc)
BUILD ?= build
# The player's build: optimised, without sanitizers or tests.
RUN_BUILD ?= build-release
FUZZ_BUILD ?= build-fuzz
BENCH_BUILD ?= build-bench
GAME ?= $(RUN_BUILD)/examples/demo
FUZZ_SECONDS ?= 20

.PHONY: all deps configure build run test check-format format fuzz fuzz-run bench clean

all: build

deps:
	@./scripts/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Debug

configure: deps $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

$(RUN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(RUN_BUILD) -DCMAKE_BUILD_TYPE=Release -DTARN_SANITIZE=OFF -DTARN_TESTS=OFF

run: deps $(RUN_BUILD)/CMakeCache.txt
	cmake --build $(RUN_BUILD) -j $(JOBS)
	./$(RUN_BUILD)/tarn $(GAME)

fuzz: deps
	@[ -f $(FUZZ_BUILD)/CMakeCache.txt ] || CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) \
	  -DCMAKE_BUILD_TYPE=Debug -DTARN_TESTS=OFF -DTARN_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz-run: fuzz
	./scripts/fuzz-smoke $(FUZZ_BUILD) $(FUZZ_SECONDS)

check-format: deps
	./scripts/check-format

format:
	./scripts/check-format --fix

test: check-format build fuzz-run
	./scripts/run-tests $(BUILD) $(JOBS)

bench: deps
	@[ -f $(BENCH_BUILD)/CMakeCache.txt ] || cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DTARN_SANITIZE=OFF -DTARN_TESTS=OFF -DTARN_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	for b in $(BENCH_BUILD)/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

clean:
	rm -rf $(BUILD) $(RUN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD)

# Thin wrapper over the dependency script, CMake and CTest.
JOBS ?= $(shell nproc)
BUILD ?= build
FUZZ_BUILD ?= build-fuzz
BENCH_BUILD ?= build-bench
RELEASE_BUILD ?= build-release
TSAN_BUILD ?= build-tsan
GAME ?= $(RELEASE_BUILD)/examples/demo
FUZZ_SECONDS ?= 20
FUZZ_LONG_SECONDS ?= 600

.PHONY: all deps configure build release tsan run test check-format format fuzz fuzz-run fuzz-long bench clean

all: build

deps:
	@./scripts/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Debug

configure: deps $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The optimised program without sanitizers: the player's build, which the end-to-end tests
# also play.
release: deps
	@[ -f $(RELEASE_BUILD)/CMakeCache.txt ] || cmake -S . -B $(RELEASE_BUILD) \
	  -DCMAKE_BUILD_TYPE=Release -DTARN_SANITIZE=OFF -DTARN_TESTS=OFF
	cmake --build $(RELEASE_BUILD) -j $(JOBS)

# The threaded tests under ThreadSanitizer; Mesa's and OpenMP's own frames are suppressed.
tsan: deps
	@[ -f $(TSAN_BUILD)/CMakeCache.txt ] || cmake -S . -B $(TSAN_BUILD) \
	  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DTARN_SANITIZE=OFF -DTARN_TSAN=ON
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	TSAN_OPTIONS="suppressions=$(CURDIR)/scripts/tsan.supp halt_on_error=1 second_deadlock_stack=1" \
	  ./scripts/run-tests $(TSAN_BUILD) $(JOBS)

run: release
	./$(RELEASE_BUILD)/tarn $(GAME)

fuzz: deps
	@[ -f $(FUZZ_BUILD)/CMakeCache.txt ] || CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) \
	  -DCMAKE_BUILD_TYPE=Debug -DTARN_TESTS=OFF -DTARN_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz-run: fuzz
	./scripts/fuzz-smoke $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Every target for FUZZ_LONG_SECONDS (all at once), e.g. make fuzz-long FUZZ_LONG_SECONDS=3600.
fuzz-long: fuzz
	./scripts/fuzz-smoke $(FUZZ_BUILD) $(FUZZ_LONG_SECONDS)

check-format: deps
	./scripts/check-format

format:
	./scripts/check-format --fix

test: check-format build release fuzz-run
	TARN_RELEASE_BINARY=$(abspath $(RELEASE_BUILD))/tarn ./scripts/run-tests $(BUILD) $(JOBS)
	$(MAKE) tsan

bench: deps
	@[ -f $(BENCH_BUILD)/CMakeCache.txt ] || cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DTARN_SANITIZE=OFF -DTARN_TESTS=OFF -DTARN_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	for b in $(BENCH_BUILD)/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) $(RELEASE_BUILD) $(TSAN_BUILD)

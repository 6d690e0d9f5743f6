# make run      installs what is missing, builds, starts Quorel on a scratch copy of the sample album
# make test     installs what is missing, builds, runs every test, then the unit tests again
#               built with AddressSanitizer and UndefinedBehaviorSanitizer
# make bench    builds and runs the benchmarks
# make fuzz     builds the fuzz targets with clang and runs each for FUZZ_SECONDS
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: all deps build run test sanitize-test bench fuzz clean

all: build

deps:
	@sh tools/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DBUILD_TESTING=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@sh tools/run-sample.sh $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory sanitize-test

# Leaks that system libraries keep for the life of the process are suppressed by name in
# tools/lsan.supp; leak detection itself stays on.
sanitize-test: deps
	@cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DBUILD_TESTING=ON -DQUOREL_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@cd $(SANITIZE_BUILD) && \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) -L unit

bench: build
	@sh tools/run-bench.sh $(BUILD)

fuzz: deps
	@sh tools/run-fuzz.sh $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) build-fuzz

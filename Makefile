# make run        installs what is missing, builds the program alone (build/quorel), starts it on
#                 a scratch copy of the sample album
# make test       installs what is missing, builds, runs every test, then the unit tests again
#                 built with AddressSanitizer and UndefinedBehaviorSanitizer
# make bench      builds, then times Process against other thumbnailers and album generators on
#                 generated photographs and prints one table (tools/run-bench.sh)
# make fuzz       builds the fuzz targets with clang and runs each for FUZZ_SECONDS
# make install    installs under PREFIX (default /usr/local), below DESTDIR if set; builds first
#                 when nothing is built yet
# make uninstall  takes away what the last make install put in place (same DESTDIR)
# make package    builds the Debian package, $(BUILD)/quorel_<version>_<arch>.deb
# make screenshots  takes the README's pictures again and puts them into docs/
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local
INSTALLED ?= $(BUILD)/installed-files.txt

.PHONY: all deps configure build run test sanitize-test bench fuzz clean install uninstall package screenshots

all: build

deps:
	@sh tools/install-deps.sh

# One configuration for every target, so that make run and make test share one build folder
# and neither configures it again for the other.
configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DBUILD_TESTING=ON >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The program alone: the tests, benchmarks and tools beside it are built by make test.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target quorel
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

# The install takes the tool as make built it: `make && sudo make install` neither configures
# nor builds as root, and what it leaves in the build folder keeps that folder's owner. It
# keeps its own list of what it put in place: cpack (make package, make test) rewrites
# CMake's install_manifest.txt with the package's files.
install: $(BUILD)/quorel
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"
	@cp $(BUILD)/install_manifest.txt "$(INSTALLED)"
	@chown --reference=$(BUILD) $(BUILD)/install_manifest.txt "$(INSTALLED)" 2>/dev/null || true
	@DESTDIR="$(DESTDIR)" sh tools/update-menus.sh "$(PREFIX)"

$(BUILD)/quorel:
	@$(MAKE) --no-print-directory build

uninstall:
	@DESTDIR="$(DESTDIR)" cmake -DMANIFEST="$(INSTALLED)" -P tools/uninstall.cmake
	@DESTDIR="$(DESTDIR)" sh tools/update-menus.sh "$(PREFIX)"

package: build
	@cd $(BUILD) && cpack

screenshots: build
	@cd $(BUILD) && ctest --output-on-failure -R e2e_screenshots_test
	@cp $(BUILD)/screenshots/readme-window.png $(BUILD)/screenshots/readme-album.png docs/

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) build-fuzz

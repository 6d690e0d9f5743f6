# make run   installs what is missing, builds, starts Quorel on a scratch copy of the sample album
# make test  installs what is missing, builds, runs every test
# make bench builds and runs the benchmarks
# make install    installs under PREFIX (default /usr/local), below DESTDIR if set; builds first
#                 when nothing is built yet
# make uninstall  takes away what the last make install put in place (same DESTDIR)
# make package    builds the Debian package, $(BUILD)/quorel_<version>_<arch>.deb
# make screenshots  takes the README's pictures again and puts them into docs/
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
INSTALLED ?= $(BUILD)/installed-files.txt

.PHONY: all deps build run test bench clean install uninstall package screenshots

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

bench: build
	@sh tools/run-bench.sh $(BUILD)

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
	rm -rf $(BUILD)

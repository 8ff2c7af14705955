# make run   installs what is missing, builds, and starts the program
# make test  installs what is missing, builds, and runs every test
# make install [PREFIX=/usr/local] [DESTDIR=...]  builds and installs the program,
#            its menu entry and icons, manual page, and the example systemd units
# make package  builds the Debian package $(BUILD)/package/pressmill_<version>_amd64.deb
# make test-asan  the whole suite in an AddressSanitizer (with leak checks) + UBSan build (build-asan/)
# make test-tsan  the whole suite in a ThreadSanitizer build (build-tsan/)
#            Both build the program and the tests only (no benchmarks, no fuzz targets).
# make fuzz  builds the libFuzzer targets with clang (build-fuzz/) and runs each
#            for FUZZ_SECONDS (60) from its corpus folder under build-fuzz/corpus/
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: deps configure build run test test-asan test-tsan bench fuzz clean install package

deps:
	@./scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/bin/pressmill

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Sanitizer builds: warnings are errors there, as in CI.
SANITIZED_CMAKE = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRESSMILL_BENCH=OFF -DPRESSMILL_FUZZ=OFF -DPRESSMILL_WERROR=ON
SANITIZED_CTEST = QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 600

test-asan: deps
	@cmake -S . -B build-asan $(SANITIZED_CMAKE) -DPRESSMILL_SANITIZE=ON >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 $(SANITIZED_CTEST)

test-tsan: deps
	@cmake -S . -B build-tsan $(SANITIZED_CMAKE) -DPRESSMILL_TSAN=ON >/dev/null
	@cmake --build build-tsan -j $(JOBS)
	@# die_after_fork=0: tests start the program and openssl from threaded
	@# processes; the child only executes another program. A failed test runs
	@# once more: GCC 12's runtime was seen to abort inside its own reporting
	@# ("CHECK failed" in its mutex) on memory inside Qt.
	@cd build-tsan && TSAN_OPTIONS="halt_on_error=1 die_after_fork=0 second_deadlock_stack=1 suppressions=$(CURDIR)/tsan.supp" \
	  $(SANITIZED_CTEST) --repeat until-pass:2

FUZZ_SECONDS ?= 60
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRESSMILL_FUZZ=ON \
	  -DPRESSMILL_TESTS=OFF -DPRESSMILL_BENCH=OFF -DPRESSMILL_WERROR=ON >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	@for t in build-fuzz/fuzz/*_fuzz; do \
	  name=$$(basename $$t); mkdir -p build-fuzz/corpus/$$name; \
	  echo "fuzzing $$name for $(FUZZ_SECONDS) s"; \
	  $$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 build-fuzz/corpus/$$name 2>build-fuzz/$$name.log \
	    || { tail -40 build-fuzz/$$name.log; exit 1; }; \
	  grep -E "stat::number_of_executed_units" build-fuzz/$$name.log; \
	done

bench: build
	@$(BUILD)/bench/pressmill-bench

install: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target pressmill pressmill_docs
	@cmake --install $(BUILD)

package: configure
	@cmake --build $(BUILD) -j $(JOBS) --target pressmill pressmill_docs
	@cd $(BUILD) && cpack -G DEB >/dev/null
	@ls $(BUILD)/package/pressmill_*_amd64.deb

clean:
	@rm -rf $(BUILD) build-asan build-tsan build-fuzz

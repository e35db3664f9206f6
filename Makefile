# Thin wrapper over the CMake presets; see README.md.
PRESET  ?= default
PROGRAM ?= fibonacci
PREFIX  ?= /usr/local
BUILD_DIR = $(if $(filter default,$(PRESET)),build,build/$(PRESET))
# No "Entering/Leaving directory" lines from the make that CMake's build runs.
MAKEFLAGS += --no-print-directory

.PHONY: tune all configure build test test-sanitize test-cet test-tsan test-clang test-newer-clang \
	test-clang-15 test-clang-16 test-cross test-i386 test-s390x test-aarch64 test-armhf test-windows \
	test-stress run install package test-package bench bench-record fuzz clean

all: build

# Configured every time, so that a changed preset takes effect; its output only on a failure.
configure:
	@log=$$(cmake --preset $(PRESET) 2>&1) || { echo "$$log"; exit 1; }

build: configure
	@cmake --build --preset $(PRESET)

# The preset's compiler and what the tests need first: installed when missing, as root, or else
# named in one apt-get line that stops make (tools/need_tests.sh).
test:
	@bash tools/need_tests.sh $(PRESET)
	@$(MAKE) build
	@ctest --preset $(PRESET)

test-sanitize:
	@$(MAKE) test PRESET=sanitize

# The whole suite built with -fcf-protection=full: endbr64 and shadow-stack marks throughout.
test-cet:
	@$(MAKE) test PRESET=cet

# The Integer tests, its threads test among them, under ThreadSanitizer (its build has no others).
test-tsan:
	@$(MAKE) test PRESET=tsan

test-clang:
	@$(MAKE) test PRESET=clang

# clang 15 and 16: the whole suite with asserts, and the release build, which has none.
NEWER_CLANGS = clang-15 clang-16
test-newer-clang: $(addprefix test-,$(NEWER_CLANGS))

$(addprefix test-,$(NEWER_CLANGS)): test-%:
	@bash tools/need_tests.sh $*
	@$(MAKE) build PRESET=release-$*
	@$(MAKE) test PRESET=$*

# The whole suite built by a cross compiler for another target: 32-bit x86 runs natively, the
# others under qemu-user. tools/need_cross.sh, which make test runs for them, installs what the
# target needs.
CROSS_TARGETS = i386 s390x aarch64 armhf
test-cross: $(addprefix test-,$(CROSS_TARGETS))

$(addprefix test-,$(CROSS_TARGETS)): test-%:
	@$(MAKE) test PRESET=$*

# 64-bit Windows: built by mingw-w64, run under wine; tools/need_windows.sh installs both.
test-windows:
	bash tools/need_windows.sh
	@tools/wine_run.sh --server
	@$(MAKE) test PRESET=windows

# The pseudo-terminal and fault tests STRESS_RUNS times on two cores beside 8 busy loops; see
# tests/run_stress.sh.
STRESS_RUNS ?= 30
test-stress: build
	bash tests/run_stress.sh $(PRESET) $(STRESS_RUNS)

# Builds the one program, without the tests or what they need.
run: configure
	@cmake --build --preset $(PRESET) --target $(PROGRAM)
	@./$(BUILD_DIR)/bin/$(PROGRAM)

# The programs, the unit's libraries and headers, its CMake package, vln.pc and the man pages,
# from the release build (no asserts, no tests).
install:
	$(MAKE) build PRESET=release
	cmake --install build/release --prefix $(PREFIX)

# A .deb and a .tar.gz in build/package/packages/ (CPack, preset package); test-package unpacks
# the .deb, builds tests/package/consumer against it and runs lintian on it.
package:
	@bash tools/need_tests.sh package
	@$(MAKE) build PRESET=package
	@rm -rf build/package/packages # only this version's
	@cd build/package && cpack -G "DEB;TGZ" --config CPackConfig.cmake

test-package: package
	@bash tools/need_tests.sh test-package
	@bash tests/package/check_deb.sh

# The unit and the programs against GMP, the results in build/bench/; bench-record also
# replaces the committed bench/results.md and bench/ratios.png. See README.md.
bench:
	@bash bench/run.sh

bench-record:
	@BENCH_RECORD=1 bash bench/run.sh

# The crossovers of the limb layer's thresholds on this machine, with the lines for
# vln/nat/thresholds.hpp; see README.md.
tune:
	@$(MAKE) configure PRESET=bench
	cmake --build --preset bench --target vln_tune
	./build/bench/bin/vln_tune

# Each libFuzzer target for FUZZ_SECONDS seconds (clang); see tests/fuzz/run_fuzzers.sh.
FUZZ_SECONDS ?= 60
fuzz:
	@bash tools/need_tests.sh fuzz
	bash tests/fuzz/run_fuzzers.sh $(FUZZ_SECONDS)

clean:
	rm -rf build

# SPDX-License-Identifier: MIT
# The one entry point: make run, make test; see README.md. Every folder is
# quoted where it is used, so a clone or a build folder may have spaces or
# letters beyond ASCII in its path.
BUILD        ?= build
SAN_BUILD    ?= build-sanitize
FUZZ_BUILD   ?= build-fuzz
PKG_BUILD    ?= build-package
FUZZ_SECONDS ?= 60
JOBS         ?= $(shell nproc)
CMAKE_FLAGS  ?=

# What the README documents: the window and both commands.
PROGRAMS = velmora-civs velmora-civs-check velmora-civs-query

.PHONY: all run-deps deps build build-all run test bench fuzz test-sanitize package screenshots format format-check lint clean

all: build

# What building and running need (make build, make run); deps adds what
# every other target needs: the tests, benchmarks, fuzzing, style and
# packaging checks.
run-deps:
	@scripts/install-deps run

deps:
	@scripts/install-deps all

# configure DIR FLAGS...: a new build in DIR, made once; later runs keep it.
configure = test -f "$(1)/build.ninja" || cmake -S . -B "$(1)" -G Ninja $(2) $(CMAKE_FLAGS)

# make build makes a new build for the programs alone, and builds only them
# in any build; build-all turns the tests and the benchmarks on, once, and
# builds everything.
build: run-deps
	$(call configure,$(BUILD),-DBUILD_TESTING=OFF -DVELMORA_BENCHMARKS=OFF)
	cmake --build "$(BUILD)" -j $(JOBS) --target $(PROGRAMS)

build-all: deps
	@grep -qsx 'BUILD_TESTING:BOOL=ON' "$(BUILD)/CMakeCache.txt" || \
	    cmake -S . -B "$(BUILD)" -G Ninja -DBUILD_TESTING=ON -DVELMORA_BENCHMARKS=ON $(CMAKE_FLAGS)
	cmake --build "$(BUILD)" -j $(JOBS)

run: build
	"$(BUILD)/bin/velmora-civs"

test: build-all
	ctest --test-dir "$(BUILD)" -j $(JOBS) --output-on-failure

bench: build-all
	cmake --build "$(BUILD)" -j $(JOBS) --target benchmarks
	bench/run "$(BUILD)"

# The sanitizer build is clang's, so that the tests run on code from both
# compilers: the main build takes the default, GCC.
test-sanitize: deps
	$(call configure,$(SAN_BUILD),-DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DCMAKE_CXX_COMPILER=clang++)
	cmake --build "$(SAN_BUILD)" -j $(JOBS)
	ctest --test-dir "$(SAN_BUILD)" -j $(JOBS) --output-on-failure

fuzz: deps
	$(call configure,$(FUZZ_BUILD),-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DVELMORA_FUZZ=ON)
	cmake --build "$(FUZZ_BUILD)" -j $(JOBS)
	fuzz/run "$(FUZZ_BUILD)" $(FUZZ_SECONDS)

# The package needs neither the tests nor the benchmarks, nor what they need.
package: deps
	scripts/build-package "$(PKG_BUILD)" $(JOBS)

# Remakes the screenshots in docs/.
screenshots: build-all
	"$(BUILD)/bin/screenshot"

# The C++ sources in the house style of .clang-format: rewritten, or checked;
# the check also wants the licence's SPDX line in every source.
SOURCES = git ls-files -z -- '*.cpp' '*.h'

format: deps
	$(SOURCES) | xargs -0 clang-format -i

format-check: deps
	$(SOURCES) | xargs -0 clang-format --dry-run --Werror
	@missing=$$($(SOURCES) 'CMakeLists.txt' '*.cmake' '*.sh' '*.py' | xargs -0 grep -L 'SPDX-License-Identifier'); \
	    if [ -n "$$missing" ]; then echo "format-check: no SPDX line in:" $$missing; exit 1; fi

# clang-tidy with the checks of .clang-tidy, on the build's compile commands.
lint: build-all
	scripts/lint "$(BUILD)" $(JOBS)

clean:
	rm -rf "$(BUILD)" "$(SAN_BUILD)" "$(FUZZ_BUILD)" "$(PKG_BUILD)"

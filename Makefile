# SPDX-License-Identifier: MIT
# The one entry point: make run, make test; see README.md.
BUILD        ?= build
SAN_BUILD    ?= build-sanitize
FUZZ_BUILD   ?= build-fuzz
PKG_BUILD    ?= build-package
FUZZ_SECONDS ?= 60
JOBS         ?= $(shell nproc)
CMAKE_FLAGS  ?=

.PHONY: all run-deps deps build build-all run test bench fuzz test-sanitize package screenshots format format-check lint clean

all: build

# What building and running need (make build, make run); deps adds what
# every other target needs: the tests, benchmarks, fuzzing, style and
# packaging checks.
run-deps:
	@scripts/install-deps run

deps:
	@scripts/install-deps all

# make build makes a new build for the program and the check alone, and
# builds only them in any build; build-all turns the tests and the
# benchmarks on, once, and builds everything.
$(BUILD)/build.ninja: | run-deps
	cmake -S . -B $(BUILD) -G Ninja -DBUILD_TESTING=OFF -DVELMORA_BENCHMARKS=OFF $(CMAKE_FLAGS)

build: run-deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target velmora-civs velmora-civs-check

build-all: deps
	@grep -qsx 'BUILD_TESTING:BOOL=ON' $(BUILD)/CMakeCache.txt || \
	    cmake -S . -B $(BUILD) -G Ninja -DBUILD_TESTING=ON -DVELMORA_BENCHMARKS=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/velmora-civs

test: build-all
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

bench: build-all
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	bench/run $(BUILD)

# The sanitizer build is clang's, so that the tests run on code from both
# compilers: the main build takes the default, GCC.
$(SAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON \
	    -DCMAKE_CXX_COMPILER=clang++ $(CMAKE_FLAGS)

test-sanitize: deps $(SAN_BUILD)/build.ninja
	cmake --build $(SAN_BUILD) -j $(JOBS)
	ctest --test-dir $(SAN_BUILD) -j $(JOBS) --output-on-failure

$(FUZZ_BUILD)/build.ninja: | deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_CXX_COMPILER=clang++ -DVELMORA_FUZZ=ON $(CMAKE_FLAGS)

fuzz: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The package needs neither the tests nor the benchmarks, nor what they need.
# It is built as Debian builds its own: with dpkg-buildflags' flags, every
# hardening feature on, and no build type adding flags of its own.
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
$(PKG_BUILD)/build.ninja: | deps
	cmake -S . -B $(PKG_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF -DVELMORA_BENCHMARKS=OFF \
	    -DCMAKE_CXX_FLAGS="$$($(DEB_FLAGS) CPPFLAGS) $$($(DEB_FLAGS) CXXFLAGS)" \
	    -DCMAKE_EXE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)" $(CMAKE_FLAGS)

package: deps $(PKG_BUILD)/build.ninja
	cmake --build $(PKG_BUILD) -j $(JOBS)
	cd $(PKG_BUILD) && cpack -G DEB

# Remakes the screenshots in docs/.
screenshots: build-all
	$(BUILD)/bin/screenshot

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
	scripts/lint $(BUILD) $(JOBS)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD) $(PKG_BUILD)

# The two commands a newcomer types: `make demo` and `make test`. Each
# installs the Debian packages it needs first, and only those (the deps
# targets, all through packaging/install-packages). `make help` lists every
# target; a rule's `## ` comment is its line there.

BUILD      ?= build
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=

# The Debian packages of each kind of build. The two programs need only the
# compiler, CMake, libarchive and c-ares (the resolver of the probe and the
# gateway); the tests' support library (which the benchmarks use too) needs
# GoogleTest, GoogleMock and libvterm.
PROGRAM_PACKAGES := cmake g++ make pkg-config libarchive-dev libc-ares-dev libtelnet-dev
SUPPORT_PACKAGES := libgtest-dev libgmock-dev libvterm-dev
TEST_PACKAGES    := $(SUPPORT_PACKAGES)
# The builder's figures are measured against awk, unzip and a ZIP made by
# zip; the gateway's against socat; the searches at scale against SQLite in
# process.
BENCH_PACKAGES   := libbenchmark-dev mawk unzip zip socat libsqlite3-dev
FUZZ_PACKAGES    := clang libclang-rt-dev
FORMAT_PACKAGES  := clang-format
TIDY_PACKAGES    := clang clang-tidy
INSTALL_PACKAGES := packaging/install-packages

.PHONY: all help deps deps-programs deps-bench deps-fuzz deps-format deps-tidy build test demo \
        bench-build bench fuzz format check-format tidy clean

all: build ## the same as make build

# Prints each rule's target and its `## ` line, and fails naming a target
# that has none, so that no target goes unlisted.
help: ## this list: every target of the Makefile and packaging/packaging.mk
	@awk 'match($$0, /^[A-Za-z][A-Za-z0-9_-]*( +[A-Za-z][A-Za-z0-9_-]*)*:/) { \
	  rest = substr($$0, RLENGTH + 1); line = ""; at = index(rest, "## "); \
	  if (at > 0) { line = substr(rest, at + 3); rest = substr(rest, 1, at - 1) } \
	  if (rest ~ /=/) next; \
	  n = split(substr($$0, 1, RLENGTH - 1), names, " +"); \
	  for (i = 1; i <= n; i++) { \
	    if (!(names[i] in seen)) { seen[names[i]] = 1; order[++count] = names[i] } \
	    if (line != "") help[names[i]] = line } } \
	END { for (i = 1; i <= count; i++) { \
	    if (order[i] in help) printf "  %-16s %s\n", order[i], help[order[i]]; \
	    else { printf "make help: %s has no ## line\n", order[i] > "/dev/stderr"; missing = 1 } } \
	  exit missing }' $(MAKEFILE_LIST)

deps: ## install what make build and make test need, when missing (as root; else name them)
	@$(INSTALL_PACKAGES) $(PROGRAM_PACKAGES) $(TEST_PACKAGES)

deps-programs: ## install what the two programs alone need (make demo)
	@$(INSTALL_PACKAGES) $(PROGRAM_PACKAGES)

deps-bench: ## install what make bench needs
	@$(INSTALL_PACKAGES) $(PROGRAM_PACKAGES) $(SUPPORT_PACKAGES) $(BENCH_PACKAGES)

deps-fuzz: ## install what make fuzz needs (clang and its sanitizer runtimes)
	@$(INSTALL_PACKAGES) $(PROGRAM_PACKAGES) $(FUZZ_PACKAGES)

deps-format: ## install clang-format
	@$(INSTALL_PACKAGES) $(FORMAT_PACKAGES)

deps-tidy: ## install what make tidy needs (clang-tidy, and all a full configuration finds)
	@$(INSTALL_PACKAGES) $(PROGRAM_PACKAGES) $(SUPPORT_PACKAGES) $(BENCH_PACKAGES) \
	  $(TIDY_PACKAGES)

build: deps ## build the two programs and every test in build/
	cmake -S . -B $(BUILD) -DHRMD_TESTS=ON -DHRMD_WERROR=ON $(CMAKE_ARGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

test: build ## build, then run the unit and end-to-end tests (CTest)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Builds only the two programs, then the sample node list into a database,
# and starts the door on it in local mode, on this terminal. A new build
# directory is configured without the tests, so nothing else is compiled or
# needed; one that `make build` configured keeps its tests.
demo: deps-programs ## build the two programs only, and start the door on the sample database
	cmake -S . -B $(BUILD) $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DHRMD_TESTS=OFF) \
	  -DHRMD_WERROR=ON $(CMAKE_ARGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target harrowmeldine quillbrn
	@mkdir -p $(BUILD)/demo-db
	cd $(BUILD)/demo-db && ../quillbrn -q --country 1 ../../data/sample/SAMPLE.LST
	cd $(BUILD)/demo-db && ../harrowmeldine -L --caller "Demo Caller" --bbs-name "The Harrow Demo BBS" --sysop "Sam Sysop" --minutes 60

# The benchmarks and what they stand on (the programs, their references and
# the tests' support library), in Release; no test is compiled. Another
# build's programs are measured with HRMD_BENCH_DOOR=PATH and
# HRMD_BENCH_QUILLBRN=PATH.
bench-build: deps-bench ## build the benchmarks in build-bench/, without running them
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DHRMD_TESTS=OFF -DHRMD_BENCH=ON \
	  -DHRMD_WERROR=ON >/dev/null
	cmake --build $(BUILD)-bench -j $(JOBS) --target bench_programs

bench: bench-build ## print the door's, the builder's and the probe's figures tables, then run Google Benchmark
	$(BUILD)-bench/bench/door_figures
	$(BUILD)-bench/bench/builder_figures
	$(BUILD)-bench/bench/probe_figures
	$(BUILD)-bench/bench/gateway_figures
	$(BUILD)-bench/bench/run_benchmarks

fuzz: deps-fuzz ## build the libFuzzer targets in build-fuzz/; ./fuzz/run 30 runs each
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -DHRMD_FUZZ=ON -DHRMD_TESTS=OFF \
	  -DCMAKE_BUILD_TYPE=Debug -DHRMD_WERROR=ON >/dev/null
	cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzz_all

format: deps-format ## apply clang-format to every .h and .cc file
	git ls-files '*.h' '*.cc' | xargs clang-format -i

check-format: deps-format ## fail, naming each file, when clang-format would change one
	@changed=$$(git ls-files '*.h' '*.cc' | while read -r f; do \
	  clang-format --dry-run --Werror "$$f" >/dev/null 2>&1 || echo "  $$f"; done); \
	if [ -n "$$changed" ]; then \
	  echo "clang-format would change these files (make format applies it):"; \
	  echo "$$changed"; exit 1; \
	fi

tidy: deps-tidy ## fail on any warning of the clang-tidy checks in .clang-tidy
	BUILD=$(BUILD)-tidy JOBS=$(JOBS) .ci/clang-tidy

clean: ## remove every build directory
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-fuzz $(BUILD)-asan $(BUILD)-release $(BUILD)-tidy

include packaging/packaging.mk

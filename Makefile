# The two commands a newcomer types: `make demo` and `make test`.
# Both install what they need first (see `deps`).

BUILD      ?= build
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=
PACKAGES   := cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev pkg-config libarchive-dev
FUZZ_PACKAGES := clang libclang-rt-dev

.PHONY: all deps build test demo bench fuzz format clean

all: build

# Installs the Debian packages the build needs, when run as root with apt-get;
# otherwise names what is missing in one line and stops.
deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then \
	    echo "Installing:$$missing"; \
	    (apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing) >/dev/null || exit 1; \
	  else \
	    echo "Please install these packages first:$$missing"; exit 1; \
	  fi; \
	fi

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_ARGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Builds the sample node list into a database and starts the door on it in
# local mode, on this terminal.
demo: build
	@mkdir -p $(BUILD)/demo-db
	cd $(BUILD)/demo-db && ../quillbrn -q --country 1 ../../data/sample/NODELIST.BBS
	cd $(BUILD)/demo-db && ../harrowmeldine -L --caller "Demo Caller" --bbs-name "The Harrow Demo BBS" --sysop "Sam Sysop" --minutes 60

# The door's figures table, then the Google Benchmark programs.
bench: deps
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DHRMD_BENCH=ON
	cmake --build $(BUILD)-bench -j $(JOBS)
	$(BUILD)-bench/bench/door_figures
	$(BUILD)-bench/bench/run_benchmarks

fuzz: deps
	@for p in $(FUZZ_PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || \
	  { [ "$$(id -u)" = 0 ] && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$p >/dev/null; } || \
	  { echo "Please install $$p first"; exit 1; }; \
	done
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -DHRMD_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzz_all

format:
	git ls-files '*.h' '*.cc' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-fuzz $(BUILD)-asan

include packaging/packaging.mk

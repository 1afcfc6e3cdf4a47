# Front door. `make run` and `make check` are the two commands a newcomer needs.
PREFIX ?= /usr/local
BUILD  ?= build
ASAN   ?= build-asan
TSAN   ?= build-tsan
BENCH  ?= build-bench
FUZZ   ?= build-fuzz
JOBS   ?= $(shell nproc)
FUZZ_SECONDS ?= 300
EXAMPLE ?= examples/skua-web-server.yaml

CONFIGURE = cmake -S . -G Ninja -Wno-dev

.PHONY: all deps configure build run check install uninstall deb bench fuzz clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@$(CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only the program and the libraries it links: the tests, the manual and
# libsorrel are most of a full build, and a first run needs none of them.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target sorrel
	$(BUILD)/sorrel --version
	$(BUILD)/sorrel --pretty --files-dir examples $(EXAMPLE)

check: deps
	$(CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORREL_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(CONFIGURE) -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DSORREL_WERROR=ON -DSORREL_SANITIZE=ON
	cmake --build $(ASAN) -j $(JOBS)
	ctest --test-dir $(ASAN) -L unit --output-on-failure -j $(JOBS)
	$(CONFIGURE) -B $(TSAN) -DCMAKE_BUILD_TYPE=Debug -DSORREL_WERROR=ON -DSORREL_SANITIZE_THREAD=ON
	cmake --build $(TSAN) -j $(JOBS) --target lib_threads_test
	ctest --test-dir $(TSAN) -L threads --output-on-failure

# The program, its manual page and completions, and the library with its
# header, pkg-config file and CMake package, under $(DESTDIR)$(PREFIX);
# stripped of their debug information unless STRIP is emptied.
STRIP ?= --strip
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" $(STRIP)

uninstall: build
	DESTDIR="$(DESTDIR)" packaging/uninstall $(BUILD) "$(PREFIX)"

# sorrel_<version>_<arch>.deb in $(BUILD): the program, manual page and completions.
deb: build
	packaging/make-deb $(BUILD) $(BUILD)

bench: deps
	$(CONFIGURE) -B $(BENCH) -DCMAKE_BUILD_TYPE=Release -DSORREL_BENCH=ON
	cmake --build $(BENCH) -j $(JOBS)
	@for b in $(BENCH)/bench/*_bench; do \
	  [ "$$(basename $$b)" = library_bench ] && continue; echo "== $$b"; $$b; done
	@echo "== $(BENCH)/bench/library_bench"
	@$(BENCH)/bench/library_bench $(EXAMPLE) 2000 1 examples
	@scripts/install-deps --bench
	@echo "== bench/check/run.sh"
	@BENCH_BUILD=$(BENCH) JOBS=$(JOBS) bench/check/run.sh

# Whole-process timings of $(BUILD)/sorrel against baselines: bench/whole/run.sh.
.PHONY: bench-whole
bench-whole: build
	@scripts/install-deps --bench
	SORREL=$(BUILD)/sorrel bench/whole/run.sh

fuzz:
	@scripts/install-deps --fuzz
	CXX=clang++ $(CONFIGURE) -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORREL_FUZZ=ON
	cmake --build $(FUZZ) -j $(JOBS) --target fuzzers
	@for f in $(FUZZ)/fuzz/*_fuzz; do \
	  name=$$(basename $$f); mkdir -p fuzz/corpus-$$name fuzz/seeds/$$name; \
	  echo "== $$name for $(FUZZ_SECONDS)s"; \
	  dict=; [ -f fuzz/$$name.dict ] && dict=-dict=fuzz/$$name.dict; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 $$dict fuzz/corpus-$$name fuzz/seeds/$$name || exit 1; \
	done

clean:
	rm -rf $(BUILD) $(ASAN) $(TSAN) $(BENCH) $(FUZZ)

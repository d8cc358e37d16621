# Velmora: the README's commands. Every target installs the Debian packages it
# needs first (apt-get when root, else it prints the one sudo line to run).

BUILD_DIR ?= build
ASAN_DIR  ?= build-asan
FUZZ_DIR  ?= build-fuzz
JOBS      ?= $(shell nproc)
FUZZ_SECONDS ?= 60
# A single allocation of this size from a fuzzed input is a finding.
FUZZ_MALLOC_LIMIT_MB ?= 256
FUZZ_TARGETS := fuzz_tiff_reader fuzz_jpeg_decode fuzz_settings_stitch fuzz_logo fuzz_set_naming \
                fuzz_view_panorama fuzz_picture_set
CMAKE_FLAGS ?=
PREFIX    ?= /usr/local
# The sanitizer and fuzz trees: line tables are all that their reports need,
# and full debug information nearly doubles their build.
SANITIZE_OPT := -O2 -g1 -DNDEBUG
DESTDIR   ?=

PACKAGES := build-essential cmake pkg-config \
            qt6-base-dev libxcb1-dev libturbojpeg0-dev libjpeg62-turbo-dev libsdl2-dev \
            libgtest-dev libgmock-dev libbenchmark-dev libtiff-dev \
            clang libclang-rt-14-dev \
            fonts-dejavu-core xvfb xauth desktop-file-utils exiv2 libcli11-dev \
            liblcms2-dev libimage-exiftool-perl zlib1g-dev appstream poppler-utils \
            libexiv2-dev liblensfun-dev liblensfun-data-v1 libopencv-dev libceres-dev

.PHONY: all deps build test test-asan fuzz run bench clean install uninstall

all: build

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    export DEBIAN_FRONTEND=noninteractive; \
	    apt-get install -y -q --no-install-recommends $$missing \
	      || { apt-get update -q && apt-get install -y -q --no-install-recommends $$missing; } \
	      || exit 1; \
	  else \
	    echo "Missing packages; run:"; \
	    echo "  sudo apt-get install -y$$missing"; \
	    exit 1; \
	  fi; \
	fi

$(BUILD_DIR)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j$(JOBS)

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)
	$(MAKE) --no-print-directory test-asan
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=4

# The core library and its tests once more under AddressSanitizer and
# UndefinedBehaviorSanitizer; any report fails the run.
test-asan: deps
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$(SANITIZE_OPT)" \
	      -DVELMORA_SANITIZE=ON -DVELMORA_GUI=OFF -DVELMORA_BENCH=OFF
	cmake --build $(ASAN_DIR) -j$(JOBS) --target velmora_tests velmora-cli
	# tests/lsan.supp names the leaks inside libraries that we cannot free.
	cd $(ASAN_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j$(JOBS)

# The libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer),
# each run for FUZZ_SECONDS from its seed corpus and its regression inputs,
# which it runs first; an input that makes one allocation of
# FUZZ_MALLOC_LIMIT_MB or more fails the run. New inputs it finds stay in
# $(FUZZ_DIR)/corpus.
fuzz: deps
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$(SANITIZE_OPT)" -DVELMORA_FUZZ=ON -DVELMORA_GUI=OFF -DVELMORA_BENCH=OFF
	cmake --build $(FUZZ_DIR) -j$(JOBS) --target velmora_fuzzers
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_DIR)/corpus/$$t; \
	  inputs="$(FUZZ_DIR)/corpus/$$t"; \
	  for d in tests/fuzz/corpus/$$t tests/fuzz/regression/$$t; do [ -d $$d ] && inputs="$$inputs $$d"; done; \
	  echo "$$t: $(FUZZ_SECONDS) s"; \
	  $(FUZZ_DIR)/tests/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	    -malloc_limit_mb=$(FUZZ_MALLOC_LIMIT_MB) \
	    -print_final_stats=1 $$inputs > $(FUZZ_DIR)/$$t.log 2>&1 || { tail -40 $(FUZZ_DIR)/$$t.log; exit 1; }; \
	  grep -E "stat::number_of_executed_units" $(FUZZ_DIR)/$$t.log; \
	done

run: build
	./run-velmora.sh $(BUILD_DIR)

bench: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON
	cmake --build $(BUILD_DIR) -j$(JOBS) --target velmora_bench
	$(BUILD_DIR)/bench/velmora_bench

# The programs, menu entries, icons, help documents and man page under
# $(DESTDIR)$(PREFIX); the desktop's caches are refreshed for a real install.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"
	@$(REFRESH_DESKTOP_CACHES)

# The icon theme's cache and the menu entries' MIME cache, after a real
# install or uninstall (a DESTDIR is staged for a package and has none).
define REFRESH_DESKTOP_CACHES
if [ -z "$(DESTDIR)" ]; then \
  command -v gtk-update-icon-cache >/dev/null && gtk-update-icon-cache -q -t -f "$(PREFIX)/share/icons/hicolor" || true; \
  command -v update-desktop-database >/dev/null && update-desktop-database -q "$(PREFIX)/share/applications" || true; \
fi
endef

# Removes exactly the files make install puts there for the same PREFIX and
# DESTDIR: the build installs once into a scratch folder to list them.
uninstall:
	@stage=$$(mktemp -d) && trap 'rm -rf "$$stage"' EXIT && \
	DESTDIR="$$stage" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)" >/dev/null && \
	cd "$$stage" && find . ! -type d | sed 's|^\.||' | while IFS= read -r file; do \
	  rm -f "$(DESTDIR)$$file" && echo "Removed $(DESTDIR)$$file"; \
	done && \
	rmdir --ignore-fail-on-non-empty "$(DESTDIR)$(PREFIX)/share/doc/velmora" 2>/dev/null || true
	@$(REFRESH_DESKTOP_CACHES)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR)

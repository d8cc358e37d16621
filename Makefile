# Velmora: the README's commands. Every target installs the Debian packages it
# needs first (apt-get when root, else it prints the one sudo line to run).

BUILD_DIR ?= build
ASAN_DIR  ?= build-asan
JOBS      ?= $(shell nproc)
CMAKE_FLAGS ?=

PACKAGES := build-essential cmake pkg-config \
            qt6-base-dev libturbojpeg0-dev libjpeg62-turbo-dev libsdl2-dev \
            libgtest-dev libgmock-dev libbenchmark-dev \
            fonts-dejavu-core xvfb xauth exiv2

.PHONY: all deps build test test-asan run bench clean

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

# The core library and its tests once more under AddressSanitizer and
# UndefinedBehaviorSanitizer; any report fails the run.
test-asan: deps
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=ON \
	      -DVELMORA_GUI=OFF -DVELMORA_BENCH=OFF
	cmake --build $(ASAN_DIR) -j$(JOBS) --target velmora_tests velmora-cli
	cd $(ASAN_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j$(JOBS)

run: build
	./run-velmora.sh $(BUILD_DIR)

bench: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON
	cmake --build $(BUILD_DIR) -j$(JOBS) --target velmora_bench
	$(BUILD_DIR)/bench/velmora_bench

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR)

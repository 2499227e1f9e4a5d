# Two commands on a fresh Debian machine:
#   make run    installs what is missing, builds and starts Imlet
#   make test   installs what is missing, builds and runs every test headless
BUILD_DIR ?= build
BENCH_DIR ?= build-bench
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test bench clean

all: build

deps:
	@sh scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DIMLET_BUILD_TESTS=ON

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@$(BUILD_DIR)/bin/imlet-app

test: build
	@sh scripts/run-tests.sh $(BUILD_DIR)

bench: deps
	@cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DIMLET_BUILD_TESTS=OFF -DIMLET_BUILD_BENCHMARKS=ON
	@cmake --build $(BENCH_DIR) -j $(JOBS)
	@sh scripts/run-benchmarks.sh $(BENCH_DIR)

clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR)

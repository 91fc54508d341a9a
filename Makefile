# Two entry points: `make demo` runs the main job, `make test` runs every test.
SHELL := /bin/bash
JOBS ?= $(shell nproc)

.PHONY: all deps build build-asan test demo bench format clean

all: build

deps:
	./scripts/deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

build-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)

# Every test in the optimised and in the sanitizer build, then ctest's summary.
test: build build-asan
	@status=0; \
	echo "== tests: default preset =="; \
	ctest --preset default || status=1; \
	echo "== tests: asan preset =="; \
	ctest --preset asan || status=1; \
	exit $$status

demo: build
	./scripts/demo.sh

bench: build
	./bench/run.sh

format:
	find src tools tests bench -name '*.cpp' -o -name '*.hpp' | xargs clang-format -i

clean:
	rm -rf build

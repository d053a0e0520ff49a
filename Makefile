# `make run` and `make test` each set up the machine first (scripts/bootstrap.sh), so that on a
# fresh Debian machine either command is all the set-up there is.
JOBS ?= $(shell nproc)
# `make install` puts quire and quire-bind in $(PREFIX)/bin and their man pages in
# $(PREFIX)/share/man/man1; DESTDIR, when set, is put before all of it (for packaging).
PREFIX ?= /usr/local

.PHONY: run test build build-asan bootstrap bench bench-start install fuzz clean

bootstrap:
	@scripts/bootstrap.sh

build: bootstrap
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS)

build-asan: bootstrap
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)

run: build
	@./build/quire

test: build build-asan
	ctest --preset default -j $(JOBS)
	ctest --preset asan -j $(JOBS)

install: build
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

bench: build
	./build/bench/quire_bench

# Start-up time and peak memory of the reader against less, on a pseudo-terminal.
bench-start: build
	bench/startup.sh build

# The libFuzzer targets, built with clang in build-fuzz, each run for FUZZ_SECONDS on a scratch
# copy of its seed corpus; fails when any finds a fault (fuzz/run.sh says where the input is).
FUZZ_SECONDS ?= 30
fuzz: bootstrap
	@cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUIRE_FUZZ=ON -DQUIRE_BENCHMARKS=OFF >/dev/null
	@cmake --build build-fuzz --target fuzzers -j $(JOBS)
	@fuzz/run.sh build-fuzz $(FUZZ_SECONDS) $(JOBS)

clean:
	rm -rf build build-asan build-fuzz

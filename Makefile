# `make run` and `make test` each set up the machine first (scripts/bootstrap.sh: `make run` only
# what builds the two programs), so that on a fresh Debian machine either command is all the set-up
# there is. `make install` and `make package` install no packages.
JOBS ?= $(shell nproc)
# `make install` puts quire and quire-bind in $(PREFIX)/bin, their man pages in
# $(PREFIX)/share/man/man1 and their documents in $(PREFIX)/share/doc/quire; DESTDIR, when set, is
# put before all of it.
PREFIX ?= /usr/local

.PHONY: run test build build-asan build-arm64 test-arm64 bootstrap bootstrap-programs programs bench \
        bench-start install package fuzz clean

bootstrap:
	@scripts/bootstrap.sh

bootstrap-programs:
	@scripts/bootstrap.sh programs

# The two programs alone. A build folder configured before keeps its settings (with the tests, if
# `make test` made it); a new one is configured without the tests, needing no GoogleTest.
programs:
	@[ -f build/CMakeCache.txt ] || cmake --preset default -DQUIRE_TESTS=OFF >/dev/null
	@cmake --build --preset default -j $(JOBS) --target quire-bind bound-reader compressed-docs

build: bootstrap
	@cmake --preset default -DQUIRE_TESTS=ON >/dev/null
	@cmake --build --preset default -j $(JOBS)

build-asan: bootstrap
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)

run: bootstrap-programs
	@$(MAKE) --no-print-directory programs
	@./build/quire

# The arm64 reader and its tests, cross-built in build-arm64 and run under qemu-user.
build-arm64: bootstrap
	@cmake --preset arm64 >/dev/null
	@cmake --build --preset arm64 -j $(JOBS)

test-arm64: build-arm64
	ctest --preset arm64 -j $(JOBS)

test: build build-asan build-arm64
	ctest --preset default -j $(JOBS)
	ctest --preset asan -j $(JOBS)
	ctest --preset arm64 -j $(JOBS)

install: programs
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)" --strip

# build/quire_VERSION_ARCH.deb, from what `make install` installs under /usr.
package: programs
	@cd build && cpack -G DEB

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
	rm -rf build build-asan build-arm64 build-fuzz

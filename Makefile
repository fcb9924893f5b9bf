# The two quick-start commands, `make run` and `make test`, and what they use.
.PHONY: all deps deps-programs deps-package deps-run deps-fuzz build build-linux build-programs build-windows build-sanitize build-fuzz test test-linux test-sanitize test-windows run bench bench-live fuzz install deb clean

JOBS ?= $(shell nproc)

all: build

# Each target installs only what it needs (scripts/install-deps.sh names
# the profiles); `make test` needs everything.
deps:
	@scripts/install-deps.sh test

deps-programs:
	@scripts/install-deps.sh programs

deps-package:
	@scripts/install-deps.sh package

deps-run:
	@scripts/install-deps.sh run

build-linux:
	cmake --preset linux >/dev/null
	cmake --build --preset linux-release -j $(JOBS)

# The two Linux programs and their man pages alone, without the tests, in
# build/linux-programs (bin/ there): what make run, install and deb use.
build-programs:
	cmake --preset linux-programs >/dev/null
	cmake --build --preset linux-programs -j $(JOBS)

build-windows:
	cmake --preset windows >/dev/null
	cmake --build --preset windows -j $(JOBS)

build-sanitize:
	cmake --preset linux-sanitize >/dev/null
	cmake --build --preset linux-sanitize -j $(JOBS)

# Every program ends up in build/bin/.
build: deps build-linux build-windows

test-linux: build-linux
	ctest --preset linux-release -j $(JOBS)

# The QEMU live test boots the Release programs in its guest; it runs once, in test-linux.
test-sanitize: build-sanitize
	ctest --preset linux-sanitize -j $(JOBS) -LE qemu

# Wine now and then fails to start one of many programs started at once in a
# new prefix (the program prints nothing and fails at once), so a failed
# Windows test gets one more run; a real fault fails both.
test-windows: build-windows
	scripts/wine-tests ctest --preset windows -j $(JOBS) --repeat until-pass:2

test: deps
	$(MAKE) test-linux test-sanitize test-windows

# The set-up first, then the build: under make -j prerequisites would run at once.
run: deps-run
	@$(MAKE) --no-print-directory build-programs
	build/linux-programs/bin/vorlank

# The Linux programs, man pages, bash completions, README, licence and the
# example udev rule, under $(DESTDIR)$(PREFIX).
PREFIX ?= /usr/local
install: deps-programs
	@$(MAKE) --no-print-directory build-programs
	DESTDIR="$(DESTDIR)" cmake --install build/linux-programs --prefix "$(PREFIX)"

# The Debian package, in build/deb/.
deb: deps-package
	@$(MAKE) --no-print-directory build-programs
	cpack --config build/linux-programs/CPackConfig.cmake -B build/deb

# The fuzz targets (clang, libFuzzer, ASan, UBSan): FUZZ_SECONDS each (default 180)
# on FUZZ_JOBS processes (default: every core); FUZZ_TARGETS picks some.
build-fuzz:
	cmake --preset linux-fuzz >/dev/null
	cmake --build --preset linux-fuzz -j $(JOBS)

deps-fuzz:
	@scripts/install-deps.sh fuzz

fuzz: deps-fuzz build-fuzz
	fuzz/run-fuzz.sh $(CURDIR) $(CURDIR)/build/linux-fuzz $(FUZZ_TARGETS)

bench: deps build-linux
	build/linux/bench/Release/vorlank-bench

# vorlank-dump beside Debian's lsusb on a real kernel in a QEMU guest, then
# the terminal UI's hot-plug and rescan beside watch -n 1 lsusb -t; a
# benchmark, never part of make test. BENCH_ROUNDS sets the rounds (at least
# 15; the hot-plug stage has half as many, at least 5); BENCH_BEFORE=PATH
# times an earlier vorlank-dump beside this one.
BENCH_ROUNDS ?= 15
bench-live: deps build-linux
	python3 -B bench/live/live_bench.py --dump build/bin/vorlank-dump --terminal build/bin/vorlank \
		--runner build/linux/bench/Release/vorlank-live-bench-runner \
		--floor build/linux/bench/Release/vorlank-live-floor-reader \
		--pane-timer build/linux/bench/Release/vorlank-live-pane-timer \
		--cache build/qemu-cache --work build/linux/bench/live --rounds $(BENCH_ROUNDS) \
		$(if $(BENCH_BEFORE),--before $(BENCH_BEFORE))

# Everything built goes; the QEMU guest's downloads (kernel, usbutils, the
# base image) in build/qemu-cache stay, since fetching them again is slow.
clean:
	find build -mindepth 1 -maxdepth 1 ! -name qemu-cache -exec rm -rf {} + 2>/dev/null || true

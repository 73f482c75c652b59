# k55eedi: `make` builds the two programmes into build/, `make run` starts the
# configuration programmer on the virtual pager, `make test` builds and runs
# every test. Each installs the Debian packages it misses first.

PREFIX  ?= /usr/local
DESTDIR ?=
BUILD   := build
SAN     := build-san
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
ARGS    ?=
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo $(if $(CI),-DK55_WERROR=ON,)

# The Debian packages, as "package:what-shows-it", where what shows it is a
# file (a pattern, where the folder is the machine's multiarch one), a
# command, or fuzzer-runtime (the libFuzzer runtime clang++ links).
# What the programmes need to build:
RUN_NEEDS  := cmake:cmake g++:g++ make:make pkg-config:pkg-config \
              libncurses-dev:/usr/include/ncursesw/ncurses.h \
              linux-libc-dev:/usr/include/linux/gpio.h \
              nlohmann-json3-dev:/usr/include/nlohmann/json.hpp \
              libftdi1-dev:/usr/include/libftdi1/ftdi.h \
              libusb-1.0-0-dev:/usr/include/libusb-1.0/libusb.h
# What the tests need beyond that:
TEST_NEEDS := libgtest-dev:/usr/include/gtest/gtest.h \
              libbenchmark-dev:/usr/include/benchmark/benchmark.h \
              clang:clang++ libclang-rt-dev:fuzzer-runtime \
              tmux:tmux python3:python3 groff-base:groff \
              libumockdev-dev:/usr/include/umockdev-1.0/umockdev.h \
              umockdev:/usr/lib/*/libumockdev-preload.so.0 \
              bash-completion:/usr/share/bash-completion/bash_completion \
              qemu-system-x86:qemu-system-x86_64 busybox-static:/bin/busybox cpio:cpio \
              xz-utils:xz libelf1:/usr/lib/*/libelf.so.1
# What `make deb` needs beyond the programmes' build:
DEB_NEEDS  := dpkg-dev:dpkg-shlibdeps fakeroot:fakeroot lintian:lintian

# The packages of a list that are missing, one a line.
missing = for n in $(1); do pkg=$${n%%:*}; what=$${n\#*:}; \
  case $$what in \
    fuzzer-runtime) rt=$$(clang++ -print-file-name=libclang_rt.fuzzer-$$(uname -m).a 2>/dev/null); \
                    [ -f "$$rt" ] || echo $$pkg;; \
    /*) ls -d $$what >/dev/null 2>&1 || echo $$pkg;; \
    *) command -v $$what >/dev/null 2>&1 || echo $$pkg;; \
  esac; done

# Another install on the machine may hold dpkg's lock for a while: wait for it.
APT_WAIT := -o DPkg::Lock::Timeout=900

# Installs the missing packages of a list: as root directly, else through sudo.
define install_missing
@missing=$$($(call missing,$(1)) | tr '\n' ' '); \
if [ -n "$$missing" ]; then \
  echo "Installing the missing Debian packages: $$missing"; \
  if [ "$$(id -u)" -eq 0 ]; then as_root=; \
  elif command -v sudo >/dev/null 2>&1; then as_root=sudo; echo "(through sudo)"; \
  else echo "Not root and no sudo: install them as root with  apt-get install$$missing"; exit 1; fi; \
  $$as_root apt-get $(APT_WAIT) update -q && \
  $$as_root env DEBIAN_FRONTEND=noninteractive apt-get $(APT_WAIT) install -y -q \
    --no-install-recommends $$missing; \
fi
endef

.PHONY: all deps-run deps-test tests-configured deps-deb check-deps run test test-fast bench fuzz install uninstall \
        deb clean format

all: deps-run
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DK55_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target k55eedi k55tool

deps-run:
	$(call install_missing,$(RUN_NEEDS))

# The tests build the package too.
deps-test: deps-run
	$(call install_missing,$(TEST_NEEDS) $(DEB_NEEDS))

deps-deb: deps-run
	$(call install_missing,$(DEB_NEEDS))

# The dry view: what each of `make run` and `make test` would install. Only
# a gap in what the programmes need is an error.
check-deps:
	@run=$$($(call missing,$(RUN_NEEDS)) | tr '\n' ' '); \
	test=$$($(call missing,$(RUN_NEEDS) $(TEST_NEEDS) $(DEB_NEEDS)) | tr '\n' ' '); \
	if [ -z "$$test" ]; then \
	  echo "Every package the build and the tests need is installed."; exit 0; fi; \
	if [ -z "$$run" ]; then printf '`make run` has what it needs'; \
	else printf '`make run` will install: %s' "$${run% }"; fi; \
	echo '; `make test` will install:' "$${test% }"; \
	echo "To install them first:  sudo apt-get install -y $${test% }"; \
	[ -z "$$run" ]

run: all
	./$(BUILD)/k55eedi $(ARGS)

# The tree in build/ with the tests; a tree that `make` set up without them gains them.
tests-configured: deps-test
	@grep -q '^K55_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt 2>/dev/null || \
	  cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DK55_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)

# The plain build's tests, then the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer.
test: tests-configured
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@[ -f $(SAN)/CMakeCache.txt ] || cmake -S . -B $(SAN) $(CMAKE_FLAGS) -DK55_SANITIZE=ON
	cmake --build $(SAN) -j $(JOBS)
	cd $(SAN) && ctest --output-on-failure -j $(JOBS) -LE nosan

test-fast: tests-configured
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# On the virtual pager, then once through each stand-in (built with the
# tests), where every register access (parallel port) or line change (GPIO)
# is an ioctl.
bench: tests-configured
	cmake --build $(BUILD) -j $(JOBS) --target k55bench ppdev-standin gpio-standin ftdi-standin
	./$(BUILD)/k55bench
	rm -f $(BUILD)/bench-pager.bin
	K55EEDI_PAGER=$(BUILD)/bench-pager.bin ./$(BUILD)/ppdev-standin -- ./$(BUILD)/k55bench --port /dev/parport0
	rm -f $(BUILD)/bench-pager.bin
	K55EEDI_PAGER=$(BUILD)/bench-pager.bin ./$(BUILD)/gpio-standin -- ./$(BUILD)/k55bench --port /dev/gpiochip0
	rm -f $(BUILD)/bench-pager.bin
	K55EEDI_PAGER=$(BUILD)/bench-pager.bin ./$(BUILD)/ftdi-standin -- ./$(BUILD)/k55bench --port ftdi

# Every fuzzer for FUZZ_SECONDS each, one after the other; what they find
# beyond the corpus in tests/fuzz/corpus stays in build/fuzz/corpus-NAME.
FUZZ_SECONDS ?= 300
fuzz: tests-configured
	@set -e; for f in $(BUILD)/fuzz/fuzz_*; do name=$${f##*/fuzz_}; \
	  [ -x "$$f" ] || { echo "No fuzzers built: they need clang++ and libclang-rt-dev"; exit 1; }; \
	  echo "== $$name: $(FUZZ_SECONDS) s"; mkdir -p $(BUILD)/fuzz/corpus-$$name; \
	  (cd $(BUILD)/fuzz && ./fuzz_$$name -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
	    -max_len=512 -artifact_prefix=$$name- -print_final_stats=1 \
	    corpus-$$name $(CURDIR)/tests/fuzz/corpus/$$name); done

# Stripped programmes, their manual pages and the guide under
# $(DESTDIR)$(PREFIX); what was put in place is listed for uninstall.
install: all
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX) --strip
	sed 's|^|$(DESTDIR)|' $(BUILD)/install_manifest.txt > $(BUILD)/installed.txt

uninstall:
	@[ -f $(BUILD)/installed.txt ] || { echo "Nothing installed from this tree."; exit 1; }
	@while IFS= read -r f || [ -n "$$f" ]; do rm -fv "$$f"; d=$$(dirname "$$f"); \
	  case $$d in */doc/k55eedi) rmdir "$$d" 2>/dev/null || true;; esac; done < $(BUILD)/installed.txt
	@rm -f $(BUILD)/installed.txt

# The Debian package of both programmes, their manual pages and the guide,
# in build/deb/, checked by lintian.
VERSION = $(shell grep -o '^project.k55eedi VERSION [0-9.]*' CMakeLists.txt | cut -d' ' -f3)
deb: deps-deb all
	rm -rf $(BUILD)/deb
	DESTDIR=$(abspath $(BUILD))/deb/stage cmake --install $(BUILD) --prefix /usr --strip >/dev/null
	sh pkg/deb.sh $(abspath $(BUILD))/deb/stage $(VERSION) $(abspath $(BUILD))/deb
	lintian --fail-on error $(BUILD)/deb/k55eedi_$(VERSION)_*.deb

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(SAN)

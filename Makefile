# k55eedi: `make` builds into build/, `make run` starts the programme on the
# virtual pager, `make test` builds and runs every test.

PREFIX ?= /usr/local
BUILD  := build
SAN    := build-san
JOBS   ?= $(shell nproc 2>/dev/null || echo 2)
ARGS   ?=
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo $(if $(CI),-DK55_WERROR=ON,)

# Every Debian package the build and the tests need, as "package:file-or-command".
NEEDS := cmake:cmake g++:g++ make:make pkg-config:pkg-config \
         libncurses-dev:/usr/include/ncursesw/ncurses.h \
         libgtest-dev:/usr/include/gtest/gtest.h \
         libbenchmark-dev:/usr/include/benchmark/benchmark.h \
         clang:clang++ libclang-rt-14-dev:/usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a \
         tmux:tmux libumockdev-dev:/usr/include/umockdev-1.0/umockdev.h

.PHONY: all check-deps configure run test test-fast bench install clean format

all: configure
	cmake --build $(BUILD) -j $(JOBS)

check-deps:
	@missing=""; for n in $(NEEDS); do pkg=$${n%%:*}; what=$${n#*:}; \
	  case $$what in /*) [ -e "$$what" ] || missing="$$missing $$pkg";; \
	  *) command -v $$what >/dev/null 2>&1 || missing="$$missing $$pkg";; esac; done; \
	if [ -n "$$missing" ]; then \
	  echo "Missing packages:$$missing"; \
	  echo "Install them with:  sudo apt-get install -y$$missing"; exit 1; fi

configure: check-deps
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_INSTALL_PREFIX=$(PREFIX)

run: all
	./$(BUILD)/k55eedi $(ARGS)

# The plain build's tests, then the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer.
test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@[ -f $(SAN)/CMakeCache.txt ] || cmake -S . -B $(SAN) $(CMAKE_FLAGS) -DK55_SANITIZE=ON
	cmake --build $(SAN) -j $(JOBS)
	cd $(SAN) && ctest --output-on-failure -j $(JOBS) -LE nosan

test-fast: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# On the virtual pager, then once through each stand-in, where every
# register access (parallel port) or line change (GPIO) is an ioctl.
bench: all
	cmake --build $(BUILD) -j $(JOBS) --target k55bench ppdev-standin gpio-standin
	./$(BUILD)/k55bench
	rm -f $(BUILD)/bench-pager.bin
	K55EEDI_PAGER=$(BUILD)/bench-pager.bin ./$(BUILD)/ppdev-standin -- ./$(BUILD)/k55bench --port /dev/parport0
	rm -f $(BUILD)/bench-pager.bin
	K55EEDI_PAGER=$(BUILD)/bench-pager.bin ./$(BUILD)/gpio-standin -- ./$(BUILD)/k55bench --port /dev/gpiochip0

install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(SAN)

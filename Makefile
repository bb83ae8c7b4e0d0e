# Front door: make run, make test, make bench, make format.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_DIR ?= $(HOME)/.cache/ccache
export CCACHE_MAXSIZE ?= 5G
# Objects are shared between checkouts in other folders (CI clones afresh): the folder is not hashed.
export CCACHE_NOHASHDIR := 1

RUN_DIR := build/release
TEST_DIR := build/test
BENCH_DIR := build/bench

.PHONY: all install bootstrap agents run test bench fuzz fuzz-check format format-check qmllint build-run build-test build-bench clean install-fanhelper

all: build-run

bootstrap:
	@bash scripts/bootstrap

# The pinned agent programs the real-agent tests drive (QM_AGENTS=off skips them).
agents:
	@bash scripts/agents build/agents

$(RUN_DIR)/build.ninja: | bootstrap
	cmake -S . -B $(RUN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_TESTS=OFF

$(TEST_DIR)/build.ninja: | bootstrap
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=ON -DQM_WERROR=ON -DQM_TESTS=ON

$(BENCH_DIR)/build.ninja: | bootstrap
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF -DQM_BENCH=ON

build-run: bootstrap $(RUN_DIR)/build.ninja
	cmake --build $(RUN_DIR) -j $(JOBS)

build-test: bootstrap $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS)

build-bench: bootstrap $(BENCH_DIR)/build.ninja
	cmake --build $(BENCH_DIR) -j $(JOBS)

# The privileged fan helper alone (as root): binary, systemd units, the quillmaren group. It trusts
# only the desktop program installed under the same system prefix.
FANHELPER_PREFIX ?= /usr/local
install-fanhelper: bootstrap
	cmake -S . -B $(RUN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_TESTS=OFF -DCMAKE_INSTALL_PREFIX=$(FANHELPER_PREFIX)
	cmake --build $(RUN_DIR) -j $(JOBS) --target quillmaren-fanhelper
	cmake --install $(RUN_DIR) --component fanhelper --prefix $(FANHELPER_PREFIX) --strip

run: build-run
	@bash scripts/run $(RUN_DIR)/src/quillmaren

test: build-test agents format-check qmllint fuzz-check
	@bash scripts/test $(TEST_DIR)

# Gate of `make test`: every fuzzing harness still builds with clang and runs a few seconds on its
# corpus, so that `make fuzz` cannot rot unseen.
fuzz-check: bootstrap
	@FUZZ_SECONDS=$${FUZZ_CHECK_SECONDS:-3} FUZZ_JOBS=$(JOBS) JOBS=$(JOBS) bash scripts/fuzz

# Gates of `make test`: the tree matches .clang-format, and every QML file lints clean.
format-check:
	@find src tests bench fuzz -name '*.cpp' -o -name '*.h' 2>/dev/null | xargs clang-format --dry-run --Werror

qmllint: build-test
	cmake --build $(TEST_DIR) --target all_qmllint

bench: build-bench
	@bash scripts/bench $(BENCH_DIR)

# Every fuzzing harness for FUZZ_SECONDS (default 600) each; see scripts/fuzz.
fuzz: bootstrap
	@JOBS=$(JOBS) bash scripts/fuzz

format:
	@find src tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

# Per-user by default (the installation folder ~/.local/opt/quillmaren, which updates itself, and
# ~/.local/bin/quillmaren linking into it); `make install PREFIX=/usr` (as root) for the whole system.
PREFIX ?= $(HOME)/.local
QM_APP_DIR ?=
install: bootstrap
	cmake -S . -B $(RUN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_TESTS=OFF -DCMAKE_INSTALL_PREFIX=$(PREFIX) -DQM_APP_DIR=$(QM_APP_DIR)
	cmake --build $(RUN_DIR) -j $(JOBS)
	cmake --install $(RUN_DIR) --strip
	-update-mime-database $(PREFIX)/share/mime >/dev/null 2>&1
	-update-desktop-database $(PREFIX)/share/applications >/dev/null 2>&1

clean:
	rm -rf build

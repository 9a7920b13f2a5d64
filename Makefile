# make run   installs what is missing, builds and starts the editor (ARGS are passed on)
# make test  the same, then runs every test
# make bench builds and runs the benchmarks
# make sanitize builds the core, highlighting, search, diff, project and extension-port tests and the program with
#               AddressSanitizer and UndefinedBehaviorSanitizer in build-asan, runs the tests, then starts the program
#               with a file and quits it (scripts/start-quit); any output fails it (not part of `make test`;
#               ASAN_PROGRAM= leaves the program out)
# make sanitize-thread builds test_memo with ThreadSanitizer in build-tsan and runs
#               its snapshot tests
#
# DEBUG_INFO=full|lines|none sets the debug information of a build folder when it
# is first configured: full by default (a build to debug), lines in the CI run
# (line tables for backtraces, a third less to compile). scripts/ci-time times
# the CI run as a two-core machine sees it.

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
DEBUG_INFO ?= full
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")

.PHONY: all deps configure build run test bench sanitize sanitize-thread clean

all: build

deps:
	@scripts/install-deps

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DOV_DEBUG_INFO=$(DEBUG_INFO)

configure: deps $(BUILD_DIR)/CMakeCache.txt

build: configure
	cmake --build $(BUILD_DIR) --parallel $(JOBS)

run: build
	$(BUILD_DIR)/bin/orvanta $(ARGS)

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel $(JOBS)

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do \
		[ -f "$$b" ] && [ -x "$$b" ] || continue; \
		echo "== $$b"; "$$b" || exit 1; \
	done

# The checking builds live in folders of their own and build only what they run.
# Qt's one-time allocations at exit are not ours, so leak reports are off.
ASAN_DIR ?= build-asan
ASAN_TESTS ?= test_core test_hilitemanager test_search_in_files test_diff test_projects test_extport
# The program itself, for a start and quit that must print nothing. Building
# it under the sanitizers takes minutes more than the tests alone, so the CI
# run leaves it out (ASAN_PROGRAM=) and starts and quits the plain build.
# The program wants its seed data beside it, or its start stops at a message.
ASAN_PROGRAM ?= orvanta
TSAN_DIR ?= build-tsan
TSAN_FILTER ?= PlusSnapshot.*
SANITIZE_CONFIGURE = -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Debug -DOV_BUILD_BENCH=OFF -DOV_DEBUG_INFO=$(DEBUG_INFO)

sanitize: deps
	cmake -S . -B $(ASAN_DIR) $(SANITIZE_CONFIGURE) -DOV_SANITIZE=address,undefined
	cmake --build $(ASAN_DIR) --parallel $(JOBS) --target $(ASAN_TESTS) $(if $(ASAN_PROGRAM),$(ASAN_PROGRAM) ov_seed_data)
	@for t in $(ASAN_TESTS); do echo "== $$t"; \
		QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
		UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
		$(ASAN_DIR)/tests/$$t --gtest_brief=1 || exit 1; \
	done
	@for p in $(ASAN_PROGRAM); do echo "== $$p: start and quit"; \
		ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
		scripts/start-quit $(ASAN_DIR)/bin/$$p || exit 1; \
	done

sanitize-thread: deps
	cmake -S . -B $(TSAN_DIR) $(SANITIZE_CONFIGURE) -DOV_SANITIZE=thread
	cmake --build $(TSAN_DIR) --parallel $(JOBS) --target test_memo
	QT_QPA_PLATFORM=offscreen TSAN_OPTIONS=second_deadlock_stack=1 \
		$(TSAN_DIR)/tests/test_memo --gtest_brief=1 --gtest_filter='$(TSAN_FILTER)'

clean:
	rm -rf $(BUILD_DIR)

# The two commands of the README: `make demo` and `make test`. Both start from nothing.
# `make docs` writes the API reference.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
THREAD_BUILD ?= build-thread
JOBS ?= $(shell nproc)
# Any AddressSanitizer or UndefinedBehaviorSanitizer report ends the process with a
# status no test accepts; leaks inside the OpenGL driver are suppressed by name.
SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=86 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:exitcode=87 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp:print_suppressions=0:exitcode=88
# The parallel steps under ThreadSanitizer: the test programs of the mesh and common folders
# (the tables and the file readers), with several threads. atexit_sleep_ms=0: the library's
# kept threads are idle but alive when a forked test child leaves by _exit, where
# ThreadSanitizer would otherwise wait a second for them.
THREAD_TESTS = test_mesh test_common test_processing
THREAD_ENV = TSAN_OPTIONS=halt_on_error=1:exitcode=89:atexit_sleep_ms=0 QUILLMOOR_THREADS=4

.PHONY: demo test setup build bench docs clean

setup:
	tools/setup.sh

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	cd $(BUILD) && ../tools/with_display.sh ./herd

test: build
	cd $(BUILD) && ../tools/with_display.sh ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMOOR_SANITIZE=ON -DQUILLMOOR_BUILD_BENCH=OFF
	$(SANITIZE_ENV) cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && $(SANITIZE_ENV) ../tools/with_display.sh ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(THREAD_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMOOR_SANITIZE_THREAD=ON -DQUILLMOOR_BUILD_BENCH=OFF -DQUILLMOOR_BUILD_PYTHON=OFF
	cmake --build $(THREAD_BUILD) -j $(JOBS) --target $(THREAD_TESTS)
	cd $(THREAD_BUILD) && for t in $(THREAD_TESTS); do $(THREAD_ENV) ./tests/$$t --gtest_brief=1 || exit 1; done

# The API reference, into $(BUILD)/docs/html.
docs: build
	cmake --build $(BUILD) --target docs

bench: setup
	EXTRA_PACKAGES="libopenmesh-dev libassimp-dev libtinyobjloader-dev libmeshoptimizer-dev libcgal-dev" tools/setup.sh
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)
	for b in $(BUILD)/bench/bench_*; do if [ -x "$$b" ]; then "$$b" || exit 1; fi; done

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(THREAD_BUILD)

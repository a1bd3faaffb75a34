# The two commands of the README: `make demo` and `make test`. Both start from nothing.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: demo test setup build bench clean

setup:
	tools/setup.sh

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	cd $(BUILD) && ../tools/with_display.sh ./herd

test: build
	cd $(BUILD) && ../tools/with_display.sh ctest --output-on-failure -j $(JOBS)

bench: setup
	EXTRA_PACKAGES="libopenmesh-dev libassimp-dev libtinyobjloader-dev" tools/setup.sh
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)
	for b in $(BUILD)/bench/bench_*; do if [ -x "$$b" ]; then "$$b" || exit 1; fi; done

clean:
	rm -rf $(BUILD)

# The front door: `make`, `make test`, `make demo`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all build deps test fuzz asan sanitized demo install uninstall deb bench clean format

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

deps:
	./scripts/install-deps.sh

# The whole suite under the sanitizers, a short fuzzing run, then the whole
# suite in the normal build.
test: deps
	$(MAKE) sanitized
	$(MAKE) fuzz
	$(MAKE) build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

fuzz:
	cmake -S . -B $(BUILD)/fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQVL_FUZZ=ON -DQVL_WINDOW=OFF
	cmake --build $(BUILD)/fuzz -j $(JOBS)
	ctest --test-dir $(BUILD)/fuzz -L fuzz --output-on-failure

# The suite under AddressSanitizer and UndefinedBehaviorSanitizer.
asan: deps
	$(MAKE) sanitized

sanitized:
	cmake -S . -B $(BUILD)/asan -DCMAKE_BUILD_TYPE=Debug -DQVL_SANITIZE=ON
	cmake --build $(BUILD)/asan -j $(JOBS)
	ctest --test-dir $(BUILD)/asan --output-on-failure -j $(JOBS) -LE fuzz

# The benchmarks; qvlslides' needs its anchors and photographs first.
bench: build
	./scripts/bench-deps.sh $(BUILD)/bench-photos
	for b in $(BUILD)/benchmarks/*_bench_*; do $$b || exit 1; done

# A fresh copy of the package in build/demo, started there.
demo: deps build
	./scripts/demo.sh $(BUILD)/package $(BUILD)/demo

# The package into a directory of your choice: make install DIR=path
install:
	@if [ -z "$(DIR)" ]; then echo "usage: make install DIR=path" >&2; exit 2; fi
	$(MAKE) build
	./scripts/install.sh $(BUILD)/package "$(DIR)"

# Takes the package's files out of DIR again, where you have not changed them.
uninstall:
	@if [ -z "$(DIR)" ]; then echo "usage: make uninstall DIR=path" >&2; exit 2; fi
	$(MAKE) build
	$(BUILD)/bin/qvlinstall --uninstall "$(DIR)" $(BUILD)/package

# The Debian package build/quillovant_VERSION_ARCH.deb.
deb: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)

# The house style (.clang-format) applied to every source.
format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

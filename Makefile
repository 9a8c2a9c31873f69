# The front door: `make`, `make test`, `make demo`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all build deps test fuzz asan sanitized demo install uninstall deb bench clean format web web-serve web-test web-bench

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
	$(MAKE) web-test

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

# The package in a browser tab: build/web/, a static set of files any web
# server serves (Debian's emscripten; the package's data from the native
# build). make web-serve shows it on 127.0.0.1 only.
WEB_PORT ?= 8021
EMSCRIPTEN_ENV = NODE_PATH=/usr/share/nodejs
web: build node_modules/.package-lock.json
	@command -v emcmake >/dev/null || { echo "make web needs emscripten (scripts/install-deps.sh)" >&2; exit 1; }
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(BUILD)/web-build -DCMAKE_BUILD_TYPE=Release \
	    -DQVL_NATIVE_BUILD=$(abspath $(BUILD)) -DQVL_WEB_OUTPUT=$(abspath $(BUILD))/web
	$(EMSCRIPTEN_ENV) cmake --build $(BUILD)/web-build -j $(JOBS) --target qvl_web

# The page's npm packages (package.json, package-lock.json): the ZIP library.
node_modules/.package-lock.json: package.json package-lock.json
	npm ci --ignore-scripts --no-audit --no-fund

web-serve: web
	@echo "Quillovant on http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C ends)"
	cd $(BUILD)/web && python3 -m http.server $(WEB_PORT) --bind 127.0.0.1

# The browser test: the page in headless Chromium against the native tour.
web-test: web
	node web/tests/browser_test.mjs $(BUILD)

# The page's figures: size, load to the main menu, key to canvas.
web-bench: web
	node web/benchmarks/bench_page.mjs $(BUILD)

clean:
	rm -rf $(BUILD)

# The house style (.clang-format) applied to every source.
format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# The entry points for people and for CI; README.md lists them. The build itself is CMake's: see CMakePresets.json.

JOBS ?= $(shell nproc)

LIBRARY_FOLDERS := $(wildcard platform common speechsrc audio)
CODE_FOLDERS := $(LIBRARY_FOLDERS) $(wildcard tests examples bench fuzz)
LIST_CODE := find $(CODE_FOLDERS) \( -name '*.h' -o -name '*.inl' -o -name '*.cpp' \) -print0

INSTALL := tools/install-packages
CTEST := ctest --parallel $(JOBS) --output-on-failure

# $(call build,<preset>)
define build
cmake --preset $(1)
cmake --build build/$(1) --parallel $(JOBS)
endef

# $(call build-and-test,<preset>)
define build-and-test
$(call build,$(1))
$(CTEST) --test-dir build/$(1) --no-tests=error
endef

.PHONY: all demo test install-check asan tsan arm format format-check tidy thread-safety fuzz bench clean

# Each target uses every core by itself, and only one can install packages at a time.
.NOTPARALLEL:

all:
	$(INSTALL) build test
	$(call build,default)

# DEMO_FLAGS=--devices uses the sound card.
demo:
	$(INSTALL) build test demo
	cmake --preset default
	cmake --build build/default --parallel $(JOBS) --target dialogue
	build/default/bin/dialogue examples/dialogue/dialogue.json build/demo $(DEMO_FLAGS)

test:
	$(INSTALL) build test
	$(call build-and-test,default)

install-check: all
	tests/install/check build/default $(JOBS)

asan: export UBSAN_OPTIONS := print_stacktrace=1 $(UBSAN_OPTIONS)
asan:
	$(INSTALL) build test
	$(call build-and-test,asan)

tsan: export TSAN_OPTIONS := halt_on_error=1 second_deadlock_stack=1 $(TSAN_OPTIONS)
tsan:
	$(INSTALL) build test
	$(call build-and-test,tsan)

arm:
	$(INSTALL) build test arm
	$(call build-and-test,arm)

format:
	$(INSTALL) format
	$(LIST_CODE) | xargs -0 -P $(JOBS) -n 32 clang-format -i

format-check:
	$(INSTALL) format
	$(LIST_CODE) | xargs -0 -P $(JOBS) -n 32 clang-format --dry-run --Werror

tidy:
	$(INSTALL) build clang tidy
	cmake --preset clang
	find $(LIBRARY_FOLDERS) -name '*.cpp' -print0 | xargs -0 -P $(JOBS) -n 1 clang-tidy --quiet -p build/clang

thread-safety:
	$(INSTALL) build clang
	$(call build,clang)

fuzz:
	$(INSTALL) build clang fuzz
	$(call build,fuzz)
	$(CTEST) --test-dir build/fuzz

bench:
	$(INSTALL) build bench
	$(call build,bench)
	build/bench/bin/zq_bench $(BENCH_FLAGS)

clean:
	rm -rf build

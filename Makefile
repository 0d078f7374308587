# Shortcuts for the scripts in scripts/.
.PHONY: setup build test run bench fuzz screenshots clean
setup: ; bash scripts/setup.sh
build: ; bash scripts/build.sh
test: ; bash scripts/test.sh
run: ; bash scripts/run.sh
bench: ; bash scripts/bench.sh
fuzz: ; bash scripts/fuzz.sh $(or $(SECONDS),60)
clean: ; rm -rf build

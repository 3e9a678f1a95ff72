# Folivo has two commands:
#   make run    install what is missing, build a release and start Folivo
#   make test   install what is missing, build and run every test
# and, for developers, a third, optional one:
#   make bench  install what the benchmarks need, build them and run them
#               beside their peers, printing the ratios
JOBS ?= 2

.PHONY: run test bench

run:
	@scripts/install-deps.sh run
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DFOLIVO_BUILD_TESTS=OFF
	cmake --build build/release -j $(JOBS) --target folivo folivo-cli
	./build/release/app/folivo

test:
	@scripts/install-deps.sh test
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOLIVO_BUILD_TESTS=ON
	cmake --build build/test -j $(JOBS)
	cd build/test && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --no-tests=error

bench:
	@scripts/install-deps.sh bench
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DFOLIVO_BUILD_TESTS=OFF -DFOLIVO_BUILD_BENCHMARKS=ON
	cmake --build build/bench -j $(JOBS) --target bench_dbase bench_exif bench_imaging bench_table folivo-cli
	bench/run.sh build/bench

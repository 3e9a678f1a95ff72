# Folivo has two commands:
#   make run    install what is missing, build a release and start Folivo
#   make test   install what is missing, build and run every test
# and, for developers, a third, optional one:
#   make bench  install what the benchmarks need, build them and run them
#               beside their peers, printing the ratios
# and, to put Folivo on this computer (menu entry, icon, album files):
#   make install [PREFIX=/usr/local]
JOBS ?= 2
PREFIX ?= /usr/local

.PHONY: run test bench install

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

install:
	@scripts/install-deps.sh run
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DFOLIVO_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build build/release -j $(JOBS) --target folivo folivo-cli
	cmake --install build/release
	-update-mime-database $(PREFIX)/share/mime
	-update-desktop-database $(PREFIX)/share/applications
	-gtk-update-icon-cache -q -t $(PREFIX)/share/icons/hicolor

bench:
	@scripts/install-deps.sh bench
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DFOLIVO_BUILD_TESTS=OFF -DFOLIVO_BUILD_BENCHMARKS=ON
	cmake --build build/bench -j $(JOBS) --target bench_dbase bench_exif bench_imaging bench_table folivo-cli
	bench/run.sh build/bench

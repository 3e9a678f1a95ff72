# Folivo has two commands:
#   make run    install what is missing, build a release and start Folivo
#   make test   install what is missing, build and run every test
JOBS ?= 2

.PHONY: run test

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

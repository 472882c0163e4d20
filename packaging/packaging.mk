# Installing, the Debian package, cross-building for the Raspberry Pi, and
# the screenshots. Included from the Makefile.
#
#   make install [PREFIX=/usr/local] [DESTDIR=]
#   make package [ARCH=arm64|armhf]      build-deb-<arch>/harrowmeldine_<version>_<arch>.deb
#   make cross-test ARCH=arm64           the unit tests of that build under qemu-user
#   make screenshots                     docs/screens/*.png from a scripted call

PREFIX  ?= /usr/local
DESTDIR ?=
NATIVE_ARCH := $(shell dpkg --print-architecture 2>/dev/null)
ARCH    ?= $(NATIVE_ARCH)
PACKAGE_BUILD ?= build-deb-$(ARCH)

# make test checks the manual pages with man and builds the package with
# CPack, whose dependency list comes from dpkg-shlibdeps.
TEST_PACKAGES += man-db dpkg-dev file

ifeq ($(ARCH),$(NATIVE_ARCH))
PACKAGE_DEPS := lintian
PACKAGE_CMAKE_ARGS :=
else ifneq ($(wildcard cmake/toolchain-$(ARCH).cmake),)
# The cross compilers, qemu-user to run what the build runs (the unit
# tests' listing, the tests), and the target's libraries through multiarch.
PACKAGE_DEPS := lintian crossbuild-essential-$(ARCH) qemu-user-static \
  libgtest-dev:$(ARCH) libgmock-dev:$(ARCH) libvterm-dev:$(ARCH) libarchive-dev:$(ARCH)
PACKAGE_CMAKE_ARGS := -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-$(ARCH).cmake
else
PACKAGE_DEPS = $(error ARCH=$(ARCH): the packages are built for $(NATIVE_ARCH), arm64 and armhf)
endif
QEMU_arm64 := qemu-aarch64-static
QEMU_armhf := qemu-arm-static

# Debian's own compiler and linker flags for the target, all hardening
# included; less -ffile-prefix-map, which makes __FILE__ relative, and the
# tests find their files beside their sources through it.
BUILDFLAGS = DEB_HOST_ARCH=$(ARCH) DEB_BUILD_MAINT_OPTIONS="hardening=+all reproducible=-fixfilepath"   dpkg-buildflags --get

.PHONY: install package package-deps cross-test screenshots screenshot-deps

install: build ## install the programs, manual pages and docs under PREFIX (/usr/local)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

package-deps: ## install what make package needs for ARCH (lintian; cross compilers, qemu)
	@packaging/install-packages $(PACKAGE_DEPS)

package: deps package-deps ## build, check and try the Debian package for ARCH in build-deb-ARCH
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=None $(PACKAGE_CMAKE_ARGS) \
	  -DCMAKE_CXX_FLAGS="$$($(BUILDFLAGS) CXXFLAGS) $$($(BUILDFLAGS) CPPFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(BUILDFLAGS) LDFLAGS)" >/dev/null
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB
	lintian --fail-on error $(PACKAGE_BUILD)/harrowmeldine_*_$(ARCH).deb
ifeq ($(ARCH),$(NATIVE_ARCH))
	cd $(PACKAGE_BUILD) && ctest --output-on-failure -L package
endif

cross-test: package ## make package, then that build's unit tests under qemu-user
	$(QEMU_$(ARCH)) $(PACKAGE_BUILD)/unit_tests

screenshot-deps: ## install ansilove, which draws the screenshots
	@packaging/install-packages ansilove

screenshots: build screenshot-deps ## docs/screens/*.png from a scripted call of the door
	packaging/screenshots $(BUILD) docs/screens

clean: clean-packages
clean-packages: ## remove the package builds (make clean does it too)
	rm -rf build-deb-*
.PHONY: clean-packages

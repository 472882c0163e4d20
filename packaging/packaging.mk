# Installing, the Debian package, cross-building for the Raspberry Pi, the
# door archive and the screenshots. Included from the Makefile.
#
#   make install [PREFIX=/usr/local] [DESTDIR=]
#   make package [ARCH=arm64|armhf]      build-deb-<arch>/harrowmeldine_<version>-1_<arch>.deb
#   make cross-test ARCH=arm64           the unit tests of that build under qemu-user
#   make dist                            build-dist/hrmd52.zip, the door archive
#   make screenshots                     docs/screens/*.png from a scripted call

PREFIX  ?= /usr/local
DESTDIR ?=
NATIVE_ARCH := $(shell dpkg --print-architecture 2>/dev/null)
ARCH    ?= $(NATIVE_ARCH)
PACKAGE_BUILD ?= build-deb-$(ARCH)

# make test checks the manual pages with man and builds the package with
# CPack, whose dependency list comes from dpkg-shlibdeps.
TEST_PACKAGES += man-db dpkg-dev file
# The examples' test reads the logrotate example with logrotate itself.
TEST_PACKAGES += logrotate

ifeq ($(ARCH),$(NATIVE_ARCH))
PACKAGE_DEPS := lintian
PACKAGE_CMAKE_ARGS :=
else ifneq ($(wildcard cmake/toolchain-$(ARCH).cmake),)
# The cross compilers, qemu-user to run what the build runs (the unit
# tests' listing, the tests), and the target's libraries through multiarch.
PACKAGE_DEPS := lintian crossbuild-essential-$(ARCH) qemu-user-static \
  libgtest-dev:$(ARCH) libgmock-dev:$(ARCH) libvterm-dev:$(ARCH) libarchive-dev:$(ARCH) \
  libc-ares-dev:$(ARCH) libtelnet-dev:$(ARCH)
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

# The door archive: both programs linked statically for each of these
# architectures (from an amd64 build machine), the documentation and the
# examples, zipped under the 8.3 name BBS file areas use.
DIST_ARCHES  := amd64 arm64 armhf
DIST_VERSION := $(shell sed -n 's/^project.Harrowmeldine VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
DIST_FILE    := build-dist/hrmd$(subst .,,$(DIST_VERSION)).zip
# Static linking needs libarchive's own archive and the static libraries of
# the compressors its readers use, c-ares's and libtelnet's (which inflates
# with zlib), for every architecture; then the cross
# compilers, qemu-user, zip and unzip, groff for the pages as text, and
# strace, with which the archive's test watches what the programs open.
DIST_STATIC_DEVS := libarchive-dev libzstd-dev nettle-dev liblzma-dev libbz2-dev zlib1g-dev \
  libc-ares-dev libtelnet-dev
DIST_DEPS := zip unzip groff-base strace qemu-user-static crossbuild-essential-arm64 \
  crossbuild-essential-armhf $(DIST_STATIC_DEVS) \
  $(foreach arch,arm64 armhf,$(addsuffix :$(arch),$(DIST_STATIC_DEVS)))
DISTFLAGS = DEB_HOST_ARCH=$$arch DEB_BUILD_MAINT_OPTIONS="hardening=+all reproducible=-fixfilepath" dpkg-buildflags --get

.PHONY: install package package-deps cross-test dist dist-deps screenshots screenshot-deps

# Builds what it installs and no more: the two programs and their manual
# pages, never the tests (a new build directory is configured without them,
# as make demo's is; one that make build configured keeps its tests).
install: deps-programs ## build the two programs and their pages, and install them and the docs under PREFIX (/usr/local)
	cmake -S . -B $(BUILD) $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DHRMD_TESTS=OFF) \
	  -DHRMD_WERROR=ON $(CMAKE_ARGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target harrowmeldine quillbrn man_pages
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

dist-deps: ## install what make dist needs (static libraries of each architecture, cross compilers, zip)
	@packaging/install-packages $(DIST_DEPS)

# Each architecture in build-dist-<arch>/ with Debian's flags and HRMD_STATIC;
# the build machine's own also builds the manual pages, the screenshots'
# call and the archive's test, which then unpacks the archive and runs the
# programs from it (those of arm64 and armhf under qemu-user).
dist: deps dist-deps ## build-dist/hrmd52.zip: the door archive, static programs for amd64, arm64, armhf; then its test
ifneq ($(NATIVE_ARCH),amd64)
	$(error make dist runs on amd64, whose cross compilers build arm64 and armhf)
endif
	@set -e; for arch in $(DIST_ARCHES); do \
	  if [ $$arch = amd64 ]; then \
	    args="-DHRMD_TESTS=ON -DHRMD_ARCHIVE_FILE=$(abspath $(DIST_FILE))"; \
	    targets="harrowmeldine quillbrn man_pages capture_screens archive_tests"; \
	  else \
	    args="-DHRMD_TESTS=OFF -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-$$arch.cmake"; \
	    targets="harrowmeldine quillbrn"; \
	  fi; \
	  echo "make dist: $$arch in build-dist-$$arch"; \
	  cmake -S . -B build-dist-$$arch -DCMAKE_BUILD_TYPE=None -DHRMD_STATIC=ON -DHRMD_WERROR=ON $$args \
	    -DCMAKE_CXX_FLAGS="$$($(DISTFLAGS) CXXFLAGS) $$($(DISTFLAGS) CPPFLAGS)" \
	    -DCMAKE_EXE_LINKER_FLAGS="$$($(DISTFLAGS) LDFLAGS)" >/dev/null; \
	  cmake --build build-dist-$$arch -j $(JOBS) --target $$targets; \
	done
	packaging/door-archive $(DIST_FILE) build-dist-amd64 \
	  $(foreach arch,$(DIST_ARCHES),$(arch)=build-dist-$(arch))
	cd build-dist-amd64 && ctest --output-on-failure -L archive

screenshot-deps: ## install ansilove, which draws the screenshots
	@packaging/install-packages ansilove

screenshots: build screenshot-deps ## docs/screens/*.png from a scripted call of the door
	packaging/screenshots $(BUILD) docs/screens

clean: clean-packages
clean-packages: ## remove the package builds and the door archive's (make clean does it too)
	rm -rf build-deb-* build-dist build-dist-*
.PHONY: clean-packages

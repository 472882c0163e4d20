# `make package`: the Debian package harrowmeldine_<version>-<revision>_<arch>.deb,
# built by CPack from what cmake/install.cmake installs, plus the files
# Debian wants of a package in its documentation directory (the copyright
# file, the Debian changelog, README.Debian), which `make install` leaves
# out.
set(HRMD_PACKAGE_MAINTAINER "Harrowmeldine developers <harrowmeldine@example.org>"
    CACHE STRING "The Maintainer field of the Debian package and its changelog")
# The Debian revision of this version's package.
set(HRMD_DEBIAN_REVISION 1)
set(HRMD_PACKAGE_VERSION ${PROJECT_VERSION}-${HRMD_DEBIAN_REVISION})

# The changelog's newest entry must be this package's version: a new
# version or revision needs its entry first.
file(STRINGS packaging/changelog.in HRMD_CHANGELOG_TOP LIMIT_COUNT 1)
string(REPLACE "\\;" ";" HRMD_CHANGELOG_TOP "${HRMD_CHANGELOG_TOP}")
if(NOT HRMD_CHANGELOG_TOP MATCHES "^harrowmeldine \\(${HRMD_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog.in: its first entry is not harrowmeldine "
                      "(${HRMD_PACKAGE_VERSION}): \"${HRMD_CHANGELOG_TOP}\"")
endif()

# The architecture: the cross toolchain files name it; a native build asks dpkg.
if(NOT HRMD_DEBIAN_ARCH)
  execute_process(COMMAND dpkg --print-architecture
                  OUTPUT_VARIABLE HRMD_DEBIAN_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
set(HRMD_PACKAGE_FILE
    ${CMAKE_BINARY_DIR}/harrowmeldine_${HRMD_PACKAGE_VERSION}_${HRMD_DEBIAN_ARCH}.deb)

# A package with a Debian revision keeps its changelog as changelog.Debian.gz.
configure_file(packaging/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz
  COMMAND sh -c "'${HRMD_GZIP}' -9n -c changelog.Debian > changelog.Debian.gz"
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/debian
  DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.Debian
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz)
install(FILES packaging/copyright packaging/README.Debian
              ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz
        DESTINATION ${HRMD_DOC_DIR} COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME harrowmeldine COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME harrowmeldine)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${HRMD_DEBIAN_REVISION})
set(CPACK_PACKAGE_CONTACT ${HRMD_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# One package: what `make install` installs less the licence file (the
# copyright file carries it), and the Debian files.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};Harrowmeldine;Unspecified;/" "${CMAKE_BINARY_DIR};Harrowmeldine;debian;/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${HRMD_DEBIAN_ARCH})
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends is worked out from the binaries by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The weekly rebuild and the log's rotation of examples/ need them.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cron, logrotate")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "BBS door for browsing and searching a list of bulletin boards")
set(CPACK_PACKAGE_DESCRIPTION
    "Harrowmeldine is a door for Linux bulletin-board systems (Synchronet,
Mystic, ENiGMA 1/2, WWIV, Magicka, Talisman): the BBS starts it for one
caller, who browses and searches the network's list of bulletin boards by
net, node, phone number, baud rate, city, BBS name or sysop, one board per
screen in ANSI colour, and then goes back to the BBS. It reads the caller's
values from a DOOR32.SYS, DOOR.SYS or DORINFO1.DEF drop file and talks over
standard input and output or a socket the BBS hands it.

The package also holds quillbrn, which builds the door's database from a
FidoNet-style node list (FTS-5000) or a CSV list, and switches running
doors to a new build safely.")

include(CPack)

# The package's test: CPack builds the package, then package_tests unpacks
# it with dpkg -x and runs the programs from there. Not when cross-building:
# the programs are the target's.
if(NOT CMAKE_CROSSCOMPILING AND TARGET hrmd_test_support)
  add_test(NAME package_build COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config CPackConfig.cmake
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(package_build PROPERTIES FIXTURES_SETUP hrmd_package LABELS package)
  add_executable(package_tests tests/e2e/package/installed_package_test.cc)
  target_link_libraries(package_tests PRIVATE hrmd_test_support GTest::gtest_main util)
  target_compile_definitions(package_tests PRIVATE
    HRMD_PACKAGE_FILE="${HRMD_PACKAGE_FILE}"
    HRMD_BUILD_DIR="${CMAKE_BINARY_DIR}"
    HRMD_CMAKE_COMMAND="${CMAKE_COMMAND}"
    HRMD_DOOR_BINARY="$<TARGET_FILE:harrowmeldine>"
    HRMD_QUILLBRN_BINARY="$<TARGET_FILE:quillbrn>"
    HRMD_SAMPLE_DIR="${CMAKE_SOURCE_DIR}/data/sample"
    HRMD_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(package_tests harrowmeldine quillbrn man_pages debian_changelog)
  gtest_discover_tests(package_tests DISCOVERY_TIMEOUT 60
                       PROPERTIES FIXTURES_REQUIRED hrmd_package LABELS package TIMEOUT 300)
endif()

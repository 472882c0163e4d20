# The door archive (`make dist`, packaging/door-archive): the two programs
# linked statically for amd64, arm64 and armhf, so that they run on any
# Linux of their architecture without the package, and the archive's own
# test.
option(HRMD_STATIC "Link the two programs statically, as the door archive carries them" OFF)
set(HRMD_ARCHIVE_FILE "" CACHE FILEPATH "The door archive the archive test unpacks (make dist)")

if(HRMD_STATIC)
  # glibc, libstdc++ and libgcc go in whole; of libarchive only what quillbrn
  # calls, with the libraries its ZIP, 7-Zip, RAR and LHA readers stand on:
  # zlib, bzip2, xz and zstd to decompress, nettle for encrypted ZIP. The
  # others `pkg-config --static libarchive` names (acl, lz4, libxml2) serve
  # parts quillbrn never reaches (disk ACLs, the lz4 filter, XAR), which a
  # static link leaves out.
  # The two programs link these; the tests of the same build keep the shared
  # library, which the imported target names, since they use more of it.
  set_target_properties(harrowmeldine quillbrn PROPERTIES HRMD_STATIC_PROGRAM ON)
  set(static_program "$<BOOL:$<TARGET_PROPERTY:HRMD_STATIC_PROGRAM>>")
  # Each imported target below links its static libraries (lib<name>.a)
  # into a static program and keeps its shared ones everywhere else.
  function(hrmd_link_whole_when_static target)
    get_target_property(shared ${target} INTERFACE_LINK_LIBRARIES)
    set(libraries)
    foreach(library IN LISTS shared)
      list(APPEND libraries "$<$<NOT:${static_program}>:${library}>")
    endforeach()
    foreach(name IN LISTS ARGN)
      find_library(HRMD_STATIC_LIB_${name} NAMES lib${name}.a REQUIRED)
      list(APPEND libraries "$<${static_program}:${HRMD_STATIC_LIB_${name}}>")
    endforeach()
    set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${libraries}")
  endfunction()
  hrmd_link_whole_when_static(PkgConfig::LIBARCHIVE archive nettle zstd lzma bz2 z)
  # c-ares, the resolver of both programs, goes in whole too: it reads
  # resolv.conf and the hosts file itself, so a static program resolves
  # names without the C library's name service modules.
  hrmd_link_whole_when_static(PkgConfig::CARES cares)
  # libtelnet, the door's telnet client for the gateway, goes in whole, with
  # zlib, which it is built with (it inflates a stream the door refuses).
  hrmd_link_whole_when_static(PkgConfig::TELNET telnet z)
  # A static position-independent program keeps address-space layout
  # randomisation, where the C library has its start files for that (amd64
  # and arm64; Debian's armhf glibc has none). -s: the archive's programs
  # carry no symbols.
  include(CheckLinkerFlag)
  check_linker_flag(CXX -static-pie HRMD_STATIC_PIE)
  if(HRMD_STATIC_PIE)
    set(HRMD_STATIC_LINK -static-pie)
  else()
    set(HRMD_STATIC_LINK -static)
  endif()
  foreach(program harrowmeldine quillbrn)
    target_link_options(${program} PRIVATE ${HRMD_STATIC_LINK} -s)
    # No conversion modules of the system at run time (see the file).
    target_sources(${program} PRIVATE packaging/static/no_iconv.cc)
  endforeach()
endif()

# The archive's test unpacks it and runs the programs from there; it is
# built with the other tests, and run only where an archive is named.
if(HRMD_TESTS AND NOT CMAKE_CROSSCOMPILING)
  add_executable(archive_tests tests/e2e/archive/door_archive_test.cc)
  target_link_libraries(archive_tests PRIVATE hrmd_test_support GTest::gtest_main util)
  target_compile_definitions(archive_tests PRIVATE HRMD_ARCHIVE_FILE="${HRMD_ARCHIVE_FILE}"
                                                   HRMD_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(HRMD_ARCHIVE_FILE)
    gtest_discover_tests(archive_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS archive TIMEOUT 300)
  endif()
endif()

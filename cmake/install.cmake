# What `make install`, `cmake --install` and the Debian package put on the
# machine: the two programs, their manual pages, and the README and the
# sample node list as documentation. Nothing else.
include(GNUInstallDirs)

set(HRMD_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/harrowmeldine)

install(TARGETS harrowmeldine quillbrn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES README.md data/sample/NODELIST.BBS DESTINATION ${HRMD_DOC_DIR})

# The pages carry the version of project(); they are installed compressed
# with gzip -9n, as Debian keeps them (no name or time stamp in the file, so
# the same page always gives the same bytes).
find_program(HRMD_GZIP gzip REQUIRED)
set(HRMD_MAN_PAGES man/harrowmeldine.1 man/quillbrn.1 man/harrowmeldine.5)
set(HRMD_MAN_OUTPUTS)
foreach(page IN LISTS HRMD_MAN_PAGES)
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${name})
  configure_file(${page} ${CMAKE_BINARY_DIR}/man/${name} @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${name}.gz
    COMMAND sh -c "'${HRMD_GZIP}' -9n -c '${name}' > '${name}.gz'"
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/man
    DEPENDS ${CMAKE_BINARY_DIR}/man/${name}
    VERBATIM)
  list(APPEND HRMD_MAN_OUTPUTS ${CMAKE_BINARY_DIR}/man/${name}.gz)
  install(FILES ${CMAKE_BINARY_DIR}/man/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${HRMD_MAN_OUTPUTS})

# The end-to-end tests compare the pages with --help.
if(TARGET e2e_tests)
  target_compile_definitions(e2e_tests PRIVATE HRMD_MAN_DIR="${CMAKE_BINARY_DIR}/man"
    HRMD_EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples" HRMD_README_FILE="${CMAKE_SOURCE_DIR}/README.md")
  add_dependencies(e2e_tests man_pages)
endif()

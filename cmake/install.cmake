# What `make install`, `cmake --install` and the Debian package put on the
# machine: the two programs, their manual pages, and as documentation the
# sysop's guide with what it links to (the builder's guide, the screenshots,
# the examples of each BBS), the sample node list and the present-day
# network's fictional list (LANTERN.LST, a name no real list has, as the door
# archive carries it too). Nothing else. `make install` adds the licence;
# the package has it in its copyright file.
include(GNUInstallDirs)

set(HRMD_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/harrowmeldine)

install(TARGETS harrowmeldine quillbrn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES data/sample/SAMPLE.LST DESTINATION ${HRMD_DOC_DIR})
install(FILES data/present-day/NODELIST.233 DESTINATION ${HRMD_DOC_DIR} RENAME LANTERN.LST)
# The guide's links are relative, so what they lead to keeps its place
# beside it.
install(FILES docs/sysop-guide.md docs/quillbrn.md DESTINATION ${HRMD_DOC_DIR}/docs)
install(DIRECTORY docs/screens DESTINATION ${HRMD_DOC_DIR}/docs FILES_MATCHING PATTERN "*.png")
# The run scripts are executable, whatever the checkout's umask made of them.
install(DIRECTORY examples DESTINATION ${HRMD_DOC_DIR}
        DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                              WORLD_READ WORLD_EXECUTE
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        PATTERN "run*"
        PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                    WORLD_EXECUTE)
install(FILES LICENSE DESTINATION ${HRMD_DOC_DIR} COMPONENT licence)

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
    HRMD_EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples" HRMD_GUIDE_FILE="${CMAKE_SOURCE_DIR}/docs/sysop-guide.md")
  add_dependencies(e2e_tests man_pages)
endif()

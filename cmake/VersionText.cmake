# The program has one version text, VersionString in src/core/Version.h: the window's title
# starts with it and the replay command prints it. Everything else that carries a version
# (the project, the manual pages, the package, its changelog and AppStream release) takes
# it from there, so none of them can disagree with what the program shows.
#
#   TREVOLO_VERSION_TEXT   "Trevolo_2212: 2023-01-10", as the program shows it
#   TREVOLO_VERSION_DATE   "2023-01-10"
#   TREVOLO_VERSION        "2023.01.10", the project's version
#   TREVOLO_PACKAGE_VERSION "2023.01.10+git412.1a2b3c4d5e": the package's version, which
#                          grows with every commit, so that a later build upgrades an
#                          earlier one (the date alone is the same for every build); the
#                          date alone where the source is not a git checkout
set(version_header "${CMAKE_SOURCE_DIR}/src/core/Version.h")
file(STRINGS "${version_header}" version_line REGEX "VersionString\\[\\] *= *\"")
if(NOT version_line MATCHES "\"(([^\":]+): ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9]))\"")
  message(FATAL_ERROR "src/core/Version.h: VersionString is not \"NAME: YYYY-MM-DD\"; "
                      "the package version is made from that date")
endif()
set(TREVOLO_VERSION_TEXT "${CMAKE_MATCH_1}")
set(TREVOLO_VERSION_DATE "${CMAKE_MATCH_3}-${CMAKE_MATCH_4}-${CMAKE_MATCH_5}")
set(TREVOLO_VERSION "${CMAKE_MATCH_3}.${CMAKE_MATCH_4}.${CMAKE_MATCH_5}")
set(TREVOLO_PACKAGE_VERSION "${TREVOLO_VERSION}")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND "${GIT_EXECUTABLE}" rev-list --count HEAD
                  WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}" RESULT_VARIABLE count_status
                  OUTPUT_VARIABLE commit_count OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --short=10 HEAD
                  WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}" RESULT_VARIABLE hash_status
                  OUTPUT_VARIABLE commit_hash OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(count_status EQUAL 0 AND hash_status EQUAL 0)
    set(TREVOLO_PACKAGE_VERSION "${TREVOLO_VERSION}+git${commit_count}.${commit_hash}")
  endif()
endif()
# A new version text configures the build again (a new commit does when the build is
# configured, as scripts/package does every time).
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${version_header}")
unset(version_header)
unset(version_line)

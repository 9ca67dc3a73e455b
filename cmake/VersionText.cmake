# The program has one version text, VersionString in src/core/Version.h: the window's title
# starts with it and the replay command prints it. Everything else that carries a version
# (the project, the manual pages, the package, its changelog and AppStream release) takes
# it from there, so none of them can disagree with what the program shows.
#
#   TREVOLO_VERSION_TEXT   "Trevolo_2212: 2023-01-10", as the program shows it
#   TREVOLO_VERSION_DATE   "2023-01-10"
#   TREVOLO_VERSION        "2023.01.10", the project's and the package's version
set(version_header "${CMAKE_SOURCE_DIR}/src/core/Version.h")
file(STRINGS "${version_header}" version_line REGEX "VersionString\\[\\] *= *\"")
if(NOT version_line MATCHES "\"(([^\":]+): ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9]))\"")
  message(FATAL_ERROR "src/core/Version.h: VersionString is not \"NAME: YYYY-MM-DD\"; "
                      "the package version is made from that date")
endif()
set(TREVOLO_VERSION_TEXT "${CMAKE_MATCH_1}")
set(TREVOLO_VERSION_DATE "${CMAKE_MATCH_3}-${CMAKE_MATCH_4}-${CMAKE_MATCH_5}")
set(TREVOLO_VERSION "${CMAKE_MATCH_3}.${CMAKE_MATCH_4}.${CMAKE_MATCH_5}")
# A new version text configures the build again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${version_header}")
unset(version_header)
unset(version_line)

# Debian ships manual pages and changelogs compressed with gzip -9n: no name and no time
# stamp in the header, so the same text always gives the same bytes.
#
#   trevolo_install_gzipped(FILE DESTINATION)
# compresses FILE (a source or a generated file) at build time and installs FILE.gz.
function(trevolo_install_gzipped file destination)
  get_filename_component(name "${file}" NAME)
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/gzipped")
  add_custom_command(OUTPUT "${folder}/${name}.gz"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}"
    COMMAND ${CMAKE_COMMAND} -E copy "${file}" "${folder}/${name}"
    COMMAND gzip -9nf "${folder}/${name}"
    DEPENDS "${file}"
    VERBATIM)
  string(MAKE_C_IDENTIFIER "gzip_${name}" target)
  add_custom_target(${target} ALL DEPENDS "${folder}/${name}.gz")
  install(FILES "${folder}/${name}.gz" DESTINATION "${destination}")
endfunction()

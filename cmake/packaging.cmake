# What `make install` and `make package` put beside the two programs, and the Debian package that
# CPack makes of it (build/quire_VERSION_ARCH.deb).

# Man pages and the change log compressed as Debian keeps them: -n leaves out the name and time,
# so that the same sources give the same bytes.
set(QUIRE_COMPRESSED ${CMAKE_BINARY_DIR}/compressed)
set(compressed_files "")
foreach(source docs/quire.1 docs/quire-bind.1 packaging/changelog)
  get_filename_component(name ${source} NAME)
  set(output ${QUIRE_COMPRESSED}/${name}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUIRE_COMPRESSED}
    COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/${source} > ${output}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source})
  list(APPEND compressed_files ${output})
endforeach()
add_custom_target(compressed-docs ALL DEPENDS ${compressed_files})

install(FILES ${QUIRE_COMPRESSED}/quire.1.gz ${QUIRE_COMPRESSED}/quire-bind.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
set(QUIRE_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/quire)
# The reader is static on purpose, tinfo and all: a bound book must start on any Linux.
install(FILES packaging/lintian-overrides RENAME quire
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides)
install(FILES docs/book-format.md docs/guide.quire LICENSE packaging/copyright
              ${QUIRE_COMPRESSED}/changelog.gz
        DESTINATION ${QUIRE_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quire)
set(CPACK_PACKAGE_VENDOR "The Quire authors")
set(CPACK_PACKAGE_CONTACT "The Quire authors <authors@quire.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen terminal reader for a book bound into its own executable")
# The long description, each line indented and an empty one as " ." by CPack.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "quire shows the book bound into it: its sections, a find,
colour schemes, printing and sending to a file. The installed quire carries its own guide.

quire-bind binds a book written as plain text, Markdown or a manual page
into a copy of the reader, for x86-64 or arm64 Linux: one static
executable that is the book.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# quire-bind's shared libraries, found by dpkg-shlibdeps; the reader needs none.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

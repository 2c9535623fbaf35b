# The Debian package (scripts/package.sh): the program and its default settings in their own
# folder under /opt, beside which it keeps the operator's settings files; the command on the
# PATH; a menu entry with the icon.
set(ZELVANO_PACKAGE_FOLDER /opt/zelvano3)

install(TARGETS zelvano3 RUNTIME DESTINATION ${ZELVANO_PACKAGE_FOLDER})
# It holds the administrator's password: readable by its owner only.
install(FILES zelvano3.ini DESTINATION ${ZELVANO_PACKAGE_FOLDER} PERMISSIONS OWNER_READ OWNER_WRITE)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/linux)
file(CREATE_LINK ${ZELVANO_PACKAGE_FOLDER}/zelvano3 ${CMAKE_CURRENT_BINARY_DIR}/linux/zelvano3 SYMBOLIC)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/linux/zelvano3 DESTINATION /usr/bin)
install(FILES linux/zelvano3.desktop DESTINATION /usr/share/applications)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/../ui/resources/icon.png
        DESTINATION /usr/share/icons/hicolor/128x128/apps RENAME zelvano3.png)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelvano3)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Zelvano3 <zelvano3@localhost>" CACHE STRING "Maintainer of the Debian package")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Migração de banco de dados Firebird 2.x para Firebird 3.0")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Leva, passo a passo, um banco de dados Firebird do servidor 2.x ao 3.0 na mesma máquina: BACKUP, "
  "INSTALAR, RESTORE, VERIFICAR e ATUALIZAR, pela janela ou pelo terminal (zelvano3 --help).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
# What the program links, as dpkg-shlibdeps finds it. Named here: the Firebird client library,
# loaded at run time, and the libcurl whose options the downloads set (7.85, as the build).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfbclient2, libcurl4 (>= 7.85.0)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/linux/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

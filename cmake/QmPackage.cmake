# The Debian package: `cpack -G DEB` in the build folder writes
# quillmere_<version>-<revision>_<arch>.deb from the install rules (dist/). Its dependencies are
# those of the shared libraries the program links (dpkg-shlibdeps), so apt-get pulls in Qt,
# libldap and SQLite. The package has no maintainer scripts: the desktop, icon and manual page
# caches are refreshed by their own packages' triggers, and removing it leaves only what the user
# made (profiles, platform configuration). lintian finds no errors in it (tests/dist).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillmere)
set(CPACK_PACKAGE_VERSION ${QM_VERSION})
set(CPACK_PACKAGE_VENDOR "${QM_COMPANY}")
set(CPACK_PACKAGE_CONTACT "${QM_COMPANY} <support@vandrel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "report of the Exchange mailbox users who work with an offline store")
# Lines of at most 80 characters, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION
  "Quillmere lists the mailboxes of an Exchange organisation from its directory\n"
  "(LDAP), opens each one with administrative rights and tells which users work\n"
  "with an offline store (OST) and which do not. It shows three lists (OST users,\n"
  "non-OST users, errors) to copy, prune and save as CSV, and also runs unattended\n"
  "from the command line (--report) for scheduled scans.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# The package's version is the program's with the Debian revision of dist/changelog's newest
# entry, whose version must be the program's: a new release gets its entry there first.
file(STRINGS ${CMAKE_SOURCE_DIR}/dist/changelog qm_changelog_top LIMIT_COUNT 1)
if(NOT qm_changelog_top MATCHES "^quillmere \\(([^ ()-]+)-([A-Za-z0-9.+~]+)\\) "
   OR NOT CMAKE_MATCH_1 STREQUAL QM_VERSION)
  string(REPLACE "\\;" ";" qm_changelog_top "${qm_changelog_top}")
  message(FATAL_ERROR "dist/changelog: the newest entry is \"${qm_changelog_top}\"; "
    "it must be quillmere (${QM_VERSION}-<revision>) for version ${QM_VERSION}")
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_2})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/dist/changelog)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "http://www.vandrel.example/quillmere.html")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Directories as Debian has them (0755) whatever the umask of whoever packs.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# What the program needs beyond the libraries it links (dpkg-shlibdeps adds those): one package a
# line. Dialogs are drawn with Cantarell, whose base units are those of the templates (DejaVu Sans
# Condensed will do).
set(qm_deb_depends
  "fonts-cantarell | fonts-dejavu-extra"
)
list(JOIN qm_deb_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# Links in the About box open through xdg-open; a directory's certificate is checked against the
# system's trust store unless the platform configuration names a CA; on a Wayland desktop without
# X11 the windows need Qt's Wayland plugin (Qt's own X11 plugin comes with libqt6gui6).
set(qm_deb_recommends
  xdg-utils
  ca-certificates
  qt6-wayland
)
list(JOIN qm_deb_recommends ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)

# With Makefiles, cpack first builds the preinstall target, which depends on all: every test and
# benchmark, one file at a time. The package needs only the program (built first by whoever packs,
# tests/dist included), and with Ninja cpack builds nothing; so neither install nor preinstall
# depends on all, and the install target installs what is built.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

include(CPack)

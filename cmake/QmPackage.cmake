# The Debian package: `cpack -G DEB` in the build folder writes quillmere_<version>_<arch>.deb from
# the install rules (dist/). Its dependencies are those of the shared libraries the program links
# (dpkg-shlibdeps), so apt-get pulls in Qt, libldap and SQLite. The package has no maintainer
# scripts: the desktop, icon and manual page caches are refreshed by their own packages' triggers,
# and removing it leaves only what the user made (profiles, platform configuration).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillmere)
set(CPACK_PACKAGE_VERSION ${QM_VERSION})
set(CPACK_PACKAGE_VENDOR "Vandrel Software Pvt. Ltd.")
set(CPACK_PACKAGE_CONTACT "Vandrel Software Pvt. Ltd. <support@vandrel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "report of the Exchange mailbox users who work with an offline store")
set(CPACK_PACKAGE_DESCRIPTION
  "Quillmere lists the mailboxes of an Exchange organisation from its directory (LDAP), opens each\n"
  "one with administrative rights and tells which users work with an offline store (OST) and\n"
  "which do not. It shows three lists (OST users, non-OST users, errors) to copy, prune and save\n"
  "as CSV, and also runs unattended from the command line (--report) for scheduled scans.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "http://www.vandrel.example/quillmere.html")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Dialogs are drawn with Cantarell, whose base units are those of the templates (DejaVu Sans
# Condensed will do); dpkg-shlibdeps adds the libraries' packages to this list.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-cantarell | fonts-dejavu-extra")
# Links in the About box open through xdg-open; a directory's certificate is checked against the
# system's trust store unless the platform configuration names a CA; on a Wayland desktop without
# X11 the windows need Qt's Wayland plugin (Qt's own X11 plugin comes with libqt6gui6).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, ca-certificates, qt6-wayland")

include(CPack)

# `cpack -G DEB` (tools/make-deb runs it) makes the Debian package of a system
# install: the three plug-ins with their catalogues in GIMP's plug-in folder,
# the AppStream metainfo and prettle-batch, below /usr.  The plug-in folder is
# an absolute path (GIMP's own), so the package is staged with DESTDIR.
string(REGEX MATCH "^[0-9]+\\.[0-9]+" PRETTLE_GIMP_SERIES "${GIMP_VERSION}")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME prettle-plugins)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The Prettle developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "one-click photo effects, frames and ripped edges for GIMP 3")
set(CPACK_PACKAGE_DESCRIPTION "Three GIMP 3 plug-ins under Filters > Prettle: prettle, a dialog with a live
preview, eight tuning sliders and 55 stackable effects; rimline, 56
decorative frames that grow the canvas to fit; frayedge, ripped and
decorated edges in the colour of one's choice.  With prettle-batch, which
gives many photos the same look, frame and edge in headless GIMPs.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# With CPACK_SET_DESTDIR the install itself runs with this prefix.
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Prettle developers <prettle@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PRETTLE_HOMEPAGE}")
# The libraries the plug-ins link come from dpkg-shlibdeps; GIMP itself runs
# them, and its Python (python3-gi, gir1.2-gimp-3.0, which gimp depends on)
# runs prettle-batch's worker.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gimp (>= ${PRETTLE_GIMP_SERIES}), python3")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

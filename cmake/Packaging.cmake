# The Debian package (`make package`, or `cpack -G DEB` in the build tree):
# pressmill_<version>_amd64.deb with what `cmake --install` puts under /usr.
# The version is project()'s; the dependencies on shared libraries come from
# dpkg-shlibdeps, the ones below are what the program loads without linking.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pressmill)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Install with DESTDIR under the real prefix, so install-time code (the
# example units) names /usr/bin/pressmill.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "The Tovrik·Pressmill maintainers <maintainers@users.noreply.c-seed-67f24505.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "publish local articles in bulk to a group of TWCMS sites")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tovrik·Pressmill keeps a list of web sites that run the TWCMS
content-management system, logs in to every ticked site's admin back end
and publishes local article files there in bulk (titles, bodies,
keywords, tags, authors, pinyin aliases, categories, thumbnails), at a set
pace and on a daily schedule, with batch maintenance over many sites and
two small text tools.

It runs in its window or without one (--run, --scheduled) on a server,
from cron or a systemd timer; --shard spreads one site list over several
machines.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# build/package/ holds the package alone: the container image's build context.
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's xcb and offscreen platform plugins are in libqt6gui6, which the
# shared-library dependencies already name. Not linked, yet needed: the
# Chinese translations of Qt's own dialogs and a font with Chinese glyphs
# (the window's texts are Chinese).
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-translations-l10n, fonts-wqy-microhei | fonts-noto-cjk | fonts-wqy-zenhei")
# "Show the log file" falls back to xdg-open without a file manager on D-Bus.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
# The window on a server without a display: xvfb-run.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xvfb, xauth")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Only the program's own files: no empty /usr, no build-tree paths.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
# Installing and packaging need the program and its documents only, not
# the tests and benchmarks (`make package` builds those two targets).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)

#!/usr/bin/env bash
# Checks of the installed program that need tools outside the test binaries.
#   check_install.sh tree  <build dir>   install into a temporary prefix; the
#                                        program, a valid menu entry and every icon are there
#   check_install.sh units <unit dir>    the systemd example units pass systemd-analyze verify
#   check_install.sh package <build dir> the Debian package, built into a temporary folder:
#                                        its name, paths, dependencies, manual page, menu and
#                                        AppStream entries, and lintian
# Exits 77 (skipped) when systemd-analyze (units) or dpkg-deb (package) is missing.
set -euo pipefail
what=$1
dir=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

case "$what" in
tree)
  cmake --install "$dir" --prefix "$tmp/usr" >/dev/null
  [ -x "$tmp/usr/bin/pressmill" ] || fail "no executable under the prefix"
  # The runs without a window are the headless executable's, beside it.
  [ -x "$tmp/usr/bin/pressmill-headless" ] || fail "no pressmill-headless beside pressmill"
  [ "$(readlink "$tmp/usr/share/man/man1/pressmill-headless.1.gz")" = pressmill.1.gz ] ||
    fail "pressmill-headless has no manual page"
  entry=$tmp/usr/share/applications/pressmill.desktop
  [ -f "$entry" ] || fail "no menu entry"
  # Hints (two main categories are asked for) do not fail; errors and warnings do.
  out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
  if grep -E ': (error|warning):' <<<"$out"; then fail "desktop-file-validate: $out"; fi
  grep -qx 'Categories=Network;Utility;' "$entry" || fail "categories"
  grep -q '^Name\[zh_CN\]=.*站群' "$entry" || fail "no Chinese name"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -f "$tmp/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon"
  for size in 16 24 32 48 64 128 256; do
    png=$tmp/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
    [ -f "$png" ] || fail "no ${size}px icon"
    # PNG signature, then the IHDR width and height as 32-bit big-endian numbers.
    header=($(od -An -tu1 -N24 "$png"))
    [ "${header[*]:0:4}" = "137 80 78 71" ] || fail "$png is not a PNG"
    width=$(( (header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19] ))
    height=$(( (header[20] << 24) | (header[21] << 16) | (header[22] << 8) | header[23] ))
    [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "$png is ${width}x$height"
  done
  exec_line=$(sed -n 's/^ExecStart=//p' "$tmp"/usr/share/doc/*/examples/systemd/pressmill-run.service)
  [[ "$exec_line" == */bin/pressmill\ --run\ * ]] || fail "example unit runs '$exec_line'"
  ;;
units)
  command -v systemd-analyze >/dev/null || { echo "systemd-analyze not found"; exit 77; }
  cd "$dir"
  units=(pressmill-run.service pressmill-run.timer pressmill-scheduled.service)
  # As user units (a runtime directory of their own, no session needed); where a
  # user manager cannot be set up here, as system units, which read the same.
  mkdir -m 700 "$tmp/runtime"
  if ! out=$(XDG_RUNTIME_DIR=$tmp/runtime systemd-analyze --user verify "${units[@]}" 2>&1); then
    if grep -q 'Failed to initialize manager' <<<"$out"; then
      out=$(systemd-analyze verify "${units[@]}" 2>&1) || fail "systemd-analyze verify: $out"
    else
      fail "systemd-analyze --user verify: $out"
    fi
  fi
  [ -z "$out" ] || fail "systemd-analyze verify: $out"
  ;;
package)
  command -v dpkg-deb >/dev/null || { echo "dpkg-deb not found"; exit 77; }
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
  [ -n "$version" ] || fail "no project version in $dir/CMakeCache.txt"
  cpack -G DEB --config "$dir/CPackConfig.cmake" -B "$tmp/out" -D CPACK_OUTPUT_FILE_PREFIX="$tmp/out/package" \
    >"$tmp/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$tmp/cpack.log")"
  deb=$tmp/out/package/pressmill_${version}_amd64.deb
  [ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls -R "$tmp/out")"
  dpkg-deb -c "$deb" | awk '{print $6}' >"$tmp/contents"
  for path in ./usr/bin/pressmill ./usr/bin/pressmill-headless ./usr/share/man/man1/pressmill-headless.1.gz \
      ./usr/share/applications/pressmill.desktop \
      ./usr/share/icons/hicolor/scalable/apps/pressmill.svg ./usr/share/icons/hicolor/48x48/apps/pressmill.png \
      ./usr/share/man/man1/pressmill.1.gz ./usr/share/metainfo/com.tovrik.pressmill.metainfo.xml \
      ./usr/share/doc/pressmill/README.md ./usr/share/doc/pressmill/changelog.gz ./usr/share/doc/pressmill/copyright \
      ./usr/share/doc/pressmill/docs/main-window.png \
      ./usr/share/doc/pressmill/examples/systemd/pressmill-run.service \
      ./usr/share/doc/pressmill/examples/systemd/pressmill-run.timer \
      ./usr/share/doc/pressmill/examples/systemd/pressmill-scheduled.service; do
    grep -qxF "$path" "$tmp/contents" || fail "package lacks $path"
  done
  # Everything under /usr, nothing of the build tree or /usr/local.
  if grep -vE '^\./(usr/(bin|share)(/.*)?|usr/)?$' "$tmp/contents"; then fail "files outside /usr/bin, /usr/share"; fi
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version), not $version"
  depends=$(dpkg-deb -f "$deb" Depends)
  # Linked (from dpkg-shlibdeps; libqt6gui6 also holds the xcb and offscreen
  # platform plugins) and loaded at run time.
  for dep in 'libqt6widgets6 ' 'libqt6gui6 ' 'libcurl4 ' 'libsodium23 ' 'libopencc1.1 ' 'libc6 ' \
      'qt6-translations-l10n' 'fonts-wqy-microhei | fonts-noto-cjk'; do
    [[ "$depends" == *"$dep"* ]] || fail "Depends lacks '$dep': $depends"
  done
  [[ "$depends" != *xvfb* ]] || fail "xvfb is a suggestion, not a dependency: $depends"
  [ "$(dpkg-deb -f "$deb" Suggests)" = "xvfb, xauth" ] || fail "Suggests: $(dpkg-deb -f "$deb" Suggests)"
  dpkg-deb -x "$deb" "$tmp/root"
  unit=$tmp/root/usr/share/doc/pressmill/examples/systemd/pressmill-run.service
  grep -qx 'ExecStart=/usr/bin/pressmill --run --dir %h/sites' "$unit" || fail "unit runs $(grep Exec "$unit")"
  # The manual page renders without a groff warning and names what it must.
  page=$(MANWIDTH=100 LC_ALL=C.UTF-8 man --warnings -l "$tmp/root/usr/share/man/man1/pressmill.1.gz" 2>"$tmp/man.err") ||
    fail "man: $(cat "$tmp/man.err")"
  [ ! -s "$tmp/man.err" ] || fail "man warns: $(cat "$tmp/man.err")"
  for word in "EXIT STATUS" "XDG_DATA_HOME" "--dir" "Tovrik·Pressmill.ini" "日志/" "Tovrik·Pressmill $version"; do
    [[ "$page" == *"$word"* ]] || fail "manual page lacks '$word'"
  done
  [ "$(zcat "$tmp/root/usr/share/doc/pressmill/changelog.gz" | head -1)" = "pressmill ($version) stable; urgency=medium" ] ||
    fail "changelog does not start with this version"
  out=$(desktop-file-validate "$tmp/root/usr/share/applications/pressmill.desktop" 2>&1) || fail "desktop-file-validate: $out"
  if command -v appstreamcli >/dev/null; then
    out=$(appstreamcli validate --no-net "$tmp/root/usr/share/metainfo/com.tovrik.pressmill.metainfo.xml" 2>&1) ||
      fail "appstreamcli validate: $out"
  fi
  # No error and no warning; the remaining infos are listed in the README.
  if command -v lintian >/dev/null; then
    out=$(lintian --fail-on error,warning "$deb" 2>&1) || fail "lintian: $out"
  fi
  ;;
*)
  fail "unknown check $what"
  ;;
esac
echo "ok: $what"

#!/usr/bin/env bash
# Checks of the installed program that need tools outside the test binaries.
#   check_install.sh tree  <build dir>   install into a temporary prefix; the
#                                        program, a valid menu entry and every icon are there
#   check_install.sh units <unit dir>    the systemd example units pass systemd-analyze verify
# Exits 77 (skipped) when systemd-analyze is missing.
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
*)
  fail "unknown check $what"
  ;;
esac
echo "ok: $what"

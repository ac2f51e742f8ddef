#!/usr/bin/env bash
# Installs the player into a scratch prefix and checks what a desktop needs to
# offer it for *.vmd files: the program, its 32 x 32 256-colour icon, the
# .desktop entry and the MIME type it names.
#
#   check-install.sh CMAKE BUILD_DIR
set -u
CMAKE=$1 BUILD=$2
PREFIX=$(mktemp -d)
trap 'rm -rf "$PREFIX"' EXIT
FAILURES=0
fail() { echo "FAIL: $*" >&2; FAILURES=$((FAILURES + 1)); }

"$CMAKE" --install "$BUILD" --prefix "$PREFIX" --component player > "$PREFIX/install.log" 2>&1 ||
  { cat "$PREFIX/install.log" >&2; echo "FAIL: cmake --install" >&2; exit 1; }

DESKTOP=$PREFIX/share/applications/orvane.desktop
MIME=$PREFIX/share/mime/packages/orvane-vmd.xml
ICON=$PREFIX/share/icons/hicolor/32x32/apps/orvane.png
for f in "$PREFIX/bin/orvane" "$DESKTOP" "$MIME" "$ICON"; do
  [ -e "$f" ] || fail "not installed: ${f#"$PREFIX"/}"
done
[ -x "$PREFIX/bin/orvane" ] || fail "bin/orvane is not executable"

# The icon: a PNG of 32 x 32, 8-bit palette (bit depth 8, colour type 3).
header=$(od -An -tx1 -j16 -N10 "$ICON" 2> /dev/null | tr -d ' \n')
[ "$header" = "00000020000000200803" ] || fail "the icon is not a 32x32 palette PNG (IHDR $header)"

# The .desktop entry opens a file with orvane and names the MIME type the XML defines.
type=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$MIME")
[ -n "$type" ] || fail "the MIME file defines no type"
grep -q '<glob pattern="\*\.vmd"/>' "$MIME" || fail "the MIME type has no *.vmd pattern"
grep -qx "MimeType=$type;" "$DESKTOP" || fail "the .desktop entry does not name $type"
grep -qx 'Exec=orvane %f' "$DESKTOP" || fail "the .desktop entry does not open a file with orvane"
grep -qx 'Icon=orvane' "$DESKTOP" || fail "the .desktop entry does not name the icon"
# A check left out for a missing tool says so, and fails where every tool
# must be there (ORVANE_REQUIRE_TOOLS, the full test run in CI).
have() {
  command -v "$1" > /dev/null && return 0
  if [ -n "${ORVANE_REQUIRE_TOOLS:-}" ]; then
    fail "$1 is not installed (package $2)"
  else
    echo "note: $1 is not installed (package $2): that check is left out" >&2
  fi
  return 1
}
if have desktop-file-validate desktop-file-utils; then
  desktop-file-validate "$DESKTOP" || fail "desktop-file-validate"
fi
# The install refreshed the MIME database, which now maps *.vmd to the type.
if have update-mime-database shared-mime-info; then
  grep -q "^[0-9]*:$type:\*\.vmd" "$PREFIX/share/mime/globs2" 2> /dev/null ||
    fail "the MIME database does not map *.vmd to $type"
fi

if [ $FAILURES -ne 0 ]; then echo "$FAILURES check(s) failed"; exit 1; fi
echo "the player installs with its icon, .desktop entry and MIME type"

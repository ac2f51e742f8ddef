#!/usr/bin/env bash
# Installs the player into a scratch prefix and checks what a desktop needs to
# offer it for *.vmd files: the program, its icon at every size (the 32 x 32
# one in 256 colours) and as SVG, the .desktop entry and the MIME type it
# names; and the bash completion of every program.
#
#   check-install.sh CMAKE BUILD_DIR
set -u
CMAKE=$1 BUILD=$2
PREFIX=$(mktemp -d)
trap 'rm -rf "$PREFIX"' EXIT
FAILURES=0
fail() { echo "FAIL: $*" >&2; FAILURES=$((FAILURES + 1)); }

for component in player completion; do
  "$CMAKE" --install "$BUILD" --prefix "$PREFIX" --component $component > "$PREFIX/install.log" 2>&1 ||
    { cat "$PREFIX/install.log" >&2; echo "FAIL: cmake --install --component $component" >&2; exit 1; }
done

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
# The other sizes: PNGs of exactly their folder's size; and the vector icon.
for size in 16 22 24 48 64 128 256; do
  png=$PREFIX/share/icons/hicolor/${size}x${size}/apps/orvane.png
  want=$(printf '%08x%08x' "$size" "$size")
  [ "$(od -An -tx1 -N8 "$png" 2> /dev/null | tr -d ' \n')" = "89504e470d0a1a0a" ] &&
    [ "$(od -An -tx1 -j16 -N8 "$png" | tr -d ' \n')" = "$want" ] ||
    fail "share/icons/hicolor/${size}x${size}/apps/orvane.png is not a ${size}x${size} PNG"
done
SVG=$PREFIX/share/icons/hicolor/scalable/apps/orvane.svg
grep -q '<svg[^>]*viewBox="0 0 32 32"' "$SVG" 2> /dev/null ||
  fail "share/icons/hicolor/scalable/apps/orvane.svg is not the SVG icon"

# Bash completion: every program's file defines its completion.
for program in orvane orvane-export orvane-encode orvane-thumbnail; do
  file=$PREFIX/share/bash-completion/completions/$program
  if [ ! -f "$file" ]; then
    fail "no bash completion for $program"
    continue
  fi
  bash -c 'source "$1" && complete -p "$2"' _ "$file" "$program" > /dev/null 2>&1 ||
    fail "the bash completion file of $program does not complete it"
done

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
echo "the player installs with its icons, .desktop entry and MIME type, and every completion"

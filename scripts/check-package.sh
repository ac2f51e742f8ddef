#!/usr/bin/env bash
# Builds the Debian package from a configured and built build folder, checks
# what it declares and holds, unpacks it into a temporary folder and runs the
# unpacked programs: orvane-export on the demo movie, orvane-thumbnail as a
# file manager runs it, and orvane offscreen, which must start, play, and end
# cleanly on SIGTERM. lintian must find no error and no warning in it.
#
#   check-package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
player_pid=
cleanup() {
  [ -n "$player_pid" ] && kill "$player_pid" 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

(cd "$build" && rm -f orvane_*.deb && cpack -G DEB > "$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
deb=$(ls "$build"/orvane_*.deb)
echo "package: $(basename "$deb")"

# Dependencies: Debian's runtime libraries, worked out from what the programs link.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libqt6widgets6 libsdl2-2.0-0 libpng16-16 libgif7 libimagequant0 libvpx7 libopus0 \
  libsoxr0 libebml5 libmatroska7 libwebp7 libwebpmux3 libass9 fonts-dejavu-core libstdc++6 libc6; do
  grep -q "\b$lib\b" <<< "$depends" || fail "the package does not depend on $lib"
done
if grep -E -q -- '-dev\b|ffmpeg|libav[a-z]+[0-9]' <<< "$depends"; then
  fail "the package depends on a development or foreign video package: $depends"
fi
for field in Package Version Architecture Maintainer Description Section; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the control file has no $field"
done

command -v lintian > /dev/null || fail "lintian is not installed (scripts/install-deps.sh installs it)"
# lintian warns when run as root; only its findings count.
lintian --fail-on error,warning "$deb" > "$work/lintian.log" 2> "$work/lintian.err" ||
  { cat "$work/lintian.log" "$work/lintian.err" >&2; fail "lintian found errors or warnings"; }
echo "lintian: no error, no warning"

root=$work/root
dpkg-deb -x "$deb" "$root"
for f in usr/bin/orvane usr/bin/orvane-export usr/bin/orvane-encode usr/bin/orvane-thumbnail \
  usr/share/applications/orvane.desktop usr/share/thumbnailers/orvane.thumbnailer \
  usr/share/icons/hicolor/32x32/apps/orvane.png usr/share/icons/hicolor/scalable/apps/orvane.svg \
  usr/share/icons/hicolor/{16x16,22x22,24x24,48x48,64x64,128x128,256x256}/apps/orvane.png \
  usr/share/mime/packages/orvane-vmd.xml \
  usr/share/man/man1/orvane.1.gz usr/share/man/man1/orvane-export.1.gz \
  usr/share/man/man1/orvane-encode.1.gz usr/share/man/man1/orvane-thumbnail.1.gz \
  usr/share/doc/orvane/changelog.gz usr/share/bash-completion/completions/orvane-thumbnail \
  usr/share/metainfo/io.github.orvane.Orvane.metainfo.xml usr/share/doc/orvane/copyright \
  usr/share/bash-completion/completions/orvane-export \
  usr/share/bash-completion/completions/orvane usr/share/bash-completion/completions/orvane-encode; do
  [ -e "$root/$f" ] || fail "the package does not hold /$f"
done
# The browser version, when the build made it.
if [ -f "$build/web/orvane.html" ]; then
  cmp -s "$build/web/orvane.html" "$root/usr/share/orvane/orvane.html" ||
    fail "the package does not hold the built /usr/share/orvane/orvane.html"
fi
# Checked, never left out: the install script brings both tools.
command -v appstreamcli > /dev/null || fail "appstreamcli is not installed (package appstream)"
appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.orvane.Orvane.metainfo.xml" \
  > "$work/appstream.log" 2>&1 || { cat "$work/appstream.log" >&2; fail "the metainfo is not valid"; }
command -v man > /dev/null || fail "man is not installed (package man-db)"
for page in orvane orvane-export orvane-encode orvane-thumbnail; do
  MANWIDTH=80 man -l "$root/usr/share/man/man1/$page.1.gz" 2> "$work/man.err" | grep -q "^NAME" ||
    { cat "$work/man.err" >&2; fail "the manual page of $page does not render"; }
done

# The unpacked exporter on the demo movie.
movie=$work/demo.vmd
"$build/tools/mkdemo/orvane-mkdemo" "$movie" > /dev/null
json=$("$root/usr/bin/orvane-export" --json --gif "$work/demo.gif" --png "$work/png" \
  --audio "$work/demo.wav" --webm "$work/demo.webm" --webp "$work/demo.webp" "$movie")
grep -q '"frame_count": [1-9]' <<< "$json" || fail "the unpacked orvane-export printed: $json"
[ -s "$work/demo.gif" ] && [ -s "$work/demo.wav" ] && [ -s "$work/png/frame_00000.png" ] &&
  [ -s "$work/demo.webm" ] && [ -s "$work/demo.webp" ] ||
  fail "the unpacked orvane-export wrote no GIF, WAV, PNG, WebM or WebP"
"$root/usr/bin/orvane-export" --version | grep -q '^orvane-export ' || fail "orvane-export --version"
echo "the unpacked orvane-export exported the demo movie: $json"
"$root/usr/bin/orvane-encode" "$work/png" --audio "$work/demo.wav" -o "$work/again.vmd" \
  2> "$work/encode.log" || { cat "$work/encode.log" >&2; fail "the unpacked orvane-encode failed"; }
"$root/usr/bin/orvane-export" --info "$work/again.vmd" > /dev/null ||
  fail "the movie the unpacked orvane-encode wrote does not open"
echo "the unpacked orvane-encode made a movie of the exported frames and sound"

# The thumbnailer entry's Exec line, run as a file manager runs it, with the
# unpacked programs first on the PATH.
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/thumbnailers/orvane.thumbnailer")
exec_line=${exec_line//%s/128}
exec_line=${exec_line//%i/\"$movie\"}
exec_line=${exec_line//%o/\"$work/thumb.png\"}
PATH="$root/usr/bin:$PATH" bash -c "$exec_line" || fail "the thumbnailer's Exec line failed: $exec_line"
file "$work/thumb.png" | grep -q "PNG image data, 128 x 96" ||
  fail "the thumbnail is not a 128 x 96 PNG (320 x 240 at 4:3, shrunk): $(file "$work/thumb.png")"
echo "the unpacked orvane-thumbnail made a thumbnail as a file manager asks for it"

# The unpacked player, offscreen and with a silent sound device: it must still
# be running after a while with its playback thread (the player starts no other
# thread before a movie plays), and
# end at once on SIGTERM.
export XDG_RUNTIME_DIR=$work/xdg
mkdir -m 700 "$XDG_RUNTIME_DIR"
QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy "$root/usr/bin/orvane" "$movie" \
  > "$work/player.log" 2>&1 &
player_pid=$!
threads=0
for _ in $(seq 1 100); do
  kill -0 "$player_pid" 2> /dev/null || break
  threads=$(awk '/^Threads:/ {print $2}' "/proc/$player_pid/status" 2> /dev/null || echo 0)
  [ "${threads:-0}" -ge 2 ] && break
  sleep 0.1
done
kill -0 "$player_pid" 2> /dev/null || { cat "$work/player.log" >&2; fail "the unpacked orvane ended early"; }
[ "${threads:-0}" -ge 2 ] || fail "the unpacked orvane never started playing ($threads threads)"
sleep 2
kill -0 "$player_pid" 2> /dev/null || { cat "$work/player.log" >&2; fail "the unpacked orvane ended while playing"; }
kill -TERM "$player_pid"
status=0
for _ in $(seq 1 50); do
  kill -0 "$player_pid" 2> /dev/null || break
  sleep 0.1
done
kill -0 "$player_pid" 2> /dev/null && fail "the unpacked orvane did not end on SIGTERM"
wait "$player_pid" || status=$?
player_pid=
# Ended by the signal (128 + 15) or by its own clean exit.
[ "$status" -eq 143 ] || [ "$status" -eq 0 ] || { cat "$work/player.log" >&2; fail "orvane ended with $status"; }
if grep -qi "could not\|error\|abort" "$work/player.log"; then
  cat "$work/player.log" >&2
  fail "the unpacked orvane complained"
fi
echo "the unpacked orvane played the demo movie offscreen and ended on SIGTERM"
echo "package check passed"

#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR as make install does, checks the
# files a desktop user gets, runs the installed velmora-cli, and checks that
# make uninstall removes every file again.
# usage: check_install.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir="$1"
build_dir="$2"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
prefix=/usr/local
fail() { echo "check_install: $*" >&2; exit 1; }

# What make install runs, without its build step.
DESTDIR="$stage" cmake --install "$build_dir" --prefix "$prefix" >/dev/null
root="$stage$prefix"

expected=(
  bin/velmora bin/nadirix bin/velmora-cli
  share/applications/velmora.desktop share/applications/nadirix.desktop
  share/doc/velmora/velmora.pdf share/doc/velmora/equipment.pdf share/doc/velmora/quickstart.pdf
  share/man/man1/velmora-cli.1 share/man/man1/velmora.1 share/man/man1/nadirix.1
  share/metainfo/org.example.velmora.metainfo.xml
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/velmora.png" "share/icons/hicolor/${size}x${size}/apps/nadirix.png")
done
for file in "${expected[@]}"; do
  [ -s "$root/$file" ] || fail "missing $prefix/$file"
done
for program in velmora nadirix velmora-cli; do
  [ -x "$root/bin/$program" ] || fail "$program is not executable"
done
installed=$(cd "$stage" && find . ! -type d | wc -l)
[ "$installed" -eq "${#expected[@]}" ] || fail "$installed files installed, ${#expected[@]} expected"

# The installed PDFs are PDFs, the icons PNGs of their size.
for pdf in "$root"/share/doc/velmora/*.pdf; do
  [ "$(head -c 5 "$pdf")" = "%PDF-" ] || fail "$pdf is not a PDF"
done
# Their titles are their first headings, and every page has its number.
if command -v pdfinfo >/dev/null && command -v pdftotext >/dev/null; then
  for pdf in "$root"/share/doc/velmora/*.pdf; do
    pdfinfo "$pdf" | grep -q "^Title: *Velmora " || fail "$pdf is titled: $(pdfinfo "$pdf" | grep ^Title)"
    pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
    for page in $(seq 1 "$pages"); do
      pdftotext -f "$page" -l "$page" "$pdf" - | grep -q "page $page of $pages" || fail "$pdf: page $page has no number"
    done
  done
else
  echo "check_install: poppler-utils not installed; PDF titles and page numbers not checked"
fi
png_width() { od -An -tu1 -j16 -N4 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }'; }
for size in 16 48 256; do
  [ "$(png_width "$root/share/icons/hicolor/${size}x${size}/apps/velmora.png")" -eq "$size" ] \
    || fail "the ${size}x${size} icon has another width"
done

grep -qx "Exec=velmora %f" "$root/share/applications/velmora.desktop" || fail "velmora.desktop starts something else"
grep -qx "MimeType=image/jpeg;image/tiff;" "$root/share/applications/velmora.desktop" || fail "velmora.desktop lacks its types"
grep -qx "Exec=nadirix" "$root/share/applications/nadirix.desktop" || fail "nadirix.desktop starts something else"
grep -qx "Icon=nadirix" "$root/share/applications/nadirix.desktop" || fail "nadirix.desktop shows another icon"
cmp -s "$root/share/icons/hicolor/48x48/apps/nadirix.png" "$root/share/icons/hicolor/48x48/apps/velmora.png" \
  && fail "Nadirix's icon is the stitcher's"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/share/metainfo/org.example.velmora.metainfo.xml" >/dev/null \
    || fail "appstreamcli validate refused the metainfo"
else
  echo "check_install: appstreamcli not installed; metainfo not validated"
fi
for page in velmora nadirix velmora-cli; do
  man -l "$root/share/man/man1/$page.1" >/dev/null 2>&1 || fail "man cannot read $page.1"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root"/share/applications/*.desktop || fail "desktop-file-validate refused an entry"
else
  echo "check_install: desktop-file-validate not installed; entries not validated"
fi

# --help and --version print on stdout and end every program with 0 before
# any window: without a display the desktop programs could not start one.
for program in velmora nadirix velmora-cli; do
  help=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$root/bin/$program" --help 2>/dev/null) \
    || fail "$program --help failed"
  case "$help" in *"Usage: $program"*) ;; *) fail "$program --help printed: $help" ;; esac
  version=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$root/bin/$program" --version 2>/dev/null) \
    || fail "$program --version failed"
  [ "$version" = "$program $(sed -n 's/^.TH [^ ]* 1 "[^"]*" "Velmora \([^"]*\)".*/\1/p' "$source_dir/docs/velmora-cli.1")" ] \
    || fail "$program --version printed: $version"
done

# The installed command line program runs on the bundled sample.
detected=$("$root/bin/velmora-cli" detect "$source_dir/samples/interior0001.jpg") || fail "installed velmora-cli failed"
case "$detected" in "{"*"}") ;; *) fail "installed velmora-cli printed: $detected" ;; esac

make --no-print-directory -C "$source_dir" -s uninstall BUILD_DIR="$build_dir" PREFIX="$prefix" DESTDIR="$stage" >/dev/null
left=$(cd "$stage" && find . ! -type d)
[ -z "$left" ] || fail "make uninstall left: $left"

# Without DESTDIR, install and uninstall refresh the desktop's caches: the
# menu entries' MIME cache names Velmora after install and no longer after.
if command -v update-desktop-database >/dev/null; then
  real="$stage/real"
  cmake --install "$build_dir" --prefix "$real" >/dev/null
  update-desktop-database -q "$real/share/applications" # as make install does
  grep -q "velmora.desktop" "$real/share/applications/mimeinfo.cache" || fail "no MIME cache to test with"
  make --no-print-directory -C "$source_dir" -s uninstall BUILD_DIR="$build_dir" PREFIX="$real" >/dev/null
  grep -q "velmora.desktop" "$real/share/applications/mimeinfo.cache" 2>/dev/null \
    && fail "make uninstall left velmora in the MIME cache"
  [ -z "$(find "$real" -name '*.png')" ] || fail "make uninstall left icons"
fi
echo "check_install: ${#expected[@]} files installed and removed"

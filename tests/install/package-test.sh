#!/usr/bin/env bash
# make install and make deb, as a packager uses them: the files installed
# under DESTDIR and PREFIX, the Debian package's file list and control
# fields, its copyright file and changelog, lintian's verdict, the package
# unpacked into a fresh folder and run from there, and the man pages
# rendered by man -l.
# usage: package-test.sh BUILD_DIR CONFIG VERSION SOURCE_DIR
set -euo pipefail

build=$1
config=$2
version=$3
source=$4
# shellcheck source=install-test-support.sh
. "$(dirname "$0")/install-test-support.sh"

expectFiles() {
    local root=$1 file
    shift
    for file in "$@"; do
        [ -f "$root/$file" ] || fail "not installed: $file (under $root)"
    done
}

manPages=(share/man/man1/vorlank.1.gz share/man/man1/vorlank-dump.1.gz)
shareFiles=(share/doc/vorlank/README.md share/doc/vorlank/70-vorlank-usbfs.rules.example
            share/doc/vorlank/copyright share/doc/vorlank/changelog.gz
            share/bash-completion/completions/vorlank share/bash-completion/completions/vorlank-dump)

# make install: PREFIX and DESTDIR.
installed=$(installIntoWork "$build" "$config")
expectFiles "$installed" bin/vorlank bin/vorlank-dump "${manPages[@]}" "${shareFiles[@]}"

# make deb.
cpack --config "$build/CPackConfig.cmake" -C "$config" -B "$work/deb" >/dev/null
package=$(find "$work/deb" -maxdepth 1 -name '*.deb')
[ "$(echo "$package" | wc -l)" -eq 1 ] && [ -n "$package" ] || fail "cpack made no single package: $package"

contents=$(dpkg-deb -c "$package" | awk '{print $NF}')
for file in bin/vorlank bin/vorlank-dump "${manPages[@]}" "${shareFiles[@]}"; do
    grep -qx "./usr/$file" <<<"$contents" || fail "the package lacks /usr/$file"
done
! grep -q '^\./etc/' <<<"$contents" || fail "the package installs into /etc: $(grep '^\./etc/' <<<"$contents")"

field() { dpkg-deb -f "$package" "$1"; }
[ "$(field Package)" = vorlank ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
# Depends names the package of every shared library the programs load.
depends=$(field Depends)
dependedOn=$(sed 's/ ([^)]*)//g; s/ *| */\n/g; s/, /\n/g' <<<"$depends")
for program in vorlank vorlank-dump; do
    for library in $(ldd "$installed/bin/$program" | awk '$3 ~ /^\// {print $3}'); do
        owner=$(dpkg -S "$(realpath "$library")" 2>/dev/null || dpkg -S "$library" 2>/dev/null) || continue
        owner=${owner%%:*}
        grep -qxF "$owner" <<<"$dependedOn" || fail "Depends lacks $owner (for $library): $depends"
    done
done

# ICU and the ID lists are recommended, never depended on: both programs run
# without them.
icuPackage=libicu$(pkg-config --modversion icu-uc | cut -d. -f1)
recommended=$(field Recommends)
grep -qw "$icuPackage" <<<"$recommended" || fail "Recommends lacks $icuPackage: $recommended"
grep -qw usb.ids <<<"$recommended" || fail "Recommends lacks usb.ids: $recommended"
! grep -q libicu <<<"$depends" || fail "Depends names ICU: $depends"

# The copyright file in Debian's machine-readable form, with LICENSE's
# holder and every line of its text.
dpkg -x "$package" "$work/unpacked"
doc=$work/unpacked/usr/share/doc/vorlank
copyright=$doc/copyright
head -n1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright is not in the machine-readable format: $(head -n1 "$copyright")"
holder=$(sed -n 's/^Copyright (c) //p' "$source/LICENSE")
grep -qx "Copyright: $holder" "$copyright" || fail "copyright does not name '$holder'"
grep -qx 'License: Expat' "$copyright" || fail "copyright does not name the MIT (Expat) licence"
sed -n '/^Permission/,$p' "$source/LICENSE" | sed 's/^$/./; s/^/ /' >"$work/license-text"
sed -n '/^ Permission/,$p' "$copyright" | cmp -s - "$work/license-text" || fail "copyright's licence text is not LICENSE's"

# The changelog's latest entry is this version's, signed by the maintainer.
changelog=$(gzip -dc "$doc/changelog.gz")
head -n1 <<<"$changelog" | grep -q "^vorlank ($version) " || fail "changelog's latest entry is not $version: $(head -n1 <<<"$changelog")"
grep -m1 '^ -- ' <<<"$changelog" | grep -qF " -- $(field Maintainer)  " ||
    fail "changelog's latest entry is not signed by the maintainer $(field Maintainer)"

# lintian finds no error and no warning (its notes are for information).
lintian "$package" >"$work/lintian" 2>/dev/null || true
! grep -qE '^(E|W):' "$work/lintian" || fail "lintian: $(grep -E '^(E|W):' "$work/lintian")"

# Unpacked, never installed: it runs from there, and its pages render.
[ "$("$work/unpacked/usr/bin/vorlank-dump" --version)" = "vorlank-dump $version" ] || fail "vorlank-dump --version"
[ "$("$work/unpacked/usr/bin/vorlank" --version)" = "vorlank $version" ] || fail "vorlank --version"
for page in vorlank vorlank-dump; do
    file=$work/unpacked/usr/share/man/man1/$page.1.gz
    shown=$(MANWIDTH=80 MAN_KEEP_FORMATTING= man -l "$file" 2>"$work/man-errors")
    [ ! -s "$work/man-errors" ] || fail "man -l $page: $(cat "$work/man-errors")"
    grep -q "^NAME" <<<"$shown" && grep -q "$page - " <<<"$shown" || fail "man -l $page shows no NAME section"
    grep -q "Vorlank $version" <<<"$shown" || fail "man -l $page does not carry the version"
    [ "$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)" = "" ] || fail "man $page has troff warnings"
done
echo "ok: $(basename "$package"), Depends: $depends"

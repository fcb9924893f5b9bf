# What the install tests share, sourced by each: a work folder removed at
# the end, the failure, and make install into the work folder.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# make install of BUILD_DIR's CONFIG with PREFIX /opt/vorlank and DESTDIR
# $work/destdir; prints where the files went.
installIntoWork() {
    DESTDIR=$work/destdir cmake --install "$1" --config "$2" --prefix /opt/vorlank >/dev/null &&
        echo "$work/destdir/opt/vorlank"
}

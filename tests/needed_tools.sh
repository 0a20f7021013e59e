# Sourced by the tests that run a tool the scripts install. One rule for all:
# a missing tool is a skip (status 77, with its reason) only where the scripts
# could not install it, without root and without sudo; anywhere else it fails.
need() {  # tool, the Debian package that brings it
    command -v "$1" >/dev/null 2>&1 && return 0
    missing "$1" "$2"
}
need_font() {  # family, the Debian package that brings it
    fc-list ":family=$1" family 2>/dev/null | grep -q . && return 0
    missing "the font $1" "$2"
}
missing() {  # what, package
    if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null 2>&1; then
        echo "skipped: $1 is not installed, and without root or sudo scripts/install-deps cannot install $2"
        exit 77
    fi
    echo "$1 is not installed: scripts/install-deps $2 installs it (scripts/run-tests does)"
    exit 1
}

# Sourced by whatever runs Wine in a prefix. Wine keeps a prefix's server folder
# (wine-XXXXXX/server-DEV-INODE) under TMPDIR, and it outlives the server: in /tmp, every
# prefix a test made would leave one. A prefix keeps it in PREFIX.tmp beside itself
# instead, which goes with the prefix. Every Wine command of a prefix must use the same
# TMPDIR, or it would not find the prefix's server and start a second one.
# Usage: wine_prefix PREFIX   (exports WINEPREFIX and TMPDIR)
wine_prefix() {
  export WINEPREFIX=$1
  export TMPDIR=$1.tmp
  mkdir -p "$TMPDIR"
}

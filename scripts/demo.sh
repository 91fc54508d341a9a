#!/usr/bin/env bash
# The main job, shown end to end: a sample installation, a patch file built for it, the
# patch program run inside the installation on two emulated drives, what it changed, and a
# second run that changes nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${QOR_BIN_DIR:-build/bin}
DEMO=build/demo
ROOT=$PWD

step() { printf '\n== %s\n' "$*"; }

rm -rf "$DEMO"
mkdir -p "$DEMO/c" "$DEMO/d"
# Drive C holds the installation; drive D is a second, roomier drive for the temporary
# folder (both are host folders; free space as the host reports it, D given more).
export QOR_DRIVES="C=$ROOT/$DEMO/c,free=400000000;D=$ROOT/$DEMO/d,free=900000000"
INSTALL="$DEMO/c/QOR5/install"

step "1. A sample installation of the LPD variant (qor sample) on drive C"
"$BIN/qor" sample --out 'C:\QOR5' --variant lpd --scale small --seed 2100
STD1SIZE=$(cat "$DEMO/c/QOR5/std1size.txt")

step "2. The patch file: the program image, the 17 packed items and the trailer (qor patch build)"
env -u QOR_DRIVES "$BIN/qor" patch build --image "$BIN/patch2100_1" --items "$DEMO/c/QOR5/items" \
  --std1-size "$STD1SIZE" -o "$INSTALL/Exe/patch2100_1.exe"
env -u QOR_DRIVES "$BIN/qor" patch verify "$INSTALL/Exe/patch2100_1.exe" | head -1

# Size of every file of a tree, by its path inside the tree, with a checksum of its bytes.
snapshot() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 sha1sum | \
  while read -r sum path; do echo "${path#./} $(stat -c %s "$path") $sum"; done); }
# The files whose bytes differ between two snapshots, with their old and new sizes.
changes() {
  join -j 1 <(sort "$1") <(sort "$2") | awk '$3 != $5 {
      printf "  %-28s %11d -> %11d bytes%s\n", $1, $2, $4, ($2 == $4 ? "  (same size)" : "") ; n++ }
    END { if (n == 0) print "  nothing changed"; else printf "  %d files changed\n", n }'
}

snapshot "$INSTALL" > "$DEMO/before.txt"
step "3. The patch program started in the installation's Exe folder (drives: C, D)"
echo "  \$ cd C:\\QOR5\\install\\Exe && patch2100_1.exe"
(cd "$INSTALL/Exe" && ./patch2100_1.exe </dev/null) | sed 's/^/  > /'
snapshot "$INSTALL" > "$DEMO/after.txt"

step "4. What the update changed"
changes "$DEMO/before.txt" "$DEMO/after.txt"
left=0
for drive in c d; do
  if [ -e "$DEMO/$drive/~qorpack.tmp" ]; then echo "  the temporary folder is still on $drive"; left=1; fi
done
[ "$left" = 0 ] && echo "  the temporary folder ~qorpack.tmp is gone from drives C and D"
echo "  Base\\std1 now has $(stat -c %s "$INSTALL/Base/std1") bytes (Std1Size $STD1SIZE)"

step "5. The same patch started a second time"
(cd "$INSTALL/Exe" && ./patch2100_1.exe </dev/null) | sed 's/^/  > /'
snapshot "$INSTALL" > "$DEMO/again.txt"
changes "$DEMO/after.txt" "$DEMO/again.txt"

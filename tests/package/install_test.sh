#!/usr/bin/env bash
# Installs the Debian package the way a workstation gets it and runs the
# installed programs on their own: lintian finds no error, every dependency
# is a package this system has, the package unpacked into a scratch root
# prints its version and prints a generated matter's statement and guideline
# worksheet to PDF with the report project and figures it carries, and (as
# root, where no copy is installed already) dpkg -i installs it and
# dpkg --purge removes it again.
# Usage: tests/package/install_test.sh PACKAGE.deb WORKLOAD_PROGRAM
set -euo pipefail
deb=$(realpath "$1")
workload=$(realpath "$2")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

echo "== lintian $deb"
lintian --fail-on error "$deb" || fail "lintian reports an error"

version=$(dpkg-deb -f "$deb" Version)
IFS=',' read -ra depends <<<"$(dpkg-deb -f "$deb" Depends)"
for dep in "${depends[@]}"; do
  ok=
  IFS='|' read -ra choices <<<"$dep"
  for choice in "${choices[@]}"; do
    name=$(sed 's/(.*)//; s/ //g' <<<"$choice")
    dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed' && ok=1
  done
  [ -n "$ok" ] || fail "dependency not installed on this system: $dep"
done

root=$scratch/root
dpkg-deb -x "$deb" "$root"
# No build tree, no user's or office's configuration: a fresh home.
export HOME=$scratch/home XDG_CONFIG_HOME= XDG_DATA_HOME= QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"
cd "$scratch"
for program in marrowick marrowick-db; do
  got=$("$root/usr/bin/$program" --version)
  [ "$got" = "$program $version" ] || fail "$program --version printed \"$got\", the package is $version"
done

# Without any qmk.ini the installed programs keep the setting in the user's
# configuration directory, naming a data directory of the user's.
"$root/usr/bin/marrowick-db" datadir >/dev/null
grep -q "Path=$HOME/.local/share/marrowick/data/" "$HOME/.config/marrowick/qmk.ini" ||
  fail "the user's qmk.ini does not name ~/.local/share/marrowick/data/"

"$workload" gen "$scratch/data" 1 --quiet >/dev/null
general=$("$root/usr/bin/marrowick-db" dump "$scratch/data/General.dbf" --json | head -1)
field() { sed -n "s/.*\"$1\": *\"\([^\"]*\)\".*/\1/p" <<<"$general" | sed 's/ *$//'; }
matter=$(field matter)
plaintiff=$(field plainfiff)
[ -n "$matter" ] || fail "the generated data directory holds no matter"
"$root/usr/bin/marrowick" --config "$scratch/data/qmk.ini" --print-pdf "$scratch/statement.pdf" --matter "$matter" ||
  fail "the installed marrowick could not print \"$matter\""
pdftotext "$scratch/statement.pdf" "$scratch/statement.txt"
grep -qF "$plaintiff" "$scratch/statement.txt" || fail "the PDF does not name the plaintiff, $plaintiff"
[ -f "$root/usr/share/marrowick/manual/01-getting-started.md" ] || fail "the package holds no user manual"
# The guideline worksheet reads the figures table the package carries.
"$root/usr/bin/marrowick" --config "$scratch/data/qmk.ini" --worksheet-pdf "$scratch/worksheet.pdf" --matter "$matter" ||
  fail "the installed marrowick could not print the worksheet of \"$matter\""
echo "ok  installed into a scratch root: --version $version, \"$matter\" statement and worksheet printed to PDF"

if [ "$(id -u)" -eq 0 ] && ! dpkg-query -W marrowick >/dev/null 2>&1; then
  trap 'dpkg --purge marrowick >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
  dpkg -i "$deb" >/dev/null || fail "dpkg -i failed"
  [ "$(/usr/bin/marrowick-db --version)" = "marrowick-db $version" ] || fail "installed marrowick-db --version"
  /usr/bin/marrowick --config "$scratch/data/qmk.ini" --print-pdf "$scratch/installed.pdf" --matter "$matter" ||
    fail "marrowick installed with dpkg could not print"
  dpkg --purge marrowick >/dev/null || fail "dpkg --purge failed"
  [ ! -e /usr/bin/marrowick ] || fail "dpkg --purge left /usr/bin/marrowick behind"
  echo "ok  dpkg -i, print, dpkg --purge"
fi

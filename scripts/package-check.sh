#!/usr/bin/env bash
# Builds the .deb from a build folder, unpacks it into a scratch root and runs
# the installed programs from there; validates the desktop entry and the
# AppStream data. Usage: scripts/package-check.sh BUILD_DIR
set -euo pipefail
build_dir="$(cd "${1:-build}" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
(cd "$build_dir" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log") || { cat "$scratch/cpack.log"; exit 1; }
deb="$(ls "$scratch"/out/*.deb)"
dpkg-deb --info "$deb" >/dev/null
mkdir "$scratch/root"
dpkg -x "$deb" "$scratch/root"
prefix="$(cd "$scratch/root" && dirname "$(find . -path '*/bin/km730s-ctl' -print -quit)")/.."
root="$scratch/root/$prefix"
for f in bin/km730s-ctl bin/km730s-sim bin/km730s-panel share/man/man1/km730s-ctl.1.gz \
  share/man/man1/km730s-sim.1.gz share/applications/org.km730s.panel.desktop \
  share/metainfo/org.km730s.panel.metainfo.xml share/icons/hicolor/scalable/apps/org.km730s.panel.svg \
  share/icons/hicolor/48x48/apps/org.km730s.panel.png share/km730s/README; do
  [ -e "$root/$f" ] || [ -e "$root/${f%.gz}" ] || { echo "package-check: $f missing from the package"; exit 1; }
done
"$root/bin/km730s-ctl" --version | grep -q '^km730s-ctl [0-9]'
"$root/bin/km730s-sim" --version | grep -q '^km730s-sim [0-9]'
QT_QPA_PLATFORM=offscreen "$root/bin/km730s-panel" --help | grep -q -- '--demo'
"$root/bin/km730s-panel" --version | grep -q "^km730s-panel [0-9]"
desktop-file-validate "$root/share/applications/org.km730s.panel.desktop"
appstreamcli validate --no-net --explain "$root/share/metainfo/org.km730s.panel.metainfo.xml" >"$scratch/appstream.log" ||
  { cat "$scratch/appstream.log"; exit 1; }
echo "package-check: $(basename "$deb") installs and runs"

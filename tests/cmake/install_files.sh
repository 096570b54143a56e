#!/usr/bin/env bash
# `cmake --install` of a built tree into a scratch prefix puts the editor, its desktop entry, its icons and the
# .map file type where a desktop looks for them, and the entry, the type and the icon name agree.
# Arguments: the build folder, a scratch folder.
set -euo pipefail
build=$1
prefix=$2/prefix
fail() { echo "install_files: $*"; exit 1; }
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"

[[ -x "$prefix/bin/zandrel" ]] || fail "no bin/zandrel"
"$prefix/bin/zandrel" --version | grep -qx "Zandrel Beta 0.85" || fail "the installed editor does not run"
entry="$prefix/share/applications/zandrel.desktop"
mime="$prefix/share/mime/packages/zandrel.xml"
[[ -f "$entry" ]] || fail "no share/applications/zandrel.desktop"
[[ -f "$mime" ]] || fail "no share/mime/packages/zandrel.xml"
grep -qx "Exec=zandrel %f" "$entry" || fail "the entry does not start zandrel with the file"
grep -qx "Icon=zandrel" "$entry" || fail "the entry names no zandrel icon"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry" || fail "the entry is not valid"; fi

# The type the entry opens is the one the package defines, for *.map.
/usr/bin/python3 - "$entry" "$mime" <<'PY' || fail "the entry and the MIME package do not agree"
import sys, xml.etree.ElementTree as tree
entry = dict(line.split("=", 1) for line in open(sys.argv[1]).read().splitlines() if "=" in line)
ns = {"m": "http://www.freedesktop.org/standards/shared-mime-info"}
types = tree.parse(sys.argv[2]).getroot().findall("m:mime-type", ns)
assert len(types) == 1, types
kind = types[0].get("type")
assert entry["MimeType"].rstrip(";").split(";") == [kind], (entry["MimeType"], kind)
assert [g.get("pattern") for g in types[0].findall("m:glob", ns)] == ["*.map"]
PY

for size in 16 48; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/zandrel.xpm"
  [[ -f "$icon" ]] || fail "no ${size}x${size} icon"
  # The size line, then one row of $size characters per pixel row.
  sed -n 3p "$icon" | grep -q "^\"$size $size " || fail "the ${size}x${size} icon says $(sed -n 3p "$icon")"
  rows=$(grep -cE "^\"[a-z]{$size}\"" "$icon" || true)
  [[ $rows -eq $size ]] || fail "the ${size}x${size} icon has $rows rows"
done
echo "install_files: bin, desktop entry, MIME type and icons installed"

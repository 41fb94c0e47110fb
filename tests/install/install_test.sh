#!/usr/bin/env bash
# The installation as a user gets it: `cmake --install` into a temporary prefix, then the installed
# programs run from another folder with a bare environment, so that nothing can come from the source
# or build trees. Arguments: the build tree, the source tree, the private library folder and the
# engine's folder (relative to the prefix).
set -euo pipefail
build="$1" source="$2" private="$3" engine="$4"
work="$(mktemp -d)"
editor_pid=
cleanup() {
  if [ -n "$editor_pid" ]; then kill "$editor_pid" 2>/dev/null || true; wait "$editor_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { printf 'FAIL: %s\n' "$*" >&2; failures=$((failures + 1)); }
pass() { printf 'ok: %s\n' "$*"; }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" --strip >"$work/install.log" || { cat "$work/install.log"; exit 1; }

# Every installed file, and nothing else.
app=ca.evrane.uvaktext
expected=(
  bin/uvaktext
  "$private/uvaktext-shell.so"
  "$private/uvaktext-headless"
  "$private/uvaktext-checker"
  etc/xdg/Evrane/uvakcorrect.json
  "$engine/uvak-engine"
  "share/applications/$app.desktop"
  "share/metainfo/$app.metainfo.xml"
  "share/icons/hicolor/scalable/apps/$app.svg"
  share/man/man1/uvaktext.1.gz
  share/man/man1/uvak-engine.1.gz
  share/doc/uvaktext/copyright
  share/doc/uvaktext/changelog.Debian.gz
  share/doc/uvak-engine/copyright
  share/doc/uvak-engine/changelog.Debian.gz
  share/doc/uvak-engine/engine-protocol.md
  share/doc/uvak-engine/engine_tile.mjs
  share/doc/uvaktext-checker/copyright
  share/doc/uvaktext-checker/changelog.Debian.gz
)
for size in 16 22 24 32 48 64 128 256 512; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$app.png")
done
actual="$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)"
wanted="$(printf '%s\n' "${expected[@]}" | sort)"
if [ "$actual" = "$wanted" ]; then pass "installed files"; else
  fail "installed files differ from the list:"; diff <(echo "$wanted") <(echo "$actual") >&2 || true
fi
for program in bin/uvaktext "$private/uvaktext-headless" "$private/uvaktext-checker" "$engine/uvak-engine"; do
  [ -x "$prefix/$program" ] || fail "$program is not executable"
done

for size in 16 22 24 32 48 64 128 256 512; do
  got="$(identify -format '%wx%h' "$prefix/share/icons/hicolor/${size}x${size}/apps/$app.png")"
  [ "$got" = "${size}x${size}" ] || fail "icon ${size}x${size} is $got"
done

# The installed files pass the desktop's own checkers.
desktop="$prefix/share/applications/$app.desktop"
desktop-file-validate "$desktop" && pass "desktop-file-validate" || fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/share/metainfo/$app.metainfo.xml" >"$work/appstream.log" 2>&1 \
  && pass "appstreamcli validate" || { cat "$work/appstream.log" >&2; fail "appstreamcli validate"; }
# A misspelt MIME type would silently never offer the editor.
IFS=';' read -ra types <<<"$(sed -n 's/^MimeType=//p' "$desktop")"
for type in "${types[@]}"; do
  [ -n "$type" ] || continue
  [ -f "/usr/share/mime/$type.xml" ] || grep -q "<alias type=\"$type\"/>" /usr/share/mime/packages/*.xml \
    || fail "MimeType $type is unknown to shared-mime-info"
done
for page in uvaktext uvak-engine; do
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)"
  [ -z "$warnings" ] && pass "manual page $page" || fail "manual page $page: $warnings"
done

# Nothing installed names the trees it was built from (the build tree lies inside the source tree
# for the presets, but may be elsewhere).
for tree in "$source" "$build"; do
  if hits="$(grep -rlF "$tree" "$prefix")"; then fail "installed files name $tree: $hits"; else pass "no trace of $tree"; fi
done

# The programs run from an unrelated folder with a bare environment.
mkdir -p "$work/home" "$work/elsewhere"
cd "$work/elsewhere"
bare=(env -i "HOME=$work/home" "XDG_CONFIG_HOME=$work/home/.config" "PATH=/usr/bin:/bin" LANG=C.UTF-8)
version="$("${bare[@]}" "$prefix/bin/uvaktext" --version)"
[ "$version" = "UvakText $(sed -n 's/^#define UVAK_VERSION "\(.*\)"$/\1/p' "$build/generated/uvak_version.hh")" ] \
  && pass "uvaktext --version: $version" || fail "uvaktext --version said: $version"

# The headless harness reads a windows-1252 file through the real router.
printf 'Caf\xe9 cr\xe8me br\xfbl\xe9e \x80\r\n' >"$work/elsewhere/menu.txt"
reply="$(printf '%s\n' '{"id":1,"cmd":"read_text","args":{"path":"'"$work"'/elsewhere/menu.txt"}}' \
  | timeout 60 "${bare[@]}" "$prefix/$private/uvaktext-headless")"
node -e '
  const reply = JSON.parse(process.argv[1]);
  const want = { text: "Café crème brûlée €\n", encoding: "windows-1252", eol: "crlf" };
  for (const [key, value] of Object.entries(want))
    if (reply.ok?.[key] !== value) { console.error(`${key}: ${JSON.stringify(reply.ok?.[key] ?? reply)}`); process.exit(1); }
' "$reply" && pass "installed harness reads windows-1252" || fail "installed harness: $reply"

# The installed checker through the installed harness. The system settings name the checker at the
# prefix the build was configured for, so a user's settings file points at this one.
node -e '
  const s = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
  if (!/^Grammalecte \d/.test(s.uvakcorrect_version) || !s.cli.endsWith(process.argv[2]) || s.products?.uvaktext?.enabled !== true)
    { console.error(JSON.stringify(s)); process.exit(1); }
' "$prefix/etc/xdg/Evrane/uvakcorrect.json" "/$private/uvaktext-checker" \
  && pass "system settings of the checker" || fail "system settings of the checker"
mkdir -p "$work/home/.config/Evrane"
printf '{"cli":"%s","products":{"uvaktext":{"enabled":true}}}' "$prefix/$private/uvaktext-checker" \
  >"$work/home/.config/Evrane/uvakcorrect.json"
reply="$(printf '%s\n' '{"id":1,"cmd":"uvakcorrect_check","args":{"text":"Une fote.","international":false}}' \
  | timeout 60 "${bare[@]}" "$prefix/$private/uvaktext-headless")"
node -e '
  const r = JSON.parse(process.argv[1]).ok?.[0];
  if (r?.from !== 4 || r.to !== 8 || r.category !== "Spelling" || r.suggestions[0] !== "faute") { console.error(process.argv[1]); process.exit(1); }
' "$reply" && pass "installed checker finds a misspelt word" || fail "installed checker: $reply"
rm "$work/home/.config/Evrane/uvakcorrect.json"

# The installed engine, driven by the example parent installed with it, renders a page of a real
# document with the real LibreOffice of this machine.
printf 'Bonjour depuis le moteur installé.\n' >"$work/elsewhere/lettre.txt"
if timeout 180 "${bare[@]}" UVAK_ENGINE_PROGRAM_DIR=/usr/lib/libreoffice/program \
  UVAK_ENGINE_PROFILE="$work/profile" UVAK_LOK_ANY_LAYOUT=1 \
  node "$prefix/share/doc/uvak-engine/engine_tile.mjs" "$prefix/$engine/uvak-engine" lettre.txt tuile.png \
  >"$work/engine.log" 2>&1; then
  size="$(identify -format '%wx%h' tuile.png)" colours="$(identify -format '%k' tuile.png)"
  if [ "$size" = 512x512 ] && [ "$colours" -gt 2 ]; then pass "installed engine painted a tile ($colours colours)"
  else fail "installed engine's tile: $size, $colours colours"; fi
else
  cat "$work/engine.log" >&2; fail "installed engine with the example parent"
fi

# The installed editor opens a window (its shell module found beside it), whose class is the one the
# desktop entry names; a second start hands its file to it.
if [ -z "${DISPLAY:-}" ]; then fail "no display for the window checks"; else
  gui=("${bare[@]}" "DISPLAY=$DISPLAY" GSETTINGS_BACKEND=memory WEBKIT_DISABLE_DMABUF_RENDERER=1)
  [ -n "${XAUTHORITY:-}" ] && gui+=("XAUTHORITY=$XAUTHORITY")
  window() { # name: waits up to 60 s for a visible window of the editor with that title
    for _ in $(seq 600); do
      xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 && return 0
      kill -0 "$editor_pid" 2>/dev/null || return 1
      sleep 0.1
    done
    return 1
  }
  "${gui[@]}" "$prefix/bin/uvaktext" menu.txt >"$work/editor.log" 2>&1 &
  editor_pid=$!
  if wid="$(window 'menu\.txt .*— UvakText')"; then
    pass "installed editor opened menu.txt"
    class="$(xprop -id "$wid" WM_CLASS | sed -n 's/.*= "[^"]*", "\([^"]*\)"$/\1/p')"
    [ "$class" = "$(sed -n 's/^StartupWMClass=//p' "$desktop")" ] && pass "window class $class" \
      || fail "window class $class, desktop entry $(grep StartupWMClass "$desktop")"
    if timeout 30 "${gui[@]}" "$prefix/bin/uvaktext" lettre.txt && window 'lettre\.txt .*— UvakText' >/dev/null; then
      pass "second start handed lettre.txt to the running editor"
    else
      fail "hand-off of lettre.txt"
    fi
  else
    cat "$work/editor.log" >&2; fail "installed editor's window"
  fi
fi

[ "$failures" = 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "all install checks passed"

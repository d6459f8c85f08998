#!/usr/bin/env bash
# Installs the project into a temporary prefix and checks the desktop
# integration files there with the tools that desktops themselves use:
# desktop-file-validate, appstreamcli, update-mime-database, xdg-mime (through
# mimetype and gio, which read the shared MIME database) and groff; and runs
# the thumbnailer entry on SAMPLE_MAP the way a file manager does.
#
# usage: check_installed_files.sh BUILD_DIR APP_ID HAVE_WINDOW_PROGRAM SAMPLE_MAP
set -uo pipefail

build_dir=$1 app_id=$2 have_window_program=$3 sample_map=$4
mime_type=application/x-navareo-cmp

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# fail_with TOOL PROBLEM OUTPUT: a tool found a problem; show what it said.
fail_with() {
  fail "$1: $2"
  [[ -n $3 ]] && sed 's/^/    /' <<<"$3" >&2
}
need() {
  command -v "$1" >/dev/null 2>&1 && return 0
  fail "$1 is not installed (Debian package $2); it is needed to check the installed files"
  return 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/navareo-install-check.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
share=$prefix/share

if ! out=$(cmake --install "$build_dir" --prefix "$prefix" 2>&1); then
  fail_with "cmake --install" "cannot install $build_dir" "$out"
  exit 1
fi

desktop=$share/applications/$app_id.desktop
metainfo=$share/metainfo/$app_id.metainfo.xml
expected=(
  "$prefix/bin/navareo-cli"
  "$desktop"
  "$metainfo"
  "$share/mime/packages/navareo.xml"
  "$share/thumbnailers/$app_id.thumbnailer"
  "$share/icons/hicolor/32x32/apps/$app_id.png"
  "$share/icons/hicolor/64x64/apps/$app_id.png"
  "$share/icons/hicolor/scalable/apps/$app_id.svg"
  "$share/man/man1/navareo.1"
  "$share/man/man1/navareo-cli.1"
)
[[ $have_window_program == 1 ]] && expected+=("$prefix/bin/navareo")
for f in "${expected[@]}"; do
  [[ -f $f ]] || fail "not installed: ${f#"$prefix"/}"
done

# --- launcher entry -----------------------------------------------------------
if need desktop-file-validate desktop-file-utils && [[ -f $desktop ]]; then
  # Errors fail the tool; warnings do not, but a launcher with warnings is
  # still one that some desktop will handle badly.
  if ! out=$(desktop-file-validate "$desktop" 2>&1) || grep -qi 'warning' <<<"$out"; then
    fail_with desktop-file-validate "rejects ${desktop#"$prefix"/}" "$out"
  fi
fi
desktop_key() { sed -n "s/^$1=//p" "$desktop" 2>/dev/null | head -n 1; }
[[ $(desktop_key Exec) == "navareo %f" ]] || fail "launcher Exec is '$(desktop_key Exec)', expected 'navareo %f'"
[[ ";$(desktop_key MimeType)" == *";$mime_type;"* ]] || fail "launcher MimeType does not list $mime_type"
[[ $(desktop_key Icon) == "$app_id" ]] || fail "launcher Icon is '$(desktop_key Icon)', expected '$app_id' (the installed icon name)"
# The window's X class is the application name that navareo gives Qt.
[[ $(desktop_key StartupWMClass) == navareo ]] ||
  fail "launcher StartupWMClass is '$(desktop_key StartupWMClass)', expected 'navareo' (the window's class)"

# --- AppStream metadata -------------------------------------------------------
if need appstreamcli appstream && [[ -f $metainfo ]]; then
  if ! out=$(appstreamcli validate --no-net "$metainfo" 2>&1); then
    fail_with "appstreamcli validate" "rejects ${metainfo#"$prefix"/}" "$out"
  fi
  # The whole tree: the metadata must also find the launcher it names.
  if ! out=$(appstreamcli validate-tree --no-net "$prefix" 2>&1); then
    fail_with "appstreamcli validate-tree" "rejects the installed tree" "$out"
  fi
fi
grep -q "<id>$app_id</id>" "$metainfo" 2>/dev/null || fail "metainfo id is not $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" 2>/dev/null ||
  fail "metainfo does not launch $app_id.desktop"

# --- icons --------------------------------------------------------------------
# A PNG's width and height are the big-endian words at bytes 16 and 20.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }'; }
for n in 32 64; do
  png=$share/icons/hicolor/${n}x$n/apps/$app_id.png
  [[ -f $png ]] || continue
  [[ $(head -c 8 "$png" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] || { fail "${png#"$prefix"/} is not a PNG file"; continue; }
  size=$(png_size "$png")
  [[ $size == "${n}x$n" ]] || fail "${png#"$prefix"/} is $size pixels, expected ${n}x$n"
done
svg=$share/icons/hicolor/scalable/apps/$app_id.svg
[[ ! -f $svg ]] || grep -q '<svg' "$svg" || fail "${svg#"$prefix"/} is not an SVG file"

# --- map file type ------------------------------------------------------------
mime_ok=0
if need update-mime-database shared-mime-info; then
  if out=$(update-mime-database "$share/mime" 2>&1); then
    mime_ok=1
  else
    fail_with update-mime-database "rejects ${share#"$prefix"/}/mime/packages/navareo.xml" "$out"
  fi
fi

samples=$work/samples
mkdir -p "$samples" "$work/home/.local/share" "$work/config"
# A map file starts with its version number, 331, little-endian.
for name in town.cmp MAP.CMP "two words.cmp"; do
  printf '\x4b\x01\x00\x00' >"$samples/$name"
done
printf 'plain text\n' >"$samples/notes.txt"
printf '\x4b\x01\x00\x00' >"$samples/town.cmp.bak"

# The test runs outside any desktop session: pick the desktop explicitly, keep
# the user's own MIME and application settings out, and see our files first.
in_desktop() {
  local desktop_name=$1
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID \
    -u DESKTOP_SESSION -u DBUS_SESSION_BUS_ADDRESS \
    HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/config" \
    XDG_CONFIG_DIRS="$work/config" XDG_DATA_DIRS="$share:/usr/local/share:/usr/share" \
    XDG_CURRENT_DESKTOP="$desktop_name" GIO_USE_VFS=local "$@"
}

# Without a desktop, xdg-mime asks mimetype(1), or else file(1), which knows
# nothing of the shared MIME database; so mimetype must be there. Under GNOME
# it asks gio, which is checked too where it is installed.
routes=()
if command -v mimetype >/dev/null 2>&1; then
  routes+=(X-Generic)
else
  fail "mimetype is not installed (Debian package libfile-mimeinfo-perl); without it xdg-mime falls back to file(1) and cannot see the map file type"
fi
command -v gio >/dev/null 2>&1 && routes+=(GNOME)

if ((mime_ok)) && need xdg-mime xdg-utils; then
  for route in "${routes[@]}"; do
    for name in town.cmp MAP.CMP "two words.cmp" notes.txt town.cmp.bak; do
      got=$(in_desktop "$route" xdg-mime query filetype "$samples/$name" 2>"$work/stderr")
      case $name in
        *.cmp | *.CMP) [[ $got == "$mime_type" ]] ||
          fail_with "xdg-mime query filetype (desktop $route)" "for '$name' it says '$got', expected $mime_type" "$(<"$work/stderr")" ;;
        *) [[ $got != "$mime_type" ]] ||
          fail "xdg-mime query filetype (desktop $route) claims '$name' is a map file" ;;
      esac
    done
  done

  # Once the desktop database knows the launcher, it opens map files.
  if need update-desktop-database desktop-file-utils; then
    if ! out=$(update-desktop-database "$share/applications" 2>&1); then
      fail_with update-desktop-database "rejects ${share#"$prefix"/}/applications" "$out"
    else
      got=$(in_desktop X-Generic xdg-mime query default "$mime_type" 2>"$work/stderr")
      [[ $got == "$app_id.desktop" ]] ||
        fail_with "xdg-mime query default" "for $mime_type it says '$got', expected $app_id.desktop" "$(<"$work/stderr")"
    fi
  fi
fi

# --- thumbnailer ----------------------------------------------------------------
# File managers (GNOME's thumbnail factory and those that share its entries)
# read [Thumbnailer Entry], skip the entry when TryExec is not on PATH, split
# Exec into words, put the input path for %i, the output PNG for %o and the
# size asked for in pixels for %s, and run it.
thumbnailer=$share/thumbnailers/$app_id.thumbnailer
thumb_key() { sed -n "s/^$1=//p" "$thumbnailer" 2>/dev/null | head -n 1; }
if [[ -f $thumbnailer ]]; then
  [[ $(head -n 1 "$thumbnailer") == "[Thumbnailer Entry]" ]] || fail "the thumbnailer does not start with [Thumbnailer Entry]"
  [[ ";$(thumb_key MimeType)" == *";$mime_type;"* ]] || fail "thumbnailer MimeType does not list $mime_type"
  [[ $(thumb_key MimeType) == *";" ]] || fail "thumbnailer MimeType does not end with ';'"
  exec_line=$(thumb_key Exec) try_exec=$(thumb_key TryExec)
  for code in %i %o %s; do
    [[ $exec_line == *"$code"* ]] || fail "thumbnailer Exec '$exec_line' has no $code"
  done
  [[ -x $prefix/bin/$try_exec ]] || fail "thumbnailer TryExec '$try_exec' is not an installed program"
  for size in 128 256 512; do
    out_png=$work/thumbnail-$size.png
    read -r -a words <<<"$exec_line"
    for i in "${!words[@]}"; do
      case ${words[$i]} in
        %i) words[$i]=$sample_map ;;
        %o) words[$i]=$out_png ;;
        %s) words[$i]=$size ;;
      esac
    done
    if ! out=$(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY PATH="$prefix/bin:/usr/bin:/bin" \
      "${words[@]}" 2>&1); then
      fail_with "thumbnailer" "'${words[*]}' failed" "$out"
      continue
    fi
    [[ $(head -c 8 "$out_png" 2>/dev/null | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] ||
      { fail "the thumbnailer wrote no PNG file at size $size"; continue; }
    [[ $(png_size "$out_png") == "${size}x$size" ]] || fail "the thumbnail asked at $size is $(png_size "$out_png") pixels"
  done
fi

# --- manual pages -------------------------------------------------------------
if need groff groff-base; then
  for page in navareo navareo-cli; do
    f=$share/man/man1/$page.1
    [[ -f $f ]] || continue
    out=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$f" 2>&1)
    [[ -z $out ]] || fail_with "groff -man -ww" "rejects ${f#"$prefix"/}" "$out"
    grep -q '^\.SH NAME' "$f" || fail "${f#"$prefix"/} has no NAME section"
  done
fi

# Every command and option that navareo-cli --help lists is in its manual page.
cli=$prefix/bin/navareo-cli cli_page=$share/man/man1/navareo-cli.1
if [[ -x $cli && -f $cli_page ]]; then
  help=$("$cli" --help 2>&1) || fail "navareo-cli --help failed: $help"
  page=$(sed 's/\\-/-/g' "$cli_page")
  for cmd in $(sed -n 's/^  \([a-z][a-z]*\) [A-Z].*/\1/p' <<<"$help"); do
    grep -Eq "^\.BI? (navareo-cli )?$cmd( |$)" <<<"$page" || fail "navareo-cli.1 does not describe the command '$cmd'"
  done
  for opt in $(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
    grep -q -- "$opt" <<<"$page" || fail "navareo-cli.1 does not describe the option '$opt'"
  done
fi

# The manual pages and the release in the metadata name the version the programs print.
version=""
if [[ -x $cli ]] && version=$("$cli" --version 2>&1); then
  version=${version##* }
  for page in navareo navareo-cli; do
    f=$share/man/man1/$page.1
    [[ -f $f ]] && ! grep -q "^\.TH .*\"Navareo $version\"" "$f" && fail "${f#"$prefix"/} does not name version $version"
  done
  grep -q "<release version=\"$version\"" "$metainfo" 2>/dev/null || fail "metainfo has no release $version"
else
  fail "navareo-cli --version failed: $version"
fi

if ((failures)); then
  echo "$failures check(s) of the installed files failed" >&2
  exit 1
fi
echo "installed files: all checks passed"

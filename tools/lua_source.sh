#!/usr/bin/env bash
# Prints the path of the interpreter's source archive (Debian's source package lua5.2: the
# upstream Lua 5.2.4 release), fetching it first when the machine's cache does not hold it.
# It comes from the machine's own Debian mirrors: their entries as deb-src in a source list of
# our own, given to apt-get with its lists and cache in a scratch folder, so the machine's apt
# configuration stays as it was and no address is written here. engine/lua builds it with the
# patches of engine/lua/patches.
set -euo pipefail

ARCHIVE=lua5.2_5.2.4.orig.tar.gz
SHA256=86fb7e23cbbddfcd92684e5f8017ff41c9112251d1656dbece415a97fad171c0
CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/zarnith/lua5.2"

held() { [ -f "$CACHE/$ARCHIVE" ] && echo "$SHA256  $CACHE/$ARCHIVE" | sha256sum -c --quiet >/dev/null 2>&1; }

if ! held; then
  scratch="$(mktemp -d)"
  trap 'rm -rf "$scratch"' EXIT
  mkdir -p "$scratch/parts" "$scratch/lists/partial" "$scratch/cache/archives/partial" "$scratch/get"
  # The same entries as the machine's, for sources: deb822 files and one-line lists.
  shopt -s nullglob
  n=0
  for f in /etc/apt/sources.list.d/*.sources; do
    n=$((n + 1))
    sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$scratch/parts/$n.sources"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    n=$((n + 1))
    sed -nE 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$f" >"$scratch/parts/$n.list"
  done
  apt=(apt-get -q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$scratch/parts"
       -o Dir::State::Lists="$scratch/lists" -o Dir::Cache="$scratch/cache")
  echo "lua_source: fetching Debian's source package lua5.2 (an index of about 10 MB, then 250 kB)" >&2
  # A mirror without sources (a third party's) fails its part of the index only.
  "${apt[@]}" update >"$scratch/log" 2>&1 || true
  if ! (cd "$scratch/get" && "${apt[@]}" source --download-only lua5.2) >>"$scratch/log" 2>&1 ||
      [ ! -f "$scratch/get/$ARCHIVE" ]; then
    cat "$scratch/log" >&2
    echo "lua_source: could not fetch $ARCHIVE from the machine's Debian sources" >&2
    exit 1
  fi
  if ! echo "$SHA256  $scratch/get/$ARCHIVE" | sha256sum -c --quiet >/dev/null 2>&1; then
    echo "lua_source: $ARCHIVE is not the Lua 5.2.4 release the build expects" >&2
    exit 1
  fi
  mkdir -p "$CACHE"
  mv "$scratch/get/$ARCHIVE" "$CACHE/$ARCHIVE.part"
  mv "$CACHE/$ARCHIVE.part" "$CACHE/$ARCHIVE"
fi
echo "$CACHE/$ARCHIVE"

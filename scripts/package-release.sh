#!/usr/bin/env bash
# Makes a release of the program: the install folder "Tavrin Video Downloader.app" (Contents/Info.json,
# Contents/bin/<program> and the swap helper, Contents/MANIFEST with every other file's SHA-256 digest,
# Contents/MANIFEST.sig, the Ed25519 signature of the manifest), its zip archive and the release
# document latest.json that the feed serves.
#
#   package-release.sh --program build/src/app/tavrin-video-downloader \
#       --swap build/src/updates/tavrin-update-swap --key release-key.pem --out dist \
#       [--version 1.0.3 --build 36] [--origin https://host[:port]] [--identifier Tavrin.VideoDownloader]
#       [--folder-only]
#   package-release.sh --sign FOLDER --key release-key.pem    # rewrites MANIFEST and MANIFEST.sig
#   package-release.sh --zip FOLDER --out DIR --version V --build B --origin https://host
#   package-release.sh --public-key release-key.pem           # the value of TAVRIN_RELEASE_PUBLIC_KEY
#   package-release.sh --new-key release-key.pem              # a new Ed25519 signing key (keep it secret)
#
# The version and build default to the CMake settings TAVRIN_VERSION and TAVRIN_BUILD_NUMBER of the
# build that --program comes from. Needs openssl, zip and sha256sum.
set -euo pipefail

bundle_name="Tavrin Video Downloader.app"
identifier="Tavrin.VideoDownloader"
program="" swap="" key="" out="" version="" build="" origin="" folder_only=0 mode=package target=""

die() { echo "package-release: $*" >&2; exit 1; }

while [ $# -gt 0 ]; do
  case "$1" in
    --program) program="$2"; shift 2 ;;
    --swap) swap="$2"; shift 2 ;;
    --key) key="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --version) version="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --origin) origin="${2%/}"; shift 2 ;;
    --identifier) identifier="$2"; shift 2 ;;
    --folder-only) folder_only=1; shift ;;
    --sign) mode=sign; target="$2"; shift 2 ;;
    --zip) mode=zip; target="$2"; shift 2 ;;
    --public-key) mode=public; key="$2"; shift 2 ;;
    --new-key) mode=newkey; key="$2"; shift 2 ;;
    *) die "unknown argument $1" ;;
  esac
done

json_string() {
  # A JSON string of $1 (backslash, quote and control characters escaped).
  printf '%s' "$1" | od -An -v -tx1 | tr -s ' \n' '  ' | {
    out='"'
    for byte in $(cat); do
      case "$byte" in
        22) out="$out\\\"" ;;
        5c) out="$out\\\\" ;;
        0*|1*) out="$out\\u00$byte" ;;
        *) out="$out$(printf "\\x$byte")" ;;
      esac
    done
    printf '%s"' "$out"
  }
}

sign_folder() {
  local app="$1"
  [ -f "$key" ] || die "no signing key at $key"
  rm -f "$app/Contents/MANIFEST" "$app/Contents/MANIFEST.sig"
  local list; list="$(mktemp)"
  (cd "$app" && find . -type f -printf '%P\0' | LC_ALL=C sort -z | xargs -0 -r sha256sum --) >"$list"
  mv "$list" "$app/Contents/MANIFEST"
  chmod 0644 "$app/Contents/MANIFEST"
  openssl pkeyutl -sign -inkey "$key" -rawin -in "$app/Contents/MANIFEST" -out "$app/Contents/MANIFEST.sig"
}

zip_folder() {
  local app="$1"
  [ -n "$out" ] && [ -n "$version" ] && [ -n "$build" ] && [ -n "$origin" ] || die "--zip needs --out, --version, --build and --origin"
  case "$origin" in https://*) ;; *) die "--origin must be https" ;; esac
  mkdir -p "$out"
  local name="Tavrin-Video-Downloader-$version-$build.zip"
  local parent; parent="$(cd "$(dirname "$app")" && pwd)"
  local outdir; outdir="$(cd "$out" && pwd)"
  rm -f "$outdir/$name"
  (cd "$parent" && zip -q -r -X "$outdir/$name" "$(basename "$app")")
  local bytes sha
  bytes=$(stat -c %s "$outdir/$name")
  sha=$(sha256sum "$outdir/$name" | cut -d' ' -f1)
  printf '{"version":%s,"build":%s,"downloadURL":%s,"bytes":%s,"sha256":"%s"}\n' \
    "$(json_string "$version")" "$build" "$(json_string "$origin/api/downloader/release/$name")" "$bytes" "$sha" \
    >"$outdir/latest.json"
  echo "$outdir/$name"
}

build_setting() {
  # Reads a CMake cache value of the build tree that holds $program.
  local dir; dir="$(cd "$(dirname "$program")" && pwd)"
  while [ "$dir" != "/" ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir="$(dirname "$dir")"; done
  [ -f "$dir/CMakeCache.txt" ] && sed -n "s/^$1:[A-Z]*=//p" "$dir/CMakeCache.txt" | head -n1
}

case "$mode" in
  newkey)
    [ -e "$key" ] && die "$key exists already"
    (umask 077 && openssl genpkey -algorithm ed25519 -out "$key")
    exit 0 ;;
  public)
    openssl pkey -in "$key" -pubout -outform DER | tail -c 32 | base64
    exit 0 ;;
  sign)
    sign_folder "$target"
    exit 0 ;;
  zip)
    zip_folder "$target"
    exit 0 ;;
esac

[ -x "$program" ] || die "--program must name the built program"
[ -x "$swap" ] || die "--swap must name the built tavrin-update-swap"
[ -n "$out" ] || die "--out is required"
[ -n "$version" ] || version="$(build_setting TAVRIN_VERSION)"
[ -n "$build" ] || build="$(build_setting TAVRIN_BUILD_NUMBER)"
[[ "$version" =~ ^[0-9]+(\.[0-9]+)*$ ]] || die "the version must be dotted numbers, got '$version'"
[[ "$build" =~ ^[0-9]+$ ]] || die "the build must be a whole number, got '$build'"

mkdir -p "$out"
app="$(cd "$out" && pwd)/$bundle_name"
rm -rf "$app"
mkdir -p "$app/Contents/bin"
executable="$(basename "$program")"
install -m 0755 "$program" "$app/Contents/bin/$executable"
install -m 0755 "$swap" "$app/Contents/bin/tavrin-update-swap"
printf '{\n  "CFBundleIdentifier": %s,\n  "CFBundleShortVersionString": %s,\n  "CFBundleVersion": %s,\n  "CFBundleExecutable": %s\n}\n' \
  "$(json_string "$identifier")" "$(json_string "$version")" "$(json_string "$build")" "$(json_string "$executable")" \
  >"$app/Contents/Info.json"
sign_folder "$app"
[ "$folder_only" -eq 1 ] && { echo "$app"; exit 0; }
[ -n "$origin" ] || die "--origin is required for the archive and latest.json (or use --folder-only)"
zip_folder "$app"

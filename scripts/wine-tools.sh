# Shell functions shared by the Wine wrappers and the test command (sourced,
# not run). A 32-bit (PE32) program runs under Wine's 32-bit loader, a 64-bit
# (PE32+) one under its 64-bit loader, each in a prefix of its own: a prefix
# made by one loader does not suit the other.

wine_libdir=/usr/lib/wine

# Prints 32 or 64 from the PE optional header's magic (0x10b or 0x20b) of a
# Windows program; fails for anything else.
pe_width() {
  local file=$1 b offset magic
  [ -f "$file" ] && [ -r "$file" ] || return 1
  # "MZ", then the offset of the "PE\0\0" signature at 0x3c.
  b=($(od -An -v -tu1 -N2 "$file")) || return 1
  [ "${b[0]:-}" = 77 ] && [ "${b[1]:-}" = 90 ] || return 1
  b=($(od -An -v -tu1 -j60 -N4 "$file")) || return 1
  [ ${#b[@]} -eq 4 ] || return 1
  offset=$(( b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24 ))
  # The signature, the 20-byte file header, then the optional header's magic.
  b=($(od -An -v -tu1 -j"$offset" -N26 "$file")) || return 1
  [ ${#b[@]} -eq 26 ] || return 1
  [ "${b[0]}" = 80 ] && [ "${b[1]}" = 69 ] && [ "${b[2]}" = 0 ] && [ "${b[3]}" = 0 ] || return 1
  magic=$(( b[24] | b[25] << 8 ))
  case $magic in
    267) echo 32 ;;  # 0x10b
    523) echo 64 ;;  # 0x20b
    *) return 1 ;;
  esac
}

# Wine's loader for programs of a width.
wine_loader() {
  case $1 in
    32) echo "$wine_libdir/wine" ;;
    64) echo "$wine_libdir/wine64" ;;
  esac
}

# The Wine server for prefixes of a width. The loaders start the server
# through Debian's wineserver script, which runs the 64-bit server where it is
# installed (it serves 32-bit programs too) and the 32-bit one otherwise.
wine_server() {
  if [ "$1" = 64 ] && [ -x "$wine_libdir/wineserver64" ]; then
    echo "$wine_libdir/wineserver64"
  elif [ -x "$wine_libdir/wineserver" ]; then
    echo "$wine_libdir/wineserver"
  else
    echo wineserver
  fi
}

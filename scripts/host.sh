# shellcheck shell=bash
# Sourced by the scripts that change this machine: they install only what is missing and say
# what they changed. With ZELVANO_HOST_CHANGES naming a file (scripts/test.sh sets it), each
# change is also added there, so that the whole run can list them at its end.

# Says a change made to the system.
host_changed() {
  echo "Changed on this system: $1"
  if [ -n "${ZELVANO_HOST_CHANGES:-}" ]; then echo "$1" >>"$ZELVANO_HOST_CHANGES"; fi
}

# Installs with apt-get those of the Debian packages given that are not installed (as root).
install_missing() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]}. Run this as root, or install them with apt-get." >&2
    return 1
  fi
  echo "Installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  host_changed "packages installed: ${missing[*]}"
}

# Lets dpkg install packages built for the processor architecture $1 (as root).
add_architecture() {
  dpkg --print-foreign-architectures | grep -qx "$1" && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "dpkg does not take $1 packages. Run this as root, or: dpkg --add-architecture $1" >&2
    return 1
  fi
  dpkg --add-architecture "$1"
  host_changed "dpkg architecture added: $1"
  DEBIAN_FRONTEND=noninteractive apt-get update -q
}

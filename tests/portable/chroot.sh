#!/usr/bin/env bash
# A bare desktop for the disc test: a chroot that holds only the host's base
# set of libraries and what they need (the list the portable medium's build
# wrote), glibc's own data (character set modules, the C.UTF-8 locale),
# /bin/sh and one font family, with the disc image's files read-only at a
# mount path with blanks and non-Latin letters.
#
# usage: chroot.sh setup <root> <image.iso> <base-closure.txt> <mount path> [library to remove [on-host]]
#        chroot.sh teardown <root>
# Needs root (mounts). The image is extracted with xorriso (no loop device or
# iso9660 driver is needed) and bound read-only at <root>/<mount path>; a
# library removed from its ZELVANO/lib is, with on-host, put among the
# chroot's own libraries (a host that has its own copy).
set -euo pipefail

arch=x86_64-linux-gnu

# The mounts made under the root, one a line, in the order they were made.
mounts_of() { echo "$1.mounts"; }

teardown() {
    local root=$1 list
    list=$(mounts_of "$root")
    if [ -f "$list" ]; then
        tac "$list" | while IFS= read -r m; do
            umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true
        done
        rm -f "$list"
    fi
    [ -d "$root" ] || return 0
    # Nothing is removed through a mount that is still there.
    if grep -qF " $root/" /proc/self/mounts; then
        echo "chroot.sh: mounts remain under $root; it is left as it is" >&2
        return 1
    fi
    rm -rf "$root"
}

setup() {
    local root=$1 iso=$2 closure=$3 mountpath=$4 remove=${5:-} onhost=${6:-}
    teardown "$root"
    mkdir -p "$root"/usr/bin "$root"/usr/lib/$arch "$root"/usr/lib64 "$root"/usr/lib/locale \
             "$root"/usr/share/fonts/truetype "$root"/etc "$root"/proc "$root"/dev "$root"/tmp \
             "$root"/home/user "$root"/extracted
    chmod 1777 "$root"/tmp
    mkdir -m 700 "$root"/tmp/runtime-user
    ln -s usr/bin "$root"/bin
    ln -s usr/lib "$root"/lib
    ln -s usr/lib64 "$root"/lib64

    # The shell.
    cp -L /bin/sh "$root"/usr/bin/sh
    # The base set's closure, under the names the loader asks for.
    while read -r lib; do
        [ -n "$lib" ] || continue
        cp -L "$lib" "$root/usr/lib/$arch/${lib##*/}"
    done < "$closure"
    ln -s ../lib/$arch/ld-linux-x86-64.so.2 "$root"/usr/lib64/ld-linux-x86-64.so.2
    # glibc's data: character set conversion modules and the C.UTF-8 locale.
    cp -a /usr/lib/$arch/gconv "$root"/usr/lib/$arch/
    cp -a /usr/lib/locale/C.utf8 "$root"/usr/lib/locale/
    # One font family and the font configuration.
    mkdir -p "$root"/usr/share/fonts/truetype/dejavu
    cp -a /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf \
          "$root"/usr/share/fonts/truetype/dejavu/
    cp -a /etc/fonts "$root"/etc/

    for node in null:1:3 zero:1:5 random:1:8 urandom:1:9; do
        IFS=: read -r name major minor <<< "$node"
        mknod -m 666 "$root/dev/$name" c "$major" "$minor"
    done
    mkdir -m 1777 "$root"/dev/shm
    mount -t proc proc "$root"/proc
    echo "$root/proc" >> "$(mounts_of "$root")"

    xorriso -osirrox on -indev "$iso" -extract / "$root"/extracted > /dev/null 2>&1
    if [ -n "$remove" ]; then
        if [ "$onhost" = on-host ]; then
            cp -L "/usr/lib/$arch/$remove" "$root/usr/lib/$arch/$remove"
        fi
        rm "$root/extracted/ZELVANO/lib/$remove"
    fi
    mkdir -p "$root$mountpath"
    mount --bind "$root"/extracted "$root$mountpath"
    echo "$root$mountpath" >> "$(mounts_of "$root")"
    mount -o remount,bind,ro "$root$mountpath"
}

case ${1:-} in
    setup) shift; setup "$@" ;;
    teardown) shift; teardown "$@" ;;
    *) echo "usage: $0 setup|teardown ..." >&2; exit 2 ;;
esac

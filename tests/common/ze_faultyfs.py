#!/usr/bin/python3
"""A read-only file system over a folder whose files can fail as a damaged
medium does, for tests that need a real read error.

    ze_faultyfs.py SOURCE MOUNTPOINT [--eio NAME:OFFSET]... [--lie NAME:EXTRA]...
                   [--gone NAME]... [--delay NAME:MS]...

--eio: every read of the file NAME (a path below SOURCE) that reaches byte
OFFSET or later fails with EIO, as a scratched sector does.
--lie: the file NAME claims EXTRA bytes more than it holds; reads end at its
real end, as a file that shrinks while it is read.
--gone: the file NAME is listed, but opening or reading it fails with
ENOTCONN, as on a drive that vanished after the listing (a network or USB
medium taken away).
--delay: every read of the file NAME takes MS milliseconds more, as a slow
drive does; NAME "*" slows every file. The file system answers one call at a
time, so a slow read holds every other access to the medium meanwhile.

Runs in the foreground until unmounted (fusermount -u MOUNTPOINT) or killed;
writes "mounted" to standard output once the file system answers.
Needs the Debian packages fuse3 and python3-fusepy.
"""
import errno
import os
import sys
import threading

try:
    from fusepy import FUSE, FuseOSError, Operations
except ImportError:  # the module's upstream name
    from fuse import FUSE, FuseOSError, Operations


class FaultyFs(Operations):
    def __init__(self, root, eio, lie, delay, gone=()):
        self.root = root
        self.eio = eio
        self.lie = lie
        self.delay = delay
        self.gone = set(gone)

    def _path(self, path):
        return os.path.join(self.root, path.lstrip('/'))

    def getattr(self, path, fh=None):
        st = os.lstat(self._path(path))
        attrs = {k: getattr(st, k) for k in ('st_mode', 'st_nlink', 'st_uid', 'st_gid', 'st_atime',
                                               'st_mtime', 'st_ctime', 'st_size')}
        attrs['st_size'] += self.lie.get(path.lstrip('/'), 0)
        return attrs

    def readdir(self, path, fh):
        return ['.', '..'] + os.listdir(self._path(path))

    def open(self, path, flags):
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise FuseOSError(errno.EROFS)
        if path.lstrip('/') in self.gone:
            raise FuseOSError(errno.ENOTCONN)
        return os.open(self._path(path), os.O_RDONLY)

    def read(self, path, size, offset, fh):
        name = path.lstrip('/')
        if name in self.gone:
            raise FuseOSError(errno.ENOTCONN)
        pause = self.delay.get(name, self.delay.get('*'))
        if pause:
            threading.Event().wait(pause / 1000.0)
        limit = self.eio.get(path.lstrip('/'))
        if limit is not None and offset + size > limit:
            raise FuseOSError(errno.EIO)
        return os.pread(fh, size, offset)

    def release(self, path, fh):
        os.close(fh)


def parse(values):
    out = {}
    for value in values:
        name, _, number = value.rpartition(':')
        out[name] = int(number)
    return out


def main():
    args = sys.argv[1:]
    if len(args) < 2:
        sys.exit(__doc__)
    source, mountpoint = os.path.abspath(args[0]), args[1]
    eio, lie, delay, gone = [], [], [], []
    rest = args[2:]
    while rest:
        option = rest.pop(0)
        if option == '--eio' and rest:
            eio.append(rest.pop(0))
        elif option == '--lie' and rest:
            lie.append(rest.pop(0))
        elif option == '--gone' and rest:
            gone.append(rest.pop(0))
        elif option == '--delay' and rest:
            delay.append(rest.pop(0))
        else:
            sys.exit(__doc__)

    def announce():
        # The mount answers once the kernel has it: tell the test.
        while not os.path.ismount(mountpoint):
            threading.Event().wait(0.05)
        print('mounted', flush=True)

    threading.Thread(target=announce, daemon=True).start()
    FUSE(FaultyFs(source, parse(eio), parse(lie), parse(delay), gone), mountpoint, foreground=True, ro=True,
         nothreads=True)


if __name__ == '__main__':
    main()

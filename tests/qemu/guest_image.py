"""The guest's initramfs, made of two concatenated cpio archives.

The base (busybox, the kernel modules the topology needs, the folders) is
built once per kernel and kept in the cache. The payload (/init, the
programs under test with every shared library they load) is built for each
run, because the programs change with every build.
"""

import contextlib
import fcntl
import gzip
import hashlib
import pathlib
import shutil
import subprocess

from guest_tools import TestFailure, run
import guest_kernel

HERE = pathlib.Path(__file__).resolve().parent

# Loaded in this order: the disk for the results, then the controllers
# (EHCI before its UHCI companions), then drivers for the devices.
GUEST_MODULES = ["virtio_pci", "virtio_blk", "xhci_pci", "ehci_pci", "uhci_hcd",
                 "usbhid", "hid_generic", "usb_storage", "uas", "sd_mod", "snd_usb_audio"]

BUSYBOX = pathlib.Path("/bin/busybox")
GCONV = pathlib.Path("/usr/lib/x86_64-linux-gnu/gconv")

# Loaded at run time rather than linked, so ldd does not name them: the
# UTF-16 converter of iconv, the C.UTF-8 locale, and the terminal
# description the terminal UI runs under.
RUNTIME_DATA = [GCONV / "gconv-modules", GCONV / "gconv-modules.cache",
                GCONV / "gconv-modules.d", GCONV / "UTF-16.so", GCONV / "UTF-32.so",
                GCONV / "UNICODE.so", pathlib.Path("/usr/lib/locale/C.utf8"),
                pathlib.Path("/lib/terminfo/t/tmux-256color"), pathlib.Path("/lib/terminfo/t/tmux")]

# Opened with dlopen when a language is first named, so ldd does not name
# it either: ICU's common library (libicuuc.so.N), with what it loads.
RUNTIME_LIBRARIES = sorted(path for path in pathlib.Path("/lib/x86_64-linux-gnu").glob("libicuuc.so.*")
                           if path.name.count(".") == 2)

ACCOUNTS = {
    "etc/passwd": "root:x:0:0:root:/root:/bin/sh\ntester:x:1000:1000:tester:/home/tester:/bin/sh\n",
    "etc/group": "root:x:0:\ntester:x:1000:\n",
}


def packCpio(staging: pathlib.Path, target: pathlib.Path, compress: bool):
    names = sorted(str(path.relative_to(staging)) for path in staging.rglob("*"))
    listing = ("\n".join(["."] + names) + "\n").encode()
    archive = run(["cpio", "--quiet", "-o", "-H", "newc", "-R", "0:0"], cwd=staging,
                  what="cpio", inputBytes=listing)
    target.write_bytes(gzip.compress(archive, compresslevel=1) if compress else archive)


def copyInto(staging: pathlib.Path, source: pathlib.Path, guestPath: str = None):
    """Copies a host file or folder to the same place (or guestPath) in the guest."""
    destination = staging / (guestPath or str(source)).lstrip("/")
    destination.parent.mkdir(parents=True, exist_ok=True)
    if source.is_dir():
        shutil.copytree(source, destination, dirs_exist_ok=True)
    else:
        shutil.copy2(source, destination)


def moduleClosure(kernel, names):
    """Module files (relative to the modules folder) for names, dependencies first."""
    dependencies = {}
    for line in (kernel.modules / "modules.dep").read_text().splitlines():
        module, _, needs = line.partition(":")
        dependencies[module] = needs.split()
    byName = {pathlib.Path(module).name[:-3].replace("-", "_"): module for module in dependencies}
    ordered = []

    def visit(module):
        if module in ordered:
            return
        for need in reversed(dependencies[module]):
            visit(need)
        ordered.append(module)

    for name in names:
        if name not in byName:
            raise TestFailure(f"kernel {kernel.release} has no module {name}")
        visit(byName[name])
    return ordered, dependencies


def baseKey(kernel) -> str:
    digest = hashlib.sha256()
    for part in [kernel.release, BUSYBOX.stat().st_size, BUSYBOX.stat().st_mtime, GUEST_MODULES]:
        digest.update(repr(part).encode())
    return digest.hexdigest()[:16]


@contextlib.contextmanager
def cacheLock(cacheDir: pathlib.Path):
    """Two build trees may boot guests at once; one fills the cache."""
    cacheDir.mkdir(parents=True, exist_ok=True)
    with (cacheDir / "lock").open("w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        yield


def kernelAndBase(cacheDir: pathlib.Path):
    """The cached kernel, with the base image built for it."""
    with cacheLock(cacheDir):
        kernel = guest_kernel.prepareKernel(cacheDir)
        buildBase(kernel, cacheDir)
    return kernel


def buildBase(kernel, cacheDir: pathlib.Path) -> pathlib.Path:
    target = cacheDir / f"base-{baseKey(kernel)}.cpio.gz"
    if target.exists():
        return target
    staging = cacheDir / "base-staging"
    shutil.rmtree(staging, ignore_errors=True)
    for folder in ["bin", "dev", "proc", "sys", "tmp", "out", "etc", "root", "home/tester"]:
        (staging / folder).mkdir(parents=True)
    shutil.copy2(BUSYBOX, staging / "bin" / "busybox")
    applets = subprocess.run([str(BUSYBOX), "--list"], capture_output=True, text=True).stdout.split()
    for applet in applets:
        if applet != "busybox":
            (staging / "bin" / applet).symlink_to("busybox")
    modules, dependencies = moduleClosure(kernel, GUEST_MODULES)
    guestModules = staging / "lib" / "modules" / kernel.release
    for module in modules:
        copyInto(staging, kernel.modules / module, str(guestModules.relative_to(staging) / module))
    (guestModules / "modules.dep").write_text(
        "".join(f"{module}: {' '.join(dependencies[module])}\n" for module in modules))
    (staging / "etc" / "guest-modules").write_text("\n".join(GUEST_MODULES) + "\n")
    partial = target.with_suffix(".partial")
    packCpio(staging, partial, compress=True)
    partial.rename(target)
    shutil.rmtree(staging)
    return target


def sharedLibraries(program: pathlib.Path):
    """Every library ldd says the program loads, the dynamic loader included."""
    answer = subprocess.run(["ldd", str(program)], capture_output=True, text=True)
    if answer.returncode != 0:
        return []   # statically linked
    libraries = []
    for line in answer.stdout.splitlines():
        words = line.split()
        if "=>" in words and len(words) > words.index("=>") + 1 and words[words.index("=>") + 1].startswith("/"):
            libraries.append(words[words.index("=>") + 1])
        elif words and words[0].startswith("/"):
            libraries.append(words[0])
    return libraries


def buildPayload(programs: dict, workDir: pathlib.Path, init: pathlib.Path = None,
                 files: dict = None) -> pathlib.Path:
    """programs: guest name -> host path. Everything lands in /opt/vorlank/bin.
    init: the guest's /init (the live test's own by default); files: guest
    path -> host file or folder, copied as they are."""
    staging = workDir / "payload-staging"
    shutil.rmtree(staging, ignore_errors=True)
    staging.mkdir(parents=True)
    copyInto(staging, init or HERE / "guest" / "init", "/init")
    (staging / "init").chmod(0o755)
    copyInto(staging, HERE / "guest" / "boot-steps", "/etc/boot-steps")
    copyInto(staging, HERE / "guest" / "terminal-run", "/etc/terminal-run")
    for guestPath, source in (files or {}).items():
        copyInto(staging, source, guestPath)
    for path, text in ACCOUNTS.items():
        (staging / path).parent.mkdir(parents=True, exist_ok=True)
        (staging / path).write_text(text)
    libraries = set()
    for name, program in programs.items():
        if not program.exists():
            raise TestFailure(f"{program} is missing: build it first")
        copyInto(staging, program, f"/opt/vorlank/bin/{name}")
        libraries.update(sharedLibraries(program))
    for library in RUNTIME_LIBRARIES:
        libraries.add(str(library))
        libraries.update(sharedLibraries(library))
    for library in sorted(libraries):
        # The real file under the name the program asks for.
        copyInto(staging, pathlib.Path(library).resolve(), library)
    for data in RUNTIME_DATA:
        if data.exists():
            copyInto(staging, data)
    target = workDir / "payload.cpio.gz"
    packCpio(staging, target, compress=True)
    shutil.rmtree(staging)
    return target


def buildInitramfs(kernel, programs: dict, cacheDir: pathlib.Path, workDir: pathlib.Path,
                   init: pathlib.Path = None, files: dict = None) -> pathlib.Path:
    base = buildBase(kernel, cacheDir)
    payload = buildPayload(programs, workDir, init, files)
    initramfs = workDir / "initramfs.img"
    with initramfs.open("wb") as whole:
        for part in (base, payload):
            whole.write(part.read_bytes())
    return initramfs

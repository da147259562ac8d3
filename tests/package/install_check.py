#!/usr/bin/python3
"""Makes the two Debian packages of a build with CPack and really installs
them, as a user would: `apt-get install -y ./quorrin-cli_*.deb
./quorrin_*.deb`. Then the installed programs run (quorrin-check --version,
quorrin-archive --help and a small archive run on a local cluster), and
quorrin-cli is shown to pull in no Qt library: its Depends and Recommends,
the libraries its installed binaries load (ldd), and the packages apt would
install for it alone on a system that has none (a simulation against an
empty package database, so that the whole closure shows even where Qt is
installed, as on the machine that builds). Last, both packages and every
package their install brought are purged, and the packages installed are
those the test began with.

Usage: install_check.py CPACK_CONFIG SAMPLES_DIR

Runs only as root (as CI does), and where neither package nor any of their
programs is installed already; exit status 77 (skipped) otherwise, 0 when
all is well, 1 when not.
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

from package_check import Checks

SKIPPED = 77
PACKAGES = ("quorrin-cli", "quorrin")
PROGRAMS = ("quorrin", "quorrin-list", "quorrin-check", "quorrin-archive")
APT = ["apt-get", "-o", "DPkg::Lock::Timeout=600", "-o", "APT::Color=0"]
ENVIRONMENT = dict(os.environ, DEBIAN_FRONTEND="noninteractive", LC_ALL="C.UTF-8",
                   PATH="/usr/sbin:/usr/bin:/sbin:/bin")  # the installed programs, never a build's
QT = re.compile(r"qt", re.IGNORECASE)


def run(command, **options):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=900, check=False,
                          env=ENVIRONMENT, **options)


def text(result):
    return result.stdout.decode(errors="replace") + result.stderr.decode(errors="replace")


def installed_packages():
    result = run(["dpkg-query", "-W", "-f", "${Package}\t${db:Status-Abbrev}\n"])
    return {line.split("\t")[0] for line in result.stdout.decode().splitlines() if "\tii" in line}


def simulated_installs(arguments, status=None):
    """The packages apt-get would install for arguments (names, .deb paths)."""
    options = ["-o", f"Dir::State::status={status}"] if status else []
    result = run([*APT, "install", "--simulate", *options, *arguments])
    return result, {line.split()[1] for line in result.stdout.decode().splitlines() if line.startswith("Inst ")}


def check_installed(checks, packages, samples, scratch):
    version = run(["dpkg-deb", "--field", packages["quorrin-cli"], "Version"]).stdout.decode().strip()
    result = run(["quorrin-check", "--version"])
    checks.expect(result.returncode == 0 and result.stdout.decode().strip() == f"quorrin-check {version}",
                  f"quorrin-check --version: {text(result)}")
    result = run(["quorrin-archive", "--help"])
    checks.expect(result.returncode == 0 and "--scheduler" in result.stdout.decode(),
                  f"quorrin-archive --help: {text(result)}")
    output = os.path.join(scratch, "archive")
    result = run(["quorrin-archive", "--workers", "1", "-o", output, samples])
    checks.expect(result.returncode == 0 and glob.glob(os.path.join(output, "batch-*.jsonl")),
                  f"quorrin-archive on {samples}: status {result.returncode}, {text(result)}")
    for path in run(["dpkg", "-L", "quorrin-cli"]).stdout.decode().splitlines():
        if not os.path.isfile(path) or os.path.islink(path):
            continue
        with open(path, "rb") as stream:
            if stream.read(4) != b"\x7fELF":
                continue
        libraries = run(["ldd", path]).stdout.decode()
        checks.expect("libc.so" in libraries and not QT.search(libraries), f"{path} loads {libraries!r}")


def check_closure(checks, packages, scratch):
    """quorrin-cli alone, with what it recommends, on a system with nothing installed."""
    for field in ("Depends", "Recommends"):
        value = run(["dpkg-deb", "--field", packages["quorrin-cli"], field]).stdout.decode()
        checks.expect(not QT.search(value), f"quorrin-cli's {field}: {value!r}")
    empty = os.path.join(scratch, "status")
    open(empty, "w").close()
    result, closure = simulated_installs([packages["quorrin-cli"]], empty)
    checks.expect(result.returncode == 0 and {"quorrin-cli", "libc6", "python3-distributed"} <= closure,
                  f"apt-get install --simulate quorrin-cli on an empty system: {text(result)}")
    checks.expect(not [name for name in closure if QT.search(name)],
                  f"quorrin-cli pulls in {sorted(name for name in closure if QT.search(name))}")
    # The same for both packages: the window's Qt does show, so the closure is real.
    _, both = simulated_installs(list(packages.values()), empty)
    checks.expect(any(name.startswith("libqt6widgets") for name in both), f"quorrin's closure: {sorted(both)}")


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    cpack_config, samples = argv[1:]
    if os.geteuid() != 0:
        print("skipped: installing the packages needs root (CI runs the tests as root)")
        return SKIPPED
    for tool in ("cpack", "dpkg-deb", "dpkg-query", "apt-get", "ldd"):
        if shutil.which(tool, path=ENVIRONMENT["PATH"]) is None and shutil.which(tool) is None:
            print(f"skipped: {tool} is missing")
            return SKIPPED
    before = installed_packages()
    present = [name for name in PACKAGES if name in before]
    present += [path for path in (f"/usr/bin/{program}" for program in PROGRAMS) if os.path.lexists(path)]
    if present:
        print(f"skipped: {', '.join(present)} already installed; the test would replace it")
        return SKIPPED

    checks = Checks()
    with tempfile.TemporaryDirectory(prefix="quorrin-install-") as scratch:
        os.chmod(scratch, 0o755)  # apt fetches local packages as the user _apt
        made = run(["cpack", "--config", cpack_config, "-B", scratch])
        found = {name: glob.glob(os.path.join(scratch, f"{name}_*.deb")) for name in PACKAGES}
        if not checks.expect(made.returncode == 0 and all(len(paths) == 1 for paths in found.values()),
                             f"cpack: {text(made)}"):
            return 1
        packages = {name: paths[0] for name, paths in found.items()}
        check_closure(checks, packages, scratch)

        # What the install brings: the two packages and what they need that is missing.
        _, brought = simulated_installs(list(packages.values()))
        installed = run([*APT, "install", "-y", *packages.values()])
        try:
            if checks.expect(installed.returncode == 0, f"apt-get install: {text(installed)}"):
                check_installed(checks, packages, os.path.abspath(samples), scratch)
        finally:
            removed = run([*APT, "purge", "-y", *sorted(brought | set(PACKAGES))])
            checks.expect(removed.returncode == 0, f"apt-get purge: {text(removed)}")
        after = installed_packages()
        checks.expect(before <= after and not (after & (brought | set(PACKAGES))),
                      f"after the purge, missing {sorted(before - after)}, "
                      f"left {sorted(after & (brought | set(PACKAGES)))}")
        checks.expect(not [path for path in (f"/usr/bin/{program}" for program in PROGRAMS)
                           if os.path.lexists(path)], "programs left in /usr/bin")
    print(f"installed {len(brought)} packages ({', '.join(sorted(brought))}) and purged them")
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Makes the Debian package of a build with CPack and checks it without
installing it: the files it holds, its quorrin-list unpacked into a temporary
root and run there on a sample file (the same listing as the build's own),
lintian (no error), desktop-file-validate, appstreamcli validate where present,
and man rendering both manual pages without a warning.

Usage: package_check.py CPACK_CONFIG BUILD_QUORRIN_LIST SAMPLE_FILE

Exit status: 0 when all is well, 1 when not, 77 (skipped) when a tool that
makes or unpacks the package is missing.
"""

import glob
import os
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77
EXPECTED_FILES = [
    "usr/bin/quorrin",
    "usr/bin/quorrin-list",
    "usr/bin/quorrin-check",
    "usr/share/applications/quorrin.desktop",
    "usr/share/icons/hicolor/scalable/apps/quorrin.svg",
    "usr/share/icons/hicolor/48x48/apps/quorrin.png",
    "usr/share/icons/hicolor/256x256/apps/quorrin.png",
    "usr/share/metainfo/org.quorrin.quorrin.metainfo.xml",
    "usr/share/man/man1/quorrin-list.1.gz",
    "usr/share/man/man1/quorrin-check.1.gz",
    "usr/share/man/man1/quorrin.1.gz",
    "usr/share/doc/quorrin/copyright",
    "usr/share/doc/quorrin/changelog.gz",
]
MIME_TYPES = {"image/tiff", "image/x-adobe-dng"}


def run(command, **options):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300, **options)


class Checks:
    def __init__(self):
        self.failures = []

    def expect(self, condition, message):
        if not condition:
            self.failures.append(message)
            print(f"FAILED: {message}")
        return condition


def check_desktop_entry(checks, root):
    entry = os.path.join(root, "usr/share/applications/quorrin.desktop")
    result = run(["desktop-file-validate", entry])
    checks.expect(result.returncode == 0 and not result.stdout.strip(),
                  f"desktop-file-validate: {result.stdout.decode()}{result.stderr.decode()}")
    fields = dict(line.split("=", 1) for line in open(entry, encoding="utf-8") if "=" in line)
    checks.expect(set(fields.get("MimeType", "").strip().strip(";").split(";")) == MIME_TYPES,
                  f"the desktop entry's types: {fields.get('MimeType')}")
    checks.expect(fields.get("Icon", "").strip() == "quorrin", f"the desktop entry's icon: {fields.get('Icon')}")
    # Registered for the types, never made their default viewer.
    defaults = [path for path in glob.glob(os.path.join(root, "**"), recursive=True)
                if os.path.basename(path).endswith("mimeapps.list")]
    checks.expect(not defaults, f"the package sets default applications: {defaults}")


def check_manual_pages(checks, root):
    environment = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
    for page, must_mention in (("quorrin-list.1.gz", ["--format", "EXIT STATUS", "EXAMPLES",
                                                      "The number of bad tags has exceeded 100."]),
                               ("quorrin-check.1.gz", ["--fail-on", "EXIT STATUS", "EXAMPLES", "entry-order",
                                                       "file-unreadable"]),
                               ("quorrin.1.gz", ["Save As", "SEE ALSO"])):
        path = os.path.join(root, "usr/share/man/man1", page)
        result = run(["man", "--warnings", "-l", path], env=environment)
        text = result.stdout.decode("utf-8", "replace")
        checks.expect(result.returncode == 0 and not result.stderr.strip(),
                      f"man -l {page}: {result.stderr.decode('utf-8', 'replace')}")
        for phrase in must_mention:
            checks.expect(phrase in text, f"man -l {page} does not show {phrase!r}")


def main(argv):
    if len(argv) != 4:
        print(__doc__)
        return 2
    cpack_config, build_lister, sample = argv[1:]
    for tool in ("cpack", "dpkg-deb", "dpkg-shlibdeps", "lintian", "desktop-file-validate", "man"):
        if shutil.which(tool) is None:
            print(f"skipped: {tool} is missing (scripts/install-deps installs it)")
            return SKIPPED
    checks = Checks()
    with tempfile.TemporaryDirectory(prefix="quorrin-package-") as scratch:
        made = run(["cpack", "--config", cpack_config, "-B", scratch])
        packages = glob.glob(os.path.join(scratch, "quorrin_*.deb"))
        if not checks.expect(made.returncode == 0 and len(packages) == 1,
                             f"cpack: {made.stdout.decode()}{made.stderr.decode()}"):
            return 1
        package = packages[0]
        print(f"made {os.path.basename(package)}")

        contents = run(["dpkg-deb", "--contents", package]).stdout.decode()
        held = {line.split()[-1].lstrip("./") for line in contents.splitlines() if line.strip()}
        for path in EXPECTED_FILES:
            checks.expect(path in held, f"the package lacks {path}")
        depends = run(["dpkg-deb", "--field", package, "Depends"]).stdout.decode()
        checks.expect("libqt6widgets6" in depends and "libc6" in depends,
                      f"dependencies not computed from the binaries: {depends!r}")

        root = os.path.join(scratch, "root")
        checks.expect(run(["dpkg-deb", "--extract", package, root]).returncode == 0, "dpkg-deb --extract")
        lister = os.path.join(root, "usr/bin/quorrin-list")
        unpacked = run([lister, sample])
        expected = run([build_lister, sample])
        checks.expect(unpacked.returncode == 0 and unpacked.stdout == expected.stdout and unpacked.stdout,
                      f"the unpacked quorrin-list lists {sample} otherwise: status {unpacked.returncode}, "
                      f"{unpacked.stderr.decode()}")

        checker = os.path.join(root, "usr/bin/quorrin-check")
        checked = run([checker, sample])
        checks.expect(checked.returncode == 0 and b" 0 errors" in checked.stdout,
                      f"the unpacked quorrin-check checks {sample} otherwise: status {checked.returncode}, "
                      f"{checked.stdout.decode()}{checked.stderr.decode()}")

        check_desktop_entry(checks, root)
        if shutil.which("appstreamcli"):
            metainfo = os.path.join(root, "usr/share/metainfo/org.quorrin.quorrin.metainfo.xml")
            result = run(["appstreamcli", "validate", "--no-net", metainfo])
            checks.expect(result.returncode == 0, f"appstreamcli validate: {result.stdout.decode()}")
        check_manual_pages(checks, root)

        report = run(["lintian", "--tag-display-limit", "0", package])
        tags = [line for line in report.stdout.decode().splitlines() if line[:2] in ("E:", "W:")]
        print("\n".join(tags) if tags else "lintian: no error, no warning")
        checks.expect(not [tag for tag in tags if tag.startswith("E:")], "lintian reports errors")
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

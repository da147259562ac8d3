#!/usr/bin/env python3
"""Makes the two Debian packages of a build with CPack, quorrin-cli (the
command-line programs) and quorrin (the desktop program), and checks them
without installing them: the files each holds, that quorrin-cli needs no Qt
library (its Depends and the libraries its programs load), that quorrin
depends on quorrin-cli, that apt would install both from the files
(apt-get --simulate), its quorrin-list unpacked into a temporary root and run
there on a sample file (the same listing as the build's own), lintian (no
error, no warning), desktop-file-validate, appstreamcli validate where
present, and man rendering the manual pages without a warning.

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
EXPECTED_FILES = {
    "quorrin-cli": [
        "usr/bin/quorrin-list",
        "usr/bin/quorrin-check",
        "usr/bin/quorrin-archive",
        "usr/share/man/man1/quorrin-list.1.gz",
        "usr/share/man/man1/quorrin-check.1.gz",
        "usr/share/man/man1/quorrin-archive.1.gz",
        "usr/share/quorrin/schema/quorrin.schema.json",
        "usr/share/quorrin/schema/quorrin-map.schema.json",
        "usr/share/quorrin/schema/quorrin-check.schema.json",
        "usr/share/quorrin/schema/quorrin-diff.schema.json",
        "usr/share/bash-completion/completions/quorrin-list",
        "usr/share/bash-completion/completions/quorrin-check",
        "usr/share/bash-completion/completions/quorrin-archive",
        "usr/share/zsh/vendor-completions/_quorrin-list",
        "usr/share/zsh/vendor-completions/_quorrin-check",
        "usr/share/zsh/vendor-completions/_quorrin-archive",
        "usr/share/fish/vendor_completions.d/quorrin-list.fish",
        "usr/share/fish/vendor_completions.d/quorrin-check.fish",
        "usr/share/fish/vendor_completions.d/quorrin-archive.fish",
        "usr/share/doc/quorrin-cli/copyright",
        "usr/share/doc/quorrin-cli/changelog.gz",
    ],
    "quorrin": [
        "usr/bin/quorrin",
        "usr/share/applications/quorrin.desktop",
        "usr/share/icons/hicolor/scalable/apps/quorrin.svg",
        "usr/share/icons/hicolor/48x48/apps/quorrin.png",
        "usr/share/icons/hicolor/256x256/apps/quorrin.png",
        "usr/share/metainfo/org.quorrin.quorrin.metainfo.xml",
        "usr/share/man/man1/quorrin.1.gz",
        "usr/share/bash-completion/completions/quorrin",
        "usr/share/zsh/vendor-completions/_quorrin",
        "usr/share/fish/vendor_completions.d/quorrin.fish",
        "usr/share/doc/quorrin/copyright",
        "usr/share/doc/quorrin/changelog.gz",
    ],
}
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
                                                      "The number of bad tags has exceeded 100.",
                                                      "\n       --map  Prints"]),
                               ("quorrin-check.1.gz", ["--fail-on", "EXIT STATUS", "EXAMPLES", "entry-order",
                                                       "file-unreadable", "--list-files"]),
                               ("quorrin-archive.1.gz", ["--scheduler", "EXIT STATUS", "EXAMPLES", "plan.json"]),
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
        packages = {name: glob.glob(os.path.join(scratch, f"{name}_*.deb")) for name in EXPECTED_FILES}
        if not checks.expect(made.returncode == 0 and all(len(found) == 1 for found in packages.values())
                             and len(glob.glob(os.path.join(scratch, "*.deb"))) == len(EXPECTED_FILES),
                             f"cpack: {sorted(os.listdir(scratch))} {made.stdout.decode()}{made.stderr.decode()}"):
            return 1
        packages = {name: found[0] for name, found in packages.items()}
        print(f"made {', '.join(os.path.basename(package) for package in packages.values())}")

        root = os.path.join(scratch, "root")
        for name, package in packages.items():
            contents = run(["dpkg-deb", "--contents", package]).stdout.decode()
            held = {line.split()[-1].lstrip("./") for line in contents.splitlines() if line.strip()}
            for path in EXPECTED_FILES[name]:
                checks.expect(path in held, f"{name} lacks {path}")
            others = [path for other, paths in EXPECTED_FILES.items() if other != name for path in paths]
            checks.expect(not held & set(others), f"{name} holds the other package's {sorted(held & set(others))}")
            checks.expect(run(["dpkg-deb", "--extract", package, root]).returncode == 0, f"dpkg-deb --extract {name}")

        cli_depends = run(["dpkg-deb", "--field", packages["quorrin-cli"], "Depends"]).stdout.decode()
        checks.expect("libc6" in cli_depends and "qt" not in cli_depends.lower(),
                      f"quorrin-cli's dependencies: {cli_depends!r}")
        for program in ("quorrin-list", "quorrin-check"):
            libraries = run(["ldd", os.path.join(root, "usr/bin", program)]).stdout.decode()
            checks.expect("libc.so" in libraries and "qt" not in libraries.lower(),
                          f"{program} loads {libraries!r}")
        depends = run(["dpkg-deb", "--field", packages["quorrin"], "Depends"]).stdout.decode()
        checks.expect("libqt6widgets6" in depends and "libc6" in depends, f"quorrin's dependencies: {depends!r}")
        version = run(["dpkg-deb", "--field", packages["quorrin-cli"], "Version"]).stdout.decode().strip()
        checks.expect(f"quorrin-cli (= {version})" in depends, f"quorrin does not depend on quorrin-cli: {depends!r}")
        if shutil.which("apt-get"):
            simulated = run(["apt-get", "install", "--simulate", "--no-install-recommends",
                             *packages.values()])
            text = simulated.stdout.decode()
            checks.expect(simulated.returncode == 0 and "Inst quorrin-cli " in text and "Inst quorrin " in text,
                          f"apt-get install --simulate: {text}{simulated.stderr.decode()}")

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

        report = run(["lintian", "--tag-display-limit", "0", *packages.values()])
        tags = [line for line in report.stdout.decode().splitlines() if line[:2] in ("E:", "W:")]
        print("\n".join(tags) if tags else "lintian: no error, no warning")
        checks.expect(not tags, "lintian reports errors or warnings")
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

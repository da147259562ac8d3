#!/usr/bin/env python3
"""Checks `quorrin-check --format sarif` against the SARIF 2.1.0 JSON Schema
and against what code-scanning tools need of it: every code a rule in
tool.driver.rules, every result pointing at its rule by ruleIndex, every
artifactLocation.uri a URI that leads back to the file (relative ones through
the base SRCROOT), and an invocation that says how the run ended, also when
SIGINT or SIGTERM interrupts it. The schema must reject a spoilt log.

Usage: sarif_check.py QUORRIN_CHECK SCHEMA (the schema's JSON, or it gzipped)

Exit status: 0 when every log is valid, 1 when not, 77 (skipped) when the
jsonschema module is missing.
"""

import gzip
import json
import os
import signal
import struct
import subprocess
import sys
import tempfile
import time
import urllib.parse

SKIPPED = 77

try:
    import jsonschema
except ImportError:
    print("sarif_check: python3-jsonschema is not installed")
    sys.exit(SKIPPED)

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def tiff(swap_first_entries=False):
    """A small classic TIFF, 2 x 2 gray, one strip; with its first two
    entries swapped, one entry-order error."""
    entries = [(256, 3, 1, 2), (257, 3, 1, 2), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 1),
               (273, 4, 1, 8), (277, 3, 1, 1), (278, 3, 1, 2), (279, 4, 1, 4)]
    if swap_first_entries:
        entries[0], entries[1] = entries[1], entries[0]
    out = bytearray(b"II" + struct.pack("<HI", 42, 12) + b"\0\0\0\0")
    out += struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        out += struct.pack("<HHI", tag, kind, count) + (struct.pack("<HH", value, 0) if kind == 3
                                                        else struct.pack("<I", value))
    out += struct.pack("<I", 0)
    return bytes(out)


def run(checker, arguments, cwd):
    done = subprocess.run([checker, "--format", "sarif"] + arguments, cwd=cwd, capture_output=True, timeout=120)
    return done.returncode, done.stdout


def validate(schema, log_bytes, what, folder):
    try:
        log = json.loads(log_bytes)
    except ValueError as error:
        failures.append(f"{what}: not JSON: {error}")
        return None
    errors = sorted(jsonschema.Draft4Validator(schema).iter_errors(log), key=lambda e: list(e.path))
    for error in errors[:5]:
        failures.append(f"{what}: {'/'.join(map(str, error.path))}: {error.message}")
    run = log["runs"][0]
    rules = run["tool"]["driver"]["rules"]
    ids = [rule["id"] for rule in rules]
    check(len(ids) == len(set(ids)), f"{what}: rules repeat")
    for code in ("file-unreadable", "entry-order", "ifd-loop", "ifd-shared", "ifd-garbage", "orphan-directory"):
        check(code in ids, f"{what}: no rule {code}")
    for rule in rules:
        for key in ("name", "shortDescription", "fullDescription", "help", "defaultConfiguration"):
            check(key in rule, f"{what}: rule {rule['id']} has no {key}")
    base = run.get("originalUriBaseIds", {}).get("SRCROOT", {}).get("uri", "")
    check(base == "file://" + urllib.parse.quote(folder) + "/", f"{what}: SRCROOT is {base}")
    for result in run["results"]:
        check(ids[result["ruleIndex"]] == result["ruleId"], f"{what}: ruleIndex of {result['ruleId']}")
        location = result["locations"][0]["physicalLocation"]["artifactLocation"]
        uri = location["uri"]
        check(all(c not in uri for c in " #?\\") and uri.isascii(), f"{what}: {uri} is not encoded")
        whole = urllib.parse.urljoin(base, uri) if location.get("uriBaseId") == "SRCROOT" else uri
        parts = urllib.parse.urlsplit(whole)
        path = urllib.parse.unquote(parts.path)
        check(parts.scheme == "file" and parts.fragment == "" and parts.query == "", f"{what}: {whole}")
        check(os.path.exists(path) or path.endswith("missing.tif"), f"{what}: {whole} leads to no file")
    return run


def main():
    checker, schema_path = os.path.abspath(sys.argv[1]), sys.argv[2]
    with (gzip.open if schema_path.endswith(".gz") else open)(schema_path, "rt", encoding="utf-8") as f:
        schema = json.load(f)
    with tempfile.TemporaryDirectory() as folder:
        folder = os.path.realpath(folder)
        names = {"sp é #1.tif": tiff(), "faulty?.tif": tiff(True), "100%.tif": tiff()}
        for name, data in names.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        absolute = os.path.join(folder, "faulty?.tif")
        status, out = run(checker, ["sp é #1.tif", "faulty?.tif", absolute, "missing.tif", "."], folder)
        check(status == 1, f"exit status {status}")
        log = validate(schema, out, "a run", folder)
        if log:
            uris = [r["locations"][0]["physicalLocation"]["artifactLocation"] for r in log["results"]]
            check({"uri": "faulty%3F.tif", "uriBaseId": "SRCROOT"} in uris, f"relative uri in {uris}")
            check({"uri": "file://" + urllib.parse.quote(absolute)} in uris, f"absolute uri in {uris}")
            check({"uri": "missing.tif", "uriBaseId": "SRCROOT"} in uris, f"missing file in {uris}")
            invocation = log["invocations"][0]
            check(invocation["executionSuccessful"] is True and invocation["exitCode"] == 1,
                  f"invocation {invocation}")
            check("exitSignalName" not in invocation, "a run to its end names a signal")
            # The sound file's name, encoded, is the URI the findings of a
            # file of that name would carry; the listing of no finding has
            # none, so ask for one with a file that has one.
        status, out = run(checker, ["--ignore", "entry-order", "sp é #1.tif"], folder)
        log = validate(schema, out, "a sound file", folder)
        if log:
            check(log["results"] == [], "results of a sound file")
            check(log["invocations"][0]["exitCode"] == 0, "exit status of a sound file")
        os.rename(os.path.join(folder, "faulty?.tif"), os.path.join(folder, "sp é #1.tif"))
        status, out = run(checker, ["sp é #1.tif"], folder)
        log = validate(schema, out, "an encoded name", folder)
        if log:
            location = log["results"][0]["locations"][0]["physicalLocation"]["artifactLocation"]
            check(location == {"uri": "sp%20%C3%A9%20%231.tif", "uriBaseId": "SRCROOT"}, f"{location}")

        # Interrupted runs: many files, one thread, a signal once output flows.
        many = os.path.join(folder, "many")
        os.mkdir(many)
        original = os.path.join(folder, "sp é #1.tif")  # one finding each
        for i in range(20000):
            os.link(original, os.path.join(many, f"{i:06d}.tif"))
        for signal_number, name in ((signal.SIGINT, "SIGINT"), (signal.SIGTERM, "SIGTERM")):
            out_path = os.path.join(folder, "out.sarif")
            with open(out_path, "wb") as out_file:
                child = subprocess.Popen([checker, "--format", "sarif", "-j", "1", "many"], cwd=folder,
                                         stdout=out_file, stderr=subprocess.DEVNULL)
                deadline = time.monotonic() + 20
                while os.path.getsize(out_path) < 200 * 1024 and time.monotonic() < deadline:
                    time.sleep(0.005)
                child.send_signal(signal_number)
                status = child.wait(timeout=60)
            with open(out_path, "rb") as f:
                out = f.read()
            log = validate(schema, out, f"a run ended by {name}", folder)
            if status == 0:
                print(f"sarif_check: the run ended before {name}; not checked")
                continue
            check(status == 130, f"{name}: exit status {status}")
            if log:
                invocation = log["invocations"][0]
                check(invocation["executionSuccessful"] is False, f"{name}: {invocation}")
                check(invocation["exitCode"] == 130 and invocation.get("exitSignalName") == name,
                      f"{name}: {invocation}")
                notes = invocation.get("toolExecutionNotifications", [])
                check(notes and "of 20000 files" in notes[0]["message"]["text"], f"{name}: {notes}")

    # The schema has teeth: a log without its version, or with a result
    # whose level is none of SARIF's, is refused.
    spoilt = {"runs": [{"tool": {"driver": {"name": "x"}}}]}
    check(not jsonschema.Draft4Validator(schema).is_valid(spoilt), "a log without version passes")
    spoilt = {"version": "2.1.0", "runs": [{"tool": {"driver": {"name": "x"}},
                                            "results": [{"message": {"text": "m"}, "level": "info"}]}]}
    check(not jsonschema.Draft4Validator(schema).is_valid(spoilt), "level info passes")

    for failure in failures:
        print("sarif_check:", failure)
    print(f"sarif_check: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

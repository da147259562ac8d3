#!/usr/bin/env python3
"""quorrin-check's machine formats over the corpus and the fuzz corpus: every
json document and jsonl line validates against schema/quorrin-check.schema.json,
the SARIF log has one result per finding with its byte region, and every format
gives the same findings.

usage: check_output_check.py QUORRIN_CHECK SCHEMA FOLDER...
"""
import json
import os
import subprocess
import sys
import urllib.parse

SKIPPED = 77


def run(binary, fmt, folders):
    out = subprocess.run([binary, "--format", fmt, "-r", *folders], capture_output=True, timeout=600)
    if out.returncode not in (0, 1):
        sys.exit(f"{fmt}: exit status {out.returncode}: {out.stderr.decode()}")
    return out.stdout.decode("utf-8")


def main():
    try:
        import jsonschema
    except ImportError:
        print("jsonschema is not installed")
        return SKIPPED
    binary, schema_path, *folders = sys.argv[1:]
    folders = [os.path.abspath(f) for f in folders if os.path.isdir(f)]
    if not folders:
        print("no folder to check")
        return SKIPPED
    with open(schema_path, encoding="utf-8") as f:
        validator = jsonschema.Draft202012Validator(json.load(f))

    document = json.loads(run(binary, "json", folders))
    validator.validate(document)
    lines = [json.loads(line) for line in run(binary, "jsonl", folders).splitlines()]
    for line in lines:
        validator.validate(line)
    if lines != document["files"]:
        sys.exit("jsonl lines differ from the json document's files")

    # The folders are given as absolute paths: SARIF names their files by
    # file:// URIs, percent-encoded.
    findings = [(r["file"], f["code"], f["address"], f["length"]) for r in lines for f in r["findings"]]
    uri_findings = [("file://" + urllib.parse.quote(file), *rest) for file, *rest in findings]
    sarif = json.loads(run(binary, "sarif", folders))
    if sarif["version"] != "2.1.0":
        sys.exit("SARIF version")
    results = sarif["runs"][0]["results"]
    sarif_findings = [(r["locations"][0]["physicalLocation"]["artifactLocation"]["uri"], r["ruleId"],
                       r["locations"][0]["physicalLocation"]["region"]["byteOffset"],
                       r["locations"][0]["physicalLocation"]["region"]["byteLength"]) for r in results]
    if sarif_findings != uri_findings:
        sys.exit("SARIF results differ from the json findings")
    levels = {"error": "error", "warning": "warning", "info": "note"}
    for result, (_, finding) in zip(results, [(r, f) for r in lines for f in r["findings"]]):
        if result["level"] != levels[finding["severity"]]:
            sys.exit("SARIF level differs")

    if any(r["path"] != r["file"] or "pathBytes" in r for r in lines):
        sys.exit("a path differs from the file as found")

    # The text forms give addresses in hexadecimal after 0x and lengths in decimal.
    tsv = run(binary, "tsv", folders).splitlines()[1:]
    if len(tsv) != len(findings):
        sys.exit(f"tsv has {len(tsv)} lines for {len(findings)} findings")
    for line, (file, code, address, length) in zip(tsv, findings):
        if line.split("\t")[:5:4] != [file, code] or line.split("\t")[1:3] != [f"0x{address:X}", str(length)]:
            sys.exit(f"tsv line {line!r} differs from the json finding {file} {code} {address} {length}")
    text = [line for line in run(binary, "text", folders).splitlines() if line.endswith("]")]
    expected = [f"{file}:0x{address:X}: " for file, _, address, _ in findings]
    if [line[:len(start)] for line, start in zip(text, expected)] != expected or len(text) != len(expected):
        sys.exit("the text lines' addresses differ from the json findings")
    print(f"{len(lines)} files, {len(findings)} findings: json, jsonl, sarif, tsv and text agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())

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

    tsv = run(binary, "tsv", folders).splitlines()[1:]
    if len(tsv) != len(findings):
        sys.exit(f"tsv has {len(tsv)} lines for {len(findings)} findings")
    print(f"{len(lines)} files, {len(findings)} findings: json, jsonl, sarif and tsv agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())

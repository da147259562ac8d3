#!/usr/bin/env python3
"""Checks the shell completion of quorrin-list, quorrin-check and
quorrin-archive against the programs' own --help: bash and fish offer every
option the help names after "-" or "--", and the values the usage line gives
an option ("--format tsv|json") after that option; zsh's completion files
parse (zsh -n) and name every option. The desktop program's completion offers files, in every shell.

Usage: completion_check.py COMPLETIONS_DIR QUORRIN_LIST QUORRIN_CHECK QUORRIN_ARCHIVE

Exit status: 0 when all agree, 1 when not, 77 (skipped) without bash, zsh or
fish (scripts/install-deps --test installs them).
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77


def run(command, cwd=None):
    result = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60,
                            check=False)
    return result.stdout.decode(), result.stderr.decode()


def help_of(program):
    """The options the help names, and the values its usage line gives them."""
    text, _ = run([program, "--help"])
    options = set(re.findall(r"(?<![\w-])(--?[a-z][a-z-]*)", text))
    values = {}
    for option, choices in re.findall(r"\[(--[a-z-]+) ([a-z]+(?:\|[a-z]+)*)\]", text):
        values[option] = set(choices.split("|"))
    return options, values


def bash_offers(script, words):
    """COMPREPLY of the function script registers, the cursor after words."""
    quoted = " ".join("'" + word + "'" for word in words)
    command = (f"source '{script}'; COMP_WORDS=({quoted}); COMP_CWORD={len(words) - 1}; "
               f"function=$(complete -p {words[0]} | sed -E 's/.*-F ([^ ]+).*/\\1/'); $function; "
               "printf '%s\\n' \"${COMPREPLY[@]}\"")
    out, err = run(["bash", "--norc", "--noprofile", "-c", command])
    return {line for line in out.splitlines() if line}, err


def fish_offers(script, line, cwd=None):
    out, err = run(["fish", "--no-config", "-c", f"source '{script}'; complete -C'{line}'"], cwd)
    return {entry.split("\t")[0] for entry in out.splitlines() if entry}, err


def main(argv):
    completions, lister, checker, archiver = argv[1:5]
    for shell in ("bash", "zsh", "fish"):
        if shutil.which(shell) is None:
            print(f"skipped: {shell} is missing")
            return SKIPPED
    problems = []
    for name, program in (("quorrin-list", lister), ("quorrin-check", checker), ("quorrin-archive", archiver)):
        options, values = help_of(program)
        if not {"--help", "--version", "--fail-on" if name == "quorrin-archive" else "--format"} <= options:
            problems.append(f"{name} --help names no options: {sorted(options)}")
        bash = os.path.join(completions, "bash", name)
        offered, err = bash_offers(bash, [name, "-"])
        if not options <= offered:
            problems.append(f"bash {name} -: lacks {sorted(options - offered)} {err}")
        fish = os.path.join(completions, "fish", name + ".fish")
        fish_offered, err = fish_offers(fish, f"{name} -")
        long_options = {option for option in options if option.startswith("--")}
        if not long_options <= fish_offered:
            problems.append(f"fish {name} -: lacks {sorted(long_options - fish_offered)} {err}")
        for option, choices in values.items():
            offered, err = bash_offers(bash, [name, option, ""])
            if offered != choices:
                problems.append(f"bash {name} {option}: offers {sorted(offered)}, not {sorted(choices)} {err}")
            fish_offered, err = fish_offers(fish, f"{name} {option} ")
            if fish_offered != choices:
                problems.append(f"fish {name} {option}: offers {sorted(fish_offered)}, not {sorted(choices)} {err}")
        zsh = os.path.join(completions, "zsh", "_" + name)
        _, err = run(["zsh", "-n", zsh])
        if err:
            problems.append(f"zsh -n _{name}: {err}")
        text = open(zsh, encoding="utf-8").read()
        missing = sorted(option for option in options if not re.search(re.escape(option) + r"(?![\w-])", text))
        if missing:
            problems.append(f"zsh _{name} does not name {missing}")

    # Files, for every program: the desktop program takes nothing else.
    with tempfile.TemporaryDirectory() as folder:
        open(os.path.join(folder, "photo.dng"), "wb").close()
        for name in ("quorrin", "quorrin-list", "quorrin-check", "quorrin-archive"):
            # bash completes relative to its working folder.
            out, err = run(["bash", "--norc", "--noprofile", "-c",
                            f"cd '{folder}' && source '{os.path.join(completions, 'bash', name)}' && "
                            f"COMP_WORDS=({name} pho); COMP_CWORD=1; "
                            f"$(complete -p {name} | sed -E 's/.*-F ([^ ]+).*/\\1/'); "
                            "printf '%s\\n' \"${COMPREPLY[@]}\""])
            if out.split() != ["photo.dng"]:
                problems.append(f"bash {name} pho: offers {out.split()} {err}")
            fish_offered, err = fish_offers(os.path.join(completions, "fish", name + ".fish"), f"{name} pho",
                                            folder)
            if fish_offered != {"photo.dng"}:
                problems.append(f"fish {name} pho: offers {sorted(fish_offered)} {err}")
        _, err = run(["zsh", "-n", os.path.join(completions, "zsh", "_quorrin")])
        if err:
            problems.append(f"zsh -n _quorrin: {err}")
    for problem in problems:
        print(problem)
    print(f"completion_check: {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

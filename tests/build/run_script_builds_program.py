#!/usr/bin/env python3
# What ./run.sh builds before the window appears: the program and everything it needs, and none of the
# tests or benchmarks. Reads the build command from run.sh, its targets from the build preset, and asks
# Ninja for everything those targets are made from.
import json, os, re, subprocess, sys

source, build = sys.argv[1], sys.argv[2]
script = open(os.path.join(source, "run.sh")).read()
match = re.search(r"^cmake --build --preset (\S+)", script, re.M)
if not match:
    sys.exit("run.sh does not build through a build preset")
presets = json.load(open(os.path.join(source, "CMakePresets.json")))["buildPresets"]
preset = next((p for p in presets if p["name"] == match.group(1)), None)
if preset is None:
    sys.exit(f"run.sh names the build preset {match.group(1)!r}, which does not exist")
targets = preset.get("targets", ["all"])
if isinstance(targets, str):
    targets = [targets]

inputs = subprocess.run(["ninja", "-C", build, "-t", "inputs", *targets], check=True,
                        capture_output=True, text=True).stdout.split()
built = [line for line in inputs if line.startswith(("tests/", "bench/"))]
if built:
    sys.exit(f"run.sh builds {len(built)} test or benchmark files, e.g. {built[0]}")
if not any("tavrin-video-downloader.dir/main.cpp.o" in line for line in inputs):
    sys.exit(f"run.sh's targets {targets} do not build the program")
print(f"run.sh builds {len(inputs)} files, the program's only")
